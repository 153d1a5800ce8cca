// The built-in CAB (MSCF) reader: the file records after the header, with
// names, sizes and MS-DOS dates. Directories are not stored: they come from
// the paths. A file's data is reached in folders stored as they are or with
// MSZIP: the folder is decoded from its start, and on from there for the
// files after it, no further into it than CAB_DATA_REACH. All fields
// little-endian.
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
//   folder record (8 bytes, then the folder reserve)
//     0 offset of its first data block (4)   4 data blocks (2)
//     6 compression (2; low 4 bits): 0 none, 1 MSZIP, 2 Quantum, 3 LZX
//
//   data block (8 bytes, then the data reserve, then the data)
//     0 checksum (4)   4 compressed bytes (2)   6 bytes uncompressed (2, at most 32768)
//     MSZIP: "CK", then raw deflate whose window is the block before's output
//
//   file record (16 bytes, then the name)
//     0 uncompressed size (4)   4 offset in its folder (4)
//     8 folder (2): FFFD continued from the previous cabinet, FFFE continued
//       in the next, FFFF both (a volume lists what it holds, whole or part)
//    10 MS-DOS date (2)   12 MS-DOS time (2)
//    14 attributes (2): 01 read-only 02 hidden 04 system 20 archive 40 run
//       80 the name is UTF-8 (else in the code page of its maker: CP932 here)
//    16 name, "\" between components, NUL-terminated (at most 256 bytes)
#include <limits.h>
#include <new>
#include <string.h>
#include <vector>
#include <zlib.h>
#include "archive/reader.h"
#include "archive/reader_util.h"

enum {
    CAB_HEADER_SIZE = 36,
    CAB_FILE_SIZE = 16,
    CAB_NAME_MAX = 257,          // with its NUL
    CAB_ATTR_NAME_UTF8 = 0x80,
    CAB_FLAG_PREVIOUS = 0x0001,
    CAB_FLAG_NEXT = 0x0002,
    CAB_FLAG_RESERVE = 0x0004,
    CAB_FOLDER_SIZE = 8,
    CAB_DATA_SIZE = 8,
    CAB_BLOCK_MAX = 32768,
    CAB_STORED = 0,
    CAB_MSZIP = 1,
    CAB_FOLDER_CONTINUED = 0xFFFD,   // and above: the folder spans cabinets
};

static const uint64_t CAB_DATA_REACH = 256u << 20;   // bytes of a folder decoded to reach a file's data

typedef struct CABFOLDER {
    uint32_t dwFirstBlock;
    unsigned cBlocks;
    unsigned iCompression;
} CABFOLDER;

// The folder being decoded for data, kept from one file to the next.
typedef struct CABDECODE {
    unsigned             iFolder;       // UINT_MAX: none
    unsigned             iBlock;        // the next block
    uint64_t             qwNextBlock;   // where it lies
    uint64_t             qwOut;         // bytes of the folder's output passed
    std::vector<uint8_t> abBlock;       // the last block's output, also the next one's window
    size_t               iInBlock;      // what of it was passed
    int                  bBroken;
    z_stream             zs;
    int                  bZs;
} CABDECODE;

static const uint8_t abCabSig[4] = { 'M', 'S', 'C', 'F' };

typedef struct CABSTATE {
    BYTESOURCE src;
    uint64_t   qwNext;           // the next file record
    unsigned   cFiles;
    unsigned   iFile;
    int        bDone;
    int        iEnd;             // ARC_NEXT_END or ARC_NEXT_DAMAGED, once done
    std::vector<CABFOLDER> aFolder;
    size_t     cbDataReserve;
    int        bData;            // next gave a file last, of this folder, size and offset
    unsigned   iDataFolder;
    uint32_t   dwDataAt, dwDataSize;
    CABDECODE  dec;
    uint64_t   qwPassed;         // bytes decoded and not handed out
} CABSTATE;

// The folder records after the header's reserve and cabinet names; those
// that cannot be read are left out, and their files' data is damaged.
static void CAB_ReadFolders(CABSTATE *p, const uint8_t *pHeader)
{
    unsigned iFlags = RDR_Get16(pHeader + 30), cFolders = RDR_Get16(pHeader + 26);
    uint64_t qwAt = CAB_HEADER_SIZE;
    size_t cbFolderReserve = 0;
    if (iFlags & CAB_FLAG_RESERVE) {
        uint8_t ab[4];
        if (!RDR_ReadExact(&p->src, qwAt, ab, sizeof(ab)))
            return;
        cbFolderReserve = ab[2];
        p->cbDataReserve = ab[3];
        qwAt += 4 + RDR_Get16(ab);
    }
    int cNames = ((iFlags & CAB_FLAG_PREVIOUS) ? 2 : 0) + ((iFlags & CAB_FLAG_NEXT) ? 2 : 0);
    for (int k = 0; k < cNames; k++) {
        uint8_t ab[256];
        size_t cb = RDR_Read(&p->src, qwAt, ab, sizeof(ab));
        const uint8_t *pbNul = (const uint8_t *)memchr(ab, 0, cb);
        if (!pbNul)
            return;
        qwAt += (size_t)(pbNul - ab) + 1;
    }
    for (unsigned k = 0; k < cFolders; k++, qwAt += CAB_FOLDER_SIZE + cbFolderReserve) {
        uint8_t ab[CAB_FOLDER_SIZE];
        if (!RDR_ReadExact(&p->src, qwAt, ab, sizeof(ab)))
            return;
        p->aFolder.push_back(CABFOLDER{ RDR_Get32(ab), RDR_Get16(ab + 4), (unsigned)(RDR_Get16(ab + 6) & 0x0F) });
    }
}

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
    p->dec.iFolder = UINT_MAX;
    try {
        CAB_ReadFolders(p, ab);
    } catch (const std::bad_alloc &) {
        p->aFolder.clear();
    }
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
    p->bData = 0;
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
    p->bData = 1;
    p->iDataFolder = RDR_Get16(ab + 8);
    p->dwDataAt = RDR_Get32(ab + 4);
    p->dwDataSize = RDR_Get32(ab);
    return ARC_NEXT_ENTRY;
}

// ---- data

static void CAB_EndDecode(CABDECODE *pd)
{
    if (pd->bZs)
        inflateEnd(&pd->zs);
    pd->bZs = 0;
    pd->iFolder = UINT_MAX;
}

// Starts decoding folder iFolder from its first block; ARC_DATA_*.
static int CAB_StartDecode(CABSTATE *p, unsigned iFolder)
{
    CABDECODE *pd = &p->dec;
    CAB_EndDecode(pd);
    const CABFOLDER *pFolder = &p->aFolder[iFolder];
    if (pFolder->iCompression != CAB_STORED && pFolder->iCompression != CAB_MSZIP)
        return ARC_DATA_UNREACHABLE;
    if (pFolder->iCompression == CAB_MSZIP) {
        pd->zs = z_stream();
        if (inflateInit2(&pd->zs, -MAX_WBITS) != Z_OK)
            return ARC_DATA_DAMAGED;
        pd->bZs = 1;
    }
    pd->iFolder = iFolder;
    pd->iBlock = 0;
    pd->qwNextBlock = pFolder->dwFirstBlock;
    pd->qwOut = 0;
    pd->abBlock.clear();
    pd->iInBlock = 0;
    pd->bBroken = 0;
    return ARC_DATA_OK;
}

// The folder's next block into abBlock; 0 when there is none or it is broken.
static int CAB_NextBlock(CABSTATE *p)
{
    CABDECODE *pd = &p->dec;
    const CABFOLDER *pFolder = &p->aFolder[pd->iFolder];
    uint8_t abHead[CAB_DATA_SIZE];
    if (pd->iBlock >= pFolder->cBlocks || !RDR_ReadExact(&p->src, pd->qwNextBlock, abHead, sizeof(abHead)))
        return 0;
    size_t cbPacked = RDR_Get16(abHead + 4), cbOut = RDR_Get16(abHead + 6);
    if (cbOut > CAB_BLOCK_MAX)
        return 0;
    std::vector<uint8_t> abIn(cbPacked);
    if (!RDR_ReadExact(&p->src, pd->qwNextBlock + CAB_DATA_SIZE + p->cbDataReserve, abIn.data(), cbPacked))
        return 0;
    pd->qwNextBlock += CAB_DATA_SIZE + p->cbDataReserve + cbPacked;
    pd->iBlock++;
    pd->iInBlock = 0;
    if (!pd->bZs) {
        if (cbPacked != cbOut)
            return 0;
        pd->abBlock.swap(abIn);
        return 1;
    }
    if (cbPacked < 2 || abIn[0] != 'C' || abIn[1] != 'K' || inflateReset(&pd->zs) != Z_OK)
        return 0;
    if (!pd->abBlock.empty() &&
        inflateSetDictionary(&pd->zs, pd->abBlock.data(), (uInt)pd->abBlock.size()) != Z_OK)
        return 0;
    std::vector<uint8_t> abOut(cbOut);
    pd->zs.next_in = abIn.data() + 2;
    pd->zs.avail_in = (uInt)(cbPacked - 2);
    pd->zs.next_out = abOut.data();
    pd->zs.avail_out = (uInt)cbOut;
    int iRet = inflate(&pd->zs, Z_FINISH);
    if ((iRet != Z_STREAM_END && iRet != Z_OK && iRet != Z_BUF_ERROR) || pd->zs.avail_out != 0)
        return 0;
    pd->abBlock.swap(abOut);
    return 1;
}

// The folder's next cb bytes of output into pOut (null: passed over); 0 when
// they are not all there.
static int CAB_Produce(CABSTATE *p, uint8_t *pOut, size_t cb)
{
    CABDECODE *pd = &p->dec;
    while (cb > 0) {
        if (pd->iInBlock == pd->abBlock.size() && !CAB_NextBlock(p)) {
            pd->bBroken = 1;
            return 0;
        }
        size_t n = pd->abBlock.size() - pd->iInBlock < cb ? pd->abBlock.size() - pd->iInBlock : cb;
        if (pOut && n > 0) {   // an empty block has no bytes to copy from
            memcpy(pOut, pd->abBlock.data() + pd->iInBlock, n);
            pOut += n;
        }
        pd->iInBlock += n;
        pd->qwOut += n;
        cb -= n;
    }
    return 1;
}

static int CAB_DataOf(CABSTATE *p, uint8_t *pBuf, size_t cbBuf)
{
    if (!p->bData)
        return ARC_DATA_DAMAGED;
    p->bData = 0;
    if (cbBuf > p->dwDataSize)
        return ARC_DATA_DAMAGED;
    if (p->iDataFolder >= CAB_FOLDER_CONTINUED)
        return ARC_DATA_UNREACHABLE;
    if (p->iDataFolder >= p->aFolder.size())
        return ARC_DATA_DAMAGED;
    uint64_t qwAt = p->dwDataAt;
    if (qwAt > CAB_DATA_REACH || cbBuf > CAB_DATA_REACH - qwAt)
        return ARC_DATA_TOO_LARGE;
    CABDECODE *pd = &p->dec;
    if (pd->iFolder != p->iDataFolder || pd->qwOut > qwAt || pd->bBroken) {
        int iStart = CAB_StartDecode(p, p->iDataFolder);
        if (iStart != ARC_DATA_OK)
            return iStart;
    }
    uint64_t qwSkip = qwAt - pd->qwOut;
    p->qwPassed += qwSkip;
    if (!CAB_Produce(p, NULL, (size_t)qwSkip) || !CAB_Produce(p, pBuf, cbBuf))
        return ARC_DATA_DAMAGED;
    return ARC_DATA_OK;
}

// The data of the file next gave last: its folder decoded on from where it
// stands, or from its start again when the file lies before that.
static int CAB_Data(void *pv, uint8_t *pBuf, size_t cbBuf)
{
    try {
        return CAB_DataOf((CABSTATE *)pv, pBuf, cbBuf);
    } catch (const std::bad_alloc &) {
        return ARC_DATA_TOO_LARGE;
    }
}

static uint64_t CAB_Passed(void *pv)
{
    return ((const CABSTATE *)pv)->qwPassed;
}

static void CAB_Close(void *pv)
{
    CABSTATE *p = (CABSTATE *)pv;
    CAB_EndDecode(&p->dec);
    delete p;
}

const READER CAB_Reader = { CAB_Open, CAB_Next, CAB_Close, CAB_Data, CAB_Passed };
