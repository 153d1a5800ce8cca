#include "archive/arclist.h"
#include "archive/arcdll.h"
#include "archive/arctree.h"
#include "archive/builtin.h"
#include "engine/walker.h"

static void LIST_ArchiveFlatLine(const ArchiveEntryInfo *pInfo, ULONGLONG qwSize)
{
    fputs(pInfo->szEntryPath, fpListOut);
    if (ListWalkOptions.FileInfo)
        fprintf(fpListOut, "\t%s", TIME_EntryToText(pInfo));
    if (ListWalkOptions.FileSize)
        fprintf(fpListOut, "\t%llu", (unsigned long long)qwSize);
    fputs("\n", fpListOut);
}

// The whole size: the program's own reader knows it past 32 bits.
static ULONGLONG LIST_EntrySize(HARC hArc, const ArchiveEntryInfo *pInfo)
{
    const READERENTRY *pEntry = ARCDLL_IsBuiltinBound() ? BUILTIN_LastEntry(hArc) : NULL;
    return pEntry ? pEntry->qwFileSize : pInfo->dwFileSize;
}

// Reads every entry of the open archive: flat lines are written at once, tree
// entries gathered. The number of flat lines.
static DWORD LIST_ArchiveEntries(HARC hArc, BOOL bTree)
{
    DWORD dwLines = 0;
    ArchiveEntryInfo info;
    ZeroMemory(&info, sizeof(info));
    int iResult = pfnFindFirst(hArc, "*.*", &info);
    while (iResult == 0) {
        // A library may leave the path unterminated: it ends with the record.
        info.szEntryPath[sizeof(info.szEntryPath) - 1] = '\0';
        FILETIME ft;
        ZeroMemory(&ft, sizeof(ft));
        TIME_EntryToFileTime(&info, &ft);
        if (bTree) {
            ARCTREE_Add(info.szEntryPath, &ft, LIST_EntrySize(hArc, &info));
        } else {
            LIST_ArchiveFlatLine(&info, LIST_EntrySize(hArc, &info));
            dwLines++;
        }
        iResult = pfnFindNext(hArc, &info);
    }
    return dwLines;
}

void LIST_Archive(const char *pszPath, const char *pszPrefix)
{
    int iArcType = LIST_EnabledArcType(pszPath);
    if (iArcType == 0 || !ARCDLL_Load(iArcType))
        return;
    BOOL bTree = (ListWalkOptions.FileListMode == 0);
    DWORD dwLines = 0;
    HARC hArc = pfnOpenArchive(NULL, pszPath, 0);
    if (hArc) {
        ARCTREE_Clear();
        dwLines = LIST_ArchiveEntries(hArc, bTree);
        pfnCloseArchive(hArc);
    }
    ARCDLL_Unload();
    if (bTree) {
        dwLines = ARCTREE_Write(fpListOut, pszPrefix, ListWalkOptions.FileInfo, ListWalkOptions.FileSize);
        ARCTREE_Clear();
    }
    if (hProgressDlg)
        PostMessageA(hProgressDlg, UM_COUNT, (WPARAM)dwLines, 0);
}
