#include "archive/builtin.h"
#include "archive/reader_util.h"
#include <string.h>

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

typedef struct MEMSOURCE {
    const uint8_t *pb;
    size_t         cb;
} MEMSOURCE;

struct BUILTINARC {
    const READER *pReader;
    void         *pState;
    BYTESOURCE    src;
    FILESOURCE    file;
    MEMSOURCE     mem;
};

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

void BUILTIN_Close(BUILTINARC *pArc)
{
    if (!pArc)
        return;
    if (pArc->pState)
        pArc->pReader->pfnClose(pArc->pState);
    if (pArc->file.hFile != INVALID_HANDLE_VALUE)
        CloseHandle(pArc->file.hFile);
    ZeroMemory(pArc, sizeof(*pArc));
    GlobalFree(pArc);
}

static size_t BUILTIN_ReadMemory(void *pCtx, uint64_t qwOffset, void *pBuf, size_t cb)
{
    const MEMSOURCE *pMem = (const MEMSOURCE *)pCtx;
    if (qwOffset >= pMem->cb)
        return 0;
    size_t cbCopy = pMem->cb - (size_t)qwOffset < cb ? pMem->cb - (size_t)qwOffset : cb;
    memcpy(pBuf, pMem->pb + qwOffset, cbCopy);
    return cbCopy;
}

static int BUILTIN_OpenFile(BUILTINARC *pArc, const WCHAR *pszPath)
{
    const DWORD dwShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    pArc->file.hFile = CreateFileW(pszPath, GENERIC_READ, dwShare, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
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

// A record for an archive of the type, nothing open yet; null when memory ran out.
static BUILTINARC *BUILTIN_New(const ARCTYPE *pType)
{
    BUILTINARC *pArc = (BUILTINARC *)GlobalAlloc(GPTR, sizeof(BUILTINARC));
    if (!pArc)
        return NULL;
    pArc->pReader = pType->pReader;
    pArc->file.hFile = INVALID_HANDLE_VALUE;
    return pArc;
}

// The reader opened over the record's source when the signature holds; the
// record is freed, and null returned, when it does not open.
static BUILTINARC *BUILTIN_StartReader(BUILTINARC *pArc, const ARCTYPE *pType, const char *pszName)
{
    if (ARCREG_HasSignature(pType, &pArc->src))
        pArc->pState = pArc->pReader->pfnOpen(&pArc->src, pszName);
    if (!pArc->pState) {
        BUILTIN_Close(pArc);
        return NULL;
    }
    return pArc;
}

BUILTINARC *BUILTIN_Open(const ARCTYPE *pType, const WCHAR *pszPath, const char *pszName, BYTEMETER *pMeter)
{
    if (!pType || !pszPath || !pszName)
        return NULL;
    BUILTINARC *pArc = BUILTIN_New(pType);
    if (!pArc)
        return NULL;
    if (!BUILTIN_OpenFile(pArc, pszPath)) {
        BUILTIN_Close(pArc);
        return NULL;
    }
    pArc->src.pMeter = pMeter;
    return BUILTIN_StartReader(pArc, pType, pszName);
}

int BUILTIN_Next(BUILTINARC *pArc, ARCENTRY *pEntry)
{
    RDR_ClearEntry(pEntry);
    return pArc->pReader->pfnNext(pArc->pState, pEntry);
}

BUILTINARC *BUILTIN_OpenMemory(const ARCTYPE *pType, const uint8_t *pb, size_t cb, const char *pszName,
                               BYTEMETER *pMeter)
{
    if (!pType || !pszName)
        return NULL;
    BUILTINARC *pArc = BUILTIN_New(pType);
    if (!pArc)
        return NULL;
    pArc->mem.pb = pb;
    pArc->mem.cb = cb;
    pArc->src.pCtx = &pArc->mem;
    pArc->src.qwSize = cb;
    pArc->src.pfnReadAt = BUILTIN_ReadMemory;
    pArc->src.pMeter = pMeter;
    return BUILTIN_StartReader(pArc, pType, pszName);
}

int BUILTIN_Data(BUILTINARC *pArc, uint8_t *pBuf, size_t cbBuf)
{
    if (!pArc->pReader->pfnData)
        return ARC_DATA_UNREACHABLE;
    return pArc->pReader->pfnData(pArc->pState, pBuf, cbBuf);
}

uint64_t BUILTIN_Passed(BUILTINARC *pArc)
{
    return pArc->pReader->pfnPassed ? pArc->pReader->pfnPassed(pArc->pState) : 0;
}
