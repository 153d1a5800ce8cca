// bzip2 decoder: Huffman-coded MTF/RLE2 symbols, inverse BWT, RLE1. Streams
// may follow one another. Bits are read most significant first.
//
//   stream:  'B' 'Z' 'h' level('1'-'9': block size level * 100000)
//            blocks ...
//            48-bit 0x177245385090, 32-bit combined CRC, pad to a byte
//   block:   48-bit 0x314159265359
//            32-bit CRC of the block's output
//            1 bit  randomised (obsolete since 0.9.5, refused here)
//            24-bit origPtr (row of the original text in the sorted BWT matrix)
//            16-bit map of used 16-byte ranges, 16 bits for each range used
//            3-bit  nGroups (2-6), 15-bit nSelectors (>= 1)
//            nSelectors MTF-coded selectors, each unary (1s ended by a 0)
//            per group: 5-bit start length, per symbol delta codes
//                       (0 = next symbol; 10 = +1; 11 = -1), lengths 1-20
//            symbols, 50 per selector: RUNA 0, RUNB 1 (bijective base-2 run of
//            the front MTF byte), MTF index + 1, end of block nInUse + 1
//   output:  after the inverse BWT, four equal bytes are followed by a count
//            byte of further copies (RLE1)
#include <new>
#include <stdlib.h>
#include <string.h>
#include "archive/stream_codec.h"

enum {
    BZ_MAX_GROUPS = 6,
    BZ_MAX_ALPHA = 258,
    BZ_MAX_LEN = 20,
    BZ_GROUP_SIZE = 50,
};
static const uint32_t BZ_MAX_SELECTORS = 2 + 900000 / BZ_GROUP_SIZE;

typedef struct BZHUFF {
    uint32_t adwFirst[BZ_MAX_LEN + 1];  // first canonical code of each length
    uint32_t adwCount[BZ_MAX_LEN + 1];  // codes of each length
    uint32_t adwIndex[BZ_MAX_LEN + 1];  // where each length starts in awPerm
    uint16_t awPerm[BZ_MAX_ALPHA];      // symbols by code
} BZHUFF;

typedef struct BZSTATE {
    STREAMIN *pIn;
    uint64_t  qwBits;           // bit buffer, newest byte lowest
    int       cBits;            // bits held in qwBits
    int       cPad;             // of them, zero bits past the end of the input
    int       bErr;             // bits were consumed past the end, or the data is bad
    int       bEnd;
    uint32_t  dwBlockMax;       // bytes per block of the current stream; 0 between streams
    uint32_t *pdwTT;            // block bytes (low 8 bits) and BWT links (upper 24)
    uint32_t  dwTTCap;
    uint32_t  dwBlockLen, dwBlockOut, dwPos;
    uint32_t  dwBlockCrc, dwCrc;
    int       iLast, cRun, cRepeat;     // RLE1 state
    uint32_t  adwCrcTable[256];
    uint8_t   abSelector[BZ_MAX_SELECTORS];
    uint32_t  dwSelectors;
    uint8_t   abSeqToUnseq[256];
    int       nInUse;
    int       nGroups;
    BZHUFF    aHuff[BZ_MAX_GROUPS];
} BZSTATE;

static void BZ_Need(BZSTATE *p, int cBits)
{
    while (p->cBits < cBits) {
        int c = STREAM_InByte(p->pIn);
        if (c < 0) {
            c = 0;
            p->cPad += 8;
        }
        p->qwBits = p->qwBits << 8 | (uint32_t)c;
        p->cBits += 8;
    }
}

static uint32_t BZ_Peek(BZSTATE *p, int cBits)
{
    BZ_Need(p, cBits);
    return (uint32_t)((p->qwBits >> (p->cBits - cBits)) & ((1ULL << cBits) - 1));
}

static void BZ_Drop(BZSTATE *p, int cBits)
{
    p->cBits -= cBits;
    if (p->cBits < p->cPad)
        p->bErr = 1;
}

static uint32_t BZ_Bits(BZSTATE *p, int cBits)
{
    uint32_t dw = BZ_Peek(p, cBits);
    BZ_Drop(p, cBits);
    return dw;
}

static void BZ_InitCrc(BZSTATE *p)
{
    for (uint32_t i = 0; i < 256; i++) {
        uint32_t dw = i << 24;
        for (int j = 0; j < 8; j++)
            dw = (dw & 0x80000000u) ? (dw << 1) ^ 0x04C11DB7u : dw << 1;
        p->adwCrcTable[i] = dw;
    }
}

// "BZh" and the level; 0 at the end of the input or before anything else.
static int BZ_StreamHeader(BZSTATE *p)
{
    p->cBits = 0;
    p->cPad = 0;
    if (STREAM_InByte(p->pIn) != 'B' || STREAM_InByte(p->pIn) != 'Z' || STREAM_InByte(p->pIn) != 'h')
        return 0;
    int c = STREAM_InByte(p->pIn);
    if (c < '1' || c > '9')
        return 0;
    p->dwBlockMax = (uint32_t)(c - '0') * 100000;
    return 1;
}

static int BZ_ReadSymbolMap(BZSTATE *p)
{
    uint32_t dwRanges = BZ_Bits(p, 16);
    p->nInUse = 0;
    for (int i = 0; i < 16; i++) {
        if (!(dwRanges & (0x8000u >> i)))
            continue;
        uint32_t dwBytes = BZ_Bits(p, 16);
        for (int j = 0; j < 16; j++)
            if (dwBytes & (0x8000u >> j))
                p->abSeqToUnseq[p->nInUse++] = (uint8_t)(i * 16 + j);
    }
    return p->nInUse > 0 && !p->bErr;
}

static int BZ_ReadSelectors(BZSTATE *p)
{
    p->nGroups = (int)BZ_Bits(p, 3);
    uint32_t dwCount = BZ_Bits(p, 15);
    if (p->nGroups < 2 || p->nGroups > BZ_MAX_GROUPS || dwCount == 0)
        return 0;
    uint8_t abMtf[BZ_MAX_GROUPS] = { 0, 1, 2, 3, 4, 5 };
    for (uint32_t i = 0; i < dwCount && !p->bErr; i++) {
        int j = 0;
        while (BZ_Bits(p, 1)) {
            if (++j >= p->nGroups)
                return 0;
        }
        uint8_t b = abMtf[j];
        memmove(abMtf + 1, abMtf, (size_t)j);
        abMtf[0] = b;
        if (i < BZ_MAX_SELECTORS)
            p->abSelector[i] = b;
    }
    p->dwSelectors = dwCount < BZ_MAX_SELECTORS ? dwCount : BZ_MAX_SELECTORS;
    return !p->bErr;
}

static void BZ_BuildHuff(BZHUFF *pHuff, const uint8_t *pbLen, int nAlpha)
{
    memset(pHuff, 0, sizeof(*pHuff));
    for (int i = 0; i < nAlpha; i++)
        pHuff->adwCount[pbLen[i]]++;
    uint32_t dwCode = 0, dwIndex = 0;
    for (int iLen = 1; iLen <= BZ_MAX_LEN; iLen++) {
        pHuff->adwFirst[iLen] = dwCode;
        pHuff->adwIndex[iLen] = dwIndex;
        dwCode = (dwCode + pHuff->adwCount[iLen]) << 1;
        dwIndex += pHuff->adwCount[iLen];
    }
    uint32_t adwNext[BZ_MAX_LEN + 1];
    memcpy(adwNext, pHuff->adwIndex, sizeof(adwNext));
    for (int i = 0; i < nAlpha; i++)
        pHuff->awPerm[adwNext[pbLen[i]]++] = (uint16_t)i;
}

static int BZ_ReadCodeLengths(BZSTATE *p)
{
    int nAlpha = p->nInUse + 2;
    uint8_t abLen[BZ_MAX_ALPHA];
    for (int t = 0; t < p->nGroups; t++) {
        int iLen = (int)BZ_Bits(p, 5);
        for (int i = 0; i < nAlpha; i++) {
            for (;;) {
                if (iLen < 1 || iLen > BZ_MAX_LEN || p->bErr)
                    return 0;
                if (!BZ_Bits(p, 1))
                    break;
                iLen += BZ_Bits(p, 1) ? -1 : 1;
            }
            abLen[i] = (uint8_t)iLen;
        }
        BZ_BuildHuff(&p->aHuff[t], abLen, nAlpha);
    }
    return 1;
}

// The next symbol, or -1 when the bits match no code.
static int BZ_DecodeSymbol(BZSTATE *p, const BZHUFF *pHuff)
{
    uint32_t dwPeek = BZ_Peek(p, BZ_MAX_LEN);
    for (int iLen = 1; iLen <= BZ_MAX_LEN; iLen++) {
        uint32_t dwOffset = (dwPeek >> (BZ_MAX_LEN - iLen)) - pHuff->adwFirst[iLen];
        if (dwOffset < pHuff->adwCount[iLen]) {
            BZ_Drop(p, iLen);
            return pHuff->awPerm[pHuff->adwIndex[iLen] + dwOffset];
        }
    }
    return -1;
}

static int BZ_AllocTT(BZSTATE *p)
{
    if (p->dwTTCap >= p->dwBlockMax)
        return 1;
    free(p->pdwTT);
    p->pdwTT = (uint32_t *)malloc((size_t)p->dwBlockMax * sizeof(uint32_t));
    p->dwTTCap = p->pdwTT ? p->dwBlockMax : 0;
    return p->pdwTT != nullptr;
}

// Appends cb copies of b to the block.
static int BZ_PutBytes(BZSTATE *p, uint8_t b, uint32_t cb, uint32_t *pdwFreq)
{
    if (cb > p->dwBlockMax - p->dwBlockLen)
        return 0;
    for (uint32_t i = 0; i < cb; i++)
        p->pdwTT[p->dwBlockLen++] = b;
    pdwFreq[b] += cb;
    return 1;
}

// RUNA/RUNB runs, MTF indices and the end symbol, into the block bytes.
static int BZ_ReadSymbols(BZSTATE *p, uint32_t *pdwFreq)
{
    int iEob = p->nInUse + 1;
    uint8_t abMtf[256];
    for (int i = 0; i < 256; i++)
        abMtf[i] = (uint8_t)i;
    uint32_t dwRun = 0, dwWeight = 1, dwGroup = 0;
    int cLeft = 0;
    const BZHUFF *pHuff = nullptr;
    p->dwBlockLen = 0;
    for (;;) {
        if (cLeft == 0) {
            if (dwGroup >= p->dwSelectors)
                return 0;
            pHuff = &p->aHuff[p->abSelector[dwGroup++]];
            cLeft = BZ_GROUP_SIZE;
        }
        cLeft--;
        int iSym = BZ_DecodeSymbol(p, pHuff);
        if (iSym < 0 || p->bErr)
            return 0;
        if (iSym <= 1) {
            dwRun += dwWeight << iSym;
            dwWeight <<= 1;
            if (dwRun > p->dwBlockMax)
                return 0;
            continue;
        }
        if (dwRun && !BZ_PutBytes(p, p->abSeqToUnseq[abMtf[0]], dwRun, pdwFreq))
            return 0;
        dwRun = 0;
        dwWeight = 1;
        if (iSym == iEob)
            return 1;
        int iIndex = iSym - 1;
        uint8_t b = abMtf[iIndex];
        memmove(abMtf + 1, abMtf, (size_t)iIndex);
        abMtf[0] = b;
        if (!BZ_PutBytes(p, p->abSeqToUnseq[b], 1, pdwFreq))
            return 0;
    }
}

// Links every byte to the next one of the original text.
static void BZ_InverseBwt(BZSTATE *p, const uint32_t *pdwFreq, uint32_t dwOrigPtr)
{
    uint32_t adwStart[256], dwSum = 0;
    for (int i = 0; i < 256; i++) {
        adwStart[i] = dwSum;
        dwSum += pdwFreq[i];
    }
    for (uint32_t i = 0; i < p->dwBlockLen; i++) {
        uint8_t b = (uint8_t)p->pdwTT[i];
        p->pdwTT[adwStart[b]++] |= i << 8;
    }
    p->dwPos = p->pdwTT[dwOrigPtr] >> 8;
    p->dwBlockOut = 0;
    p->iLast = -1;
    p->cRun = 0;
    p->cRepeat = 0;
    p->dwCrc = 0xFFFFFFFFu;
}

static int BZ_ReadBlockBody(BZSTATE *p)
{
    p->dwBlockCrc = BZ_Bits(p, 32);
    if (BZ_Bits(p, 1))
        return 0;
    uint32_t dwOrigPtr = BZ_Bits(p, 24);
    if (!BZ_ReadSymbolMap(p) || !BZ_ReadSelectors(p) || !BZ_ReadCodeLengths(p) || !BZ_AllocTT(p))
        return 0;
    uint32_t adwFreq[256] = { 0 };
    if (!BZ_ReadSymbols(p, adwFreq) || dwOrigPtr >= p->dwBlockLen)
        return 0;
    BZ_InverseBwt(p, adwFreq, dwOrigPtr);
    return 1;
}

// Moves to the next block, across stream ends; 0 at the end of the data or on bad data.
static int BZ_NextBlock(BZSTATE *p)
{
    for (;;) {
        if (!p->dwBlockMax && !BZ_StreamHeader(p))
            return 0;
        uint64_t qwMagic = (uint64_t)BZ_Bits(p, 24) << 24 | BZ_Bits(p, 24);
        if (p->bErr)
            return 0;
        if (qwMagic == 0x314159265359ULL)
            return BZ_ReadBlockBody(p);
        if (qwMagic != 0x177245385090ULL)
            return 0;
        BZ_Bits(p, 32);
        if (p->bErr)
            return 0;
        p->dwBlockMax = 0;
    }
}

static void BZ_Close(void *pv)
{
    BZSTATE *p = (BZSTATE *)pv;
    if (p->pdwTT)
        memset(p->pdwTT, 0, (size_t)p->dwTTCap * sizeof(uint32_t));
    free(p->pdwTT);
    memset(p, 0, sizeof(*p));
    delete p;
}

static void *BZ_Open(STREAMIN *pIn, STREAMINFO *pInfo)
{
    (void)pInfo;
    BZSTATE *p = new (std::nothrow) BZSTATE();
    if (!p)
        return nullptr;
    p->pIn = pIn;
    BZ_InitCrc(p);
    if (!BZ_StreamHeader(p)) {
        BZ_Close(p);
        return nullptr;
    }
    p->bEnd = !BZ_NextBlock(p);
    return p;
}

// One byte of the block's output after RLE1, or -1 when the block is done.
static int BZ_NextByte(BZSTATE *p)
{
    for (;;) {
        if (p->cRepeat > 0) {
            p->cRepeat--;
            return p->iLast;
        }
        if (p->dwBlockOut == p->dwBlockLen)
            return -1;
        uint32_t dw = p->pdwTT[p->dwPos];
        int b = (int)(dw & 0xFF);
        p->dwPos = dw >> 8;
        p->dwBlockOut++;
        if (p->cRun == 4) {
            p->cRepeat = b;
            p->cRun = 0;
            continue;
        }
        p->cRun = b == p->iLast ? p->cRun + 1 : 1;
        p->iLast = b;
        return b;
    }
}

static size_t BZ_Read(void *pv, uint8_t *pBuf, size_t cb)
{
    BZSTATE *p = (BZSTATE *)pv;
    size_t cbDone = 0;
    while (cbDone < cb && !p->bEnd) {
        int b = BZ_NextByte(p);
        if (b < 0) {
            p->bEnd = ~p->dwCrc != p->dwBlockCrc || !BZ_NextBlock(p);
            continue;
        }
        p->dwCrc = p->dwCrc << 8 ^ p->adwCrcTable[(p->dwCrc >> 24) ^ (uint32_t)b];
        pBuf[cbDone++] = (uint8_t)b;
    }
    return cbDone;
}

const CODEC BZIP_Codec = { BZ_Open, BZ_Read, BZ_Close };
