// Choosing what the listing holds: the size and date bounds of files. Each
// case runs on a real tree made from the description below, and its
// expected lines are drawn from that same description, with the files the
// case's own rule keeps: the test knows the tree's form, not the walk's code.
#include "tests/engine/engine_support.h"
#include "engine/list_bounds.h"
#include "engine/counts.h"
#include "engine/text.h"
#include <algorithm>
#include <string.h>
#include <functional>

// A file or directory (name ending in "\") with its size and its last write,
// days after 2001-01-01 at noon UTC.
typedef struct SENTRY {
    const char *pszName;
    int         cbSize;
    int         iDay;
} SENTRY;

static const SENTRY aSelEntry[] = {
    { "b.txt", 30, 2 }, { "a.txt", 10, 3 }, { "c.txt", 10, 1 }, { "e.log", 2, 1 }, { "big.bin", 3000, 4 },
    { "Sub\\", 0, 2 }, { "Sub\\x.c", 5, 1 }, { "Sub\\y.h", 7, 3 }, { "Sub\\deep\\", 0, 2 },
    { "Sub\\deep\\z.c", 11, 0 }, { "Empty\\", 0, 1 },
};

typedef std::vector<std::string> LINES;
typedef std::function<bool(const SENTRY &)> KEEP;

static void S_SetDay(const std::string &sPath, int iDay)
{
    SYSTEMTIME st = { 2001, 1, 0, (WORD)(1 + iDay), 12, 0, 0, 0 };
    FILETIME ft;
    SystemTimeToFileTime(&st, &ft);
    HANDLE h = CreateFileA(sPath.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << sPath;
    EXPECT_TRUE(SetFileTime(h, NULL, NULL, &ft));
    CloseHandle(h);
}

static bool S_IsDir(const SENTRY &e)
{
    return std::string(e.pszName).back() == '\\';
}

// 1 when a file that keep keeps lies below the directory e.
static bool S_HoldsKept(const std::vector<SENTRY> &aEntry, const SENTRY &e, const KEEP &keep)
{
    for (const SENTRY &f : aEntry)
        if (!S_IsDir(f) && std::string(f.pszName).compare(0, strlen(e.pszName), e.pszName) == 0 && keep(f))
            return true;
    return false;
}

// "… N more (D directories, F files)", with thousands separated by commas.
static std::string S_More(size_t cDirs, size_t cFiles)
{
    auto Grouped = [](size_t n) {
        std::string s = std::to_string(n);
        for (int i = (int)s.size() - 3; i > 0; i -= 3)
            s.insert((size_t)i, ",");
        return s;
    };
    return "… " + Grouped(cDirs + cFiles) + " more (" + Grouped(cDirs) + (cDirs == 1 ? " directory, " : " directories, ") +
           Grouped(cFiles) + (cFiles == 1 ? " file)" : " files)");
}

// The tree form of the kept entries below sDir ("" for the root), children
// in name order without regard to case, as the listing sorts plain names,
// iLevel the level of sDir's entries and iDepth the last level drawn (0:
// all); past iLimit children (0: none) one line tells the rest.
static void S_Draw(const std::vector<SENTRY> &aKept, const std::string &sDir, const std::string &sPrefix,
                   int bSize, int iLevel, int iDepth, LINES *pLines, size_t iLimit = 0)
{
    std::vector<SENTRY> aChild;
    for (const SENTRY &e : aKept) {
        std::string s = e.pszName;
        if (s.compare(0, sDir.size(), sDir) != 0 || s.size() == sDir.size())
            continue;
        std::string sRest = s.substr(sDir.size(), s.size() - sDir.size() - (S_IsDir(e) ? 1 : 0));
        if (sRest.find('\\') == std::string::npos)
            aChild.push_back(e);
    }
    auto Name = [&sDir](const SENTRY &e) {
        std::string s = std::string(e.pszName).substr(sDir.size());
        return S_IsDir(e) ? s.substr(0, s.size() - 1) : s;
    };
    std::sort(aChild.begin(), aChild.end(),
              [&Name](const SENTRY &a, const SENTRY &b) { return lstrcmpiA(Name(a).c_str(), Name(b).c_str()) < 0; });
    size_t cShown = iLimit && aChild.size() > iLimit ? iLimit : aChild.size();
    for (size_t i = 0; i < cShown; i++) {
        bool bLast = i + 1 == aChild.size();
        std::string sLine = sPrefix + (bLast ? "└─" : "├─") + Name(aChild[i]);
        if (bSize && !S_IsDir(aChild[i]))
            sLine += "\t" + std::to_string(aChild[i].cbSize);
        pLines->push_back(sLine);
        if (S_IsDir(aChild[i]) && (iDepth == 0 || iLevel < iDepth))
            S_Draw(aKept, aChild[i].pszName, sPrefix + (bLast ? "    " : "│  "), bSize, iLevel + 1, iDepth, pLines,
                   iLimit);
    }
    if (cShown < aChild.size()) {
        size_t cDirs = (size_t)std::count_if(aChild.begin() + cShown, aChild.end(), S_IsDir);
        pLines->push_back(sPrefix + "└─" + S_More(cDirs, aChild.size() - cShown - cDirs));
    }
}

// The lines of the entries of aEntry that a listing keeps: the files that
// keep keeps, every directory, or with bPrune those that hold such a file.
static LINES S_ExpectedOf(const std::vector<SENTRY> &aEntry, const KEEP &keep, int bSize, int bPrune = 0,
                          int iDepth = 0, int bFiles = 1, size_t iLimit = 0)
{
    std::vector<SENTRY> aKept;
    for (const SENTRY &e : aEntry)
        if (S_IsDir(e) ? !bPrune || S_HoldsKept(aEntry, e, keep) : bFiles && keep(e))
            aKept.push_back(e);
    LINES aLine;
    S_Draw(aKept, "", "", bSize, 1, iDepth, &aLine, iLimit);
    return aLine;
}

static LINES S_Expected(const KEEP &keep, int bSize)
{
    return S_ExpectedOf(std::vector<SENTRY>(aSelEntry, aSelEntry + ARRAYSIZE(aSelEntry)), keep, bSize);
}

class ListingSelect : public ::testing::Test {
protected:
    std::string sScratch, sData, sOut;
    void SetUp() override
    {
        sScratch = TS_MakeScratch("select");
        sData = sScratch + "\\data";
        sOut = sScratch + "\\out.txt";
        CreateDirectoryA(sData.c_str(), NULL);
        for (const SENTRY &e : aSelEntry) {
            std::string sPath = sData + "\\" + e.pszName;
            if (S_IsDir(e))
                ASSERT_TRUE(CreateDirectoryA(sPath.substr(0, sPath.size() - 1).c_str(), NULL)) << sPath;
            else
                ASSERT_TRUE(TS_WriteFile(sPath, std::string(e.cbSize, 'x'))) << sPath;
        }
        for (size_t i = ARRAYSIZE(aSelEntry); i-- > 0;)
            S_SetDay(sData + "\\" + aSelEntry[i].pszName, aSelEntry[i].iDay);
    }
    void TearDown() override
    {
        SetCurrentDirectoryA("C:\\");
        TS_RemoveTree(sScratch);
    }
    // The whole output, and the count posted, which must be its entry lines
// unless a file limit tells some of them in one line.
    std::string Output(const LISTOPTIONS &opt, const LISTEXTRA &extra, int iThreads, bool bCountLines = true)
    {
        LISTRUN listRun;
        T_FillRun(&listRun, sData, sOut, opt);
        listRun.Extra = extra;
        listRun.iThreads = iThreads;
        TRUN run = T_RunRecord(&listRun, sOut);
        EXPECT_EQ(run.iResult, 1);
        if (extra.iFormat == LIST_FORMAT_TEXT_CP932 && bCountLines) {
            size_t cLines = 0;
            for (size_t i = 0; (i = run.sOutput.find("\r\n", i)) != std::string::npos; i += 2)
                cLines++;
            EXPECT_EQ(T_Sum(run.aDelta) + 1, (LONG)cLines);
        }
        // Two runs compare alike but for the time a JSON listing gives.
        return T_Timeless(run.sOutput);
    }
};

static void S_Set(WCHAR (&sz)[260], const char *psz)
{
    lstrcpynW(sz, psz ? TS_Wide(psz).c_str() : L"", 260);
}

// --min-size, --max-size, --newer, --older: files within every bound given
// are listed, directories stay whatever they hold; bounds are inclusive
// but --older, which keeps what was written before its moment. A date is
// local midnight or a local minute; a file written at noon UTC on a day is
// on that day in every zone of less than 12 hours. The same bytes with one
// reader and with eight.
TEST_F(ListingSelect, SizeAndDateBounds)
{
    static const struct {
        const char *pszMin, *pszMax, *pszNewer, *pszOlder;
        KEEP keep;
    } aCase[] = {
        { "10", NULL, NULL, NULL, [](const SENTRY &e) { return e.cbSize >= 10; } },
        { NULL, "7", NULL, NULL, [](const SENTRY &e) { return e.cbSize <= 7; } },
        { "5", "10", NULL, NULL, [](const SENTRY &e) { return e.cbSize >= 5 && e.cbSize <= 10; } },
        { "2k", NULL, NULL, NULL, [](const SENTRY &e) { return e.cbSize >= 2048; } },
        { NULL, "2K", NULL, NULL, [](const SENTRY &e) { return e.cbSize <= 2048; } },
        { "3K", NULL, NULL, NULL, [](const SENTRY &) { return false; } },
        { NULL, "1M", NULL, NULL, [](const SENTRY &) { return true; } },
        { NULL, "0", NULL, NULL, [](const SENTRY &) { return false; } },
        { NULL, NULL, "2001-01-03", NULL, [](const SENTRY &e) { return e.iDay >= 2; } },
        { NULL, NULL, NULL, "2001-01-03", [](const SENTRY &e) { return e.iDay < 2; } },
        { NULL, NULL, "2001-01-02", "2001-01-04", [](const SENTRY &e) { return e.iDay >= 1 && e.iDay < 3; } },
        { NULL, NULL, "2001-01-02 00:00", "2001-01-04 00:00", [](const SENTRY &e) { return e.iDay >= 1 && e.iDay < 3; } },
        { "10", NULL, "2001-01-03", NULL, [](const SENTRY &e) { return e.cbSize >= 10 && e.iDay >= 2; } },
        { NULL, NULL, "30d", NULL, [](const SENTRY &) { return false; } },
        { NULL, NULL, NULL, "30d", [](const SENTRY &) { return true; } },
        { NULL, NULL, "99999d", NULL, [](const SENTRY &) { return true; } },
    };
    for (const auto &c : aCase) {
        SCOPED_TRACE(std::string(c.pszMin ? c.pszMin : "-") + " " + (c.pszMax ? c.pszMax : "-") + " " +
                     (c.pszNewer ? c.pszNewer : "-") + " " + (c.pszOlder ? c.pszOlder : "-"));
        LISTOPTIONS opt = T_DefaultOptions();
        opt.FileSize = 1;
        LISTEXTRA extra = LIST_DefaultExtra();
        S_Set(extra.szMinSize, c.pszMin);
        S_Set(extra.szMaxSize, c.pszMax);
        S_Set(extra.szNewer, c.pszNewer);
        S_Set(extra.szOlder, c.pszOlder);
        LINES aLine = S_Expected(c.keep, 1);
        aLine.insert(aLine.begin(), sData);
        std::string sOne = Output(opt, extra, 1);
        EXPECT_EQ(sOne, TS_Lines(aLine));
        EXPECT_EQ(Output(opt, extra, 8), sOne);
    }
}

// Bounds with the other options: totals sum the files listed, the flat
// form and the nested formats leave out the same files, depth still holds.
TEST_F(ListingSelect, BoundsWithOtherOptions)
{
    LISTEXTRA extra = LIST_DefaultExtra();
    S_Set(extra.szMinSize, "10");
    S_Set(extra.szOlder, "2001-01-04");
    extra.bTotals = 1;
    EXPECT_EQ(Output(T_DefaultOptions(), extra, 1),
              TS_Lines({ sData, "├─b.txt", "├─c.txt", "├─Empty\t0", "└─Sub\t11", "    └─deep\t11",
                         "        └─z.c" }));
    LISTOPTIONS opt = T_DefaultOptions();
    opt.FileListMode = 1;
    extra.bTotals = 0;
    extra.iDepth = 2;
    std::string sFlat = Output(opt, extra, 1);
    EXPECT_EQ(sFlat, TS_Lines({ sData, sData + "\\b.txt", sData + "\\c.txt", sData + "\\Empty",
                                sData + "\\Sub", sData + "\\Sub\\deep" }));
    EXPECT_EQ(Output(opt, extra, 8), sFlat);
    extra.iDepth = 0;
    extra.iFormat = LIST_FORMAT_JSON;
    std::string sJson = Output(T_DefaultOptions(), extra, 1);
    for (const char *pszLeftOut : { "\"a.txt\"", "\"e.log\"", "\"big.bin\"", "\"x.c\"", "\"y.h\"" })
        EXPECT_EQ(sJson.find(pszLeftOut), std::string::npos) << pszLeftOut;
    for (const char *pszKept : { "\"b.txt\"", "\"z.c\"", "\"Empty\"", "\"deep\"" })
        EXPECT_NE(sJson.find(pszKept), std::string::npos) << pszKept;
    EXPECT_EQ(Output(T_DefaultOptions(), extra, 8), sJson);
}

// The bounds hold for archive entries too (their times are local): a.txt 6
// bytes, sub/b.bin 1000, 表示.txt 3, all written 2008-04-13 10:20; a
// folder stays. The archive itself (421 bytes) is a file of the tree within
// the same bounds: it is written now, or in 2001 where an upper date bound
// would leave it out. Only it is listed of the tree's files, by the pattern
// list. Read by the walk and ahead of it, in both forms.
TEST_F(ListingSelect, BoundsInsideArchives)
{
    const std::string sZip = sData + "\\Sub\\deep\\i.zip";
    TS_WriteFile(sZip, TS_ReadFile(TS_SourceDir("tests/archive/fixtures/zip/info-zip.zip")));
    static const struct {
        const char *pszMin, *pszMax, *pszNewer, *pszOlder;
        LINES aTree;   // below i.zip
        LINES aFlat;
    } aCase[] = {
        { "5", NULL, NULL, NULL, { "├─a.txt", "└─sub", "    └─b.bin" }, { "a.txt", "sub/", "sub/b.bin" } },
        { NULL, "999", NULL, NULL, { "├─a.txt", "├─sub", "└─表示.txt" }, { "a.txt", "sub/", "表示.txt" } },
        { NULL, NULL, "2008-04-13 10:20", NULL, { "├─a.txt", "├─sub", "│  └─b.bin", "└─表示.txt" },
          { "a.txt", "sub/", "sub/b.bin", "表示.txt" } },
        { NULL, NULL, "2008-04-13 10:21", NULL, { "└─sub" }, { "sub/" } },
        { NULL, NULL, NULL, "2008-04-13 10:20", { "└─sub" }, { "sub/" } },
        { NULL, NULL, NULL, "2008-04-13 10:21", { "├─a.txt", "├─sub", "│  └─b.bin", "└─表示.txt" },
          { "a.txt", "sub/", "sub/b.bin", "表示.txt" } },
    };
    for (const auto &c : aCase) {
        for (int iFlat = 0; iFlat < 2; iFlat++) {
            SCOPED_TRACE(std::string(c.pszMin ? c.pszMin : "-") + " " + (c.pszMax ? c.pszMax : "-") + " " +
                         (c.pszNewer ? c.pszNewer : "-") + " " + (c.pszOlder ? c.pszOlder : "-") +
                         (iFlat ? " flat" : " tree"));
            LISTOPTIONS opt = T_DefaultOptions();
            opt.ArchiveMask = 2;
            opt.FileListMode = iFlat;
            opt.PatternOn = 1;
            lstrcpyW(opt.PatternString, L"*.zip");
            LISTEXTRA extra = LIST_DefaultExtra();
            S_Set(extra.szMinSize, c.pszMin);
            S_Set(extra.szMaxSize, c.pszMax);
            S_Set(extra.szNewer, c.pszNewer);
            S_Set(extra.szOlder, c.pszOlder);
            if (c.pszOlder)
                S_SetDay(sZip, 0);
            LINES aLine = { sData };
            if (iFlat) {
                aLine.insert(aLine.end(), { sData + "\\Empty", sData + "\\Sub", sData + "\\Sub\\deep", sZip });
                aLine.insert(aLine.end(), c.aFlat.begin(), c.aFlat.end());
            } else {
                aLine.insert(aLine.end(), { "├─Empty", "└─Sub", "    └─deep", "        └─i.zip" });
                for (const std::string &s : c.aTree)
                    aLine.push_back("            " + s);
            }
            std::string sOne = Output(opt, extra, 1);
            EXPECT_EQ(sOne, TS_Lines(aLine));
            EXPECT_EQ(Output(opt, extra, 4), sOne);
        }
    }
}

// --prune: a directory is left out when no file that the filters keep lies
// below it (empty ones too); the last line left in a directory takes the
// closing connector. Within the depth limit and past it, without file
// lines, with one reader and with eight.
TEST_F(ListingSelect, PruneLeavesOutWhatHoldsNothing)
{
    std::vector<SENTRY> aEntry(aSelEntry, aSelEntry + ARRAYSIZE(aSelEntry));
    for (const char *pszDir : { "zz\\", "zz\\in\\", "Sub\\none\\" }) {
        aEntry.push_back(SENTRY{ pszDir, 0, 1 });
        ASSERT_TRUE(CreateDirectoryA((sData + "\\" + pszDir).c_str(), NULL));
    }
    static const struct {
        const char *pszName;
        void (*pfnSet)(LISTOPTIONS *, LISTEXTRA *);
        KEEP keep;
    } aCase[] = {
        { "no filters", [](LISTOPTIONS *, LISTEXTRA *) {}, [](const SENTRY &) { return true; } },
        { "at least 20", [](LISTOPTIONS *, LISTEXTRA *e) { S_Set(e->szMinSize, "20"); },
          [](const SENTRY &f) { return f.cbSize >= 20; } },
        { "before 2001-01-02", [](LISTOPTIONS *, LISTEXTRA *e) { S_Set(e->szOlder, "2001-01-02"); },
          [](const SENTRY &f) { return f.iDay < 1; } },
        { "since 2001-01-04", [](LISTOPTIONS *, LISTEXTRA *e) { S_Set(e->szNewer, "2001-01-04"); },
          [](const SENTRY &f) { return f.iDay >= 3; } },
        { "exclude", [](LISTOPTIONS *, LISTEXTRA *e) { S_Set(e->szExclude, "*.c"); },
          [](const SENTRY &f) { return std::string(f.pszName).find(".c") == std::string::npos; } },
        { "patterns", [](LISTOPTIONS *o, LISTEXTRA *) { o->PatternOn = 1; lstrcpyW(o->PatternString, L"*.c;*.log"); },
          [](const SENTRY &f) { std::string n = f.pszName; return n.find(".c") != n.npos || n.find(".log") != n.npos; } },
    };
    for (const auto &c : aCase) {
        for (int iDepth : { 0, 1, 2 }) {
            for (int bFiles : { 1, 0 }) {
                SCOPED_TRACE(std::string(c.pszName) + ", depth " + std::to_string(iDepth) + (bFiles ? "" : ", no files"));
                LISTOPTIONS opt = T_DefaultOptions();
                opt.FileView = bFiles;
                LISTEXTRA extra = LIST_DefaultExtra();
                extra.bPrune = 1;
                extra.iDepth = iDepth;
                c.pfnSet(&opt, &extra);
                LINES aLine = S_ExpectedOf(aEntry, c.keep, 0, 1, iDepth, bFiles);
                aLine.insert(aLine.begin(), sData);
                std::string sOne = Output(opt, extra, 1);
                EXPECT_EQ(sOne, TS_Lines(aLine));
                EXPECT_EQ(Output(opt, extra, 8), sOne);
            }
        }
    }
}

// Pruning with totals (ordered by them too), the flat form, the nested
// formats and archives: what is left out is not counted or summed, and
// inside an archive's tree a folder stays only for what is kept below it.
TEST_F(ListingSelect, PruneWithOtherOptions)
{
    ASSERT_TRUE(CreateDirectoryA((sData + "\\zz").c_str(), NULL));
    LISTEXTRA extra = LIST_DefaultExtra();
    extra.bPrune = 1;
    extra.bTotals = 1;
    S_Set(extra.szMaxSize, "10");
    EXPECT_EQ(Output(T_DefaultOptions(), extra, 1),
              TS_Lines({ sData, "├─a.txt", "├─c.txt", "├─e.log", "└─Sub\t12", "    ├─x.c", "    └─y.h" }));
    extra.iSortBy = LIST_SORT_SIZE;
    S_Set(extra.szMaxSize, "");
    std::string sBySize = Output(T_DefaultOptions(), extra, 1);
    EXPECT_EQ(sBySize, TS_Lines({ sData, "├─big.bin", "├─b.txt", "├─Sub\t23", "│  ├─deep\t11", "│  │  └─z.c",
                                  "│  ├─y.h", "│  └─x.c", "├─a.txt", "├─c.txt", "└─e.log" }));
    EXPECT_EQ(Output(T_DefaultOptions(), extra, 8), sBySize);

    extra = LIST_DefaultExtra();
    extra.bPrune = 1;
    S_Set(extra.szOlder, "2001-01-02");
    LISTOPTIONS opt = T_DefaultOptions();
    opt.FileListMode = 1;
    EXPECT_EQ(Output(opt, extra, 1), TS_Lines({ sData, sData + "\\Sub", sData + "\\Sub\\deep", sData + "\\Sub\\deep\\z.c" }));
    for (int iFormat : { LIST_FORMAT_JSON, LIST_FORMAT_MARKDOWN, LIST_FORMAT_HTML }) {
        extra.iFormat = iFormat;
        std::string sNested = Output(T_DefaultOptions(), extra, 1);
        for (const char *pszLeftOut : { "Empty", "zz", "a.txt", "x.c" })
            EXPECT_EQ(sNested.find(pszLeftOut), std::string::npos) << iFormat << " " << pszLeftOut;
        for (const char *pszKept : { "Sub", "deep", "z.c" })
            EXPECT_NE(sNested.find(pszKept), std::string::npos) << iFormat << " " << pszKept;
        EXPECT_EQ(Output(T_DefaultOptions(), extra, 8), sNested);
    }

    TS_WriteFile(sData + "\\zz\\i.zip", TS_ReadFile(TS_SourceDir("tests/archive/fixtures/zip/info-zip.zip")));
    extra = LIST_DefaultExtra();
    extra.bPrune = 1;
    S_Set(extra.szMinSize, "7");
    opt = T_DefaultOptions();
    opt.ArchiveMask = 2;
    opt.PatternOn = 1;
    lstrcpyW(opt.PatternString, L"*.zip");
    for (int iThreads : { 1, 4 })
        EXPECT_EQ(Output(opt, extra, iThreads),
                  TS_Lines({ sData, "└─zz", "    └─i.zip", "        └─sub", "            └─b.bin" }));
    S_Set(extra.szMinSize, "");
    S_Set(extra.szMaxSize, "999");
    for (int iThreads : { 1, 4 })
        EXPECT_EQ(Output(opt, extra, iThreads),
                  TS_Lines({ sData, "└─zz", "    └─i.zip", "        ├─a.txt", "        └─表示.txt" }));
}

// --file-limit: a directory of more than N entries (as the filters and
// pruning leave them) lists its first N and then one line, the last of its
// level, that tells how many more there are, directories and files.
TEST_F(ListingSelect, FileLimitTellsTheRest)
{
    std::vector<SENTRY> aEntry(aSelEntry, aSelEntry + ARRAYSIZE(aSelEntry));
    for (const char *pszDir : { "zz\\", "zz\\in\\" }) {
        aEntry.push_back(SENTRY{ pszDir, 0, 1 });
        ASSERT_TRUE(CreateDirectoryA((sData + "\\" + pszDir).c_str(), NULL));
    }
    static const struct {
        const char *pszName;
        void (*pfnSet)(LISTOPTIONS *, LISTEXTRA *);
        KEEP keep;
    } aCase[] = {
        { "no filters", [](LISTOPTIONS *, LISTEXTRA *) {}, [](const SENTRY &) { return true; } },
        { "at most 10", [](LISTOPTIONS *, LISTEXTRA *e) { S_Set(e->szMaxSize, "10"); },
          [](const SENTRY &f) { return f.cbSize <= 10; } },
        { "patterns", [](LISTOPTIONS *o, LISTEXTRA *) { o->PatternOn = 1; lstrcpyW(o->PatternString, L"*.c;*.log"); },
          [](const SENTRY &f) { std::string n = f.pszName; return n.find(".c") != n.npos || n.find(".log") != n.npos; } },
    };
    for (const auto &c : aCase) {
        for (int iLimit : { 1, 2, 3, 7, 8, 100 }) {
            for (int bPrune : { 0, 1 }) {
                for (int bFiles : { 1, 0 }) {
                    SCOPED_TRACE(std::string(c.pszName) + ", limit " + std::to_string(iLimit) + (bPrune ? ", pruned" : "") +
                                 (bFiles ? "" : ", no files"));
                    LISTOPTIONS opt = T_DefaultOptions();
                    opt.FileView = bFiles;
                    LISTEXTRA extra = LIST_DefaultExtra();
                    extra.iFileLimit = iLimit;
                    extra.bPrune = bPrune;
                    c.pfnSet(&opt, &extra);
                    LINES aLine = S_ExpectedOf(aEntry, c.keep, 0, bPrune, 0, bFiles, (size_t)iLimit);
                    aLine.insert(aLine.begin(), sData);
                    std::string sOne = Output(opt, extra, 1, false);
                    EXPECT_EQ(sOne, TS_Lines(aLine));
                    EXPECT_EQ(Output(opt, extra, 8, false), sOne);
                }
            }
        }
    }
}

// The totals cover the entries past the limit, and what lies below them;
// the count, every entry of the directories listed. Each format tells the
// rest its way: the tree's and the flat form's line, JSON's object, CSV's
// record of its own type.
TEST_F(ListingSelect, FileLimitWithOtherOptions)
{
    LISTEXTRA extra = LIST_DefaultExtra();
    extra.iFileLimit = 2;
    extra.bTotals = 1;
    LISTRUN listRun;
    T_FillRun(&listRun, sData, sOut, T_DefaultOptions());
    listRun.Extra = extra;
    TRUN run = T_RunRecord(&listRun, sOut);
    EXPECT_EQ(run.sOutput, TS_Lines({ sData, "├─a.txt", "├─b.txt", "└─" + S_More(2, 3) }));
    EXPECT_EQ(T_Sum(run.aDelta), 7);
    extra.iDepth = 0;
    LISTOPTIONS opt = T_DefaultOptions();
    opt.FileListMode = 1;
    extra.iFileLimit = 6;
    EXPECT_EQ(Output(opt, extra, 1, false),
              TS_Lines({ sData, sData + "\\a.txt", sData + "\\b.txt", sData + "\\big.bin", sData + "\\c.txt",
                         sData + "\\e.log", sData + "\\Empty\t0", sData + "\\" + S_More(1, 0) }));
    extra.iFormat = LIST_FORMAT_JSON;
    extra.iFileLimit = 1;
    std::string sJson = Output(T_DefaultOptions(), extra, 1, false);
    EXPECT_NE(sJson.find("{\"more\": 6, \"directories\": 2, \"files\": 4}"), std::string::npos) << sJson;
    EXPECT_NE(sJson.find("], \"size\": 3075}"), std::string::npos) << sJson;
    EXPECT_EQ(Output(T_DefaultOptions(), extra, 8, false), sJson);
    extra.iFormat = LIST_FORMAT_CSV;
    std::string sCsv = Output(T_DefaultOptions(), extra, 1, false);
    EXPECT_NE(sCsv.find(" 6 more (2 directories, 4 files)\",1,more,\r\n"), std::string::npos) << sCsv;
}

// The size of e: a file's own, a directory's the sum of the files below it.
static int S_Total(const std::vector<SENTRY> &aEntry, const SENTRY &e)
{
    if (!S_IsDir(e))
        return e.cbSize;
    int cb = 0;
    for (const SENTRY &f : aEntry)
        if (!S_IsDir(f) && std::string(f.pszName).compare(0, strlen(e.pszName), e.pszName) == 0)
            cb += f.cbSize;
    return cb;
}

// The tree below sDir in the order of totals: the larger first, equal ones by
// name, directories first when bDirsFirst; directory lines with their
// totals; past iLimit children one line tells the rest. *pShown: the
// directories, files and bytes of the files drawn.
static void S_DrawBySize(const std::vector<SENTRY> &aEntry, const std::string &sDir, const std::string &sPrefix,
                         int bDirsFirst, size_t iLimit, LINES *pLines, LISTSUMMARY *pShown)
{
    std::vector<SENTRY> aChild;
    for (const SENTRY &e : aEntry) {
        std::string s = e.pszName;
        if (s.compare(0, sDir.size(), sDir) == 0 && s.size() > sDir.size() &&
            s.substr(sDir.size(), s.size() - sDir.size() - (S_IsDir(e) ? 1 : 0)).find('\\') == std::string::npos)
            aChild.push_back(e);
    }
    auto Name = [&sDir](const SENTRY &e) {
        std::string s = std::string(e.pszName).substr(sDir.size());
        return S_IsDir(e) ? s.substr(0, s.size() - 1) : s;
    };
    std::sort(aChild.begin(), aChild.end(), [&](const SENTRY &a, const SENTRY &b) {
        if (bDirsFirst && S_IsDir(a) != S_IsDir(b))
            return S_IsDir(a);
        if (S_Total(aEntry, a) != S_Total(aEntry, b))
            return S_Total(aEntry, a) > S_Total(aEntry, b);
        return lstrcmpiA(Name(a).c_str(), Name(b).c_str()) < 0;
    });
    size_t cShown = aChild.size() > iLimit ? iLimit : aChild.size();
    for (size_t i = 0; i < cShown; i++) {
        bool bLast = i + 1 == aChild.size();
        std::string sLine = sPrefix + (bLast ? "└─" : "├─") + Name(aChild[i]);
        if (S_IsDir(aChild[i]))
            sLine += "\t" + std::to_string(S_Total(aEntry, aChild[i]));
        pLines->push_back(sLine);
        if (!S_IsDir(aChild[i])) {
            pShown->qwFiles++;
            pShown->qwBytes += (ULONGLONG)aChild[i].cbSize;
            continue;
        }
        pShown->qwDirs++;
        S_DrawBySize(aEntry, aChild[i].pszName, sPrefix + (bLast ? "    " : "│  "), bDirsFirst, iLimit, pLines,
                     pShown);
    }
    if (cShown < aChild.size()) {
        size_t cDirs = (size_t)std::count_if(aChild.begin() + cShown, aChild.end(), S_IsDir);
        pLines->push_back(sPrefix + "└─" + S_More(cDirs, aChild.size() - cShown - cDirs));
    }
}

// Ordered by totals, the file limit keeps the first entries of that order,
// not the first by name; the summary counts what is shown, the count the
// entries of the directories listed. One reader or eight, the same bytes.
TEST_F(ListingSelect, FileLimitAfterTheOrderOfTotals)
{
    const std::vector<SENTRY> aEntry(aSelEntry, aSelEntry + ARRAYSIZE(aSelEntry));
    for (int bDirsFirst : { 0, 1 }) {
        for (int iLimit : { 1, 2, 3, 6, 7 }) {
            SCOPED_TRACE(std::to_string(iLimit) + (bDirsFirst ? ", directories first" : ""));
            LISTEXTRA extra = LIST_DefaultExtra();
            extra.bTotals = 1;
            extra.iSortBy = LIST_SORT_SIZE;
            extra.bDirsFirst = bDirsFirst;
            extra.iFileLimit = iLimit;
            LINES aLine = { sData };
            LISTSUMMARY shown = { .qwDirs = 0, .qwFiles = 0, .qwBytes = 0 };
            S_DrawBySize(aEntry, "", "", bDirsFirst, (size_t)iLimit, &aLine, &shown);
            std::string sSummary;
            CNT_AppendSummary(sSummary, &shown);
            std::string sOne = Output(T_DefaultOptions(), extra, 1, false);
            EXPECT_EQ(sOne, TS_Lines(aLine));
            EXPECT_EQ(Output(T_DefaultOptions(), extra, 8, false), sOne);
            extra.bSummary = 1;
            std::string sWithSummary = Output(T_DefaultOptions(), extra, 1, false);
            EXPECT_EQ(sWithSummary, sOne + "\r\n" + sSummary + "\r\n");
        }
    }
}

static std::string S_Replaced(std::string s, const std::string &sFrom, const std::string &sTo)
{
    for (size_t i = 0; (i = s.find(sFrom, i)) != std::string::npos; i += sTo.size())
        s.replace(i, sFrom.size(), sTo);
    return s;
}

// --charset ascii: the tree's connectors and steps in plain ASCII, four
// characters each as the box-drawing ones, in both encodings; everything
// else (the flat form, the nested formats) as with box drawing.
TEST_F(ListingSelect, AsciiLines)
{
    static const struct { int iFormat; const char *apszBox[3]; } aCase[] = {
        { LIST_FORMAT_TEXT_CP932, { "├─", "└─", "│  " } },
        { LIST_FORMAT_TEXT_UTF8, { "\xE2\x94\x9C\xE2\x94\x80", "\xE2\x94\x94\xE2\x94\x80",
                                   "\xE2\x94\x82\x20\x20" } },
    };
    for (const auto &c : aCase) {
        for (int iLimit : { 0, 3 }) {
            SCOPED_TRACE(std::to_string(c.iFormat) + " " + std::to_string(iLimit));
            LISTEXTRA extra = LIST_DefaultExtra();
            extra.iFormat = c.iFormat;
            extra.iFileLimit = iLimit;
            std::string sBox = Output(T_DefaultOptions(), extra, 1, false);
            extra.iCharset = LIST_CHARSET_ASCII;
            std::string sAscii = S_Replaced(S_Replaced(S_Replaced(sBox, c.apszBox[0], "|-- "), c.apszBox[1], "`-- "),
                                            c.apszBox[2], "|   ");
            EXPECT_NE(sAscii, sBox);
            EXPECT_EQ(Output(T_DefaultOptions(), extra, 1, false), sAscii);
            EXPECT_EQ(Output(T_DefaultOptions(), extra, 8, false), sAscii);
        }
    }
    LISTOPTIONS opt = T_DefaultOptions();
    opt.FileListMode = 1;
    LISTEXTRA extra = LIST_DefaultExtra();
    std::string sFlat = Output(opt, extra, 1);
    extra.iCharset = LIST_CHARSET_ASCII;
    EXPECT_EQ(Output(opt, extra, 1), sFlat);
    // JSON has no tree lines: only its first record, which names the
    // options, and its time differ.
    extra.iFormat = LIST_FORMAT_JSON;
    std::string sJson = Output(T_DefaultOptions(), extra, 1);
    extra.iCharset = LIST_CHARSET_BOX;
    std::string sBoxJson = Output(T_DefaultOptions(), extra, 1);
    EXPECT_EQ(sBoxJson.substr(sBoxJson.find('\n')), sJson.substr(sJson.find('\n')));
}

// What the bound texts mean, and what is no bound: sizes in powers of
// 1,024; dates as local calendar moments, days back from now.
TEST(ListBounds, Parsing)
{
    static const struct { const WCHAR *psz; int bOk; ULONGLONG q; } aSize[] = {
        { L"0", 1, 0 }, { L"500", 1, 500 }, { L"64K", 1, 65536 }, { L"2m", 1, 2097152 },
        { L"1G", 1, 1073741824ULL }, { L"999999999999999", 1, 999999999999999ULL },
        { L"1000000000000000", 0, 0 }, { L"", 0, 0 }, { L"K", 0, 0 }, { L"1KB", 0, 0 }, { L"1.5K", 0, 0 },
        { L"-1", 0, 0 }, { L" 1", 0, 0 }, { L"1 ", 0, 0 }, { L"1T", 0, 0 },
        // Past 64 bits with its unit: refused, never wrapped round.
        { L"17179869183G", 1, 17179869183ULL << 30 }, { L"17179869184G", 0, 0 }, { L"17179869185G", 0, 0 },
        { L"17592186044415M", 1, 17592186044415ULL << 20 }, { L"17592186044416M", 0, 0 },
        { L"999999999999999K", 1, 999999999999999ULL << 10 },
    };
    for (const auto &c : aSize) {
        ULONGLONG q = 12345;
        EXPECT_EQ(LIST_ParseSize(c.psz, &q), c.bOk) << TEXT_ToUtf8(c.psz);
        if (c.bOk) {
            EXPECT_EQ(q, c.q) << TEXT_ToUtf8(c.psz);
        }
        EXPECT_EQ(LIST_IsSizeText(c.psz), c.bOk || !*c.psz) << TEXT_ToUtf8(c.psz);
    }
    FILETIME ftNow;
    GetSystemTimeAsFileTime(&ftNow);
    const ULONGLONG qNow = ((ULONGLONG)ftNow.dwHighDateTime << 32) | ftNow.dwLowDateTime;
    const ULONGLONG qDay = 864000000000ULL;
    static const struct { const WCHAR *psz; int bOk; } aDate[] = {
        { L"2024-01-31", 1 }, { L"2024-02-29 23:59", 1 }, { L"1601-01-02", 1 }, { L"30d", 1 }, { L"0D", 1 },
        { L"2023-02-29", 0 }, { L"2024-13-01", 0 }, { L"2024-1-31", 0 }, { L"2024-01-31 24:00", 0 },
        { L"2024-01-31T09:00", 0 }, { L"d", 0 }, { L"30", 0 }, { L"", 0 },
        // The listing's classic form, a one-digit hour, seconds, blanks around.
        { L"2024/01/31", 1 }, { L"2024/02/29 23:59:59", 1 }, { L"2024-01-31 9:00", 1 }, { L"2024/01/31  9:05", 1 },
        { L"2024-01-31 ", 1 }, { L" \t2024/01/31 10:20:30\x3000", 1 }, { L"  30d ", 1 },
        { L"2024/01-31", 0 }, { L"2024-01/31", 0 }, { L"2024/1/31", 0 }, { L"2024/01/31 9", 0 },
        { L"2024/01/31 9:5", 0 }, { L"2024/01/31 09:00:60", 0 }, { L"2024/01/31 123:00", 0 }, { L"2024 /01/31", 0 },
        { L"   ", 0 },
    };
    for (const auto &c : aDate) {
        ULONGLONG qUtc = 0, qLocal = 0;
        EXPECT_EQ(LIST_ParseDate(c.psz, &ftNow, &qUtc, &qLocal), c.bOk) << TEXT_ToUtf8(c.psz);
        EXPECT_EQ(LIST_IsDateText(c.psz), c.bOk || !*c.psz) << TEXT_ToUtf8(c.psz);
    }
    ULONGLONG qUtc = 0, qLocal = 0;
    ASSERT_TRUE(LIST_ParseDate(L"30d", &ftNow, &qUtc, &qLocal));
    EXPECT_EQ(qUtc, qNow - 30 * qDay);
    // A calendar moment is local: its UTC form is what the system makes of
    // the same local fields.
    ASSERT_TRUE(LIST_ParseDate(L"2024-01-31 09:30", &ftNow, &qUtc, &qLocal));
    SYSTEMTIME stLocal = { 2024, 1, 0, 31, 9, 30, 0, 0 };
    FILETIME ftLocal, ftUtc;
    ASSERT_TRUE(SystemTimeToFileTime(&stLocal, &ftLocal));
    ASSERT_TRUE(LocalFileTimeToFileTime(&ftLocal, &ftUtc));
    EXPECT_EQ(qLocal, ((ULONGLONG)ftLocal.dwHighDateTime << 32) | ftLocal.dwLowDateTime);
    EXPECT_EQ(qUtc, ((ULONGLONG)ftUtc.dwHighDateTime << 32) | ftUtc.dwLowDateTime);
    // The other forms name the same moments.
    static const struct { const WCHAR *psz, *pszSame; } aSame[] = {
        { L"2024/01/31 9:30", L"2024-01-31 09:30" },
        { L" 2024/01/31 ", L"2024-01-31" },
        { L"2024/01/31 09:30:00", L"2024-01-31 09:30" },
    };
    for (const auto &c : aSame) {
        ULONGLONG qUtcSame = 0, qLocalSame = 0;
        ASSERT_TRUE(LIST_ParseDate(c.psz, &ftNow, &qUtc, &qLocal)) << TEXT_ToUtf8(c.psz);
        ASSERT_TRUE(LIST_ParseDate(c.pszSame, &ftNow, &qUtcSame, &qLocalSame));
        EXPECT_EQ(qUtc, qUtcSame) << TEXT_ToUtf8(c.psz);
        EXPECT_EQ(qLocal, qLocalSame) << TEXT_ToUtf8(c.psz);
    }
    ASSERT_TRUE(LIST_ParseDate(L"2024/01/31 09:30:15", &ftNow, &qUtc, &qLocal));
    EXPECT_EQ(qLocal, (((ULONGLONG)ftLocal.dwHighDateTime << 32) | ftLocal.dwLowDateTime) + 15 * 10000000ULL);
}

// An archive's entry: a folder (name ending in "/") or a file of cbSize bytes.
typedef struct AENTRY {
    const char *pszPath;
    int         cbSize;
} AENTRY;

// A stored ZIP of the entries, in their order, with no CRC (the listing
// reads no data).
static std::string S_StoredZip(const std::vector<AENTRY> &aEntry)
{
    auto le = [](std::string &s, unsigned v, int cb) {
        for (int i = 0; i < cb; i++)
            s += (char)((v >> (8 * i)) & 0xFF);
    };
    std::string sLocal, sCentral;
    for (const AENTRY &e : aEntry) {
        const unsigned cbName = (unsigned)strlen(e.pszPath), cb = (unsigned)e.cbSize;
        const unsigned uOffset = (unsigned)sLocal.size();
        sLocal += "PK\x03\x04";
        le(sLocal, 10, 2); le(sLocal, 0, 2); le(sLocal, 0, 2); le(sLocal, 0, 2); le(sLocal, 0x21, 2);
        le(sLocal, 0, 4); le(sLocal, cb, 4); le(sLocal, cb, 4); le(sLocal, cbName, 2); le(sLocal, 0, 2);
        sLocal += e.pszPath;
        sLocal += std::string(cb, 'x');
        sCentral += "PK\x01\x02";
        le(sCentral, 20, 2); le(sCentral, 10, 2); le(sCentral, 0, 2); le(sCentral, 0, 2); le(sCentral, 0, 2);
        le(sCentral, 0x21, 2); le(sCentral, 0, 4); le(sCentral, cb, 4); le(sCentral, cb, 4); le(sCentral, cbName, 2);
        le(sCentral, 0, 2); le(sCentral, 0, 2); le(sCentral, 0, 2); le(sCentral, 0, 2);
        le(sCentral, cbName && e.pszPath[cbName - 1] == '/' ? 0x10 : 0, 4); le(sCentral, uOffset, 4);
        sCentral += e.pszPath;
    }
    std::string s = sLocal + sCentral + "PK\x05\x06";
    le(s, 0, 2); le(s, 0, 2); le(s, (unsigned)aEntry.size(), 2); le(s, (unsigned)aEntry.size(), 2);
    le(s, (unsigned)sCentral.size(), 4); le(s, (unsigned)sLocal.size(), 4); le(s, 0, 2);
    return s;
}

static bool S_IsFolderPath(const std::string &s)
{
    return !s.empty() && s.back() == '/';
}

// The archive's tree below its line (children in the order first met), as
// the tree form draws it from the entries kept; with bPrune a folder only
// above a kept file; past iLimit children one line tells the rest.
static void S_DrawArchive(const std::vector<std::string> &asKept, const std::string &sDir, const std::string &sPrefix,
                          size_t iLimit, LINES *pLines)
{
    std::vector<std::string> asChild;   // names, folders with their "/"
    for (const std::string &sPath : asKept) {
        if (sPath.compare(0, sDir.size(), sDir) != 0 || sPath.size() == sDir.size())
            continue;
        size_t iSlash = sPath.find('/', sDir.size());
        std::string sChild = sPath.substr(sDir.size(), iSlash == std::string::npos ? std::string::npos
                                                                                  : iSlash + 1 - sDir.size());
        if (std::find(asChild.begin(), asChild.end(), sChild) == asChild.end())
            asChild.push_back(sChild);
    }
    size_t cShown = iLimit && asChild.size() > iLimit ? iLimit : asChild.size();
    for (size_t i = 0; i < cShown; i++) {
        bool bLast = i + 1 == asChild.size();
        bool bFolder = S_IsFolderPath(asChild[i]);
        pLines->push_back(sPrefix + (bLast ? "└─" : "├─") + asChild[i].substr(0, asChild[i].size() - bFolder));
        if (bFolder)
            S_DrawArchive(asKept, sDir + asChild[i], sPrefix + (bLast ? "    " : "│  "), iLimit, pLines);
    }
    if (cShown < asChild.size()) {
        size_t cDirs = (size_t)std::count_if(asChild.begin() + cShown, asChild.end(), S_IsFolderPath);
        pLines->push_back(sPrefix + "└─" + S_More(cDirs, asChild.size() - cShown - cDirs));
    }
}

// Pruning and the file limit inside an archive, in the tree form and the
// flat one, with the size bounds and .gitignore: the archive's entries are
// what the run's filters keep of them; a folder goes with pruning when it
// holds no file kept; past the limit a level (in the flat form the
// archive's whole list, in archive order) tells the rest in one line. The
// tree's .gitignore names files of the tree, the archive among them, not
// its entries, and a .gitignore stored in the archive is no rule file.
TEST_F(ListingSelect, PruneAndFileLimitInsideArchives)
{
    static const std::vector<AENTRY> aArc = {
        { "f1.txt", 2 }, { "d1/", 0 }, { "d1/g.log", 2 }, { "d1/big.bin", 100 }, { "d2/", 0 }, { "d2/e/", 0 },
        { "d2/e/h.txt", 2 }, { "d3/", 0 }, { "f2.log", 50 }, { ".gitignore", 1 }, { "d4/i.txt", 60 },
    };
    const std::string sArcDir = sScratch + "\\arc";
    ASSERT_TRUE(CreateDirectoryA(sArcDir.c_str(), NULL));
    ASSERT_TRUE(TS_WriteFile(sArcDir + "\\t.zip", S_StoredZip(aArc)));
    ASSERT_TRUE(TS_WriteFile(sArcDir + "\\skip.zip", S_StoredZip(aArc)));
    ASSERT_TRUE(TS_WriteFile(sArcDir + "\\.gitignore", "*.log\nskip.zip\n.gitignore\n"));
    static const struct {
        const char *pszName;
        const char *pszMin;
        bool (*pfnKeep)(const AENTRY &);
    } aCase[] = {
        { "all", NULL, [](const AENTRY &) { return true; } },
        { "at least 50", "50", [](const AENTRY &e) { return S_IsFolderPath(e.pszPath) || e.cbSize >= 50; } },
    };
    for (const auto &c : aCase) {
        for (int bPrune : { 0, 1 }) {
            for (int iLimit : { 0, 1, 2, 4 }) {
                for (int bFlat : { 0, 1 }) {
                    SCOPED_TRACE(std::string(c.pszName) + (bPrune ? ", pruned" : "") + ", limit " +
                                 std::to_string(iLimit) + (bFlat ? ", flat" : ", tree"));
                    std::vector<std::string> asKept;
                    for (const AENTRY &e : aArc) {
                        if (!c.pfnKeep(e))
                            continue;
                        bool bHolds = false;
                        for (const AENTRY &f : aArc)
                            bHolds |= !S_IsFolderPath(f.pszPath) && c.pfnKeep(f) &&
                                      std::string(f.pszPath).compare(0, strlen(e.pszPath), e.pszPath) == 0;
                        if (!bPrune || !S_IsFolderPath(e.pszPath) || bHolds)
                            asKept.push_back(e.pszPath);
                    }
                    LINES aLine = { sArcDir };
                    if (bFlat) {
                        aLine.push_back(sArcDir + "\\t.zip");
                        size_t cShown = iLimit && asKept.size() > (size_t)iLimit ? (size_t)iLimit : asKept.size();
                        aLine.insert(aLine.end(), asKept.begin(), asKept.begin() + (ptrdiff_t)cShown);
                        if (cShown < asKept.size()) {
                            size_t cDirs = (size_t)std::count_if(asKept.begin() + (ptrdiff_t)cShown, asKept.end(),
                                                                 S_IsFolderPath);
                            aLine.push_back(S_More(cDirs, asKept.size() - cShown - cDirs));
                        }
                    } else {
                        aLine.push_back("└─t.zip");
                        S_DrawArchive(asKept, "", "    ", (size_t)iLimit, &aLine);
                    }
                    LISTOPTIONS opt = T_DefaultOptions();
                    opt.ArchiveMask = 2;
                    opt.FileListMode = bFlat;
                    LISTEXTRA extra = LIST_DefaultExtra();
                    extra.bGitignore = 1;
                    extra.bPrune = bPrune;
                    extra.iFileLimit = iLimit;
                    S_Set(extra.szMinSize, c.pszMin);
                    for (int iThreads : { 1, 4 }) {
                        LISTRUN listRun;
                        T_FillRun(&listRun, sArcDir, sOut, opt);
                        listRun.Extra = extra;
                        listRun.iThreads = iThreads;
                        TRUN run = T_RunRecord(&listRun, sOut);
                        EXPECT_EQ(run.sOutput, TS_Lines(aLine)) << iThreads;
                    }
                }
            }
        }
    }
}
