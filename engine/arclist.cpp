#include "engine/arclist.h"
#include "archive/arcenum.h"
#include "engine/arctree.h"
#include "engine/counts.h"
#include "engine/fdx.h"
#include "engine/file.h"
#include "engine/text.h"
#include <string.h>
#include <new>
#include <unordered_set>
#include <vector>

int LIST_EnabledArcType(const LISTWALK *pWalk, const std::wstring &sPath)
{
    return LIST_ArcTypeIn(pWalk->pOptions->ArchiveMask, sPath);
}

int LIST_ArcTypeIn(int iMask, const std::wstring &sPath)
{
    if (iMask == 0)
        return 0;
    int iArcType = ARCDLL_TypeFromName(TEXT_ToCp932(FILE_NamePart(sPath.c_str())).c_str());
    if (iArcType == 0)
        return 0;
    return (iMask & (1 << (iArcType - 1))) ? iArcType : 0;
}

// One flat line; pftLocal null for an entry without a time.
static void LIST_ArchiveFlatLine(const LISTWALK *pWalk, const char *pchPath, size_t cbPath, int iNameKind,
                                 ULONGLONG qwSize, const FILETIME *pftLocal)
{
    const LISTOPTIONS *pOpt = pWalk->pOptions;
    LISTLINE line = {};
    line.Name.pv = pchPath;
    line.Name.cch = (int)cbPath;
    line.Name.iKind = iNameKind == ARC_NAME_UTF8 ? LIST_TEXT_UTF8 : LIST_TEXT_CP932;
    SYSTEMTIME st;
    if (pOpt->FileInfo) {
        ZeroMemory(&st, sizeof(st));
        if (pftLocal)
            FileTimeToSystemTime(pftLocal, &st);
        line.pstDate = &st;
    }
    line.bSize = pOpt->FileSize;
    line.qwSize = qwSize;
    pWalk->pWriter->pfnLine(pWalk->pWriter->pCtx, &line);
}

static void LIST_EntryFlatLine(const LISTWALK *pWalk, const ARCENTRY *pEntry)
{
    FILETIME ft;
    int bTime = ARCENUM_LocalTime(pEntry, &ft);
    LIST_ArchiveFlatLine(pWalk, pEntry->szPath, strlen(pEntry->szPath), pEntry->iNameKind, pEntry->qwSize,
                         bTime ? &ft : NULL);
}

// An entry without a time keeps a zero time in the tree.
static void LIST_AddToTree(ARCTREE *pTree, const ARCENTRY *pEntry)
{
    FILETIME ft = {};
    ARCENUM_LocalTime(pEntry, &ft);
    ARCTREE_Add(pTree, pEntry->szPath, strlen(pEntry->szPath), pEntry->iNameKind == ARC_NAME_UTF8,
                pEntry->bDirectory, &ft, pEntry->qwSize);
}

// The exclude list holds inside archives too: an entry is left out when a
// component of its path matches, as a directory is left out with all below it.
static int LIST_IsExcludedEntry(const LISTWALK *pWalk, const ARCENTRY *pEntry)
{
    if (pWalk->sExclude.empty())
        return 0;
    std::wstring sPath = pEntry->iNameKind == ARC_NAME_UTF8 ? TEXT_FromUtf8(pEntry->szPath)
                                                            : TEXT_FromCp932(pEntry->szPath);
    for (size_t i = 0; i <= sPath.size();) {
        size_t iEnd = sPath.find(L'/', i);
        if (iEnd == std::wstring::npos)
            iEnd = sPath.size();
        std::wstring sName = sPath.substr(i, iEnd - i);
        if (!sName.empty() && sName != L"." && sName != L".." && FDX_MatchesList(sName.c_str(), pWalk->sExclude.c_str()))
            return 1;
        i = iEnd + 1;
    }
    return 0;
}

static int LIST_IsFolderEntry(const ARCENTRY *pEntry)
{
    size_t cbPath = strlen(pEntry->szPath);
    return pEntry->bDirectory || (cbPath && pEntry->szPath[cbPath - 1] == '/');
}

// The size and date bounds hold for an archive's files too; an entry
// without a time is outside any date bound.
static int LIST_IsOutOfBoundsEntry(const LISTWALK *pWalk, const ARCENTRY *pEntry)
{
    const FDXQUERY *pQuery = &pWalk->Query;
    if (!pQuery->bBounded || LIST_IsFolderEntry(pEntry))
        return 0;
    if (pEntry->qwSize < pQuery->qwMinSize || pEntry->qwSize > pQuery->qwMaxSize)
        return 1;
    if (!pWalk->qwNewerLocal && !pWalk->qwOlderLocal)
        return 0;
    FILETIME ft;
    if (!ARCENUM_LocalTime(pEntry, &ft))
        return 1;
    ULONGLONG qwWrite = ((ULONGLONG)ft.dwHighDateTime << 32) | ft.dwLowDateTime;
    return (pWalk->qwNewerLocal && qwWrite < pWalk->qwNewerLocal) ||
           (pWalk->qwOlderLocal && qwWrite >= pWalk->qwOlderLocal);
}

// bTree: the entry goes into the path tree, where pruning leaves out the
// folders' own entries, so that a folder is there only as the path of an
// entry kept below it.
static int LIST_IsLeftOutEntry(const LISTWALK *pWalk, const ARCENTRY *pEntry, int bTree)
{
    if (bTree && pWalk->bPrune && LIST_IsFolderEntry(pEntry))
        return 1;
    return LIST_IsExcludedEntry(pWalk, pEntry) || LIST_IsOutOfBoundsEntry(pWalk, pEntry);
}

static DWORD LIST_ArchiveFlatHeld(const LISTWALK *pWalk, ARCENUM *pEnum);

// Reads every entry of the open archive: flat lines are written at once
// (held until all are read while pruning or a file limit needs what comes
// after them), tree entries gathered. The entries of the flat lines.
static DWORD LIST_ArchiveEntries(const LISTWALK *pWalk, ARCENUM *pEnum, ARCTREE *pTree)
{
    if (!pTree && (pWalk->bPrune || pWalk->iFileLimit))
        return LIST_ArchiveFlatHeld(pWalk, pEnum);
    DWORD dwLines = 0;
    while (const ARCENTRY *pEntry = ARCENUM_Next(pEnum)) {
        if (LIST_IsLeftOutEntry(pWalk, pEntry, pTree != NULL))
            continue;
        if (pTree) {
            LIST_AddToTree(pTree, pEntry);
        } else {
            LIST_EntryFlatLine(pWalk, pEntry);
            dwLines++;
        }
    }
    return dwLines;
}

void LIST_Archive(const LISTWALK *pWalk, const std::wstring &sPath, const std::wstring &sOpenPath, int iStep)
{
    LIST_ArchiveOfType(pWalk, LIST_EnabledArcType(pWalk, sPath), sPath, sOpenPath, iStep);
}

void LIST_ArchiveOfType(const LISTWALK *pWalk, int iArcType, const std::wstring &sPath, const std::wstring &sOpenPath,
                        int iStep)
{
    ARCENUM e;
    if (iArcType == 0 || !ARCENUM_Open(&e, pWalk->pLibs, iArcType, sPath, sOpenPath))
        return;
    const LISTOPTIONS *pOpt = pWalk->pOptions;
    const LISTWRITER *pWriter = pWalk->pWriter;
    ARCTREE tree;
    ZeroMemory(&tree.Root, sizeof(tree.Root));
    ARCTREE *pTree = pOpt->FileListMode == 0 ? &tree : NULL;
    if (!ARCENUM_IsOpen(&e))
        pWriter->pfnMark(pWriter->pCtx, LIST_MARK_ARCHIVE_UNREADABLE);
    DWORD dwLines;
    if (pTree) {
        // The whole archive is read before its first line, so whether it
        // ended on damage is known while its own line is still the last.
        LIST_ArchiveEntries(pWalk, &e, pTree);
        if (ARCENUM_IsDamaged(&e))
            pWriter->pfnMark(pWriter->pCtx, LIST_MARK_ARCHIVE_DAMAGED);
        if (ARCENUM_IsEncrypted(&e))
            pWriter->pfnMark(pWriter->pCtx, LIST_MARK_ARCHIVE_ENCRYPTED);
        ARCENUM_Close(&e);
        pWriter->pfnEnter(pWriter->pCtx, iStep, NULL);
        dwLines = ARCTREE_Write(pTree, pWriter, pOpt->FileInfo, pOpt->FileSize, (DWORD)pWalk->iFileLimit);
        ARCTREE_Clear(pTree);
    } else {
        // Flat lines go only to the text layouts, which show no marks but
        // encrypted headers; those end the reading before any entry.
        pWriter->pfnEnter(pWriter->pCtx, iStep, NULL);
        dwLines = LIST_ArchiveEntries(pWalk, &e, NULL);
        if (ARCENUM_IsEncrypted(&e))
            pWriter->pfnMark(pWriter->pCtx, LIST_MARK_ARCHIVE_ENCRYPTED);
        ARCENUM_Close(&e);
    }
    pWriter->pfnLeave(pWriter->pCtx);
    LIST_PostCount(pWalk, (LONG)dwLines);
}

int LIST_AheadArcMask(const LISTOPTIONS *pOptions, ARCLIBS *pLibs)
{
    int iMask = 0;
    for (int i = 0; i < ARCREG_TypeCount; i++) {
        int iBit = ARCREG_Bit(&ARCREG_Types[i]);
        if ((pOptions->ArchiveMask & iBit) && !ARCLIBS_Has(pLibs, ARCREG_Types[i].iId))
            iMask |= iBit;
    }
    return iMask;
}

// A flat entry gathered; its path sits in the archive's pool.
typedef struct ARCFLATENTRY {
    size_t    iPath;
    size_t    cbPath;
    int       iNameKind;
    ULONGLONG qwSize;
    int       bTime;
    FILETIME  ftLocal;
    int       bFolder;
} ARCFLATENTRY;

// Its path tree for the tree form, its entries in archive order for the flat form.
struct LISTARCHIVE {
    DWORD                     dwEntries;
    int                       bUnreadable;   // it did not open
    int                       bDamaged;      // its reading stopped on damage
    int                       bEncrypted;    // or before encrypted headers
    int                       bTree;
    ARCTREE                   Tree;
    std::vector<ARCFLATENTRY> aFlat;
    std::string               sPool;
};

void LIST_FreeGathered(LISTARCHIVE *pArchive)
{
    if (!pArchive)
        return;
    ARCTREE_Clear(&pArchive->Tree);
    delete pArchive;
}

static void LIST_GatherEntry(LISTARCHIVE *pArchive, const ARCENTRY *pEntry)
{
    pArchive->dwEntries++;
    if (pArchive->bTree) {
        LIST_AddToTree(&pArchive->Tree, pEntry);
        return;
    }
    ARCFLATENTRY flat = {};
    flat.iPath = pArchive->sPool.size();
    flat.cbPath = strlen(pEntry->szPath);
    flat.iNameKind = pEntry->iNameKind;
    flat.qwSize = pEntry->qwSize;
    flat.bTime = ARCENUM_LocalTime(pEntry, &flat.ftLocal);
    flat.bFolder = LIST_IsFolderEntry(pEntry);
    pArchive->sPool.append(pEntry->szPath, flat.cbPath);
    pArchive->aFlat.push_back(flat);
}

LISTARCHIVE *LIST_GatherArchive(const LISTWALK *pWalk, const std::wstring &sPath, const std::wstring &sOpenPath,
                                DWORD *pdwWeight)
{
    *pdwWeight = 0;
    int iArcType = LIST_EnabledArcType(pWalk, sPath);
    ARCENUM e;
    if (iArcType == 0 || !ARCENUM_OpenBuiltin(&e, iArcType, sPath, sOpenPath))
        return NULL;
    LISTARCHIVE *pArchive = new (std::nothrow) LISTARCHIVE();
    if (pArchive) {
        ZeroMemory(&pArchive->Tree.Root, sizeof(pArchive->Tree.Root));
        pArchive->bTree = pWalk->pOptions->FileListMode == 0;
        pArchive->bUnreadable = !ARCENUM_IsOpen(&e);
        try {
            const ARCENTRY *pEntry;
            while (!pWalk->pRun->bAbort && (pEntry = ARCENUM_Next(&e)) != NULL)
                if (!LIST_IsLeftOutEntry(pWalk, pEntry, pArchive->bTree))
                    LIST_GatherEntry(pArchive, pEntry);
            pArchive->bDamaged = ARCENUM_IsDamaged(&e);
            pArchive->bEncrypted = ARCENUM_IsEncrypted(&e);
        } catch (const std::bad_alloc &) {
            LIST_FreeGathered(pArchive);
            pArchive = NULL;
        }
    }
    ARCENUM_Close(&e);
    if (pArchive && pWalk->pRun->bAbort) {
        LIST_FreeGathered(pArchive);
        pArchive = NULL;
    }
    if (pArchive)
        *pdwWeight = pArchive->dwEntries;
    return pArchive;
}

// The folders that hold a file entry, as paths without their "/".
static std::unordered_set<std::string> LIST_HoldingFolders(const LISTARCHIVE *pArchive)
{
    std::unordered_set<std::string> aHolding;
    for (const ARCFLATENTRY &flat : pArchive->aFlat) {
        if (flat.bFolder)
            continue;
        std::string sPath = pArchive->sPool.substr(flat.iPath, flat.cbPath);
        for (size_t i = sPath.find('/'); i != std::string::npos; i = sPath.find('/', i + 1))
            aHolding.insert(sPath.substr(0, i));
    }
    return aHolding;
}

// The flat lines in archive order: pruning leaves out the folder entries
// that hold no file entry kept; past the file limit, the rest are told in
// one line. The entries listed and told.
static DWORD LIST_WriteFlat(const LISTWALK *pWalk, const LISTARCHIVE *pArchive)
{
    std::unordered_set<std::string> aHolding;
    if (pWalk->bPrune)
        aHolding = LIST_HoldingFolders(pArchive);
    DWORD dwLines = 0, dwMoreDirs = 0, dwMoreFiles = 0;
    for (const ARCFLATENTRY &flat : pArchive->aFlat) {
        const char *pchPath = pArchive->sPool.data() + flat.iPath;
        if (pWalk->bPrune && flat.bFolder &&
            !aHolding.count(std::string(pchPath, flat.cbPath && pchPath[flat.cbPath - 1] == '/' ? flat.cbPath - 1
                                                                                                 : flat.cbPath)))
            continue;
        if (pWalk->iFileLimit && dwLines >= (DWORD)pWalk->iFileLimit) {
            (flat.bFolder ? dwMoreDirs : dwMoreFiles)++;
            continue;
        }
        LIST_ArchiveFlatLine(pWalk, pchPath, flat.cbPath, flat.iNameKind, flat.qwSize, flat.bTime ? &flat.ftLocal : NULL);
        dwLines++;
    }
    if (dwMoreDirs + dwMoreFiles)
        CNT_WriteMoreLine(pWalk->pWriter, dwMoreDirs, dwMoreFiles);
    return dwLines + dwMoreDirs + dwMoreFiles;
}

static DWORD LIST_ArchiveFlatHeld(const LISTWALK *pWalk, ARCENUM *pEnum)
{
    LISTARCHIVE held = LISTARCHIVE();
    ZeroMemory(&held.Tree.Root, sizeof(held.Tree.Root));
    held.bTree = 0;
    while (const ARCENTRY *pEntry = ARCENUM_Next(pEnum))
        if (!LIST_IsLeftOutEntry(pWalk, pEntry, 0))
            LIST_GatherEntry(&held, pEntry);
    return LIST_WriteFlat(pWalk, &held);
}

void LIST_WriteGathered(const LISTWALK *pWalk, LISTARCHIVE *pArchive, int iStep)
{
    const LISTOPTIONS *pOpt = pWalk->pOptions;
    const LISTWRITER *pWriter = pWalk->pWriter;
    if (pArchive->bUnreadable)
        pWriter->pfnMark(pWriter->pCtx, LIST_MARK_ARCHIVE_UNREADABLE);
    if (pArchive->bDamaged)
        pWriter->pfnMark(pWriter->pCtx, LIST_MARK_ARCHIVE_DAMAGED);
    if (pArchive->bEncrypted && pArchive->bTree)
        pWriter->pfnMark(pWriter->pCtx, LIST_MARK_ARCHIVE_ENCRYPTED);
    pWriter->pfnEnter(pWriter->pCtx, iStep, NULL);
    DWORD dwLines = pArchive->bTree ? ARCTREE_Write(&pArchive->Tree, pWriter, pOpt->FileInfo, pOpt->FileSize,
                                                    (DWORD)pWalk->iFileLimit)
                                    : LIST_WriteFlat(pWalk, pArchive);
    if (pArchive->bEncrypted && !pArchive->bTree)
        pWriter->pfnMark(pWriter->pCtx, LIST_MARK_ARCHIVE_ENCRYPTED);
    pWriter->pfnLeave(pWriter->pCtx);
    LIST_PostCount(pWalk, (LONG)dwLines);
    LIST_FreeGathered(pArchive);
}
