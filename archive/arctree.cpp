#include "archive/arctree.h"
#include <stddef.h>
#include <string.h>
#include <string>
#include <string_view>
#include <unordered_map>
#include "archive/reader_util.h"
#include "engine/connectors.h"

// One path component. Children are chained in first-met order; the name is
// allocated with the node, as long as it is.
typedef struct ArchiveNode {
    struct ArchiveNode *pParent;
    struct ArchiveNode *pFirstChild;
    struct ArchiveNode *pLastChild;
    struct ArchiveNode *pNextSibling;
    DWORD    dwChildCount;
    FILETIME ftLastWriteTime;
    ULONGLONG qwFileSize;
    DWORD    cchFileName;
    char     cFileName[1];
} ArchiveNode;

// Children are found by (parent, name) in one table for the whole tree, so a
// lookup never walks the siblings; the name views point into the nodes.
typedef struct ARCKEY {
    const ArchiveNode *pParent;
    std::string_view   svName;
    bool operator==(const ARCKEY &o) const { return pParent == o.pParent && svName == o.svName; }
} ARCKEY;

typedef struct ARCKEYHASH {
    size_t operator()(const ARCKEY &k) const
    {
        return std::hash<std::string_view>()(k.svName) ^ ((uintptr_t)k.pParent * 0x9E3779B1u);
    }
} ARCKEYHASH;

typedef std::unordered_map<ARCKEY, ArchiveNode *, ARCKEYHASH> ARCINDEX;

static ArchiveNode ArchiveRoot;
static ARCINDEX    ArchiveIndex;

// The first "/" of the text, stepping over double-byte characters; null if none.
static const char *ARCTREE_FindSlash(const char *psz)
{
    while (*psz) {
        if (RDR_IsLeadByte((uint8_t)*psz) && psz[1])
            psz += 2;
        else if (*psz == '/')
            return psz;
        else
            psz++;
    }
    return NULL;
}

static ArchiveNode *ARCTREE_FindChild(const ArchiveNode *pNode, std::string_view svName)
{
    ARCINDEX::const_iterator it = ArchiveIndex.find(ARCKEY{ pNode, svName });
    return it == ArchiveIndex.end() ? NULL : it->second;
}

static void ARCTREE_FreeBlock(ArchiveNode *pNode)
{
    ZeroMemory(pNode, offsetof(ArchiveNode, cFileName) + pNode->cchFileName + 1);
    GlobalFree(pNode);
}

static int ARCTREE_Index(ArchiveNode *pChild)
{
    try {
        ArchiveIndex.emplace(ARCKEY{ pChild->pParent, std::string_view(pChild->cFileName, pChild->cchFileName) }, pChild);
    } catch (...) {
        return 0;
    }
    return 1;
}

static ArchiveNode *ARCTREE_NewChild(ArchiveNode *pNode, std::string_view svName)
{
    ArchiveNode *pChild = (ArchiveNode *)GlobalAlloc(GPTR, offsetof(ArchiveNode, cFileName) + svName.size() + 1);
    if (!pChild)
        return NULL;
    pChild->pParent = pNode;
    pChild->cchFileName = (DWORD)svName.size();
    memcpy(pChild->cFileName, svName.data(), svName.size());
    if (!ARCTREE_Index(pChild)) {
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

void ARCTREE_Add(const char *pszPath, const FILETIME *pft, ULONGLONG qwSize)
{
    ArchiveNode *pNode = &ArchiveRoot;
    const char *pszRest = pszPath;
    for (;;) {
        const char *pszSlash = ARCTREE_FindSlash(pszRest);
        std::string_view svName(pszRest, pszSlash ? (size_t)(pszSlash - pszRest) : strlen(pszRest));
        ArchiveNode *pChild = ARCTREE_FindChild(pNode, svName);
        if (!pChild)
            pChild = ARCTREE_NewChild(pNode, svName);
        if (!pChild)
            return;
        pNode = pChild;
        if (!pszSlash || pszSlash[1] == '\0')
            break;
        pszRest = pszSlash + 1;
    }
    pNode->ftLastWriteTime = *pft;
    pNode->qwFileSize = qwSize;
}

static void ARCTREE_AppendColumns(std::string &strLine, const ArchiveNode *pNode, int bDate, int bSize)
{
    char szColumn[48];
    if (bDate) {
        SYSTEMTIME st;
        ZeroMemory(&st, sizeof(st));
        FileTimeToSystemTime(&pNode->ftLastWriteTime, &st);
        wsprintfA(szColumn, "\t%04d/%02d/%02d %02d:%02d:%02d",
                  st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
        strLine += szColumn;
    }
    if (bSize) {
        snprintf(szColumn, sizeof(szColumn), "\t%llu", (unsigned long long)pNode->qwFileSize);
        strLine += szColumn;
    }
}

// strPrefix grows by one step per level and is given back as it came.
static void ARCTREE_WriteNode(const ArchiveNode *pNode, FILE *fp, std::string &strPrefix,
                              std::string &strLine, int bDate, int bSize, DWORD *pdwLines)
{
    for (const ArchiveNode *pChild = pNode->pFirstChild; pChild; pChild = pChild->pNextSibling) {
        BOOL bLast = (pChild->pNextSibling == NULL);
        strLine.assign(strPrefix);
        strLine += bLast ? LIST_CONNECT_LAST : LIST_CONNECT_MID;
        strLine.append(pChild->cFileName, pChild->cchFileName);
        if (pChild->dwChildCount == 0)
            ARCTREE_AppendColumns(strLine, pChild, bDate, bSize);
        strLine += '\n';
        fwrite(strLine.data(), 1, strLine.size(), fp);
        (*pdwLines)++;
        if (pChild->dwChildCount) {
            size_t cchPrefix = strPrefix.size();
            strPrefix += bLast ? LIST_STEP_LAST : LIST_STEP_MID;
            ARCTREE_WriteNode(pChild, fp, strPrefix, strLine, bDate, bSize, pdwLines);
            strPrefix.resize(cchPrefix);
        }
    }
}

// Out of memory for a longer prefix ends the writing; the lines written count.
DWORD ARCTREE_Write(FILE *fp, const char *pszPrefix, int bDate, int bSize)
{
    DWORD dwLines = 0;
    try {
        std::string strPrefix(pszPrefix);
        std::string strLine;
        ARCTREE_WriteNode(&ArchiveRoot, fp, strPrefix, strLine, bDate, bSize, &dwLines);
    } catch (...) {
    }
    return dwLines;
}

static void ARCTREE_FreeNode(ArchiveNode *pNode)
{
    ArchiveNode *pChild = pNode->pFirstChild;
    while (pChild) {
        ArchiveNode *pNext = pChild->pNextSibling;
        ARCTREE_FreeNode(pChild);
        pChild = pNext;
    }
    ARCTREE_FreeBlock(pNode);
}

void ARCTREE_Clear(void)
{
    ArchiveNode *pChild = ArchiveRoot.pFirstChild;
    while (pChild) {
        ArchiveNode *pNext = pChild->pNextSibling;
        ARCTREE_FreeNode(pChild);
        pChild = pNext;
    }
    ARCINDEX().swap(ArchiveIndex);
    ZeroMemory(&ArchiveRoot, sizeof(ArchiveRoot));
}
