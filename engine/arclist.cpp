#include "engine/arclist.h"
#include "archive/arcenum.h"
#include "engine/arctree.h"
#include "engine/fdx.h"
#include "engine/file.h"
#include "engine/text.h"
#include <new>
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

static void LIST_ArchiveFlatLine(const LISTWALK *pWalk, const ARCENTRY *pEntry)
{
    const LISTOPTIONS *pOpt = pWalk->pOptions;
    LISTLINE line = {};
    line.Name.pv = pEntry->pchPath;
    line.Name.cch = pEntry->cbPath;
    line.Name.iKind = pEntry->bUtf8 ? LIST_TEXT_UTF8 : LIST_TEXT_CP932;
    SYSTEMTIME st;
    if (pOpt->FileInfo) {
        ZeroMemory(&st, sizeof(st));
        TIME_DosDateTimeToSystemTime(pEntry->wDosDate, pEntry->wDosTime, &st);
        line.pstDate = &st;
    }
    line.bSize = pOpt->FileSize;
    line.qwSize = pEntry->qwSize;
    pWalk->pWriter->pfnLine(pWalk->pWriter->pCtx, &line);
}

static void LIST_AddToTree(ARCTREE *pTree, const ARCENTRY *pEntry)
{
    FILETIME ft = {};
    ArchiveEntryInfo info = {};
    info.wDosDate = pEntry->wDosDate;
    info.wDosTime = pEntry->wDosTime;
    TIME_EntryToFileTime(&info, &ft);
    ARCTREE_Add(pTree, pEntry->pchPath, (size_t)pEntry->cbPath, pEntry->bUtf8, &ft, pEntry->qwSize);
}

// The exclude list holds inside archives too: an entry is left out when a
// component of its path matches, as a directory is left out with all below it.
static int LIST_IsExcludedEntry(const LISTWALK *pWalk, const ARCENTRY *pEntry)
{
    if (pWalk->sExclude.empty())
        return 0;
    std::wstring sPath = pEntry->bUtf8 ? TEXT_FromUtf8(pEntry->pchPath, pEntry->cbPath)
                                       : TEXT_FromCp932(pEntry->pchPath, pEntry->cbPath);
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

// Reads every entry of the open archive: flat lines are written at once, tree
// entries gathered. The number of flat lines.
static DWORD LIST_ArchiveEntries(const LISTWALK *pWalk, ARCENUM *pEnum, ARCTREE *pTree)
{
    DWORD dwLines = 0;
    ARCENTRY entry;
    while (ARCENUM_Next(pEnum, &entry)) {
        if (LIST_IsExcludedEntry(pWalk, &entry))
            continue;
        if (pTree) {
            LIST_AddToTree(pTree, &entry);
        } else {
            LIST_ArchiveFlatLine(pWalk, &entry);
            dwLines++;
        }
    }
    return dwLines;
}

void LIST_Archive(const LISTWALK *pWalk, const std::wstring &sPath, const std::wstring &sOpenPath, int iStep)
{
    int iArcType = LIST_EnabledArcType(pWalk, sPath);
    ARCENUM e;
    if (iArcType == 0 || !ARCENUM_Open(&e, iArcType, sPath, sOpenPath))
        return;
    const LISTOPTIONS *pOpt = pWalk->pOptions;
    const LISTWRITER *pWriter = pWalk->pWriter;
    ARCTREE tree;
    ZeroMemory(&tree.Root, sizeof(tree.Root));
    ARCTREE *pTree = pOpt->FileListMode == 0 ? &tree : NULL;
    if (!e.hArc)
        pWriter->pfnMark(pWriter->pCtx, LIST_MARK_ARCHIVE_UNREADABLE);
    pWriter->pfnEnter(pWriter->pCtx, iStep, NULL);
    DWORD dwLines = LIST_ArchiveEntries(pWalk, &e, pTree);
    ARCENUM_Close(&e);
    if (pTree) {
        dwLines = ARCTREE_Write(pTree, pWriter, pOpt->FileInfo, pOpt->FileSize);
        ARCTREE_Clear(pTree);
    }
    pWriter->pfnLeave(pWriter->pCtx);
    LIST_PostCount(pWalk, (LONG)dwLines);
}

int LIST_AheadArcMask(const LISTOPTIONS *pOptions)
{
    int iMask = 0;
    for (int iArcType = 1; iArcType < ARCDLL_TYPE_COUNT; iArcType++) {
        int iBit = 1 << (iArcType - 1);
        if ((pOptions->ArchiveMask & iBit) && !ARCDLL_HasLibrary(iArcType))
            iMask |= iBit;
    }
    return iMask;
}

// A flat entry gathered; its path sits in the archive's pool.
typedef struct ARCFLATENTRY {
    size_t    iPath;
    int       cbPath;
    int       bUtf8;
    ULONGLONG qwSize;
    WORD      wDosDate;
    WORD      wDosTime;
} ARCFLATENTRY;

// Its path tree for the tree form, its entries in archive order for the flat form.
struct LISTARCHIVE {
    DWORD                     dwEntries;
    int                       bUnreadable;   // it did not open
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
    ARCFLATENTRY flat = { pArchive->sPool.size(), pEntry->cbPath, pEntry->bUtf8, pEntry->qwSize, pEntry->wDosDate,
                          pEntry->wDosTime };
    pArchive->sPool.append(pEntry->pchPath, (size_t)pEntry->cbPath);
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
        pArchive->bUnreadable = !e.hArc;
        try {
            ARCENTRY entry;
            while (!pWalk->pRun->bAbort && ARCENUM_Next(&e, &entry))
                if (!LIST_IsExcludedEntry(pWalk, &entry))
                    LIST_GatherEntry(pArchive, &entry);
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

static DWORD LIST_WriteFlat(const LISTWALK *pWalk, const LISTARCHIVE *pArchive)
{
    for (const ARCFLATENTRY &flat : pArchive->aFlat) {
        ARCENTRY entry;
        entry.pchPath = pArchive->sPool.data() + flat.iPath;
        entry.cbPath = flat.cbPath;
        entry.bUtf8 = flat.bUtf8;
        entry.qwSize = flat.qwSize;
        entry.wDosDate = flat.wDosDate;
        entry.wDosTime = flat.wDosTime;
        LIST_ArchiveFlatLine(pWalk, &entry);
    }
    return (DWORD)pArchive->aFlat.size();
}

void LIST_WriteGathered(const LISTWALK *pWalk, LISTARCHIVE *pArchive, int iStep)
{
    const LISTOPTIONS *pOpt = pWalk->pOptions;
    const LISTWRITER *pWriter = pWalk->pWriter;
    if (pArchive->bUnreadable)
        pWriter->pfnMark(pWriter->pCtx, LIST_MARK_ARCHIVE_UNREADABLE);
    pWriter->pfnEnter(pWriter->pCtx, iStep, NULL);
    DWORD dwLines = pArchive->bTree ? ARCTREE_Write(&pArchive->Tree, pWriter, pOpt->FileInfo, pOpt->FileSize)
                                    : LIST_WriteFlat(pWalk, pArchive);
    pWriter->pfnLeave(pWriter->pCtx);
    LIST_PostCount(pWalk, (LONG)dwLines);
    LIST_FreeGathered(pArchive);
}
