// The built-in ZIP reader: lists the central directory, found through the end
// record at the end of the file. Only headers are read, so every method and
// encrypted entries list alike. All fields little-endian.
//
// End of central directory record (last in the file but for its comment):
//    0  4  signature 50 4B 05 06
//    4  2  number of this disk
//    6  2  disk where the central directory starts
//    8  2  entries on this disk
//   10  2  entries in total                   FFFF: see the ZIP64 end record
//   12  4  size of the central directory     FFFFFFFF: see the ZIP64 end record
//   16  4  offset of the central directory   FFFFFFFF: see the ZIP64 end record
//   20  2  comment length n
//   22  n  comment
//
// ZIP64 end locator (the 20 bytes right before the end record, when present):
//    0  4  signature 50 4B 06 07
//    4  4  disk of the ZIP64 end record
//    8  8  offset of the ZIP64 end record
//   16  4  number of disks
//
// ZIP64 end record:
//    0  4  signature 50 4B 06 06
//    4  8  size of the record after this field
//   12  2  version made by
//   14  2  version needed
//   16  4  number of this disk
//   20  4  disk where the central directory starts
//   24  8  entries on this disk
//   32  8  entries in total
//   40  8  size of the central directory
//   48  8  offset of the central directory
//
// Central directory header, one per entry, back to back:
//    0  4  signature 50 4B 01 02
//    4  1  version made by      5  1  host system (0 FAT, 3 Unix, 10 NTFS, 14 VFAT, ...)
//    6  2  version needed
//    8  2  general flags        bit 0: encrypted; bit 11: name and comment are UTF-8
//   10  2  method
//   12  2  MS-DOS time
//   14  2  MS-DOS date
//   16  4  CRC-32
//   20  4  compressed size      FFFFFFFF: in the ZIP64 extra field
//   24  4  uncompressed size    FFFFFFFF: in the ZIP64 extra field
//   28  2  name length n
//   30  2  extra field length m
//   32  2  comment length k
//   34  2  disk where the entry starts
//   36  2  internal attributes
//   38  4  external attributes  low byte: MS-DOS attributes; high word: Unix mode
//   42  4  offset of the local header
//   46  n  name, then m bytes of extra field, then k bytes of comment
//
// Extra field: blocks of id (2), data size (2), data.
//   0001 ZIP64: 8-byte values for those of uncompressed size, compressed size
//        and local header offset that are FFFFFFFF above, in that order.
//
// Local header (30 bytes, then its own name and extra field, then the data):
//   0  4  50 4B 03 04            26  2  name length      28  2  extra field length
//   5455 extended timestamp: flags (1), bit 0: the modification time follows
//        (4, seconds since 1970 UTC, unsigned, as unzip and 7-Zip read it: up
//        to 2106); the central copy holds no other.
//   7075 Info-ZIP Unicode path: version 1 (1), CRC-32 of the header name (4),
//        the name in UTF-8.
#include <string.h>
#include <zlib.h>
#include <new>
#include <string>
#include <vector>
#include "archive/reader.h"
#include "archive/reader_util.h"

enum {
    ZIP_END_SIZE = 22,
    ZIP_LOCATOR_SIZE = 20,
    ZIP64_END_SIZE = 56,
    ZIP_CENTRAL_SIZE = 46,
    ZIP_LOCAL_SIZE = 30,
    ZIP_METHOD_STORED = 0,
    ZIP_METHOD_DEFLATE = 8,
    ZIP_MAX_COMMENT = 0xFFFF,
    ZIP_FLAG_ENCRYPTED = 0x0001,
    ZIP_FLAG_UTF8 = 0x0800,
    ZIP_EXTRA_ZIP64 = 0x0001,
    ZIP_EXTRA_TIMESTAMP = 0x5455,
    ZIP_EXTRA_UNICODE_PATH = 0x7075,
    ZIP_DOS_ATTR_DIRECTORY = 0x10
};

static const uint8_t abEndSig[4] = { 0x50, 0x4B, 0x05, 0x06 };
static const uint8_t abLocatorSig[4] = { 0x50, 0x4B, 0x06, 0x07 };
static const uint8_t abZip64EndSig[4] = { 0x50, 0x4B, 0x06, 0x06 };
static const uint8_t abCentralSig[4] = { 0x50, 0x4B, 0x01, 0x02 };
static const uint8_t abLocalSig[4] = { 0x50, 0x4B, 0x03, 0x04 };

// Where the data of the entry given last lies, and how it is stored.
typedef struct ZIPDATA {
    uint16_t wMethod;
    int      bEncrypted;
    uint64_t qwPacked;      // compressed size
    uint64_t qwLocal;       // offset of the local header, shifted as the directory is
} ZIPDATA;

typedef struct ZIPSTATE {
    BYTESOURCE src;
    uint64_t qwNext;        // offset of the next central directory header
    uint64_t qwDirEnd;      // the end records start here; no header may run past it
    uint64_t qwEntries;     // entries in total, as the end records say
    uint64_t qwRead;
    int bDone;
    int iEnd;               // ARC_NEXT_END or ARC_NEXT_DAMAGED, once done
    int bPlainUtf8;         // the names without a flag or Unicode path field are UTF-8
    std::vector<uint8_t> abVar;  // name and extra field of the current header
    int64_t  iShift;        // bytes in front of the archive (a self-extractor), or missing from it
    ZIPDATA  Data;
} ZIPSTATE;

// Where the central directory lies, as the end records tell it.
typedef struct ZIPDIRECTORY {
    uint64_t qwOffset;
    uint64_t qwSize;
    uint64_t qwEnd;         // offset of the first end record
    uint64_t qwEntries;     // entries in total
    int64_t  iShift;        // where it lies less where the end records say
} ZIPDIRECTORY;

static int ZIP_HasSig(const BYTESOURCE *pSrc, uint64_t qwOffset, const uint8_t abSig[4])
{
    uint8_t ab[4];
    return RDR_ReadExact(pSrc, qwOffset, ab, sizeof(ab)) && memcmp(ab, abSig, 4) == 0;
}

// The end record nearest the end of the file whose comment fits in the file.
static int ZIP_FindEnd(const BYTESOURCE *pSrc, uint64_t *pqwEnd, uint8_t abEnd[ZIP_END_SIZE])
{
    if (pSrc->qwSize < ZIP_END_SIZE)
        return 0;
    uint64_t qwTail = pSrc->qwSize < (uint64_t)ZIP_END_SIZE + ZIP_MAX_COMMENT
        ? pSrc->qwSize : (uint64_t)ZIP_END_SIZE + ZIP_MAX_COMMENT;
    uint64_t qwBase = pSrc->qwSize - qwTail;
    std::vector<uint8_t> ab((size_t)qwTail);
    if (!RDR_ReadExact(pSrc, qwBase, ab.data(), ab.size()))
        return 0;
    for (size_t i = ab.size() - ZIP_END_SIZE + 1; i-- > 0; ) {
        if (memcmp(&ab[i], abEndSig, 4) != 0)
            continue;
        if (i + ZIP_END_SIZE + RDR_Get16(&ab[i + 20]) > ab.size())
            continue;
        memcpy(abEnd, &ab[i], ZIP_END_SIZE);
        *pqwEnd = qwBase + i;
        return 1;
    }
    return 0;
}

// Takes the directory's place from a sound ZIP64 end record at qwRecord,
// which must end before the locator.
static int ZIP_ReadZip64Record(const BYTESOURCE *pSrc, uint64_t qwRecord, uint64_t qwLocator, ZIPDIRECTORY *pDir)
{
    uint8_t abRec[ZIP64_END_SIZE];
    if (qwRecord > qwLocator || qwLocator - qwRecord < ZIP64_END_SIZE)
        return 0;
    if (!RDR_ReadExact(pSrc, qwRecord, abRec, sizeof(abRec)) || memcmp(abRec, abZip64EndSig, 4) != 0)
        return 0;
    pDir->qwSize = RDR_Get64(abRec + 40);
    pDir->qwOffset = RDR_Get64(abRec + 48);
    pDir->qwEnd = qwRecord;
    pDir->qwEntries = RDR_Get64(abRec + 32);
    return 1;
}

// Replaces the directory's place with that of the ZIP64 end record, when a
// locator before the end record points at a sound one. A stub in front of the
// archive leaves the recorded offset short; the record then sits right before
// the locator.
static void ZIP_ReadZip64End(const BYTESOURCE *pSrc, uint64_t qwEnd, ZIPDIRECTORY *pDir)
{
    uint8_t abLoc[ZIP_LOCATOR_SIZE];
    if (qwEnd < ZIP_LOCATOR_SIZE)
        return;
    uint64_t qwLocator = qwEnd - ZIP_LOCATOR_SIZE;
    if (!RDR_ReadExact(pSrc, qwLocator, abLoc, sizeof(abLoc)) || memcmp(abLoc, abLocatorSig, 4) != 0)
        return;
    if (!ZIP_ReadZip64Record(pSrc, RDR_Get64(abLoc + 8), qwLocator, pDir) && qwLocator >= ZIP64_END_SIZE)
        ZIP_ReadZip64Record(pSrc, qwLocator - ZIP64_END_SIZE, qwLocator, pDir);
}

// Finds the first central directory header. Data put in front of the archive
// (a self-extractor stub) shifts every offset; the directory then still ends
// where the end records begin.
static int ZIP_LocateDirectory(const BYTESOURCE *pSrc, ZIPDIRECTORY *pDir)
{
    uint64_t qwEnd;
    uint8_t abEnd[ZIP_END_SIZE];
    if (!ZIP_FindEnd(pSrc, &qwEnd, abEnd))
        return 0;
    pDir->qwSize = RDR_Get32(abEnd + 12);
    pDir->qwOffset = RDR_Get32(abEnd + 16);
    pDir->qwEnd = qwEnd;
    pDir->qwEntries = RDR_Get16(abEnd + 10);
    ZIP_ReadZip64End(pSrc, qwEnd, pDir);
    pDir->iShift = 0;
    if (ZIP_HasSig(pSrc, pDir->qwOffset, abCentralSig))
        return 1;
    if (pDir->qwSize <= pDir->qwEnd && ZIP_HasSig(pSrc, pDir->qwEnd - pDir->qwSize, abCentralSig)) {
        pDir->iShift = (int64_t)(pDir->qwEnd - pDir->qwSize - pDir->qwOffset);
        pDir->qwOffset = pDir->qwEnd - pDir->qwSize;
    }
    return 1;
}

static int ZIP_PlainNamesAreUtf8(const ZIPSTATE *pState);

static void *ZIP_Open(const BYTESOURCE *pSrc, const char *pszName)
{
    (void)pszName;
    ZIPDIRECTORY dir;
    if (!ZIP_LocateDirectory(pSrc, &dir))
        return NULL;
    ZIPSTATE *pState = new (std::nothrow) ZIPSTATE();
    if (!pState)
        return NULL;
    pState->src = *pSrc;
    pState->qwNext = dir.qwOffset;
    pState->qwDirEnd = dir.qwEnd;
    pState->qwEntries = dir.qwEntries;
    pState->iShift = dir.iShift;
    try {
        pState->bPlainUtf8 = ZIP_PlainNamesAreUtf8(pState);
    } catch (const std::bad_alloc &) {
        pState->bPlainUtf8 = 0;
    }
    return pState;
}

static uint32_t ZIP_Crc32(const uint8_t *p, size_t cb)
{
    uint32_t dwCrc = 0xFFFFFFFF;
    for (size_t i = 0; i < cb; i++) {
        dwCrc ^= p[i];
        for (int iBit = 0; iBit < 8; iBit++)
            dwCrc = (dwCrc >> 1) ^ (0xEDB88320 & (0 - (dwCrc & 1)));
    }
    return ~dwCrc;
}

// The data of the extra block with this id; 0 when there is none or the
// blocks are malformed before it.
static int ZIP_FindExtra(const uint8_t *pExtra, size_t cbExtra, uint16_t wId,
                         const uint8_t **ppData, size_t *pcbData)
{
    size_t i = 0;
    while (cbExtra - i >= 4) {
        size_t cbData = RDR_Get16(pExtra + i + 2);
        if (cbData > cbExtra - i - 4)
            return 0;
        if (RDR_Get16(pExtra + i) == wId) {
            *ppData = pExtra + i + 4;
            *pcbData = cbData;
            return 1;
        }
        i += 4 + cbData;
    }
    return 0;
}

// The uncompressed size, from the ZIP64 extra field when the header holds all ones.
static uint64_t ZIP_FileSize(uint32_t dwHeaderSize, const uint8_t *pExtra, size_t cbExtra)
{
    const uint8_t *pData;
    size_t cbData;
    if (dwHeaderSize != 0xFFFFFFFF || !ZIP_FindExtra(pExtra, cbExtra, ZIP_EXTRA_ZIP64, &pData, &cbData))
        return dwHeaderSize;
    return cbData >= 8 ? RDR_Get64(pData) : dwHeaderSize;
}

// The compressed size and the local header's offset, from the ZIP64 extra
// field where the header holds all ones; its values come in their order,
// each only when its field above is all ones.
static void ZIP_SetData(ZIPDATA *pData, const uint8_t *pHeader, const uint8_t *pExtra, size_t cbExtra)
{
    uint32_t dwSize = RDR_Get32(pHeader + 24), dwPacked = RDR_Get32(pHeader + 20), dwLocal = RDR_Get32(pHeader + 42);
    pData->wMethod = RDR_Get16(pHeader + 10);
    pData->bEncrypted = (RDR_Get16(pHeader + 8) & ZIP_FLAG_ENCRYPTED) != 0;
    pData->qwPacked = dwPacked;
    pData->qwLocal = dwLocal;
    const uint8_t *p;
    size_t cb;
    if (!ZIP_FindExtra(pExtra, cbExtra, ZIP_EXTRA_ZIP64, &p, &cb))
        return;
    size_t i = dwSize == 0xFFFFFFFF ? 8 : 0;
    if (dwPacked == 0xFFFFFFFF && cb >= i + 8) {
        pData->qwPacked = RDR_Get64(p + i);
        i += 8;
    }
    if (dwLocal == 0xFFFFFFFF && cb >= i + 8)
        pData->qwLocal = RDR_Get64(p + i);
}

// The UTF-8 name of the Unicode path field, used only while its CRC-32 shows
// that it was made for this very header name.
static int ZIP_UnicodePath(const uint8_t *pName, size_t cbName, const uint8_t *pExtra, size_t cbExtra,
                           const uint8_t **ppUtf8, size_t *pcbUtf8)
{
    const uint8_t *pData;
    size_t cbData;
    if (!ZIP_FindExtra(pExtra, cbExtra, ZIP_EXTRA_UNICODE_PATH, &pData, &cbData) || cbData < 5)
        return 0;
    if (pData[0] != 1 || RDR_Get32(pData + 1) != ZIP_Crc32(pName, cbName))
        return 0;
    *ppUtf8 = pData + 5;
    *pcbUtf8 = cbData - 5;
    return 1;
}

static int ZIP_IsDirectoryAttr(uint8_t bHost, uint32_t dwExternal)
{
    const uint32_t dwUnixType = (dwExternal >> 16) & 0170000;
    if (bHost == 3 && dwUnixType != 0)
        return dwUnixType == 0040000;
    return (dwExternal & ZIP_DOS_ATTR_DIRECTORY) != 0;
}

// Hosts whose own separator is "\": MS-DOS (FAT), Windows NTFS and VFAT.
static int ZIP_IsDosHost(uint8_t bHost)
{
    return bHost == 0 || bHost == 10 || bHost == 14;
}

// A name flagged as UTF-8, or with a Unicode path field made for it, is
// UTF-8 (pUse, cbUse then give that path), else 0.
static int ZIP_IsMarkedUtf8(const uint8_t *pHeader, const uint8_t *pName, size_t cbName, const uint8_t *pExtra,
                            size_t cbExtra, const uint8_t **ppUse, size_t *pcbUse)
{
    *ppUse = pName;
    *pcbUse = cbName;
    return (RDR_Get16(pHeader + 8) & ZIP_FLAG_UTF8) || ZIP_UnicodePath(pName, cbName, pExtra, cbExtra, ppUse, pcbUse);
}

// The names that say nothing of their encoding are read in one for the
// whole archive, as an archiver does, never guessed name by name: UTF-8 (as
// Info-ZIP's zip on Unix stores them) when every one of them is UTF-8 and
// one at least holds a character of three or more bytes, as every Japanese
// character in UTF-8 does; else CP932, whose halfwidth katakana pairs can
// look like two-byte UTF-8 (ﾂｱ is C2 B1, ± in UTF-8). The scan is the
// directory's own walk, bounded as the listing is.
static int ZIP_PlainNamesAreUtf8(const ZIPSTATE *pState)
{
    uint64_t qwNext = pState->qwNext;
    int bLonger = 0;
    std::vector<uint8_t> abVar;
    for (;;) {
        uint8_t ab[ZIP_CENTRAL_SIZE];
        if (qwNext > pState->qwDirEnd || pState->qwDirEnd - qwNext < sizeof(ab) ||
            !RDR_ReadExact(&pState->src, qwNext, ab, sizeof(ab)) || memcmp(ab, abCentralSig, 4) != 0)
            break;
        size_t cbName = RDR_Get16(ab + 28), cbExtra = RDR_Get16(ab + 30), cbComment = RDR_Get16(ab + 32);
        uint64_t qwVar = qwNext + sizeof(ab);
        if (pState->qwDirEnd - qwVar < cbName + cbExtra + cbComment)
            break;
        abVar.resize(cbName + cbExtra + 1);
        if (!RDR_ReadExact(&pState->src, qwVar, abVar.data(), cbName + cbExtra))
            break;
        qwNext = qwVar + cbName + cbExtra + cbComment;
        const uint8_t *pUse;
        size_t cbUse;
        if (ZIP_IsMarkedUtf8(ab, abVar.data(), cbName, abVar.data() + cbName, cbExtra, &pUse, &cbUse))
            continue;
        size_t cbPlain = strnlen((const char *)abVar.data(), cbName);
        int iKind = RDR_Utf8Kind((const char *)abVar.data(), cbPlain);
        if (iKind == RDR_UTF8_INVALID)
            return 0;
        bLonger = bLonger || iKind == RDR_UTF8_LONGER;
    }
    return bLonger;
}

// Tools of MS-DOS and Windows hosts may separate with "\" (PowerShell's
// Compress-Archive among them): in a name without "/" it separates.
static void ZIP_SetName(ARCENTRY *pEntry, int bPlainUtf8, const uint8_t *pHeader, const uint8_t *pName,
                        size_t cbName, const uint8_t *pExtra, size_t cbExtra)
{
    int bDir = ZIP_IsDirectoryAttr(pHeader[5], RDR_Get32(pHeader + 38));
    const uint8_t *pUse;
    size_t cbUse;
    int bUtf8 = ZIP_IsMarkedUtf8(pHeader, pName, cbName, pExtra, cbExtra, &pUse, &cbUse) || bPlainUtf8;
    std::string strName((const char *)pUse, cbUse);
    strName = strName.substr(0, strName.find('\0'));
    if (ZIP_IsDosHost(pHeader[5]) && strName.find('/') == std::string::npos)
        RDR_BackslashToSlash(&strName[0], strName.size(), !bUtf8);
    if (bUtf8)
        RDR_SetUtf8Path(pEntry, strName.data(), strName.size(), bDir);
    else
        RDR_SetPath(pEntry, strName.data(), strName.size(), bDir);
}

// The extended timestamp's modification time, whole and in UTC, where it is
// stored; the local DOS date and time otherwise.
static void ZIP_SetTime(ARCENTRY *pEntry, const uint8_t *pHeader, const uint8_t *pExtra, size_t cbExtra)
{
    const uint8_t *pData;
    size_t cbData;
    if (ZIP_FindExtra(pExtra, cbExtra, ZIP_EXTRA_TIMESTAMP, &pData, &cbData) && cbData >= 5 && (pData[0] & 1)) {
        RDR_SetUnixTime(pEntry, (int64_t)RDR_Get32(pData + 1));
        return;
    }
    RDR_SetDosTime(pEntry, RDR_Get16(pHeader + 14), RDR_Get16(pHeader + 12));
}

// The directory ends where the end records begin, or after as many headers
// as they count (the 16-bit count of the end record wraps); a header that
// cannot be read before that is damage.
static int ZIP_Stop(ZIPSTATE *pState)
{
    uint64_t qwRead = pState->qwRead, qwCount = pState->qwEntries;
    int bCounted = qwRead == qwCount ||
                   (qwCount <= 0xFFFF && qwRead > 0xFFFF && (qwCount == 0xFFFF || (qwRead & 0xFFFF) == qwCount));
    pState->bDone = 1;
    pState->iEnd = (bCounted || pState->qwNext == pState->qwDirEnd) ? ARC_NEXT_END : ARC_NEXT_DAMAGED;
    return pState->iEnd;
}

static int ZIP_Next(void *pv, ARCENTRY *pEntry)
{
    ZIPSTATE *pState = (ZIPSTATE *)pv;
    uint8_t ab[ZIP_CENTRAL_SIZE];
    if (pState->bDone)
        return pState->iEnd;
    if (pState->qwNext > pState->qwDirEnd || pState->qwDirEnd - pState->qwNext < sizeof(ab))
        return ZIP_Stop(pState);
    if (!RDR_ReadExact(&pState->src, pState->qwNext, ab, sizeof(ab)) || memcmp(ab, abCentralSig, 4) != 0)
        return ZIP_Stop(pState);
    size_t cbName = RDR_Get16(ab + 28), cbExtra = RDR_Get16(ab + 30), cbComment = RDR_Get16(ab + 32);
    uint64_t qwVar = pState->qwNext + sizeof(ab);
    if (pState->qwDirEnd - qwVar < cbName + cbExtra + cbComment)
        return ZIP_Stop(pState);
    pState->abVar.resize(cbName + cbExtra + 1);
    if (!RDR_ReadExact(&pState->src, qwVar, pState->abVar.data(), cbName + cbExtra))
        return ZIP_Stop(pState);
    pState->qwNext = qwVar + cbName + cbExtra + cbComment;
    pState->qwRead++;

    const uint8_t *pName = pState->abVar.data(), *pExtra = pName + cbName;
    RDR_ClearEntry(pEntry);
    RDR_SetSize(pEntry, ZIP_FileSize(RDR_Get32(ab + 24), pExtra, cbExtra));
    ZIP_SetTime(pEntry, ab, pExtra, cbExtra);
    ZIP_SetData(&pState->Data, ab, pExtra, cbExtra);
    pEntry->bEncrypted = (RDR_Get16(ab + 8) & ZIP_FLAG_ENCRYPTED) != 0;
    ZIP_SetName(pEntry, pState->bPlainUtf8, ab, pName, cbName, pExtra, cbExtra);
    return ARC_NEXT_ENTRY;
}

// Raw deflate into pBuf until it is full or the stream ends; compressed
// bytes are read a piece at a time, never past qwPacked.
static int ZIP_Inflate(const BYTESOURCE *pSrc, uint64_t qwAt, uint64_t qwPacked, uint8_t *pBuf, size_t cbBuf)
{
    z_stream zs = {};
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK)
        return ARC_DATA_DAMAGED;
    uint8_t abIn[65536];
    int iResult = ARC_DATA_DAMAGED;
    zs.next_out = pBuf;
    size_t cbLeft = cbBuf;
    for (;;) {
        if (zs.avail_in == 0 && qwPacked > 0) {
            size_t cbAsk = qwPacked < sizeof(abIn) ? (size_t)qwPacked : sizeof(abIn);
            size_t cbGot = RDR_Read(pSrc, qwAt, abIn, cbAsk);
            if (cbGot == 0)
                break;
            qwAt += cbGot;
            qwPacked -= cbGot;
            zs.next_in = abIn;
            zs.avail_in = (uInt)cbGot;
        }
        uInt cbOut = cbLeft < 0x40000000 ? (uInt)cbLeft : 0x40000000;
        zs.avail_out = cbOut;
        int iRet = inflate(&zs, Z_NO_FLUSH);
        cbLeft -= cbOut - zs.avail_out;
        if (iRet == Z_STREAM_END || cbLeft == 0) {
            iResult = cbLeft == 0 ? ARC_DATA_OK : ARC_DATA_DAMAGED;
            break;
        }
        if (iRet != Z_OK || (zs.avail_in == 0 && qwPacked == 0))
            break;
    }
    inflateEnd(&zs);
    return iResult;
}

// Stored and deflated data; the local header gives where the data begins.
static int ZIP_Data(void *pv, uint8_t *pBuf, size_t cbBuf)
{
    const ZIPSTATE *pState = (const ZIPSTATE *)pv;
    const ZIPDATA *pData = &pState->Data;
    if (pData->bEncrypted)
        return ARC_DATA_ENCRYPTED;
    if (pData->wMethod != ZIP_METHOD_STORED && pData->wMethod != ZIP_METHOD_DEFLATE)
        return ARC_DATA_UNREACHABLE;
    uint64_t qwLocal = pData->qwLocal + (uint64_t)pState->iShift;
    uint8_t ab[ZIP_LOCAL_SIZE];
    if (!RDR_ReadExact(&pState->src, qwLocal, ab, sizeof(ab)) || memcmp(ab, abLocalSig, 4) != 0)
        return ARC_DATA_DAMAGED;
    uint64_t qwAt = qwLocal + sizeof(ab) + RDR_Get16(ab + 26) + RDR_Get16(ab + 28);
    if (pData->wMethod == ZIP_METHOD_STORED)
        return cbBuf <= pData->qwPacked && RDR_ReadExact(&pState->src, qwAt, pBuf, cbBuf) ? ARC_DATA_OK
                                                                                          : ARC_DATA_DAMAGED;
    return ZIP_Inflate(&pState->src, qwAt, pData->qwPacked, pBuf, cbBuf);
}

static void ZIP_Close(void *pv)
{
    delete (ZIPSTATE *)pv;
}

const READER ZIP_Reader = { ZIP_Open, ZIP_Next, ZIP_Close, ZIP_Data, NULL };
