// Listings over what tests/engine/fixtures.sh makes: a directory of 10,300
// files, Q: a drive root of its own, W: a full disk, folders that cannot be
// read.
#include "tests/engine/engine_support.h"
#include "engine/fdx.h"
#include <algorithm>
#include <nlohmann/json.hpp>

static size_t T_Count(const std::string &s, const std::string &sPart)
{
    size_t c = 0;
    for (size_t i = s.find(sPart); i != std::string::npos; i = s.find(sPart, i + 1))
        c++;
    return c;
}

// What a listing in each format says of folders it could not read: the
// failure lines (text and Markdown), error items (HTML), "unreadable"
// marks (JSON).
static size_t T_FailureMarks(const std::string &sOutput, int iFormat)
{
    switch (iFormat) {
    case LIST_FORMAT_MARKDOWN: return T_Count(sOutput, u8"- *FindFirstFile失敗*\r\n");
    case LIST_FORMAT_HTML:     return T_Count(sOutput, u8"<span class=\"error\">FindFirstFile失敗</span>");
    case LIST_FORMAT_JSON:     return T_Count(sOutput, "\"unreadable\": true");
    default:                   return T_Count("\r\n" + sOutput, "\r\nFindFirstFile失敗\r\n");
    }
}

static const int aiEveryFormat[] = { LIST_FORMAT_TEXT_CP932, LIST_FORMAT_MARKDOWN, LIST_FORMAT_HTML, LIST_FORMAT_JSON };

class DriveRoot : public ::testing::Test {
protected:
    std::string sOut;
    void SetUp() override
    {
        ASSERT_NE(GetFileAttributesA("Q:\\"), INVALID_FILE_ATTRIBUTES) << "drive Q: is not mapped";
        sOut = TS_MakeScratch("drives") + "\\out.txt";
        T_MakeTree("Q:", { "a.txt", "sub\\", "sub\\x.c" });
    }
    void TearDown() override
    {
        SetCurrentDirectoryA("C:\\");
        TS_RemoveTree("Q:\\sub");
        DeleteFileA("Q:\\a.txt");
        TS_RemoveTree(sOut.substr(0, sOut.rfind('\\')));
    }
};

// A drive root delivers no "." and "..", so nothing is posted for them.
TEST_F(DriveRoot, HasNoDotEntries)
{
    LISTOPTIONS opt = T_DefaultOptions();
    TRUN run = T_Run("Q:\\", sOut, opt);
    EXPECT_EQ(run.sOutput, TS_Lines({ "Q:\\", "├─a.txt", "└─sub", "    └─x.c" }));
    EXPECT_EQ(run.aDelta, (std::vector<LONG>{ 2, 3, -1, -1 }));
    opt.FileListMode = 1;
    run = T_Run("Q:\\", sOut, opt);
    EXPECT_EQ(run.sOutput, TS_Lines({ "Q:\\", "Q:\\a.txt", "Q:\\sub", "Q:\\sub\\x.c" }));
}

// A drive root delivers no "." and "..": one that holds nothing, or nothing
// that the pattern list or the exclude list keeps, is empty, not unreadable,
// in every format.
TEST_F(DriveRoot, EmptyRootIsNoReadFailure)
{
    TS_RemoveTree("Q:\\sub");
    static const struct {
        const char *pszName;
        const char *pszPattern;   // null: no pattern list
        const char *pszExclude;
        bool        bEmpty;       // a.txt removed too
    } aCase[] = {
        { "no entries", NULL, "", true },
        { "no matching file", "*.none", "", false },
        { "every entry excluded", NULL, "*", false },
    };
    for (const auto &c : aCase) {
        SCOPED_TRACE(c.pszName);
        if (c.bEmpty)
            DeleteFileA("Q:\\a.txt");
        else
            TS_WriteFile("Q:\\a.txt", "x");
        LISTOPTIONS opt = T_DefaultOptions();
        opt.PatternOn = c.pszPattern != NULL;
        if (c.pszPattern)
            lstrcpynW(opt.PatternString, TS_Wide(c.pszPattern).c_str(), ARRAYSIZE(opt.PatternString));
        for (int iFormat : aiEveryFormat) {
            LISTEXTRA extra = LIST_DefaultExtra();
            extra.iFormat = iFormat;
            extra.bTotals = 1;
            lstrcpynW(extra.szExclude, TS_Wide(c.pszExclude).c_str(), ARRAYSIZE(extra.szExclude));
            TRUN run = T_RunWith("Q:\\", sOut, opt, extra);
            EXPECT_EQ(run.iResult, 1);
            EXPECT_TRUE(run.aDelta.empty());
            EXPECT_EQ(T_FailureMarks(run.sOutput, iFormat), 0u) << run.sOutput;
            if (iFormat == LIST_FORMAT_TEXT_CP932) {
                EXPECT_EQ(run.sOutput, TS_Lines({ "Q:\\" }));
            }
            if (iFormat == LIST_FORMAT_JSON) {
                nlohmann::json j = nlohmann::json::parse(run.sOutput);
                EXPECT_TRUE(j.at("contents").empty());
                EXPECT_EQ(j.at("size"), 0);
                EXPECT_FALSE(j.contains("incomplete"));
            }
        }
    }
}

// A listing that cannot be written whole is an error, never shown: whether
// the stream fails during the walk or only when it is closed.
TEST(FullDisk, WriteFailureIsReportedNotShown)
{
    if (GetFileAttributesA("W:\\") == INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "no full disk: mounting a tmpfs needs root";
    const std::string sOut = "W:\\out.txt";
    TsTempDir scratch("fulldisk");
    const std::string &sSmall = scratch.Path();
    T_MakeTree(sSmall + "\\t", { "a.txt" });
    static const struct { const char *pszName; bool bSmall; } aCase[] = {
        { "fails at close", true },
        { "fails while walking", false },
    };
    for (const auto &c : aCase) {
        SCOPED_TRACE(c.pszName);
        LISTOPTIONS opt = T_DefaultOptions();
        opt.FileListMode = 1;
        TRUN run = T_Run(c.bSmall ? sSmall + "\\t" : T_FixturePath("big"), sOut, opt);
        EXPECT_EQ(run.iResult, 0);
        EXPECT_TRUE(run.aShell.empty());
        ASSERT_EQ(run.aBox.size(), 1u);
        // The system's words for the cause follow the path; no half listing is left.
        EXPECT_EQ(run.aBox[0].sText.find("ファイルの書き込みに失敗\n\"W:\\out.txt\"\n"), 0u) << run.aBox[0].sText;
        EXPECT_EQ(run.aBox[0].sCaption, "KESRAN");
        EXPECT_EQ(run.aBox[0].uType, (UINT)(MB_OK | MB_ICONERROR));
        EXPECT_EQ(GetFileAttributesA(sOut.c_str()), INVALID_FILE_ATTRIBUTES);
        DeleteFileA(sOut.c_str());
    }
}

// No cap: a directory of more entries than the old fixed buffer held is read,
// counted and listed whole.
TEST(BigDirectory, MoreThan10240Entries)
{
    const int cFiles = 10300;
    const std::string sBig = T_FixturePath("big");
    ASSERT_TRUE(SetCurrentDirectoryA(sBig.c_str())) << sBig;
    FDXENTRY fd;
    DWORD dwCount = 0, dwDirCount = 0;
    HANDLE hFind = FDX_FindFirst(L"*.*", &fd, 1, &dwCount, &dwDirCount);
    ASSERT_NE(hFind, INVALID_HANDLE_VALUE);
    EXPECT_EQ(dwCount, (DWORD)cFiles + 2);
    EXPECT_EQ(dwDirCount, 2u);
    DWORD dwDelivered = 1;
    while (FDX_FindNext(hFind, &fd))
        dwDelivered++;
    EXPECT_EQ(dwDelivered, dwCount);
    EXPECT_STREQ(fd.pszName, L"f10299");
    FDX_FindClose(hFind);

    TsTempDir scratch("big");
    const std::string &sScratch = scratch.Path();
    TRUN run = T_Run(sBig, sScratch + "\\out.txt", T_DefaultOptions());
    EXPECT_EQ(run.aDelta.front(), cFiles + 2);
    EXPECT_EQ(T_Sum(run.aDelta), cFiles);
    EXPECT_EQ(std::count(run.sOutput.begin(), run.sOutput.end(), '\n'), cFiles + 1);
    EXPECT_NE(run.sOutput.find("\r\n├─f10298\r\n└─f10299\r\n"), std::string::npos);
}

// Abort while the walk runs: the run ends with 0, shows nothing, and what was
// written is a head of the full listing.
TEST(BigDirectory, AbortStopsTheWalk)
{
    const std::string sBig = T_FixturePath("big");
    TsTempDir scratch("abort");
    const std::string &sScratch = scratch.Path();
    LISTOPTIONS opt = T_DefaultOptions();
    opt.FileListMode = 1;
    opt.FileInfo = 1;
    opt.FileSize = 1;
    const std::string sFull = T_Run(sBig, sScratch + "\\full.txt", opt).sOutput;

    TS_InstallHooks(TS_SHELL_ACCEPT);
    LISTRUN listRun;
    T_FillRun(&listRun, sBig, "", opt);
    TABORTED aborted = T_RunAbortedThroughPipe(&listRun);
    TS_RemoveHooks();
    T_ExpectCutShort(aborted, sFull);
    char szCurrent[MAX_PATH];
    GetCurrentDirectoryA(sizeof(szCurrent), szCurrent);
    EXPECT_STREQ(szCurrent, sBig.c_str());
}

// The last write of a listing that does not fit is caught too: 123 KB onto
// a disk with 64 KB free, all of it held in the output buffer until the end.
TEST(FullDisk, ShortLastWriteIsReported)
{
    if (GetFileAttributesA("V:\\") == INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "no half-full disk: mounting a tmpfs needs root";
    LISTOPTIONS opt = T_DefaultOptions();
    TRUN run = T_Run(T_FixturePath("big"), "V:\\out.txt", opt);
    EXPECT_EQ(run.iResult, 0);
    EXPECT_TRUE(run.aShell.empty());
    ASSERT_EQ(run.aBox.size(), 1u);
    EXPECT_EQ(run.aBox[0].sText.find("ファイルの書き込みに失敗\n\"V:\\out.txt\"\n"), 0u) << run.aBox[0].sText;
    EXPECT_EQ(GetFileAttributesA("V:\\out.txt"), INVALID_FILE_ATTRIBUTES);
    DeleteFileA("V:\\out.txt");
}

// Links back to the folder, to its parent and to the disk's root: each keeps
// its line and counts as an entry, and none is entered.
TEST(Links, LoopsAreListedOnceAndNotEntered)
{
    TsTempDir scratch("loops");
    LISTOPTIONS opt = T_DefaultOptions();
    const std::string sLoops = T_FixturePath("loops");
    TRUN run = T_Run(sLoops, scratch.At("out.txt"), opt);
    EXPECT_EQ(run.iResult, 1);
    EXPECT_EQ(run.sOutput, TS_Lines({ sLoops, "├─a", "├─b", "├─slash", "└─sub", "    └─up" }));
    EXPECT_EQ(T_Sum(run.aDelta), 5);
}

// The lines of the ladder's level i below prefix: the first link's
// contents, then the second link alone.
static void T_LadderLines(int i, const std::string &sPrefix, std::vector<std::string> *paLine)
{
    if (i == 17) {
        paLine->push_back(sPrefix + "└─end");
        return;
    }
    paLine->push_back(sPrefix + "├─a");
    T_LadderLines(i + 1, sPrefix + "│  ", paLine);
    paLine->push_back(sPrefix + "└─b");
}

// A ladder of links (each folder with two links to the next, 18 levels)
// is no loop but would list 2^17 folders: the contents of a folder reached
// through a link are listed once, and a later link to it keeps its line,
// marked in JSON. With totals the same; on any number of threads the same.
TEST(Links, LadderListsEachLinkedFolderOnce)
{
    TsTempDir scratch("ladder");
    const std::string sRoot = T_FixturePath("ladder\\l00");
    std::vector<std::string> aWant = { sRoot };
    T_LadderLines(0, "", &aWant);
    for (int iThreads : { 1, 8 }) {
        SCOPED_TRACE(iThreads);
        LISTRUN listRun;
        T_FillRun(&listRun, sRoot, scratch.At("out.txt"), T_DefaultOptions());
        listRun.iThreads = iThreads;
        TRUN run = T_RunRecord(&listRun, scratch.At("out.txt"));
        EXPECT_EQ(run.iResult, 1);
        EXPECT_EQ(run.sOutput, TS_Lines(aWant));
        listRun.Extra.iFormat = LIST_FORMAT_JSON;
        listRun.Extra.bTotals = 1;
        run = T_RunRecord(&listRun, scratch.At("out.txt"));
        nlohmann::json j = nlohmann::json::parse(run.sOutput);
        const nlohmann::json *pLevel = &j;
        for (int i = 0; i < 17; i++) {
            const nlohmann::json &contents = (*pLevel)["contents"];
            ASSERT_EQ(contents.size(), 2u) << i;
            EXPECT_FALSE(contents[0].contains("listed_before")) << i;
            EXPECT_EQ(contents[1].value("listed_before", false), true) << i;
            EXPECT_TRUE(contents[1].value("contents", nlohmann::json::array()).empty()) << i;
            pLevel = &contents[0];
        }
        EXPECT_EQ((*pLevel)["contents"][0]["name"], "end");
    }
}

// Names that end in dots or a blank are read by a path that names them exactly.
TEST(Names, TrailingDotsAndBlanksListTheirOwnContents)
{
    TsTempDir scratch("dots");
    const std::string sDots = T_FixturePath("dots");
    TRUN run = T_Run(sDots, scratch.At("out.txt"), T_DefaultOptions());
    EXPECT_EQ(run.sOutput, TS_Lines({ sDots, "├─dot", "│  └─in-dot", "├─dot.", "│  └─in-dot-dot", "├─sp ",
                                      "│  └─in-sp", "└─two..", "    └─in-two" }));
}

// 1,200,000 entries in one directory: listed whole, sorted, counted, without
// a message.
TEST(BigDirectory, MillionsOfEntries)
{
    const std::string sDir = T_FixturePath("million\\d");
    if (GetFileAttributesA(sDir.c_str()) == INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "no directory of 1,200,000 files: mounting a tmpfs needs root";
    TsTempDir scratch("million");
    TRUN run = T_Run(sDir, scratch.At("out.txt"), T_DefaultOptions());
    EXPECT_EQ(run.iResult, 1);
    EXPECT_TRUE(run.aBox.empty());
    EXPECT_EQ(T_Sum(run.aDelta), 1200000);
    EXPECT_EQ(std::count(run.sOutput.begin(), run.sOutput.end(), '\n'), 1200001);
    const std::string sHead = sDir + "\r\n├─f0000000\r\n├─f0000001\r\n";
    EXPECT_EQ(run.sOutput.compare(0, sHead.size(), sHead), 0);
    EXPECT_NE(run.sOutput.find("├─f1199998\r\n└─f1199999\r\n"), std::string::npos);
}

// Takes the address space this process has left, but for dwKeepMb, for as
// long as it lives.
class TAddressSpaceHog {
public:
    explicit TAddressSpaceHog(DWORD dwKeepMb)
    {
        for (SIZE_T cb = (SIZE_T)1 << 30; cb >= 64 * 1024; cb /= 2) {
            while (void *p = VirtualAlloc(NULL, cb, MEM_RESERVE, PAGE_NOACCESS))
                apBlock.push_back(p);
        }
        // Give back enough for the test's own work and Wine's.
        SIZE_T cbKept = 0;
        while (!apBlock.empty() && cbKept < (SIZE_T)dwKeepMb << 20) {
            MEMORY_BASIC_INFORMATION mbi;
            VirtualQuery(apBlock.back(), &mbi, sizeof(mbi));
            cbKept += mbi.RegionSize;
            VirtualFree(apBlock.back(), 0, MEM_RELEASE);
            apBlock.pop_back();
        }
    }
    ~TAddressSpaceHog()
    {
        for (void *p : apBlock)
            VirtualFree(p, 0, MEM_RELEASE);
    }
private:
    std::vector<void *> apBlock;
};

// A directory that does not fit in memory ends the run with one message and
// result 0: never a box per entry, never a listing that looks whole.
TEST(BigDirectory, OutOfMemoryEndsTheRunWithOneMessage)
{
    const std::string sDir = T_FixturePath("million\\d");
    if (GetFileAttributesA(sDir.c_str()) == INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "no directory of 1,200,000 files: mounting a tmpfs needs root";
    TsTempDir scratch("nomemory");
    const std::string sOut = scratch.At("out.txt");
    TRUN run;
    {
        TAddressSpaceHog hog(24);
        run = T_Run(sDir, sOut, T_DefaultOptions());
    }
    EXPECT_EQ(run.iResult, 0);
    EXPECT_TRUE(run.aShell.empty());
    ASSERT_EQ(run.aBox.size(), 1u);
    EXPECT_EQ(run.aBox[0].sText, "GlobalAlloc");
    EXPECT_FALSE(run.aBox[0].bHasCaption);
}

// An archive whose entries do not fit in memory ends the run as a directory
// that does not fit does: one message, result 0, the previous listing kept;
// never a listing of the entries that fitted, which would look whole.
TEST(BigArchive, OutOfMemoryEndsTheRunWithOneMessage)
{
    const std::string sDir = T_FixturePath("manyarc");
    TsTempDir scratch("nomemory-arc");
    const std::string sOut = scratch.At("out.txt");
    for (int iFormat : { LIST_FORMAT_TEXT_CP932, LIST_FORMAT_JSON }) {
        SCOPED_TRACE(iFormat);
        ASSERT_TRUE(TS_WriteFile(sOut, "previous"));
        LISTRUN listRun;
        T_FillRun(&listRun, sDir, sOut, T_DefaultOptions());
        listRun.Options.ArchiveMask = 0x7FFF;
        listRun.Extra.iFormat = iFormat;
        TRUN run;
        {
            TAddressSpaceHog hog(24);
            run = T_RunRecord(&listRun, sOut);
        }
        EXPECT_EQ(run.iResult, 0);
        EXPECT_EQ(run.Result.iStatus, LIST_FAILED);
        EXPECT_EQ(run.Result.iFailure, LIST_FAIL_OUT_OF_MEMORY);
        EXPECT_EQ(run.sOutput, "previous");
        EXPECT_TRUE(run.aShell.empty());
        ASSERT_EQ(run.aBox.size(), 1u);
        EXPECT_EQ(run.aBox[0].sText, "GlobalAlloc");
    }
    // With memory enough, the same archive lists whole.
    LISTRUN listRun;
    T_FillRun(&listRun, sDir, sOut, T_DefaultOptions());
    listRun.Options.ArchiveMask = 0x7FFF;
    TRUN run = T_RunRecord(&listRun, sOut);
    EXPECT_EQ(run.Result.iStatus, LIST_LISTED);
    EXPECT_EQ(std::count(run.sOutput.begin(), run.sOutput.end(), '\n'), 200002);
}

// Folders that cannot be read: each keeps its line and gets the failure mark
// in every format, never the look of an empty folder; with totals, every
// total above it says that it lacks something.
class Unreadable : public ::testing::Test {
protected:
    TsTempDir scratch{ "unreadable" };
    TRUN Run(const std::string &sPath, int iFormat, int bTotals = 0, int iThreads = 1)
    {
        LISTRUN listRun;
        T_FillRun(&listRun, sPath, scratch.At("out"), T_DefaultOptions());
        listRun.Options.ArchiveMask = 7;
        listRun.Extra.iFormat = iFormat;
        listRun.Extra.bTotals = bTotals;
        listRun.iThreads = iThreads;
        TRUN run = T_RunRecord(&listRun, scratch.At("out"));
        EXPECT_EQ(run.iResult, 1);
        return run;
    }
};

// Names that Windows cannot open (its search refuses them with error 123).
TEST_F(Unreadable, NamesWindowsCannotOpen)
{
    const std::string sRoot = T_FixturePath("unopenable");
    static const char *const apszBad[] = { "a*b", "a?b", "a|b", "a<b", "nl\nx", "tab\tx" };
    std::vector<std::string> aLine = { sRoot };
    for (const char *pszName : apszBad) {
        if (std::string(pszName) == "tab\tx")
            aLine.insert(aLine.end(), { "├─ok\t0", "│  └─f" });
        // A name with a control character is shown quoted, the character escaped.
        aLine.push_back(std::string(pszName) == "tab\tx" ? "└─\"tab\\tx\"\t0+"
                        : std::string(pszName) == "nl\nx" ? "├─\"nl\\nx\"\t0+"
                                                          : std::string("├─") + pszName + "\t0+");
        aLine.push_back("FindFirstFile失敗");
    }
    EXPECT_EQ(Run(sRoot, LIST_FORMAT_TEXT_CP932, 1).sOutput, TS_Lines(aLine));
    for (int iFormat : aiEveryFormat) {
        SCOPED_TRACE(iFormat);
        TRUN run = Run(sRoot, iFormat);
        EXPECT_EQ(T_FailureMarks(run.sOutput, iFormat), 6u) << run.sOutput;
    }
    // Without directory lines the mark stands in the place of the entries;
    // JSON, which then has no object for the folder, marks no file instead.
    for (int iFormat : aiEveryFormat) {
        SCOPED_TRACE(iFormat);
        LISTRUN listRun;
        T_FillRun(&listRun, sRoot, scratch.At("out"), T_DefaultOptions());
        listRun.Options.DirView = 0;
        listRun.Extra.iFormat = iFormat;
        TRUN run = T_RunRecord(&listRun, scratch.At("out"));
        EXPECT_EQ(T_FailureMarks(run.sOutput, iFormat), iFormat == LIST_FORMAT_JSON ? 0u : 6u) << run.sOutput;
        if (iFormat == LIST_FORMAT_JSON) {
            EXPECT_EQ(nlohmann::json::parse(run.sOutput).at("contents").size(), 1u);
        }
        if (iFormat == LIST_FORMAT_MARKDOWN) {
            EXPECT_EQ(T_Count(run.sOutput, u8"\r\n  - *FindFirstFile"), 0u) << run.sOutput;
        }
    }
    nlohmann::json j = nlohmann::json::parse(Run(sRoot, LIST_FORMAT_JSON, 1).sOutput);
    EXPECT_EQ(j.at("size"), 0);
    EXPECT_EQ(j.at("incomplete"), true);
    for (const auto &e : j.at("contents")) {
        SCOPED_TRACE(e.at("name").get<std::string>());
        bool bBad = e.at("name") != "ok";
        EXPECT_EQ(e.contains("unreadable"), bBad);
        EXPECT_EQ(e.contains("incomplete"), bBad);
        EXPECT_EQ(e.at("contents").empty(), bBad);
    }
}

// A tree deeper than the Unix side can open: the walk goes as deep as it can
// read, and the first folder it cannot gets the mark, on one thread and on
// many.
TEST_F(Unreadable, TreeDeeperThanTheSystemOpens)
{
    const std::string sRoot = T_FixturePath("deep");
    for (int iThreads : { 1, 0 }) {
        SCOPED_TRACE(iThreads);
        TRUN text = Run(sRoot, LIST_FORMAT_TEXT_CP932, 0, iThreads);
        EXPECT_EQ(T_Count(text.sOutput, "\r\nFindFirstFile失敗\r\n"), 1u);
        EXPECT_EQ(text.sOutput.find("f\r\n"), std::string::npos);
        nlohmann::json j = nlohmann::json::parse(Run(sRoot, LIST_FORMAT_JSON, 1, iThreads).sOutput);
        int iLevel = 0;
        for (; !j.at("contents").empty(); iLevel++) {
            EXPECT_EQ(j.at("incomplete"), true);
            j = j.at("contents")[0];
        }
        EXPECT_GT(iLevel, 300);
        EXPECT_LT(iLevel, 400);
        EXPECT_EQ(j.at("unreadable"), true);
    }
}

// Folders and an archive with mode 000: the root, a folder at level 3, and
// locked.zip. Only where mode 000 denies this user (not root).
TEST_F(Unreadable, LockedFoldersAndArchive)
{
    const std::string sLocked = T_FixturePath("locked\\root");
    const std::string sTree = T_FixturePath("locked\\tree");
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((sLocked + "\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        FindClose(h);
        GTEST_SKIP() << "mode 000 does not deny this user";
    }
    EXPECT_EQ(Run(sLocked, LIST_FORMAT_TEXT_CP932).sOutput, TS_Lines({ sLocked, "FindFirstFile失敗" }));
    EXPECT_EQ(Run(sTree, LIST_FORMAT_TEXT_CP932).sOutput,
              TS_Lines({ sTree, "├─a", "│  └─b", "│      ├─locked", "FindFirstFile失敗", "│      └─open",
                         "│          └─f", "└─locked.zip" }));
    for (int iFormat : aiEveryFormat) {
        SCOPED_TRACE(iFormat);
        EXPECT_EQ(T_FailureMarks(Run(sLocked, iFormat).sOutput, iFormat), 1u);
    }
    nlohmann::json j = nlohmann::json::parse(Run(sTree, LIST_FORMAT_JSON).sOutput);
    EXPECT_EQ(j["contents"][0]["contents"][0]["contents"][0]["unreadable"], true);
    EXPECT_EQ(j["contents"][1]["name"], "locked.zip");
    EXPECT_EQ(j["contents"][1]["unreadable"], true);
}
