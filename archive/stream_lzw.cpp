// compress (.Z) decoder: LZW with codes of 9 up to 9-16 bits, packed least
// significant bit first.
//
//   header:  1F 9D flags   flags bits 0-4: largest code width (9-16)
//                          flags bit 7:    block mode (code 256 clears the table)
//   codes:   each width is used in groups of eight codes (width bytes). When
//            the width grows, and after a clear, the rest of the current group
//            is padding: the next code starts at the next group boundary.
//   table:   codes 0-255 are bytes; each later code is the previous code's
//            string plus the first byte of the current one; a code one past
//            the last defined is the previous string plus its own first byte.
#include <new>
#include <string.h>
#include "archive/stream_codec.h"

enum {
    LZW_INIT_BITS = 9,
    LZW_MAX_BITS = 16,
    LZW_TABLE = 1 << LZW_MAX_BITS,
    LZW_CLEAR = 256,
};

typedef struct LZWSTATE {
    STREAMIN *pIn;
    int       iMaxBits;
    int       bBlockMode;
    int       bEnd;
    int       nBits;            // width of the next code
    uint32_t  dwMaxCode;        // largest code of that width before it grows
    uint32_t  dwMaxMaxCode;     // 1 << iMaxBits: the table is full there
    uint32_t  dwFreeEnt;        // next code to define
    uint32_t  dwGroupCodes;     // codes read since the last group boundary of this width
    int32_t   iOldCode;         // -1 before the first code
    uint8_t   bFinChar;
    uint32_t  dwBitBuf;
    int       cBitBuf;
    uint32_t  cStack;           // pending output, last byte first
    uint16_t  awPrefix[LZW_TABLE];
    uint8_t   abSuffix[LZW_TABLE];
    uint8_t   abStack[LZW_TABLE + 1];
} LZWSTATE;

static int LZW_ReadBits(LZWSTATE *p, int cBits, uint32_t *pdw)
{
    while (p->cBitBuf < cBits) {
        int c = STREAM_InByte(p->pIn);
        if (c < 0)
            return 0;
        p->dwBitBuf |= (uint32_t)c << p->cBitBuf;
        p->cBitBuf += 8;
    }
    *pdw = p->dwBitBuf & ((1u << cBits) - 1);
    p->dwBitBuf >>= cBits;
    p->cBitBuf -= cBits;
    return 1;
}

// Skips the padding up to the end of the current group of eight codes.
static int LZW_EndGroup(LZWSTATE *p)
{
    uint32_t dwIgnored;
    for (uint32_t i = p->dwGroupCodes % 8; i != 0 && i < 8; i++)
        if (!LZW_ReadBits(p, p->nBits, &dwIgnored))
            return 0;
    p->dwGroupCodes = 0;
    return 1;
}

static void LZW_SetWidth(LZWSTATE *p, int nBits)
{
    p->nBits = nBits;
    p->dwMaxCode = nBits == p->iMaxBits ? p->dwMaxMaxCode : (1u << nBits) - 1;
}

// The next code, after widening when the table has outgrown the width.
static int LZW_NextCode(LZWSTATE *p, uint32_t *pdwCode)
{
    if (p->dwFreeEnt > p->dwMaxCode) {
        if (!LZW_EndGroup(p))
            return 0;
        LZW_SetWidth(p, p->nBits + 1);
    }
    if (!LZW_ReadBits(p, p->nBits, pdwCode))
        return 0;
    p->dwGroupCodes++;
    return 1;
}

static void *LZW_Open(STREAMIN *pIn, STREAMINFO *pInfo)
{
    (void)pInfo;
    if (STREAM_InByte(pIn) != 0x1F || STREAM_InByte(pIn) != 0x9D)
        return nullptr;
    int iFlags = STREAM_InByte(pIn);
    int iMaxBits = iFlags & 0x1F;
    if (iFlags < 0 || iMaxBits < LZW_INIT_BITS || iMaxBits > LZW_MAX_BITS)
        return nullptr;
    LZWSTATE *p = new (std::nothrow) LZWSTATE();
    if (!p)
        return nullptr;
    p->pIn = pIn;
    p->iMaxBits = iMaxBits;
    p->bBlockMode = (iFlags & 0x80) != 0;
    p->dwMaxMaxCode = 1u << iMaxBits;
    p->dwFreeEnt = p->bBlockMode ? LZW_CLEAR + 1 : LZW_CLEAR;
    p->iOldCode = -1;
    LZW_SetWidth(p, LZW_INIT_BITS);
    return p;
}

// Clear code: the table starts again, with codes of the first width.
static int LZW_Clear(LZWSTATE *p)
{
    if (!LZW_EndGroup(p))
        return 0;
    // The next code defines a dummy entry 256, so that the first real one is 257.
    p->dwFreeEnt = LZW_CLEAR;
    LZW_SetWidth(p, LZW_INIT_BITS);
    return 1;
}

// Puts the string of one code on the stack; 0 on a code that is not defined.
static int LZW_Expand(LZWSTATE *p, uint32_t dwCode)
{
    uint32_t dwInCode = dwCode;
    if (dwCode >= p->dwFreeEnt) {
        if (dwCode > p->dwFreeEnt)
            return 0;
        p->abStack[p->cStack++] = p->bFinChar;
        dwCode = (uint32_t)p->iOldCode;
    }
    while (dwCode >= 256) {
        if (p->cStack >= LZW_TABLE)
            return 0;
        p->abStack[p->cStack++] = p->abSuffix[dwCode];
        dwCode = p->awPrefix[dwCode];
    }
    p->bFinChar = (uint8_t)dwCode;
    p->abStack[p->cStack++] = p->bFinChar;
    if (p->dwFreeEnt < p->dwMaxMaxCode) {
        p->awPrefix[p->dwFreeEnt] = (uint16_t)p->iOldCode;
        p->abSuffix[p->dwFreeEnt] = p->bFinChar;
        p->dwFreeEnt++;
    }
    p->iOldCode = (int32_t)dwInCode;
    return 1;
}

// Decodes codes until there is output on the stack; 0 at the end or on bad data.
static int LZW_Refill(LZWSTATE *p)
{
    while (p->cStack == 0) {
        uint32_t dwCode;
        if (!LZW_NextCode(p, &dwCode))
            return 0;
        if (p->iOldCode < 0) {
            if (dwCode >= 256)
                return 0;
            p->iOldCode = (int32_t)dwCode;
            p->bFinChar = (uint8_t)dwCode;
            p->abStack[p->cStack++] = p->bFinChar;
        } else if (dwCode == LZW_CLEAR && p->bBlockMode) {
            if (!LZW_Clear(p))
                return 0;
        } else if (!LZW_Expand(p, dwCode)) {
            return 0;
        }
    }
    return 1;
}

static size_t LZW_Read(void *pv, uint8_t *pBuf, size_t cb)
{
    LZWSTATE *p = (LZWSTATE *)pv;
    size_t cbDone = 0;
    while (cbDone < cb && !p->bEnd) {
        if (p->cStack == 0 && !LZW_Refill(p)) {
            p->bEnd = 1;
            break;
        }
        while (p->cStack > 0 && cbDone < cb)
            pBuf[cbDone++] = p->abStack[--p->cStack];
    }
    return cbDone;
}

static void LZW_Close(void *pv)
{
    LZWSTATE *p = (LZWSTATE *)pv;
    memset(p, 0, sizeof(*p));
    delete p;
}

const CODEC LZW_Codec = { LZW_Open, LZW_Read, LZW_Close };
