// The LZMA and LZMA2 decoders and the xz stream against what xz made
// (fixtures/xz/make-xz.sh; lzma.txt has each input's length and CRC-32), and
// over cut, damaged and hand-built data.
#include <zlib.h>
#include "archive/lzma.h"
#include "archive/reader_util.h"
#include "archive/stream.h"
#include "reader_support.h"

static Bytes LoadFixture(const char *pszName)
{
    return LoadFixtureOf("xz", pszName);
}

static uint32_t Crc32(const Bytes &ab)
{
    return (uint32_t)crc32(0, ab.data(), (uInt)ab.size());
}

// Everything an xz stream decodes to, cbChunk bytes at a time.
static Bytes DecodeXz(const Bytes &ab, size_t cbChunk, int *piKind = nullptr)
{
    BYTESOURCE src = MEM_Source(ab);
    Bytes abOut;
    STREAM *pStream = STREAM_Open(&src);
    if (!pStream)
        return abOut;
    if (piKind)
        *piKind = STREAM_Info(pStream)->iKind;
    std::vector<uint8_t> abBuf(cbChunk);
    size_t n;
    while ((n = STREAM_Read(pStream, abBuf.data(), cbChunk)) > 0)
        abOut.insert(abOut.end(), abBuf.begin(), abBuf.begin() + n);
    STREAM_Close(pStream);
    return abOut;
}

// A .lzma file: five property bytes, the size (8 bytes LE, all ones when
// unknown), the LZMA data.
static Bytes DecodeLzma(const Bytes &ab, size_t cbChunk, int *pbFailed = nullptr)
{
    Bytes abOut;
    if (ab.size() < 13)
        return abOut;
    uint64_t qwSize = RDR_Get64(ab.data() + 5);
    LZMAIN in = { ab.data() + 13, ab.data() + ab.size(), nullptr, nullptr, 0 };
    LZMADEC *pDec = LZMA_NewLzma(ab.data(), &in);
    if (!pDec)
        return abOut;
    std::vector<uint8_t> abBuf(cbChunk);
    size_t n;
    while ((n = LZMA_Decode(pDec, abBuf.data(), cbChunk, qwSize)) > 0)
        abOut.insert(abOut.end(), abBuf.begin(), abBuf.begin() + n);
    if (pbFailed)
        *pbFailed = LZMA_Failed(pDec);
    EXPECT_EQ(LZMA_Total(pDec), abOut.size());
    LZMA_Free(pDec);
    return abOut;
}

static bool IsLzmaFile(const std::string &strName)
{
    return strName.size() > 5 && strName.compare(strName.size() - 5, 5, ".lzma") == 0;
}

struct LZMACASE {
    std::string strName;
    size_t cb;
    uint32_t dwCrc;
};

static std::vector<LZMACASE> ListedCases()
{
    std::vector<LZMACASE> aCase;
    std::string strList = TS_ReadFile(TS_SourceDir("tests/archive/fixtures/xz/lzma.txt"));
    char szName[64];
    unsigned long cb, dwCrc;
    for (const char *psz = strList.c_str(); sscanf(psz, "%63s %lu %lx", szName, &cb, &dwCrc) == 3;) {
        aCase.push_back({ szName, (size_t)cb, (uint32_t)dwCrc });
        psz = strchr(psz, '\n');
        if (!psz)
            break;
        psz++;
    }
    return aCase;
}

// One block or many, streams joined with padding, every check type; bare
// LZMA with and without its size, lc 0 to 4, pb 0 to 4.
TEST(Lzma, DecodesWhatXzMade)
{
    std::vector<LZMACASE> aCase = ListedCases();
    ASSERT_EQ(aCase.size(), 11u);
    for (const LZMACASE &c : aCase) {
        Bytes ab = LoadFixture(c.strName.c_str());
        for (size_t cbChunk : { (size_t)1, (size_t)777, (size_t)65536 }) {
            int iKind = -1, bFailed = 1;
            Bytes abOut = IsLzmaFile(c.strName) ? DecodeLzma(ab, cbChunk, &bFailed) : DecodeXz(ab, cbChunk, &iKind);
            if (IsLzmaFile(c.strName))
                EXPECT_FALSE(bFailed) << c.strName;
            else
                EXPECT_EQ(iKind, STREAM_XZ) << c.strName;
            EXPECT_EQ(abOut.size(), c.cb) << c.strName << " by " << cbChunk;
            EXPECT_EQ(Crc32(abOut), c.dwCrc) << c.strName << " by " << cbChunk;
        }
    }
}

// A cut or damaged stream gives at most what the whole one does, and a cut
// one a start of it; neither runs away.
TEST(Lzma, CutAndDamagedDataEnds)
{
    for (const char *psz : { "words-blocks.xz", "joined.xz", "words.lzma", "runs.lzma" }) {
        Bytes ab = LoadFixture(psz);
        bool bLzma = IsLzmaFile(psz);
        Bytes abAll = bLzma ? DecodeLzma(ab, 65536) : DecodeXz(ab, 65536);
        for (size_t cb = 0; cb < ab.size(); cb += (cb + 64 < ab.size() ? 61 : 1)) {
            Bytes abCut(ab.begin(), ab.begin() + cb);
            Bytes abOut = bLzma ? DecodeLzma(abCut, 65536) : DecodeXz(abCut, 65536);
            ASSERT_LE(abOut.size(), abAll.size()) << psz << " cut at " << cb;
            ASSERT_TRUE(std::equal(abOut.begin(), abOut.end(), abAll.begin())) << psz << " cut at " << cb;
        }
        for (size_t i = 0; i < ab.size(); i += 53) {
            Bytes abBad = ab;
            abBad[i] ^= 0x5A;
            Bytes abOut = bLzma ? DecodeLzma(abBad, 65536) : DecodeXz(abBad, 65536);
            // A match can only repeat what is there, 273 bytes at a time.
            EXPECT_LE(abOut.size(), (ab.size() + 16) * 273 * 8) << psz << " damaged at " << i;
        }
    }
}

// Hand-built LZMA2 chunks: stored ones (with and without a dictionary
// reset), a chunk that needs a dictionary before one was set, a property byte
// past the largest dictionary.
TEST(Lzma, Lzma2Chunks)
{
    static const struct { const char *pszCase; Bytes ab; std::string strOut; int bFailed; } aCase[] = {
        { "stored, then stored without reset", { 0x01, 0x00, 0x02, 'a', 'b', 'c', 0x02, 0x00, 0x00, 'd', 0x00 },
          "abcd", 0 },
        { "no dictionary reset first", { 0x02, 0x00, 0x00, 'a', 0x00 }, "", 1 },
        { "LZMA chunk without properties first", { 0x80, 0x00, 0x00, 0x00, 0x05, 0, 0, 0, 0, 0, 0, 0 }, "", 1 },
        { "control byte 03", { 0x03, 0x00 }, "", 1 },
        { "cut inside a stored chunk", { 0x01, 0x00, 0x05, 'a', 'b' }, "ab", 1 },
        { "empty", { 0x00 }, "", 0 },
    };
    for (const auto &c : aCase) {
        LZMAIN in = { c.ab.data(), c.ab.data() + c.ab.size(), nullptr, nullptr, 0 };
        LZMADEC *pDec = LZMA_NewLzma2(16, &in);
        ASSERT_NE(pDec, nullptr);
        uint8_t ab[64];
        size_t n = LZMA_Decode(pDec, ab, sizeof(ab), UINT64_MAX);
        EXPECT_EQ(std::string((const char *)ab, n), c.strOut) << c.pszCase;
        EXPECT_EQ(LZMA_Failed(pDec), c.bFailed) << c.pszCase;
        LZMA_Free(pDec);
    }
    LZMAIN in = {};
    EXPECT_EQ(LZMA_NewLzma2(41, &in), nullptr);
    const uint8_t abBadProps[5] = { 225, 0, 0, 1, 0 };
    EXPECT_EQ(LZMA_NewLzma(abBadProps, &in), nullptr);
}

// A .tar.xz and a .txz list what the tar inside lists; a lone .xz is one
// entry named after the file.
TEST(Lzma, TarInsideXz)
{
    std::vector<ENTRY> aTar, aXz, aTxz, aNote;
    ASSERT_TRUE(ReadEntries(TAR_Reader, LoadFixtureOf("tar", "gnu.tar"), "gnu.tar", &aTar));
    ASSERT_TRUE(ReadEntries(TAR_Reader, LoadFixture("gnu.tar.xz"), "gnu.tar.xz", &aXz));
    ASSERT_TRUE(ReadEntries(TAR_Reader, LoadFixture("gnu.txz"), "gnu.txz", &aTxz));
    EXPECT_GT(aTar.size(), 5u);
    EXPECT_EQ(aXz, aTar);
    EXPECT_EQ(aTxz, aTar);
    ASSERT_TRUE(ReadEntries(TAR_Reader, LoadFixture("note.txt.xz"), "C:\\x\\note.txt.xz", &aNote));
    EXPECT_EQ(aNote, (std::vector<ENTRY>{ { "note.txt", 7, "0000/00/00 00:00:00" } }));
}
