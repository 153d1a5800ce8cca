// Directories and archives read on many threads: the listing and the count
// deltas are those of the walk alone, whatever the threads and the read-ahead
// budget; an abort ends every reader.
#include "tests/engine/engine_support.h"
#include "tests/archive/lister_support.h"
#include "engine/text.h"
#include <tlhelp32.h>

// How a run reads and counts.
typedef struct TPACE {
    int   iThreads;
    DWORD dwBudget;
    DWORD dwCountMs;
} TPACE;

static const TPACE aPace[] = {
    { 8, 1, 0 },      // every reader stops after one directory
    { 16, 0, 0 },     // as far ahead as the default budget allows
    { 3, 40, 0 },
    { 2, 1, 0 },
};

static TRUN T_RunPaced(const std::wstring &sPath, const std::string &sOutput, const LISTOPTIONS &opt,
                       const LISTEXTRA &extra, const TPACE &pace)
{
    LISTRUN listRun;
    T_FillRun(&listRun, "", sOutput, opt);
    listRun.sPath = sPath;
    listRun.Extra = extra;
    listRun.iThreads = pace.iThreads;
    listRun.dwAheadBudget = pace.dwBudget;
    listRun.dwCountMs = pace.dwCountMs;
    return T_RunRecord(&listRun, sOutput);
}

// One listing: a tree (a fixture, or below the test's own scratch tree) and
// the options that matter to it.
typedef struct TCASE {
    const char *pszWhat;
    const char *pszFixture;   // null: the scratch tree
    int         bFlat;
    int         bDetails;     // dates of files and directories, sizes
    int         bSort;
    const char *pszPattern;   // null: no pattern
    int         iArchives;
    int         iFormat;
    int         bNoFiles;
    int         iExtra;       // index into aExtra: the listing options beyond the classic set
} TCASE;

// Listing options that change what is read and in which order.
static const struct { int iDepth, bDirsFirst, iSortBy, bTotals, bSkipHidden; const char *pszExclude; } aExtra[] = {
    { 0, 0, LIST_SORT_NAME, 0, 0, "" },
    { 2, 1, LIST_SORT_NAME, 1, 0, "y;*.txt" },
    { 0, 1, LIST_SORT_SIZE, 1, 1, "" },
    { 2, 0, LIST_SORT_DATE, 0, 0, "" },
};

static const TCASE aCase[] = {
    { "tree, sorted",                  NULL,       0, 0, 1, NULL,          0, LIST_FORMAT_TEXT_CP932, 0, 0 },
    { "flat, details",                 NULL,       1, 1, 1, NULL,          0, LIST_FORMAT_TEXT_CP932, 0, 0 },
    { "tree, unsorted, details",       NULL,       0, 1, 0, NULL,          0, LIST_FORMAT_TEXT_CP932, 0, 0 },
    { "patterns",                      NULL,       0, 0, 1, "*.c;*.zip;x*", 0, LIST_FORMAT_TEXT_CP932, 0, 0 },
    { "archives, broken one included", NULL,       0, 1, 1, NULL,          7, LIST_FORMAT_TEXT_CP932, 0, 0 },
    { "names outside CP932, UTF-8",    NULL,       1, 0, 1, NULL,          0, LIST_FORMAT_TEXT_UTF8, 0, 0 },
    { "missing path",                  "missing",  0, 0, 1, NULL,          0, LIST_FORMAT_TEXT_CP932, 0, 0 },
    { "ties",                          "ties",     0, 0, 1, NULL,          0, LIST_FORMAT_TEXT_CP932, 0, 0 },
    { "ties, flat, unsorted",          "ties",     1, 0, 0, NULL,          0, LIST_FORMAT_TEXT_CP932, 0, 0 },
    { "links back up",                 "loops",    0, 0, 1, NULL,          0, LIST_FORMAT_TEXT_CP932, 0, 0 },
    { "trailing dots and blanks",      "dots",     1, 0, 1, NULL,          0, LIST_FORMAT_TEXT_CP932, 0, 0 },
    { "many directories",              "wide",     0, 1, 1, NULL,          0, LIST_FORMAT_TEXT_CP932, 0, 0 },
    { "no files",                      NULL,       0, 1, 1, NULL,          0, LIST_FORMAT_TEXT_CP932, 1, 0 },
    { "no files, many directories",    "wide",     1, 0, 1, NULL,          0, LIST_FORMAT_TEXT_CP932, 1, 0 },
    { "one big directory",             "big",      1, 0, 1, NULL,          0, LIST_FORMAT_TEXT_CP932, 0, 0 },
    { "depth, totals, folders first, excluded names", NULL, 0, 1, 1, NULL, 7, LIST_FORMAT_TEXT_CP932, 0, 1 },
    { "by size, totals, hidden left out, JSON",       NULL, 0, 1, 1, NULL, 7, LIST_FORMAT_JSON, 0, 2 },
    { "many directories by size, HTML",               "wide", 0, 1, 1, NULL, 0, LIST_FORMAT_HTML, 0, 2 },
    { "many directories, Markdown",                   "wide", 0, 0, 1, NULL, 0, LIST_FORMAT_MARKDOWN, 0, 1 },
    { "depth without totals, by date",                NULL, 1, 1, 1, NULL, 7, LIST_FORMAT_TEXT_CP932, 0, 3 },
    { "many directories, depth without totals",       "wide", 0, 0, 1, NULL, 0, LIST_FORMAT_TEXT_CP932, 0, 3 },
};

class ReadAhead : public ::testing::Test {
protected:
    TsTempDir    dir{ "readahead" };
    std::string  sRoot = dir.Path() + "\\data";
    std::wstring sData = TS_Wide(sRoot);
    std::string  sOut = dir.At("out.txt");
    void SetUp() override
    {
        T_MakeTree(sRoot, { "a.c", "z.txt", "x\\", "x\\x1.c", "x\\y\\", "x\\y\\deep.zip", "x\\y\\z\\",
                                      "empty\\", "m\\", "m\\b.zip", "m\\bad.lzh", "m\\n\\", "m\\n\\o.h",
                                      "表\\", "表\\ソ.c" });
        // Archives in many directories and in the root, which the walk reads
        // itself, so that readers gather them ahead.
        for (int i = 0; i < 6; i++)
            T_WriteTinyZip(sRoot + "\\r" + std::to_string(i) + ".zip");
        for (int i = 0; i < 12; i++) {
            T_MakeTree(sRoot + "\\p" + std::to_string(i), { "q\\", "q\\r.c", "s.txt" });
            T_WriteTinyZip(sRoot + "\\p" + std::to_string(i) + (i % 2 ? "\\q\\t.zip" : "\\t.zip"));
        }
        T_WriteTinyZip(sRoot + "\\x\\y\\deep.zip");
        T_WriteTinyZip(sRoot + "\\m\\b.zip");
        TS_WriteFile(sRoot + "\\m\\bad.lzh", "-lh5- not an archive");
        for (const wchar_t *psz : { L"\\Caf\u00E9", L"\\Caf\u00E9\\\uD55C\uAE00" })
            ASSERT_TRUE(CreateDirectoryW((sData + psz).c_str(), NULL));
        TS_WriteFile(sRoot + "\\plain.txt", "x");
    }
    void TearDown() override { SetCurrentDirectoryA("C:\\"); }
    std::wstring PathOf(const TCASE &c) const
    {
        return c.pszFixture ? TS_Wide(T_FixturePath(c.pszFixture)) : sData;
    }
    static LISTEXTRA ExtraOf(const TCASE &c)
    {
        LISTEXTRA extra = LIST_DefaultExtra();
        extra.iFormat = c.iFormat;
        extra.iDepth = aExtra[c.iExtra].iDepth;
        extra.bDirsFirst = aExtra[c.iExtra].bDirsFirst;
        extra.iSortBy = aExtra[c.iExtra].iSortBy;
        extra.bTotals = aExtra[c.iExtra].bTotals;
        extra.bSkipHidden = aExtra[c.iExtra].bSkipHidden;
        lstrcpynW(extra.szExclude, TS_Wide(aExtra[c.iExtra].pszExclude).c_str(), ARRAYSIZE(extra.szExclude));
        return extra;
    }
    static LISTOPTIONS OptionsOf(const TCASE &c)
    {
        LISTOPTIONS opt = T_DefaultOptions();
        opt.FileListMode = c.bFlat;
        opt.FileInfo = opt.DirInfo = opt.FileSize = c.bDetails;
        opt.Sort = c.bSort;
        opt.PatternOn = c.pszPattern != NULL;
        if (c.pszPattern)
            lstrcpynW(opt.PatternString, TS_Wide(c.pszPattern).c_str(), ARRAYSIZE(opt.PatternString));
        opt.ArchiveMask = c.iArchives;
        opt.FileView = !c.bNoFiles;
        return opt;
    }
};

// Bytes, result, messages and every count delta in order, as one thread gives them.
TEST_F(ReadAhead, SameListingAndCountsAsOneThread)
{
    for (const TCASE &c : aCase) {
        const TPACE one = { 1, 0, 0 };
        TRUN expected = T_RunPaced(PathOf(c), sOut, OptionsOf(c), ExtraOf(c), one);
        ASSERT_FALSE(expected.sOutput.empty()) << c.pszWhat;
        for (const TPACE &pace : aPace) {
            TRUN run = T_RunPaced(PathOf(c), sOut, OptionsOf(c), ExtraOf(c), pace);
            SCOPED_TRACE(std::string(c.pszWhat) + ", threads " + std::to_string(pace.iThreads) + ", budget " +
                         std::to_string(pace.dwBudget));
            EXPECT_EQ(run.iResult, expected.iResult);
            EXPECT_TRUE(T_Timeless(run.sOutput) == T_Timeless(expected.sOutput));
            EXPECT_EQ(run.aDelta, expected.aDelta);
            EXPECT_EQ(run.aBox.size(), expected.aBox.size());
            EXPECT_EQ(run.aShell.size(), expected.aShell.size());
        }
    }
}

// Counts gathered over an interval add up to the same total, on one thread or many.
TEST_F(ReadAhead, GatheredCountsKeepTheTotal)
{
    const TCASE c = { "many directories", "wide", 0, 1, 1, NULL, 0, LIST_FORMAT_TEXT_CP932, 0, 0 };
    const TPACE one = { 1, 0, 0 };
    LONG lTotal = T_Sum(T_RunPaced(PathOf(c), sOut, OptionsOf(c), ExtraOf(c), one).aDelta);
    EXPECT_EQ(lTotal, 12000 + 200 + 40 + 5);
    for (int iThreads : { 1, 8 }) {
        const TPACE gathered = { iThreads, 1, LIST_COUNT_INTERVAL_MS };
        TRUN run = T_RunPaced(PathOf(c), sOut, OptionsOf(c), ExtraOf(c), gathered);
        EXPECT_EQ(T_Sum(run.aDelta), lTotal) << iThreads;
    }
}

// Link counts and sizes on disk, which readers fetch ahead, are what the walk
// asks itself, at every pace: with hard links between folders, with totals,
// with archives and hashes beside them, and with a file limit that leaves
// files the readers fetched unlisted.
TEST_F(ReadAhead, FileDetailsAsOneThread)
{
    for (int i = 0; i < 12; i++) {
        const std::string sLink = sRoot + "\\p" + std::to_string(i) + "\\link" + std::to_string(i) + ".txt";
        ASSERT_TRUE(CreateHardLinkA(sLink.c_str(), (sRoot + "\\p" + std::to_string(i % 3) + "\\s.txt").c_str(), NULL));
    }
    static const struct { const char *pszWhat; int iExtra, iArchives, iHash, iFileLimit; } aDetail[] = {
        { "tree",                          0, 0, LIST_HASH_NONE,   0 },
        { "totals, archives, hashes",      2, 7, LIST_HASH_SHA256, 0 },
        { "file limit, totals",            2, 0, LIST_HASH_NONE,   2 },
        { "depth, totals, file limit",     1, 7, LIST_HASH_MD5,    1 },
    };
    for (const auto &d : aDetail) {
        const TCASE c = { d.pszWhat, NULL, 0, 1, 1, NULL, d.iArchives, LIST_FORMAT_TEXT_CP932, 0, d.iExtra };
        LISTEXTRA extra = ExtraOf(c);
        extra.bLinkCount = extra.bOnDisk = 1;
        extra.iHash = d.iHash;
        extra.iFileLimit = d.iFileLimit;
        const TPACE one = { 1, 0, 0 };
        TRUN expected = T_RunPaced(PathOf(c), sOut, OptionsOf(c), extra, one);
        if (!d.iFileLimit) {
            // p0\s.txt and its four other names: the link count, then the size on disk.
            const size_t iLine = expected.sOutput.find("link0.txt\t");
            ASSERT_NE(iLine, std::string::npos) << d.pszWhat;
            const size_t iEnd = expected.sOutput.find("\r\n", iLine);
            EXPECT_EQ(expected.sOutput.substr(iEnd - 4, 4), "\t5\t1") << d.pszWhat;
        }
        for (const TPACE &pace : aPace) {
            TRUN run = T_RunPaced(PathOf(c), sOut, OptionsOf(c), extra, pace);
            SCOPED_TRACE(std::string(d.pszWhat) + ", threads " + std::to_string(pace.iThreads) + ", budget " +
                         std::to_string(pace.dwBudget));
            EXPECT_TRUE(T_Timeless(run.sOutput) == T_Timeless(expected.sOutput));
            EXPECT_EQ(run.aDelta, expected.aDelta);
        }
    }
}

static int T_ThreadsOfProcess(void)
{
    HANDLE hSnap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (hSnap == INVALID_HANDLE_VALUE)
        return -1;
    int n = 0;
    THREADENTRY32 te = {};
    te.dwSize = sizeof(te);
    for (BOOL b = Thread32First(hSnap, &te); b; b = Thread32Next(hSnap, &te))
        if (te.th32OwnerProcessID == GetCurrentProcessId())
            n++;
    CloseHandle(hSnap);
    return n;
}

// Aborted once the first bytes arrive through a pipe: the run ends with what
// was written so far, a start of the full listing, and no reader is left.
TEST_F(ReadAhead, AbortEndsEveryReader)
{
    const std::string sWide = T_FixturePath("wide");
    LISTOPTIONS opt = T_DefaultOptions();
    opt.FileInfo = 1;
    const TPACE pace = { 8, 0, 0 };
    const std::string sFull = T_RunPaced(TS_Wide(sWide), sOut, opt, LIST_DefaultExtra(), pace).sOutput;

    int nThreadsBefore = T_ThreadsOfProcess();
    TS_InstallHooks(TS_SHELL_ACCEPT);
    LISTRUN listRun;
    T_FillRun(&listRun, sWide, "", opt);
    listRun.iThreads = pace.iThreads;
    TABORTED aborted = T_RunAbortedThroughPipe(&listRun);
    TS_RemoveHooks();
    T_ExpectCutShort(aborted, sFull);
    EXPECT_EQ(T_ThreadsOfProcess(), nThreadsBefore);
}

// A type that has a library is listed by the walk alone, since a library
// serves one thread at a time; the other types are read ahead. The stand-in
// ZIP library lists what its "archives" script, which the program's own
// reader would refuse, and the stand-in LZH library cannot be bound, so LZH
// archives list nothing: the same bytes either way.
TEST_F(ReadAhead, TypesWithALibraryStayWithTheWalk)
{
    TestSearchPath path(TEST_DllDir("path"));
    for (int i = 0; i < 12; i++)
        TS_WriteFile(sRoot + "\\p" + std::to_string(i) + "\\q\\s.zip", "0\t21\t0\tscripted.txt\n");
    const TCASE c = { "archives by a library", NULL, 0, 1, 1, NULL, 7, LIST_FORMAT_TEXT_CP932, 0, 0 };
    const TPACE one = { 1, 0, 0 };
    TRUN expected = T_RunPaced(PathOf(c), sOut, OptionsOf(c), ExtraOf(c), one);
    ASSERT_NE(expected.sOutput.find("scripted.txt"), std::string::npos);
    for (const TPACE &pace : aPace) {
        TRUN run = T_RunPaced(PathOf(c), sOut, OptionsOf(c), ExtraOf(c), pace);
        SCOPED_TRACE("threads " + std::to_string(pace.iThreads) + ", budget " + std::to_string(pace.dwBudget));
        EXPECT_TRUE(run.sOutput == expected.sOutput);
        EXPECT_EQ(run.aDelta, expected.aDelta);
    }
}
