// The built-in 7z reader: the header, plain or encoded (packed with LZMA or
// LZMA2, archive/lzma.h), with names, sizes, times and directories. A file's
// data is reached where its folder is one coder, Copy, LZMA or LZMA2, over
// one packed stream: the folder is decoded from its start, and on from there
// for the files after it in a solid folder, no further into it than
// SZ_DATA_REACH.
//
//   signature header (32 bytes)
//     0 '7z' BC AF 27 1C   6 version (2)   8 CRC of 12..31
//    12 next header offset (8, from byte 32)   20 next header size (8)   28 its CRC
//   next header: 01 Header, or 17 EncodedHeader (streams info of the packed
//   header: decoded, it is the header, perhaps encoded again)
//   Header:       [02 ArchiveProperties] [03 AdditionalStreams] [04 MainStreams] [05 Files] 00
//   StreamsInfo:  [06 PackInfo] [07 UnpackInfo] [08 SubStreamsInfo] 00
//     PackInfo:   pack position, pack stream count, [09 sizes] [0A CRCs] 00
//     UnpackInfo: 0B folder count, external 0, folders, 0C unpack sizes (one
//                 per coder output), [0A CRCs] 00
//     folder:     coder count; per coder: flags (id size in bits 0-3, 10
//                 complex: in/out stream counts follow, 20 properties
//                 follow), id; bind pairs (outputs - 1), packed stream indices
//     SubStreams: [0D streams per folder] [09 sizes but each folder's last]
//                 [0A CRCs] 00
//   Files:        file count; properties: id, size, data; 00 ends
//     0E empty streams (bits)   0F empty files (bits, over the empty streams)
//     11 names (external 0, UTF-16LE, each ends in 0)
//     12 13 14 creation, access, write times (defined bits, external 0,
//              FILETIME UTC per defined file)
//     15 attributes (defined bits, external 0, 4 bytes; 0x10 directory)
//   numbers: the first byte's leading one bits count the bytes that follow
//   bits: most significant first; a vector may start with an all-set byte
#include <new>
#include <string.h>
#include <string>
#include <vector>
#include "archive/lzma.h"
#include "archive/reader.h"
#include "archive/reader_util.h"

static const uint8_t ab7zSig[6] = { '7', 'z', 0xBC, 0xAF, 0x27, 0x1C };
static const uint64_t SZ_HEADER_MAX = 256u << 20;   // bytes of a header held, packed or decoded
static const int SZ_ENCODED_DEPTH = 4;
static const uint64_t SZ_DATA_REACH = 256u << 20;   // bytes of a folder decoded to reach a file's data
static const uint8_t abLzmaId[3] = { 0x03, 0x01, 0x01 };

enum {
    SZ_END = 0x00, SZ_HEADER = 0x01, SZ_ARCHIVE_PROPERTIES = 0x02, SZ_ADDITIONAL_STREAMS = 0x03,
    SZ_MAIN_STREAMS = 0x04, SZ_FILES = 0x05, SZ_PACK_INFO = 0x06, SZ_UNPACK_INFO = 0x07,
    SZ_SUBSTREAMS_INFO = 0x08, SZ_SIZE = 0x09, SZ_CRC = 0x0A, SZ_FOLDER = 0x0B, SZ_CODERS_UNPACK_SIZE = 0x0C,
    SZ_NUM_UNPACK_STREAM = 0x0D, SZ_EMPTY_STREAM = 0x0E, SZ_EMPTY_FILE = 0x0F, SZ_NAME = 0x11,
    SZ_MTIME = 0x14, SZ_WIN_ATTRIBUTES = 0x15, SZ_ENCODED_HEADER = 0x17,
};

typedef std::vector<uint8_t> SZBYTES;

// A bounded cursor over header bytes; a read past the end marks it bad, and
// every read after that gives zeros.
typedef struct SZBUF {
    const uint8_t *pb;
    size_t         cb;
    size_t         i;
    int            bBad;
} SZBUF;

typedef struct SZFOLDER {
    std::vector<uint64_t> aUnpackSize;   // per coder output
    std::vector<uint64_t> aBoundOut;     // outputs that feed another coder
    SZBYTES               abId;          // the coder of a one-coder folder
    SZBYTES               abProps;
    size_t                cCoders;
    size_t                cPacked;       // packed streams it takes
    size_t                iPackIndex;    // its first packed stream
    uint64_t              qwPackAt;      // where that lies in the archive
    int                   bEncrypted;
    int                   bCrc;          // its output's CRC is in UnpackInfo
} SZFOLDER;

typedef struct SZSTREAMS {
    uint64_t              qwPackPos;
    std::vector<uint64_t> aPackSize;
    std::vector<SZFOLDER> aFolder;
    std::vector<uint64_t> aSubSize;      // the files' data, in order
    std::vector<size_t>   aSubFolder;    // the folder of each
    std::vector<uint64_t> aSubAt;        // where each starts in its folder's output
} SZSTREAMS;

typedef struct SZFILE {
    std::string strName;                 // UTF-8
    int         bEmptyStream, bEmptyFile;
    int         bTime, bAttr;
    uint64_t    qwTime;
    uint32_t    dwAttr;
} SZFILE;

// The folder being decoded for data, kept from one file to the next of a
// solid folder.
typedef struct SZDECODE {
    const BYTESOURCE *pSrc;
    size_t            iFolder;       // SIZE_MAX: none
    LZMADEC          *pDec;          // null for Copy
    LZMAIN            in;
    uint64_t          qwInAt;        // the next packed byte to read
    uint64_t          qwInLeft;      // packed bytes not yet read
    uint64_t          qwOut;         // bytes of the folder's output passed
    int               bBroken;
    uint8_t           abIn[65536];
} SZDECODE;

typedef struct SZSTATE {
    std::vector<SZFILE> aFile;
    SZSTREAMS           streams;
    size_t              iNext;
    size_t              iNextSub;
    int                 bHeaderEncrypted;   // the header is packed with a password: nothing to list
    BYTESOURCE          src;
    size_t              iDataSub;           // the substream of the file next gave last; SIZE_MAX: none
    SZDECODE           *pDecode;
    uint64_t            qwPassed;           // bytes decoded and not handed out
} SZSTATE;

// ---- the cursor

static int SZ_Fail(SZBUF *p)
{
    p->bBad = 1;
    p->i = p->cb;
    return 0;
}

static uint8_t SZ_Byte(SZBUF *p)
{
    if (p->i >= p->cb)
        return (uint8_t)SZ_Fail(p);
    return p->pb[p->i++];
}

static uint64_t SZ_Number(SZBUF *p)
{
    uint8_t bFirst = SZ_Byte(p);
    uint64_t q = 0;
    for (int k = 0; k < 8; k++) {
        uint8_t bMask = (uint8_t)(0x80 >> k);
        if (!(bFirst & bMask))
            return q | ((uint64_t)(bFirst & (bMask - 1)) << (8 * k));
        q |= (uint64_t)SZ_Byte(p) << (8 * k);
    }
    return q;
}

// A count of items that each take at least one byte of what is left.
static size_t SZ_Count(SZBUF *p)
{
    uint64_t q = SZ_Number(p);
    return q <= p->cb - p->i ? (size_t)q : (size_t)SZ_Fail(p);
}

static void SZ_Skip(SZBUF *p, uint64_t qw)
{
    if (qw > p->cb - p->i)
        SZ_Fail(p);
    else
        p->i += (size_t)qw;
}

static std::vector<char> SZ_Bits(SZBUF *p, size_t c)
{
    std::vector<char> a(c);
    uint8_t b = 0;
    for (size_t k = 0; k < c; k++) {
        if (k % 8 == 0)
            b = SZ_Byte(p);
        a[k] = (b >> (7 - k % 8)) & 1;
    }
    return a;
}

// Bits that may start with an all-set byte instead.
static std::vector<char> SZ_DefinedBits(SZBUF *p, size_t c)
{
    if (SZ_Byte(p))
        return std::vector<char>(c, 1);
    return SZ_Bits(p, c);
}

static void SZ_SkipDigests(SZBUF *p, size_t c)
{
    std::vector<char> a = SZ_DefinedBits(p, c);
    for (char b : a)
        if (b)
            SZ_Skip(p, 4);
}

// ---- streams info

static void SZ_PackInfo(SZBUF *p, SZSTREAMS *pStreams)
{
    pStreams->qwPackPos = SZ_Number(p);
    size_t c = SZ_Count(p);
    for (uint8_t bId; !p->bBad && (bId = SZ_Byte(p)) != SZ_END;) {
        if (bId == SZ_SIZE) {
            pStreams->aPackSize.clear();
            for (size_t k = 0; k < c && !p->bBad; k++)
                pStreams->aPackSize.push_back(SZ_Number(p));
        } else if (bId == SZ_CRC) {
            SZ_SkipDigests(p, c);
        } else {
            SZ_Fail(p);
        }
    }
}

static void SZ_Folder(SZBUF *p, SZFOLDER *pFolder)
{
    static const uint8_t abAes[4] = { 0x06, 0xF1, 0x07, 0x01 };
    pFolder->cCoders = SZ_Count(p);
    if (pFolder->cCoders == 0 || pFolder->cCoders > 64)
        SZ_Fail(p);
    uint64_t qwIn = 0, qwOut = 0;
    for (size_t k = 0; k < pFolder->cCoders && !p->bBad; k++) {
        uint8_t bFlags = SZ_Byte(p);
        size_t cbId = bFlags & 0x0F;
        if (bFlags & 0x80 || cbId > p->cb - p->i)
            SZ_Fail(p);
        pFolder->abId.assign(p->pb + p->i, p->pb + p->i + (p->bBad ? 0 : cbId));
        SZ_Skip(p, cbId);
        if (pFolder->abId.size() == 4 && memcmp(pFolder->abId.data(), abAes, 4) == 0)
            pFolder->bEncrypted = 1;
        uint64_t qwCoderIn = 1, qwCoderOut = 1;
        if (bFlags & 0x10) {
            qwCoderIn = SZ_Number(p);
            qwCoderOut = SZ_Number(p);
            if (qwCoderIn > 64 || qwCoderOut > 64)
                SZ_Fail(p);
        }
        qwIn += qwCoderIn;
        qwOut += qwCoderOut;
        if (bFlags & 0x20) {
            size_t cbProps = SZ_Count(p);
            pFolder->abProps.assign(p->pb + p->i, p->pb + p->i + cbProps);
            SZ_Skip(p, cbProps);
        }
    }
    if (p->bBad || qwOut == 0)
        return (void)SZ_Fail(p);
    for (uint64_t k = 0; k + 1 < qwOut && !p->bBad; k++) {
        SZ_Number(p);
        pFolder->aBoundOut.push_back(SZ_Number(p));
    }
    if (qwIn < qwOut - 1)
        return (void)SZ_Fail(p);
    uint64_t qwPacked = qwIn - (qwOut - 1);
    pFolder->cPacked = (size_t)qwPacked;
    if (qwPacked > 1)
        for (uint64_t k = 0; k < qwPacked && !p->bBad; k++)
            SZ_Number(p);
    pFolder->aUnpackSize.resize((size_t)qwOut);
}

// The size of the folder's final output: the one no other coder takes.
static uint64_t SZ_FolderSize(const SZFOLDER *pFolder)
{
    for (size_t k = pFolder->aUnpackSize.size(); k-- > 0;) {
        int bBound = 0;
        for (uint64_t qwOut : pFolder->aBoundOut)
            bBound |= qwOut == k;
        if (!bBound)
            return pFolder->aUnpackSize[k];
    }
    return 0;
}

static void SZ_UnpackInfo(SZBUF *p, SZSTREAMS *pStreams)
{
    if (SZ_Byte(p) != SZ_FOLDER)
        return (void)SZ_Fail(p);
    size_t c = SZ_Count(p);
    if (SZ_Byte(p) != 0)
        return (void)SZ_Fail(p);
    pStreams->aFolder.assign(c, SZFOLDER());
    for (size_t k = 0; k < c && !p->bBad; k++)
        SZ_Folder(p, &pStreams->aFolder[k]);
    if (SZ_Byte(p) != SZ_CODERS_UNPACK_SIZE)
        return (void)SZ_Fail(p);
    for (SZFOLDER &folder : pStreams->aFolder)
        for (uint64_t &qw : folder.aUnpackSize)
            qw = SZ_Number(p);
    for (uint8_t bId; !p->bBad && (bId = SZ_Byte(p)) != SZ_END;) {
        if (bId != SZ_CRC)
            return (void)SZ_Fail(p);
        std::vector<char> aDefined = SZ_DefinedBits(p, c);
        for (size_t k = 0; k < c; k++) {
            pStreams->aFolder[k].bCrc = aDefined[k];
            if (aDefined[k])
                SZ_Skip(p, 4);
        }
    }
}

static void SZ_SubStreamsInfo(SZBUF *p, SZSTREAMS *pStreams)
{
    size_t cFolders = pStreams->aFolder.size();
    std::vector<size_t> aCount(cFolders, 1);
    uint8_t bId = SZ_Byte(p);
    if (bId == SZ_NUM_UNPACK_STREAM) {
        for (size_t &c : aCount)
            c = SZ_Count(p);
        bId = SZ_Byte(p);
    }
    int bSizes = bId == SZ_SIZE;
    for (size_t k = 0; k < cFolders && !p->bBad; k++) {
        if (aCount[k] == 0)
            continue;
        uint64_t qwFolder = SZ_FolderSize(&pStreams->aFolder[k]), qwSum = 0;
        for (size_t j = 0; j + 1 < aCount[k] && bSizes && !p->bBad; j++) {
            uint64_t qw = SZ_Number(p);
            qwSum += qw;
            pStreams->aSubSize.push_back(qw);
            pStreams->aSubFolder.push_back(k);
        }
        if (qwSum > qwFolder)
            return (void)SZ_Fail(p);
        pStreams->aSubSize.push_back(qwFolder - qwSum);
        pStreams->aSubFolder.push_back(k);
    }
    if (bSizes)
        bId = SZ_Byte(p);
    // The CRCs that follow are of no use to a listing.
    while (!p->bBad && bId != SZ_END) {
        if (bId != SZ_CRC)
            return (void)SZ_Fail(p);
        size_t cDigests = 0;
        for (size_t k = 0; k < cFolders; k++)
            cDigests += (aCount[k] == 1 && pStreams->aFolder[k].bCrc) ? 0 : aCount[k];
        SZ_SkipDigests(p, cDigests);
        bId = SZ_Byte(p);
    }
}

// Without substreams info, each folder holds one file's data.
static void SZ_OneStreamPerFolder(SZSTREAMS *pStreams)
{
    for (size_t k = 0; k < pStreams->aFolder.size(); k++) {
        pStreams->aSubSize.push_back(SZ_FolderSize(&pStreams->aFolder[k]));
        pStreams->aSubFolder.push_back(k);
    }
}

static void SZ_StreamsInfo(SZBUF *p, SZSTREAMS *pStreams)
{
    int bSub = 0;
    for (uint8_t bId; !p->bBad && (bId = SZ_Byte(p)) != SZ_END;) {
        if (bId == SZ_PACK_INFO)
            SZ_PackInfo(p, pStreams);
        else if (bId == SZ_UNPACK_INFO)
            SZ_UnpackInfo(p, pStreams);
        else if (bId == SZ_SUBSTREAMS_INFO && !bSub)
            bSub = 1, SZ_SubStreamsInfo(p, pStreams);
        else
            SZ_Fail(p);
    }
    if (!bSub)
        SZ_OneStreamPerFolder(pStreams);
}

// ---- files info

static void SZ_Names(SZBUF *p, std::vector<SZFILE> &aFile)
{
    if (SZ_Byte(p) != 0)
        return (void)SZ_Fail(p);
    for (SZFILE &file : aFile) {
        size_t iStart = p->i;
        while (p->i + 1 < p->cb && (p->pb[p->i] || p->pb[p->i + 1]))
            p->i += 2;
        if (p->i + 1 >= p->cb)
            return (void)SZ_Fail(p);
        file.strName = RDR_Utf16ToUtf8(p->pb + iStart, p->i - iStart);
        p->i += 2;
    }
}

// Times or attributes: defined bits, external 0, cbEach bytes per defined file.
static void SZ_PerFile(SZBUF *p, std::vector<SZFILE> &aFile, size_t cbEach)
{
    std::vector<char> aDefined = SZ_DefinedBits(p, aFile.size());
    if (SZ_Byte(p) != 0)
        return (void)SZ_Fail(p);
    for (size_t k = 0; k < aFile.size() && !p->bBad; k++) {
        if (!aDefined[k] || p->cb - p->i < cbEach) {
            SZ_Skip(p, aDefined[k] ? cbEach : 0);
            continue;
        }
        if (cbEach == 8) {
            aFile[k].bTime = 1;
            aFile[k].qwTime = RDR_Get64(p->pb + p->i);
        } else {
            aFile[k].bAttr = 1;
            aFile[k].dwAttr = RDR_Get32(p->pb + p->i);
        }
        p->i += cbEach;
    }
}

static void SZ_FileProperty(SZBUF *p, uint64_t qwId, std::vector<SZFILE> &aFile)
{
    size_t cEmpty = 0;
    switch (qwId) {
    case SZ_EMPTY_STREAM: {
        std::vector<char> a = SZ_Bits(p, aFile.size());
        for (size_t k = 0; k < aFile.size(); k++)
            aFile[k].bEmptyStream = a[k];
        break;
    }
    case SZ_EMPTY_FILE: {
        for (const SZFILE &file : aFile)
            cEmpty += file.bEmptyStream;
        std::vector<char> a = SZ_Bits(p, cEmpty);
        size_t j = 0;
        for (SZFILE &file : aFile)
            if (file.bEmptyStream)
                file.bEmptyFile = a[j++];
        break;
    }
    case SZ_NAME:
        SZ_Names(p, aFile);
        break;
    case SZ_MTIME:
        SZ_PerFile(p, aFile, 8);
        break;
    case SZ_WIN_ATTRIBUTES:
        SZ_PerFile(p, aFile, 4);
        break;
    default:
        break;
    }
}

static void SZ_Files(SZBUF *p, std::vector<SZFILE> &aFile)
{
    aFile.assign(SZ_Count(p), SZFILE());
    for (uint64_t qwId; !p->bBad && (qwId = SZ_Number(p)) != SZ_END;) {
        uint64_t qwSize = SZ_Number(p);
        if (qwSize > p->cb - p->i)
            return (void)SZ_Fail(p);
        SZBUF sub = { p->pb + p->i, (size_t)qwSize, 0, 0 };
        SZ_FileProperty(&sub, qwId, aFile);
        p->i += (size_t)qwSize;
    }
}

// ---- the header

static void SZ_Header(SZBUF *p, SZSTATE *pState)
{
    for (uint8_t bId; !p->bBad && (bId = SZ_Byte(p)) != SZ_END;) {
        if (bId == SZ_ARCHIVE_PROPERTIES) {
            for (uint64_t qwType; !p->bBad && (qwType = SZ_Number(p)) != 0;)
                SZ_Skip(p, SZ_Number(p));
        } else if (bId == SZ_ADDITIONAL_STREAMS) {
            SZSTREAMS unused;
            SZ_StreamsInfo(p, &unused);
        } else if (bId == SZ_MAIN_STREAMS) {
            SZ_StreamsInfo(p, &pState->streams);
        } else if (bId == SZ_FILES) {
            SZ_Files(p, pState->aFile);
        } else {
            SZ_Fail(p);
        }
    }
}

// The first folder's output: the header that EncodedHeader packed. Copy,
// LZMA and LZMA2 alone, as 7-Zip packs headers; the output may not pass
// SZ_HEADER_MAX and grows only as it is decoded.
static int SZ_DecodeHeader(const BYTESOURCE *pSrc, const SZSTREAMS *pStreams, SZBYTES *pab)
{
    static const uint8_t abLzma[3] = { 0x03, 0x01, 0x01 };
    if (pStreams->aFolder.empty() || pStreams->aPackSize.empty())
        return 0;
    const SZFOLDER *pFolder = &pStreams->aFolder[0];
    uint64_t qwPacked = pStreams->aPackSize[0], qwSize = SZ_FolderSize(pFolder);
    if (pFolder->cCoders != 1 || pFolder->bEncrypted || qwPacked > SZ_HEADER_MAX || qwSize > SZ_HEADER_MAX ||
        pStreams->qwPackPos > pSrc->qwSize)
        return 0;
    SZBYTES abPacked((size_t)qwPacked);
    if (!RDR_ReadExact(pSrc, 32 + pStreams->qwPackPos, abPacked.data(), abPacked.size()))
        return 0;
    const SZBYTES &id = pFolder->abId;
    if (id.size() == 1 && id[0] == 0x00) {
        pab->assign(abPacked.begin(), abPacked.begin() + (size_t)(qwSize < qwPacked ? qwSize : qwPacked));
        return pab->size() == qwSize;
    }
    LZMAIN in = { abPacked.data(), abPacked.data() + abPacked.size(), NULL, NULL, 0 };
    LZMADEC *pDec = NULL;
    if (id.size() == 3 && memcmp(id.data(), abLzma, 3) == 0 && pFolder->abProps.size() == 5)
        pDec = LZMA_NewLzma(pFolder->abProps.data(), &in);
    else if (id.size() == 1 && id[0] == 0x21 && pFolder->abProps.size() == 1)
        pDec = LZMA_NewLzma2(pFolder->abProps[0], &in);
    if (!pDec)
        return 0;
    pab->clear();
    const size_t cbStep = 1 << 20;
    while (pab->size() < qwSize) {
        size_t cbHave = pab->size();
        pab->resize(cbHave + (size_t)(qwSize - cbHave < cbStep ? qwSize - cbHave : cbStep));
        size_t n = LZMA_Decode(pDec, pab->data() + cbHave, pab->size() - cbHave, qwSize);
        pab->resize(cbHave + n);
        if (n == 0)
            break;
    }
    LZMA_Free(pDec);
    return pab->size() == qwSize;
}

// The next header, decoded from as many EncodedHeader levels as it has.
static int SZ_ReadHeader(const BYTESOURCE *pSrc, SZSTATE *pState)
{
    uint8_t abSig[32];
    if (!RDR_ReadExact(pSrc, 0, abSig, sizeof(abSig)) || memcmp(abSig, ab7zSig, 6) != 0)
        return 0;
    uint64_t qwOffset = RDR_Get64(abSig + 12), qwSize = RDR_Get64(abSig + 20);
    if (qwSize == 0)
        return 1;                 // an empty archive
    if (qwSize > SZ_HEADER_MAX || qwOffset > pSrc->qwSize || qwSize > pSrc->qwSize - qwOffset)
        return 0;
    SZBYTES ab((size_t)qwSize);
    if (!RDR_ReadExact(pSrc, 32 + qwOffset, ab.data(), ab.size()))
        return 0;
    for (int iDepth = 0; iDepth <= SZ_ENCODED_DEPTH; iDepth++) {
        SZBUF buf = { ab.data(), ab.size(), 0, 0 };
        uint8_t bId = SZ_Byte(&buf);
        if (bId == SZ_HEADER) {
            SZ_Header(&buf, pState);
            return 1;             // what was read before damage stands
        }
        SZSTREAMS streams;
        if (bId != SZ_ENCODED_HEADER)
            return 0;
        SZ_StreamsInfo(&buf, &streams);
        if (!buf.bBad && !streams.aFolder.empty() && streams.aFolder[0].bEncrypted) {
            pState->bHeaderEncrypted = 1;
            return 1;
        }
        SZBYTES abDecoded;
        if (buf.bBad || !SZ_DecodeHeader(pSrc, &streams, &abDecoded))
            return 0;
        ab.swap(abDecoded);
    }
    return 0;
}

// Where each folder's packed streams lie (UINT64_MAX: past the archive's
// pack sizes) and where each file starts in its folder's output.
static void SZ_Place(SZSTREAMS *pStreams)
{
    uint64_t qwAt = 32 + pStreams->qwPackPos;
    size_t iPack = 0;
    for (SZFOLDER &folder : pStreams->aFolder) {
        int bThere = folder.cPacked <= pStreams->aPackSize.size() - iPack;
        folder.iPackIndex = iPack;
        folder.qwPackAt = bThere ? qwAt : UINT64_MAX;
        for (size_t k = 0; k < folder.cPacked && bThere; k++)
            qwAt += pStreams->aPackSize[iPack++];
    }
    uint64_t qwInFolder = 0;
    for (size_t k = 0; k < pStreams->aSubSize.size(); k++) {
        if (k > 0 && pStreams->aSubFolder[k] != pStreams->aSubFolder[k - 1])
            qwInFolder = 0;
        pStreams->aSubAt.push_back(qwInFolder);
        qwInFolder += pStreams->aSubSize[k];
    }
}

// ---- the reader

static void *SZ_Open(const BYTESOURCE *pSrc, const char *pszName)
{
    (void)pszName;
    SZSTATE *p = new (std::nothrow) SZSTATE();
    if (!p)
        return NULL;
    p->src = *pSrc;
    p->iDataSub = SIZE_MAX;
    int bOk = 0;
    try {
        bOk = SZ_ReadHeader(pSrc, p);
        if (bOk)
            SZ_Place(&p->streams);
    } catch (const std::bad_alloc &) {
        bOk = 0;
    }
    if (!bOk) {
        delete p;
        return NULL;
    }
    return p;
}

static int SZ_Next(void *pv, ARCENTRY *pEntry)
{
    SZSTATE *p = (SZSTATE *)pv;
    RDR_ClearEntry(pEntry);
    p->iDataSub = SIZE_MAX;
    if (p->bHeaderEncrypted)
        return ARC_NEXT_ENCRYPTED;
    if (p->iNext >= p->aFile.size())
        return ARC_NEXT_END;
    SZFILE &file = p->aFile[p->iNext++];
    int bDir = (file.bAttr && (file.dwAttr & 0x10)) || (file.bEmptyStream && !file.bEmptyFile);
    if (!file.bEmptyStream && p->iNextSub < p->streams.aSubSize.size()) {
        RDR_SetSize(pEntry, p->streams.aSubSize[p->iNextSub]);
        pEntry->bEncrypted = p->streams.aFolder[p->streams.aSubFolder[p->iNextSub]].bEncrypted;
        p->iDataSub = p->iNextSub++;
    }
    RDR_BackslashToSlash(&file.strName[0], file.strName.size(), 0);
    RDR_SetUtf8Path(pEntry, file.strName.data(), file.strName.size(), bDir);
    if (file.bTime)
        RDR_SetUtcTime(pEntry, file.qwTime);
    return ARC_NEXT_ENTRY;
}

// ---- data

static void SZ_EndDecode(SZDECODE *pd)
{
    LZMA_Free(pd->pDec);
    pd->pDec = NULL;
    pd->iFolder = SIZE_MAX;
}

static int SZ_Refill(LZMAIN *pIn)
{
    SZDECODE *pd = (SZDECODE *)pIn->pCtx;
    size_t cb = pd->qwInLeft < sizeof(pd->abIn) ? (size_t)pd->qwInLeft : sizeof(pd->abIn);
    size_t cbGot = cb ? RDR_Read(pd->pSrc, pd->qwInAt, pd->abIn, cb) : 0;
    pd->qwInAt += cbGot;
    pd->qwInLeft -= cbGot;
    pIn->pb = pd->abIn;
    pIn->pbEnd = pd->abIn + cbGot;
    return cbGot != 0;
}

// Starts decoding folder iFolder from its first byte; ARC_DATA_*.
static int SZ_StartDecode(SZSTATE *p, size_t iFolder)
{
    SZDECODE *pd = p->pDecode;
    SZ_EndDecode(pd);
    const SZFOLDER *pFolder = &p->streams.aFolder[iFolder];
    if (pFolder->bEncrypted)
        return ARC_DATA_ENCRYPTED;
    const SZBYTES &id = pFolder->abId;
    int bCopy = id.size() == 1 && id[0] == 0x00;
    int bLzma = id.size() == 3 && memcmp(id.data(), abLzmaId, 3) == 0 && pFolder->abProps.size() == 5;
    int bLzma2 = id.size() == 1 && id[0] == 0x21 && pFolder->abProps.size() == 1;
    if (pFolder->cCoders != 1 || pFolder->cPacked != 1 || !(bCopy || bLzma || bLzma2))
        return ARC_DATA_UNREACHABLE;
    if (pFolder->qwPackAt == UINT64_MAX)
        return ARC_DATA_DAMAGED;
    pd->pSrc = &p->src;
    pd->qwInAt = pFolder->qwPackAt;
    pd->qwInLeft = p->streams.aPackSize[pFolder->iPackIndex];
    pd->in = LZMAIN{ pd->abIn, pd->abIn, SZ_Refill, pd, 0 };
    pd->qwOut = 0;
    pd->bBroken = 0;
    pd->iFolder = iFolder;
    if (bLzma)
        pd->pDec = LZMA_NewLzma(pFolder->abProps.data(), &pd->in);
    else if (bLzma2)
        pd->pDec = LZMA_NewLzma2(pFolder->abProps[0], &pd->in);
    if (!bCopy && (!pd->pDec || LZMA_Failed(pd->pDec))) {
        SZ_EndDecode(pd);
        return ARC_DATA_DAMAGED;
    }
    return ARC_DATA_OK;
}

// The folder's next cb bytes of output into pOut; 0 when they are not all there.
static int SZ_Produce(SZDECODE *pd, uint64_t qwFolderSize, uint8_t *pOut, size_t cb)
{
    while (cb > 0) {
        size_t n;
        if (pd->pDec) {
            n = LZMA_Decode(pd->pDec, pOut, cb, qwFolderSize);
        } else {
            if (pd->in.pb == pd->in.pbEnd)
                SZ_Refill(&pd->in);
            n = (size_t)(pd->in.pbEnd - pd->in.pb) < cb ? (size_t)(pd->in.pbEnd - pd->in.pb) : cb;
            memcpy(pOut, pd->in.pb, n);
            pd->in.pb += n;
        }
        if (n == 0) {
            pd->bBroken = 1;
            return 0;
        }
        pd->qwOut += n;
        pOut += n;
        cb -= n;
    }
    return 1;
}

// The bytes of folder iFolder to decode and pass over before qwAt: from
// where its decoding stands, or from its start.
static uint64_t SZ_ToPass(const SZSTATE *p, size_t iFolder, uint64_t qwAt)
{
    const SZDECODE *pd = p->pDecode;
    if (pd && pd->iFolder == iFolder && pd->qwOut <= qwAt && !pd->bBroken)
        return qwAt - pd->qwOut;
    return qwAt;
}

// The data of the file next gave last: its folder decoded on from where it
// stands, or from its start again when the file lies before that. What is
// decoded to reach it is bounded by the budget of the source's meter where
// it has one, by the reader's own reach where not.
static int SZ_Data(void *pv, uint8_t *pBuf, size_t cbBuf)
{
    SZSTATE *p = (SZSTATE *)pv;
    size_t iSub = p->iDataSub;
    p->iDataSub = SIZE_MAX;
    if (iSub == SIZE_MAX)
        return cbBuf == 0 ? ARC_DATA_OK : ARC_DATA_DAMAGED;   // an empty file has no stream
    if (cbBuf > p->streams.aSubSize[iSub])
        return ARC_DATA_DAMAGED;
    size_t iFolder = p->streams.aSubFolder[iSub];
    uint64_t qwAt = p->streams.aSubAt[iSub];
    const BYTEMETER *pMeter = p->src.pMeter;
    if (pMeter && pMeter->pqwSpent) {
        if (SZ_ToPass(p, iFolder, qwAt) > METER_Left(pMeter))
            return ARC_DATA_OVER_BUDGET;
    } else if (qwAt > SZ_DATA_REACH || cbBuf > SZ_DATA_REACH - qwAt) {
        return ARC_DATA_TOO_LARGE;
    }
    if (!p->pDecode) {
        p->pDecode = new (std::nothrow) SZDECODE();
        if (!p->pDecode)
            return ARC_DATA_TOO_LARGE;
        p->pDecode->iFolder = SIZE_MAX;
    }
    SZDECODE *pd = p->pDecode;
    if (pd->iFolder != iFolder || pd->qwOut > qwAt || pd->bBroken) {
        int iStart = SZ_StartDecode(p, iFolder);
        if (iStart != ARC_DATA_OK)
            return iStart;
    }
    uint64_t qwFolderSize = SZ_FolderSize(&p->streams.aFolder[iFolder]);
    uint8_t abSkip[16384];
    while (pd->qwOut < qwAt) {
        if (METER_IsAborted(pMeter))
            return ARC_DATA_UNREACHABLE;
        uint64_t qwSkip = qwAt - pd->qwOut;
        size_t cbSkip = qwSkip < sizeof(abSkip) ? (size_t)qwSkip : sizeof(abSkip);
        p->qwPassed += cbSkip;
        if (!SZ_Produce(pd, qwFolderSize, abSkip, cbSkip))
            return ARC_DATA_DAMAGED;
    }
    return SZ_Produce(pd, qwFolderSize, pBuf, cbBuf) ? ARC_DATA_OK : ARC_DATA_DAMAGED;
}

static uint64_t SZ_Passed(void *pv)
{
    return ((const SZSTATE *)pv)->qwPassed;
}

static void SZ_Close(void *pv)
{
    SZSTATE *p = (SZSTATE *)pv;
    if (p->pDecode)
        SZ_EndDecode(p->pDecode);
    delete p->pDecode;
    delete p;
}

const READER SZ_Reader = { SZ_Open, SZ_Next, SZ_Close, SZ_Data, SZ_Passed };
