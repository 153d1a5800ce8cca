// libFuzzer target: the reader of every row of the archive registry on the
// same bytes, under each of the row's endings, through a memory byte source,
// to the end of its entries. Built natively by run-fuzz with the registry, so
// that a new type is fuzzed as soon as it has its row.
#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <string>
#include "archive/arcreg.h"

typedef struct FUZZSRC {
    const uint8_t *pb;
    size_t         cb;
} FUZZSRC;

static size_t FUZZ_ReadAt(void *pCtx, uint64_t qwOffset, void *pBuf, size_t cb)
{
    const FUZZSRC *pSrc = (const FUZZSRC *)pCtx;
    if (qwOffset >= pSrc->cb)
        return 0;
    size_t n = pSrc->cb - (size_t)qwOffset < cb ? pSrc->cb - (size_t)qwOffset : cb;
    memcpy(pBuf, pSrc->pb + qwOffset, n);
    return n;
}

// Every entry handed out holds a terminated path within its buffer, a CP932
// path no longer than the libraries' record, whole UTF-8 characters in a
// UTF-8 path, and known kinds.
static void FUZZ_CheckUtf8(const char *psz)
{
    const uint8_t *pb = (const uint8_t *)psz;
    for (size_t i = 0; pb[i];) {
        size_t n = pb[i] < 0x80 ? 1 : pb[i] >= 0xF0 ? 4 : pb[i] >= 0xE0 ? 3 : pb[i] >= 0xC2 ? 2 : 0;
        if (n == 0)
            __builtin_trap();
        for (size_t k = 1; k < n; k++)
            if ((pb[i + k] & 0xC0) != 0x80)
                __builtin_trap();
        i += n;
    }
}

static void FUZZ_CheckEntry(const ARCENTRY *pEntry)
{
    const char *pchEnd = (const char *)memchr(pEntry->szPath, '\0', sizeof(pEntry->szPath));
    if (!pchEnd || pEntry->iTimeKind < ARC_TIME_NONE || pEntry->iTimeKind > ARC_TIME_UTC)
        __builtin_trap();
    if (pEntry->iNameKind == ARC_NAME_UTF8)
        FUZZ_CheckUtf8(pEntry->szPath);
    else if (pEntry->iNameKind != ARC_NAME_CP932 || pchEnd - pEntry->szPath >= ARC_CP932_MAX)
        __builtin_trap();
}

static void FUZZ_RunReader(const READER *pReader, const BYTESOURCE *pSrc, const char *pszName)
{
    void *pState = pReader->pfnOpen(pSrc, pszName);
    if (!pState)
        return;
    ARCENTRY entry;
    int cEntries = 0;
    int iResult;
    static uint8_t abData[1 << 16];
    uint64_t qwPassed = 0;
    while ((iResult = pReader->pfnNext(pState, &entry)) == ARC_NEXT_ENTRY) {
        FUZZ_CheckEntry(&entry);
        // Every other entry's data, as far as a small buffer takes it: the
        // reading must stay in bounds and the enumeration go on after it.
        if (pReader->pfnData && (cEntries & 1) == 0) {
            size_t cbData = entry.qwSize < sizeof(abData) ? (size_t)entry.qwSize : sizeof(abData);
            int iData = pReader->pfnData(pState, abData, cbData);
            if (iData < ARC_DATA_OK || iData > ARC_DATA_OVER_BUDGET)
                __builtin_trap();
            // What was decoded on the way to the data only grows.
            uint64_t qwNow = pReader->pfnPassed ? pReader->pfnPassed(pState) : 0;
            if (qwNow < qwPassed)
                __builtin_trap();
            qwPassed = qwNow;
        }
        if (++cEntries > 1000000)
            __builtin_trap();   // an enumeration that does not end
    }
    if (iResult != ARC_NEXT_END && iResult != ARC_NEXT_DAMAGED && iResult != ARC_NEXT_ENCRYPTED)
        __builtin_trap();
    if (pReader->pfnNext(pState, &entry) != iResult)
        __builtin_trap();       // an ended enumeration must stay ended, the same way
    pReader->pfnClose(pState);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pb, size_t cb)
{
    FUZZSRC mem = { pb, cb };
    BYTESOURCE src = { &mem, cb, FUZZ_ReadAt, NULL };
    for (int i = 0; i < ARCREG_TypeCount; i++) {
        const ARCTYPE *pType = &ARCREG_Types[i];
        for (const char *p = pType->pszEndings; *p;) {
            const char *pEnd = strchr(p, ';');
            size_t cch = pEnd ? (size_t)(pEnd - p) : strlen(p);
            FUZZ_RunReader(pType->pReader, &src, ("C:\\fuzz\\input" + std::string(p, cch)).c_str());
            p += cch + (pEnd ? 1 : 0);
        }
    }
    return 0;
}
