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

static int LIST_IsAborted(const LISTARCCTX *pCtx)
{
    return pCtx->pbAbort && *pCtx->pbAbort;
}

// An archive's entries did not fit in memory: the run fails, and none of
// them is listed below its line.
static void LIST_ArcOutOfMemory(const LISTARCCTX *pCtx)
{
    if (pCtx->pfnOutOfMemory)
        pCtx->pfnOutOfMemory(pCtx->pCountCtx);
}

static void LIST_CountLines(const LISTARCCTX *pCtx, DWORD dwLines)
{
    if (pCtx->pfnCount)
        pCtx->pfnCount(pCtx->pCountCtx, (LONG)dwLines);
}

int LIST_EnabledArcType(const LISTARCCTX *pCtx, const std::wstring &sPath)
{
    return LIST_ArcTypeIn(pCtx->pOptions->ArchiveMask, sPath);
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

// One flat line; pftLocal null for an entry without a valid time, whose
// date column stands empty when bNoTime (the entry stores none) and is the
// zero date otherwise.
static void LIST_ArchiveFlatLine(const LISTARCCTX *pCtx, const char *pchPath, size_t cbPath, int iNameKind,
                                 ULONGLONG qwSize, const FILETIME *pftLocal, int bNoTime)
{
    const LISTOPTIONS *pOpt = pCtx->pOptions;
    LISTLINE line = {};
    line.Name.pv = pchPath;
    line.Name.cch = (int)cbPath;
    line.Name.iKind = iNameKind == ARC_NAME_UTF8 ? LIST_TEXT_UTF8 : LIST_TEXT_CP932;
    SYSTEMTIME st;
    if (pOpt->FileInfo && bNoTime) {
        line.bDateEmpty = 1;
    } else if (pOpt->FileInfo) {
        ZeroMemory(&st, sizeof(st));
        if (pftLocal)
            FileTimeToSystemTime(pftLocal, &st);
        line.pstDate = &st;
    }
    line.bSize = pOpt->FileSize;
    line.qwSize = qwSize;
    pCtx->pWriter->pfnLine(pCtx->pWriter->pCtx, &line);
}

static void LIST_EntryFlatLine(const LISTARCCTX *pCtx, const ARCENTRY *pEntry)
{
    FILETIME ft;
    int bTime = ARCENUM_LocalTime(pEntry, &ft);
    LIST_ArchiveFlatLine(pCtx, pEntry->szPath, strlen(pEntry->szPath), pEntry->iNameKind, pEntry->qwSize,
                         bTime ? &ft : NULL, pEntry->iTimeKind == ARC_TIME_NONE);
}

// An entry that stores no time has none in the tree; one whose time is not
// valid keeps a zero time. The entry's node; std::bad_alloc when memory ran
// out, so that no tree with entries missing is ever listed.
static ArchiveNode *LIST_AddToTree(ARCTREE *pTree, const ARCENTRY *pEntry)
{
    FILETIME ft = {};
    ARCENUM_LocalTime(pEntry, &ft);
    ArchiveNode *pNode = ARCTREE_Add(pTree, pEntry->szPath, strlen(pEntry->szPath), pEntry->iNameKind == ARC_NAME_UTF8,
                                     pEntry->bDirectory, pEntry->iTimeKind == ARC_TIME_NONE ? NULL : &ft,
                                     pEntry->qwSize);
    if (!pNode)
        throw std::bad_alloc();
    return pNode;
}

// The exclude list holds inside archives too: an entry is left out when a
// component of its path matches, as a directory is left out with all below it.
static std::wstring LIST_EntryPath(const ARCENTRY *pEntry)
{
    return pEntry->iNameKind == ARC_NAME_UTF8 ? TEXT_FromUtf8(pEntry->szPath) : TEXT_FromCp932(pEntry->szPath);
}

static int LIST_IsExcludedEntry(const LISTARCCTX *pCtx, const ARCENTRY *pEntry)
{
    if (!pCtx->psExclude || pCtx->psExclude->empty())
        return 0;
    std::wstring sPath = LIST_EntryPath(pEntry);
    for (size_t i = 0; i <= sPath.size();) {
        size_t iEnd = sPath.find(L'/', i);
        if (iEnd == std::wstring::npos)
            iEnd = sPath.size();
        std::wstring sName = sPath.substr(i, iEnd - i);
        if (!sName.empty() && sName != L"." && sName != L".." &&
            FDX_MatchesList(sName.c_str(), pCtx->psExclude->c_str()))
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
static int LIST_IsOutOfBoundsEntry(const LISTARCCTX *pCtx, const ARCENTRY *pEntry)
{
    const FDXQUERY *pQuery = pCtx->pQuery;
    if (!pQuery || !pQuery->bBounded || LIST_IsFolderEntry(pEntry))
        return 0;
    if (pEntry->qwSize < pQuery->qwMinSize || pEntry->qwSize > pQuery->qwMaxSize)
        return 1;
    if (!pCtx->qwNewerLocal && !pCtx->qwOlderLocal)
        return 0;
    FILETIME ft;
    if (!ARCENUM_LocalTime(pEntry, &ft))
        return 1;
    ULONGLONG qwWrite = ((ULONGLONG)ft.dwHighDateTime << 32) | ft.dwLowDateTime;
    return (pCtx->qwNewerLocal && qwWrite < pCtx->qwNewerLocal) ||
           (pCtx->qwOlderLocal && qwWrite >= pCtx->qwOlderLocal);
}

// bTree: the entry goes into the path tree, where pruning leaves out the
// folders' own entries, so that a folder is there only as the path of an
// entry kept below it.
static int LIST_IsLeftOutEntry(const LISTARCCTX *pCtx, const ARCENTRY *pEntry, int bTree)
{
    if (bTree && pCtx->bPrune && LIST_IsFolderEntry(pEntry))
        return 1;
    return LIST_IsExcludedEntry(pCtx, pEntry) || LIST_IsOutOfBoundsEntry(pCtx, pEntry);
}

// The archive type of an entry that is an archive to list below its line; 0: none.
static int LIST_InnerType(const LISTARCCTX *pCtx, const ARCENTRY *pEntry)
{
    if (!pCtx->bNested || LIST_IsFolderEntry(pEntry))
        return 0;
    return LIST_ArcTypeIn(pCtx->pOptions->ArchiveMask, LIST_EntryPath(pEntry));
}

// Takes qw bytes of the listing's budget for inner archives; 0 when more
// than is left (nothing taken then). Bytes decoded only on the way to data
// are added afterwards; the reader goes no further than the budget leaves.
static int LIST_TakeNestedBytes(const LISTARCCTX *pCtx, ULONGLONG qw)
{
    ULONGLONG *pqw = pCtx->pqwNestedBytes;
    if (!pqw)
        return 1;
    if (*pqw > LIST_NESTED_RUN || qw > LIST_NESTED_RUN - *pqw)
        return 0;
    *pqw += qw;
    return 1;
}

// The data of the entry the enumeration stands at, into *pab: -1, or the
// mark that tells why the inner archive is not opened. qwHeld: the bytes the
// archives around it hold.
static int LIST_ReadInner(const LISTARCCTX *pCtx, ARCENUM *pEnum, const ARCENTRY *pEntry, int iLevel,
                          ULONGLONG qwHeld, std::vector<uint8_t> *pab)
{
    if (iLevel > LIST_NESTED_LEVELS)
        return LIST_MARK_NESTED_LIMIT;
    if (pEntry->qwSize > LIST_NESTED_HELD - qwHeld)
        return LIST_MARK_NESTED_TOO_LARGE;
    if (pEntry->bEncrypted)
        return LIST_MARK_NESTED_ENCRYPTED;
    if (!LIST_TakeNestedBytes(pCtx, pEntry->qwSize))
        return LIST_MARK_NESTED_LIMIT;
    try {
        pab->resize((size_t)pEntry->qwSize);
    } catch (const std::bad_alloc &) {
        return LIST_MARK_NESTED_TOO_LARGE;
    }
    // What was decoded to reach the data counts too; it is known only after.
    uint64_t qwPassed = ARCENUM_DataPassed(pEnum);
    int iData = ARCENUM_Data(pEnum, pab->data(), pab->size());
    if (pCtx->pqwNestedBytes)
        *pCtx->pqwNestedBytes += ARCENUM_DataPassed(pEnum) - qwPassed;
    switch (iData) {
    case ARC_DATA_OK:
        return -1;
    case ARC_DATA_ENCRYPTED:
        return LIST_MARK_NESTED_ENCRYPTED;
    case ARC_DATA_DAMAGED:
        return LIST_MARK_NESTED_DAMAGED;
    case ARC_DATA_TOO_LARGE:
        return LIST_MARK_NESTED_TOO_LARGE;
    case ARC_DATA_OVER_BUDGET:
        return LIST_MARK_NESTED_LIMIT;
    default:
        return LIST_MARK_NESTED_UNREACHABLE;
    }
}

// What decoding an archive may cost: a stop at the run's abort, and for an
// archive inside another (bInner) every byte decoded against the listing's
// budget; an archive's data read to list it as an inner one takes what the
// budget leaves.
static BYTEMETER LIST_Meter(const LISTARCCTX *pCtx, int bInner)
{
    return BYTEMETER{ .plAbort = pCtx->pbAbort, .pqwSpent = pCtx->pqwNestedBytes, .qwBudget = LIST_NESTED_RUN,
                      .bInner = bInner, .bRefused = 0 };
}

// The entry's last component in CP932, as a reader takes an archive's name.
static std::string LIST_EntryName(const ARCENTRY *pEntry)
{
    return TEXT_ToCp932(FILE_NamePart(LIST_EntryPath(pEntry).c_str()));
}

static DWORD LIST_ArchiveEntries(const LISTARCCTX *pCtx, ARCENUM *pEnum, ARCTREE *pTree, int iLevel,
                                 ULONGLONG qwHeld);
static DWORD LIST_ArchiveFlatHeld(const LISTARCCTX *pCtx, ARCENUM *pEnum);

// The inner archive of the entry the enumeration stands at, for the tree;
// std::bad_alloc when memory ran out.
static ARCINNER *LIST_InnerTree(const LISTARCCTX *pCtx, ARCENUM *pEnum, const ARCENTRY *pEntry, int iArcType,
                                int iLevel, ULONGLONG qwHeld)
{
    ARCINNER *pInner = ARCTREE_NewInner();
    if (!pInner)
        throw std::bad_alloc();
    std::vector<uint8_t> ab;
    int iMark = LIST_ReadInner(pCtx, pEnum, pEntry, iLevel, qwHeld, &ab);
    if (iMark >= 0) {
        pInner->aiMark[0] = iMark;
        return pInner;
    }
    ARCENUM inner;
    BYTEMETER meter = LIST_Meter(pCtx, 1);
    ARCENUM_OpenMemory(&inner, iArcType, ab.data(), ab.size(), LIST_EntryName(pEntry).c_str(), &meter);
    pInner->bOpened = 1;
    if (!ARCENUM_IsOpen(&inner))
        pInner->aiMark[0] = LIST_MARK_ARCHIVE_UNREADABLE;
    try {
        LIST_ArchiveEntries(pCtx, &inner, &pInner->Tree, iLevel, qwHeld + ab.size());
    } catch (const std::bad_alloc &) {
        ARCENUM_Close(&inner);
        ARCTREE_FreeInner(pInner);
        throw;
    }
    if (ARCENUM_IsDamaged(&inner))
        pInner->aiMark[0] = LIST_MARK_ARCHIVE_DAMAGED;
    if (ARCENUM_IsEncrypted(&inner))
        pInner->aiMark[0] = LIST_MARK_ARCHIVE_ENCRYPTED;
    if (meter.bRefused)
        pInner->aiMark[0] = LIST_MARK_NESTED_LIMIT;
    ARCENUM_Close(&inner);
    return pInner;
}

// The inner archive of the entry the enumeration stands at, as flat lines
// below the entry's line, which was written last. The number of lines.
static DWORD LIST_InnerFlat(const LISTARCCTX *pCtx, ARCENUM *pEnum, const ARCENTRY *pEntry, int iArcType,
                            int iLevel, ULONGLONG qwHeld)
{
    const LISTWRITER *pWriter = pCtx->pWriter;
    std::vector<uint8_t> ab;
    int iMark = LIST_ReadInner(pCtx, pEnum, pEntry, iLevel, qwHeld, &ab);
    if (iMark >= 0) {
        pWriter->pfnMark(pWriter->pCtx, iMark);
        return 0;
    }
    ARCENUM inner;
    BYTEMETER meter = LIST_Meter(pCtx, 1);
    ARCENUM_OpenMemory(&inner, iArcType, ab.data(), ab.size(), LIST_EntryName(pEntry).c_str(), &meter);
    pWriter->pfnEnter(pWriter->pCtx, LIST_STEP_BELOW_MID, NULL);
    DWORD dwLines;
    try {
        dwLines = LIST_ArchiveEntries(pCtx, &inner, NULL, iLevel, qwHeld + ab.size());
    } catch (const std::bad_alloc &) {
        ARCENUM_Close(&inner);
        pWriter->pfnLeave(pWriter->pCtx);
        throw;
    }
    if (ARCENUM_IsEncrypted(&inner))
        pWriter->pfnMark(pWriter->pCtx, LIST_MARK_ARCHIVE_ENCRYPTED);
    if (meter.bRefused)
        pWriter->pfnMark(pWriter->pCtx, LIST_MARK_NESTED_LIMIT);
    ARCENUM_Close(&inner);
    pWriter->pfnLeave(pWriter->pCtx);
    return dwLines;
}

// Reads every entry of the open archive, iLevel levels below the file's own
// (0): flat lines are written at once (held until all are read while
// pruning or a file limit needs what comes after them, and then without the
// archives inside), tree entries gathered; an entry that is an archive is
// listed below its line when nesting is on. The entries of the flat lines;
// std::bad_alloc when memory runs out.
static DWORD LIST_ArchiveEntries(const LISTARCCTX *pCtx, ARCENUM *pEnum, ARCTREE *pTree, int iLevel,
                                 ULONGLONG qwHeld)
{
    if (!pTree && (pCtx->bPrune || pCtx->iFileLimit))
        return LIST_ArchiveFlatHeld(pCtx, pEnum);
    DWORD dwLines = 0;
    while (const ARCENTRY *pEntry = ARCENUM_Next(pEnum)) {
        if (LIST_IsLeftOutEntry(pCtx, pEntry, pTree != NULL))
            continue;
        int iInnerType = LIST_InnerType(pCtx, pEntry);
        if (pTree) {
            ArchiveNode *pNode = LIST_AddToTree(pTree, pEntry);
            if (iInnerType)
                pNode->pInner = LIST_InnerTree(pCtx, pEnum, pEntry, iInnerType, iLevel + 1, qwHeld);
        } else {
            LIST_EntryFlatLine(pCtx, pEntry);
            dwLines++;
            if (iInnerType)
                dwLines += LIST_InnerFlat(pCtx, pEnum, pEntry, iInnerType, iLevel + 1, qwHeld);
        }
    }
    return dwLines;
}

void LIST_Archive(const LISTARCCTX *pCtx, const std::wstring &sPath, const std::wstring &sOpenPath, int iStep)
{
    LIST_ArchiveOfType(pCtx, LIST_EnabledArcType(pCtx, sPath), sPath, sOpenPath, iStep);
}

void LIST_ArchiveOfType(const LISTARCCTX *pCtx, int iArcType, const std::wstring &sPath, const std::wstring &sOpenPath,
                        int iStep)
{
    ARCENUM e;
    BYTEMETER meter = LIST_Meter(pCtx, 0);
    if (iArcType == 0 || !ARCENUM_Open(&e, pCtx->pLibs, iArcType, sPath, sOpenPath, &meter))
        return;
    const LISTOPTIONS *pOpt = pCtx->pOptions;
    const LISTWRITER *pWriter = pCtx->pWriter;
    ARCTREE tree;
    ZeroMemory(&tree.Root, sizeof(tree.Root));
    ARCTREE *pTree = pOpt->FileListMode == 0 ? &tree : NULL;
    if (!ARCENUM_IsOpen(&e))
        pWriter->pfnMark(pWriter->pCtx, LIST_MARK_ARCHIVE_UNREADABLE);
    DWORD dwLines = 0;
    int bOpen = 1, bEntered = 0;
    try {
        if (pTree) {
            // The whole archive is read before its first line, so whether it
            // ended on damage is known while its own line is still the last.
            LIST_ArchiveEntries(pCtx, &e, pTree, 0, 0);
            if (ARCENUM_IsDamaged(&e))
                pWriter->pfnMark(pWriter->pCtx, LIST_MARK_ARCHIVE_DAMAGED);
            if (ARCENUM_IsEncrypted(&e))
                pWriter->pfnMark(pWriter->pCtx, LIST_MARK_ARCHIVE_ENCRYPTED);
            ARCENUM_Close(&e);
            bOpen = 0;
            pWriter->pfnEnter(pWriter->pCtx, iStep, NULL);
            bEntered = 1;
            dwLines = ARCTREE_Write(pTree, pWriter, pOpt->FileInfo, pOpt->FileSize, (DWORD)pCtx->iFileLimit);
        } else {
            // Flat lines go only to the text layouts, which show no marks but
            // encrypted headers; those end the reading before any entry.
            pWriter->pfnEnter(pWriter->pCtx, iStep, NULL);
            bEntered = 1;
            dwLines = LIST_ArchiveEntries(pCtx, &e, NULL, 0, 0);
            if (ARCENUM_IsEncrypted(&e))
                pWriter->pfnMark(pWriter->pCtx, LIST_MARK_ARCHIVE_ENCRYPTED);
        }
    } catch (const std::bad_alloc &) {
        LIST_ArcOutOfMemory(pCtx);
    }
    if (bOpen)
        ARCENUM_Close(&e);
    if (pTree)
        ARCTREE_Clear(pTree);
    if (bEntered)
        pWriter->pfnLeave(pWriter->pCtx);
    LIST_CountLines(pCtx, dwLines);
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
    int       bNoTime;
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
    flat.bNoTime = pEntry->iTimeKind == ARC_TIME_NONE;
    flat.bFolder = LIST_IsFolderEntry(pEntry);
    pArchive->sPool.append(pEntry->szPath, flat.cbPath);
    pArchive->aFlat.push_back(flat);
}

LISTARCHIVE *LIST_GatherArchive(const LISTARCCTX *pCtx, const std::wstring &sPath, const std::wstring &sOpenPath,
                                DWORD *pdwWeight)
{
    *pdwWeight = 0;
    int iArcType = LIST_EnabledArcType(pCtx, sPath);
    ARCENUM e;
    BYTEMETER meter = LIST_Meter(pCtx, 0);
    if (iArcType == 0 || !ARCENUM_OpenBuiltin(&e, iArcType, sPath, sOpenPath, &meter))
        return NULL;
    LISTARCHIVE *pArchive = new (std::nothrow) LISTARCHIVE();
    if (pArchive) {
        ZeroMemory(&pArchive->Tree.Root, sizeof(pArchive->Tree.Root));
        pArchive->bTree = pCtx->pOptions->FileListMode == 0;
        pArchive->bUnreadable = !ARCENUM_IsOpen(&e);
        try {
            const ARCENTRY *pEntry;
            while (!LIST_IsAborted(pCtx) && (pEntry = ARCENUM_Next(&e)) != NULL)
                if (!LIST_IsLeftOutEntry(pCtx, pEntry, pArchive->bTree))
                    LIST_GatherEntry(pArchive, pEntry);
            pArchive->bDamaged = ARCENUM_IsDamaged(&e);
            pArchive->bEncrypted = ARCENUM_IsEncrypted(&e);
        } catch (const std::bad_alloc &) {
            LIST_FreeGathered(pArchive);
            pArchive = NULL;
        }
    }
    ARCENUM_Close(&e);
    if (pArchive && LIST_IsAborted(pCtx)) {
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
static DWORD LIST_WriteFlat(const LISTARCCTX *pCtx, const LISTARCHIVE *pArchive)
{
    std::unordered_set<std::string> aHolding;
    if (pCtx->bPrune)
        aHolding = LIST_HoldingFolders(pArchive);
    DWORD dwLines = 0, dwMoreDirs = 0, dwMoreFiles = 0;
    for (const ARCFLATENTRY &flat : pArchive->aFlat) {
        const char *pchPath = pArchive->sPool.data() + flat.iPath;
        if (pCtx->bPrune && flat.bFolder &&
            !aHolding.count(std::string(pchPath, flat.cbPath && pchPath[flat.cbPath - 1] == '/' ? flat.cbPath - 1
                                                                                                 : flat.cbPath)))
            continue;
        if (pCtx->iFileLimit && dwLines >= (DWORD)pCtx->iFileLimit) {
            (flat.bFolder ? dwMoreDirs : dwMoreFiles)++;
            continue;
        }
        LIST_ArchiveFlatLine(pCtx, pchPath, flat.cbPath, flat.iNameKind, flat.qwSize, flat.bTime ? &flat.ftLocal : NULL,
                             flat.bNoTime);
        dwLines++;
    }
    if (dwMoreDirs + dwMoreFiles)
        CNT_WriteMoreLine(pCtx->pWriter, dwMoreDirs, dwMoreFiles);
    return dwLines + dwMoreDirs + dwMoreFiles;
}

static DWORD LIST_ArchiveFlatHeld(const LISTARCCTX *pCtx, ARCENUM *pEnum)
{
    LISTARCHIVE held = LISTARCHIVE();
    ZeroMemory(&held.Tree.Root, sizeof(held.Tree.Root));
    held.bTree = 0;
    while (const ARCENTRY *pEntry = ARCENUM_Next(pEnum))
        if (!LIST_IsLeftOutEntry(pCtx, pEntry, 0))
            LIST_GatherEntry(&held, pEntry);
    return LIST_WriteFlat(pCtx, &held);
}

void LIST_WriteGathered(const LISTARCCTX *pCtx, LISTARCHIVE *pArchive, int iStep)
{
    const LISTOPTIONS *pOpt = pCtx->pOptions;
    const LISTWRITER *pWriter = pCtx->pWriter;
    if (pArchive->bUnreadable)
        pWriter->pfnMark(pWriter->pCtx, LIST_MARK_ARCHIVE_UNREADABLE);
    if (pArchive->bDamaged)
        pWriter->pfnMark(pWriter->pCtx, LIST_MARK_ARCHIVE_DAMAGED);
    if (pArchive->bEncrypted && pArchive->bTree)
        pWriter->pfnMark(pWriter->pCtx, LIST_MARK_ARCHIVE_ENCRYPTED);
    pWriter->pfnEnter(pWriter->pCtx, iStep, NULL);
    DWORD dwLines = pArchive->bTree ? ARCTREE_Write(&pArchive->Tree, pWriter, pOpt->FileInfo, pOpt->FileSize,
                                                    (DWORD)pCtx->iFileLimit)
                                    : LIST_WriteFlat(pCtx, pArchive);
    if (pArchive->bEncrypted && !pArchive->bTree)
        pWriter->pfnMark(pWriter->pCtx, LIST_MARK_ARCHIVE_ENCRYPTED);
    pWriter->pfnLeave(pWriter->pCtx);
    LIST_CountLines(pCtx, dwLines);
    LIST_FreeGathered(pArchive);
}
