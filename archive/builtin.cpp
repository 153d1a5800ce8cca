#include "archive/builtin.h"
#include <string.h>

#define BUILTIN_MAGIC      0x6E697462u   // "btin": a handle of ours
#define BUILTIN_CACHE_SIZE 65536
#define BUILTIN_READ_CHUNK (1u << 30)

// The readers ask for many small pieces (headers, records); a window of the
// file's bytes keeps each of them from being a system call of its own.
typedef struct FILESOURCE {
    HANDLE   hFile;
    uint64_t qwCacheStart;
    DWORD    cbCache;
    BYTE     abCache[BUILTIN_CACHE_SIZE];
} FILESOURCE;

typedef struct BUILTINARC {
    DWORD         dwMagic;
    const READER *pReader;
    void         *pState;
    BOOL          bStarted;     // entries were taken since the reader was opened
    BOOL          bHaveEntry;   // entry is the one the last find-first or find-next gave
    READERENTRY   entry;
    char         *pszArchive;   // for a reader opened afresh by find-first
    BYTESOURCE    src;
    FILESOURCE    file;
} BUILTINARC;

static const READER *BUILTIN_Reader(int iArcType)
{
    switch (iArcType) {
    case 1: return &LZH_Reader;
    case 2: return &ZIP_Reader;
    case 3: return &TAR_Reader;
    default: return NULL;
    }
}

static size_t BUILTIN_ReadFile(HANDLE hFile, uint64_t qwOffset, void *pBuf, size_t cb)
{
    size_t cbDone = 0;
    while (cbDone < cb) {
        DWORD cbAsk = (DWORD)((cb - cbDone < BUILTIN_READ_CHUNK) ? cb - cbDone : BUILTIN_READ_CHUNK);
        uint64_t qwAt = qwOffset + cbDone;
        OVERLAPPED ov;
        ZeroMemory(&ov, sizeof(ov));
        ov.Offset = (DWORD)qwAt;
        ov.OffsetHigh = (DWORD)(qwAt >> 32);
        DWORD cbRead = 0;
        if (!ReadFile(hFile, (BYTE *)pBuf + cbDone, cbAsk, &cbRead, &ov) || cbRead == 0)
            break;
        cbDone += cbRead;
    }
    return cbDone;
}

static size_t BUILTIN_ReadAt(void *pCtx, uint64_t qwOffset, void *pBuf, size_t cb)
{
    FILESOURCE *pFile = (FILESOURCE *)pCtx;
    if (cb >= BUILTIN_CACHE_SIZE)
        return BUILTIN_ReadFile(pFile->hFile, qwOffset, pBuf, cb);
    BOOL bHit = qwOffset >= pFile->qwCacheStart &&
                qwOffset - pFile->qwCacheStart + cb <= pFile->cbCache;
    if (!bHit) {
        pFile->qwCacheStart = qwOffset;
        pFile->cbCache = (DWORD)BUILTIN_ReadFile(pFile->hFile, qwOffset, pFile->abCache, BUILTIN_CACHE_SIZE);
    }
    if (qwOffset - pFile->qwCacheStart >= pFile->cbCache)
        return 0;
    size_t cbHave = pFile->cbCache - (size_t)(qwOffset - pFile->qwCacheStart);
    size_t cbCopy = cb < cbHave ? cb : cbHave;
    memcpy(pBuf, pFile->abCache + (qwOffset - pFile->qwCacheStart), cbCopy);
    return cbCopy;
}

static void BUILTIN_Free(BUILTINARC *pArc)
{
    if (pArc->pState)
        pArc->pReader->pfnClose(pArc->pState);
    if (pArc->file.hFile != INVALID_HANDLE_VALUE)
        CloseHandle(pArc->file.hFile);
    if (pArc->pszArchive) {
        ZeroMemory(pArc->pszArchive, lstrlenA(pArc->pszArchive));
        GlobalFree(pArc->pszArchive);
    }
    ZeroMemory(pArc, sizeof(*pArc));
    GlobalFree(pArc);
}

static char *BUILTIN_CopyText(const char *psz)
{
    int cb = lstrlenA(psz) + 1;
    char *pszCopy = (char *)GlobalAlloc(GPTR, cb);
    if (pszCopy)
        memcpy(pszCopy, psz, cb);
    return pszCopy;
}

// The file by its CP932 name, or by its wide one when pszWide is given.
static int BUILTIN_OpenFile(BUILTINARC *pArc, const char *pszArchive, const WCHAR *pszWide)
{
    const DWORD dwShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    pArc->file.hFile = pszWide ? CreateFileW(pszWide, GENERIC_READ, dwShare, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL)
                               : CreateFileA(pszArchive, GENERIC_READ, dwShare, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (pArc->file.hFile == INVALID_HANDLE_VALUE)
        return 0;
    // A name such as CON.zip opens a device, whose reads could wait forever.
    if (GetFileType(pArc->file.hFile) != FILE_TYPE_DISK)
        return 0;
    LARGE_INTEGER liSize;
    if (!GetFileSizeEx(pArc->file.hFile, &liSize))
        return 0;
    pArc->src.pCtx = &pArc->file;
    pArc->src.qwSize = (uint64_t)liSize.QuadPart;
    pArc->src.pfnReadAt = BUILTIN_ReadAt;
    return 1;
}

static HARC BUILTIN_Open(int iArcType, LPCSTR pszArchive, const WCHAR *pszWide = NULL)
{
    if (!pszArchive)
        return NULL;
    BUILTINARC *pArc = (BUILTINARC *)GlobalAlloc(GPTR, sizeof(BUILTINARC));
    if (!pArc)
        return NULL;
    pArc->dwMagic = BUILTIN_MAGIC;
    pArc->pReader = BUILTIN_Reader(iArcType);
    pArc->file.hFile = INVALID_HANDLE_VALUE;
    pArc->pszArchive = BUILTIN_CopyText(pszArchive);
    if (!pArc->pszArchive || !BUILTIN_OpenFile(pArc, pszArchive, pszWide)) {
        BUILTIN_Free(pArc);
        return NULL;
    }
    pArc->pState = pArc->pReader->pfnOpen(&pArc->src, pArc->pszArchive);
    if (!pArc->pState) {
        BUILTIN_Free(pArc);
        return NULL;
    }
    return (HARC)pArc;
}

static BUILTINARC *BUILTIN_FromHandle(HARC hArc)
{
    BUILTINARC *pArc = (BUILTINARC *)hArc;
    return (pArc && pArc->dwMagic == BUILTIN_MAGIC) ? pArc : NULL;
}

static int BUILTIN_Next(BUILTINARC *pArc, ArchiveEntryInfo *pInfo)
{
    pArc->bHaveEntry = FALSE;
    if (!pArc->pState || !pInfo)
        return -1;
    ZeroMemory(&pArc->entry, sizeof(pArc->entry));
    ZeroMemory(pInfo, sizeof(*pInfo));
    if (!pArc->pReader->pfnNext(pArc->pState, &pArc->entry))
        return -1;
    *pInfo = pArc->entry.info;
    pArc->bStarted = TRUE;
    pArc->bHaveEntry = TRUE;
    return 0;
}

static HARC WINAPI BUILTIN_OpenLzh(HWND, LPCSTR pszArchive, DWORD)
{
    return BUILTIN_Open(1, pszArchive);
}

static HARC WINAPI BUILTIN_OpenZip(HWND, LPCSTR pszArchive, DWORD)
{
    return BUILTIN_Open(2, pszArchive);
}

static HARC WINAPI BUILTIN_OpenTar(HWND, LPCSTR pszArchive, DWORD)
{
    return BUILTIN_Open(3, pszArchive);
}

static int WINAPI BUILTIN_Close(HARC hArc)
{
    BUILTINARC *pArc = BUILTIN_FromHandle(hArc);
    if (!pArc)
        return -1;
    BUILTIN_Free(pArc);
    return 0;
}

// Every name matches the one wildcard the lister passes ("*.*"). A second
// find-first starts the enumeration over.
static int WINAPI BUILTIN_FindFirst(HARC hArc, LPCSTR, ArchiveEntryInfo *pInfo)
{
    BUILTINARC *pArc = BUILTIN_FromHandle(hArc);
    if (!pArc)
        return -1;
    if (pArc->bStarted) {
        if (pArc->pState)
            pArc->pReader->pfnClose(pArc->pState);
        pArc->pState = pArc->pReader->pfnOpen(&pArc->src, pArc->pszArchive);
        pArc->bStarted = FALSE;
    }
    return BUILTIN_Next(pArc, pInfo);
}

static int WINAPI BUILTIN_FindNext(HARC hArc, ArchiveEntryInfo *pInfo)
{
    BUILTINARC *pArc = BUILTIN_FromHandle(hArc);
    return pArc ? BUILTIN_Next(pArc, pInfo) : -1;
}

static const BUILTINFUNCS aBuiltinFuncs[ARCDLL_TYPE_COUNT] = {
    { NULL, NULL, NULL, NULL },
    { BUILTIN_OpenLzh, BUILTIN_Close, BUILTIN_FindFirst, BUILTIN_FindNext },
    { BUILTIN_OpenZip, BUILTIN_Close, BUILTIN_FindFirst, BUILTIN_FindNext },
    { BUILTIN_OpenTar, BUILTIN_Close, BUILTIN_FindFirst, BUILTIN_FindNext },
};

const BUILTINFUNCS *BUILTIN_Functions(int iArcType)
{
    if (iArcType < 1 || iArcType >= ARCDLL_TYPE_COUNT)
        return NULL;
    return &aBuiltinFuncs[iArcType];
}

const READERENTRY *BUILTIN_LastEntry(HARC hArc)
{
    const BUILTINARC *pArc = BUILTIN_FromHandle(hArc);
    return (pArc && pArc->bHaveEntry) ? &pArc->entry : NULL;
}

HARC BUILTIN_OpenWide(int iArcType, const WCHAR *pszArchive, const char *pszName)
{
    if (!BUILTIN_Reader(iArcType) || !pszArchive || !pszName)
        return NULL;
    return BUILTIN_Open(iArcType, pszName, pszArchive);
}
