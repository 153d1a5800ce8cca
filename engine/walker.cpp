#include "engine/walker.h"
#include "engine/arclist.h"
#include "archive/arcenum.h"
#include "engine/fdx.h"
#include "engine/file.h"
#include "engine/ftime.h"
#include "engine/counts.h"
#include "engine/list_bounds.h"
#include "engine/gitignore.h"
#include "engine/hash.h"
#include "engine/version.h"
#include "engine/text.h"
#include "engine/writer_totals.h"
#include <algorithm>
#include <new>
#include <unordered_set>

static const WCHAR szAllNames[] = L"*.*";

// Where a directory's entries are found and how they are shown: the full path
// as the listing writes it, and the long-path form by which it is opened.
typedef struct LISTDIR {
    std::wstring sShow;   // with its backslash
    std::wstring sOpen;   // with its backslash
    int          iLevel;  // the level of its entries: 1 for the root's own
    CMTFOLDER    Comments; // its descript.ion's, with the comment column
} LISTDIR;

static const LISTTOTAL LIST_NO_TOTAL = { .qwSize = 0, .qwFiles = 0, .qwDirs = 0, .bIncomplete = 0, .bHolds = 0,
                                        .qwOnDisk = 0 };
// A directory that could not be read: what it holds is not known, and
// pruning keeps it so that its mark is seen.
static const LISTTOTAL LIST_UNKNOWN_TOTAL = { .qwSize = 0, .qwFiles = 0, .qwDirs = 0, .bIncomplete = 1, .bHolds = 1,
                                             .qwOnDisk = 0 };

static void LIST_AddTotal(LISTTOTAL *pTotal, const LISTTOTAL &add)
{
    pTotal->qwSize += add.qwSize;
    pTotal->qwFiles += add.qwFiles;
    pTotal->qwDirs += add.qwDirs;
    pTotal->bIncomplete |= add.bIncomplete;
    pTotal->bHolds |= add.bHolds;
    pTotal->qwOnDisk += add.qwOnDisk;
}

static LISTTOTAL LIST_Directory(const LISTWALK *pWalk, const std::wstring &sShowPath,
                                const std::wstring &sOpenPath, int iStep, int iLevel);
static LISTTOTAL LIST_ReadDirectory(const LISTWALK *pWalk, const std::wstring &sShowPath,
                                    const std::wstring &sOpenPath, int iStep, int iLevel);
static void LIST_StopOutOfMemory(const LISTWALK *pWalk);

static void LIST_FlushCount(const LISTWALK *pWalk)
{
    LISTWALKSTATE *pState = pWalk->pState;
    const LISTSINK *pSink = &pWalk->pRun->Counts;
    if (pState->lCountHeld)
        pSink->pfnCount(pSink->pCtx, pState->lCountHeld);
    pState->lCountHeld = 0;
    pState->dwCountPosted = GetTickCount();
}

void LIST_PostCount(const LISTWALK *pWalk, LONG lDelta)
{
    const LISTRUN *pRun = pWalk->pRun;
    pWalk->pState->llCount += lDelta;
    if (!pRun->Counts.pfnCount)
        return;
    if (!pRun->dwCountMs) {
        pRun->Counts.pfnCount(pRun->Counts.pCtx, lDelta);
        return;
    }
    pWalk->pState->lCountHeld += lDelta;
    if (GetTickCount() - pWalk->pState->dwCountPosted >= pRun->dwCountMs)
        LIST_FlushCount(pWalk);
}

// What is held goes out before the walk reads an archive itself, which may
// take long: the count then shows what came before it.
static void LIST_FlushBeforeArchive(const LISTWALK *pWalk)
{
    if (pWalk->pRun->Counts.pfnCount && pWalk->pState->lCountHeld)
        LIST_FlushCount(pWalk);
}

static void LIST_FlushHashed(const LISTWALK *pWalk)
{
    const LISTSINK *pSink = &pWalk->pRun->Counts;
    if (pSink->pfnHashed)
        pSink->pfnHashed(pSink->pCtx, pWalk->pState->qwHashedFiles, pWalk->pState->qwHashedBytes);
    pWalk->pState->dwHashPosted = GetTickCount();
}

// A file hashed, by a reader or the walk: told at the count's pace.
static void LIST_PostHashed(const LISTWALK *pWalk, ULONGLONG qwRead)
{
    LISTWALKSTATE *pState = pWalk->pState;
    pState->qwHashedFiles++;
    pState->qwHashedBytes += qwRead;
    if (pWalk->pRun->Counts.pfnHashed && GetTickCount() - pState->dwHashPosted >= pWalk->pRun->dwCountMs)
        LIST_FlushHashed(pWalk);
}

// The walk goes through a folder far more slowly than this call: the sink
// keeps what it is told, and its reader looks at its own pace.
static void LIST_PostFolder(const LISTWALK *pWalk, const std::wstring &sFolder)
{
    const LISTSINK *pSink = &pWalk->pRun->Counts;
    if (pSink->pfnFolder)
        pSink->pfnFolder(pSink->pCtx, sFolder);
}

static int LIST_IsDotName(const FDXENTRY *pEntry)
{
    return lstrcmpW(pEntry->pszName, L".") == 0 || lstrcmpW(pEntry->pszName, L"..") == 0;
}

// The volume and file identity of a directory, as the platform gives them
// for the directory itself (not for a link that leads to it).
static int LIST_ReadIdentity(const std::wstring &sOpenPath, LISTANCESTOR *pId)
{
    HANDLE h = CreateFileW(sOpenPath.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           NULL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    BY_HANDLE_FILE_INFORMATION info;
    int bRead = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    if (bRead) {
        pId->dwVolume = info.dwVolumeSerialNumber;
        pId->dwIndexHigh = info.nFileIndexHigh;
        pId->dwIndexLow = info.nFileIndexLow;
    }
    return bRead;
}

// A link (junction, symbolic link) that leads to a directory on the current
// path would make the walk go round for ever: such a directory keeps its
// line and is not entered. Other directories are never opened for this, so
// a tree without links costs nothing more.
static int LIST_IsLoop(const LISTWALK *pWalk, const FDXENTRY *pEntry, const std::wstring &sOpenPath)
{
    if (!(pEntry->dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return 0;
    LISTANCESTOR target;
    if (!LIST_ReadIdentity(sOpenPath, &target))
        return 0;
    for (LISTANCESTOR &a : pWalk->pState->aAncestors) {
        if (!a.bKnown) {
            a.bHasId = LIST_ReadIdentity(a.sOpenPath, &a);
            a.bKnown = 1;
        }
        if (a.bHasId && a.dwVolume == target.dwVolume && a.dwIndexHigh == target.dwIndexHigh &&
            a.dwIndexLow == target.dwIndexLow)
            return 1;
    }
    return 0;
}

// A link to a folder that an earlier link of the walk led to: its contents
// are listed once, so that links that branch and meet again (each folder
// with two links to the next) cost the folders' number, not its power.
// Folders reached without a link are never opened for this.
static int LIST_IsLinkListed(const LISTWALK *pWalk, const FDXENTRY *pEntry, const std::wstring &sOpenPath)
{
    if (!(pEntry->dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return 0;
    LISTANCESTOR target;
    if (!LIST_ReadIdentity(sOpenPath, &target))
        return 0;
    ULONGLONG qwIndex = ((ULONGLONG)target.dwIndexHigh << 32) | target.dwIndexLow;
    return !pWalk->pState->LinkedListed.insert(std::make_pair(target.dwVolume, qwIndex)).second;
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

// A local date of the entry; zeros when it cannot be converted.
static void LIST_LocalDate(const FILETIME *pft, SYSTEMTIME *pst)
{
    ZeroMemory(pst, sizeof(*pst));
    TIME_FileTimeToLocalSystemTime(pft, pst);
}

static void LIST_EntryDate(const FDXENTRY *pEntry, SYSTEMTIME *pst)
{
    LIST_LocalDate(&pEntry->ftLastWriteTime, pst);
}

// The dates of the columns after the classic ones, kept while the line is written.
typedef struct LISTSTAMPS {
    SYSTEMTIME stCreated;
    SYSTEMTIME stAccessed;
} LISTSTAMPS;

// The entry's comment: its folder's, else the --info file's; empty for none.
static const WCHAR *LIST_Comment(const LISTWALK *pWalk, const FDXENTRY *pEntry, const LISTDIR *pDir)
{
    const std::wstring *ps = CMT_Find(&pDir->Comments, pEntry->pszName, (int)pEntry->cchName);
    if (!ps && pWalk->pInfo) {
        std::wstring sName(pEntry->pszName, pEntry->cchName);
        std::wstring sPath = pDir->sShow.substr(std::min(pDir->sShow.size(), pWalk->sShowRoot.size())) + sName;
        for (WCHAR &wch : sPath)
            if (wch == L'\\')
                wch = L'/';
        ps = CMT_InfoFind(pWalk->pInfo, sName, sPath);
    }
    return ps ? ps->c_str() : L"";
}

// The creation and last-access dates, the attributes and the comment, as the run asks.
static void LIST_EntryColumns(const LISTWALK *pWalk, const FDXENTRY *pEntry, const LISTDIR *pDir, LISTLINE *pLine,
                              LISTSTAMPS *pStamps)
{
    const LISTEXTRA *pExtra = &pWalk->pRun->Extra;
    if (pExtra->bCreated) {
        LIST_LocalDate(&pEntry->ftCreationTime, &pStamps->stCreated);
        pLine->pstCreated = &pStamps->stCreated;
    }
    if (pExtra->bAccessed) {
        LIST_LocalDate(&pEntry->ftLastAccessTime, &pStamps->stAccessed);
        pLine->pstAccessed = &pStamps->stAccessed;
    }
    pLine->bAttributes = pExtra->bAttributes;
    pLine->dwAttributes = pEntry->dwFileAttributes;
    if (pWalk->bComments) {
        pLine->bComment = 1;
        pLine->pszComment = LIST_Comment(pWalk, pEntry, pDir);
    }
}

// A file's number of hard links; 0 when it cannot be told.
static DWORD LIST_LinkCount(const std::wstring &sOpen)
{
    HANDLE h = CreateFileW(sOpen.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           NULL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    BY_HANDLE_FILE_INFORMATION info;
    DWORD dwLinks = GetFileInformationByHandle(h, &info) ? info.nNumberOfLinks : 0;
    CloseHandle(h);
    return dwLinks;
}

// The bytes a file takes on disk (compressed and sparse files less than
// their size); LIST_ON_DISK_UNKNOWN when it cannot be told. 0 without the
// column. For a file neither compressed nor sparse GetCompressedFileSizeW
// gives its size, which the search has given already: only those two are
// asked, for the call opens the file.
static ULONGLONG LIST_OnDisk(const LISTWALK *pWalk, const FDXENTRY *pEntry, const std::wstring &sOpen)
{
    if (!pWalk->bOnDisk)
        return 0;
    if (!(pEntry->dwFileAttributes & (FILE_ATTRIBUTE_COMPRESSED | FILE_ATTRIBUTE_SPARSE_FILE)))
        return pEntry->qwFileSize;
    DWORD dwHigh = 0;
    SetLastError(NO_ERROR);
    DWORD dwLow = GetCompressedFileSizeW(sOpen.c_str(), &dwHigh);
    if (dwLow == INVALID_FILE_SIZE && GetLastError() != NO_ERROR)
        return LIST_ON_DISK_UNKNOWN;
    return ((ULONGLONG)dwHigh << 32) | dwLow;
}

// Whether a file's details cost a call to the system for each file: a
// listed file's link count, a compressed or sparse file's size on disk.
static int LIST_IsDetailCall(const LISTWALK *pWalk, const FDXENTRY *pEntry)
{
    if (pWalk->pRun->Extra.bLinkCount && pWalk->pOptions->FileView)
        return 1;
    return pWalk->bOnDisk && (pEntry->dwFileAttributes & (FILE_ATTRIBUTE_COMPRESSED | FILE_ATTRIBUTE_SPARSE_FILE));
}

// A file's link count (0 when it is not listed or it has no column) and
// size on disk, asked of the system. Called on any thread.
static void LIST_FetchDetails(const LISTWALK *pWalk, const std::wstring &sOpen, const FDXENTRY *pEntry,
                              RADETAILS *pDetails)
{
    const int bLinks = pWalk->pRun->Extra.bLinkCount && pWalk->pOptions->FileView;
    pDetails->dwLinks = bLinks ? LIST_LinkCount(sOpen) : 0;
    pDetails->qwOnDisk = LIST_OnDisk(pWalk, pEntry, sOpen);
}

// A file's details: as a reader fetched them ahead, or asked here; of a
// file not listed (past the file limit) only the size on disk is asked.
static RADETAILS LIST_FileDetails(const LISTWALK *pWalk, const FDXENTRY *pEntry, const std::wstring &sOpen,
                                  int bListed)
{
    RADETAILS details = { .dwLinks = 0, .qwOnDisk = 0 };
    const int bCall = LIST_IsDetailCall(pWalk, pEntry);
    if (bCall && pWalk->pAhead && RA_TakeDetails(pWalk->pAhead, sOpen, &details))
        return details;
    if (bCall && bListed)
        LIST_FetchDetails(pWalk, sOpen, pEntry, &details);
    else
        details.qwOnDisk = LIST_OnDisk(pWalk, pEntry, sOpen);
    return details;
}

// What a file adds to its directory's total on disk.
static ULONGLONG LIST_OnDiskShare(ULONGLONG qwOnDisk)
{
    return qwOnDisk == LIST_ON_DISK_UNKNOWN ? 0 : qwOnDisk;
}

static int LIST_StepBelow(int bLast)
{
    return bLast ? LIST_STEP_BELOW_LAST : LIST_STEP_BELOW_MID;
}

static HANDLE LIST_ReadEntries(const LISTWALK *pWalk, const std::wstring &sPattern, FDXENTRY *pEntry,
                               DWORD *pdwCount, DWORD *pdwDirCount)
{
    return FDX_FindFirstQuery(sPattern.c_str(), pEntry, &pWalk->Query, pdwCount, pdwDirCount);
}

// A directory's entries (sOpenDir ends in a backslash): from the readers
// ahead when they run, read here otherwise.
static HANDLE LIST_Find(const LISTWALK *pWalk, const std::wstring &sOpenDir, FDXENTRY *pEntry, DWORD *pdwCount,
                        DWORD *pdwDirCount)
{
    if (pWalk->pAhead)
        return RA_Read(pWalk->pAhead, sOpenDir, pEntry, pdwCount, pdwDirCount);
    return LIST_ReadEntries(pWalk, sOpenDir + szAllNames, pEntry, pdwCount, pdwDirCount);
}

// What a search that found nothing means: a directory without entries (a
// drive's root delivers no "." and "..", and the filters may leave nothing
// of a root), or one that could not be read, whose size is unknown. Running
// out of memory stops the walk.
static int LIST_IsEmptyDirectory(const LISTWALK *pWalk)
{
    DWORD dwError = GetLastError();
    if (dwError == ERROR_NOT_ENOUGH_MEMORY)
        LIST_StopOutOfMemory(pWalk);
    return dwError == ERROR_FILE_NOT_FOUND;
}

// A file that two patterns of the list both match is held, and listed,
// twice; its size counts once. pCounted: the names counted so far in the
// directory, kept only while a pattern list is on.
static int LIST_IsCountedAgain(const LISTWALK *pWalk, std::unordered_set<std::wstring> *pCounted,
                               const FDXENTRY *pEntry)
{
    if (!pWalk->Query.pszPatternList || FILE_IsDirectory(pEntry))
        return 0;
    return !pCounted->insert(std::wstring(pEntry->pszName, pEntry->cchName)).second;
}

// The size and the counts of the files and directories below a directory
// that the depth limit keeps the walk out of, read as the walk reads (the same filters, the same guard
// against links), nothing written or counted.
static LISTTOTAL LIST_SubtreeSize(const LISTWALK *pWalk, const std::wstring &sOpenPath)
{
    const std::wstring sOpenDir = FILE_DirectoryPrefix(sOpenPath);
    FDXENTRY entry;
    DWORD dwCount = 0, dwDirCount = 0;
    HANDLE hFind = LIST_Find(pWalk, sOpenDir, &entry, &dwCount, &dwDirCount);
    if (hFind == INVALID_HANDLE_VALUE)
        return LIST_IsEmptyDirectory(pWalk) ? LIST_NO_TOTAL : LIST_UNKNOWN_TOTAL;
    LISTANCESTOR self = {};
    self.sOpenPath = sOpenPath;
    pWalk->pState->aAncestors.push_back(self);
    LISTTOTAL total = LIST_NO_TOTAL;
    std::unordered_set<std::wstring> counted;
    do {
        if (pWalk->pRun->bAbort)
            break;
        std::wstring sOpen = sOpenDir + entry.pszName;
        if (!FILE_IsDirectory(&entry)) {
            if (!LIST_IsCountedAgain(pWalk, &counted, &entry)) {
                total.qwSize += entry.qwFileSize;
                total.qwFiles++;
                total.qwOnDisk += LIST_OnDiskShare(LIST_OnDisk(pWalk, &entry, sOpen));
            }
            total.bHolds = 1;
        } else if (!LIST_IsDotName(&entry)) {
            total.qwDirs++;
            if (!LIST_IsLoop(pWalk, &entry, sOpen) && !LIST_IsLinkListed(pWalk, &entry, sOpen))
                LIST_AddTotal(&total, LIST_SubtreeSize(pWalk, sOpen));
        }
    } while (FDX_FindNext(hFind, &entry));
    FDX_FindClose(hFind);
    pWalk->pState->aAncestors.pop_back();
    return total;
}

static void LIST_Mark(const LISTWALK *pWalk, int iMark)
{
    pWalk->pWriter->pfnMark(pWalk->pWriter->pCtx, iMark);
}

// What lies below a directory's line: its entries, or past the depth limit's
// last level only their figures. The figures of what is below.
static LISTTOTAL LIST_BelowDirectory(const LISTWALK *pWalk, const FDXENTRY *pEntry, int bLast, const LISTDIR *pDir)
{
    std::wstring sName(pEntry->pszName, pEntry->cchName);
    std::wstring sOpen = pDir->sOpen + sName;
    if (LIST_IsLoop(pWalk, pEntry, sOpen)) {
        LIST_Mark(pWalk, LIST_MARK_LOOP);
        return LIST_NO_TOTAL;
    }
    if (LIST_IsLinkListed(pWalk, pEntry, sOpen)) {
        LIST_Mark(pWalk, LIST_MARK_LINK_LISTED);
        return LIST_NO_TOTAL;
    }
    int iDepth = pWalk->pRun->Extra.iDepth;
    if (iDepth > 0 && pDir->iLevel >= iDepth) {
        LIST_Mark(pWalk, LIST_MARK_DEPTH);
        return pWalk->bFigures ? LIST_SubtreeSize(pWalk, sOpen) : LIST_NO_TOTAL;
    }
    return LIST_Directory(pWalk, pDir->sShow + sName, sOpen, LIST_StepBelow(bLast), pDir->iLevel + 1);
}

// A directory's line; with totals, counts or pruning, its figures follow
// once what lies below it is known. Its figures, itself counted among the
// directories. A directory that pruning leaves out takes its line and all
// after it out of the listing, and its line off the count.
static LISTTOTAL LIST_DirectoryEntry(const LISTWALK *pWalk, const FDXENTRY *pEntry, int bLast, const LISTDIR *pDir)
{
    if (LIST_IsDotName(pEntry)) {
        LIST_PostCount(pWalk, -1);
        return LIST_NO_TOTAL;
    }
    const LISTOPTIONS *pOpt = pWalk->pOptions;
    if (!pOpt->DirView) {
        LIST_PostCount(pWalk, -1);
        LISTTOTAL total = LIST_BelowDirectory(pWalk, pEntry, bLast, pDir);
        total.qwDirs++;
        return total;
    }
    LISTLINE line = LIST_EntryLine(pEntry, bLast);
    SYSTEMTIME st;
    if (pOpt->DirInfo) {
        LIST_EntryDate(pEntry, &st);
        line.pstDate = &st;
    }
    LISTSTAMPS stamps;
    LIST_EntryColumns(pWalk, pEntry, pDir, &line, &stamps);
    if (pWalk->bFigures) {
        line.bSize = pWalk->bTotals;
        line.bCounts = pWalk->pRun->Extra.bCounts;
        line.bOnDisk = pWalk->bTotals && pWalk->bOnDisk;
        line.bFiguresFollow = 1;
    }
    pWalk->pWriter->pfnLine(pWalk->pWriter->pCtx, &line);
    pWalk->pState->Summary.qwDirs++;
    LISTTOTAL total = LIST_BelowDirectory(pWalk, pEntry, bLast, pDir);
    const int bKept = !pWalk->bPrune || total.bHolds;
    if (line.bFiguresFollow)
        LIST_DirectoryDone(pWalk->pWriter, &total, bKept);
    if (!bKept) {
        LIST_PostCount(pWalk, -1);
        pWalk->pState->Summary.qwDirs--;
        return LIST_NO_TOTAL;
    }
    total.qwDirs++;
    return total;
}

// 1 when readers gather archives of the type (an enabled one, or 0) ahead.
static void LIST_PostArchiveCount(void *pCtx, LONG lDelta)
{
    LIST_PostCount((const LISTWALK *)pCtx, lDelta);
}

static void LIST_ArchiveOutOfMemory(void *pCtx)
{
    LIST_StopOutOfMemory((const LISTWALK *)pCtx);
}

// What the archive lister takes from the walk.
static LISTARCCTX LIST_ArcContext(const LISTWALK *pWalk)
{
    return LISTARCCTX{ .pOptions = pWalk->pOptions,
                       .pWriter = pWalk->pWriter,
                       .pbAbort = &pWalk->pRun->bAbort,
                       .psExclude = &pWalk->sExclude,
                       .pQuery = &pWalk->Query,
                       .qwNewerLocal = pWalk->qwNewerLocal,
                       .qwOlderLocal = pWalk->qwOlderLocal,
                       .bPrune = pWalk->bPrune,
                       .iFileLimit = pWalk->iFileLimit,
                       .pLibs = pWalk->pLibs,
                       .bNested = pWalk->pRun->Extra.bNestedArchives,
                       .pqwNestedBytes = &pWalk->pRun->qwNestedBytes,
                       .pfnCount = LIST_PostArchiveCount,
                       .pfnOutOfMemory = LIST_ArchiveOutOfMemory,
                       .pCountCtx = (void *)pWalk };
}

static int LIST_IsGatheredType(const LISTWALK *pWalk, int iArcType)
{
    return iArcType && (pWalk->iAheadArcMask & (1 << (iArcType - 1)));
}

// An archive's entries below its line: as a reader gathered them, or read
// now. A file of no enabled archive type has none.
static void LIST_ArchiveEntry(const LISTWALK *pWalk, const std::wstring &sShow, const std::wstring &sOpen, int iStep)
{
    LISTARCCTX arc = LIST_ArcContext(pWalk);
    int iArcType = LIST_EnabledArcType(&arc, sShow);
    if (!iArcType)
        return;
    void *pv = NULL;
    if (LIST_IsGatheredType(pWalk, iArcType) && pWalk->pAhead && RA_TakeArchive(pWalk->pAhead, sOpen, &pv) && pv) {
        LIST_WriteGathered(&arc, (LISTARCHIVE *)pv, iStep);
        return;
    }
    LIST_FlushBeforeArchive(pWalk);
    LIST_ArchiveOfType(&arc, iArcType, sShow, sOpen, iStep);
}

// A file's hash: as a reader made it ahead, or made here; empty when the
// file could not be read.
static void LIST_FileHash(const LISTWALK *pWalk, const std::wstring &sOpen, ULONGLONG qwSize, std::string *psHex)
{
    ULONGLONG qwRead = 0;
    if (!pWalk->pAhead || !RA_TakeHash(pWalk->pAhead, sOpen, psHex, &qwRead))
        HASH_File(sOpen, qwSize, pWalk->pRun->Extra.iHash, &pWalk->pRun->bAbort, &pWalk->pState->abHash, psHex,
                  &qwRead);
    LIST_PostHashed(pWalk, qwRead);
}

static void LIST_FileEntry(const LISTWALK *pWalk, const FDXENTRY *pEntry, int bLast, const LISTDIR *pDir,
                           const RADETAILS *pDetails)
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
    LISTSTAMPS stamps;
    LIST_EntryColumns(pWalk, pEntry, pDir, &line, &stamps);
    line.bOnDisk = pWalk->bOnDisk;
    line.qwOnDisk = pDetails->qwOnDisk;
    if (pWalk->pRun->Extra.bLinkCount) {
        line.bLinks = 1;
        line.dwLinks = pDetails->dwLinks;
    }
    std::wstring asValue[VER_SLOT_COUNT];
    if (pOpt->VerInfo) {
        VER_GetStrings((pDir->sOpen + pEntry->pszName).c_str(), asValue);
        line.bVersion = 1;
        line.pszVersion = asValue[VER_FILEVERSION].c_str();
    }
    std::string sHash;
    if (pWalk->pRun->Extra.iHash != LIST_HASH_NONE) {
        LIST_FileHash(pWalk, pDir->sOpen + pEntry->pszName, pEntry->qwFileSize, &sHash);
        line.bHash = 1;
        line.pszHash = sHash.c_str();
    }
    pWalk->pWriter->pfnLine(pWalk->pWriter->pCtx, &line);
    if (pOpt->ArchiveMask)
        LIST_ArchiveEntry(pWalk, pDir->sShow + pEntry->pszName, pDir->sOpen + pEntry->pszName, LIST_StepBelow(bLast));
}

// Memory ran out: the walk ends here, and the run reports it once.
static void LIST_StopOutOfMemory(const LISTWALK *pWalk)
{
    pWalk->pState->bOutOfMemory = 1;
    InterlockedExchange(&pWalk->pRun->bAbort, 1);
}

// One entry of the directory being listed; the figures of what it holds
// or is.
static LISTTOTAL LIST_Entry(const LISTWALK *pWalk, const FDXENTRY *pEntry, int bLast, const LISTDIR *pDir)
{
    if (pWalk->pRun->bAbort)
        return LIST_NO_TOTAL;
    if (FILE_IsDirectory(pEntry))
        return LIST_DirectoryEntry(pWalk, pEntry, bLast, pDir);
    const RADETAILS details = LIST_FileDetails(pWalk, pEntry, pDir->sOpen + pEntry->pszName, 1);
    LIST_FileEntry(pWalk, pEntry, bLast, pDir, &details);
    LISTTOTAL total = { .qwSize = pEntry->qwFileSize, .qwFiles = 1, .qwDirs = 0, .bIncomplete = 0, .bHolds = 1,
                        .qwOnDisk = LIST_OnDiskShare(details.qwOnDisk) };
    return total;
}

// LIST_ReadEntries as the readers ahead call it; it reads only the run's options.
static HANDLE LIST_ReadAhead(const void *pCtx, const std::wstring &sPattern, FDXENTRY *pEntry,
                             DWORD *pdwCount, DWORD *pdwDirCount)
{
    return LIST_ReadEntries((const LISTWALK *)pCtx, sPattern, pEntry, pdwCount, pdwDirCount);
}

// The archives that readers gather ahead: those the walk will list (files
// shown, within the depth limit) of the types LIST_AheadArcMask gave.
static int LIST_IsArchiveAhead(const void *pCtx, const FDXENTRY *pEntry, int iLevel)
{
    const LISTWALK *pWalk = (const LISTWALK *)pCtx;
    int iDepth = pWalk->pRun->Extra.iDepth;
    if (!pWalk->pOptions->FileView || (iDepth > 0 && iLevel > iDepth))
        return 0;
    return LIST_IsGatheredType(pWalk, LIST_ArcTypeIn(pWalk->pOptions->ArchiveMask,
                                                     std::wstring(pEntry->pszName, pEntry->cchName)));
}

// An archive below the root is shown as the root as listed, then the same
// names; one found another way is left to the walk.
static void *LIST_GatherAhead(const void *pCtx, const std::wstring &sOpenPath, DWORD *pdwWeight)
{
    const LISTWALK *pWalk = (const LISTWALK *)pCtx;
    *pdwWeight = 0;
    if (sOpenPath.compare(0, pWalk->sOpenRoot.size(), pWalk->sOpenRoot) != 0)
        return NULL;
    std::wstring sShow = pWalk->sShowRoot + sOpenPath.substr(pWalk->sOpenRoot.size());
    LISTARCCTX arc = LIST_ArcContext(pWalk);
    return LIST_GatherArchive(&arc, sShow, sOpenPath, pdwWeight);
}

// The files that readers hash ahead: those the walk lists, within the depth limit.
static int LIST_IsHashedAhead(const void *pCtx, const FDXENTRY *, int iLevel)
{
    const LISTWALK *pWalk = (const LISTWALK *)pCtx;
    int iDepth = pWalk->pRun->Extra.iDepth;
    return pWalk->pOptions->FileView && !(iDepth > 0 && iLevel > iDepth);
}

// The files whose details readers fetch ahead: those the walk lists, within
// the depth limit, whose details cost a call.
static int LIST_IsFetchedAhead(const void *pCtx, const FDXENTRY *pEntry, int iLevel)
{
    const LISTWALK *pWalk = (const LISTWALK *)pCtx;
    return LIST_IsHashedAhead(pCtx, pEntry, iLevel) && LIST_IsDetailCall(pWalk, pEntry);
}

// LIST_FetchDetails as the readers ahead call it.
static void LIST_FetchAhead(const void *pCtx, const std::wstring &sOpenPath, const FDXENTRY *pEntry,
                            RADETAILS *pDetails)
{
    LIST_FetchDetails((const LISTWALK *)pCtx, sOpenPath, pEntry, pDetails);
}

static void LIST_FreeAhead(const void *, void *pv)
{
    LIST_FreeGathered((LISTARCHIVE *)pv);
}

// Where a part goes while entries are ordered by their totals: "." and ".."
// first, then (folders first) the directories, then the files, and the
// file limit's line last of all.
enum { LIST_GROUP_DOTS, LIST_GROUP_ENTRIES, LIST_GROUP_FILES_AFTER, LIST_GROUP_MORE };

static int LIST_OrderGroup(const LISTWALK *pWalk, const FDXENTRY *pEntry)
{
    if (LIST_IsDotName(pEntry))
        return LIST_GROUP_DOTS;
    return pWalk->Query.bDirsFirst && !FILE_IsDirectory(pEntry) ? LIST_GROUP_FILES_AFTER : LIST_GROUP_ENTRIES;
}

// A file line for the summary; one that two patterns match is listed twice
// and counted once, as in the totals.
static void LIST_AddListedFile(const LISTWALK *pWalk, const FDXENTRY *pEntry)
{
    pWalk->pState->Summary.qwFiles++;
    pWalk->pState->Summary.qwBytes += pEntry->qwFileSize;
}

// Where the group of a directory's entries begins: ordered by totals, at
// its first entry; pruned, when directories end it, at the file line before
// them (or its first entry), for which of these lines is the last is known
// only once pruning has passed those directories; else none (the count).
static DWORD LIST_GroupStart(const LISTWALK *pWalk, HANDLE hFind, DWORD dwCount)
{
    if (pWalk->bOrderByTotals)
        return 0;
    if (!pWalk->bPrune)
        return dwCount;
    DWORD i = dwCount;
    FDXENTRY entry;
    while (i > 0 && FDX_EntryAt(hFind, i - 1, &entry) && (FILE_IsDirectory(&entry) || !pWalk->pOptions->FileView))
        i--;
    if (i == dwCount)
        return dwCount;
    return i > 0 ? i - 1 : 0;
}

// The line in place of the entries past the file limit, the last of its level.
static void LIST_MoreLine(const LISTWALK *pWalk, DWORD dwDirs, DWORD dwFiles)
{
    CNT_WriteMoreLine(pWalk->pWriter, dwDirs, dwFiles);
}

// The entries past the file limit, from pEntry on: not listed, but told in
// one line, their directories and files as pruning leaves them; their
// files, and what lies below their directories, count in the totals.
static LISTTOTAL LIST_More(const LISTWALK *pWalk, HANDLE hFind, FDXENTRY *pEntry, const LISTDIR *pDir,
                           std::unordered_set<std::wstring> *pCounted)
{
    LISTTOTAL total = LIST_NO_TOTAL;
    DWORD dwDirs = 0, dwFiles = 0;
    do {
        if (pWalk->pRun->bAbort)
            break;
        if (!FILE_IsDirectory(pEntry)) {
            if (!LIST_IsCountedAgain(pWalk, pCounted, pEntry)) {
                total.qwSize += pEntry->qwFileSize;
                total.qwFiles++;
                std::wstring sOpen = pDir->sOpen + std::wstring(pEntry->pszName, pEntry->cchName);
                // Readers fetch the details of these too, not knowing the limit.
                total.qwOnDisk += LIST_OnDiskShare(LIST_FileDetails(pWalk, pEntry, sOpen, 0).qwOnDisk);
            }
            total.bHolds = 1;
            if (pWalk->pOptions->FileView)
                dwFiles++;
            continue;
        }
        std::wstring sOpen = pDir->sOpen + std::wstring(pEntry->pszName, pEntry->cchName);
        LISTTOTAL below = LIST_NO_TOTAL;
        if (pWalk->bFigures && !LIST_IsLoop(pWalk, pEntry, sOpen) && !LIST_IsLinkListed(pWalk, pEntry, sOpen))
            below = LIST_SubtreeSize(pWalk, sOpen);
        if (pWalk->bPrune && !below.bHolds) {
            LIST_PostCount(pWalk, -1);
            continue;
        }
        dwDirs++;
        total.qwDirs++;
        LIST_AddTotal(&total, below);
    } while (FDX_FindNext(hFind, pEntry));
    if (dwDirs + dwFiles)
        LIST_MoreLine(pWalk, dwDirs, dwFiles);
    return total;
}

// What an entry's walk added to the count and the summary, kept while a
// file limit waits for the order of the entries by their totals.
typedef struct LISTSHARE {
    LONGLONG    llCount;
    LISTSUMMARY Summary;
    int         bDir;
} LISTSHARE;

static LISTSHARE LIST_ShareSince(const LISTWALK *pWalk, const LISTSHARE &before, int bDir)
{
    const LISTWALKSTATE *pState = pWalk->pState;
    LISTSHARE share = { .llCount = pState->llCount - before.llCount,
                        .Summary = LISTSUMMARY{ .qwDirs = pState->Summary.qwDirs - before.Summary.qwDirs,
                                                .qwFiles = pState->Summary.qwFiles - before.Summary.qwFiles,
                                                .qwBytes = pState->Summary.qwBytes - before.Summary.qwBytes },
                        .bDir = bDir };
    return share;
}

// The entries that the file limit cut once they were in order by their
// totals: what lies below them is not counted nor summed up in the
// summary (they themselves count, as the line that tells of them does).
static void LIST_TellCut(const LISTWALK *pWalk, const std::vector<LISTPART> &aPart,
                         const std::vector<LISTSHARE> &aShare)
{
    DWORD dwDirs = 0, dwFiles = 0;
    LISTSUMMARY *pSummary = &pWalk->pState->Summary;
    for (size_t i = 0; i < aPart.size() && i < aShare.size(); i++) {
        if (!aPart[i].bCut)
            continue;
        const LISTSHARE &share = aShare[i];
        if (share.llCount)
            LIST_PostCount(pWalk, (LONG)-share.llCount);
        pSummary->qwDirs -= share.Summary.qwDirs;
        pSummary->qwFiles -= share.Summary.qwFiles;
        pSummary->qwBytes -= share.Summary.qwBytes;
        if (share.bDir)
            dwDirs++;
        else
            dwFiles++;
    }
    if (dwDirs + dwFiles)
        LIST_MoreLine(pWalk, dwDirs, dwFiles);
}

// 1 when the entry gets a line of its own (pruning aside).
static int LIST_HasLine(const LISTWALK *pWalk, const FDXENTRY *pEntry)
{
    return !LIST_IsDotName(pEntry) && (pWalk->pOptions->FileView || FILE_IsDirectory(pEntry));
}

// Lists the entries that hFind holds, below the line written last (iStep);
// the count tells which one is the last to get a line, so that it gets the
// closing connector. Within the group, each entry's lines are a part of
// their own, which the writer holds until all are known, and then puts in
// order (ordered by totals) and gives their connectors.
static LISTTOTAL LIST_Entries(const LISTWALK *pWalk, HANDLE hFind, FDXENTRY *pEntry, DWORD dwCount,
                              DWORD dwDirCount, const LISTDIR *pDir, int iStep)
{
    LISTTOTAL total = LIST_NO_TOTAL;
    const LISTWRITER *pWriter = pWalk->pWriter;
    LONG n = (LONG)(pWalk->pOptions->FileView ? dwCount : dwDirCount);
    LIST_PostCount(pWalk, n);
    std::vector<LISTPART> aPart;
    const DWORD iGroupStart = LIST_GroupStart(pWalk, hFind, dwCount);
    pWriter->pfnEnter(pWriter->pCtx, iStep, &pDir->sShow);
    std::unordered_set<std::wstring> counted;
    int bLast = 0;
    DWORD i = 0;
    LONG nListed = 0;
    // Ordered by totals, the first entries are known only once all are in
    // order: every entry is listed, and the limit cuts the ordered tape.
    const int bCutAfterOrder = pWalk->bOrderByTotals && pWalk->iFileLimit;
    std::vector<LISTSHARE> aShare;
    do {
        if (!bCutAfterOrder && pWalk->iFileLimit && nListed == pWalk->iFileLimit && LIST_HasLine(pWalk, pEntry)) {
            if (!aPart.empty()) {
                LIST_Part(pWriter);
                aPart.push_back(LISTPART{ .iGroup = LIST_GROUP_MORE, .qwSize = 0, .bCut = 0 });
            }
            LIST_AddTotal(&total, LIST_More(pWalk, hFind, pEntry, pDir, &counted));
            break;
        }
        const LISTSHARE before = { .llCount = pWalk->pState->llCount, .Summary = pWalk->pState->Summary, .bDir = 0 };
        if (pWalk->pOptions->FileView || FILE_IsDirectory(pEntry))
            n--;
        if (n < 1)
            bLast = 1;
        int bInGroup = i++ >= iGroupStart;
        if (bInGroup)
            LIST_Part(pWriter);
        LISTTOTAL entry = LIST_Entry(pWalk, pEntry, bLast, pDir);
        if (FILE_IsDirectory(pEntry) && !LIST_IsDotName(pEntry))
            LIST_PostFolder(pWalk, pDir->sShow);
        if (bInGroup)
            aPart.push_back(LISTPART{ .iGroup = pWalk->bOrderByTotals ? LIST_OrderGroup(pWalk, pEntry) : 0,
                                      .qwSize = pWalk->bOrderByTotals ? entry.qwSize : 0, .bCut = 0 });
        if (LIST_HasLine(pWalk, pEntry) && (!pWalk->bPrune || entry.bHolds || !FILE_IsDirectory(pEntry)))
            nListed++;
        if (!LIST_IsCountedAgain(pWalk, &counted, pEntry)) {
            LIST_AddTotal(&total, entry);
            if (!FILE_IsDirectory(pEntry) && pWalk->pOptions->FileView)
                LIST_AddListedFile(pWalk, pEntry);
        }
        if (bCutAfterOrder)
            aShare.push_back(LIST_ShareSince(pWalk, before, FILE_IsDirectory(pEntry)));
    } while (FDX_FindNext(hFind, pEntry));
    if (!aPart.empty())
        LIST_PartsDone(pWriter, aPart.data(), aPart.size());
    if (bCutAfterOrder)
        LIST_TellCut(pWalk, aPart, aShare);
    pWriter->pfnLeave(pWriter->pCtx);
    FDX_FindClose(hFind);
    return total;
}

// Lists one directory, read by a search with its long path, so that any name
// at any depth is read as itself; it is on the current path meanwhile.
static LISTTOTAL LIST_Directory(const LISTWALK *pWalk, const std::wstring &sShowPath,
                                const std::wstring &sOpenPath, int iStep, int iLevel)
{
    LISTANCESTOR self = {};
    self.sOpenPath = sOpenPath;
    pWalk->pState->aAncestors.push_back(self);
    LISTTOTAL total = LIST_ReadDirectory(pWalk, sShowPath, sOpenPath, iStep, iLevel);
    pWalk->pState->aAncestors.pop_back();
    return total;
}

// A directory that cannot be read (no access, a name the system cannot
// open, a path too long for it) gets the failure line in the place of its
// entries, and its size is unknown.
static LISTTOTAL LIST_ReadDirectory(const LISTWALK *pWalk, const std::wstring &sShowPath,
                                    const std::wstring &sOpenPath, int iStep, int iLevel)
{
    LISTDIR dir;
    dir.sShow = FILE_DirectoryPrefix(sShowPath);
    dir.sOpen = FILE_DirectoryPrefix(sOpenPath);
    dir.iLevel = iLevel;
    if (pWalk->bComments)
        CMT_ReadFolder(dir.sOpen, &dir.Comments);
    LIST_PostFolder(pWalk, dir.sShow);
    FDXENTRY entry;
    DWORD dwCount = 0, dwDirCount = 0;
    HANDLE hFind = LIST_Find(pWalk, dir.sOpen, &entry, &dwCount, &dwDirCount);
    if (hFind != INVALID_HANDLE_VALUE)
        return LIST_Entries(pWalk, hFind, &entry, dwCount, dwDirCount, &dir, iStep);
    if (LIST_IsEmptyDirectory(pWalk) || pWalk->pState->bOutOfMemory)
        return LIST_NO_TOTAL;
    pWalk->pWriter->pfnReadFailure(pWalk->pWriter->pCtx);
    return LIST_UNKNOWN_TOTAL;
}

// The run's size and date bounds into the query; a text that is no value
// (a settings file edited by hand) sets no bound.
static void LIST_SetBounds(LISTWALK *pWalk, FDXQUERY *pQuery)
{
    const LISTEXTRA *pExtra = &pWalk->pRun->Extra;
    FILETIME ftNow;
    GetSystemTimeAsFileTime(&ftNow);
    pQuery->qwMaxSize = ~0ULL;
    pWalk->qwNewerLocal = pWalk->qwOlderLocal = 0;
    int bMin = LIST_ParseSize(pExtra->szMinSize, &pQuery->qwMinSize);
    int bMax = LIST_ParseSize(pExtra->szMaxSize, &pQuery->qwMaxSize);
    int bNewer = LIST_ParseDate(pExtra->szNewer, &ftNow, &pQuery->qwNewer, &pWalk->qwNewerLocal);
    int bOlder = LIST_ParseDate(pExtra->szOlder, &ftNow, &pQuery->qwOlder, &pWalk->qwOlderLocal);
    if (!bMin)
        pQuery->qwMinSize = 0;
    if (!bMax)
        pQuery->qwMaxSize = ~0ULL;
    if (!bNewer)
        pQuery->qwNewer = pWalk->qwNewerLocal = 0;
    if (!bOlder)
        pQuery->qwOlder = pWalk->qwOlderLocal = 0;
    pQuery->bBounded = bMin || bMax || bNewer || bOlder;
}

// What each search keeps and its order, from the run's options.
static void LIST_SetQuery(LISTWALK *pWalk, const LISTTARGET *pTarget)
{
    const LISTRUN *pRun = pWalk->pRun;
    static const int aiOrder[LIST_SORT_COUNT] = { FDX_ORDER_NAME, FDX_ORDER_SIZE, FDX_ORDER_DATE };
    int iSortBy = pRun->Extra.iSortBy;
    pWalk->sExclude = pRun->Extra.szExclude;
    FDXQUERY query = {};
    query.pszPatternList = pRun->Options.PatternOn ? pWalk->sPatternList.c_str() : NULL;
    query.pszExclude = pWalk->sExclude.empty() ? NULL : pWalk->sExclude.c_str();
    query.bSkipHidden = pRun->Extra.bSkipHidden;
    query.bSort = pRun->Options.Sort;
    query.iOrder = iSortBy > 0 && iSortBy < LIST_SORT_COUNT ? aiOrder[iSortBy] : FDX_ORDER_NAME;
    query.bDirsFirst = pRun->Extra.bDirsFirst;
    query.pszHideFile = pWalk->bComments ? CMT_FOLDER_FILE : NULL;
    LIST_SetBounds(pWalk, &query);
    if (!pTarget->sHideName.empty()) {
        query.pszHideDir = pTarget->sHideDir.c_str();
        query.pszHideName = pTarget->sHideName.c_str();
    }
    // A directory's size is its total, known only once the walk is past it:
    // the searches keep name order, and the walk puts the entries in order.
    pWalk->bOrderByTotals = pWalk->bTotals && query.bSort && query.iOrder == FDX_ORDER_SIZE;
    if (pWalk->bOrderByTotals)
        query.iOrder = FDX_ORDER_NAME;
    pWalk->Query = query;
}

// The directories above the root are on the current path too: a link to
// one of them (to the drive's root, say) holds the root itself.
static void LIST_AddParents(std::vector<LISTANCESTOR> *pAncestors, const std::wstring &sOpenRoot)
{
    size_t iStart = sOpenRoot.compare(0, 8, L"\\\\?\\UNC\\") == 0 ? sOpenRoot.find(L'\\', 8) : 6;
    for (size_t i = sOpenRoot.find(L'\\', iStart); i != std::wstring::npos && i + 1 < sOpenRoot.size();
         i = sOpenRoot.find(L'\\', i + 1)) {
        LISTANCESTOR parent = {};
        parent.sOpenPath = sOpenRoot.substr(0, i + 1);
        pAncestors->push_back(parent);
    }
}

// A root that is no directory (an archive named as the path; the run has
// made sure it is one of a type it lists) goes to the archive lister.
static void LIST_Root(const LISTWALK *pWalk, const std::wstring &sRootPath, const std::wstring &sOpenRoot)
{
    DWORD dwAttributes = GetFileAttributesW(sOpenRoot.c_str());
    if (dwAttributes != INVALID_FILE_ATTRIBUTES && !(dwAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        LIST_PostFolder(pWalk, sRootPath);
        LISTARCCTX arc = LIST_ArcContext(pWalk);
        LIST_Archive(&arc, sRootPath, sOpenRoot, LIST_STEP_NONE);
        return;
    }
    LISTTOTAL total = LIST_Directory(pWalk, sRootPath, sOpenRoot, LIST_STEP_NONE, 1);
    if (pWalk->bTotals)
        pWalk->pWriter->pfnRootTotal(pWalk->pWriter->pCtx, total.qwSize, total.bIncomplete);
}

int LIST_Write(LISTRUN *pRun, const LISTWRITER *pWriter, const LISTTARGET *pTarget, LONGLONG *pllCount)
{
    const std::wstring &sRootPath = pTarget->sRoot;
    // A writer that nests every level takes archive contents as a tree too.
    LISTOPTIONS options = pRun->Options;
    if (pWriter->bNested)
        options.FileListMode = 0;
    LISTWALK walk;
    walk.pRun = pRun;
    walk.pOptions = &options;
    walk.pWriter = pWriter;
    walk.sPatternList = pRun->Options.PatternString;
    walk.bTotals = pRun->Extra.bTotals && options.DirView;
    walk.bPrune = pRun->Extra.bPrune && options.DirView;
    walk.iFileLimit = options.DirView ? pRun->Extra.iFileLimit : 0;
    walk.bFigures = walk.bTotals || walk.bPrune || (pRun->Extra.bCounts && options.DirView);
    walk.bComments = pRun->Extra.bComments || pRun->Extra.szCommentsFile[0];
    walk.bOnDisk = pRun->Extra.bOnDisk;
    CMTINFO info;
    walk.pInfo = pRun->Extra.szCommentsFile[0] && CMT_ReadInfo(pRun->Extra.szCommentsFile, &info) ? &info : NULL;
    LIST_SetQuery(&walk, pTarget);
    // With totals, counts or pruning, lines pass through a writer that holds
    // them until what lies below them is known; ordered by totals, a file
    // limit cuts the entries once they are in order.
    TOTALSWRITER totals;
    LISTWRITER held;
    if (walk.bFigures) {
        const size_t cKeep = walk.bOrderByTotals ? (size_t)walk.iFileLimit : 0;
        held = TOT_OpenWriter(&totals, pWriter, walk.bOrderByTotals, cKeep);
        walk.pWriter = &held;
    }
    LISTWALKSTATE state;
    state.bOutOfMemory = 0;
    state.lCountHeld = 0;
    state.dwCountPosted = GetTickCount();
    state.llCount = 0;
    state.Summary = LISTSUMMARY{ .qwDirs = 0, .qwFiles = 0, .qwBytes = 0 };
    state.qwHashedFiles = state.qwHashedBytes = 0;
    state.dwHashPosted = GetTickCount();
    walk.pState = &state;
    int iThreads = pRun->iThreads ? pRun->iThreads : RA_DefaultThreads();
    // Totals, counts and pruning read below the depth limit too, through the same readers.
    int iMaxLevel = pRun->Extra.bTotals || pRun->Extra.bCounts || walk.bPrune ? 0 : pRun->Extra.iDepth;
    ARCLIBS libs;
    ARCLIBS_Init(&libs);
    walk.pLibs = &libs;
    // An archive inside an archive is read from the outer one as it is listed, on the walk's thread.
    walk.iAheadArcMask = iThreads > 1 && !pRun->Extra.bNestedArchives ? LIST_AheadArcMask(&options, &libs) : 0;
    const RAARCHIVES archives = { LIST_IsArchiveAhead, LIST_GatherAhead, LIST_FreeAhead };
    walk.pAhead = NULL;
    GITIGNORE *pIgnore = NULL;
    try {
        std::wstring sOpenRoot = FILE_LongPath(sRootPath);
        walk.sShowRoot = FILE_DirectoryPrefix(sRootPath);
        walk.sOpenRoot = FILE_DirectoryPrefix(sOpenRoot);
        if (pRun->Extra.bGitignore) {
            pIgnore = GIT_Open(walk.sOpenRoot, &pRun->bAbort);
            walk.Query.pIgnore = pIgnore;
        }
        walk.pAhead = RA_Start(LIST_ReadAhead, walk.iAheadArcMask ? &archives : NULL, &walk, iThreads,
                               pRun->dwAheadBudget, iMaxLevel, &pRun->bAbort);
        if (walk.pAhead && pRun->Extra.iHash != LIST_HASH_NONE) {
            const RAHASHES hashes = { .pfnIsHashed = LIST_IsHashedAhead, .iAlgorithm = pRun->Extra.iHash };
            RA_HashAhead(walk.pAhead, &hashes);
        }
        if (walk.pAhead && (pRun->Extra.bLinkCount || walk.bOnDisk)) {
            const RAFETCH fetch = { .pfnIsFetched = LIST_IsFetchedAhead, .pfnFetch = LIST_FetchAhead };
            RA_FetchAhead(walk.pAhead, &fetch);
        }
        LIST_AddParents(&state.aAncestors, sOpenRoot);
        walk.pWriter->pfnBegin(walk.pWriter->pCtx, pTarget->sShowRoot);
        if (options.DirView)
            walk.pWriter->pfnRoot(walk.pWriter->pCtx, pTarget->sShowRoot);
        LIST_Root(&walk, sRootPath, sOpenRoot);
        if (pRun->Extra.bSummary && !pRun->bAbort)
            walk.pWriter->pfnSummary(walk.pWriter->pCtx, &state.Summary);
        // A listing cut short for want of memory is left without its end, so
        // that a reader of a stream it went to sees it was cut.
        if (!state.bOutOfMemory)
            walk.pWriter->pfnEnd(walk.pWriter->pCtx);
    } catch (const std::bad_alloc &) {
        LIST_StopOutOfMemory(&walk);
    }
    if (walk.pAhead)
        RA_Stop(walk.pAhead);
    GIT_Close(pIgnore);
    ARCLIBS_Free(&libs);
    if (pRun->Counts.pfnCount)
        LIST_FlushCount(&walk);
    if (state.qwHashedFiles)
        LIST_FlushHashed(&walk);
    *pllCount = state.llCount;
    return !state.bOutOfMemory;
}
