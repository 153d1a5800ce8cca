// A stand-in archiver library for the tests: the "archive" is a text file
// whose lines script the entries it reports, so that a test can give the
// lister exactly the entries it needs through a real library.
//
//   size<TAB>dos-date<TAB>dos-time<TAB>path     one entry (numbers in hex)
//   !fail                                      first line: open fails
//   !unterminated                              an entry whose path fills the
//                                              record with no terminator
//   !wait NAME                                 open waits (at most a minute)
//                                              until the named event is set
//
// The export names carry the prefix of the type the library stands for
// (ARC_PREFIX); ARC_NO_FINDNEXT leaves out find-next.
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "archive/arcdll.h"

#define ARC_CAT2(a, b) a##b
#define ARC_CAT(a, b)  ARC_CAT2(a, b)
#define ARC_NAME(name) ARC_CAT(ARC_PREFIX, name)
#define ARC_EXPORT     extern "C" __declspec(dllexport)

typedef struct SCRIPTARC {
    ArchiveEntryInfo *aEntry;
    int               cEntry;
    int               iNext;
} SCRIPTARC;

static LONG cOpenHandles;

static void SCRIPT_ParseLine(char *pszLine, ArchiveEntryInfo *pInfo)
{
    memset(pInfo, 0, sizeof(*pInfo));
    if (strcmp(pszLine, "!unterminated") == 0) {
        memset(pInfo->szEntryPath, 'x', sizeof(pInfo->szEntryPath));
        return;
    }
    char *psz = pszLine;
    pInfo->dwFileSize = (uint32_t)strtoul(psz, &psz, 16);
    pInfo->wDosDate = (uint16_t)strtoul(psz + 1, &psz, 16);
    pInfo->wDosTime = (uint16_t)strtoul(psz + 1, &psz, 16);
    if (*psz == '\t')
        lstrcpynA(pInfo->szEntryPath, psz + 1, sizeof(pInfo->szEntryPath));
}

static int SCRIPT_Load(FILE *fp, SCRIPTARC *pArc)
{
    char szLine[1024];
    while (fgets(szLine, sizeof(szLine), fp)) {
        szLine[strcspn(szLine, "\r\n")] = '\0';
        if (strcmp(szLine, "!fail") == 0 && pArc->cEntry == 0)
            return 0;
        if (strncmp(szLine, "!wait ", 6) == 0) {
            HANDLE hEvent = OpenEventA(SYNCHRONIZE, FALSE, szLine + 6);
            if (hEvent) {
                WaitForSingleObject(hEvent, 60000);
                CloseHandle(hEvent);
            }
            continue;
        }
        ArchiveEntryInfo *aGrown = (ArchiveEntryInfo *)realloc(pArc->aEntry, (pArc->cEntry + 1) * sizeof(ArchiveEntryInfo));
        if (!aGrown)
            return 0;
        pArc->aEntry = aGrown;
        SCRIPT_ParseLine(szLine, &pArc->aEntry[pArc->cEntry++]);
    }
    return 1;
}

// The lister always passes no window and mode 0; anything else is refused.
ARC_EXPORT HANDLE WINAPI ARC_NAME(OpenArchive)(HWND hWnd, LPCSTR pszArchive, DWORD dwMode)
{
    if (hWnd || dwMode)
        return NULL;
    FILE *fp = fopen(pszArchive, "rb");
    if (!fp)
        return NULL;
    SCRIPTARC *pArc = (SCRIPTARC *)calloc(1, sizeof(SCRIPTARC));
    int bLoaded = pArc && SCRIPT_Load(fp, pArc);
    fclose(fp);
    if (!bLoaded) {
        if (pArc)
            free(pArc->aEntry);
        free(pArc);
        return NULL;
    }
    InterlockedIncrement(&cOpenHandles);
    return (HANDLE)pArc;
}

ARC_EXPORT int WINAPI ARC_NAME(CloseArchive)(HANDLE hArc)
{
    SCRIPTARC *pArc = (SCRIPTARC *)hArc;
    free(pArc->aEntry);
    free(pArc);
    InterlockedDecrement(&cOpenHandles);
    return 0;
}

static int SCRIPT_Next(SCRIPTARC *pArc, ArchiveEntryInfo *pInfo)
{
    if (pArc->iNext >= pArc->cEntry)
        return -1;
    *pInfo = pArc->aEntry[pArc->iNext++];
    return 0;
}

// Only the lister's wildcard is known.
ARC_EXPORT int WINAPI ARC_NAME(FindFirst)(HANDLE hArc, LPCSTR pszWildName, ArchiveEntryInfo *pInfo)
{
    SCRIPTARC *pArc = (SCRIPTARC *)hArc;
    if (strcmp(pszWildName, "*.*") != 0)
        return -1;
    pArc->iNext = 0;
    return SCRIPT_Next(pArc, pInfo);
}

#ifndef ARC_NO_FINDNEXT
ARC_EXPORT int WINAPI ARC_NAME(FindNext)(HANDLE hArc, ArchiveEntryInfo *pInfo)
{
    return SCRIPT_Next((SCRIPTARC *)hArc, pInfo);
}
#endif

// Archives opened and not yet closed, for the tests.
ARC_EXPORT LONG WINAPI ScriptOpenHandles(void)
{
    return cOpenHandles;
}
