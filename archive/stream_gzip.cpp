// gzip (RFC 1952) through zlib's raw inflate. Members may follow one another;
// anything after the last member that does not start like one is ignored.
//
//   member:  +----+----+----+-----+-------+-----+----+
//            | 1F | 8B | CM | FLG | MTIME | XFL | OS |   CM 8 = deflate, MTIME 4 bytes LE
//            +----+----+----+-----+-------+-----+----+
//            FLG bit 2 FEXTRA:   XLEN (2 bytes LE), XLEN bytes
//            FLG bit 3 FNAME:    file name, zero-terminated
//            FLG bit 4 FCOMMENT: comment, zero-terminated
//            FLG bit 1 FHCRC:    2 bytes
//            deflate data, then CRC32 (4) and ISIZE (4)
#include <new>
#include <string.h>
#include <zlib.h>
#include "archive/reader_util.h"
#include "archive/stream_codec.h"

enum { GZ_FHCRC = 0x02, GZ_FEXTRA = 0x04, GZ_FNAME = 0x08, GZ_FCOMMENT = 0x10, GZ_FRESERVED = 0xE0 };

typedef struct GZSTATE {
    STREAMIN *pIn;
    z_stream  zs;
    int       bEnd;
} GZSTATE;

static int GZ_SkipBytes(STREAMIN *pIn, size_t cb)
{
    for (size_t i = 0; i < cb; i++)
        if (STREAM_InByte(pIn) < 0)
            return 0;
    return 1;
}

// A zero-terminated field; up to cbOut - 1 bytes of it are kept when pszOut is given.
static int GZ_ReadText(STREAMIN *pIn, char *pszOut, size_t cbOut)
{
    size_t cb = 0;
    for (;;) {
        int c = STREAM_InByte(pIn);
        if (c < 0)
            return 0;
        if (c == 0)
            break;
        if (pszOut && cb + 1 < cbOut)
            pszOut[cb++] = (char)c;
    }
    if (pszOut)
        pszOut[cb] = '\0';
    return 1;
}

// The header after the two magic bytes; pInfo is filled for the first member only.
static int GZ_ReadHeaderRest(STREAMIN *pIn, STREAMINFO *pInfo)
{
    uint8_t ab[8];
    for (int i = 0; i < 8; i++) {
        int c = STREAM_InByte(pIn);
        if (c < 0)
            return 0;
        ab[i] = (uint8_t)c;
    }
    uint8_t bFlags = ab[1];
    if (ab[0] != 8 || (bFlags & GZ_FRESERVED))
        return 0;
    if (pInfo)
        pInfo->dwMtime = RDR_Get32(ab + 2);
    if (bFlags & GZ_FEXTRA) {
        int c0 = STREAM_InByte(pIn), c1 = STREAM_InByte(pIn);
        if (c1 < 0 || !GZ_SkipBytes(pIn, (size_t)c0 | (size_t)c1 << 8))
            return 0;
    }
    if ((bFlags & GZ_FNAME) && !GZ_ReadText(pIn, pInfo ? pInfo->szName : nullptr, sizeof(pInfo->szName)))
        return 0;
    if ((bFlags & GZ_FCOMMENT) && !GZ_ReadText(pIn, nullptr, 0))
        return 0;
    return !(bFlags & GZ_FHCRC) || GZ_SkipBytes(pIn, 2);
}

static int GZ_ReadHeader(STREAMIN *pIn, STREAMINFO *pInfo)
{
    if (STREAM_InByte(pIn) != 0x1F || STREAM_InByte(pIn) != 0x8B)
        return 0;
    return GZ_ReadHeaderRest(pIn, pInfo);
}

static void *GZ_Open(STREAMIN *pIn, STREAMINFO *pInfo)
{
    if (!GZ_ReadHeader(pIn, pInfo))
        return nullptr;
    GZSTATE *p = new (std::nothrow) GZSTATE();
    if (!p)
        return nullptr;
    p->pIn = pIn;
    if (inflateInit2(&p->zs, -MAX_WBITS) != Z_OK) {
        delete p;
        return nullptr;
    }
    return p;
}

// After a member's deflate data: its trailer, then another member or the end.
static void GZ_NextMember(GZSTATE *p)
{
    if (!GZ_SkipBytes(p->pIn, 8) || !GZ_ReadHeader(p->pIn, nullptr) || inflateReset(&p->zs) != Z_OK)
        p->bEnd = 1;
}

static size_t GZ_Read(void *pv, uint8_t *pBuf, size_t cb)
{
    GZSTATE *p = (GZSTATE *)pv;
    STREAMIN *pIn = p->pIn;
    size_t cbDone = 0;
    while (cbDone < cb && !p->bEnd) {
        if (pIn->i == pIn->cb && !STREAM_InFill(pIn)) {
            p->bEnd = 1;
            break;
        }
        size_t cbOut = cb - cbDone < 0x40000000 ? cb - cbDone : 0x40000000;
        p->zs.next_in = pIn->abBuf + pIn->i;
        p->zs.avail_in = (uInt)(pIn->cb - pIn->i);
        p->zs.next_out = pBuf + cbDone;
        p->zs.avail_out = (uInt)cbOut;
        int iRet = inflate(&p->zs, Z_NO_FLUSH);
        pIn->i = pIn->cb - p->zs.avail_in;
        cbDone += cbOut - p->zs.avail_out;
        if (iRet == Z_STREAM_END)
            GZ_NextMember(p);
        else if (iRet != Z_OK)
            p->bEnd = 1;
    }
    return cbDone;
}

static void GZ_Close(void *pv)
{
    GZSTATE *p = (GZSTATE *)pv;
    inflateEnd(&p->zs);
    memset(p, 0, sizeof(*p));
    delete p;
}

const CODEC GZ_Codec = { GZ_Open, GZ_Read, GZ_Close };
