// The built-in ISO 9660 reader: the directory tree of the image, with Rock
// Ridge names where the image has them, else Joliet names, else ISO
// 9660:1999 names, else the plain ones; a file of several extents (past
// 4 GiB) is one entry. A file's data is its extents in order, each a run of
// whole blocks. Rock Ridge directories moved away to keep the tree 8 levels
// deep are listed where they belong, as bsdtar lists them.
// Numbers are both-endian: the little-endian half is read.
//
//   volume descriptors, 2048 bytes each, from sector 16 up to type FF:
//     0 type (1 primary, 2 supplementary, FF the end)   1 "CD001"
//     6 version: 1; 2 in a supplementary one makes it ISO 9660:1999 (names of
//       up to 207 bytes, no version suffix, no encoding said: UTF-8 where valid)
//    88 escape sequences (supplementary): "%/@" "%/C" "%/E" make it Joliet
//   128 logical block size (2)   156 the root's directory record (34 bytes)
//
//   directory record (records never cross a logical sector; 0 pads to the next):
//     0 length   1 extended attribute length   2 first block (4)   10 data size (4)
//    18 recorded at: years since 1900, month, day, hour, minute, second,
//       offset from GMT in 15 minutes (signed)
//    25 flags: 02 directory, 80 not the last extent of the file
//    26 file unit size, 27 interleave gap (both 0 unless the file is interleaved)
//    32 name length n   33 name: 00 itself, 01 its parent; "NAME.EXT;1" (Joliet:
//       UCS-2 big-endian); a pad byte when n is even; then the system use field
//
//   system use entries (SUSP): signature (2), length (1), version (1), data
//     SP  (in the root's own record) BE EF, then the bytes to skip in every field
//     CE  block (4+4), offset (4+4), length (4+4) of a continuation area
//     NM  flags (1; 01 continues in the next NM), name part (Rock Ridge)
//     CL  block (4+4) of a relocated directory: this file record stands for it
//     RE  this directory was relocated (a CL record elsewhere stands for it);
//         genisoimage keeps them in "rr_moved" at the root, left out when it
//         holds nothing else
//     ST  the end of the entries
#include <new>
#include <set>
#include <string.h>
#include <string>
#include <vector>
#include "archive/reader.h"
#include "archive/reader_util.h"

static const uint64_t ISO_SECTOR = 2048;
static const uint64_t ISO_FIRST_DESCRIPTOR = 16;
static const int      ISO_MAX_DESCRIPTORS = 64;
static const size_t   ISO_MAX_DEPTH = 64;
static const uint32_t ISO_DIR_MAX = 64u << 20;   // bytes of one directory read
static const int      ISO_MAX_CONTINUATIONS = 16;

enum { ISO_FLAG_DIRECTORY = 0x02, ISO_FLAG_MULTI_EXTENT = 0x80 };
enum { ISO_NAMES_PLAIN, ISO_NAMES_1999, ISO_NAMES_JOLIET, ISO_NAMES_ROCK_RIDGE };

// One extent of a file's data: its first block and its bytes.
typedef struct ISOEXTENT {
    uint32_t dwBlock;
    uint32_t dwSize;
} ISOEXTENT;

typedef struct ISORECORD {
    std::string strName;       // UTF-8, or plain ASCII-ish bytes
    int         bUtf8;
    uint32_t    dwBlock;
    uint64_t    qwSize;
    int         bInterleaved;  // its data is not in whole runs of blocks: not read here
    std::vector<ISOEXTENT> aMore;  // the extents after the first, of a file of several
    int         bDir;
    int         bTime;
    uint64_t    qwTime;        // UTC file time
} ISORECORD;

typedef struct ISOFRAME {
    std::vector<ISORECORD> aRecord;
    int                    bRelocatedOnly;  // it held relocated directories and nothing else
    size_t                 iNext;
    std::string            strPath;   // with its trailing "/", empty at the root
} ISOFRAME;

typedef struct ISOSTATE {
    BYTESOURCE            src;
    uint32_t              dwBlockSize;
    int                   iNames;
    size_t                cbSuspSkip;
    std::vector<ISOFRAME> aStack;
    std::set<uint32_t>    setSeen;     // directories read, so that none is read twice
    uint64_t              qwDirBudget; // directory bytes still to be read: no more than the image holds
    int                   bDone;
    int                   iEnd;
    ISORECORD             recData;     // the file next gave last; its size 0 and no extents: none
    int                   bData;
} ISOSTATE;

// ---- times and names

static int64_t ISO_DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = (unsigned)(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + (int64_t)doe - 719468;
}

// The 7-byte recording time as a UTC file time; 0 when it holds none.
static int ISO_RecordTime(const uint8_t *pb, uint64_t *pqwTime)
{
    if (pb[1] < 1 || pb[1] > 12 || pb[2] < 1 || pb[2] > 31 || pb[3] > 23 || pb[4] > 59 || pb[5] > 59)
        return 0;
    int64_t tUnix = ISO_DaysFromCivil(1900 + pb[0], pb[1], pb[2]) * 86400 + pb[3] * 3600 + pb[4] * 60 + pb[5];
    tUnix -= (int64_t)(int8_t)pb[6] * 15 * 60;
    *pqwTime = RDR_UnixToFileTime(tUnix);
    return *pqwTime != 0;
}

// "NAME.EXT;1" without its version, and without a dot that ends it.
static std::string ISO_PlainName(std::string str)
{
    size_t iSemi = str.find(';');
    if (iSemi != std::string::npos)
        str.resize(iSemi);
    if (!str.empty() && str.back() == '.')
        str.pop_back();
    return str;
}

static std::string ISO_JolietName(const uint8_t *pb, size_t cb)
{
    std::vector<uint8_t> abLe;
    for (size_t i = 0; i + 1 < cb; i += 2) {
        abLe.push_back(pb[i + 1]);
        abLe.push_back(pb[i]);
    }
    return ISO_PlainName(RDR_Utf16ToUtf8(abLe.data(), abLe.size()));
}

// ---- system use entries

// What the system use entries of one record say beyond its fields.
typedef struct ISOSUSP {
    std::string strName;     // the Rock Ridge name, when bName
    int         bName;
    int         bRelocated;  // RE: the directory is listed where its CL record is
    int         bChild;      // CL: the record stands for the directory at dwChild
    uint32_t    dwChild;
} ISOSUSP;

// Walks one area of entries into *pSusp; a continuation area goes to
// *pqwNext/*pcbNext.
static void ISO_ScanSusp(const uint8_t *pb, size_t cb, ISOSUSP *pSusp, uint64_t *pqwNext, size_t *pcbNext,
                         uint32_t dwBlockSize)
{
    for (size_t i = 0; i + 4 <= cb;) {
        size_t cbEntry = pb[i + 2];
        if (cbEntry < 4 || cbEntry > cb - i)
            break;
        const uint8_t *pe = pb + i;
        if (pe[0] == 'N' && pe[1] == 'M' && cbEntry >= 5 && !(pe[4] & 0x06)) {
            pSusp->strName.append((const char *)pe + 5, cbEntry - 5);
            pSusp->bName = 1;
        } else if (pe[0] == 'C' && pe[1] == 'E' && cbEntry >= 28) {
            *pqwNext = (uint64_t)RDR_Get32(pe + 4) * dwBlockSize + RDR_Get32(pe + 12);
            *pcbNext = RDR_Get32(pe + 20);
        } else if (pe[0] == 'R' && pe[1] == 'E') {
            pSusp->bRelocated = 1;
        } else if (pe[0] == 'C' && pe[1] == 'L' && cbEntry >= 12) {
            pSusp->bChild = 1;
            pSusp->dwChild = RDR_Get32(pe + 4);
        } else if (pe[0] == 'S' && pe[1] == 'T') {
            break;
        }
        i += cbEntry;
    }
}

// The Rock Ridge entries of a record, following at most a few continuation areas.
static void ISO_RockRidge(const ISOSTATE *p, const uint8_t *pbUse, size_t cbUse, ISOSUSP *pSusp)
{
    if (cbUse < p->cbSuspSkip)
        return;
    uint64_t qwNext = 0;
    size_t cbNext = 0;
    ISO_ScanSusp(pbUse + p->cbSuspSkip, cbUse - p->cbSuspSkip, pSusp, &qwNext, &cbNext, p->dwBlockSize);
    for (int k = 0; k < ISO_MAX_CONTINUATIONS && cbNext; k++) {
        std::vector<uint8_t> ab(cbNext < ISO_SECTOR ? cbNext : ISO_SECTOR);
        if (!RDR_ReadExact(&p->src, qwNext, ab.data(), ab.size()))
            break;
        cbNext = 0;
        ISO_ScanSusp(ab.data(), ab.size(), pSusp, &qwNext, &cbNext, p->dwBlockSize);
    }
}

// The directory a CL record stands for: its size and time from its own "."
// record. 0 when that cannot be read.
static int ISO_TakeChildLink(const ISOSTATE *p, uint32_t dwBlock, ISORECORD *pRec)
{
    uint8_t ab[34];
    if (!RDR_ReadExact(&p->src, (uint64_t)dwBlock * p->dwBlockSize, ab, sizeof(ab)) || ab[0] < 34 || ab[32] != 1 ||
        ab[33] != 0)
        return 0;
    pRec->dwBlock = dwBlock;
    pRec->qwSize = RDR_Get32(ab + 10);
    pRec->bDir = 1;
    pRec->bTime = ISO_RecordTime(ab + 18, &pRec->qwTime);
    return 1;
}

// ---- directories

// One directory record at pb (cb bytes of it in the sector); 0 for one to
// leave out, -1 for a relocated directory, listed where its CL record is.
static int ISO_TakeRecord(const ISOSTATE *p, const uint8_t *pb, size_t cb, ISORECORD *pRec)
{
    if (cb < 33)
        return 0;
    size_t cbName = pb[32];
    if (33 + cbName > cb)
        return 0;
    const uint8_t *pbName = pb + 33;
    if (cbName == 1 && (pbName[0] == 0 || pbName[0] == 1))
        return 0;   // the directory itself, its parent
    pRec->dwBlock = RDR_Get32(pb + 2) + pb[1];
    pRec->qwSize = RDR_Get32(pb + 10);
    pRec->bDir = (pb[25] & ISO_FLAG_DIRECTORY) != 0;
    pRec->bInterleaved = pb[26] != 0 || pb[27] != 0;
    pRec->bTime = ISO_RecordTime(pb + 18, &pRec->qwTime);
    if (p->iNames == ISO_NAMES_JOLIET) {
        pRec->strName = ISO_JolietName(pbName, cbName);
        pRec->bUtf8 = 1;
        return 1;
    }
    if (p->iNames == ISO_NAMES_1999) {
        pRec->strName.assign((const char *)pbName, cbName);
        pRec->bUtf8 = RDR_IsUtf8NonAscii(pRec->strName.data(), cbName);
        return 1;
    }
    ISOSUSP susp = ISOSUSP();
    size_t iUse = 33 + cbName + ((cbName & 1) ? 0 : 1);
    if (p->iNames == ISO_NAMES_ROCK_RIDGE && iUse < cb)
        ISO_RockRidge(p, pb + iUse, cb - iUse, &susp);
    if (susp.bRelocated)
        return -1;
    if (susp.bChild && !ISO_TakeChildLink(p, susp.dwChild, pRec))
        return 0;
    if (susp.bName) {
        pRec->strName = susp.strName;
        pRec->bUtf8 = RDR_IsUtf8NonAscii(pRec->strName.data(), pRec->strName.size());
    } else {
        pRec->strName = ISO_PlainName(std::string((const char *)pbName, cbName));
        pRec->bUtf8 = 0;
    }
    return 1;
}

// The records of the directory at dwBlock, dwSize bytes, the extents of a
// file joined into one record; *pbRelocatedOnly: it held relocated
// directories and nothing else. 0 when it cannot be read whole.
static int ISO_ReadDirectory(ISOSTATE *p, uint32_t dwBlock, uint64_t qwSize, std::vector<ISORECORD> *paRecord,
                             int *pbRelocatedOnly)
{
    uint64_t qwAt = (uint64_t)dwBlock * p->dwBlockSize;
    if (qwSize > ISO_DIR_MAX || qwSize > p->qwDirBudget || qwAt > p->src.qwSize || qwSize > p->src.qwSize - qwAt)
        return 0;
    p->qwDirBudget -= qwSize;
    std::vector<uint8_t> ab((size_t)qwSize);
    if (!RDR_ReadExact(&p->src, qwAt, ab.data(), ab.size()))
        return 0;
    int bContinues = 0, bRelocated = 0;
    for (size_t i = 0; i < ab.size();) {
        size_t cbRec = ab[i];
        size_t cbSectorLeft = p->dwBlockSize - i % p->dwBlockSize;
        if (cbRec == 0 || cbRec > cbSectorLeft || cbRec > ab.size() - i) {
            i += cbSectorLeft;
            continue;
        }
        ISORECORD rec = ISORECORD();
        int iTaken = ISO_TakeRecord(p, &ab[i], cbRec, &rec);
        bRelocated |= iTaken < 0;
        if (iTaken > 0) {
            if (bContinues && !paRecord->empty() && !rec.bDir && paRecord->back().strName == rec.strName) {
                paRecord->back().qwSize += rec.qwSize;
                paRecord->back().bInterleaved |= rec.bInterleaved;
                paRecord->back().aMore.push_back(ISOEXTENT{ rec.dwBlock, (uint32_t)rec.qwSize });
            } else
                paRecord->push_back(rec);
        }
        bContinues = cbRec > 25 && (ab[i + 25] & ISO_FLAG_MULTI_EXTENT) != 0;
        i += cbRec;
    }
    *pbRelocatedOnly = bRelocated && paRecord->empty();
    return 1;
}

// Reads a directory onto the stack; 0 when it cannot be read.
static int ISO_Enter(ISOSTATE *p, uint32_t dwBlock, uint64_t qwSize, const std::string &strPath)
{
    if (p->aStack.size() >= ISO_MAX_DEPTH || !p->setSeen.insert(dwBlock).second)
        return 1;   // a loop or a tree deeper than any image holds: its contents left out
    ISOFRAME frame = ISOFRAME();
    frame.strPath = strPath;
    if (!ISO_ReadDirectory(p, dwBlock, qwSize, &frame.aRecord, &frame.bRelocatedOnly))
        return 0;
    p->aStack.push_back(frame);
    return 1;
}

// ---- volume descriptors

// The root record to walk and how names are read: Rock Ridge on the primary
// tree, else a Joliet tree, else an ISO 9660:1999 tree, else the primary
// tree's own names.
static int ISO_FindRoot(ISOSTATE *p, uint8_t abRoot[34])
{
    uint8_t ab[ISO_SECTOR];
    int bPrimary = 0, bJoliet = 0, b1999 = 0;
    uint8_t abPrimary[34], abJoliet[34], ab1999[34];
    for (int i = 0; i < ISO_MAX_DESCRIPTORS; i++) {
        if (!RDR_ReadExact(&p->src, (ISO_FIRST_DESCRIPTOR + i) * ISO_SECTOR, ab, sizeof(ab)) ||
            memcmp(ab + 1, "CD001", 5) != 0 || ab[0] == 0xFF)
            break;
        if (ab[0] == 1 && !bPrimary) {
            bPrimary = 1;
            memcpy(abPrimary, ab + 156, 34);
            p->dwBlockSize = RDR_Get16(ab + 128);
        } else if (ab[0] == 2 && !bJoliet && ab[88] == '%' && ab[89] == '/' &&
                   (ab[90] == '@' || ab[90] == 'C' || ab[90] == 'E')) {
            bJoliet = 1;
            memcpy(abJoliet, ab + 156, 34);
        } else if (ab[0] == 2 && ab[6] == 2 && !b1999) {
            b1999 = 1;
            memcpy(ab1999, ab + 156, 34);
        }
    }
    if (!bPrimary || (p->dwBlockSize != 512 && p->dwBlockSize != 1024 && p->dwBlockSize != 2048))
        return 0;
    memcpy(abRoot, abPrimary, 34);
    p->iNames = ISO_NAMES_PLAIN;
    uint8_t abSelf[ISO_SECTOR];
    uint64_t qwRoot = (uint64_t)RDR_Get32(abPrimary + 2) * p->dwBlockSize;
    if (RDR_ReadExact(&p->src, qwRoot, abSelf, 34 + 7) && abSelf[32] == 1 && abSelf[0] >= 34 + 7 &&
        memcmp(abSelf + 34, "SP\x07\x01\xBE\xEF", 6) == 0) {
        p->iNames = ISO_NAMES_ROCK_RIDGE;
        p->cbSuspSkip = abSelf[34 + 6];
    } else if (bJoliet) {
        memcpy(abRoot, abJoliet, 34);
        p->iNames = ISO_NAMES_JOLIET;
    } else if (b1999) {
        memcpy(abRoot, ab1999, 34);
        p->iNames = ISO_NAMES_1999;
    }
    return 1;
}

static void ISO_Close(void *pv)
{
    delete (ISOSTATE *)pv;
}

static void *ISO_Open(const BYTESOURCE *pSrc, const char *pszName)
{
    (void)pszName;
    ISOSTATE *p = new (std::nothrow) ISOSTATE();
    if (!p)
        return NULL;
    p->src = *pSrc;
    p->qwDirBudget = pSrc->qwSize;
    uint8_t abRoot[34];
    int bOk = 0;
    try {
        bOk = ISO_FindRoot(p, abRoot) && ISO_Enter(p, RDR_Get32(abRoot + 2), RDR_Get32(abRoot + 10), "");
    } catch (const std::bad_alloc &) {
        bOk = 0;
    }
    if (!bOk) {
        ISO_Close(p);
        return NULL;
    }
    return p;
}

static int ISO_Stop(ISOSTATE *p, int iEnd)
{
    p->bDone = 1;
    p->iEnd = iEnd;
    p->aStack.clear();
    return iEnd;
}

static int ISO_Next(void *pv, ARCENTRY *pEntry)
{
    ISOSTATE *p = (ISOSTATE *)pv;
    RDR_ClearEntry(pEntry);
    p->bData = 0;
    if (p->bDone)
        return p->iEnd;
    for (;;) {
        while (!p->aStack.empty() && p->aStack.back().iNext >= p->aStack.back().aRecord.size())
            p->aStack.pop_back();
        if (p->aStack.empty())
            return ISO_Stop(p, ARC_NEXT_END);
        ISOFRAME &frame = p->aStack.back();
        ISORECORD rec = frame.aRecord[frame.iNext++];
        std::string strPath = frame.strPath + rec.strName;
        size_t cDepth = p->aStack.size();
        int bEntered = 1;
        try {
            bEntered = !rec.bDir || ISO_Enter(p, rec.dwBlock, rec.qwSize, strPath + "/");
        } catch (const std::bad_alloc &) {
            bEntered = 0;
        }
        // The root's folder of relocated directories, listed elsewhere: no folder of the tree.
        if (rec.bDir && bEntered && cDepth == 1 && p->aStack.size() > cDepth && p->aStack.back().bRelocatedOnly) {
            p->aStack.pop_back();
            continue;
        }
        if (rec.bUtf8)
            RDR_SetUtf8Path(pEntry, strPath.data(), strPath.size(), rec.bDir);
        else
            RDR_SetPath(pEntry, strPath.data(), strPath.size(), rec.bDir);
        if (!rec.bDir) {
            RDR_SetSize(pEntry, rec.qwSize);
            p->recData.dwBlock = rec.dwBlock;
            p->recData.qwSize = rec.qwSize;
            p->recData.bInterleaved = rec.bInterleaved;
            p->recData.aMore.swap(rec.aMore);
            p->bData = 1;
        }
        if (rec.bTime)
            RDR_SetUtcTime(pEntry, rec.qwTime);
        if (!bEntered) {
            p->iEnd = ARC_NEXT_DAMAGED;
            p->bDone = 1;
        }
        return ARC_NEXT_ENTRY;
    }
}

// Copies up to cbBuf bytes of one extent into pBuf; 0 when the image ends before them.
static int ISO_ReadExtent(const ISOSTATE *p, uint32_t dwBlock, uint64_t qwSize, uint8_t **ppBuf, size_t *pcbBuf)
{
    size_t cb = qwSize < *pcbBuf ? (size_t)qwSize : *pcbBuf;
    uint64_t qwAt = (uint64_t)dwBlock * p->dwBlockSize;
    if (qwAt > p->src.qwSize || cb > p->src.qwSize - qwAt || !RDR_ReadExact(&p->src, qwAt, *ppBuf, cb))
        return 0;
    *ppBuf += cb;
    *pcbBuf -= cb;
    return 1;
}

static int ISO_Data(void *pv, uint8_t *pBuf, size_t cbBuf)
{
    ISOSTATE *p = (ISOSTATE *)pv;
    if (!p->bData)
        return ARC_DATA_DAMAGED;
    p->bData = 0;
    const ISORECORD &rec = p->recData;
    if (rec.bInterleaved)
        return ARC_DATA_UNREACHABLE;
    if (cbBuf > rec.qwSize)
        return ARC_DATA_DAMAGED;
    uint64_t qwFirst = rec.qwSize;
    for (const ISOEXTENT &ext : rec.aMore)
        qwFirst -= ext.dwSize;
    if (!ISO_ReadExtent(p, rec.dwBlock, qwFirst, &pBuf, &cbBuf))
        return ARC_DATA_DAMAGED;
    for (size_t i = 0; i < rec.aMore.size() && cbBuf > 0; i++)
        if (!ISO_ReadExtent(p, rec.aMore[i].dwBlock, rec.aMore[i].dwSize, &pBuf, &cbBuf))
            return ARC_DATA_DAMAGED;
    return ARC_DATA_OK;
}

const READER ISO_Reader = { ISO_Open, ISO_Next, ISO_Close, ISO_Data, NULL };
