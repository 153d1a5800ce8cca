#include "engine/fdx.h"
#include <algorithm>
#include <vector>

// The listing's name order is defined by an exchange sort (for each slot i,
// for each j > i, exchange when name i > name j). Its result depends only on
// how names compare, so the names are ranked once with a merge sort (equal
// names share a rank) and the result is built from the ranks.
//
// Without ties the result is the rank order. Names of equal rank r end up in
// an order that follows from two facts about the exchange sort: names of rank
// r, the largest among the names of rank <= r, move only when a pass starts
// at them, then to the first smaller name after them; and the names of rank
// <= r move among themselves exactly as if they were sorted alone. So
// scanning the names of rank <= r in collection order, appending each name of
// rank r to a queue and turning the queue by one (front to back) for each
// smaller name, leaves the names of rank r in the queue in their final order.

typedef std::vector<DWORD> DWORDS;

static int FDX_CompareNames(FDXENTRY *const *apEntry, DWORD a, DWORD b)
{
    return lstrcmpiW(apEntry[a]->pszName, apEntry[b]->pszName);
}

// Stable merge of the sorted stretches [lo, mid) and [mid, hi) of aiOrder.
static void FDX_Merge(FDXENTRY *const *apEntry, DWORDS &aiOrder, DWORDS &aiTmp,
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
static std::vector<size_t> FDX_FindRuns(FDXENTRY *const *apEntry, DWORD dwCount,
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
static void FDX_MergeRuns(FDXENTRY *const *apEntry, DWORDS &aiOrder, std::vector<size_t> aStart)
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
static DWORD FDX_RankNames(FDXENTRY *const *apEntry, DWORD dwCount, DWORDS &aiRank)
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

// Counts of marked positions, by prefix.
typedef struct FENWICK {
    DWORDS aCount;
} FENWICK;

static void FDX_Mark(FENWICK *pTree, size_t p)
{
    for (size_t k = p + 1; k < pTree->aCount.size(); k += k & (0 - k))
        pTree->aCount[k]++;
}

// Marked positions below p.
static DWORD FDX_MarkedBelow(const FENWICK *pTree, size_t p)
{
    DWORD dw = 0;
    for (size_t k = p; k > 0; k -= k & (0 - k))
        dw += pTree->aCount[k];
    return dw;
}

// The final order of one class of equal names, given their positions in
// collection order; the positions of all smaller names are marked.
static void FDX_OrderTies(const FENWICK *pSmaller, DWORD dwSmaller, DWORDS &aiClass)
{
    DWORDS aiQueue;
    for (size_t t = 0; t < aiClass.size(); t++) {
        aiQueue.push_back(aiClass[t]);
        DWORD dwUntil = t + 1 < aiClass.size() ? FDX_MarkedBelow(pSmaller, aiClass[t + 1]) : dwSmaller;
        DWORD dwTurns = (dwUntil - FDX_MarkedBelow(pSmaller, aiClass[t])) % aiQueue.size();
        std::rotate(aiQueue.begin(), aiQueue.begin() + dwTurns, aiQueue.end());
    }
    aiClass.swap(aiQueue);
}

// The slot of every entry, rank by rank, ties in their final order.
static void FDX_PlaceByRank(FDXENTRY **apEntry, const DWORDS &aiRank, DWORD dwRanks)
{
    std::vector<DWORDS> aaiClass(dwRanks);
    for (DWORD k = 0; k < aiRank.size(); k++)
        aaiClass[aiRank[k]].push_back(k);
    FENWICK smaller = { DWORDS(aiRank.size() + 1, 0) };
    DWORD dwSmaller = 0;
    std::vector<FDXENTRY *> apSorted;
    apSorted.reserve(aiRank.size());
    for (DWORDS &aiClass : aaiClass) {
        if (aiClass.size() > 1)
            FDX_OrderTies(&smaller, dwSmaller, aiClass);
        for (DWORD k : aiClass) {
            apSorted.push_back(apEntry[k]);
            FDX_Mark(&smaller, k);
        }
        dwSmaller += (DWORD)aiClass.size();
    }
    std::copy(apSorted.begin(), apSorted.end(), apEntry);
}

void FDX_SortByName(FDXENTRY **apEntry, DWORD dwCount)
{
    if (dwCount < 2)
        return;
    DWORDS aiRank;
    DWORD dwRanks = FDX_RankNames(apEntry, dwCount, aiRank);
    FDX_PlaceByRank(apEntry, aiRank, dwRanks);
}

// "." and ".." stay first whatever the order; with folders first, the
// directories come next, then the files.
static int FDX_Group(const FDXENTRY *pEntry, int bDirsFirst)
{
    const WCHAR *psz = pEntry->pszName;
    if (psz[0] == L'.' && (psz[1] == L'\0' || (psz[1] == L'.' && psz[2] == L'\0')))
        return 0;
    if (!bDirsFirst)
        return 1;
    return (pEntry->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 2;
}

// Negative when a goes before b by the key alone, 0 for a tie.
static int FDX_CompareKeys(const FDXENTRY *a, const FDXENTRY *b, int iOrder)
{
    if (iOrder == FDX_ORDER_SIZE)
        return a->qwFileSize > b->qwFileSize ? -1 : a->qwFileSize < b->qwFileSize;
    if (iOrder == FDX_ORDER_DATE)
        return -CompareFileTime(&a->ftLastWriteTime, &b->ftLastWriteTime);
    return 0;
}

void FDX_Order(FDXENTRY **apEntry, DWORD dwCount, const FDXQUERY *pQuery)
{
    if (pQuery->bSort)
        FDX_SortByName(apEntry, dwCount);
    int iOrder = pQuery->bSort ? pQuery->iOrder : FDX_ORDER_NAME;
    int bDirsFirst = pQuery->bDirsFirst;
    if (iOrder == FDX_ORDER_NAME && !bDirsFirst)
        return;
    std::stable_sort(apEntry, apEntry + dwCount, [iOrder, bDirsFirst](const FDXENTRY *a, const FDXENTRY *b) {
        int iGroupA = FDX_Group(a, bDirsFirst), iGroupB = FDX_Group(b, bDirsFirst);
        if (iGroupA != iGroupB)
            return iGroupA < iGroupB;
        return FDX_CompareKeys(a, b, iOrder) < 0;
    });
}
