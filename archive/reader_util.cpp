// Helpers of the built-in readers (archive/reader_util.h).
#include <string.h>
#include <vector>
#include "archive/reader_util.h"

static const size_t RDR_PATH_MAX = sizeof(((ArchiveEntryInfo *)0)->szEntryPath) - 1;

uint16_t RDR_Get16(const uint8_t *p)
{
    return (uint16_t)(p[0] | (p[1] << 8));
}

uint32_t RDR_Get32(const uint8_t *p)
{
    return (uint32_t)RDR_Get16(p) | ((uint32_t)RDR_Get16(p + 2) << 16);
}

uint64_t RDR_Get64(const uint8_t *p)
{
    return (uint64_t)RDR_Get32(p) | ((uint64_t)RDR_Get32(p + 4) << 32);
}

size_t RDR_Read(const BYTESOURCE *pSrc, uint64_t qwOffset, void *pBuf, size_t cb)
{
    if (qwOffset >= pSrc->qwSize)
        return 0;
    if (cb > pSrc->qwSize - qwOffset)
        cb = (size_t)(pSrc->qwSize - qwOffset);
    size_t cbDone = 0;
    while (cbDone < cb) {
        size_t n = pSrc->pfnReadAt(pSrc->pCtx, qwOffset + cbDone, (uint8_t *)pBuf + cbDone, cb - cbDone);
        if (n == 0 || n > cb - cbDone)
            break;
        cbDone += n;
    }
    return cbDone;
}

int RDR_ReadExact(const BYTESOURCE *pSrc, uint64_t qwOffset, void *pBuf, size_t cb)
{
    return RDR_Read(pSrc, qwOffset, pBuf, cb) == cb;
}

int RDR_IsLeadByte(uint8_t b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

size_t RDR_CutCp932(const char *pch, size_t cb, size_t cbMax)
{
    size_t i = 0;
    while (i < cb) {
        size_t n = (RDR_IsLeadByte((uint8_t)pch[i]) && i + 1 < cb) ? 2 : 1;
        if (i + n > cbMax)
            break;
        i += n;
    }
    return i;
}

// Length of the UTF-8 sequence starting at pb[i] (2 to 4), or 0 when it is
// not one: no overlong forms, surrogates or values past U+10FFFF.
static size_t RDR_Utf8Sequence(const uint8_t *pb, size_t cb, size_t i)
{
    uint8_t b = pb[i];
    size_t n = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    if (n == 0 || i + n > cb)
        return 0;
    for (size_t k = 1; k < n; k++)
        if ((pb[i + k] & 0xC0) != 0x80)
            return 0;
    uint8_t b1 = pb[i + 1];
    if ((b == 0xE0 && b1 < 0xA0) || (b == 0xED && b1 > 0x9F) || (b == 0xF0 && b1 < 0x90) || (b == 0xF4 && b1 > 0x8F))
        return 0;
    return n;
}

int RDR_IsUtf8NonAscii(const char *pch, size_t cb)
{
    const uint8_t *pb = (const uint8_t *)pch;
    int bHigh = 0;
    for (size_t i = 0; i < cb;) {
        if (pb[i] < 0x80) {
            i++;
            continue;
        }
        size_t n = RDR_Utf8Sequence(pb, cb, i);
        if (n == 0)
            return 0;
        bHigh = 1;
        i += n;
    }
    return bHigh;
}

static size_t RDR_UpToNul(const char *pch, size_t cb)
{
    const char *pchNul = (const char *)memchr(pch, '\0', cb);
    return pchNul ? (size_t)(pchNul - pch) : cb;
}

void RDR_SetPath(ArchiveEntryInfo *pInfo, const char *pch, size_t cb, int bDir)
{
    cb = RDR_UpToNul(pch, cb);
    int bSlash = cb > 0 && pch[cb - 1] == '/';
    bDir = bDir || bSlash;
    size_t cbKeep = cb;
    if (cb + (bSlash ? 0 : bDir) > RDR_PATH_MAX)
        cbKeep = RDR_CutCp932(pch, cb, RDR_PATH_MAX - (bDir ? 1 : 0));
    memcpy(pInfo->szEntryPath, pch, cbKeep);
    if (bDir && (cbKeep == 0 || pch[cbKeep - 1] != '/'))
        pInfo->szEntryPath[cbKeep++] = '/';
    pInfo->szEntryPath[cbKeep] = '\0';
}

void RDR_SetUtf8Path(ArchiveEntryInfo *pInfo, const char *pch, size_t cb, int bDir)
{
    // A CP932 text is never longer than its UTF-8 source.
    std::vector<char> ach(cb + 1);
    size_t cbCp932 = STR_Utf8ToCp932(pch, cb, ach.data(), ach.size());
    RDR_SetPath(pInfo, ach.data(), cbCp932 < ach.size() ? cbCp932 : 0, bDir);
}

void RDR_SetGuessedPath(ArchiveEntryInfo *pInfo, const char *pch, size_t cb, int bDir)
{
    cb = RDR_UpToNul(pch, cb);
    if (RDR_IsUtf8NonAscii(pch, cb))
        RDR_SetUtf8Path(pInfo, pch, cb, bDir);
    else
        RDR_SetPath(pInfo, pch, cb, bDir);
}
