#include "engine/walker.h"
#include "engine/arclist.h"
#include "engine/fdx.h"
#include "engine/file.h"
#include "engine/ftime.h"
#include "engine/version.h"
#include "engine/text.h"

static const WCHAR szAllNames[] = L"*.*";

// Where a directory's entries are found and how they are shown: the full path
// as the listing writes it, and the long-path form by which it is opened.
typedef struct LISTDIR {
    std::wstring sShow;   // with its backslash
    std::wstring sOpen;   // with its backslash
} LISTDIR;

static void LIST_Directory(const LISTWALK *pWalk, const std::wstring &sShowPath, const std::wstring &sOpenPath,
                           int iStep);

void LIST_PostCount(const LISTWALK *pWalk, LONG lDelta)
{
    if (pWalk->pRun->hCountWnd)
        PostMessageA(pWalk->pRun->hCountWnd, UM_COUNT, (WPARAM)(INT_PTR)lDelta, 0);
}

static int LIST_IsDotName(const FDXENTRY *pEntry)
{
    return lstrcmpW(pEntry->pszName, L".") == 0 || lstrcmpW(pEntry->pszName, L"..") == 0;
}

static LISTLINE LIST_EntryLine(const FDXENTRY *pEntry, int bLast)
{
    LISTLINE line = {};
    line.Name.pv = pEntry->pszName;
    line.Name.cch = (int)pEntry->cchName;
    line.Name.iKind = LIST_TEXT_WIDE;
    line.bLast = bLast;
    line.bDir = FILE_IsDirectory(pEntry);
    return line;
}

// The local date of the entry; zeros when it cannot be converted.
static void LIST_EntryDate(const FDXENTRY *pEntry, SYSTEMTIME *pst)
{
    ZeroMemory(pst, sizeof(*pst));
    TIME_FileTimeToLocalSystemTime(&pEntry->ftLastWriteTime, pst);
}

static int LIST_StepBelow(int bLast)
{
    return bLast ? LIST_STEP_BELOW_LAST : LIST_STEP_BELOW_MID;
}

static void LIST_DirectoryEntry(const LISTWALK *pWalk, const FDXENTRY *pEntry, int bLast, const LISTDIR *pDir)
{
    if (LIST_IsDotName(pEntry)) {
        LIST_PostCount(pWalk, -1);
        return;
    }
    const LISTOPTIONS *pOpt = pWalk->pOptions;
    if (pOpt->DirView) {
        LISTLINE line = LIST_EntryLine(pEntry, bLast);
        SYSTEMTIME st;
        if (pOpt->DirInfo) {
            LIST_EntryDate(pEntry, &st);
            line.pstDate = &st;
        }
        pWalk->pWriter->pfnLine(pWalk->pWriter->pCtx, &line);
    } else {
        LIST_PostCount(pWalk, -1);
    }
    std::wstring sName(pEntry->pszName, pEntry->cchName);
    LIST_Directory(pWalk, pDir->sShow + sName, pDir->sOpen + sName, LIST_StepBelow(bLast));
}

static void LIST_FileEntry(const LISTWALK *pWalk, const FDXENTRY *pEntry, int bLast, const LISTDIR *pDir)
{
    const LISTOPTIONS *pOpt = pWalk->pOptions;
    if (!pOpt->FileView)
        return;
    LISTLINE line = LIST_EntryLine(pEntry, bLast);
    SYSTEMTIME st;
    if (pOpt->FileInfo) {
        LIST_EntryDate(pEntry, &st);
        line.pstDate = &st;
    }
    line.bSize = pOpt->FileSize;
    line.qwSize = pEntry->qwFileSize;
    std::wstring asValue[VER_SLOT_COUNT];
    if (pOpt->VerInfo) {
        VER_GetStrings((pDir->sOpen + pEntry->pszName).c_str(), asValue);
        line.bVersion = 1;
        line.pszVersion = asValue[VER_FILEVERSION].c_str();
    }
    pWalk->pWriter->pfnLine(pWalk->pWriter->pCtx, &line);
    if (pOpt->ArchiveMask)
        LIST_Archive(pWalk, pDir->sShow + pEntry->pszName, LIST_StepBelow(bLast));
}

// One entry of the directory being listed.
static void LIST_Entry(const LISTWALK *pWalk, const FDXENTRY *pEntry, int bLast, const LISTDIR *pDir)
{
    if (pWalk->pRun->bAbort)
        return;
    if (FILE_IsDirectory(pEntry))
        LIST_DirectoryEntry(pWalk, pEntry, bLast, pDir);
    else
        LIST_FileEntry(pWalk, pEntry, bLast, pDir);
}

static HANDLE LIST_ReadEntries(const LISTWALK *pWalk, const std::wstring &sPattern, FDXENTRY *pEntry,
                               DWORD *pdwCount, DWORD *pdwDirCount)
{
    const LISTOPTIONS *pOpt = pWalk->pOptions;
    if (pOpt->PatternOn)
        return FDX_FindFirstFiltered(sPattern.c_str(), pEntry, pOpt->Sort, pdwCount, pdwDirCount,
                                     pWalk->sPatternList.c_str());
    return FDX_FindFirst(sPattern.c_str(), pEntry, pOpt->Sort, pdwCount, pdwDirCount);
}

// Lists the entries that hFind holds, below the line written last (iStep);
// the count tells which one is the last to get a line, so that it gets the
// closing connector.
static void LIST_Entries(const LISTWALK *pWalk, HANDLE hFind, FDXENTRY *pEntry, DWORD dwCount, DWORD dwDirCount,
                         const LISTDIR *pDir, int iStep)
{
    const LISTWRITER *pWriter = pWalk->pWriter;
    LONG n = (LONG)(pWalk->pOptions->FileView ? dwCount : dwDirCount);
    LIST_PostCount(pWalk, n);
    pWriter->pfnEnter(pWriter->pCtx, iStep, &pDir->sShow);
    int bLast = 0;
    do {
        if (pWalk->pOptions->FileView || FILE_IsDirectory(pEntry))
            n--;
        if (n < 1)
            bLast = 1;
        LIST_Entry(pWalk, pEntry, bLast, pDir);
    } while (FDX_FindNext(hFind, pEntry));
    pWriter->pfnLeave(pWriter->pCtx);
    FDX_FindClose(hFind);
}

// The classic way: enter the directory, read it relative to itself, return.
// Taken where the search by full path fails, so that a path that cannot be
// entered (an archive named as the path) goes to the archive lister and a
// directory that cannot be read gets the failure line.
static void LIST_EnterDirectory(const LISTWALK *pWalk, const std::wstring &sShowPath, int iStep)
{
    std::wstring sPrevious = FILE_CurrentDirectory();
    if (!SetCurrentDirectoryW(sShowPath.c_str())) {
        LIST_Archive(pWalk, sShowPath, iStep);
        return;
    }
    FDXENTRY entry;
    DWORD dwCount = 0, dwDirCount = 0;
    HANDLE hFind = LIST_ReadEntries(pWalk, szAllNames, &entry, &dwCount, &dwDirCount);
    if (hFind == INVALID_HANDLE_VALUE) {
        pWalk->pWriter->pfnReadFailure(pWalk->pWriter->pCtx);
    } else {
        LISTDIR dir;
        dir.sShow = FILE_DirectoryPrefix(FILE_CurrentDirectory());
        dir.sOpen = FILE_LongPath(dir.sShow);
        LIST_Entries(pWalk, hFind, &entry, dwCount, dwDirCount, &dir, iStep);
    }
    SetCurrentDirectoryW(sPrevious.c_str());
}

// Lists one directory, read by a search with its long path, so that any name
// at any depth is read as itself.
static void LIST_Directory(const LISTWALK *pWalk, const std::wstring &sShowPath, const std::wstring &sOpenPath,
                           int iStep)
{
    LISTDIR dir;
    dir.sShow = FILE_DirectoryPrefix(sShowPath);
    dir.sOpen = FILE_DirectoryPrefix(sOpenPath);
    FDXENTRY entry;
    DWORD dwCount = 0, dwDirCount = 0;
    HANDLE hFind = LIST_ReadEntries(pWalk, dir.sOpen + szAllNames, &entry, &dwCount, &dwDirCount);
    if (hFind != INVALID_HANDLE_VALUE)
        LIST_Entries(pWalk, hFind, &entry, dwCount, dwDirCount, &dir, iStep);
    else
        LIST_EnterDirectory(pWalk, sShowPath, iStep);
}

void LIST_Write(LISTRUN *pRun, const LISTWRITER *pWriter, const std::wstring &sRootPath)
{
    LISTWALK walk;
    walk.pRun = pRun;
    walk.pOptions = &pRun->Options;
    walk.pWriter = pWriter;
    walk.sPatternList = TEXT_FromCp932(pRun->Options.PatternString);
    if (pRun->Options.DirView)
        pWriter->pfnRoot(pWriter->pCtx, pRun->sPath);
    LIST_Directory(&walk, sRootPath, FILE_LongPath(sRootPath), LIST_STEP_NONE);
}
