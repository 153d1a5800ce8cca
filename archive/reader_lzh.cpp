// The built-in LZH reader: walks the headers from the start of the file and
// skips each entry's data by its compressed size. Every method lists alike;
// "-lhd-" marks a directory, or a symbolic link named "name|target" (lha on
// Unix). The data of "-lh0-" (stored) and of "-lh5-", "-lh6-" and "-lh7-"
// (LZ77 over static Huffman codes, windows of 8, 32 and 64 KB) is handed
// out and checked against the header's CRC-16; each entry's data stands
// alone. All fields little-endian.
//
// Level 0 (base header of b[0] + 2 bytes):
//    0  1  header size H (the bytes after the checksum)   0: end of the archive
//    1  1  checksum, sum of bytes 2 .. H+1 modulo 256
//    2  5  method "-lh5-", "-lhd-", "-lzs-", ...
//    7  4  compressed size
//   11  4  original size
//   15  2  MS-DOS time                      17  2  MS-DOS date
//   19  1  MS-DOS attribute                 20  1  level 0
//   21  1  name length n                    22  n  name, "\" between components
//   22+n 2 CRC-16 of the data, then what else H covers; from Unix:
//   24+n 1 OS id 'U'                       25+n 1 version
//   26+n 4 Unix time (UTC)                 30+n 2 Unix mode, then uid and gid (2 each)
//
// Level 1 (as level 0 up to the name):
//    7  4  skip size: the extended headers and the compressed data
//   20  1  level 1
//   22+n 2 CRC-16 of the data
//   24+n 1 OS id
//   H    2 size of the first extended header (0: none); the base header ends here
//   then the extended headers, then the compressed data
//
// Level 2 (header of w[0] bytes, extended headers included):
//    0  2  total header size
//    2  5  method                           7  4  compressed size
//   11  4  original size                   15  4  Unix time (UTC)
//   19  1  reserved                        20  1  level 2
//   21  2  CRC-16 of the data              23  1  OS id
//   24  2  size of the first extended header, extended headers from 26
//
// Level 3 (as level 2, with 4-byte sizes):
//    0  2  word size 4                     20  1  level 3
//   24  4  total header size               28  4  size of the first extended header
//   extended headers from 32
//
// Extended header: type (1), data, size of the next one (2; 4 at level 3; 0: last).
// The size counts the whole extended header. Types read here:
//   01 file name    02 directory name, FF between components (and at the end)
//   42 64-bit compressed and original sizes (8 + 8)
//   44 file name in UTF-16    45 directory name in UTF-16, FFFF between components
//      (Windows tools; they win over 01 and 02, which then hold CP932 stand-ins)
//   50 Unix mode (2)
//   54 Unix time (4), used in place of a level 1 header's MS-DOS time
#include <string.h>
#include <new>
#include <string>
#include <vector>
#include "archive/reader.h"
#include "archive/reader_util.h"

enum {
    LZH_MIN_HEADER = 21,
    LZH_LEVEL2_BASE = 26,
    LZH_LEVEL3_BASE = 32,
    LZH_EXT_NAME = 0x01,
    LZH_EXT_DIRECTORY = 0x02,
    LZH_EXT_SIZES64 = 0x42,
    LZH_EXT_UTF16_NAME = 0x44,
    LZH_EXT_UTF16_DIRECTORY = 0x45,
    LZH_EXT_UNIX_MODE = 0x50,
    LZH_EXT_UNIX_TIME = 0x54,
    LZH_DIR_SEPARATOR = 0xFF,
    LZH_OS_UNIX = 'U',
    LZH_UNIX_TYPE = 0170000,
    LZH_UNIX_SYMLINK = 0120000
};

// Where the data of the entry next gave last is, and how to read it.
typedef struct LZHDATA {
    uint64_t qwAt;
    uint64_t qwPacked;
    uint64_t qwOriginal;
    int iDicBits;           // 0: stored; -1: a directory or link; -2: a method not read here
    uint16_t wCrc;
} LZHDATA;

typedef struct LZHSTATE {
    BYTESOURCE src;
    LZHDATA Data;
    uint64_t qwNext;        // offset of the next header
    int bDone;
    int iEnd;               // ARC_NEXT_END or ARC_NEXT_DAMAGED, once done
    std::vector<uint8_t> abExt;  // the extended header being read
} LZHSTATE;

// What one header says, before it goes into the record.
typedef struct LZHENTRY {
    uint64_t qwPacked;
    uint64_t qwOriginal;
    uint64_t qwHeaderSize;  // from the header's start to its data
    uint16_t wDosDate;
    uint16_t wDosTime;
    int bUnixTime;
    uint32_t dwUnixTime;
    int bSizes64;
    int bDirectory;
    int bUnixMode;
    uint16_t wUnixMode;
    uint8_t bOsId;          // 0 for a level 0 header without an extension
    char achMethod[5];
    uint16_t wCrc;
    std::string strName;
    std::string strDir;
    int bNameW;             // strNameW and strDirW: the UTF-16 fields, as UTF-8
    int bDirW;
    std::string strNameW;
    std::string strDirW;
} LZHENTRY;

// A UTF-16 name field as UTF-8, its FFFF separators as "/".
static std::string LZH_Utf16Field(const uint8_t *pData, size_t cbData)
{
    std::vector<uint8_t> ab(pData, pData + cbData);
    for (size_t i = 0; i + 1 < ab.size(); i += 2) {
        if (ab[i] == 0xFF && ab[i + 1] == 0xFF) {
            ab[i] = '/';
            ab[i + 1] = 0;
        }
    }
    return RDR_Utf16ToUtf8(ab.data(), ab.size());
}

// Fields too short for their value are passed over; so are empty UTF-16 names.
static void LZH_TakeExt(const uint8_t *pData, size_t cbData, uint8_t bType, LZHENTRY *pEntry)
{
    switch (bType) {
    case LZH_EXT_NAME:
        pEntry->strName.assign((const char *)pData, cbData);
        break;
    case LZH_EXT_DIRECTORY:
        pEntry->strDir.assign((const char *)pData, cbData);
        break;
    case LZH_EXT_SIZES64:
        if (cbData >= 16) {
            pEntry->bSizes64 = 1;
            pEntry->qwPacked = RDR_Get64(pData);
            pEntry->qwOriginal = RDR_Get64(pData + 8);
        }
        break;
    case LZH_EXT_UTF16_NAME:
        if (cbData >= 2) {
            pEntry->bNameW = 1;
            pEntry->strNameW = LZH_Utf16Field(pData, cbData);
        }
        break;
    case LZH_EXT_UTF16_DIRECTORY:
        if (cbData >= 2) {
            pEntry->bDirW = 1;
            pEntry->strDirW = LZH_Utf16Field(pData, cbData);
        }
        break;
    case LZH_EXT_UNIX_MODE:
        if (cbData >= 2) {
            pEntry->bUnixMode = 1;
            pEntry->wUnixMode = RDR_Get16(pData);
        }
        break;
    case LZH_EXT_UNIX_TIME:
        if (cbData >= 4) {
            pEntry->bUnixTime = 1;
            pEntry->dwUnixTime = RDR_Get32(pData);
        }
        break;
    }
}

// Reads the chain of extended headers from qwPos, none of which may pass
// qwLimit; cbNextField is the width of the size fields (2, or 4 at level 3).
// Gives where the chain ends, or 0 when it is malformed.
static int LZH_ReadExtChain(LZHSTATE *pState, uint64_t qwPos, uint64_t qwLimit, size_t cbNextField,
                            uint32_t dwSize, LZHENTRY *pEntry, uint64_t *pqwEnd)
{
    while (dwSize != 0) {
        if (dwSize < 1 + cbNextField || qwPos > qwLimit || qwLimit - qwPos < dwSize)
            return 0;
        pState->abExt.resize(dwSize);
        uint8_t *p = pState->abExt.data();
        if (!RDR_ReadExact(&pState->src, qwPos, p, dwSize))
            return 0;
        LZH_TakeExt(p + 1, dwSize - 1 - cbNextField, p[0], pEntry);
        const uint8_t *pNext = p + dwSize - cbNextField;
        qwPos += dwSize;
        dwSize = cbNextField == 4 ? RDR_Get32(pNext) : RDR_Get16(pNext);
    }
    *pqwEnd = qwPos;
    return 1;
}

// Reads a level 0 or 1 base header of 2 + bSize bytes into ab and takes what
// they share; cbAfterName bytes of fixed fields follow the name.
static int LZH_ReadBase01(LZHSTATE *pState, uint64_t qwStart, uint8_t bSize, size_t cbAfterName,
                          uint8_t ab[2 + 0xFF], LZHENTRY *pEntry)
{
    size_t cbHeader = 2 + (size_t)bSize;
    if (!RDR_ReadExact(&pState->src, qwStart, ab, cbHeader))
        return 0;
    if (cbHeader < 22 + cbAfterName || 22 + (size_t)ab[21] + cbAfterName > cbHeader)
        return 0;
    size_t cbName = ab[21];
    uint8_t bSum = 0;
    for (size_t i = 2; i < cbHeader; i++)
        bSum = (uint8_t)(bSum + ab[i]);
    if (bSum != ab[1])
        return 0;
    pEntry->qwPacked = RDR_Get32(ab + 7);
    pEntry->qwOriginal = RDR_Get32(ab + 11);
    pEntry->wDosTime = RDR_Get16(ab + 15);
    pEntry->wDosDate = RDR_Get16(ab + 17);
    pEntry->strName.assign((const char *)ab + 22, cbName);
    pEntry->wCrc = RDR_Get16(ab + 22 + cbName);
    return 1;
}

// The OS id after a level 0 header's CRC, and from Unix the time and mode.
static void LZH_TakeLevel0Ext(const uint8_t *ab, size_t cbHeader, LZHENTRY *pEntry)
{
    size_t iExt = 24 + (size_t)ab[21];
    if (cbHeader <= iExt)
        return;
    pEntry->bOsId = ab[iExt];
    if (pEntry->bOsId != LZH_OS_UNIX || cbHeader - iExt < 12)
        return;
    pEntry->bUnixTime = 1;
    pEntry->dwUnixTime = RDR_Get32(ab + iExt + 2);
    pEntry->bUnixMode = 1;
    pEntry->wUnixMode = RDR_Get16(ab + iExt + 6);
}

static int LZH_ReadLevel0(LZHSTATE *pState, uint64_t qwStart, uint8_t bSize, LZHENTRY *pEntry)
{
    uint8_t ab[2 + 0xFF];
    if (!LZH_ReadBase01(pState, qwStart, bSize, 2, ab, pEntry))
        return 0;
    pEntry->qwHeaderSize = 2 + (size_t)bSize;
    LZH_TakeLevel0Ext(ab, pEntry->qwHeaderSize, pEntry);
    return 1;
}

static int LZH_ReadLevel1(LZHSTATE *pState, uint64_t qwStart, uint8_t bSize, LZHENTRY *pEntry)
{
    uint8_t ab[2 + 0xFF];
    size_t cbHeader = 2 + (size_t)bSize;
    if (!LZH_ReadBase01(pState, qwStart, bSize, 5, ab, pEntry))
        return 0;
    pEntry->bOsId = ab[24 + ab[21]];
    uint64_t qwSkip = pEntry->qwPacked, qwExtEnd;
    uint64_t qwBaseEnd = qwStart + cbHeader;
    uint64_t qwLimit = qwSkip < pState->src.qwSize - qwBaseEnd ? qwBaseEnd + qwSkip : pState->src.qwSize;
    if (!LZH_ReadExtChain(pState, qwBaseEnd, qwLimit, 2, RDR_Get16(ab + cbHeader - 2), pEntry, &qwExtEnd))
        return 0;
    // The skip size covers the extended headers too, unless 64-bit sizes replaced it.
    if (!pEntry->bSizes64)
        pEntry->qwPacked = qwSkip - (qwExtEnd - qwBaseEnd);
    pEntry->qwHeaderSize = qwExtEnd - qwStart;
    return 1;
}

// Levels 2 and 3: a header of known total size with the extended headers inside.
static int LZH_ReadLevel23(LZHSTATE *pState, uint64_t qwStart, int iLevel, LZHENTRY *pEntry)
{
    uint8_t ab[LZH_LEVEL3_BASE];
    size_t cbBase = iLevel == 2 ? LZH_LEVEL2_BASE : LZH_LEVEL3_BASE;
    if (!RDR_ReadExact(&pState->src, qwStart, ab, cbBase))
        return 0;
    if (iLevel == 3 && RDR_Get16(ab) != 4)
        return 0;
    uint64_t qwTotal = iLevel == 2 ? RDR_Get16(ab) : RDR_Get32(ab + 24);
    uint32_t dwFirst = iLevel == 2 ? RDR_Get16(ab + 24) : RDR_Get32(ab + 28);
    if (qwTotal < cbBase || qwTotal > pState->src.qwSize - qwStart)
        return 0;
    pEntry->qwPacked = RDR_Get32(ab + 7);
    pEntry->qwOriginal = RDR_Get32(ab + 11);
    pEntry->bUnixTime = 1;
    pEntry->dwUnixTime = RDR_Get32(ab + 15);
    pEntry->bOsId = ab[23];
    pEntry->wCrc = RDR_Get16(ab + 21);
    uint64_t qwExtEnd;
    if (!LZH_ReadExtChain(pState, qwStart + cbBase, qwStart + qwTotal, iLevel == 2 ? 2 : 4, dwFirst, pEntry, &qwExtEnd))
        return 0;
    pEntry->qwHeaderSize = qwTotal;
    return 1;
}

// Reads the header at qwStart; 0 at the end marker, at the end of the file
// and on anything malformed.
static int LZH_ReadHeader(LZHSTATE *pState, uint64_t qwStart, LZHENTRY *pEntry)
{
    uint8_t ab[LZH_MIN_HEADER];
    if (!RDR_ReadExact(&pState->src, qwStart, ab, sizeof(ab)) || ab[0] == 0)
        return 0;
    int iLevel = ab[20];
    int bOk = 0;
    if (iLevel == 0)
        bOk = LZH_ReadLevel0(pState, qwStart, ab[0], pEntry);
    else if (iLevel == 1)
        bOk = LZH_ReadLevel1(pState, qwStart, ab[0], pEntry);
    else if (iLevel == 2 || iLevel == 3)
        bOk = LZH_ReadLevel23(pState, qwStart, iLevel, pEntry);
    if (bOk) {
        memcpy(pEntry->achMethod, ab + 2, sizeof(pEntry->achMethod));
        pEntry->bDirectory = memcmp(ab + 2, "-lhd-", 5) == 0;
    }
    return bOk;
}

// A name field's bytes up to a NUL, its FF separators as "/" (FF is never
// part of a CP932 character).
static std::string LZH_FieldBytes(const std::string &str)
{
    std::string strOut = str.substr(0, str.find('\0'));
    for (char &ch : strOut)
        if ((uint8_t)ch == LZH_DIR_SEPARATOR)
            ch = '/';
    return strOut;
}

static int LZH_IsAscii(const std::string &str)
{
    for (char ch : str)
        if ((uint8_t)ch >= 0x80)
            return 0;
    return 1;
}

static std::string LZH_Utf8ToCp932(const std::string &strUtf8)
{
    // A CP932 text is never longer than its UTF-8 source.
    std::vector<char> ach(strUtf8.size() + 1);
    size_t cb = STR_Utf8ToCp932(strUtf8.data(), strUtf8.size(), ach.data(), ach.size());
    return std::string(ach.data(), cb < ach.size() ? cb : 0);
}

// The directory part and the name joined with "/"; 1 when the path is UTF-8.
// The UTF-16 fields win over the byte fields. lha on Unix may store names as
// the system has them, in UTF-8; headers made elsewhere hold CP932, and a
// CP932 part beside a UTF-16 one makes the whole path CP932. "\" separates
// too, as in MS-DOS names.
static int LZH_JoinPath(const LZHENTRY *pEntry, std::string *pstrPath)
{
    std::string strDir = pEntry->bDirW ? pEntry->strDirW : LZH_FieldBytes(pEntry->strDir);
    std::string strName = pEntry->bNameW ? pEntry->strNameW : LZH_FieldBytes(pEntry->strName);
    std::string strBytes = (pEntry->bDirW ? std::string() : strDir) + (pEntry->bNameW ? std::string() : strName);
    int bWide = pEntry->bDirW || pEntry->bNameW;
    int bUtf8 = (pEntry->bOsId == LZH_OS_UNIX && RDR_IsUtf8NonAscii(strBytes.data(), strBytes.size())) ||
                (bWide && LZH_IsAscii(strBytes));
    if (bWide && !bUtf8) {
        strDir = pEntry->bDirW ? LZH_Utf8ToCp932(strDir) : strDir;
        strName = pEntry->bNameW ? LZH_Utf8ToCp932(strName) : strName;
    }
    RDR_BackslashToSlash(&strDir[0], strDir.size(), !bUtf8);
    RDR_BackslashToSlash(&strName[0], strName.size(), !bUtf8);
    if (!strDir.empty() && !strName.empty() && strDir.back() != '/')
        strDir += '/';
    *pstrPath = strDir + strName;
    return bUtf8;
}

// Where the first "|" of the path is, outside double-byte characters of CP932.
static size_t LZH_FindBar(const std::string &strPath, int bUtf8)
{
    for (size_t i = 0; i < strPath.size(); i++) {
        if (strPath[i] == '|')
            return i;
        if (!bUtf8 && RDR_IsLeadByte((uint8_t)strPath[i]))
            i++;
    }
    return std::string::npos;
}

// lha on Unix stores a symbolic link as "-lhd-" named "name|target", with a
// Unix mode that says so; without a mode, the "|" tells (no name of MS-DOS or
// Windows holds one). A link is the file named by the part before "|".
// 1 for a link.
static int LZH_SetPath(ARCENTRY *pOut, const LZHENTRY *pEntry)
{
    std::string strPath;
    int bUtf8 = LZH_JoinPath(pEntry, &strPath);
    size_t iBar = LZH_FindBar(strPath, bUtf8);
    int bLink = pEntry->bUnixMode ? (pEntry->wUnixMode & LZH_UNIX_TYPE) == LZH_UNIX_SYMLINK
                                  : pEntry->bDirectory && iBar != std::string::npos;
    if (bLink)
        strPath.resize(iBar == std::string::npos ? strPath.size() : iBar);
    int bDir = pEntry->bDirectory && !bLink;
    if (bUtf8)
        RDR_SetUtf8Path(pOut, strPath.data(), strPath.size(), bDir);
    else
        RDR_SetPath(pOut, strPath.data(), strPath.size(), bDir);
    return bLink;
}

// The data of "-lh5-" to "-lh7-": blocks of LZ77 codes, each block opening
// with its count of codes and three Huffman codes given by their lengths:
// one that codes the lengths of the next, one for literals and match lengths
// (0-255 a byte, 256 on a match of 3 bytes on), one for the bit length of a
// match's distance. Bits are read from the top of each byte. Codes are
// canonical, as in deflate. A distance before the start reads spaces, as the
// window of lha starts filled with them.
enum {
    LZH_NC = 510,           // literals and match lengths
    LZH_NT = 19,            // code lengths of the literal code; more than the
                            // distance code's window bits + 1
    LZH_MAX_BITS = 16,
    LZH_MIN_MATCH = 3
};

typedef struct LZHBITS {
    const BYTESOURCE *pSrc;
    uint64_t qwAt;          // next byte of the file to fetch
    uint64_t qwLeft;        // compressed bytes not yet fetched
    uint8_t ab[4096];
    size_t cb, i;
    uint32_t dwBits;        // the low cBits bits are the ones not yet used
    int cBits;
    int bOver;              // a read went past the compressed data
} LZHBITS;

typedef struct LZHCODE {
    uint16_t awCount[LZH_MAX_BITS + 1];
    uint16_t awSymbol[LZH_NC];
    int iSingle;            // the only symbol, coded in no bits; -1 if there is none
} LZHCODE;

static uint8_t LZH_FetchByte(LZHBITS *pBits)
{
    if (pBits->i == pBits->cb) {
        size_t cbAsk = pBits->qwLeft < sizeof(pBits->ab) ? (size_t)pBits->qwLeft : sizeof(pBits->ab);
        pBits->cb = cbAsk ? RDR_Read(pBits->pSrc, pBits->qwAt, pBits->ab, cbAsk) : 0;
        pBits->i = 0;
        pBits->qwAt += pBits->cb;
        pBits->qwLeft -= pBits->cb;
        if (pBits->cb == 0) {
            pBits->bOver = 1;
            return 0;
        }
    }
    return pBits->ab[pBits->i++];
}

// n bits, 0 to 16.
static unsigned LZH_GetBits(LZHBITS *pBits, int n)
{
    while (pBits->cBits < n) {
        pBits->dwBits = (pBits->dwBits << 8) | LZH_FetchByte(pBits);
        pBits->cBits += 8;
    }
    pBits->cBits -= n;
    return (pBits->dwBits >> pBits->cBits) & ((1u << n) - 1);
}

// 0 when the lengths ask for more codes than there are.
static int LZH_BuildCode(LZHCODE *pCode, const uint8_t *abLen, int n)
{
    uint16_t awOffset[LZH_MAX_BITS + 2];
    memset(pCode->awCount, 0, sizeof(pCode->awCount));
    pCode->iSingle = -1;
    for (int i = 0; i < n; i++)
        pCode->awCount[abLen[i]]++;
    int iLeft = 1;
    for (int iLen = 1; iLen <= LZH_MAX_BITS; iLen++) {
        iLeft = (iLeft << 1) - pCode->awCount[iLen];
        if (iLeft < 0)
            return 0;
    }
    awOffset[1] = 0;
    for (int iLen = 1; iLen <= LZH_MAX_BITS; iLen++)
        awOffset[iLen + 1] = (uint16_t)(awOffset[iLen] + pCode->awCount[iLen]);
    for (int i = 0; i < n; i++)
        if (abLen[i])
            pCode->awSymbol[awOffset[abLen[i]]++] = (uint16_t)i;
    return 1;
}

// The next symbol; -1 for a code the table does not hold.
static int LZH_DecodeSymbol(LZHBITS *pBits, const LZHCODE *pCode)
{
    if (pCode->iSingle >= 0)
        return pCode->iSingle;
    int iCode = 0, iFirst = 0, iIndex = 0;
    for (int iLen = 1; iLen <= LZH_MAX_BITS; iLen++) {
        iCode |= (int)LZH_GetBits(pBits, 1);
        int iCount = pCode->awCount[iLen];
        if (iCode - iFirst < iCount)
            return pCode->awSymbol[iIndex + iCode - iFirst];
        iIndex += iCount;
        iFirst = (iFirst + iCount) << 1;
        iCode <<= 1;
    }
    return -1;
}

// A code of at most nSymbols whose lengths are stored in 3 bits, 7 and up
// going on in unary; after the iSpecial-th length a 2-bit count of zeros.
// A count of 0 gives one symbol of no bits.
static int LZH_ReadShortCode(LZHBITS *pBits, LZHCODE *pCode, int nSymbols, int nCountBits, int iSpecial)
{
    uint8_t abLen[LZH_NT] = {};
    int n = (int)LZH_GetBits(pBits, nCountBits);
    if (n == 0) {
        memset(pCode->awCount, 0, sizeof(pCode->awCount));
        pCode->iSingle = (int)LZH_GetBits(pBits, nCountBits);
        return pCode->iSingle < nSymbols;
    }
    if (n > nSymbols)
        return 0;
    for (int i = 0; i < n;) {
        int iLen = (int)LZH_GetBits(pBits, 3);
        if (iLen == 7)
            while (LZH_GetBits(pBits, 1))
                if (++iLen > LZH_MAX_BITS || pBits->bOver)
                    return 0;
        abLen[i++] = (uint8_t)iLen;
        if (i == iSpecial)
            for (int iZeros = (int)LZH_GetBits(pBits, 2); iZeros > 0 && i < nSymbols; iZeros--)
                abLen[i++] = 0;
    }
    return LZH_BuildCode(pCode, abLen, nSymbols);
}

// The literal and length code, its lengths coded by pLenCode: 0 one zero,
// 1 a 4-bit count of zeros from 3, 2 a 9-bit count from 20, n a length n - 2.
static int LZH_ReadLiteralCode(LZHBITS *pBits, LZHCODE *pCode, const LZHCODE *pLenCode)
{
    uint8_t abLen[LZH_NC] = {};
    int n = (int)LZH_GetBits(pBits, 9);
    if (n == 0) {
        memset(pCode->awCount, 0, sizeof(pCode->awCount));
        pCode->iSingle = (int)LZH_GetBits(pBits, 9);
        return pCode->iSingle < LZH_NC;
    }
    if (n > LZH_NC)
        return 0;
    for (int i = 0; i < n;) {
        int c = LZH_DecodeSymbol(pBits, pLenCode);
        if (c < 0)
            return 0;
        if (c > 2) {
            abLen[i++] = (uint8_t)(c - 2);
            continue;
        }
        int iZeros = c == 0 ? 1 : c == 1 ? (int)LZH_GetBits(pBits, 4) + 3 : (int)LZH_GetBits(pBits, 9) + 20;
        for (; iZeros > 0 && i < LZH_NC; iZeros--)
            abLen[i++] = 0;
    }
    return LZH_BuildCode(pCode, abLen, LZH_NC);
}

// Decodes exactly cbOut bytes from qwPacked bytes at qwAt; a window of
// 2^iDicBits bytes. Every step writes a byte or fails, and reading past the
// compressed data fails, so it ends with the smaller of the two.
static int LZH_Unpack(const BYTESOURCE *pSrc, uint64_t qwAt, uint64_t qwPacked, int iDicBits, uint8_t *pOut,
                      size_t cbOut)
{
    LZHBITS *pBits = new (std::nothrow) LZHBITS();
    LZHCODE *aCode = new (std::nothrow) LZHCODE[3];
    int iResult = ARC_DATA_DAMAGED;
    if (!pBits || !aCode) {
        delete pBits;
        delete[] aCode;
        return iResult;
    }
    pBits->pSrc = pSrc;
    pBits->qwAt = qwAt;
    pBits->qwLeft = qwPacked;
    LZHCODE *pLenCode = &aCode[0], *pLitCode = &aCode[1], *pDistCode = &aCode[2];
    int nDist = iDicBits + 1, nDistCountBits = iDicBits <= 13 ? 4 : 5;
    uint16_t wBlockLeft = 0;
    size_t iOut = 0;
    while (iOut < cbOut) {
        if (wBlockLeft == 0) {
            // A block of 0 codes holds 65536, as lha counts them.
            wBlockLeft = (uint16_t)LZH_GetBits(pBits, 16);
            if (!LZH_ReadShortCode(pBits, pLenCode, LZH_NT, 5, 3) || !LZH_ReadLiteralCode(pBits, pLitCode, pLenCode) ||
                !LZH_ReadShortCode(pBits, pDistCode, nDist, nDistCountBits, -1))
                break;
        }
        wBlockLeft--;
        int c = LZH_DecodeSymbol(pBits, pLitCode);
        if (c < 0 || pBits->bOver)
            break;
        if (c < 256) {
            pOut[iOut++] = (uint8_t)c;
            continue;
        }
        int iDistBits = LZH_DecodeSymbol(pBits, pDistCode);
        if (iDistBits < 0)
            break;
        size_t cbBack = 1 + (iDistBits == 0 ? 0 : (1u << (iDistBits - 1)) + LZH_GetBits(pBits, iDistBits - 1));
        if (pBits->bOver)
            break;
        size_t cbMatch = (size_t)(c - 256 + LZH_MIN_MATCH);
        for (size_t cbEnd = iOut + (cbMatch < cbOut - iOut ? cbMatch : cbOut - iOut); iOut < cbEnd; iOut++)
            pOut[iOut] = iOut >= cbBack ? pOut[iOut - cbBack] : ' ';
    }
    if (iOut == cbOut)
        iResult = ARC_DATA_OK;
    delete pBits;
    delete[] aCode;
    return iResult;
}

// CRC-16 as LZH stores it (reflected polynomial 0xA001, starting at 0).
typedef struct LZHCRCTABLE {
    uint16_t aw[256];
} LZHCRCTABLE;

static LZHCRCTABLE LZH_MakeCrcTable()
{
    LZHCRCTABLE table = {};
    for (unsigned i = 0; i < 256; i++) {
        unsigned w = i;
        for (int k = 0; k < 8; k++)
            w = (w & 1) ? (w >> 1) ^ 0xA001 : w >> 1;
        table.aw[i] = (uint16_t)w;
    }
    return table;
}

static uint16_t LZH_Crc16(const uint8_t *pb, size_t cb)
{
    static const LZHCRCTABLE table = LZH_MakeCrcTable();
    uint16_t wCrc = 0;
    for (size_t i = 0; i < cb; i++)
        wCrc = (uint16_t)((wCrc >> 8) ^ table.aw[(wCrc ^ pb[i]) & 0xFF]);
    return wCrc;
}

// The window bits of a method read here: 0 stored, -1 a directory or link,
// -2 any other method.
static int LZH_DicBits(const char achMethod[5])
{
    static const struct { const char *psz; int iDicBits; } aMethod[] = {
        { "-lh0-", 0 }, { "-lh5-", 13 }, { "-lh6-", 15 }, { "-lh7-", 16 }, { "-lhd-", -1 },
    };
    for (const auto &m : aMethod)
        if (memcmp(achMethod, m.psz, 5) == 0)
            return m.iDicBits;
    return -2;
}

static void *LZH_Open(const BYTESOURCE *pSrc, const char *pszName)
{
    (void)pszName;
    LZHSTATE *pState = new (std::nothrow) LZHSTATE();
    if (!pState)
        return NULL;
    pState->src = *pSrc;
    return pState;
}

// The headers end at the end marker (a zero byte) or, without one, right at
// the end of the file; anything else there is damage.
static int LZH_IsEnd(const LZHSTATE *pState)
{
    uint8_t b;
    return pState->qwNext >= pState->src.qwSize ||
           (RDR_ReadExact(&pState->src, pState->qwNext, &b, 1) && b == 0);
}

static int LZH_Next(void *pv, ARCENTRY *pOut)
{
    LZHSTATE *pState = (LZHSTATE *)pv;
    LZHENTRY entry = LZHENTRY();
    if (pState->bDone)
        return pState->iEnd;
    if (!LZH_ReadHeader(pState, pState->qwNext, &entry)) {
        pState->bDone = 1;
        pState->iEnd = LZH_IsEnd(pState) ? ARC_NEXT_END : ARC_NEXT_DAMAGED;
        return pState->iEnd;
    }
    // Headers only move forward; data that runs past the file ends the archive.
    uint64_t qwDataStart = pState->qwNext + entry.qwHeaderSize;
    if (entry.qwPacked > pState->src.qwSize - qwDataStart) {
        pState->bDone = 1;
        pState->iEnd = ARC_NEXT_DAMAGED;
    } else
        pState->qwNext = qwDataStart + entry.qwPacked;
    pState->Data = LZHDATA{ .qwAt = qwDataStart, .qwPacked = entry.qwPacked, .qwOriginal = entry.qwOriginal,
                            .iDicBits = LZH_DicBits(entry.achMethod), .wCrc = entry.wCrc };

    memset(pOut, 0, sizeof(*pOut));
    if (entry.bUnixTime)
        RDR_SetUnixTime(pOut, (int64_t)entry.dwUnixTime);
    else
        RDR_SetDosTime(pOut, entry.wDosDate, entry.wDosTime);
    int bLink = LZH_SetPath(pOut, &entry);
    RDR_SetSize(pOut, bLink ? 0 : entry.qwOriginal);
    return ARC_NEXT_ENTRY;
}

// The whole data is checked against the header's CRC; a first part alone is not.
static int LZH_Data(void *pv, uint8_t *pBuf, size_t cbBuf)
{
    const LZHSTATE *pState = (const LZHSTATE *)pv;
    const LZHDATA *pData = &pState->Data;
    if (pData->iDicBits == -1)
        return cbBuf == 0 ? ARC_DATA_OK : ARC_DATA_DAMAGED;
    if (pData->iDicBits < 0)
        return ARC_DATA_UNREACHABLE;
    if (cbBuf > pData->qwOriginal)
        return ARC_DATA_DAMAGED;
    int iResult;
    if (pData->iDicBits == 0)
        iResult = cbBuf <= pData->qwPacked && RDR_ReadExact(&pState->src, pData->qwAt, pBuf, cbBuf) ? ARC_DATA_OK
                                                                                                  : ARC_DATA_DAMAGED;
    else
        iResult = LZH_Unpack(&pState->src, pData->qwAt, pData->qwPacked, pData->iDicBits, pBuf, cbBuf);
    if (iResult == ARC_DATA_OK && cbBuf == pData->qwOriginal && LZH_Crc16(pBuf, cbBuf) != pData->wCrc)
        iResult = ARC_DATA_DAMAGED;
    return iResult;
}

static void LZH_Close(void *pv)
{
    delete (LZHSTATE *)pv;
}

const READER LZH_Reader = { LZH_Open, LZH_Next, LZH_Close, LZH_Data, NULL };
