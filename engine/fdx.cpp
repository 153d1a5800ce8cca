#include "engine/fdx.h"
#include "engine/file.h"
#include "engine/sys.h"
#include "engine/walker.h"
#include <string.h>
#include <new>
#include <string>
#include <vector>

// A directory's entries held in memory behind a search-like handle. The
// records never move once collection is over; sorting reorders apEntry only.
struct FindBuffer {
    DWORD dwSize;                            // sizeof(FindBuffer): identifies the record
    char  szMagic[4];                        // "fdx"
    char  szPattern[260];                    // the search pattern, kept for inspection
    DWORD dwPos;                             // index of the entry delivered last
    DWORD dwDirCount;
    std::vector<WIN32_FIND_DATAA>  aEntry;   // in the order of collection
    std::vector<WIN32_FIND_DATAA*> apEntry;  // in the order of delivery
};

enum { FDX_KEEP_ALL, FDX_KEEP_DIRS, FDX_KEEP_FILES };

static void FDX_ShowAllocFailure(void)
{
    SYS_MessageBox(NULL, "GlobalAlloc", NULL, MB_OK);
}

static FindBuffer *FDX_Create(const char *pszPattern)
{
    FindBuffer *pfb = new (std::nothrow) FindBuffer();
    if (!pfb) {
        FDX_ShowAllocFailure();
        return NULL;
    }
    pfb->dwSize = sizeof(FindBuffer);
    memcpy(pfb->szMagic, "fdx", 4);
    lstrcpynA(pfb->szPattern, pszPattern, sizeof(pfb->szPattern));
    return pfb;
}

static void FDX_Destroy(FindBuffer *pfb)
{
    if (!pfb->aEntry.empty())
        SecureZeroMemory(pfb->aEntry.data(), pfb->aEntry.size() * sizeof(WIN32_FIND_DATAA));
    pfb->dwSize = 0;
    SecureZeroMemory(pfb->szMagic, sizeof(pfb->szMagic));
    delete pfb;
}

static void FDX_AddEntry(FindBuffer *pfb, const WIN32_FIND_DATAA *pData)
{
    try {
        pfb->aEntry.push_back(*pData);
    } catch (const std::bad_alloc &) {
        FDX_ShowAllocFailure();
        return;
    }
    if (FILE_IsDirectory(pData))
        pfb->dwDirCount++;
}

static int FDX_IsKept(const WIN32_FIND_DATAA *pData, int iKeep)
{
    if (iKeep == FDX_KEEP_ALL)
        return 1;
    return (iKeep == FDX_KEEP_DIRS) == (FILE_IsDirectory(pData) != 0);
}

// Takes the search's current entry and all that follow, then closes the search.
static void FDX_CollectPass(FindBuffer *pfb, HANDLE hSearch, WIN32_FIND_DATAA *pData, int iKeep)
{
    do {
        if (FDX_IsKept(pData, iKeep))
            FDX_AddEntry(pfb, pData);
    } while (FindNextFileA(hSearch, pData));
    FindClose(hSearch);
}

static void FDX_CollectPattern(FindBuffer *pfb, const char *pszPattern)
{
    WIN32_FIND_DATAA fd;
    ZeroMemory(&fd, sizeof(fd));
    HANDLE hSearch = FindFirstFileA(pszPattern, &fd);
    if (hSearch != INVALID_HANDLE_VALUE)
        FDX_CollectPass(pfb, hSearch, &fd, FDX_KEEP_FILES);
}

// A pattern that names its own drive or root is searched as it stands.
static int FDX_IsRootedPattern(const std::string &sRun)
{
    return sRun[0] == '\\' || sRun[0] == '/' || (sRun.size() > 1 && sRun[1] == ':');
}

// The files of each pattern in list order, searched in the directory of the
// search pattern; runs between separators are taken whole, blanks included,
// and empty runs are skipped.
static void FDX_CollectPatternList(FindBuffer *pfb, const char *pszSearch, const char *pszList)
{
    const std::string sDir(pszSearch, FILE_NamePart(pszSearch) - pszSearch);
    std::string sRun;
    for (const char *p = pszList;; p++) {
        if (*p != ';' && *p != '\0') {
            sRun += *p;
            continue;
        }
        if (!sRun.empty())
            FDX_CollectPattern(pfb, (FDX_IsRootedPattern(sRun) ? sRun : sDir + sRun).c_str());
        sRun.clear();
        if (*p == '\0')
            break;
    }
}

static void FDX_Sort(FindBuffer *pfb)
{
    try {
        FDX_SortByName(pfb->apEntry.data(), (DWORD)pfb->apEntry.size());
    } catch (const std::bad_alloc &) {
        FDX_ShowAllocFailure();
    }
}

// Orders the collected entries and delivers the first, or releases an empty buffer.
static HANDLE FDX_Finish(FindBuffer *pfb, WIN32_FIND_DATAA *pEntry, int bSort,
                         DWORD *pdwCount, DWORD *pdwDirCount)
{
    if (pfb->aEntry.empty()) {
        FDX_Destroy(pfb);
        return INVALID_HANDLE_VALUE;
    }
    try {
        pfb->apEntry.reserve(pfb->aEntry.size());
    } catch (const std::bad_alloc &) {
        FDX_ShowAllocFailure();
        FDX_Destroy(pfb);
        return INVALID_HANDLE_VALUE;
    }
    for (WIN32_FIND_DATAA &fd : pfb->aEntry)
        pfb->apEntry.push_back(&fd);
    if (bSort)
        FDX_Sort(pfb);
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
static FindBuffer *FDX_Start(const char *pszPattern, HANDLE *phSearch, WIN32_FIND_DATAA *pData)
{
    ZeroMemory(pData, sizeof(*pData));
    *phSearch = FindFirstFileA(pszPattern, pData);
    if (*phSearch == INVALID_HANDLE_VALUE)
        return NULL;
    FindBuffer *pfb = FDX_Create(pszPattern);
    if (!pfb)
        FindClose(*phSearch);
    return pfb;
}

HANDLE FDX_FindFirst(const char *pszPattern, WIN32_FIND_DATAA *pEntry, int bSort,
                     DWORD *pdwCount, DWORD *pdwDirCount)
{
    HANDLE hSearch;
    WIN32_FIND_DATAA fd;
    FindBuffer *pfb = FDX_Start(pszPattern, &hSearch, &fd);
    if (!pfb)
        return INVALID_HANDLE_VALUE;
    FDX_CollectPass(pfb, hSearch, &fd, FDX_KEEP_ALL);
    return FDX_Finish(pfb, pEntry, bSort, pdwCount, pdwDirCount);
}

HANDLE FDX_FindFirstFiltered(const char *pszPattern, WIN32_FIND_DATAA *pEntry, int bSort,
                             DWORD *pdwCount, DWORD *pdwDirCount, const char *pszPatternList)
{
    HANDLE hSearch;
    WIN32_FIND_DATAA fd;
    FindBuffer *pfb = FDX_Start(pszPattern, &hSearch, &fd);
    if (!pfb)
        return INVALID_HANDLE_VALUE;
    FDX_CollectPass(pfb, hSearch, &fd, FDX_KEEP_DIRS);
    try {
        FDX_CollectPatternList(pfb, pszPattern, pszPatternList);
    } catch (const std::bad_alloc &) {
        FDX_ShowAllocFailure();
    }
    return FDX_Finish(pfb, pEntry, bSort, pdwCount, pdwDirCount);
}

int FDX_IsValid(HANDLE hFind)
{
    const FindBuffer *pfb = (const FindBuffer *)hFind;
    if (!pfb || IsBadWritePtr(hFind, sizeof(FindBuffer)))
        return 0;
    return pfb->dwSize == sizeof(FindBuffer) && memcmp(pfb->szMagic, "fdx", 4) == 0;
}

int FDX_FindNext(HANDLE hFind, WIN32_FIND_DATAA *pEntry)
{
    if (!FDX_IsValid(hFind))
        return FindNextFileA(hFind, pEntry);
    FindBuffer *pfb = (FindBuffer *)hFind;
    if ((size_t)pfb->dwPos + 1 >= pfb->apEntry.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return 0;
    }
    pfb->dwPos++;
    *pEntry = *pfb->apEntry[pfb->dwPos];
    return 1;
}

int FDX_FindClose(HANDLE hFind)
{
    if (!FDX_IsValid(hFind))
        return FindClose(hFind);
    FDX_Destroy((FindBuffer *)hFind);
    return 1;
}
