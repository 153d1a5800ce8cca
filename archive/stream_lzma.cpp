// LZMA and LZMA2 decoding (archive/lzma.h).
//
//   LZMA:  a range coder over adaptive bit models. Each symbol is a literal
//          (coded against the byte at the last match distance after a match),
//          a match (length, then a distance by slot, direct bits and align
//          bits), or a repeat of one of the last four distances. Properties:
//          byte 0 = (pb * 5 + lp) * 9 + lc, bytes 1-4 the dictionary size (LE).
//          Distance 0xFFFFFFFF is the end marker.
//   LZMA2: chunks, each opened by a control byte:
//          00                 end of the data
//          01 / 02            uncompressed chunk, with / without dictionary
//                             reset; size - 1 in two bytes (BE)
//          1rr uuuuu          LZMA chunk: unpacked size - 1 = u:16 bits (BE),
//                             packed size - 1 in two bytes (BE); rr: 0 nothing
//                             reset, 1 state reset, 2 state reset and a new
//                             properties byte, 3 that and a dictionary reset.
//                             The range coder starts afresh in every chunk.
//          Property byte: dictionary size (2 | (b & 1)) << (b / 2 + 11), b <= 40.
#include <new>
#include <stdlib.h>
#include <string.h>
#include "archive/lzma.h"

enum {
    LZ_STATES = 12,
    LZ_POS_BITS_MAX = 4,
    LZ_LEN_LOW = 8, LZ_LEN_MID = 8, LZ_LEN_HIGH = 256,
    LZ_MATCH_MIN = 2,
    LZ_END_POS_MODEL = 14,
    LZ_FULL_DISTANCES = 128,
    LZ_ALIGN_BITS = 4,
    LZ_PROB_INIT = 1024,
};

typedef uint16_t PROB;

typedef struct LZLEN {
    PROB choice, choice2;
    PROB aLow[1 << LZ_POS_BITS_MAX][LZ_LEN_LOW];
    PROB aMid[1 << LZ_POS_BITS_MAX][LZ_LEN_MID];
    PROB aHigh[LZ_LEN_HIGH];
} LZLEN;

typedef struct LZMODEL {
    PROB aIsMatch[LZ_STATES << LZ_POS_BITS_MAX];
    PROB aIsRep[LZ_STATES], aIsRepG0[LZ_STATES], aIsRepG1[LZ_STATES], aIsRepG2[LZ_STATES];
    PROB aIsRep0Long[LZ_STATES << LZ_POS_BITS_MAX];
    PROB aPosSlot[4][64];
    PROB aPos[1 + LZ_FULL_DISTANCES - LZ_END_POS_MODEL];
    PROB aAlign[1 << LZ_ALIGN_BITS];
    LZLEN len, repLen;
} LZMODEL;

enum { LZ_CHUNK_NONE, LZ_CHUNK_STORED, LZ_CHUNK_LZMA };

struct LZMADEC {
    LZMAIN  *pIn;
    int      bLzma2;
    int      bFailed;
    int      bEnded;
    // window
    uint8_t *pbWin;
    uint32_t cbCap;
    uint32_t cbDict;
    uint32_t iPos;
    int      bFull;
    uint64_t qwTotal;
    // range decoder
    uint32_t dwRange, dwCode;
    // model
    int      lc, lp, pb;
    PROB    *pLit;
    size_t   cLit;
    LZMODEL  m;
    uint32_t dwState;
    uint32_t aRep[4];
    uint32_t cbPending;         // bytes of a match not yet copied
    // LZMA2
    int      iChunk;
    uint32_t cbChunkLeft;
    uint32_t cbPackedLeft;
    uint64_t qwPackedStart;
    int      bNeedDictReset;
    int      bNeedProps;
};

// ---- input and range decoder

static inline int LZ_Byte(LZMADEC *d)
{
    LZMAIN *pIn = d->pIn;
    if (pIn->pb == pIn->pbEnd && (!pIn->pfnRefill || !pIn->pfnRefill(pIn) || pIn->pb == pIn->pbEnd)) {
        d->bFailed = 1;
        return 0;
    }
    pIn->qwTaken++;
    return *pIn->pb++;
}

static int LZ_Fail(LZMADEC *d)
{
    d->bFailed = 1;
    return 0;
}

static int LZ_InitRange(LZMADEC *d)
{
    d->dwRange = 0xFFFFFFFFu;
    d->dwCode = 0;
    if (LZ_Byte(d) != 0)
        d->bFailed = 1;
    for (int i = 0; i < 4; i++)
        d->dwCode = d->dwCode << 8 | (uint32_t)LZ_Byte(d);
    if (d->dwCode == d->dwRange)
        d->bFailed = 1;
    return !d->bFailed;
}

static inline void LZ_Normalize(LZMADEC *d)
{
    if (d->dwRange < (1u << 24)) {
        d->dwRange <<= 8;
        d->dwCode = d->dwCode << 8 | (uint32_t)LZ_Byte(d);
    }
}

static inline unsigned LZ_Bit(LZMADEC *d, PROB *p)
{
    uint32_t dwBound = (d->dwRange >> 11) * *p;
    unsigned bit;
    if (d->dwCode < dwBound) {
        *p = (PROB)(*p + ((2048 - *p) >> 5));
        d->dwRange = dwBound;
        bit = 0;
    } else {
        *p = (PROB)(*p - (*p >> 5));
        d->dwCode -= dwBound;
        d->dwRange -= dwBound;
        bit = 1;
    }
    LZ_Normalize(d);
    return bit;
}

static uint32_t LZ_DirectBits(LZMADEC *d, int cBits)
{
    uint32_t dw = 0;
    while (cBits-- > 0) {
        d->dwRange >>= 1;
        d->dwCode -= d->dwRange;
        uint32_t t = 0u - (d->dwCode >> 31);
        d->dwCode += d->dwRange & t;
        if (d->dwCode == d->dwRange)
            d->bFailed = 1;
        LZ_Normalize(d);
        dw = (dw << 1) + (t + 1);
    }
    return dw;
}

static uint32_t LZ_BitTree(LZMADEC *d, PROB *aProb, int cBits)
{
    uint32_t m = 1;
    for (int i = 0; i < cBits; i++)
        m = (m << 1) + LZ_Bit(d, &aProb[m]);
    return m - (1u << cBits);
}

static uint32_t LZ_BitTreeReverse(LZMADEC *d, PROB *aProb, int cBits)
{
    uint32_t m = 1, dw = 0;
    for (int i = 0; i < cBits; i++) {
        unsigned bit = LZ_Bit(d, &aProb[m]);
        m = (m << 1) + bit;
        dw |= bit << i;
    }
    return dw;
}

// ---- window

static void LZ_ResetDict(LZMADEC *d)
{
    d->iPos = 0;
    d->bFull = 0;
}

// Grows the window towards the dictionary size as output arrives, so that a
// large declared dictionary costs memory only for data that exists.
static int LZ_Grow(LZMADEC *d)
{
    uint32_t cbNew = d->cbCap ? d->cbCap * 2 : 65536;
    if (cbNew > d->cbDict || cbNew < d->cbCap)
        cbNew = d->cbDict;
    uint8_t *pb = (uint8_t *)realloc(d->pbWin, cbNew);
    if (!pb)
        return 0;
    d->pbWin = pb;
    d->cbCap = cbNew;
    return 1;
}

static inline int LZ_Put(LZMADEC *d, uint8_t b)
{
    if (d->iPos == d->cbCap) {
        if (d->cbCap < d->cbDict) {
            if (!LZ_Grow(d)) {
                d->bFailed = 1;
                return 0;
            }
        } else {
            d->iPos = 0;
            d->bFull = 1;
        }
    }
    d->pbWin[d->iPos++] = b;
    d->qwTotal++;
    return 1;
}

// The byte dist back (1 is the last one); the caller has checked the distance.
static inline uint8_t LZ_Back(const LZMADEC *d, uint32_t dist)
{
    return d->pbWin[d->iPos >= dist ? d->iPos - dist : d->cbCap - (dist - d->iPos)];
}

static inline uint32_t LZ_Held(const LZMADEC *d)
{
    return d->bFull ? d->cbCap : d->iPos;
}

// ---- the model

static void LZ_InitProbs(PROB *p, size_t c)
{
    for (size_t i = 0; i < c; i++)
        p[i] = LZ_PROB_INIT;
}

static void LZ_ResetState(LZMADEC *d)
{
    LZ_InitProbs((PROB *)&d->m, sizeof(d->m) / sizeof(PROB));
    LZ_InitProbs(d->pLit, d->cLit);
    d->dwState = 0;
    memset(d->aRep, 0, sizeof(d->aRep));
    d->cbPending = 0;
}

static int LZ_SetProps(LZMADEC *d, int bProps)
{
    if (bProps >= 9 * 5 * 5)
        return 0;
    int lc = bProps % 9, lp = (bProps / 9) % 5, pb = bProps / 45;
    if (d->bLzma2 && lc + lp > 4)
        return 0;
    size_t cLit = (size_t)0x300 << (lc + lp);
    if (cLit > d->cLit) {
        PROB *pNew = (PROB *)realloc(d->pLit, cLit * sizeof(PROB));
        if (!pNew)
            return 0;
        d->pLit = pNew;
    }
    d->cLit = cLit;
    d->lc = lc;
    d->lp = lp;
    d->pb = pb;
    return 1;
}

static uint32_t LZ_Len(LZMADEC *d, LZLEN *pLen, uint32_t iPosState)
{
    if (!LZ_Bit(d, &pLen->choice))
        return LZ_BitTree(d, pLen->aLow[iPosState], 3);
    if (!LZ_Bit(d, &pLen->choice2))
        return LZ_LEN_LOW + LZ_BitTree(d, pLen->aMid[iPosState], 3);
    return LZ_LEN_LOW + LZ_LEN_MID + LZ_BitTree(d, pLen->aHigh, 8);
}

static uint32_t LZ_Distance(LZMADEC *d, uint32_t len)
{
    uint32_t iLenState = len < 3 ? len : 3;
    uint32_t iSlot = LZ_BitTree(d, d->m.aPosSlot[iLenState], 6);
    if (iSlot < 4)
        return iSlot;
    int cDirect = (int)(iSlot >> 1) - 1;
    uint32_t dist = (2 | (iSlot & 1)) << cDirect;
    if (iSlot < LZ_END_POS_MODEL)
        return dist + LZ_BitTreeReverse(d, d->m.aPos + dist - iSlot, cDirect);
    dist += LZ_DirectBits(d, cDirect - LZ_ALIGN_BITS) << LZ_ALIGN_BITS;
    return dist + LZ_BitTreeReverse(d, d->m.aAlign, LZ_ALIGN_BITS);
}

// 1 when the literal went into the window.
static int LZ_Literal(LZMADEC *d)
{
    uint32_t dwPrev = LZ_Held(d) ? LZ_Back(d, 1) : 0;
    uint32_t iLitState = (((uint32_t)d->qwTotal & ((1u << d->lp) - 1)) << d->lc) + (dwPrev >> (8 - d->lc));
    PROB *p = d->pLit + (size_t)0x300 * iLitState;
    uint32_t sym = 1;
    if (d->dwState >= 7 && d->aRep[0] < LZ_Held(d)) {
        uint32_t dwMatch = LZ_Back(d, d->aRep[0] + 1);
        do {
            uint32_t dwMatchBit = (dwMatch >> 7) & 1;
            dwMatch <<= 1;
            uint32_t bit = LZ_Bit(d, &p[((1 + dwMatchBit) << 8) + sym]);
            sym = (sym << 1) | bit;
            if (dwMatchBit != bit)
                break;
        } while (sym < 0x100);
    }
    while (sym < 0x100)
        sym = (sym << 1) | LZ_Bit(d, &p[sym]);
    d->dwState = d->dwState < 4 ? 0 : d->dwState < 10 ? d->dwState - 3 : d->dwState - 6;
    return LZ_Put(d, (uint8_t)sym);
}

// One match or repeat: sets the distance in aRep[0] and cbPending; 0 at the
// end marker or an error.
static int LZ_Match(LZMADEC *d, uint32_t iPosState)
{
    uint32_t s = d->dwState;
    uint32_t len;
    if (LZ_Bit(d, &d->m.aIsRep[s])) {
        if (LZ_Held(d) == 0)
            return LZ_Fail(d);
        if (!LZ_Bit(d, &d->m.aIsRepG0[s])) {
            if (!LZ_Bit(d, &d->m.aIsRep0Long[(s << LZ_POS_BITS_MAX) + iPosState])) {
                d->dwState = s < 7 ? 9 : 11;
                d->cbPending = 1;
                return d->aRep[0] < LZ_Held(d) ? 1 : LZ_Fail(d);
            }
        } else {
            uint32_t dist;
            if (!LZ_Bit(d, &d->m.aIsRepG1[s])) {
                dist = d->aRep[1];
            } else {
                if (!LZ_Bit(d, &d->m.aIsRepG2[s])) {
                    dist = d->aRep[2];
                } else {
                    dist = d->aRep[3];
                    d->aRep[3] = d->aRep[2];
                }
                d->aRep[2] = d->aRep[1];
            }
            d->aRep[1] = d->aRep[0];
            d->aRep[0] = dist;
        }
        len = LZ_Len(d, &d->m.repLen, iPosState);
        d->dwState = s < 7 ? 8 : 11;
    } else {
        d->aRep[3] = d->aRep[2];
        d->aRep[2] = d->aRep[1];
        d->aRep[1] = d->aRep[0];
        len = LZ_Len(d, &d->m.len, iPosState);
        d->dwState = s < 7 ? 7 : 10;
        d->aRep[0] = LZ_Distance(d, len);
        if (d->aRep[0] == 0xFFFFFFFFu) {
            d->bEnded = 1;
            return 0;
        }
    }
    if (d->aRep[0] >= LZ_Held(d))
        return LZ_Fail(d);
    d->cbPending = len + LZ_MATCH_MIN;
    return 1;
}

// Copies what is pending of the last match, up to cb bytes into pOut.
static size_t LZ_CopyPending(LZMADEC *d, uint8_t *pOut, size_t cb)
{
    size_t n = 0;
    uint32_t dist = d->aRep[0] + 1;
    while (d->cbPending && n < cb && !d->bFailed) {
        uint8_t b = LZ_Back(d, dist);
        LZ_Put(d, b);
        pOut[n++] = b;
        d->cbPending--;
    }
    return n;
}

// LZMA symbols into pOut until cb bytes, qwUntil bytes in all, the end marker or an error.
static size_t LZ_DecodeSymbols(LZMADEC *d, uint8_t *pOut, size_t cb, uint64_t qwUntil)
{
    size_t n = 0;
    for (;;) {
        uint64_t qwRoom = qwUntil - d->qwTotal;
        size_t cbRoom = (cb - n) < qwRoom ? cb - n : (size_t)qwRoom;
        n += LZ_CopyPending(d, pOut + n, cbRoom);
        if (n == cb || d->qwTotal >= qwUntil || d->bFailed || d->bEnded || d->cbPending)
            return n;
        uint32_t iPosState = (uint32_t)d->qwTotal & ((1u << d->pb) - 1);
        if (!LZ_Bit(d, &d->m.aIsMatch[(d->dwState << LZ_POS_BITS_MAX) + iPosState])) {
            if (LZ_Literal(d))
                pOut[n++] = LZ_Back(d, 1);
        } else if (!LZ_Match(d, iPosState)) {
            return n;
        }
    }
}

// ---- LZMA2 chunks

// The next chunk's header; 0 at the end of the data or on an error.
static int LZ2_StartChunk(LZMADEC *d)
{
    int iControl = LZ_Byte(d);
    if (d->bFailed || iControl == 0) {
        d->bEnded = !d->bFailed;
        return 0;
    }
    if (iControl > 2 && iControl < 0x80)
        return LZ_Fail(d);
    int iReset = iControl <= 2 ? (iControl == 1 ? 3 : 0) : (iControl >> 5) & 3;
    if (iReset == 3) {
        LZ_ResetDict(d);
        d->bNeedDictReset = 0;
    } else if (d->bNeedDictReset) {
        return LZ_Fail(d);
    }
    if (iControl <= 2) {
        d->cbChunkLeft = ((uint32_t)LZ_Byte(d) << 8);
        d->cbChunkLeft += (uint32_t)LZ_Byte(d) + 1;
        d->iChunk = LZ_CHUNK_STORED;
        return !d->bFailed;
    }
    d->cbChunkLeft = ((uint32_t)(iControl & 0x1F) << 16) + ((uint32_t)LZ_Byte(d) << 8);
    d->cbChunkLeft += (uint32_t)LZ_Byte(d) + 1;
    d->cbPackedLeft = ((uint32_t)LZ_Byte(d) << 8);
    d->cbPackedLeft += (uint32_t)LZ_Byte(d) + 1;
    if (iReset >= 2) {
        if (!LZ_SetProps(d, LZ_Byte(d)))
            return LZ_Fail(d);
        d->bNeedProps = 0;
    } else if (d->bNeedProps) {
        return LZ_Fail(d);
    }
    if (iReset >= 1)
        LZ_ResetState(d);
    d->qwPackedStart = d->pIn->qwTaken;
    d->iChunk = LZ_CHUNK_LZMA;
    return LZ_InitRange(d);
}

// An LZMA chunk's unpacked bytes are all out: it must have taken no more
// than its packed bytes; any it left are passed over.
static void LZ2_EndChunk(LZMADEC *d)
{
    uint64_t qwUsed = d->pIn->qwTaken - d->qwPackedStart;
    if (d->cbPending || qwUsed > d->cbPackedLeft) {
        d->bFailed = 1;
        return;
    }
    for (uint64_t i = qwUsed; i < d->cbPackedLeft && !d->bFailed; i++)
        LZ_Byte(d);
}

static size_t LZ2_Decode(LZMADEC *d, uint8_t *pOut, size_t cb)
{
    size_t n = 0;
    while (n < cb && !d->bFailed && !d->bEnded) {
        if (d->iChunk == LZ_CHUNK_NONE && !LZ2_StartChunk(d))
            break;
        if (d->iChunk == LZ_CHUNK_STORED) {
            while (d->cbChunkLeft && n < cb && !d->bFailed) {
                uint8_t b = (uint8_t)LZ_Byte(d);
                if (d->bFailed || !LZ_Put(d, b))
                    break;
                pOut[n++] = b;
                d->cbChunkLeft--;
            }
        } else {
            uint64_t qwBefore = d->qwTotal;
            n += LZ_DecodeSymbols(d, pOut + n, cb - n, d->qwTotal + d->cbChunkLeft);
            d->cbChunkLeft -= (uint32_t)(d->qwTotal - qwBefore);
            if (d->bEnded)          // no end marker inside LZMA2
                d->bFailed = 1;
            if (d->cbChunkLeft == 0 && !d->bFailed)
                LZ2_EndChunk(d);
        }
        if (d->cbChunkLeft == 0)
            d->iChunk = LZ_CHUNK_NONE;
    }
    return n;
}

// ---- the interface

static LZMADEC *LZ_New(LZMAIN *pIn, int bLzma2, uint32_t cbDict)
{
    LZMADEC *d = (LZMADEC *)calloc(1, sizeof(LZMADEC));
    if (!d)
        return NULL;
    d->pIn = pIn;
    d->bLzma2 = bLzma2;
    d->cbDict = cbDict < 4096 ? 4096 : cbDict > LZMA_DICT_MAX ? LZMA_DICT_MAX : cbDict;
    return d;
}

LZMADEC *LZMA_NewLzma(const uint8_t abProps[5], LZMAIN *pIn)
{
    uint32_t cbDict = abProps[1] | (uint32_t)abProps[2] << 8 | (uint32_t)abProps[3] << 16 | (uint32_t)abProps[4] << 24;
    LZMADEC *d = LZ_New(pIn, 0, cbDict);
    if (d && !LZ_SetProps(d, abProps[0])) {
        LZMA_Free(d);
        return NULL;
    }
    if (d) {
        LZ_ResetState(d);
        if (!LZ_InitRange(d))
            d->bFailed = 1;
    }
    return d;
}

LZMADEC *LZMA_NewLzma2(uint8_t bProp, LZMAIN *pIn)
{
    if (bProp > 40)
        return NULL;
    uint32_t cbDict = bProp == 40 ? 0xFFFFFFFFu : (2u | (bProp & 1)) << (bProp / 2 + 11);
    LZMADEC *d = LZ_New(pIn, 1, cbDict);
    if (d) {
        d->bNeedDictReset = 1;
        d->bNeedProps = 1;
    }
    return d;
}

size_t LZMA_Decode(LZMADEC *pDec, uint8_t *pOut, size_t cb, uint64_t qwLimit)
{
    if (pDec->bLzma2) {
        uint64_t qwRoom = qwLimit - pDec->qwTotal;
        return LZ2_Decode(pDec, pOut, cb < qwRoom ? cb : (size_t)qwRoom);
    }
    return LZ_DecodeSymbols(pDec, pOut, cb, qwLimit);
}

int LZMA_Failed(const LZMADEC *pDec)
{
    return pDec->bFailed;
}

uint64_t LZMA_Total(const LZMADEC *pDec)
{
    return pDec->qwTotal;
}

void LZMA_Free(LZMADEC *pDec)
{
    if (!pDec)
        return;
    free(pDec->pbWin);
    free(pDec->pLit);
    free(pDec);
}
