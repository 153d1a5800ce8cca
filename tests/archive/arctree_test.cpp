// The archive path tree on its own: sizes past the old fixed limits.
#include <gtest/gtest.h>
#include <windows.h>
#include <psapi.h>
#include <string.h>
#include "lister_support.h"

static const FILETIME ftZero = { 0, 0 };

static ARCTREE Tree;

static void ARCTREE_Add(const char *pszPath, const FILETIME *pft, ULONGLONG qwSize)
{
    size_t cb = strlen(pszPath);
    ARCTREE_Add(&Tree, pszPath, cb, 0, cb > 0 && pszPath[cb - 1] == '/', pft, qwSize);
}

static void ARCTREE_Clear()
{
    ARCTREE_Clear(&Tree);
}

static std::string WriteTree(const TsTempDir &dir, const char *pszPrefix, DWORD *pdwLines)
{
    return TL_WriteText(dir.At("tree.txt"), LIST_DEFAULT_OPTIONS, pszPrefix, [&](const LISTWRITER &writer) {
        *pdwLines = ARCTREE_Write(&Tree, &writer, 0, 0);
    });
}

// Committed private memory (PrivateUsage is not kept by Wine).
static SIZE_T PrivateBytes()
{
    PROCESS_MEMORY_COUNTERS pmc;
    ZeroMemory(&pmc, sizeof(pmc));
    GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof(pmc));
    return pmc.PagefileUsage;
}

// More children than the 10240 slots a node once had, all kept in first-met order.
TEST(ArchiveTree, ChildrenUnbounded)
{
    TsTempDir dir("arctree");
    const int cChild = 20000;
    char szName[32];
    for (int i = cChild - 1; i >= 0; i--) {
        wsprintfA(szName, "top/n%05d", i);
        ARCTREE_Add(szName, &ftZero, 0);
    }
    DWORD dwLines;
    std::string strText = WriteTree(dir, "", &dwLines);
    ARCTREE_Clear();
    EXPECT_EQ(dwLines, (DWORD)cChild + 1);
    std::string strHead = TS_Lines({ "└─top", "    ├─n19999", "    ├─n19998" });
    std::string strTail = TS_Lines({ "    ├─n00001", "    └─n00000" });
    EXPECT_EQ(strText.compare(0, strHead.size(), strHead), 0);
    ASSERT_GE(strText.size(), strTail.size());
    EXPECT_EQ(strText.compare(strText.size() - strTail.size(), strTail.size(), strTail), 0);
}

// 100,000 entries in 1,000 folders: a few megabytes, not gigabytes.
TEST(ArchiveTree, HundredThousandEntriesStaySmall)
{
    TsTempDir dir("arctree");
    SIZE_T cbBefore = PrivateBytes();
    char szPath[64];
    for (int iDir = 0; iDir < 1000; iDir++) {
        wsprintfA(szPath, "tree/dir%03d/", iDir);
        ARCTREE_Add(szPath, &ftZero, 0);
        for (int iFile = 0; iFile < 100; iFile++) {
            wsprintfA(szPath, "tree/dir%03d/file%05d.txt", iDir, iDir * 100 + iFile);
            ARCTREE_Add(szPath, &ftZero, (DWORD)iFile);
        }
    }
    SIZE_T cbGrowth = PrivateBytes() - cbBefore;
    DWORD dwLines;
    std::string strText = WriteTree(dir, "", &dwLines);
    ARCTREE_Clear();
    EXPECT_EQ(dwLines, 101001u);
    EXPECT_LT(cbGrowth, (SIZE_T)40 * 1024 * 1024) << cbGrowth;
    EXPECT_NE(strText.find(TS_Lines({ "    └─dir999", "        ├─file99900.txt" })), std::string::npos);
    std::string strTail = TS_Lines({ "        ├─file99998.txt", "        └─file99999.txt" });
    EXPECT_EQ(strText.compare(strText.size() - strTail.size(), strTail.size(), strTail), 0);
}

// Component names and paths longer than any fixed buffer are kept whole.
TEST(ArchiveTree, LongNamesKeptWhole)
{
    TsTempDir dir("arctree");
    std::string strLong(3000, 'n');
    std::string strPath = strLong + "/" + strLong + "/leaf";
    ARCTREE_Add(strPath.c_str(), &ftZero, 0);
    DWORD dwLines;
    std::string strText = WriteTree(dir, "", &dwLines);
    EXPECT_EQ(dwLines, 3u);
    EXPECT_EQ(strText, TS_Lines({ "└─" + strLong, "    └─" + strLong, "        └─leaf" }));
    ARCTREE_Clear();
    EXPECT_EQ(WriteTree(dir, "", &dwLines), "");
    EXPECT_EQ(dwLines, 0u);
}
