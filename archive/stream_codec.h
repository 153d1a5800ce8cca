// What the decoders of archive/stream_*.cpp share with the stream layer:
// buffered input over the byte source and one set of operations per format.
#pragma once
#include "archive/stream.h"

typedef struct STREAMIN {
    const BYTESOURCE *pSrc;
    uint64_t qwNext;            // source offset of the next refill
    size_t   cb;                // bytes in abBuf
    size_t   i;                 // next unread byte in abBuf
    uint8_t  abBuf[65536];
} STREAMIN;

// Refills an empty buffer; 0 at the end of the source.
int STREAM_InFill(STREAMIN *pIn);

// The next input byte, or -1 at the end (and on every call after it).
static inline int STREAM_InByte(STREAMIN *pIn)
{
    if (pIn->i == pIn->cb && !STREAM_InFill(pIn))
        return -1;
    return pIn->abBuf[pIn->i++];
}

// A decoder reads its own header at open (null when it is bad; the first
// member's name and time go to pInfo), then hands out decoded bytes: read
// gives fewer than cb only at the end of the data or after an error.
typedef struct CODEC {
    void  *(*pfnOpen)(STREAMIN *pIn, STREAMINFO *pInfo);
    size_t (*pfnRead)(void *pState, uint8_t *pBuf, size_t cb);
    void   (*pfnClose)(void *pState);
} CODEC;

extern const CODEC GZ_Codec;
extern const CODEC BZIP_Codec;
extern const CODEC LZW_Codec;
extern const CODEC XZ_Codec;
