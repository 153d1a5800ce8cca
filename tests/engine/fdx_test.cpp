// The buffered enumeration: collection, filtering, the name order and the
// search-like calls.
#include "tests/engine/engine_support.h"
#include "engine/fdx.h"
#include "engine/text.h"
#include <random>

static std::string T_Name(const FDXENTRY *pEntry)
{
    return TEXT_ToCp932(pEntry->pszName);
}

// Names of a FindBuffer as delivered, first to last, in CP932.
static std::vector<std::string> T_Deliver(HANDLE hFind, FDXENTRY *pEntry)
{
    std::vector<std::string> a;
    if (hFind == INVALID_HANDLE_VALUE)
        return a;
    do
        a.push_back(T_Name(pEntry));
    while (FDX_FindNext(hFind, pEntry));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_MORE_FILES);
    EXPECT_EQ(FDX_FindClose(hFind), 1);
    return a;
}

typedef std::vector<std::string> NAMES;

// Entries named by CP932 names, which the reference order compares as they are.
typedef struct TENTRIES {
    NAMES                     aCp932;
    std::vector<std::wstring> aWide;
    std::vector<FDXENTRY>     aEntry;
} TENTRIES;

static void T_Entries(const NAMES &aName, TENTRIES *pt)
{
    pt->aCp932 = aName;
    pt->aWide.clear();
    for (const std::string &sName : aName)
        pt->aWide.push_back(TS_Wide(sName));
    pt->aEntry.assign(aName.size(), FDXENTRY());
    for (size_t k = 0; k < aName.size(); k++) {
        pt->aEntry[k].pszName = pt->aWide[k].c_str();
        pt->aEntry[k].cchName = (DWORD)pt->aWide[k].size();
    }
}

static std::vector<FDXENTRY *> T_Pointers(TENTRIES *pt)
{
    std::vector<FDXENTRY *> ap;
    for (FDXENTRY &e : pt->aEntry)
        ap.push_back(&e);
    return ap;
}

// The exchange sort the name order is defined by, literally, by lstrcmpiA on
// the CP932 names.
static void T_ExchangeSort(const TENTRIES *pt, std::vector<FDXENTRY *> &ap)
{
    auto name = [pt](const FDXENTRY *p) { return pt->aCp932[p - pt->aEntry.data()].c_str(); };
    for (size_t i = 0; i + 1 < ap.size(); i++)
        for (size_t j = i + 1; j < ap.size(); j++)
            if (lstrcmpiA(name(ap[i]), name(ap[j])) > 0)
                std::swap(ap[i], ap[j]);
}

static NAMES T_SortNames(const NAMES &aName)
{
    TENTRIES t;
    T_Entries(aName, &t);
    std::vector<FDXENTRY *> ap = T_Pointers(&t);
    FDX_SortByName(ap.data(), (DWORD)ap.size());
    NAMES aOut;
    for (FDXENTRY *p : ap)
        aOut.push_back(T_Name(p));
    return aOut;
}

TEST(FdxSort, Examples)
{
    EXPECT_EQ(T_SortNames({ "b.txt", "A.txt", "c.txt" }), (NAMES{ "A.txt", "b.txt", "c.txt" }));
    EXPECT_EQ(T_SortNames({ "readme", "README", "abc" }), (NAMES{ "abc", "README", "readme" }));
    EXPECT_EQ(T_SortNames({ "one" }), (NAMES{ "one" }));
    EXPECT_EQ(T_SortNames({}), NAMES{});
}

// The same entries (not only the same names) in the same slots as the literal
// exchange sort, on many inputs full of ties.
TEST(FdxSort, MatchesExchangeSortWithTies)
{
    static const char *const apszPool[] = { "a", "A", "b", "B", "ab", "AB", "aB", "c", "_", "a-b" };
    std::mt19937 rng(1999);
    for (int iRound = 0; iRound < 3000; iRound++) {
        size_t n = iRound < 2900 ? rng() % 14 : 150 + rng() % 100;
        size_t cPool = 2 + rng() % 9;
        NAMES aName;
        for (size_t k = 0; k < n; k++)
            aName.push_back(apszPool[rng() % cPool]);
        TENTRIES t;
        T_Entries(aName, &t);
        std::vector<FDXENTRY *> apExpected = T_Pointers(&t), apGot = apExpected;
        T_ExchangeSort(&t, apExpected);
        FDX_SortByName(apGot.data(), (DWORD)apGot.size());
        ASSERT_EQ(apGot, apExpected) << "round " << iRound;
    }
}

static void T_ExpectSameOrder(const NAMES &aName)
{
    TENTRIES t;
    T_Entries(aName, &t);
    std::vector<FDXENTRY *> apExpected = T_Pointers(&t), apGot = apExpected;
    T_ExchangeSort(&t, apExpected);
    FDX_SortByName(apGot.data(), (DWORD)apGot.size());
    EXPECT_EQ(apGot, apExpected);
}

// Long stretches of ties in shapes a directory gives: a pattern listed twice,
// names that differ only in case, descending collection orders.
TEST(FdxSort, MatchesExchangeSortOnTieShapes)
{
    std::mt19937 rng(4);
    auto name = [](int iKey, bool bUpper) {
        char sz[16];
        wsprintfA(sz, bUpper ? "N%03d" : "n%03d", iKey);
        return std::string(sz);
    };
    NAMES aTwice, aDescending, aCases, aFew;
    for (int i = 0; i < 300; i++) {
        aTwice.push_back(name(i % 150, false));
        aDescending.push_back(name(150 - i / 2, i % 3 == 0));
        aCases.push_back(name((int)(rng() % 40), rng() % 2 == 0));
        aFew.push_back(name(i % 7 == 0 ? (int)(rng() % 3) : 5, rng() % 2 == 0));
    }
    for (const NAMES *pNames : { &aTwice, &aDescending, &aCases, &aFew })
        T_ExpectSameOrder(*pNames);
}

TEST(FdxSort, MatchesExchangeSortOnDistinctNames)
{
    std::mt19937 rng(2008);
    for (int iRound = 0; iRound < 200; iRound++) {
        NAMES aName;
        for (size_t k = 0, n = rng() % 60; k < n; k++)
            aName.push_back(std::to_string(rng() % 100000) + (rng() % 2 ? "X" : "x"));
        TENTRIES t;
        T_Entries(aName, &t);
        std::vector<FDXENTRY *> apExpected = T_Pointers(&t), apGot = apExpected;
        T_ExchangeSort(&t, apExpected);
        FDX_SortByName(apGot.data(), (DWORD)apGot.size());
        ASSERT_EQ(apGot, apExpected) << "round " << iRound;
    }
}

class Fdx : public ::testing::Test {
protected:
    std::string sScratch;
    FDXENTRY fd;
    DWORD dwCount = 0, dwDirCount = 0;
    void SetUp() override
    {
        sScratch = TS_MakeScratch("fdx");
        T_MakeTree(sScratch, { "sub\\", "a.c", "b.h", "c.txt", " lead.h" });
        ASSERT_TRUE(SetCurrentDirectoryA(sScratch.c_str()));
    }
    void TearDown() override
    {
        SetCurrentDirectoryA("C:\\");
        TS_RemoveTree(sScratch);
    }
    NAMES Filtered(const char *pszList, int bSort, const char *pszSearch = "*.*")
    {
        dwCount = dwDirCount = 0;
        return T_Deliver(FDX_FindFirstFiltered(TS_Wide(pszSearch).c_str(), &fd, bSort, &dwCount, &dwDirCount,
                                               TS_Wide(pszList).c_str()), &fd);
    }
};

TEST_F(Fdx, FilteredKeepsDirectoriesThenFilesPatternByPattern)
{
    EXPECT_EQ(Filtered("*.c;*.cpp;*.h", 0), (NAMES{ ".", "..", "sub", "a.c", " lead.h", "b.h" }));
    EXPECT_EQ(dwCount, 6u);
    EXPECT_EQ(dwDirCount, 3u);
    EXPECT_EQ(Filtered("*.h;*.c", 0), (NAMES{ ".", "..", "sub", " lead.h", "b.h", "a.c" }));
    EXPECT_EQ(Filtered("*.h;*.c", 1), (NAMES{ " lead.h", ".", "..", "a.c", "b.h", "sub" }));
}

TEST_F(Fdx, FilteredSearchesInTheSearchPatternsDirectory)
{
    SetCurrentDirectoryA("C:\\");
    EXPECT_EQ(Filtered("*.c", 0, (sScratch + "\\*.*").c_str()), (NAMES{ ".", "..", "sub", "a.c" }));
}

TEST_F(Fdx, RootedPatternIsSearchedAsItStands)
{
    T_MakeTree(sScratch, { "sub\\x.c" });
    SetCurrentDirectoryA("C:\\");
    std::string sList = "*.h;" + sScratch + "\\sub\\*.c";
    EXPECT_EQ(Filtered(sList.c_str(), 0, (sScratch + "\\*.*").c_str()),
              (NAMES{ ".", "..", "sub", " lead.h", "b.h", "x.c" }));
}

TEST_F(Fdx, PatternListSeparators)
{
    static const struct { const char *pszList; NAMES aName; } aCase[] = {
        { "*.c;*.h", { ".", "..", "sub", "a.c", " lead.h", "b.h" } },
        { ";*.c;*.h", { ".", "..", "sub", "a.c", " lead.h", "b.h" } },
        { "*.c;;*.h", { ".", "..", "sub", "a.c", " lead.h", "b.h" } },
        { "*.c;*.h;", { ".", "..", "sub", "a.c", " lead.h", "b.h" } },
        { ";;*.c;;;*.h;;", { ".", "..", "sub", "a.c", " lead.h", "b.h" } },
        { "*.c; *.h", { ".", "..", "sub", "a.c", " lead.h" } },     // a blank belongs to the pattern
        { "", { ".", "..", "sub" } },
        { ";;", { ".", "..", "sub" } },
        { "*.none", { ".", "..", "sub" } },
    };
    for (const auto &c : aCase)
        EXPECT_EQ(Filtered(c.pszList, 0), c.aName) << "\"" << c.pszList << "\"";
}

TEST_F(Fdx, PatternTwiceHoldsFilesTwice)
{
    EXPECT_EQ(Filtered("*.c;*.txt;*.c", 0), (NAMES{ ".", "..", "sub", "a.c", "c.txt", "a.c" }));
    EXPECT_EQ(dwCount, 6u);
    EXPECT_EQ(Filtered("*.c;*.txt;*.c", 1), (NAMES{ ".", "..", "a.c", "a.c", "c.txt", "sub" }));
}

TEST_F(Fdx, EndOfEntriesAndSingleEntry)
{
    HANDLE h = FDX_FindFirst(L"a.c", &fd, 1, &dwCount, &dwDirCount);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(T_Name(&fd), "a.c");
    EXPECT_EQ(dwCount, 1u);
    EXPECT_EQ(dwDirCount, 0u);
    for (int i = 0; i < 3; i++) {
        SetLastError(0);
        EXPECT_EQ(FDX_FindNext(h, &fd), 0);
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_MORE_FILES);
    }
    EXPECT_EQ(T_Name(&fd), "a.c");
    EXPECT_EQ(FDX_FindClose(h), 1);
}

TEST_F(Fdx, NothingFoundAndCountsOptional)
{
    EXPECT_EQ(FDX_FindFirst(L"*.none", &fd, 1, &dwCount, &dwDirCount), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
    HANDLE h = FDX_FindFirst(L"*.*", &fd, 1, NULL, NULL);
    EXPECT_EQ(T_Deliver(h, &fd), (NAMES{ " lead.h", ".", "..", "a.c", "b.h", "c.txt", "sub" }));
}

TEST_F(Fdx, PlainSearchHandlesPassThrough)
{
    EXPECT_EQ(FDX_IsValid(NULL), 0);
    EXPECT_EQ(FDX_IsValid(INVALID_HANDLE_VALUE), 0);
    WIN32_FIND_DATAW fdPlain;
    HANDLE hPlain = FindFirstFileW(L"*.*", &fdPlain);
    ASSERT_NE(hPlain, INVALID_HANDLE_VALUE);
    EXPECT_EQ(FDX_IsValid(hPlain), 0);
    EXPECT_EQ(FDX_FindNext(hPlain, &fd), 0);
    EXPECT_NE(FDX_FindClose(hPlain), 0);
    HANDLE hBuffer = FDX_FindFirst(L"*.*", &fd, 0, NULL, NULL);
    EXPECT_EQ(FDX_IsValid(hBuffer), 1);
    EXPECT_EQ(FDX_FindClose(hBuffer), 1);
}

// One entry for FDX_Order: a name (ending in "\" for a directory), a size and a day.
typedef struct TKEYED {
    const char *pszName;
    ULONGLONG   qwSize;
    DWORD       dwDay;
} TKEYED;

static NAMES T_Order(const std::vector<TKEYED> &aKeyed, const FDXQUERY &query)
{
    NAMES aName;
    for (const TKEYED &k : aKeyed) {
        std::string s = k.pszName;
        if (!s.empty() && s.back() == '\\')
            s.pop_back();
        aName.push_back(s);
    }
    TENTRIES t;
    T_Entries(aName, &t);
    for (size_t i = 0; i < aKeyed.size(); i++) {
        std::string s = aKeyed[i].pszName;
        t.aEntry[i].dwFileAttributes = !s.empty() && s.back() == '\\' ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
        t.aEntry[i].qwFileSize = aKeyed[i].qwSize;
        ULONGLONG qwTime = 125000000000000000ULL + (ULONGLONG)aKeyed[i].dwDay * 864000000000ULL;
        t.aEntry[i].ftLastWriteTime.dwLowDateTime = (DWORD)qwTime;
        t.aEntry[i].ftLastWriteTime.dwHighDateTime = (DWORD)(qwTime >> 32);
    }
    std::vector<FDXENTRY *> ap = T_Pointers(&t);
    FDX_Order(ap.data(), (DWORD)ap.size(), &query);
    NAMES aOut;
    for (FDXENTRY *p : ap)
        aOut.push_back(T_Name(p));
    return aOut;
}

// The orders on entries made in memory, in a collection order that no
// directory under Wine delivers: ties by size or date in name order, the
// name order's own ties as the classic sort leaves them, "." and ".." first,
// folders first in each group's order, no sort keeping collection order.
TEST(FdxOrder, KeysTiesAndGroups)
{
    const std::vector<TKEYED> aKeyed = {
        { "b", 5, 1 }, { "D\\", 0, 3 }, { "..\\", 0, 0 }, { "A", 5, 2 }, { "c\\", 0, 1 }, { ".\\", 0, 0 },
        { "a", 9, 1 }, { "e", 1, 3 },
    };
    static const struct {
        const char *pszName;
        int bSort, iOrder, bDirsFirst;
        NAMES aOrder;
    } aCase[] = {
        { "name", 1, FDX_ORDER_NAME, 0, { ".", "..", "A", "a", "b", "c", "D", "e" } },
        { "size", 1, FDX_ORDER_SIZE, 0, { ".", "..", "a", "A", "b", "e", "c", "D" } },
        { "date", 1, FDX_ORDER_DATE, 0, { ".", "..", "D", "e", "A", "a", "b", "c" } },
        { "name, folders first", 1, FDX_ORDER_NAME, 1, { ".", "..", "c", "D", "A", "a", "b", "e" } },
        { "size, folders first", 1, FDX_ORDER_SIZE, 1, { ".", "..", "c", "D", "a", "A", "b", "e" } },
        { "date, folders first", 1, FDX_ORDER_DATE, 1, { ".", "..", "D", "c", "e", "A", "a", "b" } },
        { "no sort, folders first", 0, FDX_ORDER_SIZE, 1, { "..", ".", "D", "c", "b", "A", "a", "e" } },
    };
    for (const auto &c : aCase) {
        SCOPED_TRACE(c.pszName);
        FDXQUERY query = {};
        query.bSort = c.bSort;
        query.iOrder = c.iOrder;
        query.bDirsFirst = c.bDirsFirst;
        EXPECT_EQ(T_Order(aKeyed, query), c.aOrder);
    }
}

// The exclude list's matching: the pattern list's syntax, case-insensitive,
// wildcards as the file system's search takes them.
TEST(FdxMatch, PatternListAgainstNames)
{
    static const struct {
        const WCHAR *pszName;
        const WCHAR *pszList;
        int          bMatch;
    } aCase[] = {
        { L"a.c", L"*.c", 1 }, { L"A.C", L"*.c", 1 }, { L"a.cpp", L"*.c", 0 }, { L"abc", L"*.c", 0 },
        { L"abc", L"*.*", 1 }, { L"abc", L"abc.*", 1 }, { L"abc", L"abc.", 1 }, { L"abc", L"*", 1 },
        { L"ab", L"a?", 1 }, { L"a", L"a?", 0 }, { L"abc", L"a?", 0 }, { L"axbxc", L"a*b*c", 1 },
        { L"axbx", L"a*b*c", 0 }, { L"node_modules", L";;*.obj;NODE_MODULES;", 1 }, { L"x", L";;", 0 },
        { L"x", L"", 0 }, { L"a b", L"a b", 1 }, { L"ab", L" ab", 0 }, { L"表.txt", L"表*", 1 },
        { L"ÄRGER", L"ä*", 1 }, { L"aaab", L"*ab", 1 }, { L"ab.tar.gz", L"*.gz;*.zip", 1 },
    };
    for (const auto &c : aCase)
        EXPECT_EQ(FDX_MatchesList(c.pszName, c.pszList), c.bMatch) << TEXT_ToUtf8(c.pszName) << " / "
                                                                     << TEXT_ToUtf8(c.pszList);
}
