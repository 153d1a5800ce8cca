// xz (the .xz container) over the LZMA2 decoder of archive/stream_lzma.cpp.
// Streams may follow one another, with zero padding between them; anything
// after the last that does not start like one is ignored. Blocks whose
// filter chain is more than LZMA2 alone end the data: a tar is never packed
// with the branch filters meant for programs.
//
//   stream header: FD '7zXZ' 00 | flags 00 check | CRC32 of the flags
//   block header:  size byte s (header is (s + 1) * 4 bytes) | flags
//                  (bits 0-1 filters - 1, bit 6 packed size, bit 7 unpacked
//                  size follow) | sizes | filters: id, property size,
//                  properties (LZMA2 0x21, one byte) | zero padding | CRC32
//   block data:    LZMA2 chunks, zero padding to 4 bytes, the check
//                  (0, 4, 8, 16, 32 or 64 bytes by the check type)
//   index:         00 | record count | per record: unpadded and unpacked
//                  size | zero padding to 4 bytes | CRC32
//   stream footer: CRC32 | backward size (4) | flags | 'YZ'
//   numbers are variable-length: 7 bits a byte, low first, at most 9 bytes
#include <new>
#include <string.h>
#include <zlib.h>
#include "archive/lzma.h"
#include "archive/stream_codec.h"

enum { XZ_FILTER_LZMA2 = 0x21, XZ_FOOTER = 12 };

static const uint8_t abXzMagic[6] = { 0xFD, '7', 'z', 'X', 'Z', 0x00 };

typedef struct XZSTATE {
    STREAMIN *pIn;
    LZMAIN    lzIn;
    LZMADEC  *pDec;            // the block being decoded; null between blocks
    size_t    cbBlockHeader;
    size_t    cbCheck;         // of the current stream
    int       bEnd;
} XZSTATE;

// ---- bytes of the container, from the stream's input

static int XZ_Bytes(STREAMIN *pIn, uint8_t *pb, size_t cb)
{
    for (size_t i = 0; i < cb; i++) {
        int c = STREAM_InByte(pIn);
        if (c < 0)
            return 0;
        pb[i] = (uint8_t)c;
    }
    return 1;
}

static int XZ_Skip(STREAMIN *pIn, uint64_t qw)
{
    for (uint64_t i = 0; i < qw; i++)
        if (STREAM_InByte(pIn) < 0)
            return 0;
    return 1;
}

// A number from pb[*pi] on, within cb bytes.
static int XZ_Number(const uint8_t *pb, size_t cb, size_t *pi, uint64_t *pq)
{
    uint64_t q = 0;
    for (int k = 0; k < 9; k++) {
        if (*pi >= cb)
            return 0;
        uint8_t b = pb[(*pi)++];
        q |= (uint64_t)(b & 0x7F) << (7 * k);
        if (!(b & 0x80)) {
            *pq = q;
            return 1;
        }
    }
    return 0;
}

// A number from the stream; *pqwBytes grows by the bytes it took.
static int XZ_StreamNumber(STREAMIN *pIn, uint64_t *pq, uint64_t *pqwBytes)
{
    uint64_t q = 0;
    for (int k = 0; k < 9; k++) {
        int c = STREAM_InByte(pIn);
        if (c < 0)
            return 0;
        ++*pqwBytes;
        q |= (uint64_t)(c & 0x7F) << (7 * k);
        if (!(c & 0x80)) {
            *pq = q;
            return 1;
        }
    }
    return 0;
}

static int XZ_CrcOk(const uint8_t *pb, size_t cb, const uint8_t *pbCrc)
{
    uint32_t dw = (uint32_t)crc32(0L, pb, (uInt)cb);
    return pbCrc[0] == (uint8_t)dw && pbCrc[1] == (uint8_t)(dw >> 8) && pbCrc[2] == (uint8_t)(dw >> 16) &&
           pbCrc[3] == (uint8_t)(dw >> 24);
}

// ---- the LZMA2 decoder's input: the stream's own buffer, lent and given back

static int XZ_Refill(LZMAIN *pLz)
{
    STREAMIN *pIn = (STREAMIN *)pLz->pCtx;
    if (pIn->i == pIn->cb && !STREAM_InFill(pIn))
        return 0;
    pLz->pb = pIn->abBuf + pIn->i;
    pLz->pbEnd = pIn->abBuf + pIn->cb;
    pIn->i = pIn->cb;
    return 1;
}

static void XZ_GiveBack(XZSTATE *p)
{
    p->pIn->i = p->pIn->cb - (size_t)(p->lzIn.pbEnd - p->lzIn.pb);
    p->lzIn.pb = p->lzIn.pbEnd = NULL;
}

// ---- structure

// The 12-byte stream header after its magic has been read: the check's size.
static int XZ_StreamHeader(XZSTATE *p)
{
    static const uint8_t acbCheck[16] = { 0, 4, 4, 4, 8, 8, 8, 16, 16, 16, 32, 32, 32, 64, 64, 64 };
    uint8_t ab[6];
    if (!XZ_Bytes(p->pIn, ab, sizeof(ab)) || ab[0] != 0 || (ab[1] & 0xF0) || !XZ_CrcOk(ab, 2, ab + 2))
        return 0;
    p->cbCheck = acbCheck[ab[1]];
    return 1;
}

// The index (its indicator read), then the footer; then a following stream
// after zero padding, or the end. 1 when another stream starts.
static int XZ_IndexAndNext(XZSTATE *p)
{
    uint64_t qwBytes = 1, qwCount, qw;
    if (!XZ_StreamNumber(p->pIn, &qwCount, &qwBytes))
        return 0;
    // Each record takes at least two bytes of input, so the count ends with it.
    for (uint64_t i = 0; i < qwCount; i++)
        if (!XZ_StreamNumber(p->pIn, &qw, &qwBytes) || !XZ_StreamNumber(p->pIn, &qw, &qwBytes))
            return 0;
    if (!XZ_Skip(p->pIn, (4 - qwBytes % 4) % 4 + 4 + XZ_FOOTER))
        return 0;
    uint8_t ab[6];
    do {
        if (!XZ_Bytes(p->pIn, ab, 4))
            return 0;
    } while (memcmp(ab, "\0\0\0\0", 4) == 0);
    if (!XZ_Bytes(p->pIn, ab + 4, 2) || memcmp(ab, abXzMagic, 6) != 0)
        return 0;
    return XZ_StreamHeader(p);
}

// The next block's header, and its decoder; 0 at the end of the data.
static int XZ_StartBlock(XZSTATE *p)
{
    int c;
    while ((c = STREAM_InByte(p->pIn)) == 0)
        if (!XZ_IndexAndNext(p))
            return 0;
    if (c < 0)
        return 0;
    uint8_t ab[1024];
    ab[0] = (uint8_t)c;
    size_t cbHeader = ((size_t)ab[0] + 1) * 4;
    if (!XZ_Bytes(p->pIn, ab + 1, cbHeader - 1) || !XZ_CrcOk(ab, cbHeader - 4, ab + cbHeader - 4))
        return 0;
    uint8_t bFlags = ab[1];
    size_t i = 2;
    uint64_t qw;
    if ((bFlags & 0x3C) || (bFlags & 0x03) != 0)
        return 0;
    if ((bFlags & 0x40) && !XZ_Number(ab, cbHeader - 4, &i, &qw))
        return 0;
    if ((bFlags & 0x80) && !XZ_Number(ab, cbHeader - 4, &i, &qw))
        return 0;
    uint64_t qwId, qwPropSize;
    if (!XZ_Number(ab, cbHeader - 4, &i, &qwId) || !XZ_Number(ab, cbHeader - 4, &i, &qwPropSize) ||
        qwId != XZ_FILTER_LZMA2 || qwPropSize != 1 || i >= cbHeader - 4)
        return 0;
    p->cbBlockHeader = cbHeader;
    p->lzIn.qwTaken = 0;
    p->pDec = LZMA_NewLzma2(ab[i], &p->lzIn);
    return p->pDec != NULL;
}

// The block's data has ended: past its padding and check.
static int XZ_EndBlock(XZSTATE *p)
{
    uint64_t qwPacked = p->lzIn.qwTaken;
    int bOk = !LZMA_Failed(p->pDec);
    XZ_GiveBack(p);
    LZMA_Free(p->pDec);
    p->pDec = NULL;
    return bOk && XZ_Skip(p->pIn, (4 - (p->cbBlockHeader + qwPacked) % 4) % 4 + p->cbCheck);
}

// ---- the codec

static void *XZ_Open(STREAMIN *pIn, STREAMINFO *pInfo)
{
    (void)pInfo;
    uint8_t ab[6];
    if (!XZ_Bytes(pIn, ab, sizeof(ab)) || memcmp(ab, abXzMagic, sizeof(ab)) != 0)
        return NULL;
    XZSTATE *p = new (std::nothrow) XZSTATE();
    if (!p)
        return NULL;
    p->pIn = pIn;
    p->lzIn.pfnRefill = XZ_Refill;
    p->lzIn.pCtx = pIn;
    if (!XZ_StreamHeader(p)) {
        delete p;
        return NULL;
    }
    return p;
}

static size_t XZ_Read(void *pv, uint8_t *pBuf, size_t cb)
{
    XZSTATE *p = (XZSTATE *)pv;
    size_t n = 0;
    while (n < cb && !p->bEnd) {
        if (!p->pDec && !XZ_StartBlock(p)) {
            p->bEnd = 1;
            break;
        }
        size_t cbGot = LZMA_Decode(p->pDec, pBuf + n, cb - n, UINT64_MAX);
        n += cbGot;
        if (n < cb && !XZ_EndBlock(p))
            p->bEnd = 1;
    }
    return n;
}

static void XZ_Close(void *pv)
{
    XZSTATE *p = (XZSTATE *)pv;
    if (p->pDec)
        LZMA_Free(p->pDec);
    delete p;
}

const CODEC XZ_Codec = { XZ_Open, XZ_Read, XZ_Close };
