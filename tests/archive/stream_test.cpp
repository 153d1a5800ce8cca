// The stream layer and its decoders against what bzip2, ncompress and gzip
// made (fixtures/tar/make-streams.sh; streams.txt has each input's length and
// CRC-32), and over damaged and hand-built streams.
#include <zlib.h>
#include "archive/stream.h"
#include "reader_support.h"

// Feeds whole compressed streams through the STREAM_ calls and checks the decoded bytes, mostly by
// way of Decode, which opens a memory source, skips, reads to the end and closes. Expected data
// comes from tool-made fixtures checked by length and CRC-32, from a full decode of the same input
// that skipped or cut decodes are compared with, and from gzip data built here with zlib. The
// meter test drives the STREAM_ calls itself, because Decode attaches no meter to its source.
static Bytes LoadFixture(const char *pszName)
{
    return LoadFixtureOf("tar", pszName);
}

// Everything the stream decodes, read cbChunk bytes at a time after skipping qwSkip.
static Bytes Decode(const Bytes &ab, size_t cbChunk = 4096, uint64_t qwSkip = 0, int *piKind = nullptr)
{
    BYTESOURCE src = MEM_Source(ab);
    Bytes abOut;
    STREAM *pStream = STREAM_Open(&src);
    // A source that does not open gives the same empty result as a stream holding no data, and
    // leaves *piKind untouched. The fixture test therefore presets its kind to -1, so that the
    // empty fixtures cannot pass without opening.
    if (!pStream)
        return abOut;
    if (piKind)
        *piKind = STREAM_Info(pStream)->iKind;
    STREAM_Skip(pStream, qwSkip);
    std::vector<uint8_t> abBuf(cbChunk);
    size_t n;
    while ((n = STREAM_Read(pStream, abBuf.data(), cbChunk)) > 0) {
        abOut.insert(abOut.end(), abBuf.begin(), abBuf.begin() + n);
        // A short read counts as the end, so a decoder must fill the buffer while data remains.
        // 6000 bytes read by 777 take seven full reads (5439 bytes) and a last one of 561.
        if (n < cbChunk)
            break;
    }
    STREAM_Close(pStream);
    return abOut;
}

static uint32_t Crc32(const Bytes &ab)
{
    return (uint32_t)crc32(0, ab.data(), (uInt)ab.size());
}

TEST(Stream, DecodesWhatTheToolsMade)
{
    static const struct { const char *pszFixture; int iKind; size_t cb; uint32_t dwCrc; } aCase[] = {
        // as in streams.txt
        { "stream-random.bz2", STREAM_BZIP2, 6000, 0x14b26517 },
        { "stream-words-1.bz2", STREAM_BZIP2, 123067, 0xe392a725 },  // two blocks
        { "stream-runs.bz2", STREAM_BZIP2, 73933, 0x386a1225 },      // RLE1 runs of 1 to 260
        { "stream-empty.bz2", STREAM_BZIP2, 0, 0 },
        { "stream-random.Z", STREAM_LZW, 6000, 0x14b26517 },
        { "stream-words-b12.Z", STREAM_LZW, 123067, 0xe392a725 },
        { "stream-words.Z", STREAM_LZW, 123067, 0xe392a725 },        // up to 16 bits
        { "stream-mixed-b10.Z", STREAM_LZW, 66000, 0x543363b5 },     // full table cleared
        { "stream-runs.Z", STREAM_LZW, 73933, 0x386a1225 },
        { "stream-empty.Z", STREAM_LZW, 0, 0 },
    };
    for (const auto &c : aCase) {
        Bytes ab = LoadFixture(c.pszFixture);
        // One byte at a time makes the decoder keep its state between calls at every output byte;
        // 65536 takes the 6000-byte input in one read and the 123067-byte one in two.
        for (size_t cbChunk : { (size_t)1, (size_t)777, (size_t)65536 }) {
            int iKind = -1;
            Bytes abOut = Decode(ab, cbChunk, 0, &iKind);
            EXPECT_EQ(iKind, c.iKind) << c.pszFixture;
            EXPECT_EQ(abOut.size(), c.cb) << c.pszFixture << " by " << cbChunk;
            EXPECT_EQ(Crc32(abOut), c.dwCrc) << c.pszFixture << " by " << cbChunk;
        }
    }
}

TEST(Stream, SkipPassesOverDecodedBytes)
{
    for (const char *psz : { "stream-words-1.bz2", "stream-words.Z", "gnu.tar.gz", "gnu.tar" }) {
        Bytes ab = LoadFixture(psz);
        Bytes abAll = Decode(ab);
        for (uint64_t qwSkip : { (uint64_t)0, (uint64_t)1, (uint64_t)10000, (uint64_t)abAll.size(), (uint64_t)1 << 40 }) {
            Bytes abRest = Decode(ab, 4096, qwSkip);
            // Skipping past the end must leave nothing, so the expected start is held to the
            // data's length; with 1 << 40 the iterator would otherwise run far outside abAll.
            size_t cbSkipped = qwSkip < abAll.size() ? (size_t)qwSkip : abAll.size();
            EXPECT_EQ(abRest, Bytes(abAll.begin() + cbSkipped, abAll.end())) << psz << " after " << qwSkip;
        }
    }
}

// A cut stream gives a start of its data (once its magic bytes are whole);
// any damage ends it.
TEST(Stream, DamagedStreamsEnd)
{
    for (const char *psz : { "stream-runs.bz2", "stream-runs.Z", "gnu.tar.gz" }) {
        Bytes ab = LoadFixture(psz);
        Bytes abAll = Decode(ab);
        for (size_t cb = 4; cb < ab.size(); cb++) {
            Bytes abOut = Decode(Bytes(ab.begin(), ab.begin() + cb));
            ASSERT_LE(abOut.size(), abAll.size()) << psz << " cut at " << cb;
            // std::equal reads as many bytes of abAll as abOut has, so the size assertion has to
            // come first and stop the test when it fails.
            ASSERT_TRUE(std::equal(abOut.begin(), abOut.end(), abAll.begin())) << psz << " cut at " << cb;
        }
        for (size_t i = 0; i < ab.size(); i++) {
            Bytes abBad = ab;
            abBad[i] ^= 0x5A;
            // The output is not compared, since a changed byte may still decode to something; the
            // call only has to return.
            Decode(abBad, 65536);
        }
    }
}

// --- gzip headers with every optional field, members one after another.

static Bytes Deflate(const std::string &str)
{
    z_stream zs;
    memset(&zs, 0, sizeof(zs));
    // Negative window bits give raw deflate data without a zlib header or trailer, as AddMember
    // writes the gzip ones around it.
    deflateInit2(&zs, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    Bytes ab(str.size() + 64);
    zs.next_in = (Bytef *)str.data();
    zs.avail_in = (uInt)str.size();
    zs.next_out = ab.data();
    zs.avail_out = (uInt)ab.size();
    deflate(&zs, Z_FINISH);
    ab.resize(zs.total_out);
    deflateEnd(&zs);
    return ab;
}

static void AddMember(Bytes &ab, const std::string &strData, uint8_t bFlags, const Bytes &abOptional)
{
    const uint8_t abHead[] = { 0x1F, 0x8B, 8, bFlags, 0x00, 0x5E, 0xD0, 0x4F, 0, 3 };
    ab.insert(ab.end(), abHead, abHead + sizeof(abHead));
    ab.insert(ab.end(), abOptional.begin(), abOptional.end());
    Bytes abDeflate = Deflate(strData);
    ab.insert(ab.end(), abDeflate.begin(), abDeflate.end());
    // The trailer's CRC-32 and length describe the plain data, not the deflated bytes before them.
    Put32(ab, (uint32_t)crc32(0, (const Bytef *)strData.data(), (uInt)strData.size()));
    Put32(ab, (uint32_t)strData.size());
}

TEST(Stream, GzipHeaderFieldsAndMembers)
{
    // The fields must stand in gzip's order for flags 0x1E: the extra field (length 3, then xyz),
    // the name, the comment, and two bytes for the header CRC.
    const char abOptional[] = "\x03\x00xyz" "name.txt\0" "a comment\0" "\x12\x34";
    Bytes ab;
    AddMember(ab, "first member, ", 0x1E, Bytes(abOptional, abOptional + sizeof(abOptional) - 1));
    AddMember(ab, "second member", 0x08, Bytes((const uint8_t *)"other\0", (const uint8_t *)"other\0" + 6));
    const char abTrailing[] = "\0\0\0garbage";
    ab.insert(ab.end(), abTrailing, abTrailing + sizeof(abTrailing));

    BYTESOURCE src = MEM_Source(ab);
    STREAM *pStream = STREAM_Open(&src);
    ASSERT_TRUE(pStream != nullptr);
    // Read straight after opening, so this is the first member's name, not the second's "other".
    EXPECT_STREQ(STREAM_Info(pStream)->szName, "name.txt");
    EXPECT_EQ(STREAM_Info(pStream)->dwMtime, 0x4FD05E00u);
    STREAM_Close(pStream);
    // The first member is 14 bytes long, so the third read of 5 spans both members; a short read
    // at that boundary would end Decode's loop early.
    Bytes abOut = Decode(ab, 5);
    EXPECT_EQ(std::string(abOut.begin(), abOut.end()), "first member, second member");

    Bytes abReserved = ab;
    abReserved[3] |= 0x80;
    EXPECT_TRUE(Decode(abReserved).empty());
    abReserved[3] = 0;
    abReserved[2] = 7;     // not deflate
    EXPECT_TRUE(Decode(abReserved).empty());
}

// A gzip stream of cb zero bytes, made here.
static Bytes GzipOfZeros(size_t cb)
{
    z_stream z = {};
    deflateInit2(&z, 1, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    std::vector<uint8_t> abIn(1 << 16), abOut(1 << 16);
    Bytes ab;
    // The exit test sits at the bottom so that even a cb of 0 gets its Z_FINISH call and yields a
    // complete stream.
    for (size_t cbLeft = cb;;) {
        size_t cbStep = cbLeft < abIn.size() ? cbLeft : abIn.size();
        cbLeft -= cbStep;
        z.next_in = abIn.data();
        z.avail_in = (uInt)cbStep;
        int iFlush = cbLeft ? Z_NO_FLUSH : Z_FINISH;
        // A full output buffer means deflate may hold more, so it is called again until it leaves
        // room.
        do {
            z.next_out = abOut.data();
            z.avail_out = (uInt)abOut.size();
            deflate(&z, iFlush);
            ab.insert(ab.end(), abOut.data(), abOut.data() + (abOut.size() - z.avail_out));
        } while (z.avail_out == 0);
        if (!cbLeft)
            break;
    }
    deflateEnd(&z);
    return ab;
}

// The source's meter: an abort stops reading and skipping before the next
// block; an archive inside another decodes no more than the budget leaves,
// and says that it stopped for it; an outer one's streams count nothing.
TEST(Stream, MeterBoundsDecoding)
{
    const size_t cbPlain = 8u << 20;
    const Bytes ab = GzipOfZeros(cbPlain);
    // With a budget of 1000005 and 5 already spent, exactly 1000000 bytes may be decoded. A spent
    // total above the budget (2000 against 1000) must leave nothing, not wrap round to a huge
    // unsigned remainder.
    static const struct {
        const char *pszName;
        long lAbort;
        int bInner;
        uint64_t qwBudget, qwSpentBefore, qwSkipped, qwSpentAfter;
        int bRefused;
    } aCase[] = {
        { "aborted", 1, 1, UINT64_MAX, 0, 0, 0, 0 },
        { "inner within the budget", 0, 1, 1ull << 40, 5, 8u << 20, (8u << 20) + 5, 0 },
        { "inner past the budget", 0, 1, 1000005, 5, 1000000, 1000005, 1 },
        { "budget spent before", 0, 1, 1000, 2000, 0, 2000, 1 },
        { "outer", 0, 0, 1000, 5, 8u << 20, 5, 0 },
    };
    for (const auto &c : aCase) {
        SCOPED_TRACE(c.pszName);
        volatile long lAbort = c.lAbort;
        uint64_t qwSpent = c.qwSpentBefore;
        BYTEMETER meter = { .plAbort = &lAbort, .pqwSpent = &qwSpent, .qwBudget = c.qwBudget, .bInner = c.bInner,
                            .bRefused = 0 };
        BYTESOURCE src = MEM_Source(ab);
        src.pMeter = &meter;
        STREAM *pStream = STREAM_Open(&src);
        // Opening has to succeed in every row, even when aborted or out of budget: the limits show
        // in what is decoded afterwards.
        ASSERT_NE(pStream, nullptr);
        EXPECT_EQ(STREAM_Skip(pStream, UINT64_MAX), c.qwSkipped);
        uint8_t abOne[1];
        // Nothing is left to read in any row, whatever stopped the skip; only bRefused tells a
        // spent budget from an abort or the plain end.
        EXPECT_EQ(STREAM_Read(pStream, abOne, 1), 0u);
        EXPECT_EQ(qwSpent, c.qwSpentAfter);
        EXPECT_EQ(meter.bRefused, c.bRefused);
        STREAM_Close(pStream);
    }
}
