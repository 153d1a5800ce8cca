// The built-in LZH reader: walks the headers from the start of the file and
// skips each entry's data by its compressed size. Only headers are read, so
// every method lists alike; "-lhd-" marks a directory. All fields little-endian.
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
//   22+n 2 CRC-16 of the data, then what else H covers (ignored)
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
    LZH_EXT_UNIX_TIME = 0x54,
    LZH_DIR_SEPARATOR = 0xFF,
    LZH_OS_UNIX = 'U'
};

typedef struct LZHSTATE {
    BYTESOURCE src;
    uint64_t qwNext;        // offset of the next header
    int bDone;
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
    uint8_t bOsId;          // levels 1 to 3; 0 at level 0
    std::string strName;
    std::string strDir;
} LZHENTRY;

static void LZH_TakeExt(const uint8_t *pData, size_t cbData, uint8_t bType, LZHENTRY *pEntry)
{
    if (bType == LZH_EXT_NAME) {
        pEntry->strName.assign((const char *)pData, cbData);
    } else if (bType == LZH_EXT_DIRECTORY) {
        pEntry->strDir.assign((const char *)pData, cbData);
    } else if (bType == LZH_EXT_SIZES64 && cbData >= 16) {
        pEntry->bSizes64 = 1;
        pEntry->qwPacked = RDR_Get64(pData);
        pEntry->qwOriginal = RDR_Get64(pData + 8);
    } else if (bType == LZH_EXT_UNIX_TIME && cbData >= 4) {
        pEntry->bUnixTime = 1;
        pEntry->dwUnixTime = RDR_Get32(pData);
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
    return 1;
}

static int LZH_ReadLevel0(LZHSTATE *pState, uint64_t qwStart, uint8_t bSize, LZHENTRY *pEntry)
{
    uint8_t ab[2 + 0xFF];
    if (!LZH_ReadBase01(pState, qwStart, bSize, 2, ab, pEntry))
        return 0;
    pEntry->qwHeaderSize = 2 + (size_t)bSize;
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
    if (bOk)
        pEntry->bDirectory = memcmp(ab + 2, "-lhd-", 5) == 0;
    return bOk;
}

// FF and the "\" of MS-DOS names to "/", stepping over double-byte
// characters, whose second byte may be 0x5C.
static void LZH_FixSeparators(std::string &str)
{
    for (size_t i = 0; i < str.size(); i++) {
        uint8_t b = (uint8_t)str[i];
        if (b == LZH_DIR_SEPARATOR || b == '\\')
            str[i] = '/';
        else if (RDR_IsLeadByte(b) && i + 1 < str.size())
            i++;
    }
}

// The directory part and the name joined with "/"; a NUL byte ends either part.
static std::string LZH_JoinPath(const LZHENTRY *pEntry)
{
    std::string strPath = pEntry->strDir.substr(0, pEntry->strDir.find('\0'));
    std::string strName = pEntry->strName.substr(0, pEntry->strName.find('\0'));
    LZH_FixSeparators(strPath);
    LZH_FixSeparators(strName);
    if (!strPath.empty() && !strName.empty() && strPath.back() != '/')
        strPath += '/';
    return strPath + strName;
}

// lha on Unix may store names as the system has them, in UTF-8; headers
// made elsewhere hold CP932.
static void LZH_SetPath(ArchiveEntryInfo *pInfo, const LZHENTRY *pEntry)
{
    std::string strPath = LZH_JoinPath(pEntry);
    if (pEntry->bOsId == LZH_OS_UNIX)
        RDR_SetGuessedPath(pInfo, strPath.data(), strPath.size(), pEntry->bDirectory);
    else
        RDR_SetPath(pInfo, strPath.data(), strPath.size(), pEntry->bDirectory);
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

static int LZH_Next(void *pv, ArchiveEntryInfo *pInfo)
{
    LZHSTATE *pState = (LZHSTATE *)pv;
    LZHENTRY entry = LZHENTRY();
    if (pState->bDone || !LZH_ReadHeader(pState, pState->qwNext, &entry)) {
        pState->bDone = 1;
        return 0;
    }
    // Headers only move forward; data that runs past the file ends the archive.
    uint64_t qwDataStart = pState->qwNext + entry.qwHeaderSize;
    if (entry.qwPacked > pState->src.qwSize - qwDataStart)
        pState->bDone = 1;
    else
        pState->qwNext = qwDataStart + entry.qwPacked;

    memset(pInfo, 0, sizeof(*pInfo));
    pInfo->dwFileSize = (uint32_t)entry.qwOriginal;
    if (entry.bUnixTime) {
        TIME_UnixToLocalDos((int64_t)entry.dwUnixTime, &pInfo->wDosDate, &pInfo->wDosTime);
    } else {
        pInfo->wDosDate = entry.wDosDate;
        pInfo->wDosTime = entry.wDosTime;
    }
    LZH_SetPath(pInfo, &entry);
    return 1;
}

static void LZH_Close(void *pv)
{
    delete (LZHSTATE *)pv;
}

const READER LZH_Reader = { LZH_Open, LZH_Next, LZH_Close };
