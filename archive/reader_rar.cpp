// The built-in RAR reader, RAR 4 (2.9 to 4.x) and RAR 5 alike: the block
// headers, which are not compressed, with names, sizes, dates and
// directories. No data is decoded: the data of a stored file, whole in its
// volume and not encrypted, is handed out as it stands and checked against
// the file's CRC-32. A header whose CRC does not match stops the listing as
// damage, and so does a RAR 5 archive without its end header. A volume of a
// set lists every file header it holds, parts of files begun in the
// previous volume or going on in the next too.
//
//   RAR 4: "Rar!" 1A 07 00, then blocks, all fields little-endian:
//     0 CRC (2, low half of the CRC-32 of bytes 2..size)   2 type (1)
//     3 flags (2; 8000: a data size (4) follows at 7)       5 size (2)
//     73 archive header: flags 0080 every later header is encrypted
//     74 file header: 7 packed size (4)  11 size (4)  15 host (1)  16 CRC (4)
//        20 MS-DOS time (2) and date (2)  24 version (1)  25 method (1, 30 stored)
//        26 name size (2)  28 attributes (4); flag 0100: high halves of
//        the packed size and size (4 each); then the name. Flags: 01 begun
//        in the previous volume, 02 goes on in the next, 04 data encrypted,
//        E0 all set a directory, 0200 the name is a Unicode name: its bytes
//        in the maker's code page, NUL, and the UTF-16 name coded against
//        them (RAR4_DecodeUnicode); without the NUL it is UTF-8. Host 3
//        (Unix) stores a name without 0200 in the maker's locale: UTF-8
//        where it is valid, as bsdtar reads it
//     7B end of the archive; other types are skipped by their sizes
//   RAR 5: "Rar!" 1A 07 01 00, then blocks:
//     CRC-32 (4) of what follows, header size (vint, at most 2 MB), then
//     that many bytes: type, flags (0001 extra area, 0002 data area),
//     [extra area size], [data size], the type's fields, the extra area;
//     then the data. Flags 0008 and 0010: the data goes on from the previous
//     volume, in the next.
//     1 main header   4 encryption header: every later header is encrypted
//     2 file header: flags (0001 directory, 0002 Unix time, 0004 CRC), size,
//       attributes, [time (4)], [CRC (4)], compression (bits 7-9 the method,
//       0 stored), host, name size, name
//       (UTF-8, "/" between components); extra records: size, type, data;
//       01 data encryption, 03 times (flags 0001 Unix time else FILETIME,
//       0002 write time present), all UTC, 04 file version (flags, version):
//       an older version of a file, named "name;version" as bsdtar names it
//     3 service header (comments, streams) skipped   5 end of the archive
//   vint: seven bits a byte, low first; a set high bit means more follow.
#include <new>
#include <string.h>
#include <string>
#include <vector>
#include <zlib.h>
#include "archive/reader.h"
#include "archive/reader_util.h"

static const uint8_t abRar4Sig[7] = { 'R', 'a', 'r', '!', 0x1A, 0x07, 0x00 };
static const uint8_t abRar5Sig[8] = { 'R', 'a', 'r', '!', 0x1A, 0x07, 0x01, 0x00 };

enum {
    RAR4_BASE = 7,
    RAR4_FILE_FIXED = 32,           // through the attributes
    RAR4_ARCHIVE = 0x73, RAR4_FILE = 0x74, RAR4_END = 0x7B,
    RAR4_ADD_SIZE = 0x8000, RAR4_HEADERS_ENCRYPTED = 0x0080,
    RAR4_DATA_ENCRYPTED = 0x0004, RAR4_DIRECTORY = 0x00E0, RAR4_LARGE = 0x0100, RAR4_UNICODE = 0x0200,
    RAR4_SPLIT = 0x0003, RAR4_STORED = 0x30, RAR4_HOST_UNIX = 3,
    RAR5_HEADER_MAX = 2 << 20,
    RAR5_MAIN = 1, RAR5_FILE = 2, RAR5_ENCRYPTION = 4, RAR5_END = 5,
    RAR5_EXTRA = 0x0001, RAR5_DATA = 0x0002, RAR5_SPLIT = 0x0018,
    RAR5_FILE_DIR = 0x0001, RAR5_FILE_TIME = 0x0002, RAR5_FILE_CRC = 0x0004,
    RAR5_REC_ENCRYPTION = 1, RAR5_REC_TIME = 3, RAR5_REC_VERSION = 4,
    RAR5_TIME_UNIX = 0x0001, RAR5_TIME_MTIME = 0x0002,
};

// The data of the file header next gave last.
typedef struct RARDATA {
    uint64_t qwAt;
    uint64_t qwPacked;
    uint64_t qwSize;
    int      bStored;       // stored, and whole in this volume
    int      bEncrypted;
    int      bCrc;
    uint32_t dwCrc;
} RARDATA;

typedef struct RARSTATE {
    BYTESOURCE           src;
    RARDATA              Data;
    int                  bRar5;
    uint64_t             qwNext;    // the next block
    int                  bDone;
    int                  iEnd;      // ARC_NEXT_END, _DAMAGED or _ENCRYPTED, once done
    std::vector<uint8_t> abHead;    // the block header being read
} RARSTATE;

static int RAR_Stop(RARSTATE *p, int iEnd)
{
    p->bDone = 1;
    p->iEnd = iEnd;
    return iEnd;
}

static uint32_t RAR_Crc(const uint8_t *pb, size_t cb)
{
    return (uint32_t)crc32(0, pb, (uInt)cb);
}

// ---- RAR 4

// The UTF-16 name coded against the name's plain bytes: a high byte, then
// flag bytes of four two-bit codes, each followed by what it takes: 0 a
// byte, 1 a byte under the high byte, 2 a whole unit, 3 a run of plain bytes
// (with 80 in its length byte, each corrected by an added byte, under the
// high byte). A run ends with the plain bytes; the other codes go on past
// them (a name of the maker's code page may be shorter than its units), up
// to a path's length.
static std::string RAR4_DecodeUnicode(const uint8_t *pbPlain, size_t cbPlain, const uint8_t *pb, size_t cb)
{
    std::vector<uint8_t> abUtf16;
    size_t i = 0, cUnits = 0;
    const size_t cUnitsMax = ARC_PATH_MAX;
    uint8_t bHigh = i < cb ? pb[i++] : 0;
    unsigned uFlags = 0, cFlagBits = 0;
    auto put = [&](unsigned u) {
        abUtf16.push_back((uint8_t)u);
        abUtf16.push_back((uint8_t)(u >> 8));
        cUnits++;
    };
    while (i < cb && cUnits < cUnitsMax) {
        if (cFlagBits == 0) {
            uFlags = pb[i++];
            cFlagBits = 8;
        }
        unsigned uCode = (uFlags >> 6) & 3;
        uFlags <<= 2;
        cFlagBits -= 2;
        if (uCode == 0) {
            if (i >= cb)
                break;
            put(pb[i++]);
        } else if (uCode == 1) {
            if (i >= cb)
                break;
            put(pb[i++] | (unsigned)bHigh << 8);
        } else if (uCode == 2) {
            if (i + 1 >= cb)
                break;
            put(pb[i] | (unsigned)pb[i + 1] << 8);
            i += 2;
        } else {
            if (i >= cb)
                break;
            unsigned uLength = pb[i++];
            if (uLength & 0x80) {
                if (i >= cb)
                    break;
                uint8_t bCorrection = pb[i++];
                for (uLength = (uLength & 0x7F) + 2; uLength > 0 && cUnits < cbPlain && cUnits < cUnitsMax; uLength--)
                    put((uint8_t)(pbPlain[cUnits] + bCorrection) | (unsigned)bHigh << 8);
            } else {
                for (uLength += 2; uLength > 0 && cUnits < cbPlain && cUnits < cUnitsMax; uLength--)
                    put(pbPlain[cUnits]);
            }
        }
    }
    return RDR_Utf16ToUtf8(abUtf16.data(), abUtf16.size());
}

static void RAR4_SetName(ARCENTRY *pEntry, const uint8_t *pbName, size_t cbName, int bUnicode, int bUnix, int bDir)
{
    if (bUnicode) {
        const uint8_t *pbNul = (const uint8_t *)memchr(pbName, 0, cbName);
        std::string str = pbNul ? RAR4_DecodeUnicode(pbName, (size_t)(pbNul - pbName), pbNul + 1,
                                                     cbName - (size_t)(pbNul - pbName) - 1)
                                : std::string((const char *)pbName, cbName);
        RDR_BackslashToSlash(&str[0], str.size(), 0);
        RDR_SetUtf8Path(pEntry, str.data(), str.size(), bDir);
        return;
    }
    std::string str((const char *)pbName, cbName);
    if (bUnix && RDR_IsUtf8NonAscii(str.data(), str.size())) {
        RDR_BackslashToSlash(&str[0], str.size(), 0);
        RDR_SetUtf8Path(pEntry, str.data(), str.size(), bDir);
        return;
    }
    RDR_BackslashToSlash(&str[0], str.size(), 1);
    RDR_SetPath(pEntry, str.data(), str.size(), bDir);
}

static void RAR4_SetEntry(const uint8_t *pb, size_t cbHead, uint16_t wFlags, ARCENTRY *pEntry, RARDATA *pData)
{
    size_t iName = RAR4_FILE_FIXED + ((wFlags & RAR4_LARGE) ? 8 : 0);
    size_t cbName = RDR_Get16(pb + 26);
    if (cbName > cbHead - iName)
        cbName = cbHead - iName;
    uint64_t qwSize = RDR_Get32(pb + 11);
    if (wFlags & RAR4_LARGE)
        qwSize |= (uint64_t)RDR_Get32(pb + 36) << 32;
    uint32_t dwAttr = RDR_Get32(pb + 28);
    int bWindowsHost = pb[15] == 0 || pb[15] == 2;
    int bDir = (wFlags & RAR4_DIRECTORY) == RAR4_DIRECTORY || (bWindowsHost && (dwAttr & 0x10));
    RAR4_SetName(pEntry, pb + iName, cbName, (wFlags & RAR4_UNICODE) != 0, pb[15] == RAR4_HOST_UNIX, bDir);
    RDR_SetSize(pEntry, bDir ? 0 : qwSize);
    uint32_t dwDos = RDR_Get32(pb + 20);
    RDR_SetDosTime(pEntry, (uint16_t)(dwDos >> 16), (uint16_t)dwDos);
    pEntry->bEncrypted = (wFlags & RAR4_DATA_ENCRYPTED) != 0;
    pData->qwSize = pEntry->qwSize;
    pData->bStored = pb[25] == RAR4_STORED && !(wFlags & RAR4_SPLIT);
    pData->bEncrypted = pEntry->bEncrypted;
    pData->bCrc = 1;
    pData->dwCrc = RDR_Get32(pb + 16);
}

static int RAR4_Next(RARSTATE *p, ARCENTRY *pEntry)
{
    for (;;) {
        if (p->qwNext == p->src.qwSize)
            return RAR_Stop(p, ARC_NEXT_END);   // ends where a block ends: whole, as RAR 2 wrote them
        uint8_t abBase[RAR4_BASE];
        if (p->qwNext > p->src.qwSize || !RDR_ReadExact(&p->src, p->qwNext, abBase, sizeof(abBase)))
            return RAR_Stop(p, ARC_NEXT_DAMAGED);
        uint8_t bType = abBase[2];
        uint16_t wFlags = RDR_Get16(abBase + 3);
        size_t cbHead = RDR_Get16(abBase + 5);
        size_t cbNeed = (wFlags & RAR4_ADD_SIZE) ? RAR4_BASE + 4 : RAR4_BASE;
        if (bType == RAR4_FILE)
            cbNeed = RAR4_FILE_FIXED + ((wFlags & RAR4_LARGE) ? 8 : 0);
        if (cbHead < cbNeed)
            return RAR_Stop(p, ARC_NEXT_DAMAGED);
        p->abHead.resize(cbHead);
        const uint8_t *pb = p->abHead.data();
        if (!RDR_ReadExact(&p->src, p->qwNext, p->abHead.data(), cbHead) ||
            (RAR_Crc(pb + 2, cbHead - 2) & 0xFFFF) != RDR_Get16(pb))
            return RAR_Stop(p, ARC_NEXT_DAMAGED);
        uint64_t qwData = (wFlags & RAR4_ADD_SIZE) ? RDR_Get32(pb + 7) : 0;
        if (bType == RAR4_FILE && (wFlags & RAR4_LARGE))
            qwData |= (uint64_t)RDR_Get32(pb + 32) << 32;
        p->qwNext += cbHead;
        p->Data = RARDATA{ .qwAt = p->qwNext, .qwPacked = qwData, .qwSize = 0, .bStored = 0, .bEncrypted = 0,
                           .bCrc = 0, .dwCrc = 0 };
        p->qwNext = qwData > p->src.qwSize - p->qwNext ? p->src.qwSize + 1 : p->qwNext + qwData;
        if (bType == RAR4_ARCHIVE && (wFlags & RAR4_HEADERS_ENCRYPTED))
            return RAR_Stop(p, ARC_NEXT_ENCRYPTED);
        if (bType == RAR4_END)
            return RAR_Stop(p, ARC_NEXT_END);
        if (bType == RAR4_FILE) {
            RAR4_SetEntry(pb, cbHead, wFlags, pEntry, &p->Data);
            return ARC_NEXT_ENTRY;
        }
    }
}

// ---- RAR 5

// A bounded cursor over one header; a read past its end marks it bad.
typedef struct RARBUF {
    const uint8_t *pb;
    size_t         cb;
    size_t         i;
    int            bBad;
} RARBUF;

static uint64_t RAR5_Vint(RARBUF *p)
{
    uint64_t qw = 0;
    for (int iShift = 0; iShift < 70; iShift += 7) {
        if (p->i >= p->cb) {
            p->bBad = 1;
            return 0;
        }
        uint8_t b = p->pb[p->i++];
        if (iShift < 64)
            qw |= (uint64_t)(b & 0x7F) << iShift;
        if (!(b & 0x80))
            return qw;
    }
    p->bBad = 1;
    return 0;
}

static const uint8_t *RAR5_Take(RARBUF *p, uint64_t cb)
{
    if (p->bBad || cb > p->cb - p->i) {
        p->bBad = 1;
        return NULL;
    }
    const uint8_t *pb = p->pb + p->i;
    p->i += (size_t)cb;
    return pb;
}

// The extra records that a listing reads: data encryption, the write time
// and the file's version; *pbVersion: a version record, its number in *pqwVersion.
static void RAR5_Extra(RARBUF extra, ARCENTRY *pEntry, int *pbVersion, uint64_t *pqwVersion)
{
    while (extra.i < extra.cb && !extra.bBad) {
        uint64_t cbRecord = RAR5_Vint(&extra);
        const uint8_t *pbRecord = RAR5_Take(&extra, cbRecord);
        if (!pbRecord)
            return;
        RARBUF rec = { pbRecord, (size_t)cbRecord, 0, 0 };
        uint64_t qwType = RAR5_Vint(&rec);
        if (qwType == RAR5_REC_ENCRYPTION) {
            pEntry->bEncrypted = 1;
        } else if (qwType == RAR5_REC_TIME) {
            uint64_t qwFlags = RAR5_Vint(&rec);
            if (!(qwFlags & RAR5_TIME_MTIME))
                continue;
            const uint8_t *pbTime = RAR5_Take(&rec, (qwFlags & RAR5_TIME_UNIX) ? 4 : 8);
            if (pbTime && (qwFlags & RAR5_TIME_UNIX))
                RDR_SetUtcTime(pEntry, RDR_UnixToFileTime(RDR_Get32(pbTime)));
            else if (pbTime)
                RDR_SetUtcTime(pEntry, RDR_Get64(pbTime));
        } else if (qwType == RAR5_REC_VERSION) {
            RAR5_Vint(&rec);                        // flags
            uint64_t qwVersion = RAR5_Vint(&rec);
            if (!rec.bBad) {
                *pbVersion = 1;
                *pqwVersion = qwVersion;
            }
        }
    }
}

// A file header's fields after the common ones; 0 when they run past it.
// qwFlags: the header's flags.
static int RAR5_SetEntry(RARBUF *p, uint64_t qwFlags, size_t cbExtra, ARCENTRY *pEntry, RARDATA *pData)
{
    uint64_t qwFileFlags = RAR5_Vint(p);
    uint64_t qwSize = RAR5_Vint(p);
    RAR5_Vint(p);                                   // attributes
    const uint8_t *pbTime = (qwFileFlags & RAR5_FILE_TIME) ? RAR5_Take(p, 4) : NULL;
    const uint8_t *pbCrc = (qwFileFlags & RAR5_FILE_CRC) ? RAR5_Take(p, 4) : NULL;
    uint64_t qwCompression = RAR5_Vint(p);
    RAR5_Vint(p);                                   // host
    uint64_t cbName = RAR5_Vint(p);
    const uint8_t *pbName = RAR5_Take(p, cbName);
    if (p->bBad || cbExtra > p->cb - p->i)
        return 0;
    int bDir = (qwFileFlags & RAR5_FILE_DIR) != 0;
    if (pbTime)
        RDR_SetUtcTime(pEntry, RDR_UnixToFileTime(RDR_Get32(pbTime)));
    RARBUF extra = { p->pb + p->cb - cbExtra, cbExtra, 0, 0 };
    int bVersion = 0;
    uint64_t qwVersion = 0;
    RAR5_Extra(extra, pEntry, &bVersion, &qwVersion);
    std::string strName((const char *)pbName, (size_t)cbName);
    if (bVersion && !bDir)
        strName += ";" + std::to_string(qwVersion);
    RDR_SetUtf8Path(pEntry, strName.data(), strName.size(), bDir);
    RDR_SetSize(pEntry, bDir ? 0 : qwSize);
    pData->qwSize = pEntry->qwSize;
    pData->bStored = ((qwCompression >> 7) & 7) == 0 && !(qwFlags & RAR5_SPLIT);
    pData->bEncrypted = pEntry->bEncrypted;
    pData->bCrc = pbCrc != NULL;
    pData->dwCrc = pbCrc ? RDR_Get32(pbCrc) : 0;
    return 1;
}

// RAR 5 always ends its archives with an end header: one without is cut.
static int RAR5_Next(RARSTATE *p, ARCENTRY *pEntry)
{
    for (;;) {
        uint8_t abStart[16];   // the CRC and a header size of up to three bytes
        size_t cbStart = p->qwNext < p->src.qwSize ? RDR_Read(&p->src, p->qwNext, abStart, 7) : 0;
        RARBUF size = { abStart + 4, cbStart > 4 ? cbStart - 4 : 0, 0, 0 };
        uint64_t cbHeader = RAR5_Vint(&size);
        if (cbStart < 5 || size.bBad || cbHeader == 0 || cbHeader > RAR5_HEADER_MAX)
            return RAR_Stop(p, ARC_NEXT_DAMAGED);
        size_t cbTotal = 4 + size.i + (size_t)cbHeader;
        p->abHead.resize(cbTotal);
        const uint8_t *pb = p->abHead.data();
        if (!RDR_ReadExact(&p->src, p->qwNext, p->abHead.data(), cbTotal) ||
            RAR_Crc(pb + 4, cbTotal - 4) != RDR_Get32(pb))
            return RAR_Stop(p, ARC_NEXT_DAMAGED);
        RARBUF head = { pb + 4 + size.i, (size_t)cbHeader, 0, 0 };
        uint64_t qwType = RAR5_Vint(&head);
        uint64_t qwFlags = RAR5_Vint(&head);
        uint64_t cbExtra = (qwFlags & RAR5_EXTRA) ? RAR5_Vint(&head) : 0;
        uint64_t qwData = (qwFlags & RAR5_DATA) ? RAR5_Vint(&head) : 0;
        if (head.bBad || cbExtra > head.cb - head.i)
            return RAR_Stop(p, ARC_NEXT_DAMAGED);
        p->qwNext += cbTotal;
        p->Data = RARDATA{ .qwAt = p->qwNext, .qwPacked = qwData, .qwSize = 0, .bStored = 0, .bEncrypted = 0,
                           .bCrc = 0, .dwCrc = 0 };
        p->qwNext = qwData > p->src.qwSize - p->qwNext ? p->src.qwSize + 1 : p->qwNext + qwData;
        if (qwType == RAR5_ENCRYPTION)
            return RAR_Stop(p, ARC_NEXT_ENCRYPTED);
        if (qwType == RAR5_END)
            return RAR_Stop(p, ARC_NEXT_END);
        if (qwType == RAR5_FILE) {
            if (!RAR5_SetEntry(&head, qwFlags, (size_t)cbExtra, pEntry, &p->Data))
                return RAR_Stop(p, ARC_NEXT_DAMAGED);
            return ARC_NEXT_ENTRY;
        }
    }
}

// ---- the reader

static void *RAR_Open(const BYTESOURCE *pSrc, const char *pszName)
{
    (void)pszName;
    uint8_t ab[8];
    size_t cb = RDR_Read(pSrc, 0, ab, sizeof(ab));
    int bRar4 = cb >= sizeof(abRar4Sig) && memcmp(ab, abRar4Sig, sizeof(abRar4Sig)) == 0;
    int bRar5 = cb >= sizeof(abRar5Sig) && memcmp(ab, abRar5Sig, sizeof(abRar5Sig)) == 0;
    if (!bRar4 && !bRar5)
        return NULL;
    RARSTATE *p = new (std::nothrow) RARSTATE();
    if (!p)
        return NULL;
    p->src = *pSrc;
    p->bRar5 = bRar5;
    p->qwNext = bRar5 ? sizeof(abRar5Sig) : sizeof(abRar4Sig);
    return p;
}

static int RAR_Next(void *pv, ARCENTRY *pEntry)
{
    RARSTATE *p = (RARSTATE *)pv;
    RDR_ClearEntry(pEntry);
    if (p->bDone)
        return p->iEnd;
    try {
        return p->bRar5 ? RAR5_Next(p, pEntry) : RAR4_Next(p, pEntry);
    } catch (const std::bad_alloc &) {
        RDR_ClearEntry(pEntry);
        return RAR_Stop(p, ARC_NEXT_DAMAGED);
    }
}

// Stored data only; compressed data is not decoded here. The whole data is
// checked against the CRC; a first part alone is not.
static int RAR_Data(void *pv, uint8_t *pBuf, size_t cbBuf)
{
    const RARSTATE *p = (const RARSTATE *)pv;
    const RARDATA *pData = &p->Data;
    if (pData->bEncrypted)
        return ARC_DATA_ENCRYPTED;
    if (!pData->bStored)
        return ARC_DATA_UNREACHABLE;
    if (cbBuf > pData->qwPacked || !RDR_ReadExact(&p->src, pData->qwAt, pBuf, cbBuf))
        return ARC_DATA_DAMAGED;
    if (pData->bCrc && cbBuf == pData->qwSize && RAR_Crc(pBuf, cbBuf) != pData->dwCrc)
        return ARC_DATA_DAMAGED;
    return ARC_DATA_OK;
}

static void RAR_Close(void *pv)
{
    delete (RARSTATE *)pv;
}

const READER RAR_Reader = { RAR_Open, RAR_Next, RAR_Close, RAR_Data, NULL };
