// The built-in CAB (MSCF) reader: the file records after the header, with
// names, sizes and MS-DOS dates. No data is decoded. Directories are not
// stored: they come from the paths. All fields little-endian.
//
//   header (36 bytes)
//     0 "MSCF"   4 reserved   8 cabinet size (4)   12 reserved
//    16 offset of the first file record (4)   20 reserved
//    24 minor version 3   25 major version 1
//    26 folder count (2)   28 file count (2)
//    30 flags (2): 0001 a previous cabinet, 0002 a next cabinet, 0004 reserve fields
//    32 set id (2)   34 number of this cabinet in the set (2)
//   then, with flag 0004: header reserve size (2), folder and data reserve
//   sizes (1 each), the header reserve; then the names of the previous and
//   next cabinets and their disks (NUL-terminated each) as the flags say;
//   then the folder records; the file records stand where the header says.
//
//   file record (16 bytes, then the name)
//     0 uncompressed size (4)   4 offset in its folder (4)
//     8 folder (2): FFFD continued from the previous cabinet, FFFE continued
//       in the next, FFFF both (a volume lists what it holds, whole or part)
//    10 MS-DOS date (2)   12 MS-DOS time (2)
//    14 attributes (2): 01 read-only 02 hidden 04 system 20 archive 40 run
//       80 the name is UTF-8 (else in the code page of its maker: CP932 here)
//    16 name, "\" between components, NUL-terminated (at most 256 bytes)
#include <new>
#include <string.h>
#include "archive/reader.h"
#include "archive/reader_util.h"

enum {
    CAB_HEADER_SIZE = 36,
    CAB_FILE_SIZE = 16,
    CAB_NAME_MAX = 257,          // with its NUL
    CAB_ATTR_NAME_UTF8 = 0x80,
};

static const uint8_t abCabSig[4] = { 'M', 'S', 'C', 'F' };

typedef struct CABSTATE {
    BYTESOURCE src;
    uint64_t   qwNext;           // the next file record
    unsigned   cFiles;
    unsigned   iFile;
    int        bDone;
    int        iEnd;             // ARC_NEXT_END or ARC_NEXT_DAMAGED, once done
} CABSTATE;

static void *CAB_Open(const BYTESOURCE *pSrc, const char *pszName)
{
    (void)pszName;
    uint8_t ab[CAB_HEADER_SIZE];
    if (!RDR_ReadExact(pSrc, 0, ab, sizeof(ab)) || memcmp(ab, abCabSig, 4) != 0 || ab[25] != 1)
        return NULL;
    CABSTATE *p = new (std::nothrow) CABSTATE();
    if (!p)
        return NULL;
    p->src = *pSrc;
    p->qwNext = RDR_Get32(ab + 16);
    p->cFiles = RDR_Get16(ab + 28);
    return p;
}

static int CAB_Stop(CABSTATE *p, int iEnd)
{
    p->bDone = 1;
    p->iEnd = iEnd;
    return iEnd;
}

static int CAB_Next(void *pv, ARCENTRY *pEntry)
{
    CABSTATE *p = (CABSTATE *)pv;
    RDR_ClearEntry(pEntry);
    if (p->bDone)
        return p->iEnd;
    if (p->iFile >= p->cFiles)
        return CAB_Stop(p, ARC_NEXT_END);
    uint8_t ab[CAB_FILE_SIZE + CAB_NAME_MAX];
    size_t cb = RDR_Read(&p->src, p->qwNext, ab, sizeof(ab));
    const uint8_t *pbNul = cb > CAB_FILE_SIZE ? (const uint8_t *)memchr(ab + CAB_FILE_SIZE, 0, cb - CAB_FILE_SIZE)
                                              : NULL;
    if (!pbNul)
        return CAB_Stop(p, ARC_NEXT_DAMAGED);
    size_t cbName = (size_t)(pbNul - (ab + CAB_FILE_SIZE));
    p->qwNext += CAB_FILE_SIZE + cbName + 1;
    p->iFile++;

    // gcab flags every name as UTF-8, bytes of another code page too.
    char *pchName = (char *)ab + CAB_FILE_SIZE;
    int bUtf8 = (RDR_Get16(ab + 14) & CAB_ATTR_NAME_UTF8) && RDR_IsUtf8NonAscii(pchName, cbName);
    RDR_BackslashToSlash(pchName, cbName, !bUtf8);
    if (bUtf8)
        RDR_SetUtf8Path(pEntry, pchName, cbName, 0);
    else
        RDR_SetPath(pEntry, pchName, cbName, 0);
    RDR_SetSize(pEntry, RDR_Get32(ab));
    RDR_SetDosTime(pEntry, RDR_Get16(ab + 10), RDR_Get16(ab + 12));
    return ARC_NEXT_ENTRY;
}

static void CAB_Close(void *pv)
{
    delete (CABSTATE *)pv;
}

const READER CAB_Reader = { CAB_Open, CAB_Next, CAB_Close, NULL, NULL };
