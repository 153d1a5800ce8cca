// The built-in TAR reader: ustar, old v7 and GNU headers with GNU long names
// and pax extended headers, in a plain, gzip, bzip2 or compress stream (told
// apart by content, archive/stream.h). A compressed file that holds no tar is
// one entry: the gzip FNAME or the file's own name without its last ending.
// The data is a tar when it starts with a valid header, or holds nothing but
// zero bytes (an empty tar); a compressed disk image may start with zeros too.
//
//   header block (512 bytes; numbers octal, or GNU base-256 when byte 0 has bit 7)
//     0 name[100]       100 mode[8]        108 uid[8]        116 gid[8]
//   124 size[12]        136 mtime[12]      148 chksum[8]     156 typeflag
//   157 linkname[100]   257 magic[6]       263 version[2]    265 uname[32]
//   297 gname[32]       329 devmajor[8]    337 devminor[8]
//   ustar  ("ustar\0"): 345 prefix[155]: the path is prefix "/" name
//   star   ("ustar\0", "tar\0" at 508): 345 prefix[131]
//   GNU    ("ustar  \0"): 345 atime, ctime, ...; 482 isextended, 483 realsize[12]
//   v7     (no magic): name only; a directory's name ends in "/"
//   chksum: sum of the 512 bytes with chksum read as 8 blanks (unsigned or signed)
//
//   typeflag  '0' '\0' '7' file   '1' hard link   '2' symlink   '3' '4' '6' device, fifo
//             '5' directory: no data follows, whatever size says; nor after a
//             file entry whose name ends in "/" (an old directory)
//             'D' GNU dumpdir: a directory with the names of its files as data
//             'S' GNU sparse file (extension blocks follow
//             while byte 504 of each is set; realsize is the listed size)
//             'L' data is the next entry's name   'K' the next one's link target
//             'x' 'X' pax records for the next entry   'g' pax records for all
//             'A' Solaris ACL of the next entry   'V' volume label; other letters are files
//   data: size bytes, padded to 512; the archive ends with zero blocks
//   pax record: "<length> <key>=<value>\n", length counting the whole record
#include <new>
#include <stdlib.h>
#include <string.h>
#include "archive/reader.h"
#include "archive/reader_util.h"
#include "archive/stream.h"

static const size_t TAR_BLOCK = 512;
static const size_t TAR_NAME_MAX = 1024;        // bytes of a long name kept: more than a record's path can show
static const size_t TAR_RECORD_MAX = 1 << 20;   // bytes of one 'L', 'x' or 'g' record read; the rest is passed over
static const size_t TAR_CHUNK = 65536;

enum {
    TH_SIZE = 124, TH_MTIME = 136, TH_CHKSUM = 148, TH_TYPE = 156, TH_MAGIC = 257,
    TH_PREFIX = 345, TH_ISEXTENDED = 482, TH_REALSIZE = 483, TH_EXT_ISEXTENDED = 504,
    TH_STAR_MAGIC = 508,
};

enum { TK_FILE, TK_DIR, TK_OTHER };

// Values of pax records; absent ones fall back to the header's.
typedef struct TARATTR {
    char     achPath[TAR_NAME_MAX];
    size_t   cbPath;
    int      bPath;
    int      bSparseName;       // the path came from GNU.sparse.name, which wins over "path"
    int      bSize;
    uint64_t qwSize;            // data size
    int      bRealSize;
    uint64_t qwRealSize;        // listed size of a sparse file
    int      bMtime;
    int64_t  tMtime;
} TARATTR;

typedef struct TARSTATE {
    STREAM  *pStream;
    int      bSingle;           // a compressed file without a tar inside
    int      bDone;
    int      iEnd;              // ARC_NEXT_END or ARC_NEXT_DAMAGED, once done
    int      bPending;          // abBlock holds the first header, read at open
    uint8_t  abBlock[TAR_BLOCK];
    uint64_t qwSkip;            // data of the last entry, passed over before the next header
    uint64_t qwData;            // the last entry's data as it follows its header; 0: none to give
    uint64_t qwFirst;           // single entry: bytes already read at open
    char     szSingleName[260];
    TARATTR  attrNext;
    TARATTR  attrGlobal;
    char     achLongName[TAR_NAME_MAX];
    size_t   cbLongName;
    int      bLongName;
    uint8_t *pbRecord;
    size_t   cbRecordCap;
} TARSTATE;

// ---- bytes and names

// Keeps the start of a name (up to its first NUL); a cut never ends inside a UTF-8 sequence.
static size_t TAR_KeepName(char *pchOut, const void *pv, size_t cb)
{
    const uint8_t *pb = (const uint8_t *)pv;
    const uint8_t *pbNul = (const uint8_t *)memchr(pb, 0, cb);
    if (pbNul)
        cb = (size_t)(pbNul - pb);
    if (cb > TAR_NAME_MAX) {
        cb = TAR_NAME_MAX;
        for (int k = 0; k < 3 && (pb[cb - 1] & 0xC0) == 0x80; k++)
            cb--;
        if (pb[cb - 1] >= 0xC0)
            cb--;
    }
    memcpy(pchOut, pb, cb);
    return cb;
}

// ---- header fields

// Two's complement below the marker bit; a negative number only where
// bSigned (a time before 1970), never a size.
static int TAR_ParseBase256(const uint8_t *pb, size_t cb, int bSigned, int64_t *pi)
{
    int bNegative = (pb[0] & 0x40) != 0;
    if (bNegative && !bSigned)
        return 0;
    uint64_t q = bNegative ? ~(uint64_t)0x3F | pb[0] : pb[0] & 0x3F;
    for (size_t i = 1; i < cb; i++) {
        int64_t iHigh = (int64_t)q >> 55;
        if (iHigh != 0 && iHigh != -1)
            return 0;
        q = q << 8 | pb[i];
    }
    *pi = (int64_t)q;
    return 1;
}

// Octal digits after optional blanks, ended by a blank, a NUL or the field's end.
static int TAR_ParseNumber(const uint8_t *pb, size_t cb, int64_t *pi, int bSigned = 0)
{
    if (pb[0] & 0x80)
        return TAR_ParseBase256(pb, cb, bSigned, pi);
    size_t i = 0;
    while (i < cb && pb[i] == ' ')
        i++;
    uint64_t q = 0;
    for (; i < cb && pb[i] >= '0' && pb[i] <= '7'; i++) {
        if (q >> 60)
            return 0;
        q = q << 3 | (uint64_t)(pb[i] - '0');
    }
    if (i < cb && pb[i] != ' ' && pb[i] != '\0')
        return 0;
    *pi = (int64_t)q;
    return 1;
}

static int TAR_IsZeroBlock(const uint8_t *pb)
{
    for (size_t i = 0; i < TAR_BLOCK; i++)
        if (pb[i])
            return 0;
    return 1;
}

static int TAR_ChecksumOk(const uint8_t *pb)
{
    int64_t iStored;
    if (!TAR_ParseNumber(pb + TH_CHKSUM, 8, &iStored))
        return 0;
    int64_t iUnsigned = 0, iSigned = 0;
    for (size_t i = 0; i < TAR_BLOCK; i++) {
        uint8_t b = (i >= TH_CHKSUM && i < TH_CHKSUM + 8) ? ' ' : pb[i];
        iUnsigned += b;
        iSigned += (int8_t)b;
    }
    return iStored == iUnsigned || iStored == iSigned;
}

// name, behind the ustar (or star) prefix when there is one.
static size_t TAR_HeaderName(const uint8_t *pb, char *pchOut)
{
    size_t cb = 0;
    if (memcmp(pb + TH_MAGIC, "ustar\0", 6) == 0) {
        size_t cbField = memcmp(pb + TH_STAR_MAGIC, "tar\0", 4) == 0 ? 131 : 155;
        const uint8_t *pbPrefix = pb + TH_PREFIX;
        while (cb < cbField && pbPrefix[cb])
            cb++;
        memcpy(pchOut, pbPrefix, cb);
        if (cb)
            pchOut[cb++] = '/';
    }
    size_t cbName = 0;
    while (cbName < 100 && pb[cbName])
        cbName++;
    memcpy(pchOut + cb, pb, cbName);
    return cb + cbName;
}

// ---- pax records

static int TAR_ParseDecimal(const char *pch, size_t cb, uint64_t *pq)
{
    uint64_t q = 0;
    if (cb == 0)
        return 0;
    for (size_t i = 0; i < cb; i++) {
        if (pch[i] < '0' || pch[i] > '9' || q > (0x7FFFFFFFFFFFFFFFULL - 9) / 10)
            return 0;
        q = q * 10 + (uint64_t)(pch[i] - '0');
    }
    *pq = q;
    return 1;
}

// "[-]seconds[.fraction]"; the fraction is ignored.
static int TAR_ParsePaxTime(const char *pch, size_t cb, int64_t *pt)
{
    int bNeg = cb > 0 && pch[0] == '-';
    const char *pchDot = (const char *)memchr(pch, '.', cb);
    size_t cbInt = (pchDot ? (size_t)(pchDot - pch) : cb) - (size_t)bNeg;
    uint64_t q;
    if (!TAR_ParseDecimal(pch + bNeg, cbInt, &q))
        return 0;
    *pt = bNeg ? -(int64_t)q : (int64_t)q;
    return 1;
}

static void TAR_PaxPath(TARATTR *pAttr, const char *pchValue, size_t cbValue, int bSparseName)
{
    if (pAttr->bSparseName && !bSparseName)
        return;
    pAttr->cbPath = TAR_KeepName(pAttr->achPath, pchValue, cbValue);
    pAttr->bPath = 1;
    pAttr->bSparseName = bSparseName;
}

static int TAR_KeyIs(const char *pchKey, size_t cbKey, const char *pszName)
{
    return cbKey == strlen(pszName) && memcmp(pchKey, pszName, cbKey) == 0;
}

// An empty value takes the keyword back to the header's value.
static void TAR_PaxKeyword(TARATTR *pAttr, const char *pchKey, size_t cbKey, const char *pchValue, size_t cbValue)
{
    if (TAR_KeyIs(pchKey, cbKey, "path") || TAR_KeyIs(pchKey, cbKey, "GNU.sparse.name")) {
        int bSparseName = !TAR_KeyIs(pchKey, cbKey, "path");
        if (cbValue)
            TAR_PaxPath(pAttr, pchValue, cbValue, bSparseName);
        else if (bSparseName || !pAttr->bSparseName)
            pAttr->bPath = pAttr->bSparseName = 0;
    } else if (TAR_KeyIs(pchKey, cbKey, "size")) {
        pAttr->bSize = TAR_ParseDecimal(pchValue, cbValue, &pAttr->qwSize);
    } else if (TAR_KeyIs(pchKey, cbKey, "GNU.sparse.realsize") || TAR_KeyIs(pchKey, cbKey, "GNU.sparse.size")) {
        pAttr->bRealSize = TAR_ParseDecimal(pchValue, cbValue, &pAttr->qwRealSize);
    } else if (TAR_KeyIs(pchKey, cbKey, "mtime")) {
        pAttr->bMtime = TAR_ParsePaxTime(pchValue, cbValue, &pAttr->tMtime);
    }
}

// Records up to the first one that is malformed or runs past the data.
static void TAR_ParsePax(const char *pch, size_t cb, TARATTR *pAttr)
{
    size_t iRecord = 0;
    while (iRecord < cb) {
        size_t i = iRecord, cbRecord = 0;
        while (i < cb && pch[i] >= '0' && pch[i] <= '9' && cbRecord <= cb)
            cbRecord = cbRecord * 10 + (size_t)(pch[i++] - '0');
        if (i >= cb || pch[i] != ' ' || cbRecord > cb - iRecord || iRecord + cbRecord <= i + 1)
            return;
        size_t iEnd = iRecord + cbRecord;
        const char *pchKey = pch + i + 1;
        const char *pchEq = (const char *)memchr(pchKey, '=', iEnd - (i + 1));
        if (pch[iEnd - 1] != '\n' || !pchEq)
            return;
        const char *pchValue = pchEq + 1;
        TAR_PaxKeyword(pAttr, pchKey, (size_t)(pchEq - pchKey), pchValue, (size_t)(pch + iEnd - 1 - pchValue));
        iRecord = iEnd;
    }
}

// ---- reading the stream

static int TAR_Skip(TARSTATE *p, uint64_t qwCount)
{
    return STREAM_Skip(p->pStream, qwCount) == qwCount;
}

static uint64_t TAR_Padded(uint64_t qwSize)
{
    return (qwSize + TAR_BLOCK - 1) & ~(uint64_t)(TAR_BLOCK - 1);
}

static int TAR_GrowRecord(TARSTATE *p, size_t cbNeed)
{
    if (cbNeed <= p->cbRecordCap)
        return 1;
    size_t cbNew = p->cbRecordCap * 2 > cbNeed ? p->cbRecordCap * 2 : cbNeed;
    uint8_t *pb = (uint8_t *)realloc(p->pbRecord, cbNew);
    if (!pb)
        return 0;
    p->pbRecord = pb;
    p->cbRecordCap = cbNew;
    return 1;
}

// The data of an 'L', 'x' or 'g' header: at most TAR_RECORD_MAX bytes kept in
// pbRecord (grown only as data arrives), the rest and the padding passed over.
static int TAR_ReadRecord(TARSTATE *p, uint64_t qwSize, size_t *pcb)
{
    size_t cbKeep = qwSize < TAR_RECORD_MAX ? (size_t)qwSize : TAR_RECORD_MAX;
    size_t cb = 0;
    while (cb < cbKeep) {
        size_t cbChunk = cbKeep - cb < TAR_CHUNK ? cbKeep - cb : TAR_CHUNK;
        if (!TAR_GrowRecord(p, cb + cbChunk) || STREAM_Read(p->pStream, p->pbRecord + cb, cbChunk) != cbChunk)
            return 0;
        cb += cbChunk;
    }
    *pcb = cb;
    return TAR_Skip(p, TAR_Padded(qwSize) - cb);
}

// A GNU sparse header's extension blocks, each saying whether another follows.
static int TAR_SkipSparseBlocks(TARSTATE *p)
{
    uint8_t ab[TAR_BLOCK];
    ab[TH_EXT_ISEXTENDED] = 1;
    while (ab[TH_EXT_ISEXTENDED])
        if (STREAM_Read(p->pStream, ab, TAR_BLOCK) != TAR_BLOCK)
            return 0;
    return 1;
}

// ---- headers

// Results of taking a header: an entry, a header for later ones, or the end.
enum { TAR_STOP = -1, TAR_MORE = 0, TAR_ENTRY = 1 };

static int TAR_TakeLongName(TARSTATE *p, uint64_t qwSize)
{
    size_t cb;
    if (!TAR_ReadRecord(p, qwSize, &cb))
        return TAR_STOP;
    p->cbLongName = TAR_KeepName(p->achLongName, p->pbRecord, cb);
    p->bLongName = 1;
    return TAR_MORE;
}

static int TAR_TakePax(TARSTATE *p, uint64_t qwSize, TARATTR *pAttr)
{
    size_t cb;
    if (!TAR_ReadRecord(p, qwSize, &cb))
        return TAR_STOP;
    TAR_ParsePax((const char *)p->pbRecord, cb, pAttr);
    return TAR_MORE;
}

static int TAR_KindOf(uint8_t bType, const char *pchName, size_t cbName)
{
    switch (bType) {
    case '1': case '2': case '3': case '4': case '6':
        return TK_OTHER;
    case '5': case 'D':
        return TK_DIR;
    default:
        return cbName && pchName[cbName - 1] == '/' ? TK_DIR : TK_FILE;
    }
}

static size_t TAR_EntryName(const TARSTATE *p, char *pchOut)
{
    if (p->attrNext.bPath) {
        memcpy(pchOut, p->attrNext.achPath, p->attrNext.cbPath);
        return p->attrNext.cbPath;
    }
    if (p->bLongName) {
        memcpy(pchOut, p->achLongName, p->cbLongName);
        return p->cbLongName;
    }
    return TAR_HeaderName(p->abBlock, pchOut);
}

static uint64_t TAR_ListedSize(const TARSTATE *p, uint64_t qwData)
{
    int64_t iRealSize;
    if (p->attrNext.bRealSize)
        return p->attrNext.qwRealSize;
    if (p->abBlock[TH_TYPE] == 'S' && TAR_ParseNumber(p->abBlock + TH_REALSIZE, 12, &iRealSize))
        return (uint64_t)iRealSize;
    return qwData;
}

static void TAR_SetTime(const TARSTATE *p, ARCENTRY *pEntry)
{
    int64_t t;
    if (p->attrNext.bMtime)
        t = p->attrNext.tMtime;
    else if (p->attrGlobal.bMtime)
        t = p->attrGlobal.tMtime;
    else if (!TAR_ParseNumber(p->abBlock + TH_MTIME, 12, &t, 1))
        return;
    RDR_SetUnixTime(pEntry, t);
}

static int TAR_TakeEntry(TARSTATE *p, uint64_t qwHeaderSize, ARCENTRY *pEntry)
{
    uint8_t bType = p->abBlock[TH_TYPE];
    uint64_t qwData = p->attrNext.bSize ? p->attrNext.qwSize : qwHeaderSize;
    if (bType == 'S' && p->abBlock[TH_ISEXTENDED] && !TAR_SkipSparseBlocks(p))
        return TAR_STOP;
    char achName[TAR_NAME_MAX];
    size_t cbName = TAR_EntryName(p, achName);
    int iKind = TAR_KindOf(bType, achName, cbName);
    // "tar -C dir ." stores "./" before every path and the folder itself as
    // "./": the paths are read without that level, and the folder is none.
    size_t iStart = 0;
    while (cbName - iStart >= 2 && achName[iStart] == '.' && achName[iStart + 1] == '/')
        iStart += 2;
    size_t cbRest = cbName - iStart;
    if ((iStart > 0 && cbRest == 0) || (cbRest == 1 && achName[iStart] == '.')) {
        p->qwSkip = (iKind == TK_DIR && bType != 'D') ? 0 : TAR_Padded(qwData);
        memset(&p->attrNext, 0, sizeof(p->attrNext));
        p->bLongName = 0;
        return TAR_MORE;
    }
    memmove(achName, achName + iStart, cbName - iStart);
    cbName -= iStart;
    RDR_SetGuessedPath(pEntry, achName, cbName, iKind == TK_DIR);
    if (iKind == TK_FILE)
        RDR_SetSize(pEntry, TAR_ListedSize(p, qwData));
    // A sparse file's data is its pieces without the holes.
    p->qwData = iKind == TK_FILE && bType != 'S' ? qwData : 0;
    TAR_SetTime(p, pEntry);
    p->qwSkip = (iKind == TK_DIR && bType != 'D') ? 0 : TAR_Padded(qwData);
    memset(&p->attrNext, 0, sizeof(p->attrNext));
    p->bLongName = 0;
    return TAR_ENTRY;
}

static int TAR_TakeHeader(TARSTATE *p, ARCENTRY *pEntry)
{
    int64_t iSize;
    if (!TAR_ParseNumber(p->abBlock + TH_SIZE, 12, &iSize))
        return TAR_STOP;
    uint64_t qwSize = (uint64_t)iSize;
    switch (p->abBlock[TH_TYPE]) {
    case 'L':
        return TAR_TakeLongName(p, qwSize);
    case 'x': case 'X':
        return TAR_TakePax(p, qwSize, &p->attrNext);
    case 'g':
        return TAR_TakePax(p, qwSize, &p->attrGlobal);
    case 'A': case 'K': case 'V':
        return TAR_Skip(p, TAR_Padded(qwSize)) ? TAR_MORE : TAR_STOP;
    default:
        return TAR_TakeEntry(p, qwSize, pEntry);
    }
}

static int TAR_IsHeader(const uint8_t *pb)
{
    return !TAR_IsZeroBlock(pb) && TAR_ChecksumOk(pb);
}

// The next header into abBlock, past the last entry's data: 1, or
// ARC_NEXT_END at a zero block or where the data ends right before a header
// (the end blocks left off), ARC_NEXT_DAMAGED where it ends in the middle of
// an entry or a block that is no header stands in its place.
static int TAR_ReadHeader(TARSTATE *p)
{
    if (p->bPending) {
        p->bPending = 0;
        return 1;
    }
    if (!TAR_Skip(p, p->qwSkip))
        return ARC_NEXT_DAMAGED;
    p->qwSkip = 0;
    size_t cb = STREAM_Read(p->pStream, p->abBlock, TAR_BLOCK);
    if (cb == 0)
        return ARC_NEXT_END;
    if (cb != TAR_BLOCK)
        return ARC_NEXT_DAMAGED;
    if (TAR_IsZeroBlock(p->abBlock))
        return ARC_NEXT_END;
    return TAR_ChecksumOk(p->abBlock) ? 1 : ARC_NEXT_DAMAGED;
}

// ---- a compressed file without a tar

// The file's own name: its last component without the last ending.
static void TAR_SetSingleName(TARSTATE *p, const char *pszName)
{
    if (!pszName)
        return;
    size_t cb = strlen(pszName), iBase = 0, cbStem = 0;
    for (size_t i = 0; i < cb; i += (RDR_IsLeadByte((uint8_t)pszName[i]) && i + 1 < cb) ? 2 : 1) {
        if (pszName[i] == '/' || pszName[i] == '\\') {
            iBase = i + 1;
            cbStem = 0;
        } else if (pszName[i] == '.' && i > iBase) {
            cbStem = i - iBase;
        }
    }
    const char *pszBase = pszName + iBase;
    size_t cbBase = cbStem ? cbStem : cb - iBase;
    size_t n = RDR_CutCp932(pszBase, cbBase, sizeof(p->szSingleName) - 1);
    memcpy(p->szSingleName, pszBase, n);
    p->szSingleName[n] = '\0';
}

static int TAR_NextSingle(TARSTATE *p, ARCENTRY *pEntry)
{
    const STREAMINFO *pStreamInfo = STREAM_Info(p->pStream);
    uint64_t qwSize = p->qwFirst + STREAM_Skip(p->pStream, UINT64_MAX);
    if (pStreamInfo->szName[0])
        RDR_SetGuessedPath(pEntry, pStreamInfo->szName, strlen(pStreamInfo->szName), 0);
    else
        RDR_SetPath(pEntry, p->szSingleName, strlen(p->szSingleName), 0);
    RDR_SetSize(pEntry, qwSize);
    if (pStreamInfo->iKind == STREAM_GZIP && pStreamInfo->dwMtime)
        RDR_SetUnixTime(pEntry, pStreamInfo->dwMtime);
    p->bDone = 1;
    p->iEnd = ARC_NEXT_END;
    return ARC_NEXT_ENTRY;
}

// ---- the reader

static void TAR_Close(void *pv)
{
    TARSTATE *p = (TARSTATE *)pv;
    if (!p)
        return;
    STREAM_Close(p->pStream);
    if (p->pbRecord)
        memset(p->pbRecord, 0, p->cbRecordCap);
    free(p->pbRecord);
    memset(p, 0, sizeof(*p));
    delete p;
}

// Reads the rest of the stream while it is zero bytes; 1 when nothing else
// follows. The bytes read are added to *pqwRead.
static int TAR_OnlyZerosFollow(TARSTATE *p, uint64_t *pqwRead)
{
    uint8_t ab[TAR_BLOCK];
    for (;;) {
        size_t cb = STREAM_Read(p->pStream, ab, sizeof(ab));
        *pqwRead += cb;
        for (size_t i = 0; i < cb; i++)
            if (ab[i])
                return 0;
        if (cb < sizeof(ab))
            return 1;
    }
}

// A tar when the first block is a valid header, or zeros to the end (an empty
// tar); else, for a compressed stream only, the single entry.
static void *TAR_Open(const BYTESOURCE *pSrc, const char *pszName)
{
    TARSTATE *p = new (std::nothrow) TARSTATE();
    if (!p)
        return nullptr;
    p->pStream = STREAM_Open(pSrc);
    if (p->pStream) {
        p->qwFirst = STREAM_Read(p->pStream, p->abBlock, TAR_BLOCK);
        if (p->qwFirst == TAR_BLOCK && TAR_IsHeader(p->abBlock)) {
            p->bPending = 1;
            return p;
        }
        if (p->qwFirst == TAR_BLOCK && TAR_IsZeroBlock(p->abBlock) && TAR_OnlyZerosFollow(p, &p->qwFirst)) {
            p->bDone = 1;
            return p;
        }
        if (STREAM_Info(p->pStream)->iKind != STREAM_PLAIN) {
            p->bSingle = 1;
            TAR_SetSingleName(p, pszName);
            return p;
        }
    }
    TAR_Close(p);
    return nullptr;
}

// The data follows the header in the stream: what is read of it is not
// passed over again.
static int TAR_Data(void *pv, uint8_t *pBuf, size_t cbBuf)
{
    TARSTATE *p = (TARSTATE *)pv;
    if (p->bSingle || p->qwData < cbBuf)
        return p->bSingle ? ARC_DATA_UNREACHABLE : ARC_DATA_DAMAGED;
    size_t cbRead = STREAM_Read(p->pStream, pBuf, cbBuf);
    p->qwSkip -= cbRead;
    p->qwData = 0;
    return cbRead == cbBuf ? ARC_DATA_OK : ARC_DATA_DAMAGED;
}

static int TAR_Next(void *pv, ARCENTRY *pEntry)
{
    TARSTATE *p = (TARSTATE *)pv;
    RDR_ClearEntry(pEntry);
    p->qwData = 0;
    if (p->bDone)
        return p->iEnd;
    if (p->bSingle)
        return TAR_NextSingle(p, pEntry);
    int iRead;
    while ((iRead = TAR_ReadHeader(p)) == 1) {
        int iResult = TAR_TakeHeader(p, pEntry);
        if (iResult == TAR_ENTRY)
            return ARC_NEXT_ENTRY;
        if (iResult == TAR_STOP) {
            iRead = ARC_NEXT_DAMAGED;
            break;
        }
    }
    p->bDone = 1;
    p->iEnd = iRead;
    return iRead;
}

const READER TAR_Reader = { TAR_Open, TAR_Next, TAR_Close, TAR_Data, NULL };
