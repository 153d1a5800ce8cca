#include "engine/arctree.h"
#include <stddef.h>
#include <string.h>
#include <new>
#include "archive/reader_util.h"
#include "engine/counts.h"

// The first "/" from pch up to pchEnd, stepping over CP932 double-byte
// characters (UTF-8 has no "/" inside a character); pchEnd if none.
static const char *ARCTREE_FindSlash(const char *pch, const char *pchEnd, int bUtf8)
{
    while (pch < pchEnd) {
        if (*pch == '/')
            return pch;
        pch += bUtf8 ? 1 : RDR_Cp932CharSize(pch, (size_t)(pchEnd - pch));
    }
    return pchEnd;
}

static ArchiveNode *ARCTREE_FindChild(const ARCTREE *pTree, const ArchiveNode *pNode, std::string_view svName)
{
    auto it = pTree->Index.find(ARCKEY{ pNode, svName });
    return it == pTree->Index.end() ? NULL : it->second;
}

static void ARCTREE_FreeBlock(ArchiveNode *pNode)
{
    ZeroMemory(pNode, offsetof(ArchiveNode, cFileName) + pNode->cchFileName + 1);
    GlobalFree(pNode);
}

static int ARCTREE_Index(ARCTREE *pTree, ArchiveNode *pChild)
{
    try {
        pTree->Index.emplace(ARCKEY{ pChild->pParent, std::string_view(pChild->cFileName, pChild->cchFileName) }, pChild);
    } catch (...) {
        return 0;
    }
    return 1;
}

static ArchiveNode *ARCTREE_NewChild(ARCTREE *pTree, ArchiveNode *pNode, std::string_view svName, int bUtf8)
{
    ArchiveNode *pChild = (ArchiveNode *)GlobalAlloc(GPTR, offsetof(ArchiveNode, cFileName) + svName.size() + 1);
    if (!pChild)
        return NULL;
    pChild->pParent = pNode;
    pChild->bUtf8 = bUtf8;
    pChild->cchFileName = (DWORD)svName.size();
    memcpy(pChild->cFileName, svName.data(), svName.size());
    if (!ARCTREE_Index(pTree, pChild)) {
        ARCTREE_FreeBlock(pChild);
        return NULL;
    }
    if (pNode->pLastChild)
        pNode->pLastChild->pNextSibling = pChild;
    else
        pNode->pFirstChild = pChild;
    pNode->pLastChild = pChild;
    pNode->dwChildCount++;
    return pChild;
}

ArchiveNode *ARCTREE_Add(ARCTREE *pTree, const char *pchPath, size_t cbPath, int bUtf8, int bDir,
                         const FILETIME *pft, ULONGLONG qwSize)
{
    ArchiveNode *pNode = &pTree->Root;
    const char *pchRest = pchPath, *pchEnd = pchPath + cbPath;
    for (;;) {
        const char *pchSlash = ARCTREE_FindSlash(pchRest, pchEnd, bUtf8);
        std::string_view svName(pchRest, (size_t)(pchSlash - pchRest));
        ArchiveNode *pChild = ARCTREE_FindChild(pTree, pNode, svName);
        if (!pChild)
            pChild = ARCTREE_NewChild(pTree, pNode, svName, bUtf8);
        if (!pChild)
            return NULL;
        pNode = pChild;
        if (pchSlash == pchEnd || pchSlash + 1 == pchEnd)
            break;
        pchRest = pchSlash + 1;
    }
    pNode->bNoTime = pft == NULL;
    if (pft)
        pNode->ftLastWriteTime = *pft;
    pNode->qwFileSize = qwSize;
    pNode->bDirectory = bDir;
    ARCTREE_FreeInner(pNode->pInner);
    pNode->pInner = NULL;
    return pNode;
}

ARCINNER *ARCTREE_NewInner(void)
{
    ARCINNER *pInner = new (std::nothrow) ARCINNER();
    if (!pInner)
        return NULL;
    pInner->aiMark[0] = pInner->aiMark[1] = -1;
    ZeroMemory(&pInner->Tree.Root, sizeof(pInner->Tree.Root));
    return pInner;
}

void ARCTREE_FreeInner(ARCINNER *pInner)
{
    if (!pInner)
        return;
    ARCTREE_Clear(&pInner->Tree);
    delete pInner;
}

static int ARCTREE_IsDirectory(const ArchiveNode *pNode)
{
    return pNode->dwChildCount != 0 || pNode->bDirectory;
}

// The nodes from pChild on, past the limit: told in one line.
static void ARCTREE_WriteMore(const ArchiveNode *pChild, const LISTWRITER *pWriter, DWORD *pdwLines)
{
    DWORD dwDirs = 0, dwFiles = 0;
    for (; pChild; pChild = pChild->pNextSibling)
        (ARCTREE_IsDirectory(pChild) ? dwDirs : dwFiles)++;
    CNT_WriteMoreLine(pWriter, dwDirs, dwFiles);
    *pdwLines += dwDirs + dwFiles;
}

static void ARCTREE_WriteNode(const ArchiveNode *pNode, const LISTWRITER *pWriter, int bDate, int bSize,
                              DWORD dwLimit, DWORD *pdwLines)
{
    DWORD dwListed = 0;
    for (const ArchiveNode *pChild = pNode->pFirstChild; pChild; pChild = pChild->pNextSibling) {
        if (dwLimit && dwListed++ == dwLimit) {
            ARCTREE_WriteMore(pChild, pWriter, pdwLines);
            return;
        }
        LISTLINE line = {};
        line.Name.pv = pChild->cFileName;
        line.Name.cch = (int)pChild->cchFileName;
        line.Name.iKind = pChild->bUtf8 ? LIST_TEXT_UTF8 : LIST_TEXT_CP932;
        line.bLast = pChild->pNextSibling == NULL;
        line.bDir = ARCTREE_IsDirectory(pChild);
        SYSTEMTIME st;
        // A directory an entry stored keeps that entry's date; one that only
        // its entries' paths name has none.
        int bLeaf = pChild->dwChildCount == 0;
        if (bDate && (bLeaf || pChild->bDirectory)) {
            if (pChild->bNoTime) {
                line.bDateEmpty = 1;
            } else {
                ZeroMemory(&st, sizeof(st));
                FileTimeToSystemTime(&pChild->ftLastWriteTime, &st);
                line.pstDate = &st;
            }
        }
        if (bLeaf) {
            line.bSize = bSize;
            line.qwSize = pChild->qwFileSize;
        }
        pWriter->pfnLine(pWriter->pCtx, &line);
        (*pdwLines)++;
        const ARCINNER *pInner = line.bDir ? NULL : pChild->pInner;
        if (pInner) {
            for (int iMark : pInner->aiMark)
                if (iMark >= 0)
                    pWriter->pfnMark(pWriter->pCtx, iMark);
        }
        if (pInner && pInner->bOpened) {
            pWriter->pfnEnter(pWriter->pCtx, line.bLast ? LIST_STEP_BELOW_LAST : LIST_STEP_BELOW_MID, NULL);
            ARCTREE_WriteNode(&pInner->Tree.Root, pWriter, bDate, bSize, dwLimit, pdwLines);
            pWriter->pfnLeave(pWriter->pCtx);
        }
        if (line.bDir) {
            pWriter->pfnEnter(pWriter->pCtx, line.bLast ? LIST_STEP_BELOW_LAST : LIST_STEP_BELOW_MID, NULL);
            ARCTREE_WriteNode(pChild, pWriter, bDate, bSize, dwLimit, pdwLines);
            pWriter->pfnLeave(pWriter->pCtx);
        }
    }
}

// Out of memory in the writer ends the writing; the lines written count.
DWORD ARCTREE_Write(const ARCTREE *pTree, const LISTWRITER *pWriter, int bDate, int bSize, DWORD dwLimit)
{
    DWORD dwLines = 0;
    try {
        ARCTREE_WriteNode(&pTree->Root, pWriter, bDate, bSize, dwLimit, &dwLines);
    } catch (...) {
    }
    return dwLines;
}

static void ARCTREE_FreeNode(ArchiveNode *pNode)
{
    ARCTREE_FreeInner(pNode->pInner);
    ArchiveNode *pChild = pNode->pFirstChild;
    while (pChild) {
        ArchiveNode *pNext = pChild->pNextSibling;
        ARCTREE_FreeNode(pChild);
        pChild = pNext;
    }
    ARCTREE_FreeBlock(pNode);
}

void ARCTREE_Clear(ARCTREE *pTree)
{
    ArchiveNode *pChild = pTree->Root.pFirstChild;
    while (pChild) {
        ArchiveNode *pNext = pChild->pNextSibling;
        ARCTREE_FreeNode(pChild);
        pChild = pNext;
    }
    decltype(pTree->Index)().swap(pTree->Index);
    ZeroMemory(&pTree->Root, sizeof(pTree->Root));
}
