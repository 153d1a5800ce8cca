#include "engine/arclist.h"
#include "archive/arcenum.h"
#include "engine/arctree.h"
#include "engine/file.h"
#include "engine/text.h"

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

// Reads every entry of the open archive: flat lines are written at once, tree
// entries gathered. The number of flat lines.
static DWORD LIST_ArchiveEntries(const LISTWALK *pWalk, ARCENUM *pEnum, ARCTREE *pTree)
{
    DWORD dwLines = 0;
    ARCENTRY entry;
    while (ARCENUM_Next(pEnum, &entry)) {
        if (pTree) {
            FILETIME ft = {};
            ArchiveEntryInfo info = {};
            info.wDosDate = entry.wDosDate;
            info.wDosTime = entry.wDosTime;
            TIME_EntryToFileTime(&info, &ft);
            ARCTREE_Add(pTree, entry.pchPath, (size_t)entry.cbPath, entry.bUtf8, &ft, entry.qwSize);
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
