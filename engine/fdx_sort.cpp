#include "engine/fdx.h"
#include <stdint.h>
#include <algorithm>
#include <vector>

// The listing's name order is defined by an exchange sort (for each slot i,
// for each j > i, exchange when name i > name j). Its result depends only on
// how names compare, so the names are ranked once with a merge sort (equal
// names share a rank) and the exchange sort is then replayed on the ranks.
// With no ties the replay is simply the rank order.

typedef std::vector<DWORD> DWORDS;

static const DWORD FDX_NO_RANK = 0xFFFFFFFFu;
static const size_t FDX_NONE = SIZE_MAX;

static int FDX_CompareNames(WIN32_FIND_DATAA *const *apEntry, DWORD a, DWORD b)
{
    return lstrcmpiA(apEntry[a]->cFileName, apEntry[b]->cFileName);
}

// Stable merge of the sorted stretches [lo, mid) and [mid, hi) of aiOrder.
static void FDX_Merge(WIN32_FIND_DATAA *const *apEntry, DWORDS &aiOrder, DWORDS &aiTmp,
                      size_t lo, size_t mid, size_t hi)
{
    if (FDX_CompareNames(apEntry, aiOrder[mid - 1], aiOrder[mid]) <= 0)
        return;
    size_t i = lo, j = mid, k = lo;
    while (i < mid && j < hi) {
        if (FDX_CompareNames(apEntry, aiOrder[j], aiOrder[i]) < 0)
            aiTmp[k++] = aiOrder[j++];
        else
            aiTmp[k++] = aiOrder[i++];
    }
    while (i < mid)
        aiTmp[k++] = aiOrder[i++];
    while (j < hi)
        aiTmp[k++] = aiOrder[j++];
    for (k = lo; k < hi; k++)
        aiOrder[k] = aiTmp[k];
}

// Starts of the ascending runs of the collection order; abEqual[k] records
// whether entry k compared equal to entry k - 1.
static std::vector<size_t> FDX_FindRuns(WIN32_FIND_DATAA *const *apEntry, DWORD dwCount,
                                        std::vector<char> &abEqual)
{
    std::vector<size_t> aStart(1, 0);
    abEqual.assign(dwCount, 0);
    for (DWORD k = 1; k < dwCount; k++) {
        int iCmp = FDX_CompareNames(apEntry, k - 1, k);
        if (iCmp > 0)
            aStart.push_back(k);
        abEqual[k] = iCmp == 0;
    }
    return aStart;
}

// Merges neighbouring runs until one is left; aiOrder then holds the entry
// indices in name order.
static void FDX_MergeRuns(WIN32_FIND_DATAA *const *apEntry, DWORDS &aiOrder, std::vector<size_t> aStart)
{
    DWORDS aiTmp(aiOrder.size());
    while (aStart.size() > 1) {
        std::vector<size_t> aNext;
        for (size_t r = 0; r < aStart.size(); r += 2) {
            aNext.push_back(aStart[r]);
            if (r + 1 < aStart.size()) {
                size_t hi = r + 2 < aStart.size() ? aStart[r + 2] : aiOrder.size();
                FDX_Merge(apEntry, aiOrder, aiTmp, aStart[r], aStart[r + 1], hi);
            }
        }
        aStart.swap(aNext);
    }
}

// Rank of each entry by name, 0 for the smallest; returns the number of ranks.
static DWORD FDX_RankNames(WIN32_FIND_DATAA *const *apEntry, DWORD dwCount, DWORDS &aiRank)
{
    std::vector<char> abEqual;
    std::vector<size_t> aStart = FDX_FindRuns(apEntry, dwCount, abEqual);
    DWORDS aiOrder(dwCount);
    for (DWORD k = 0; k < dwCount; k++)
        aiOrder[k] = k;
    int bOneRun = aStart.size() == 1;
    if (!bOneRun)
        FDX_MergeRuns(apEntry, aiOrder, aStart);
    aiRank.assign(dwCount, 0);
    DWORD dwRank = 0;
    for (DWORD k = 1; k < dwCount; k++) {
        int bEqual = bOneRun ? abEqual[k] : FDX_CompareNames(apEntry, aiOrder[k - 1], aiOrder[k]) == 0;
        if (!bEqual)
            dwRank++;
        aiRank[aiOrder[k]] = dwRank;
    }
    return dwRank + 1;
}

// A minimum tree over the ranks by position, to find the next smaller rank fast.
typedef struct MINTREE {
    size_t nLeaves;
    DWORDS aMin;            // node 1 is the root; leaves start at nLeaves
} MINTREE;

static void FDX_BuildTree(MINTREE *pTree, const DWORDS &aiRank)
{
    size_t n = 1;
    while (n < aiRank.size())
        n *= 2;
    pTree->nLeaves = n;
    pTree->aMin.assign(2 * n, FDX_NO_RANK);
    for (size_t p = 0; p < aiRank.size(); p++)
        pTree->aMin[n + p] = aiRank[p];
    for (size_t k = n - 1; k >= 1; k--)
        pTree->aMin[k] = std::min(pTree->aMin[2 * k], pTree->aMin[2 * k + 1]);
}

static void FDX_SetRank(MINTREE *pTree, size_t p, DWORD dwRank)
{
    size_t k = pTree->nLeaves + p;
    pTree->aMin[k] = dwRank;
    for (k /= 2; k >= 1; k /= 2)
        pTree->aMin[k] = std::min(pTree->aMin[2 * k], pTree->aMin[2 * k + 1]);
}

// The first position at or after p whose rank is below dwRank, or FDX_NONE.
static size_t FDX_NextBelow(const MINTREE *pTree, size_t p, DWORD dwRank)
{
    if (p >= pTree->nLeaves)
        return FDX_NONE;
    size_t k = pTree->nLeaves + p;
    while (pTree->aMin[k] >= dwRank) {
        while (k & 1)
            k /= 2;
        if (k == 0)
            return FDX_NONE;
        k++;
    }
    while (k < pTree->nLeaves) {
        k *= 2;
        if (pTree->aMin[k] >= dwRank)
            k++;
    }
    return k - pTree->nLeaves;
}

// The exchange sort itself, on ranks: the pass for slot i exchanges with each
// later slot whose rank is below the rank slot i holds at that moment.
static void FDX_ReplayExchangeSort(WIN32_FIND_DATAA **apEntry, DWORDS &aiRank)
{
    MINTREE tree;
    FDX_BuildTree(&tree, aiRank);
    size_t n = aiRank.size();
    for (size_t i = 0; i + 1 < n; i++) {
        for (size_t j = FDX_NextBelow(&tree, i + 1, aiRank[i]); j != FDX_NONE;
             j = FDX_NextBelow(&tree, j + 1, aiRank[i])) {
            std::swap(aiRank[i], aiRank[j]);
            std::swap(apEntry[i], apEntry[j]);
            FDX_SetRank(&tree, j, aiRank[j]);
        }
    }
}

void FDX_SortByName(WIN32_FIND_DATAA **apEntry, DWORD dwCount)
{
    if (dwCount < 2)
        return;
    DWORDS aiRank;
    DWORD dwRanks = FDX_RankNames(apEntry, dwCount, aiRank);
    if (dwRanks < dwCount) {
        FDX_ReplayExchangeSort(apEntry, aiRank);
        return;
    }
    std::vector<WIN32_FIND_DATAA *> apSorted(dwCount);
    for (DWORD k = 0; k < dwCount; k++)
        apSorted[aiRank[k]] = apEntry[k];
    for (DWORD k = 0; k < dwCount; k++)
        apEntry[k] = apSorted[k];
}
