// The stream layer: tells the kind of an archive file by its first bytes and
// reads it through the matching decoder, or as is.
//
//   gzip      1F 8B ...            archive/stream_gzip.cpp
//   bzip2     'B' 'Z' 'h' '1'-'9'  archive/stream_bzip2.cpp
//   compress  1F 9D ...            archive/stream_lzw.cpp
//   xz        FD '7zXZ' 00         archive/stream_xz.cpp
//   anything else: plain bytes, read and skipped in place
#include <new>
#include <string.h>
#include "archive/reader_util.h"
#include "archive/stream_codec.h"

struct STREAM {
    STREAMINFO   info;
    const CODEC *pCodec;        // null for plain bytes
    void        *pCodecState;
    uint64_t     qwPlainPos;    // plain: offset of the next byte
    STREAMIN     in;
    uint8_t      abScratch[16384];  // skipped bytes of a compressed stream land here
};

int STREAM_InFill(STREAMIN *pIn)
{
    pIn->i = 0;
    pIn->cb = 0;
    if (pIn->qwNext >= pIn->pSrc->qwSize)
        return 0;
    pIn->cb = pIn->pSrc->pfnReadAt(pIn->pSrc->pCtx, pIn->qwNext, pIn->abBuf, sizeof(pIn->abBuf));
    if (pIn->cb > sizeof(pIn->abBuf))
        pIn->cb = 0;
    pIn->qwNext += pIn->cb;
    return pIn->cb != 0;
}

static const CODEC *STREAM_CodecOf(const uint8_t *pb, size_t cb, int *piKind)
{
    *piKind = STREAM_PLAIN;
    if (cb >= 2 && pb[0] == 0x1F && pb[1] == 0x8B) {
        *piKind = STREAM_GZIP;
        return &GZ_Codec;
    }
    if (cb >= 2 && pb[0] == 0x1F && pb[1] == 0x9D) {
        *piKind = STREAM_LZW;
        return &LZW_Codec;
    }
    if (cb >= 6 && memcmp(pb, "\xFD" "7zXZ\0", 6) == 0) {
        *piKind = STREAM_XZ;
        return &XZ_Codec;
    }
    if (cb >= 4 && memcmp(pb, "BZh", 3) == 0 && pb[3] >= '1' && pb[3] <= '9') {
        *piKind = STREAM_BZIP2;
        return &BZIP_Codec;
    }
    return nullptr;
}

STREAM *STREAM_Open(const BYTESOURCE *pSrc)
{
    uint8_t abMagic[6];
    size_t cbMagic = RDR_Read(pSrc, 0, abMagic, sizeof(abMagic));
    if (cbMagic == 0)
        return nullptr;
    STREAM *p = new (std::nothrow) STREAM();
    if (!p)
        return nullptr;
    p->in.pSrc = pSrc;
    p->pCodec = STREAM_CodecOf(abMagic, cbMagic, &p->info.iKind);
    if (p->pCodec) {
        p->pCodecState = p->pCodec->pfnOpen(&p->in, &p->info);
        if (!p->pCodecState) {
            STREAM_Close(p);
            return nullptr;
        }
    }
    return p;
}

const STREAMINFO *STREAM_Info(const STREAM *pStream)
{
    return &pStream->info;
}

static size_t STREAM_ReadPlain(STREAM *p, void *pBuf, size_t cb)
{
    size_t cbDone = RDR_Read(p->in.pSrc, p->qwPlainPos, pBuf, cb);
    p->qwPlainPos += cbDone;
    return cbDone;
}

// Decodes up to cb bytes, no more than the source's meter has left when
// the archive lies inside another; nothing once the run is aborted.
static size_t STREAM_Decode(STREAM *pStream, uint8_t *pBuf, size_t cb)
{
    BYTEMETER *pMeter = pStream->in.pSrc->pMeter;
    if (METER_IsAborted(pMeter))
        return 0;
    if (!pMeter || !pMeter->bInner)
        return pStream->pCodec->pfnRead(pStream->pCodecState, pBuf, cb);
    uint64_t qwLeft = METER_Left(pMeter);
    if (qwLeft < cb) {
        pMeter->bRefused = 1;
        cb = (size_t)qwLeft;
    }
    size_t n = cb ? pStream->pCodec->pfnRead(pStream->pCodecState, pBuf, cb) : 0;
    if (pMeter->pqwSpent)
        *pMeter->pqwSpent += n;
    return n;
}

size_t STREAM_Read(STREAM *pStream, void *pBuf, size_t cb)
{
    if (!pStream->pCodec)
        return STREAM_ReadPlain(pStream, pBuf, cb);
    return STREAM_Decode(pStream, (uint8_t *)pBuf, cb);
}

// A compressed stream is decoded a block at a time, so that an abort or
// the end of the budget is seen within one.
uint64_t STREAM_Skip(STREAM *pStream, uint64_t qwCount)
{
    if (!pStream->pCodec) {
        uint64_t qwLeft = pStream->in.pSrc->qwSize - pStream->qwPlainPos;
        uint64_t qwStep = qwCount < qwLeft ? qwCount : qwLeft;
        pStream->qwPlainPos += qwStep;
        return qwStep;
    }
    uint64_t qwDone = 0;
    while (qwDone < qwCount) {
        uint64_t qwWant = qwCount - qwDone;
        size_t cbWant = qwWant < sizeof(pStream->abScratch) ? (size_t)qwWant : sizeof(pStream->abScratch);
        size_t n = STREAM_Decode(pStream, pStream->abScratch, cbWant);
        qwDone += n;
        if (n < cbWant)
            break;
    }
    return qwDone;
}

void STREAM_Close(STREAM *pStream)
{
    if (!pStream)
        return;
    if (pStream->pCodecState)
        pStream->pCodec->pfnClose(pStream->pCodecState);
    memset(pStream, 0, sizeof(*pStream));
    delete pStream;
}
