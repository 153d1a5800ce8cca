// The listing options beyond the classic set, each on a real tree made by the
// test: depth limit, exclude list, hidden entries, order, folders first,
// directory totals. Lines byte for byte (CP932 text), and the count posted
// is the number of entry lines.
#include "tests/engine/engine_support.h"
#include "engine/text.h"

// A file or directory (name ending in "\") with its size and its last write,
// days after 2001-01-01.
typedef struct TENTRY {
    const char *pszName;
    int         cbSize;
    int         iDay;
} TENTRY;

static const TENTRY aTreeEntry[] = {
    { "b.txt", 30, 2 }, { "a.txt", 10, 3 }, { "c.txt", 10, 1 }, { "e.log", 2, 1 }, { ".hid", 1, 0 },
    { "Sub\\", 0, 2 }, { "Sub\\x.c", 5, 1 }, { "Sub\\y.h", 7, 3 }, { "Sub\\deep\\", 0, 2 },
    { "Sub\\deep\\z.c", 11, 0 },
};

static void T_SetDay(const std::string &sPath, int iDay)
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

// The entries, then their dates (directories last, once nothing changes them).
static void T_MakeSizedTree(const std::string &sRoot, const TENTRY *aEntry, size_t cEntry)
{
    CreateDirectoryA(sRoot.c_str(), NULL);
    for (size_t i = 0; i < cEntry; i++) {
        std::string sPath = sRoot + "\\" + aEntry[i].pszName;
        if (sPath.back() == '\\')
            ASSERT_TRUE(CreateDirectoryA(sPath.substr(0, sPath.size() - 1).c_str(), NULL)) << sPath;
        else
            ASSERT_TRUE(TS_WriteFile(sPath, std::string(aEntry[i].cbSize, 'x'))) << sPath;
    }
    for (size_t i = cEntry; i-- > 0;)
        T_SetDay(sRoot + "\\" + aEntry[i].pszName, aEntry[i].iDay);
}

typedef std::vector<std::string> LINES;

class ListingOptions : public ::testing::Test {
protected:
    std::string sScratch, sData, sOut;
    void SetUp() override
    {
        sScratch = TS_MakeScratch("options");
        sData = sScratch + "\\data";
        sOut = sScratch + "\\out.txt";
        T_MakeSizedTree(sData, aTreeEntry, ARRAYSIZE(aTreeEntry));
    }
    void TearDown() override
    {
        SetCurrentDirectoryA("C:\\");
        TS_RemoveTree(sScratch);
    }
    // The listing's lines after the root line; the count must match them.
    LINES Lines(const LISTOPTIONS &opt, const LISTEXTRA &extra)
    {
        TRUN run = T_RunWith(sData, sOut, opt, extra);
        EXPECT_EQ(run.iResult, 1);
        LINES aLine;
        size_t i = 0;
        for (size_t j; (j = run.sOutput.find("\r\n", i)) != std::string::npos; i = j + 2)
            aLine.push_back(run.sOutput.substr(i, j - i));
        EXPECT_EQ(i, run.sOutput.size());
        if (opt.DirView && !aLine.empty()) {
            EXPECT_EQ(aLine.front(), sData);
            aLine.erase(aLine.begin());
        }
        EXPECT_EQ(T_Sum(run.aDelta), (LONG)aLine.size());
        return aLine;
    }
    // A case's lines as listed: the flat list shows every path whole.
    LINES Expected(const LINES &aLine, const LISTOPTIONS &opt) const
    {
        LINES aExpected = aLine;
        if (opt.FileListMode)
            for (std::string &s : aExpected)
                s = sData + s;
        return aExpected;
    }
};

static const LINES aWholeTree = {
    "├─.hid", "├─a.txt", "├─b.txt", "├─c.txt", "├─e.log", "└─Sub", "    ├─deep", "    │  └─z.c",
    "    ├─x.c", "    └─y.h",
};

struct OptionCase {
    const char *pszName;
    void (*pfnSet)(LISTOPTIONS *, LISTEXTRA *);
    LINES aLine;
};

static void T_Exclude(LISTEXTRA *pExtra, const wchar_t *pszList)
{
    lstrcpynW(pExtra->szExclude, pszList, ARRAYSIZE(pExtra->szExclude));
}

// --depth: the root's entries are level 1; a directory at the last level
// keeps its line, nothing below it is read.
TEST_F(ListingOptions, DepthLimit)
{
    static const OptionCase aCase[] = {
        { "no limit", [](LISTOPTIONS *, LISTEXTRA *e) { e->iDepth = 0; }, aWholeTree },
        { "one level", [](LISTOPTIONS *, LISTEXTRA *e) { e->iDepth = 1; },
          { "├─.hid", "├─a.txt", "├─b.txt", "├─c.txt", "├─e.log", "└─Sub" } },
        { "two levels", [](LISTOPTIONS *, LISTEXTRA *e) { e->iDepth = 2; },
          { "├─.hid", "├─a.txt", "├─b.txt", "├─c.txt", "├─e.log", "└─Sub", "    ├─deep", "    ├─x.c", "    └─y.h" } },
        { "as deep as the tree", [](LISTOPTIONS *, LISTEXTRA *e) { e->iDepth = 3; }, aWholeTree },
        { "flat, one level", [](LISTOPTIONS *o, LISTEXTRA *e) { o->FileListMode = 1; e->iDepth = 1; },
          { "\\.hid", "\\a.txt", "\\b.txt", "\\c.txt", "\\e.log", "\\Sub" } },
    };
    for (const auto &c : aCase) {
        SCOPED_TRACE(c.pszName);
        LISTOPTIONS opt = T_DefaultOptions();
        LISTEXTRA extra = LIST_DefaultExtra();
        c.pfnSet(&opt, &extra);
        EXPECT_EQ(Lines(opt, extra), Expected(c.aLine, opt));
    }
}

// --exclude: names matched case-insensitively with the pattern list's
// syntax; what matches is left out with everything below it, uncounted.
TEST_F(ListingOptions, ExcludeList)
{
    static const struct {
        const wchar_t *pszList;
        LINES aLine;
    } aCase[] = {
        { L"*.c", { "├─.hid", "├─a.txt", "├─b.txt", "├─c.txt", "├─e.log", "└─Sub", "    ├─deep", "    └─y.h" } },
        { L"sub", { "├─.hid", "├─a.txt", "├─b.txt", "├─c.txt", "└─e.log" } },
        { L";;A.TXT;e.*;", { "├─.hid", "├─b.txt", "├─c.txt", "└─Sub", "    ├─deep", "    │  └─z.c", "    ├─x.c",
                            "    └─y.h" } },
        { L"?.txt", { "├─.hid", "├─e.log", "└─Sub", "    ├─deep", "    │  └─z.c", "    ├─x.c", "    └─y.h" } },
        { L"DE*P;*.h;.*", { "├─a.txt", "├─b.txt", "├─c.txt", "├─e.log", "└─Sub", "    └─x.c" } },
        { L"*", {} },
        { L"x.c ", aWholeTree },
        { L"", aWholeTree },
        // A character that CP932 lacks stays itself: it matches nothing here.
        { L"\uD55C*", aWholeTree },
        { L"\uD55C*;*.h", { "├─.hid", "├─a.txt", "├─b.txt", "├─c.txt", "├─e.log", "└─Sub", "    ├─deep",
                            "    │  └─z.c", "    └─x.c" } },
    };
    for (const auto &c : aCase) {
        SCOPED_TRACE(TEXT_ToUtf8(c.pszList));
        LISTEXTRA extra = LIST_DefaultExtra();
        T_Exclude(&extra, c.pszList);
        EXPECT_EQ(Lines(T_DefaultOptions(), extra), c.aLine);
    }
}

// --skip-hidden: the hidden or system attribute leaves an entry out with
// everything below it (Wine marks names that begin with a dot hidden).
TEST_F(ListingOptions, SkipHidden)
{
    ASSERT_TRUE(CreateDirectoryA((sData + "\\Sub\\sys").c_str(), NULL));
    ASSERT_TRUE(TS_WriteFile(sData + "\\Sub\\sys\\in.txt", "x"));
    ASSERT_TRUE(SetFileAttributesA((sData + "\\Sub\\sys").c_str(), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_SYSTEM));
    ASSERT_TRUE(SetFileAttributesA((sData + "\\Sub\\x.c").c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_NE(GetFileAttributesA((sData + "\\Sub\\sys").c_str()) & FILE_ATTRIBUTE_SYSTEM, 0u);
    LISTEXTRA extra = LIST_DefaultExtra();
    extra.bSkipHidden = 1;
    EXPECT_EQ(Lines(T_DefaultOptions(), extra),
              (LINES{ "├─a.txt", "├─b.txt", "├─c.txt", "├─e.log", "└─Sub", "    ├─deep", "    │  └─z.c",
                      "    └─y.h" }));
}

// --sort-by and --dirs-first: size largest first, date newest first, ties in
// name order; directories first keeps each group's order; --no-sort leaves
// the file system's order (Wine's: upper-case ordinal), folders first still
// applying.
TEST_F(ListingOptions, OrderAndFoldersFirst)
{
    static const OptionCase aCase[] = {
        { "size", [](LISTOPTIONS *, LISTEXTRA *e) { e->iSortBy = LIST_SORT_SIZE; },
          { "├─b.txt", "├─a.txt", "├─c.txt", "├─e.log", "├─.hid", "└─Sub", "    ├─y.h", "    ├─x.c", "    └─deep",
            "        └─z.c" } },
        { "date", [](LISTOPTIONS *, LISTEXTRA *e) { e->iSortBy = LIST_SORT_DATE; },
          { "├─a.txt", "├─b.txt", "├─Sub", "│  ├─y.h", "│  ├─deep", "│  │  └─z.c", "│  └─x.c", "├─c.txt",
            "├─e.log", "└─.hid" } },
        { "folders first", [](LISTOPTIONS *, LISTEXTRA *e) { e->bDirsFirst = 1; },
          { "├─Sub", "│  ├─deep", "│  │  └─z.c", "│  ├─x.c", "│  └─y.h", "├─.hid", "├─a.txt", "├─b.txt", "├─c.txt",
            "└─e.log" } },
        { "folders first by size", [](LISTOPTIONS *, LISTEXTRA *e) { e->bDirsFirst = 1; e->iSortBy = LIST_SORT_SIZE; },
          { "├─Sub", "│  ├─deep", "│  │  └─z.c", "│  ├─y.h", "│  └─x.c", "├─b.txt", "├─a.txt", "├─c.txt", "├─e.log",
            "└─.hid" } },
        { "no sort overrides size", [](LISTOPTIONS *o, LISTEXTRA *e) { o->Sort = 0; e->iSortBy = LIST_SORT_SIZE; },
          aWholeTree },
        { "no sort, folders first", [](LISTOPTIONS *o, LISTEXTRA *e) { o->Sort = 0; e->bDirsFirst = 1; },
          { "├─Sub", "│  ├─deep", "│  │  └─z.c", "│  ├─x.c", "│  └─y.h", "├─.hid", "├─a.txt", "├─b.txt", "├─c.txt",
            "└─e.log" } },
    };
    for (const auto &c : aCase) {
        SCOPED_TRACE(c.pszName);
        LISTOPTIONS opt = T_DefaultOptions();
        LISTEXTRA extra = LIST_DefaultExtra();
        c.pfnSet(&opt, &extra);
        EXPECT_EQ(Lines(opt, extra), c.aLine);
    }
}

// --totals: a directory's line gets the size of the files below it, in both
// forms, read once: without what is excluded or filtered, with what the
// depth limit or --no-files keeps off the listing.
TEST_F(ListingOptions, DirectoryTotals)
{
    static const OptionCase aCase[] = {
        { "tree", [](LISTOPTIONS *, LISTEXTRA *) {},
          { "├─.hid", "├─a.txt", "├─b.txt", "├─c.txt", "├─e.log", "└─Sub\t23", "    ├─deep\t11", "    │  └─z.c",
            "    ├─x.c", "    └─y.h" } },
        { "sizes, flat", [](LISTOPTIONS *o, LISTEXTRA *) { o->FileListMode = 1; o->FileSize = 1; },
          { "\\.hid\t1", "\\a.txt\t10", "\\b.txt\t30", "\\c.txt\t10", "\\e.log\t2", "\\Sub\t23", "\\Sub\\deep\t11",
            "\\Sub\\deep\\z.c\t11", "\\Sub\\x.c\t5", "\\Sub\\y.h\t7" } },
        { "no files", [](LISTOPTIONS *o, LISTEXTRA *) { o->FileView = 0; }, { "└─Sub\t23", "    └─deep\t11" } },
        { "exclude", [](LISTOPTIONS *, LISTEXTRA *e) { T_Exclude(e, L"*.c"); },
          { "├─.hid", "├─a.txt", "├─b.txt", "├─c.txt", "├─e.log", "└─Sub\t7", "    ├─deep\t0", "    └─y.h" } },
        { "depth", [](LISTOPTIONS *, LISTEXTRA *e) { e->iDepth = 1; },
          { "├─.hid", "├─a.txt", "├─b.txt", "├─c.txt", "├─e.log", "└─Sub\t23" } },
        { "pattern", [](LISTOPTIONS *o, LISTEXTRA *) { o->PatternOn = 1; lstrcpyW(o->PatternString, L"*.c"); },
          { "└─Sub\t16", "    ├─deep\t11", "    │  └─z.c", "    └─x.c" } },
        { "pattern outside CP932", [](LISTOPTIONS *o, LISTEXTRA *) { o->PatternOn = 1; lstrcpyW(o->PatternString, L"\uD55C*;*.h"); },
          { "└─Sub\t7", "    ├─deep\t0", "    └─y.h" } },
        { "dates", [](LISTOPTIONS *o, LISTEXTRA *e) { o->DirInfo = 1; e->iDepth = 2; },
          { "├─.hid", "├─a.txt", "├─b.txt", "├─c.txt", "├─e.log", "└─Sub\t2001/01/03 21:00:00\t23",
            "    ├─deep\t2001/01/03 21:00:00\t11", "    ├─x.c", "    └─y.h" } },
        { "by size", [](LISTOPTIONS *o, LISTEXTRA *e) { o->FileView = 0; e->iSortBy = LIST_SORT_SIZE; },
          { "└─Sub\t23", "    └─deep\t11" } },
        { "by size, directories by their totals", [](LISTOPTIONS *, LISTEXTRA *e) { e->iSortBy = LIST_SORT_SIZE; },
          { "├─b.txt", "├─Sub\t23", "│  ├─deep\t11", "│  │  └─z.c", "│  ├─y.h", "│  └─x.c", "├─a.txt", "├─c.txt",
            "├─e.log", "└─.hid" } },
        { "by size, flat", [](LISTOPTIONS *o, LISTEXTRA *e) { o->FileListMode = 1; e->iSortBy = LIST_SORT_SIZE; },
          { "\\b.txt", "\\Sub\t23", "\\Sub\\deep\t11", "\\Sub\\deep\\z.c", "\\Sub\\y.h", "\\Sub\\x.c", "\\a.txt",
            "\\c.txt", "\\e.log", "\\.hid" } },
        { "by size, an empty directory last", [](LISTOPTIONS *, LISTEXTRA *e) { e->iSortBy = LIST_SORT_SIZE;
                                                                                T_Exclude(e, L"z.c;?.txt;*.log;.hid"); },
          { "└─Sub\t12", "    ├─y.h", "    ├─x.c", "    └─deep\t0" } },
        { "by size, folders first", [](LISTOPTIONS *, LISTEXTRA *e) { e->iSortBy = LIST_SORT_SIZE; e->bDirsFirst = 1;
                                                                       T_Exclude(e, L"*.txt;*.log;.hid;x.c"); },
          { "└─Sub\t18", "    ├─deep\t11", "    │  └─z.c", "    └─y.h" } },
        { "a file two patterns match counts once",
          [](LISTOPTIONS *o, LISTEXTRA *) { o->PatternOn = 1; lstrcpyW(o->PatternString, L"*.c;z*"); },
          { "└─Sub\t16", "    ├─deep\t11", "    │  ├─z.c", "    │  └─z.c", "    └─x.c" } },
    };
    for (const auto &c : aCase) {
        SCOPED_TRACE(c.pszName);
        LISTOPTIONS opt = T_DefaultOptions();
        LISTEXTRA extra = LIST_DefaultExtra();
        extra.bTotals = 1;
        c.pfnSet(&opt, &extra);
        EXPECT_EQ(Lines(opt, extra), Expected(c.aLine, opt));
    }
}

// Archive contents hang below an archive within the depth limit as usual;
// the archive counts in its directory's total as the file it is (110 bytes).
TEST_F(ListingOptions, ArchivesWithinTheDepthLimit)
{
    T_WriteTinyZip(sData + "\\Sub\\p.zip");
    LISTOPTIONS opt = T_DefaultOptions();
    opt.ArchiveMask = 2;
    LISTEXTRA extra = LIST_DefaultExtra();
    extra.iDepth = 2;
    extra.bTotals = 1;
    extra.bDirsFirst = 1;
    T_Exclude(&extra, L"?.txt;.hid;*.log");
    EXPECT_EQ(Lines(opt, extra), (LINES{ "└─Sub\t133", "    ├─deep\t11", "    ├─p.zip", "    │  └─in.txt",
                                         "    ├─x.c", "    └─y.h" }));
}

// The exclude list holds inside archives: an entry whose name, or the name
// of a folder above it, matches is left out, in both forms, read by the walk
// or ahead of it.
TEST_F(ListingOptions, ExcludeInsideArchives)
{
    const std::string sDir = T_FixturePath("inzip");
    static const struct {
        const char *pszName;
        int iFlat, iThreads;
        const char *pszExclude;
        LINES aLine;
    } aCase[] = {
        { "tree", 0, 1, "*.o", { "└─a.zip", "    ├─keep.txt", "    └─deeper", "        └─y.c" } },
        { "tree, read ahead", 0, 4, "*.o", { "└─a.zip", "    ├─keep.txt", "    └─deeper", "        └─y.c" } },
        { "flat", 1, 1, "*.O", { "\\a.zip", "keep.txt", "deeper/", "deeper/y.c" } },
        { "flat, read ahead", 1, 4, "*.o", { "\\a.zip", "keep.txt", "deeper/", "deeper/y.c" } },
        { "a folder", 0, 1, "deeper", { "└─a.zip", "    ├─top.o", "    ├─keep.txt", "    └─obj.o", "        └─in.c" } },
        { "nothing excluded", 1, 1, "", { "\\a.zip", "top.o", "keep.txt", "deeper/", "deeper/x.o", "deeper/y.c",
                                          "obj.o/", "obj.o/in.c" } },
    };
    for (const auto &c : aCase) {
        SCOPED_TRACE(c.pszName);
        LISTRUN listRun;
        T_FillRun(&listRun, sDir, sOut, T_DefaultOptions());
        listRun.Options.FileListMode = c.iFlat;
        listRun.Options.ArchiveMask = 2;
        listRun.iThreads = c.iThreads;
        T_Exclude(&listRun.Extra, TS_Wide(c.pszExclude).c_str());
        TRUN run = T_RunRecord(&listRun, sOut);
        LINES aLine = c.aLine;
        if (c.iFlat)
            aLine[0] = sDir + aLine[0];
        aLine.insert(aLine.begin(), sDir);
        EXPECT_EQ(run.sOutput, TS_Lines(aLine));
        EXPECT_EQ(T_Sum(run.aDelta), (LONG)aLine.size() - 1);
    }
}
