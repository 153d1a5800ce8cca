// Listings over what tests/engine/fixtures.sh makes: a directory of 10,300
// files, Q: a drive root of its own, W: a full disk.
#include "tests/engine/engine_support.h"
#include "engine/fdx.h"
#include <algorithm>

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

// With no subdirectory and no matching file the filtered enumeration finds
// nothing: the root gets the failure line.
TEST_F(DriveRoot, FilteredRootWithoutMatchesGetsFailureLine)
{
    TS_RemoveTree("Q:\\sub");
    LISTOPTIONS opt = T_DefaultOptions();
    opt.PatternOn = 1;
    lstrcpynW(opt.PatternString, L"*.none", ARRAYSIZE(opt.PatternString));
    TRUN run = T_Run("Q:\\", sOut, opt);
    EXPECT_EQ(run.sOutput, TS_Lines({ "Q:\\", "FindFirstFile失敗" }));
    EXPECT_TRUE(run.aDelta.empty());
    EXPECT_EQ(run.iResult, 1);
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
        EXPECT_EQ(run.aBox[0].sText, "ファイルの書き込みに失敗\n\"W:\\out.txt\"");
        EXPECT_EQ(run.aBox[0].sCaption, "KESRAN");
        EXPECT_EQ(run.aBox[0].uType, (UINT)(MB_OK | MB_ICONERROR));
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
    EXPECT_EQ(run.aBox[0].sText, "ファイルの書き込みに失敗\n\"V:\\out.txt\"");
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
