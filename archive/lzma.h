// The LZMA and LZMA2 decoders, for the xz stream (archive/stream_xz.cpp) and
// 7z's encoded headers (archive/reader_7z.cpp). Written here because no LZMA
// library is packaged for the Windows build; it decodes, never encodes, and
// its memory is bounded: the window grows only as output arrives, up to the
// dictionary size the data declares, which is refused above LZMA_DICT_MAX.
#pragma once
#include <stddef.h>
#include <stdint.h>

#define LZMA_DICT_MAX (256u << 20)

// Compressed bytes: pb..pbEnd are ready; refill makes more ready (0 at the
// end of the input). qwTaken counts what the decoder took.
typedef struct LZMAIN {
    const uint8_t *pb;
    const uint8_t *pbEnd;
    int          (*pfnRefill)(struct LZMAIN *pIn);
    void          *pCtx;
    uint64_t       qwTaken;
} LZMAIN;

typedef struct LZMADEC LZMADEC;

// An LZMA decoder from the five property bytes (lc/lp/pb and the dictionary
// size), as .lzma files and 7z coders carry them. Null when they are invalid
// or memory runs out. Free with LZMA_Free.
LZMADEC *LZMA_NewLzma(const uint8_t abProps[5], LZMAIN *pIn);
// An LZMA2 decoder from its one property byte (the dictionary size).
LZMADEC *LZMA_NewLzma2(uint8_t bProp, LZMAIN *pIn);
// Up to cb decoded bytes into pOut: fewer only at the end of the data (its
// end marker, or qwLimit reached: the size the container declares, UINT64_MAX
// when it declares none) or after an error (LZMA_Failed tells which).
size_t LZMA_Decode(LZMADEC *pDec, uint8_t *pOut, size_t cb, uint64_t qwLimit);
int  LZMA_Failed(const LZMADEC *pDec);
// The bytes decoded so far.
uint64_t LZMA_Total(const LZMADEC *pDec);
void LZMA_Free(LZMADEC *pDec);
