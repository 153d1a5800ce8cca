#include "engine/arclist.h"
#include "archive/arcenum.h"
#include "engine/arctree.h"
#include "engine/file.h"
#include "engine/text.h"
#include <algorithm>
#include <new>
#include <vector>

int LIST_EnabledArcType(const LISTWALK *pWalk, const std::wstring &sPath)
{
    int iMask = pWalk->pOptions->ArchiveMask;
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

// Reads every entry of the open archive: flat lines are written at once, tree
// entries gathered. The number of flat lines.
static DWORD LIST_ArchiveEntries(const LISTWALK *pWalk, ARCENUM *pEnum, ARCTREE *pTree)
{
    DWORD dwLines = 0;
    ARCENTRY entry;
    while (ARCENUM_Next(pEnum, &entry)) {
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

// A flat entry gathered ahead; its path sits in the archive's pool.
typedef struct ARCFLATENTRY {
    size_t    iPath;
    int       cbPath;
    int       bUtf8;
    ULONGLONG qwSize;
    WORD      wDosDate;
    WORD      wDosTime;
} ARCFLATENTRY;

// One archive gathered ahead: its path tree for the tree form, its entries
// in archive order for the flat form.
typedef struct ARCREAD {
    DWORD                     dwIndex;   // of the archive among its directory's entries
    DWORD                     dwEntries;
    int                       bTree;
    ARCTREE                   Tree;
    std::vector<ARCFLATENTRY> aFlat;
    std::string               sPool;
} ARCREAD;

struct LISTARCHIVES {
    std::vector<ARCREAD *> aRead;   // by dwIndex, ascending
};

static void LIST_FreeRead(ARCREAD *pRead)
{
    ARCTREE_Clear(&pRead->Tree);
    delete pRead;
}

static void LIST_GatherEntry(ARCREAD *pRead, const ARCENTRY *pEntry)
{
    pRead->dwEntries++;
    if (pRead->bTree) {
        LIST_AddToTree(&pRead->Tree, pEntry);
        return;
    }
    ARCFLATENTRY flat = { pRead->sPool.size(), pEntry->cbPath, pEntry->bUtf8, pEntry->qwSize, pEntry->wDosDate,
                          pEntry->wDosTime };
    pRead->sPool.append(pEntry->pchPath, (size_t)pEntry->cbPath);
    pRead->aFlat.push_back(flat);
}

// All entries of one archive, by the program's own reader; null when the
// run is aborted meanwhile or memory runs out (the walk then reads it itself).
static ARCREAD *LIST_ReadArchive(const LISTWALK *pWalk, int iArcType, const std::wstring &sPath,
                                 const std::wstring &sOpenPath)
{
    ARCENUM e;
    if (!ARCENUM_OpenBuiltin(&e, iArcType, sPath, sOpenPath))
        return NULL;
    ARCREAD *pRead = new (std::nothrow) ARCREAD();
    if (pRead) {
        ZeroMemory(&pRead->Tree.Root, sizeof(pRead->Tree.Root));
        pRead->bTree = pWalk->pOptions->FileListMode == 0;
        try {
            ARCENTRY entry;
            while (!pWalk->pRun->bAbort && ARCENUM_Next(&e, &entry))
                LIST_GatherEntry(pRead, &entry);
        } catch (const std::bad_alloc &) {
            LIST_FreeRead(pRead);
            pRead = NULL;
        }
    }
    ARCENUM_Close(&e);
    if (pRead && pWalk->pRun->bAbort) {
        LIST_FreeRead(pRead);
        pRead = NULL;
    }
    return pRead;
}

static int LIST_AheadArcType(const LISTWALK *pWalk, const std::wstring &sName)
{
    int iArcType = LIST_EnabledArcType(pWalk, sName);
    return iArcType && (pWalk->iAheadArcMask & (1 << (iArcType - 1))) ? iArcType : 0;
}

LISTARCHIVES *LIST_ReadArchivesAhead(const LISTWALK *pWalk, const std::wstring &sShowDir,
                                     const std::wstring &sOpenDir, HANDLE hFind, DWORD dwCount, DWORD *pdwWeight)
{
    *pdwWeight = 0;
    LISTARCHIVES *pArchives = NULL;
    FDXENTRY entry;
    for (DWORD i = 0; i < dwCount && !pWalk->pRun->bAbort && FDX_EntryAt(hFind, i, &entry); i++) {
        if (FILE_IsDirectory(&entry))
            continue;
        const std::wstring sName(entry.pszName, entry.cchName);
        int iArcType = LIST_AheadArcType(pWalk, sName);
        if (!iArcType)
            continue;
        ARCREAD *pRead = LIST_ReadArchive(pWalk, iArcType, sShowDir + sName, sOpenDir + sName);
        if (!pRead)
            continue;
        pRead->dwIndex = i;
        if (!pArchives)
            pArchives = new (std::nothrow) LISTARCHIVES();
        try {
            if (!pArchives)
                throw std::bad_alloc();
            pArchives->aRead.push_back(pRead);
            *pdwWeight += pRead->dwEntries;
        } catch (const std::bad_alloc &) {
            LIST_FreeRead(pRead);
        }
    }
    return pArchives;
}

static DWORD LIST_WriteFlat(const LISTWALK *pWalk, const ARCREAD *pRead)
{
    for (const ARCFLATENTRY &flat : pRead->aFlat) {
        ARCENTRY entry;
        entry.pchPath = pRead->sPool.data() + flat.iPath;
        entry.cbPath = flat.cbPath;
        entry.bUtf8 = flat.bUtf8;
        entry.qwSize = flat.qwSize;
        entry.wDosDate = flat.wDosDate;
        entry.wDosTime = flat.wDosTime;
        LIST_ArchiveFlatLine(pWalk, &entry);
    }
    return (DWORD)pRead->aFlat.size();
}

int LIST_WriteArchiveAhead(const LISTWALK *pWalk, LISTARCHIVES *pArchives, DWORD dwIndex, int iStep)
{
    if (!pArchives)
        return 0;
    std::vector<ARCREAD *>::iterator it = std::lower_bound(
        pArchives->aRead.begin(), pArchives->aRead.end(), dwIndex,
        [](const ARCREAD *pRead, DWORD dw) { return pRead->dwIndex < dw; });
    if (it == pArchives->aRead.end() || (*it)->dwIndex != dwIndex)
        return 0;
    ARCREAD *pRead = *it;
    pArchives->aRead.erase(it);
    const LISTOPTIONS *pOpt = pWalk->pOptions;
    const LISTWRITER *pWriter = pWalk->pWriter;
    pWriter->pfnEnter(pWriter->pCtx, iStep, NULL);
    DWORD dwLines = pRead->bTree ? ARCTREE_Write(&pRead->Tree, pWriter, pOpt->FileInfo, pOpt->FileSize)
                                 : LIST_WriteFlat(pWalk, pRead);
    pWriter->pfnLeave(pWriter->pCtx);
    LIST_PostCount(pWalk, (LONG)dwLines);
    LIST_FreeRead(pRead);
    return 1;
}

void LIST_FreeArchives(LISTARCHIVES *pArchives)
{
    if (!pArchives)
        return;
    for (ARCREAD *pRead : pArchives->aRead)
        LIST_FreeRead(pRead);
    delete pArchives;
}
