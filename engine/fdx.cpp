#include "engine/fdx.h"
#include "engine/file.h"
#include "engine/gitignore.h"
#include "engine/output.h"
#include <string.h>
#include <new>
#include <string>
#include <vector>

// A directory's entries held in memory behind a search-like handle. Names sit
// one after another in a pool, each with its NUL, so that a large directory
// costs little more than its names; the records take their name pointers
// only when collection is over and the pool no longer moves.
struct FindBuffer {
    DWORD dwSize;                       // sizeof(FindBuffer): identifies the record
    char  szMagic[4];                   // "fdx"
    DWORD dwPos;                        // index of the entry delivered last
    DWORD dwDirCount;
    int   bOutOfMemory;                 // an entry could not be kept: the buffer is given up
    std::vector<FDXENTRY>  aEntry;      // in the order of collection; pszName holds a pool offset until done
    std::vector<WCHAR>     awchPool;
    std::vector<FDXENTRY*> apEntry;     // in the order of delivery
    const FDXQUERY        *pQuery;      // what is kept, during collection
    int                    bHideHere;   // the query's hidden entry lies in this directory
    const WCHAR           *pchDir;      // the search's directory, with its backslash, during collection
    size_t                 cchDir;
};

enum { FDX_KEEP_ALL, FDX_KEEP_DIRS, FDX_KEEP_FILES };

static FindBuffer *FDX_Create(void)
{
    FindBuffer *pfb = new (std::nothrow) FindBuffer();
    if (!pfb) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return NULL;
    }
    pfb->dwSize = sizeof(FindBuffer);
    memcpy(pfb->szMagic, "fdx", 4);
    return pfb;
}

static void FDX_Destroy(FindBuffer *pfb)
{
    if (!pfb->aEntry.empty())
        SecureZeroMemory(pfb->aEntry.data(), pfb->aEntry.size() * sizeof(FDXENTRY));
    if (!pfb->awchPool.empty())
        SecureZeroMemory(pfb->awchPool.data(), pfb->awchPool.size() * sizeof(WCHAR));
    pfb->dwSize = 0;
    SecureZeroMemory(pfb->szMagic, sizeof(pfb->szMagic));
    delete pfb;
}

static void FDX_AddEntry(FindBuffer *pfb, const WIN32_FIND_DATAW *pData)
{
    FDXENTRY entry;
    entry.dwFileAttributes = pData->dwFileAttributes;
    entry.ftLastWriteTime = pData->ftLastWriteTime;
    entry.ftCreationTime = pData->ftCreationTime;
    entry.ftLastAccessTime = pData->ftLastAccessTime;
    entry.qwFileSize = ((ULONGLONG)pData->nFileSizeHigh << 32) | pData->nFileSizeLow;
    entry.cchName = (DWORD)lstrlenW(pData->cFileName);
    entry.pszName = (const WCHAR *)(UINT_PTR)pfb->awchPool.size();
    try {
        pfb->awchPool.insert(pfb->awchPool.end(), pData->cFileName, pData->cFileName + entry.cchName + 1);
        pfb->aEntry.push_back(entry);
    } catch (const std::bad_alloc &) {
        pfb->bOutOfMemory = 1;
        return;
    }
    if (FILE_IsDirectory(&entry))
        pfb->dwDirCount++;
}

static int FDX_IsDotData(const WIN32_FIND_DATAW *pData)
{
    return lstrcmpW(pData->cFileName, L".") == 0 || lstrcmpW(pData->cFileName, L"..") == 0;
}

static int FDX_SameNoCase(const WCHAR *psz1, int cch1, const WCHAR *psz2)
{
    return CompareStringOrdinal(psz1, cch1, psz2, -1, TRUE) == CSTR_EQUAL;
}

// A file outside the query's size and date bounds.
static int FDX_IsOutOfBounds(const WIN32_FIND_DATAW *pData, const FDXQUERY *pQuery)
{
    if (pData->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return 0;
    ULONGLONG qwSize = ((ULONGLONG)pData->nFileSizeHigh << 32) | pData->nFileSizeLow;
    ULONGLONG qwWrite = ((ULONGLONG)pData->ftLastWriteTime.dwHighDateTime << 32) | pData->ftLastWriteTime.dwLowDateTime;
    return qwSize < pQuery->qwMinSize || qwSize > pQuery->qwMaxSize || (pQuery->qwNewer && qwWrite < pQuery->qwNewer) ||
           (pQuery->qwOlder && qwWrite >= pQuery->qwOlder);
}

// Left out by the query: hidden or system, an excluded name, a file out of
// bounds, an ignored entry, the one entry the query hides, or a listing's
// temporary file (this run's, another's, or one a killed run left).
static int FDX_IsLeftOut(const FindBuffer *pfb, const WIN32_FIND_DATAW *pData, const FDXQUERY *pQuery)
{
    if (pfb->bHideHere && FDX_SameNoCase(pData->cFileName, -1, pQuery->pszHideName))
        return 1;
    if (pQuery->pszHideFile && !(pData->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
        FDX_SameNoCase(pData->cFileName, -1, pQuery->pszHideFile))
        return 1;
    if (pQuery->bBounded && FDX_IsOutOfBounds(pData, pQuery))
        return 1;
    if (!(pData->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && OUT_IsTempName(pData->cFileName))
        return 1;
    if (!pQuery->bSkipHidden && !pQuery->pszExclude && !pQuery->pIgnore)
        return 0;
    if (FDX_IsDotData(pData))
        return 0;
    if (pQuery->pIgnore && GIT_IsIgnored(pQuery->pIgnore, pfb->pchDir, pfb->cchDir, pData->cFileName,
                                         (pData->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0))
        return 1;
    if (pQuery->bSkipHidden && (pData->dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)))
        return 1;
    return pQuery->pszExclude && FDX_MatchesList(pData->cFileName, pQuery->pszExclude);
}

static int FDX_IsKept(const WIN32_FIND_DATAW *pData, int iKeep)
{
    if (iKeep == FDX_KEEP_ALL)
        return 1;
    return (iKeep == FDX_KEEP_DIRS) == ((pData->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
}

// Takes the search's current entry and all that follow, then closes the search.
static void FDX_CollectPass(FindBuffer *pfb, HANDLE hSearch, WIN32_FIND_DATAW *pData, int iKeep)
{
    do {
        if (FDX_IsKept(pData, iKeep) && !FDX_IsLeftOut(pfb, pData, pfb->pQuery))
            FDX_AddEntry(pfb, pData);
    } while (!pfb->bOutOfMemory && FindNextFileW(hSearch, pData));
    FindClose(hSearch);
}

static void FDX_CollectPattern(FindBuffer *pfb, const WCHAR *pszPattern)
{
    if (pfb->bOutOfMemory)
        return;
    WIN32_FIND_DATAW fd;
    HANDLE hSearch = FindFirstFileW(pszPattern, &fd);
    if (hSearch != INVALID_HANDLE_VALUE)
        FDX_CollectPass(pfb, hSearch, &fd, FDX_KEEP_FILES);
}

// A pattern that names its own drive or root is searched as it stands.
static int FDX_IsRootedPattern(const std::wstring &sRun)
{
    return sRun[0] == L'\\' || sRun[0] == L'/' || (sRun.size() > 1 && sRun[1] == L':');
}

// The files of each pattern in list order, searched in the directory of the
// search pattern; runs between separators are taken whole, blanks included,
// and empty runs are skipped.
static void FDX_CollectPatternList(FindBuffer *pfb, const WCHAR *pszSearch, const WCHAR *pszList)
{
    const std::wstring sDir(pszSearch, FILE_NamePart(pszSearch) - pszSearch);
    std::wstring sRun;
    for (const WCHAR *p = pszList;; p++) {
        if (*p != L';' && *p != L'\0') {
            sRun += *p;
            continue;
        }
        if (!sRun.empty())
            FDX_CollectPattern(pfb, (FDX_IsRootedPattern(sRun) ? sRun : sDir + sRun).c_str());
        sRun.clear();
        if (*p == L'\0')
            break;
    }
}

static void FDX_Sort(FindBuffer *pfb)
{
    try {
        FDX_Order(pfb->apEntry.data(), (DWORD)pfb->apEntry.size(), pfb->pQuery);
    } catch (const std::bad_alloc &) {
        pfb->bOutOfMemory = 1;
    }
}

// A buffer that ran out of memory holds only part of the directory: nothing
// of it is delivered, and the caller learns why from the last error.
static HANDLE FDX_GiveUp(FindBuffer *pfb)
{
    FDX_Destroy(pfb);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_HANDLE_VALUE;
}

// Orders the collected entries and delivers the first, or releases an empty buffer.
static HANDLE FDX_Finish(FindBuffer *pfb, FDXENTRY *pEntry, DWORD *pdwCount, DWORD *pdwDirCount)
{
    if (pfb->bOutOfMemory)
        return FDX_GiveUp(pfb);
    if (pfb->aEntry.empty()) {
        FDX_Destroy(pfb);
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    try {
        pfb->apEntry.reserve(pfb->aEntry.size());
    } catch (const std::bad_alloc &) {
        return FDX_GiveUp(pfb);
    }
    for (FDXENTRY &entry : pfb->aEntry) {
        entry.pszName = pfb->awchPool.data() + (UINT_PTR)entry.pszName;
        pfb->apEntry.push_back(&entry);
    }
    if (pfb->pQuery->bSort || pfb->pQuery->bDirsFirst)
        FDX_Sort(pfb);
    pfb->pQuery = NULL;
    if (pfb->bOutOfMemory)
        return FDX_GiveUp(pfb);
    pfb->dwPos = 0;
    *pEntry = *pfb->apEntry[0];
    if (pdwCount)
        *pdwCount = (DWORD)pfb->apEntry.size();
    if (pdwDirCount)
        *pdwDirCount = pfb->dwDirCount;
    return (HANDLE)pfb;
}

// Starts the search and the buffer that will hold what it finds; null, with
// nothing left open, when the search finds nothing or there is no memory.
static FindBuffer *FDX_Start(const WCHAR *pszPattern, HANDLE *phSearch, WIN32_FIND_DATAW *pData)
{
    *phSearch = FindFirstFileW(pszPattern, pData);
    if (*phSearch == INVALID_HANDLE_VALUE)
        return NULL;
    FindBuffer *pfb = FDX_Create();
    if (!pfb)
        FindClose(*phSearch);
    return pfb;
}

HANDLE FDX_FindFirstQuery(const WCHAR *pszPattern, FDXENTRY *pEntry, const FDXQUERY *pQuery,
                          DWORD *pdwCount, DWORD *pdwDirCount)
{
    HANDLE hSearch;
    WIN32_FIND_DATAW fd;
    FindBuffer *pfb = FDX_Start(pszPattern, &hSearch, &fd);
    if (!pfb)
        return INVALID_HANDLE_VALUE;
    pfb->pQuery = pQuery;
    pfb->pchDir = pszPattern;
    pfb->cchDir = (size_t)(FILE_NamePart(pszPattern) - pszPattern);
    pfb->bHideHere = pQuery->pszHideDir && pQuery->pszHideName &&
                     FDX_SameNoCase(pszPattern, (int)(FILE_NamePart(pszPattern) - pszPattern), pQuery->pszHideDir);
    FDX_CollectPass(pfb, hSearch, &fd, pQuery->pszPatternList ? FDX_KEEP_DIRS : FDX_KEEP_ALL);
    if (pQuery->pszPatternList) {
        try {
            if (!pfb->bOutOfMemory)
                FDX_CollectPatternList(pfb, pszPattern, pQuery->pszPatternList);
        } catch (const std::bad_alloc &) {
            pfb->bOutOfMemory = 1;
        }
    }
    return FDX_Finish(pfb, pEntry, pdwCount, pdwDirCount);
}

HANDLE FDX_FindFirst(const WCHAR *pszPattern, FDXENTRY *pEntry, int bSort, DWORD *pdwCount, DWORD *pdwDirCount)
{
    FDXQUERY query = {};
    query.bSort = bSort;
    return FDX_FindFirstQuery(pszPattern, pEntry, &query, pdwCount, pdwDirCount);
}

HANDLE FDX_FindFirstFiltered(const WCHAR *pszPattern, FDXENTRY *pEntry, int bSort,
                             DWORD *pdwCount, DWORD *pdwDirCount, const WCHAR *pszPatternList)
{
    FDXQUERY query = {};
    query.bSort = bSort;
    query.pszPatternList = pszPatternList;
    return FDX_FindFirstQuery(pszPattern, pEntry, &query, pdwCount, pdwDirCount);
}

int FDX_IsValid(HANDLE hFind)
{
    const FindBuffer *pfb = (const FindBuffer *)hFind;
    if (!pfb || hFind == INVALID_HANDLE_VALUE || IsBadWritePtr(hFind, sizeof(FindBuffer)))
        return 0;
    return pfb->dwSize == sizeof(FindBuffer) && memcmp(pfb->szMagic, "fdx", 4) == 0;
}

int FDX_FindNext(HANDLE hFind, FDXENTRY *pEntry)
{
    if (!FDX_IsValid(hFind)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    FindBuffer *pfb = (FindBuffer *)hFind;
    if ((size_t)pfb->dwPos + 1 >= pfb->apEntry.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return 0;
    }
    pfb->dwPos++;
    *pEntry = *pfb->apEntry[pfb->dwPos];
    return 1;
}

int FDX_EntryAt(HANDLE hFind, DWORD dwIndex, FDXENTRY *pEntry)
{
    if (!FDX_IsValid(hFind))
        return 0;
    const FindBuffer *pfb = (const FindBuffer *)hFind;
    if (dwIndex >= pfb->apEntry.size())
        return 0;
    *pEntry = *pfb->apEntry[dwIndex];
    return 1;
}

int FDX_FindClose(HANDLE hFind)
{
    if (!FDX_IsValid(hFind))
        return FindClose(hFind);
    FDX_Destroy((FindBuffer *)hFind);
    return 1;
}
