// libFuzzer target: every built-in reader on the same bytes, through a memory
// byte source, to the end of its entries. Built natively by run-fuzz; a reader
// that is missing fails its link.
#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include "archive/reader.h"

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

static const struct {
    const READER *pReader;
    const char   *pszName;
} aReader[] = {
    { &LZH_Reader, "C:\\fuzz\\input.lzh" },
    { &ZIP_Reader, "C:\\fuzz\\input.zip" },
    { &TAR_Reader, "C:\\fuzz\\input.tar.gz" },
};

// Every record handed out must be a terminated path within its 560 bytes.
static void FUZZ_CheckEntry(const ArchiveEntryInfo *pInfo)
{
    if (!memchr(pInfo->szEntryPath, '\0', sizeof(pInfo->szEntryPath)))
        __builtin_trap();
}

static void FUZZ_RunReader(const READER *pReader, const BYTESOURCE *pSrc, const char *pszName)
{
    void *pState = pReader->pfnOpen(pSrc, pszName);
    if (!pState)
        return;
    ArchiveEntryInfo info;
    int cEntries = 0;
    while (pReader->pfnNext(pState, &info)) {
        FUZZ_CheckEntry(&info);
        if (++cEntries > 1000000)
            __builtin_trap();   // an enumeration that does not end
    }
    if (pReader->pfnNext(pState, &info))
        __builtin_trap();       // an ended enumeration must stay ended
    pReader->pfnClose(pState);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pb, size_t cb)
{
    FUZZSRC mem = { pb, cb };
    BYTESOURCE src = { &mem, cb, FUZZ_ReadAt };
    for (const auto &r : aReader)
        FUZZ_RunReader(r.pReader, &src, r.pszName);
    return 0;
}
