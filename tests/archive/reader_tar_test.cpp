// The built-in TAR reader over archives made by GNU tar, gzip, bzip2 and
// ncompress (fixtures/tar/make-tar.sh; tar-tvf.txt holds what tar lists for
// them) and over hand-built headers. Times are those of Asia/Tokyo.
#include <zlib.h>
#include "reader_support.h"

// Every entry the reader gives; false when open refuses the data.
static bool ReadAll(const Bytes &ab, const char *pszName, std::vector<ENTRY> *paEntry)
{
    return ReadEntries(TAR_Reader, ab, pszName, paEntry);
}

static std::vector<ENTRY> ReadAll(const Bytes &ab, const char *pszName = "archive.tgz")
{
    std::vector<ENTRY> aEntry;
    EXPECT_TRUE(ReadAll(ab, pszName, &aEntry)) << "open refused " << pszName;
    return aEntry;
}

static Bytes LoadFixture(const char *pszName)
{
    return LoadFixtureOf("tar", pszName);
}

// --- Archives of the ordinary tools, as `tar --full-time -tvf` lists them:
// their times whole, to the second, in any year.

#define LONG_NAME "docs/this-file-name-is-longer-than-the-one-hundred-bytes-of-a-tar-header-name-field-so-it-needs-an-extension.txt"
#define DEEP1 "deep/level-one-with-a-fairly-long-directory-name/"
#define DEEP2 DEEP1 "level-two-with-another-long-name/"

static const ENTRY eSrc = { "src/", 0, "2009/02/14 08:31:30" };
static const ENTRY eMain = { "src/main.c", 29, "2008/04/13 10:20:30" };
static const ENTRY eJapanese = { "src/日本語.txt", 16, "2010/06/01 21:34:57" };
static const ENTRY eDocs = { "docs/", 0, "2009/02/14 08:31:30" };
static const ENTRY eLong = { LONG_NAME, 5, "2013/01/01 08:59:58" };
static const ENTRY eDeep = { "deep/", 0, "2009/02/14 08:31:30" };
static const ENTRY eDeep1 = { DEEP1, 0, "2009/02/14 08:31:30" };
static const ENTRY eDeep2 = { DEEP2, 0, "2009/02/14 08:31:30" };
static const ENTRY eDeepFile = { DEEP2 "and-a-file-name.txt", 10, "2013/01/01 08:59:58" };
static const ENTRY eEmpty = { "empty", 0, "2013/01/01 08:59:58" };
static const ENTRY eLink = { "link", 0, "2008/04/13 10:20:30" };
static const ENTRY eHard = { "hard", 0, "2008/04/13 10:20:30" };

static const std::vector<ENTRY> aGnu = {
    eSrc, eMain, eJapanese, eDocs, eLong, eDeep, eDeep1, eDeep2, eDeepFile, eEmpty,
    { "old.txt", 4, "1975/01/01 09:00:00" },
    eLink,
    { "longlink", 0, "2013/01/01 08:59:58" },   // its long target came in a 'K' header
    eHard,
};

TEST(TarReader, ListsWhatTarListsInEveryFormatAndStream)
{
    static const struct { const char *pszFixture; std::vector<ENTRY> aExpected; } aCase[] = {
        { "gnu.tar", aGnu },
        { "gnu.tar.gz", aGnu },
        { "gnu.tar.bz2", aGnu },
        { "gnu.tar.Z", aGnu },
        { "split.tar.gz", aGnu },       // two gzip members
        { "split.tar.bz2", aGnu },      // two bzip2 streams
        { "pax.tar", { eSrc, eMain, eJapanese, eDocs, eLong, eEmpty, eLink,
                       { "frac.txt", 9, "2014/05/06 16:08:09" },        // mtime=1399360089.5
                       { "override.txt", 9, "2011/03/13 16:06:40" } } }, // pax mtime, not the header's
        { "ustar.tar", { eSrc, eMain, eJapanese, eDeep, eDeep1, eDeep2, eDeepFile, eEmpty, eLink, eHard } },
        { "v7.tar", { eMain, eEmpty, eLink } },
    };
    for (const auto &c : aCase)
        EXPECT_EQ(ReadAll(LoadFixture(c.pszFixture)), c.aExpected) << c.pszFixture;
}

TEST(TarReader, KindIsToldByContentNotByName)
{
    EXPECT_EQ(ReadAll(LoadFixture("gnu.tar.bz2"), "misnamed.tar.gz"), aGnu);
    EXPECT_EQ(ReadAll(LoadFixture("gnu.tar.gz"), "misnamed.Z"), aGnu);
    EXPECT_EQ(ReadAll(LoadFixture("gnu.tar"), "misnamed.tar.bz2"), aGnu);
}

TEST(TarReader, CompressedFileWithoutTarIsOneEntry)
{
    static const struct { const char *pszFixture; const char *pszName; ENTRY e; } aCase[] = {
        // gzip -lvN: the stored name and time win over the file's own name.
        { "named.gz", "C:\\data\\named.gz", { "メモ.txt", 18, "2011/03/04 14:06:08" } },
        // gzip -n: the file's name without its ending; no time.
        { "nameless.txt.gz", "C:\\data\\nameless.txt.gz", { "nameless.txt", 15, "0000/00/00 00:00:00" } },
        { "nameless.txt.gz", "nameless.txt.gz", { "nameless.txt", 15, "0000/00/00 00:00:00" } },
        { "nameless.txt.gz", "C:/a.b/c/noending", { "noending", 15, "0000/00/00 00:00:00" } },
        // 表 and ソ end in 0x5C: no separator there.
        { "nameless.txt.gz", "C:\\データ\\表ソ.txt.gz", { "表ソ.txt", 15, "0000/00/00 00:00:00" } },
        { "note.txt.bz2", "D:\\x\\note.txt.bz2", { "note.txt", 11, "0000/00/00 00:00:00" } },
        { "note.txt.Z", "note.txt.Z", { "note.txt", 11, "0000/00/00 00:00:00" } },
    };
    for (const auto &c : aCase)
        EXPECT_EQ(ReadAll(LoadFixture(c.pszFixture), c.pszName), std::vector<ENTRY>{ c.e }) << c.pszName;
}

TEST(TarReader, PlainDataThatIsNoTarIsRefused)
{
    std::vector<ENTRY> aEntry;
    Bytes abText(2000, 'x');
    EXPECT_FALSE(ReadAll(abText, "text.tar", &aEntry));
    EXPECT_FALSE(ReadAll(Bytes(), "empty.tar", &aEntry));
    Bytes abTar = LoadFixture("gnu.tar");
    Bytes abShort(abTar.begin(), abTar.begin() + 300);
    EXPECT_FALSE(ReadAll(abShort, "short.tar", &aEntry));
    // Zero blocks are an empty archive.
    EXPECT_TRUE(ReadAll(Bytes(10240, 0), "zero.tar", &aEntry));
    EXPECT_TRUE(aEntry.empty());
}

// --- Hand-built headers.

static void PutOctal(Bytes &ab, size_t off, size_t cb, uint64_t q)
{
    for (size_t i = cb - 1; i-- > 0; q >>= 3)
        ab[off + i] = (uint8_t)('0' + (q & 7));
    ab[off + cb - 1] = 0;
}

static void PutBase256(Bytes &ab, size_t off, size_t cb, uint64_t q)
{
    for (size_t i = cb; i-- > 1; q >>= 8)
        ab[off + i] = (uint8_t)q;
    ab[off] = 0x80;
}

static void SetChecksum(Bytes &ab, size_t off, bool bSigned = false)
{
    memset(&ab[off + 148], ' ', 8);
    int64_t iSum = 0;
    for (size_t i = 0; i < 512; i++)
        iSum += bSigned ? (int8_t)ab[off + i] : ab[off + i];
    PutOctal(ab, off + 148, 7, (uint64_t)iSum);   // six digits, NUL, and the blank stays
}

enum { MTIME_2008 = 1208049630 };   // 2008-04-13 01:20:30 UTC

// Appends one ustar header and its data (filled with 'd', padded to 512).
static size_t AddHeader(Bytes &ab, const std::string &strName, char cType, uint64_t qwSize,
                        uint64_t qwMtime = MTIME_2008, bool bChecksum = true)
{
    size_t off = ab.size();
    ab.resize(off + 512, 0);
    memcpy(&ab[off], strName.data(), strName.size() < 100 ? strName.size() : 100);
    PutOctal(ab, off + 100, 8, 0644);
    PutOctal(ab, off + 108, 8, 0);
    PutOctal(ab, off + 116, 8, 0);
    PutOctal(ab, off + 124, 12, qwSize);
    PutOctal(ab, off + 136, 12, qwMtime);
    ab[off + 156] = (uint8_t)cType;
    memcpy(&ab[off + 257], "ustar\0" "00", 8);
    if (bChecksum)
        SetChecksum(ab, off);
    return off;
}

static void AddData(Bytes &ab, const std::string &strData)
{
    ab.insert(ab.end(), strData.begin(), strData.end());
    ab.resize((ab.size() + 511) / 512 * 512, 0);
}

static void AddFile(Bytes &ab, const std::string &strName, size_t cb, uint64_t qwMtime = MTIME_2008)
{
    AddHeader(ab, strName, '0', cb, qwMtime);
    AddData(ab, std::string(cb, 'd'));
}

static std::string PaxRecord(const std::string &strKey, const std::string &strValue)
{
    std::string strBody = " " + strKey + "=" + strValue + "\n";
    size_t cb = strBody.size() + 1;
    while (std::to_string(cb).size() + strBody.size() > cb)
        cb++;
    return std::to_string(cb) + strBody;
}

static void AddExtended(Bytes &ab, char cType, const std::string &strRecords)
{
    AddHeader(ab, "PaxHeaders/x", cType, strRecords.size());
    AddData(ab, strRecords);
}

static void AddEnd(Bytes &ab)
{
    ab.resize(ab.size() + 1024, 0);
}

TEST(TarReader, NumbersInBase256AndChecksumsSignedOrNot)
{
    Bytes ab;
    size_t off = AddHeader(ab, "base256.bin", '0', 0);
    PutBase256(ab, off + 124, 12, 1000);
    PutBase256(ab, off + 136, 12, MTIME_2008 + 2);
    SetChecksum(ab, off);
    AddData(ab, std::string(1000, 'd'));
    off = AddHeader(ab, "\x95\x5C.txt", '0', 3, MTIME_2008, false);    // CP932 bytes, no UTF-8
    SetChecksum(ab, off, true);
    AddData(ab, "abc");
    off = AddHeader(ab, "huge.bin", '0', 0);                            // 5 GiB, data cut short
    PutBase256(ab, off + 124, 12, 0x140000010ULL);
    SetChecksum(ab, off);
    AddData(ab, "only a little");
    const std::vector<ENTRY> aExpected = {
        { "base256.bin", 1000, "2008/04/13 10:20:32" },
        { "表.txt", 3, "2008/04/13 10:20:30" },
        { "huge.bin", 0x40000010, "2008/04/13 10:20:30" },             // the low 32 bits
    };
    EXPECT_EQ(ReadAll(ab), aExpected);
}

// The stored time whole: odd seconds, years before 1980 and past 2107, in
// octal and in base 256; the test runs in Tokyo's zone.
TEST(TarReader, TimesAreWholeInAnyYear)
{
    Bytes ab;
    AddFile(ab, "odd", 1, 1208049631);           // 2008-04-13 01:20:31 UTC
    AddFile(ab, "1975", 1, 157766400);            // 1975-01-01 00:00:00 UTC
    AddFile(ab, "2108", 1, 4354819200ULL);        // 2108-01-01 00:00:00 UTC
    AddFile(ab, "epoch", 1, 0);
    size_t off = AddHeader(ab, "far", '0', 0);
    PutBase256(ab, off + 136, 12, 7258118400ULL);   // 2200-01-01 00:00:00 UTC
    SetChecksum(ab, off);
    AddEnd(ab);
    EXPECT_EQ(ReadAll(ab, "dates.tar"), (std::vector<ENTRY>{
        { "odd", 1, "2008/04/13 10:20:31" },
        { "1975", 1, "1975/01/01 09:00:00" },
        { "2108", 1, "2108/01/01 09:00:00" },
        { "epoch", 1, "1970/01/01 09:00:00" },
        { "far", 0, "2200/01/01 09:00:00" },
    }));
}

// GNU tar stores a time before 1970 in base 256, negative (two's complement
// below the marker bit), as bsdtar and 7-Zip read it; before 1601, or past
// 64 bits, there is no date; a negative size is damage.
TEST(TarReader, NegativeBase256TimesBefore1970)
{
    auto PutNegative = [](Bytes &ab, size_t off, int64_t i, uint8_t bFirst, uint8_t bSecond) {
        for (size_t k = 12; k-- > 1; i >>= 8)
            ab[off + k] = (uint8_t)i;
        ab[off] = bFirst;
        ab[off + 1] = bSecond;
    };
    static const struct { const char *pszName; int64_t iTime; uint8_t bSecond; const char *pszDate; } aCase[] = {
        { "second-before", -1, 0xFF, "1970/01/01 08:59:59" },
        { "1960", -310157633, 0xFF, "1960/03/04 14:06:07" },
        { "1601", -11644473599LL, 0xFF, "1601/01/01 09:00:01" },
        { "before-1601", -11644473601LL, 0xFF, "0000/00/00 00:00:00" },
        { "past-64-bits", -1, 0x7F, "0000/00/00 00:00:00" },
    };
    Bytes ab;
    std::vector<ENTRY> aExpected;
    for (const auto &c : aCase) {
        size_t off = AddHeader(ab, c.pszName, '0', 0);
        PutNegative(ab, off + 136, c.iTime, 0xFF, c.bSecond);
        SetChecksum(ab, off);
        aExpected.push_back({ c.pszName, 0, c.pszDate });
    }
    size_t off = AddHeader(ab, "negative-size", '0', 0);
    PutNegative(ab, off + 124, -512, 0xFF, 0xFF);
    SetChecksum(ab, off);
    AddEnd(ab);
    int iEnd = 99;
    std::vector<ARCENTRY> aWhole;
    ASSERT_TRUE(ReadWholeEntries(TAR_Reader, ab, "old.tar", &aWhole, &iEnd));
    EXPECT_EQ(iEnd, ARC_NEXT_DAMAGED);
    EXPECT_EQ(ReadAll(ab, "old.tar"), aExpected);
}

TEST(TarReader, EndsAtBadChecksumZeroBlockOrBadSize)
{
    Bytes ab;
    AddFile(ab, "first", 1);
    size_t off = AddHeader(ab, "bad-sum", '0', 1);
    ab[off + 148] = '7';
    AddData(ab, "x");
    AddFile(ab, "after", 1);
    EXPECT_EQ(ReadAll(ab), (std::vector<ENTRY>{ { "first", 1, "2008/04/13 10:20:30" } }));

    ab.clear();
    AddFile(ab, "first", 1);
    ab.resize(ab.size() + 512, 0);      // a lone zero block
    AddFile(ab, "after", 1);
    EXPECT_EQ(ReadAll(ab).size(), 1u);

    ab.clear();
    AddFile(ab, "first", 1);
    off = AddHeader(ab, "bad-size", '0', 0);
    memcpy(&ab[off + 124], "12x45", 5);
    SetChecksum(ab, off);
    EXPECT_EQ(ReadAll(ab).size(), 1u);
}

TEST(TarReader, KindsOfEntries)
{
    Bytes ab;
    AddHeader(ab, "dir", '5', 0);                       // "/" added
    AddHeader(ab, "v7dir/", '\0', 0);                   // an old directory: its name ends in "/"
    AddHeader(ab, "sym", '2', 0);
    AddHeader(ab, "fifo", '6', 0);
    AddHeader(ab, "odd", 'Q', 2);                       // unknown letters are files
    AddData(ab, "qq");
    size_t off = AddHeader(ab, "sparse", 'S', 512);     // one extension block, then 512 bytes of data
    PutOctal(ab, off + 483, 12, 100000);
    ab[off + 482] = 1;
    SetChecksum(ab, off);
    ab.resize(ab.size() + 512, 0);
    AddData(ab, std::string(512, 's'));
    AddHeader(ab, "volume", 'V', 0);                    // a label, no entry
    AddFile(ab, "last", 4);
    AddEnd(ab);
    const std::vector<ENTRY> aExpected = {
        { "dir/", 0, "2008/04/13 10:20:30" },
        { "v7dir/", 0, "2008/04/13 10:20:30" },
        { "sym", 0, "2008/04/13 10:20:30" },
        { "fifo", 0, "2008/04/13 10:20:30" },
        { "odd", 2, "2008/04/13 10:20:30" },
        { "sparse", 100000, "2008/04/13 10:20:30" },
        { "last", 4, "2008/04/13 10:20:30" },
    };
    EXPECT_EQ(ReadAll(ab), aExpected);
}

TEST(TarReader, PaxRecordsForTheNextEntryAndForAll)
{
    Bytes ab;
    AddExtended(ab, 'g', PaxRecord("mtime", "1300000000"));
    AddFile(ab, "global-time", 1);
    AddExtended(ab, 'x', PaxRecord("path", "パス/名前.txt") + PaxRecord("size", "700") +
                             PaxRecord("mtime", "1208049634.999"));
    AddHeader(ab, "header-name", '0', 1);
    AddData(ab, std::string(700, 'd'));
    // path= takes the header's name back; a record running past the data ends the parsing.
    AddExtended(ab, 'x', PaxRecord("path", "dropped") + PaxRecord("path", "") + "99 size=5\n");
    AddFile(ab, "kept-name", 1);
    AddExtended(ab, 'x', PaxRecord("GNU.sparse.name", "real-name") + PaxRecord("path", "GNUSparseFile/x") +
                             PaxRecord("GNU.sparse.realsize", "12345"));
    AddFile(ab, "GNUSparseFile/x", 10);
    AddExtended(ab, 'x', "0 path=loop\n");
    AddFile(ab, "zero-length-record", 1);
    AddEnd(ab);
    const std::vector<ENTRY> aExpected = {
        { "global-time", 1, "2011/03/13 16:06:40" },
        { "パス/名前.txt", 700, "2008/04/13 10:20:34" },
        { "kept-name", 1, "2011/03/13 16:06:40" },
        { "real-name", 12345, "2011/03/13 16:06:40" },
        { "zero-length-record", 1, "2011/03/13 16:06:40" },
    };
    EXPECT_EQ(ReadAll(ab), aExpected);
}

TEST(TarReader, NamesOfAnyLengthAreCutToTheRecord)
{
    const size_t cbPath = (size_t)ARC_CP932_MAX;
    Bytes ab;
    std::string strLong(2000, 'a');
    AddHeader(ab, "././@LongLink", 'L', strLong.size() + 1);
    AddData(ab, strLong + '\0');
    AddFile(ab, "cut", 1);
    AddHeader(ab, "././@LongLink", 'L', strLong.size());
    AddData(ab, strLong);
    AddHeader(ab, "cutdir", '5', 0);
    // A long name past the size that is read: the rest is passed over.
    std::string strHuge(1536 * 1024, 'h');
    AddHeader(ab, "././@LongLink", 'L', strHuge.size());
    AddData(ab, strHuge);
    AddFile(ab, "huge", 1);
    // Exactly 100 bytes of name, and 155 of prefix, without terminators.
    std::string str100(100, 'n'), str155(155, 'p');
    size_t off = AddHeader(ab, str100, '0', 0);
    memcpy(&ab[off + 345], str155.data(), 155);
    SetChecksum(ab, off);
    // UTF-8 cut at the record: whole characters only.
    std::string strKana;
    for (int i = 0; i < 400; i++)
        strKana += "あ";
    AddExtended(ab, 'x', PaxRecord("path", strKana));
    AddFile(ab, "kana", 1);
    AddEnd(ab);
    std::vector<ENTRY> aEntry = ReadAll(ab);
    ASSERT_EQ(aEntry.size(), 5u);
    EXPECT_EQ(aEntry[0].strPath, std::string(cbPath - 1, 'a'));
    EXPECT_EQ(aEntry[1].strPath, std::string(cbPath - 2, 'a') + "/");
    EXPECT_EQ(aEntry[2].strPath, std::string(cbPath - 1, 'h'));
    EXPECT_EQ(aEntry[3].strPath, str155 + "/" + str100);
    std::string strKanaCp932;
    while (strKanaCp932.size() + 2 <= cbPath - 1)
        strKanaCp932 += "あ";
    EXPECT_EQ(aEntry[4].strPath, strKanaCp932);
}

// --- Damaged archives.

// Each cut is a start of the whole list, or (cut inside the first block) the
// one entry of a compressed file without a tar, named after the archive.
static void ExpectEveryTruncationEnds(const char *pszFixture, size_t cbStep)
{
    Bytes ab = LoadFixture(pszFixture);
    std::vector<ENTRY> aFull = ReadAll(ab, "cut.tar.x");
    ASSERT_FALSE(aFull.empty()) << pszFixture;
    for (size_t cb = 0; cb < ab.size(); cb += cbStep) {
        Bytes abCut(ab.begin(), ab.begin() + cb);
        std::vector<ENTRY> aEntry;
        if (!ReadAll(abCut, "cut.tar.x", &aEntry))
            continue;
        if (aEntry.size() == 1 && aEntry[0].strPath == "cut.tar") {
            EXPECT_LT(aEntry[0].dwSize, 512u) << pszFixture << " cut at " << cb;
            continue;
        }
        ASSERT_LE(aEntry.size(), aFull.size()) << pszFixture << " cut at " << cb;
        for (size_t i = 0; i < aEntry.size(); i++)
            ASSERT_EQ(aEntry[i], aFull[i]) << pszFixture << " cut at " << cb;
    }
}

TEST(TarReader, EveryTruncationEndsWithWhatWasRead)
{
    ExpectEveryTruncationEnds("gnu.tar.gz", 1);
    ExpectEveryTruncationEnds("gnu.tar.bz2", 1);
    ExpectEveryTruncationEnds("gnu.tar.Z", 1);
    ExpectEveryTruncationEnds("gnu.tar", 61);
}

TEST(TarReader, HostileSizesEndWithoutHugeAllocations)
{
    Bytes ab;
    AddFile(ab, "first", 1);
    size_t off = AddHeader(ab, "pax", 'x', 0);
    PutBase256(ab, off + 124, 12, 1ULL << 62);      // far more than the data
    SetChecksum(ab, off);
    AddData(ab, PaxRecord("path", "never"));
    EXPECT_EQ(ReadAll(ab).size(), 1u);

    ab.clear();
    AddExtended(ab, 'x', PaxRecord("size", "99999999999999999999999"));   // overflows: ignored
    AddFile(ab, "still-read", 1);
    AddFile(ab, "next", 2);
    EXPECT_EQ(ReadAll(ab), (std::vector<ENTRY>{ { "still-read", 1, "2008/04/13 10:20:30" },
                                                { "next", 2, "2008/04/13 10:20:30" } }));
}

// --- What earlier versions got wrong, and entries beyond the archiver record.

// No data follows a directory entry, whatever its size field says (old
// archivers wrote the directory's own size there), GNU tar and bsdtar agree;
// GNU tar passes over data after a v7 directory ("name/") and loses the next
// entry, bsdtar does not, nor does this reader. A GNU dumpdir 'D' has data.
TEST(TarReader, DirectoriesHaveNoDataWhateverTheirSize)
{
    Bytes ab;
    AddHeader(ab, "dir", '5', 512);
    AddFile(ab, "after-dir", 3);
    AddHeader(ab, "v7dir/", '0', 1024);
    AddFile(ab, "after-v7dir", 4);
    AddHeader(ab, "dump", 'D', 7);
    AddData(ab, std::string("Ya.txt\0", 7));
    AddFile(ab, "after-dump", 5);
    AddEnd(ab);
    const std::vector<ENTRY> aExpected = {
        { "dir/", 0, "2008/04/13 10:20:30" },
        { "after-dir", 3, "2008/04/13 10:20:30" },
        { "v7dir/", 0, "2008/04/13 10:20:30" },
        { "after-v7dir", 4, "2008/04/13 10:20:30" },
        { "dump/", 0, "2008/04/13 10:20:30" },
        { "after-dump", 5, "2008/04/13 10:20:30" },
    };
    EXPECT_EQ(ReadAll(ab), aExpected);
}

// A Solaris ACL record ('A') carries attributes of the entry after it, as the
// pax records do: it is no entry of its own (bsdtar folds it too; GNU tar
// lists it as a file of an unknown type).
TEST(TarReader, AclRecordsFoldIntoTheNextEntry)
{
    Bytes ab;
    const std::string strAcl("1000007\0user::rw-,group::r--,other::r--\0", 41);
    AddHeader(ab, "file.txt", 'A', strAcl.size());
    AddData(ab, strAcl);
    AddFile(ab, "file.txt", 3);
    AddFile(ab, "next", 1);
    AddEnd(ab);
    EXPECT_EQ(ReadAll(ab), (std::vector<ENTRY>{ { "file.txt", 3, "2008/04/13 10:20:30" },
                                                 { "next", 1, "2008/04/13 10:20:30" } }));
}

static Bytes Gzip(const Bytes &abData)
{
    z_stream z;
    memset(&z, 0, sizeof(z));
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 16 + 15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    Bytes ab(deflateBound(&z, (uLong)abData.size()) + 32);
    z.next_in = (Bytef *)abData.data();
    z.avail_in = (uInt)abData.size();
    z.next_out = ab.data();
    z.avail_out = (uInt)ab.size();
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    ab.resize(z.total_out);
    deflateEnd(&z);
    return ab;
}

static Bytes ZerosThen(size_t cbZeros, const std::string &strAfter)
{
    Bytes ab(cbZeros, 0);
    PutText(ab, strAfter);
    return ab;
}

// A compressed file whose data begins with a zero block (a disk image) is a
// tar only when nothing but zeros follows; otherwise it is the one entry of a
// compressed file. bsdtar takes every such file for an empty tar.
TEST(TarReader, ZeroBlockIsAnEmptyTarOnlyWhenZerosFollow)
{
    static const struct { const char *pszCase; Bytes ab; std::vector<ENTRY> aExpected; } aCase[] = {
        { "512 zeros, then data", Gzip(ZerosThen(512, "hello")), { { "image.img", 517, "0000/00/00 00:00:00" } } },
        { "a megabyte of zeros, then a byte", Gzip(ZerosThen(1 << 20, "x")),
          { { "image.img", (1 << 20) + 1, "0000/00/00 00:00:00" } } },
        { "zeros only: an empty tar", Gzip(ZerosThen(10240, "")), {} },
        { "a zero block only", Gzip(ZerosThen(512, "")), {} },
        { "a zero block, then a header", [] {
              Bytes abTar(512, 0);
              AddFile(abTar, "hidden", 1);
              AddEnd(abTar);
              return Gzip(abTar);
          }(), { { "image.img", 2560, "0000/00/00 00:00:00" } } },
    };
    for (const auto &c : aCase)
        EXPECT_EQ(ReadAll(c.ab, "C:\\data\\image.img.gz"), c.aExpected) << c.pszCase;
    // Plain data has no single-entry form: it is no tar.
    std::vector<ENTRY> aEntry;
    EXPECT_FALSE(ReadAll(ZerosThen(512, "data"), "image.tar", &aEntry));
}

TEST(TarReader, SizesPastFourGigabytesAreWhole)
{
    Bytes ab;
    size_t off = AddHeader(ab, "base256.bin", '0', 0);
    PutBase256(ab, off + 124, 12, 0x140000010ULL);
    SetChecksum(ab, off);
    AddData(ab, std::string(512, 'd'));
    std::vector<WHOLE> aBase256 = WholeEntries(TAR_Reader, ab, "a.tar");
    EXPECT_EQ(aBase256, (std::vector<WHOLE>{ { "base256.bin", "", 0x140000010ULL } }));

    ab.clear();
    AddExtended(ab, 'x', PaxRecord("size", "6000000000"));
    AddHeader(ab, "pax.bin", '0', 0);
    AddData(ab, "short");
    EXPECT_EQ(WholeEntries(TAR_Reader, ab, "a.tar"), (std::vector<WHOLE>{ { "pax.bin", "", 6000000000ULL } }));

    ab.clear();
    AddExtended(ab, 'x', PaxRecord("GNU.sparse.realsize", "7000000000"));
    AddFile(ab, "sparse.bin", 1);
    AddEnd(ab);
    EXPECT_EQ(WholeEntries(TAR_Reader, ab, "a.tar"), (std::vector<WHOLE>{ { "sparse.bin", "", 7000000000ULL } }));
}

// Names that are UTF-8 come whole in UTF-8 too; CP932 names have none.
TEST(TarReader, Utf8PathsOfUtf8Names)
{
    std::vector<WHOLE> a = WholeEntries(TAR_Reader, LoadFixture("gnu.tar"), "gnu.tar");
    ASSERT_EQ(a.size(), aGnu.size());
    EXPECT_EQ(a[2], (WHOLE{ "src/日本語.txt", "src/\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt", 16 }));
    EXPECT_EQ(a[0].strUtf8, "");
    Bytes ab;
    AddFile(ab, "\x95\x5C.txt", 1);
    AddHeader(ab, "\xE8\xA1\xA8", '5', 0);
    AddEnd(ab);
    EXPECT_EQ(WholeEntries(TAR_Reader, ab, "a.tar"),
              (std::vector<WHOLE>{ { "表.txt", "", 1 }, { "表/", "\xE8\xA1\xA8/", 0 } }));
}

// The end of the entries is told from a stop on damage: the file ending in
// the middle of an entry, or a block that is no header where one belongs.
TEST(TarReader, TellsTheEndFromDamage)
{
    const Bytes abUstar = LoadFixture("ustar.tar");   // src/ at 0, src/main.c at 512, its data to 1536
    Bytes abBadSum = abUstar;
    abBadSum[1536 + 148] ^= 1;
    Bytes abGz = LoadFixture("gnu.tar.gz");
    static const struct { const char *pszCase; Bytes ab; size_t cEntries; int iEnd; } aCase[] = {
        { "whole", abUstar, 0, ARC_NEXT_END },
        { "cut right before a header, no end blocks", Bytes(abUstar.begin(), abUstar.begin() + 1536), 2, ARC_NEXT_END },
        { "cut inside an entry's data", Bytes(abUstar.begin(), abUstar.begin() + 1200), 2, ARC_NEXT_DAMAGED },
        { "cut inside a header", Bytes(abUstar.begin(), abUstar.begin() + 1000), 1, ARC_NEXT_DAMAGED },
        { "a header with a bad checksum", abBadSum, 2, ARC_NEXT_DAMAGED },
        { "gzip whole", abGz, 0, ARC_NEXT_END },
        { "gzip cut", Bytes(abGz.begin(), abGz.begin() + abGz.size() / 2), 0, ARC_NEXT_DAMAGED },
    };
    for (const auto &c : aCase) {
        std::vector<ARCENTRY> aEntry;
        int iEnd = 99;
        ASSERT_TRUE(ReadWholeEntries(TAR_Reader, c.ab, "a.tar", &aEntry, &iEnd)) << c.pszCase;
        EXPECT_EQ(iEnd, c.iEnd) << c.pszCase;
        if (c.cEntries) {
            EXPECT_EQ(aEntry.size(), c.cEntries) << c.pszCase;
        }
    }
}

// "tar -C dir ." puts "./" before every path and stores the folder itself
// as "./": the paths list without a "." level and the folder is no entry;
// names that merely begin with a dot keep it.
TEST(TarReader, DotSlashPathsListWithoutADotLevel)
{
    Bytes ab;
    AddHeader(ab, "./", '5', 0);
    AddFile(ab, "./a.txt", 3);
    AddHeader(ab, "./sub/", '5', 0);
    AddFile(ab, "./sub/b", 1);
    AddFile(ab, "././c", 2);
    AddFile(ab, "./.hidden", 1);
    AddFile(ab, ".profile", 1);
    AddHeader(ab, ".", '5', 0);
    AddFile(ab, "../up", 1);
    AddEnd(ab);
    const std::vector<ENTRY> aExpected = {
        { "a.txt", 3, "2008/04/13 10:20:30" },   { "sub/", 0, "2008/04/13 10:20:30" },
        { "sub/b", 1, "2008/04/13 10:20:30" },   { "c", 2, "2008/04/13 10:20:30" },
        { ".hidden", 1, "2008/04/13 10:20:30" }, { ".profile", 1, "2008/04/13 10:20:30" },
        { "../up", 1, "2008/04/13 10:20:30" },
    };
    EXPECT_EQ(ReadAll(ab), aExpected);
}

// An entry's data follows its header in the stream, here through xz; the
// next header is still found after it.
TEST(TarReader, DataOfAnEntryInAStream)
{
    std::vector<ENTRYDATA> a = EntryData(TAR_Reader, LoadFixtureOf("nested", "outer.tar.xz"), "outer.tar.xz");
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].strPath, "inner.zip");
    EXPECT_EQ(a[0].iResult, ARC_DATA_OK);
    std::vector<ENTRYDATA> aZip = EntryData(ZIP_Reader, LoadFixtureOf("nested", "outer.zip"), "outer.zip");
    ASSERT_FALSE(aZip.empty());
    EXPECT_EQ(a[0].abData, aZip[0].abData);
    std::vector<ENTRYDATA> aGnu = EntryData(TAR_Reader, LoadFixture("gnu.tar.gz"), "gnu.tar.gz");
    ASSERT_EQ(aGnu.size(), 14u);
    EXPECT_EQ(aGnu[1].strPath, "src/main.c");
    EXPECT_EQ(std::string(aGnu[1].abData.begin(), aGnu[1].abData.end()), "int main(void) { return 0; }\n");
    std::vector<ENTRYDATA> aLone = EntryData(TAR_Reader, LoadFixture("note.txt.bz2"), "note.txt.bz2");
    ASSERT_EQ(aLone.size(), 1u);
    EXPECT_EQ(aLone[0].iResult, ARC_DATA_UNREACHABLE);
}
