// The built-in ZIP reader over fixtures made by zip and Python (see
// fixtures/zip/make-zip.sh) and over hand-built hostile directories.
#include "archive/reader_util.h"
#include "reader_support.h"

static std::vector<ENTRY> ReadAll(const Bytes &ab)
{
    std::vector<ENTRY> aEntry;
    ReadEntries(ZIP_Reader, ab, "test.zip", &aEntry);
    return aEntry;
}

static Bytes LoadFixture(const char *pszName)
{
    return LoadFixtureOf("zip", pszName);
}

// --- Archives made by the ordinary tools, as `unzip -Z -T` lists them
// (fixtures/zip/listings.txt).

static const std::vector<ENTRY> aInfoZip = {
    { "a.txt", 6, "2008/04/13 10:20:30" },
    { "sub/", 0, "2008/04/13 10:20:30" },
    { "sub/b.bin", 1000, "2008/04/13 10:20:30" },
    // zip wrote the UTF-8 name without the UTF-8 flag: converted all the same.
    { "表示.txt", 3, "2008/04/13 10:20:30" },
};

TEST(ZipReader, ListsArchivesOfTheOrdinaryTools)
{
    static const struct { const char *pszFixture; std::vector<ENTRY> aExpected; } aCase[] = {
        { "info-zip.zip", aInfoZip },      // with an archive comment
        { "stub-info-zip.zip", aInfoZip }, // 64 bytes in front: every offset shifted
        { "info-zip64.zip", { aInfoZip[0], aInfoZip[1], aInfoZip[2] } },
        { "stub-info-zip64.zip", { aInfoZip[0], aInfoZip[1], aInfoZip[2] } },
        { "python-utf8.zip", {
            { "日本語/", 0, "2010/05/06 07:08:10" },
            { "日本語/表示.txt", 60, "2010/05/06 07:08:12" },
            { "plain.txt", 6, "2010/05/06 07:08:14" },
        } },
    };
    for (const auto &c : aCase)
        EXPECT_EQ(ReadAll(LoadFixture(c.pszFixture)), c.aExpected) << c.pszFixture;
}

// Written field by field (fixtures/zip/zip_writer.py); unzip shows olddir and
// unixdir without "/" but as directories, by their attributes.
TEST(ZipReader, ListsHandMadeHeaders)
{
    const std::vector<ENTRY> aExpected = {
        { "dir/表.txt", 1, "2001/02/03 04:05:06" },   // CP932 bytes, second byte 0x5C kept
        { "漢字.txt", 1, "2001/02/03 04:05:08" },     // Unicode path field whose CRC matches
        { "stale.txt", 1, "2001/02/03 04:05:10" },    // Unicode path field of another name
        { "big.bin", 5, "2001/02/03 04:05:12" },      // 4294967301 in the ZIP64 extra field
        { "olddir/", 0, "2001/02/03 04:05:14" },      // MS-DOS directory attribute
        { "unixdir/", 0, "2001/02/03 04:05:16" },     // Unix directory mode
        { "secret.txt", 12, "2001/02/03 04:05:18" },  // encrypted
        { "bzip2.bin", 4, "2001/02/03 04:05:20" },    // method 12
    };
    EXPECT_EQ(ReadAll(LoadFixture("handmade.zip")), aExpected);
}

// --- Builders of central directories for the hostile cases.

struct CENTRAL {
    std::string strName;
    std::string strExtra;
    uint16_t wFlags;
    uint32_t dwSize;
    uint8_t bHost = 0;      // made by: FAT
};

static Bytes Central(const CENTRAL &c)
{
    Bytes ab;
    PutText(ab, "PK\x01\x02");
    ab.push_back(20);
    ab.push_back(c.bHost);
    Put16(ab, 20);
    Put16(ab, c.wFlags);
    Put16(ab, 0);           // stored
    Put16(ab, 0x6000);      // 12:00:00
    Put16(ab, 0x3821);      // 2008-01-01
    Put32(ab, 0);
    Put32(ab, c.dwSize);
    Put32(ab, c.dwSize);
    Put16(ab, (uint32_t)c.strName.size());
    Put16(ab, (uint32_t)c.strExtra.size());
    Put16(ab, 0);
    Put16(ab, 0);
    Put16(ab, 0);
    Put32(ab, 0x20);
    Put32(ab, 0);
    PutText(ab, c.strName);
    PutText(ab, c.strExtra);
    return ab;
}

static Bytes EndRecord(uint32_t wCount, uint32_t dwDirSize, uint32_t dwDirOffset, uint32_t wComment)
{
    Bytes ab;
    PutText(ab, "PK\x05\x06");
    Put32(ab, 0);
    Put16(ab, wCount);
    Put16(ab, wCount);
    Put32(ab, dwDirSize);
    Put32(ab, dwDirOffset);
    Put16(ab, wComment);
    return ab;
}

static Bytes Zip64Record(uint64_t qwDirSize, uint64_t qwDirOffset)
{
    Bytes ab;
    PutText(ab, "PK\x06\x06");
    Put64(ab, 44);
    Put16(ab, 45);
    Put16(ab, 45);
    Put32(ab, 0);
    Put32(ab, 0);
    Put64(ab, 1);
    Put64(ab, 1);
    Put64(ab, qwDirSize);
    Put64(ab, qwDirOffset);
    return ab;
}

static Bytes Locator(uint64_t qwRecord)
{
    Bytes ab;
    PutText(ab, "PK\x06\x07");
    Put32(ab, 0);
    Put64(ab, qwRecord);
    Put32(ab, 1);
    return ab;
}

static std::string Extra(uint16_t wId, const std::string &strData, size_t cbClaimed)
{
    Bytes ab;
    Put16(ab, wId);
    Put16(ab, (uint32_t)cbClaimed);
    PutText(ab, strData);
    return std::string(ab.begin(), ab.end());
}

static std::vector<HOSTILE> HostileCases()
{
    const Bytes abA = Central({ "a", "", 0, 1 });
    const uint32_t cbA = (uint32_t)abA.size();
    const std::string strShort64 = Extra(0x0001, "\x05\x00\x00\x00", 4);
    Bytes abLongName = abA;
    abLongName[28] = abLongName[29] = 0xFF;
    std::vector<HOSTILE> v = {
        { "an end record alone", EndRecord(0, 0, 0, 0), {} },
        { "a comment that runs past the file", Cat({ abA, EndRecord(1, cbA, 0, 100) }), {} },
        { "a directory offset past the file, shifted back", Cat({ abA, EndRecord(1, cbA, 0xFFFFFF00, 0) }), { { "a", 1 } } },
        { "directory offset and size past the file", Cat({ abA, EndRecord(1, 0xFFFFFF00, 0xFFFFFF00, 0) }), {} },
        { "a directory size that wraps", Cat({ abA, EndRecord(1, 0xFFFFFFFF, 0, 0) }), { { "a", 1 } } },
        { "a name that runs into the end record", Cat({ abLongName, EndRecord(1, cbA, 0, 0) }), {} },
        { "more entries counted than stored", Cat({ abA, EndRecord(0xFFFF, cbA, 0, 0) }), { { "a", 1 } } },
        { "junk after the last header", Cat({ abA, Bytes(10, 'J'), EndRecord(2, cbA + 10, 0, 0) }), { { "a", 1 } } },
        { "a locator pointing past the file", Cat({ abA, Locator(1ULL << 40), EndRecord(1, cbA, 0, 0) }), { { "a", 1 } } },
        { "a locator pointing at itself", Cat({ abA, Locator(cbA), EndRecord(1, cbA, 0, 0) }), { { "a", 1 } } },
        { "a ZIP64 record with a directory past the file",
          Cat({ abA, Zip64Record(1ULL << 62, 1ULL << 62), Locator(cbA), EndRecord(0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0) }), {} },
        { "a ZIP64 record that is sound",
          Cat({ abA, Zip64Record(cbA, 0), Locator(cbA), EndRecord(0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0) }), { { "a", 1 } } },
        { "a ZIP64 extra field too short for the size",
          Cat({ Central({ "s", strShort64, 0, 0xFFFFFFFF }), EndRecord(1, 0, 0, 0) }), { { "s", 0xFFFFFFFF } } },
        { "an extra block longer than the extra field",
          Cat({ Central({ "s", Extra(0x0001, "\x05\x00\x00\x00\x00\x00\x00\x00", 100), 0, 0xFFFFFFFF }), EndRecord(1, 0, 0, 0) }),
          { { "s", 0xFFFFFFFF } } },
        { "a Unicode path field too short for its CRC",
          Cat({ Central({ "u", Extra(0x7075, "\x01\x00\x00", 3), 0, 1 }), EndRecord(1, 0, 0, 0) }), { { "u", 1 } } },
        { "an empty name", Cat({ Central({ "", "", 0, 1 }), EndRecord(1, 0, 0, 0) }), { { "", 1 } } },
        { "a NUL byte in the name", Cat({ Central({ std::string("ab\0cd", 5), "", 0, 1 }), EndRecord(1, 0, 0, 0) }), { { "ab", 1 } } },
    };
    return v;
}

TEST(ZipReader, EndsHostileDirectoriesWithWhatWasRead)
{
    ExpectHostileCases(ZIP_Reader, "test.zip", HostileCases());
}

// Names without the UTF-8 flag or a Unicode path field: valid UTF-8 with a
// non-ASCII character is converted, anything else kept as bytes.
TEST(ZipReader, UnflaggedNamesThatAreUtf8AreConverted)
{
    static const struct { const char *pszCase; std::string strName; std::string strExpected; } aCase[] = {
        { "UTF-8, as Info-ZIP's zip on Unix", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E" ".txt", "日本語.txt" },
        { "a UTF-8 directory", "\xE8\xA1\xA8/", "表/" },
        { "UTF-8 up to a NUL byte", std::string("\xE8\xA1\xA8" "\0" "\xFF", 5), "表" },
        { "CP932 with 5C second bytes", "\x83\x5C" "\x83\x74\x83\x67/\x95\x5C" ".txt", "\x83\x5C" "\x83\x74\x83\x67/\x95\x5C" ".txt" },
        { "CP932 kanji", "\x8A\xBF\x8E\x9A" ".txt", "\x8A\xBF\x8E\x9A" ".txt" },
        { "UTF-8 mixed with CP932", "\xE8\xA1\xA8\x95\x5C", "\xE8\xA1\xA8\x95\x5C" },
        { "an overlong UTF-8 form", "\xC0\xAF" "x", "\xC0\xAF" "x" },
        { "ASCII", "plain.txt", "plain.txt" },
    };
    for (const auto &c : aCase) {
        std::vector<ENTRY> aEntry = ReadAll(Cat({ Central({ c.strName, "", 0, 1 }), EndRecord(1, 0, 0, 0) }));
        ASSERT_EQ(aEntry.size(), 1u) << c.pszCase;
        EXPECT_EQ(aEntry[0].strPath, c.strExpected) << c.pszCase;
    }
}

// Unflagged names are read in one encoding for the archive: a halfwidth
// katakana pair that looks like two-byte UTF-8 stays CP932 beside other
// CP932 names and alone; UTF-8 holding a longer character makes every
// unflagged name UTF-8, flagged ones are UTF-8 whatever the others are.
TEST(ZipReader, UnflaggedNamesTakeOneEncodingPerArchive)
{
    static const struct {
        const char *pszCase;
        std::vector<std::pair<std::string, uint16_t>> aName;   // name, flags
        std::vector<std::string> aExpected;
    } aCase[] = {
        { "CP932 katakana beside kanji", { { "\xC2\xB1.txt", 0 }, { "\x95\x5C.txt", 0 } },
          { "\xC2\xB1.txt", "\x95\x5C.txt" } },
        { "CP932 katakana alone", { { "\xC2\xB1.txt", 0 } }, { "\xC2\xB1.txt" } },
        { "UTF-8 with a Japanese name", { { "caf\xC3\xA9.txt", 0 }, { "\xE8\xA1\xA8.txt", 0 } },
          { "cafe.txt", "表.txt" } },   // é read as UTF-8, written to CP932 as its look-alike
        { "flagged beside CP932", { { "\xE8\xA1\xA8.txt", 0x0800 }, { "\x95\x5C.txt", 0 } },
          { "表.txt", "\x95\x5C.txt" } },
    };
    for (const auto &c : aCase) {
        SCOPED_TRACE(c.pszCase);
        Bytes abDir;
        for (const auto &name : c.aName)
            abDir = Cat({ abDir, Central({ name.first, "", name.second, 1 }) });
        std::vector<ENTRY> aEntry = ReadAll(Cat({ abDir, EndRecord((uint32_t)c.aName.size(), (uint32_t)abDir.size(), 0, 0) }));
        ASSERT_EQ(aEntry.size(), c.aExpected.size());
        for (size_t i = 0; i < aEntry.size(); i++)
            EXPECT_EQ(aEntry[i].strPath, c.aExpected[i]) << i;
    }
}

// Cut at every offset, and cut with the end records put back behind the cut.
TEST(ZipReader, TruncatedArchivesGiveAPrefixOfTheEntries)
{
    static const struct { const char *pszFixture; size_t cbTail; } aCase[] = {
        { "info-zip.zip", 22 + 19 },     // the end record and its comment
        { "handmade.zip", 56 + 20 + 22 },// ZIP64 record, locator, end record
    };
    for (const auto &c : aCase) {
        const Bytes abWhole = LoadFixture(c.pszFixture);
        ASSERT_GT(abWhole.size(), c.cbTail);
        const std::vector<ENTRY> aWhole = ReadAll(abWhole);
        const Bytes abTail(abWhole.end() - c.cbTail, abWhole.end());
        for (size_t cb = 0; cb < abWhole.size(); cb++) {
            Bytes ab(abWhole.begin(), abWhole.begin() + cb);
            EXPECT_TRUE(IsPrefix(ReadAll(ab), aWhole)) << c.pszFixture << " cut at " << cb;
            ab.insert(ab.end(), abTail.begin(), abTail.end());
            EXPECT_TRUE(IsPrefix(ReadAll(ab), aWhole)) << c.pszFixture << " cut at " << cb << ", end put back";
        }
    }
}

// A name longer than the record is cut on a character boundary; a directory keeps its "/".
TEST(ZipReader, CutsLongNamesOnCharacterBoundaries)
{
    std::string strKanji;
    for (int i = 0; i < 300; i++)
        strKanji += "表";
    const std::string strUtf8Kanji = [] {
        std::string s;
        for (int i = 0; i < 300; i++)
            s += "\xE8\xA1\xA8";
        return s;
    }();
    const Bytes abFile = Cat({ Central({ "ab" + strKanji, "", 0, 1 }), EndRecord(1, 0, 0, 0) });
    const Bytes abDir = Cat({ Central({ strUtf8Kanji + "/", "", 0x0800, 0 }), EndRecord(1, 0, 0, 0) });
    std::vector<ENTRY> aFile = ReadAll(abFile), aDir = ReadAll(abDir);
    ASSERT_EQ(aFile.size(), 1u);
    ASSERT_EQ(aDir.size(), 1u);
    EXPECT_EQ(aFile[0].strPath, "ab" + strKanji.substr(0, 530));  // 532 bytes: one more character would pass 533
    EXPECT_EQ(aDir[0].strPath, strKanji.substr(0, 532) + "/");
}

// --- Entries beyond the archiver record: whole sizes and UTF-8 paths.

static std::vector<WHOLE> ReadWhole(const Bytes &ab)
{
    return WholeEntries(ZIP_Reader, ab, "test.zip");
}

static Bytes OneEntry(const CENTRAL &c)
{
    return Cat({ Central(c), EndRecord(1, 0, 0, 0) });
}

TEST(ZipReader, SizesPastFourGigabytesAreWhole)
{
    std::vector<WHOLE> a = ReadWhole(LoadFixture("handmade.zip"));
    ASSERT_EQ(a.size(), 8u);
    EXPECT_EQ(a[3], (WHOLE{ "big.bin", "", 4294967301ULL }));
    std::string strZip64;
    Bytes abSize;
    Put64(abSize, 0x123456789ULL);
    strZip64 = Extra(0x0001, std::string(abSize.begin(), abSize.end()), 8);
    EXPECT_EQ(ReadWhole(OneEntry({ "z", strZip64, 0, 0xFFFFFFFF })), (std::vector<WHOLE>{ { "z", "", 0x123456789ULL } }));
}

// Names stored in Unicode, or taken for UTF-8, come whole in UTF-8 too; CP932
// names have none.
// The extended timestamp's modification time, whole and unsigned, as unzip
// and 7-Zip read it, where its flag says it is stored; the DOS date
// (2008-01-01 12:00:00) where not. Tokyo's zone.
TEST(ZipReader, ExtendedTimestampIsWhole)
{
    auto Stamp = [](uint8_t bFlags, uint32_t dwTime, size_t cbData) {
        Bytes ab = { bFlags };
        Put32(ab, dwTime);
        return Extra(0x5455, std::string(ab.begin(), ab.begin() + cbData), cbData);
    };
    static const struct { const char *pszCase; uint8_t bFlags; uint32_t dwTime; size_t cbData; const char *pszDate; }
        aCase[] = {
        { "odd second", 1, 1208049631, 5, "2008/04/13 10:20:31" },
        { "before 1980", 1, 157766400, 5, "1975/01/01 09:00:00" },
        { "past 2038, unsigned", 1, 2219832000u, 5, "2040/05/05 21:00:00" },
        { "the last second it holds", 1, 0xFFFFFFFF, 5, "2106/02/07 15:28:15" },
        { "flag without the time", 6, 1208049631, 5, "2008/01/01 12:00:00" },
        { "block too short", 1, 1208049631, 3, "2008/01/01 12:00:00" },
    };
    for (const auto &c : aCase) {
        Bytes ab = OneEntry({ "t", Stamp(c.bFlags, c.dwTime, c.cbData), 0, 0 });
        EXPECT_EQ(ReadAll(ab), (std::vector<ENTRY>{ { "t", 0, c.pszDate } })) << c.pszCase;
    }
}

TEST(ZipReader, Utf8PathsOfUnicodeNames)
{
    std::vector<WHOLE> aPython = ReadWhole(LoadFixture("python-utf8.zip"));
    ASSERT_EQ(aPython.size(), 3u);
    EXPECT_EQ(aPython[1].strUtf8, "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E/\xE8\xA1\xA8\xE7\xA4\xBA.txt");
    EXPECT_EQ(aPython[2].strUtf8, "");              // ASCII, not flagged
    EXPECT_EQ(ReadWhole(OneEntry({ "flagged.txt", "", 0x0800, 1 }))[0].strUtf8, "flagged.txt");
    std::vector<WHOLE> aHand = ReadWhole(LoadFixture("handmade.zip"));
    ASSERT_EQ(aHand.size(), 8u);
    EXPECT_EQ(aHand[0].strUtf8, "");                // CP932 bytes
    EXPECT_EQ(aHand[1].strUtf8, "\xE6\xBC\xA2\xE5\xAD\x97.txt");  // Unicode path field
    EXPECT_EQ(ReadWhole(LoadFixture("info-zip.zip"))[3].strUtf8, "\xE8\xA1\xA8\xE7\xA4\xBA.txt");  // unflagged UTF-8

    // Bytes that are no UTF-8 in a flagged name become U+FFFD.
    EXPECT_EQ(ReadWhole(OneEntry({ "a\xFF" "b", "", 0x0800, 1 }))[0].strUtf8, "a\xEF\xBF\xBD" "b");
    // Whole characters up to 2047 bytes; a directory keeps its "/".
    std::string strLong;
    for (int i = 0; i < 700; i++)
        strLong += "\xE8\xA1\xA8";
    std::vector<WHOLE> aLong = ReadWhole(OneEntry({ strLong + "x/", "", 0x0800, 0 }));
    ASSERT_EQ(aLong.size(), 1u);
    EXPECT_EQ(aLong[0].strUtf8, strLong.substr(0, 682 * 3) + "/");
}

// Windows tools (PowerShell 5.1's Compress-Archive among them) separate with
// "\": read so when the host is MS-DOS or Windows and the name holds no "/".
TEST(ZipReader, BackslashSeparatesNamesOfDosHosts)
{
    static const struct { const char *pszCase; CENTRAL c; WHOLE expected; } aCase[] = {
        { "FAT host", { "arc\\test", "", 0, 1, 0 }, { "arc/test", "", 1 } },
        { "NTFS host, a directory", { "arc\\sub\\", "", 0, 0, 10 }, { "arc/sub/", "", 0 } },
        { "VFAT host", { "a\\b", "", 0, 1, 14 }, { "a/b", "", 1 } },
        { "Unix host", { "arc\\test", "", 0, 1, 3 }, { "arc\\test", "", 1 } },
        { "a name that holds \"/\" too", { "a/arc\\test", "", 0, 1, 0 }, { "a/arc\\test", "", 1 } },
        // 表 is 95 5C: its second byte is no separator.
        { "CP932 with a 5C second byte", { "表\\x", "", 0, 1, 0 }, { "表/x", "", 1 } },
        { "UTF-8 flagged", { "\xE8\xA1\xA8\\x", "", 0x0800, 1, 0 }, { "表/x", "\xE8\xA1\xA8/x", 1 } },
        { "UTF-8 unflagged", { "\xE8\xA1\xA8\\x", "", 0, 1, 0 }, { "表/x", "\xE8\xA1\xA8/x", 1 } },
    };
    for (const auto &c : aCase)
        EXPECT_EQ(ReadWhole(OneEntry(c.c)), std::vector<WHOLE>{ c.expected }) << c.pszCase;
}

// The end of the central directory is told from a stop on damage: a header
// broken or cut before the end records, fewer headers than they count.
TEST(ZipReader, TellsTheEndFromDamage)
{
    const Bytes abWhole = LoadFixture("info-zip.zip");
    Bytes abBroken = abWhole;
    uint64_t qwDir = RDR_Get32(&abWhole[abWhole.size() - 22 - 19 + 16]);
    size_t iSecond = (size_t)qwDir + 46 + RDR_Get16(&abWhole[qwDir + 28]) + RDR_Get16(&abWhole[qwDir + 30]) +
                     RDR_Get16(&abWhole[qwDir + 32]);
    abBroken[iSecond + 1] ^= 0x20;
    const Bytes abA = Central({ "a", "", 0, 1 });
    const uint32_t cbA = (uint32_t)abA.size();
    static const struct { const char *pszCase; Bytes ab; size_t cEntries; int iEnd; } aCase[] = {
        { "whole", abWhole, 4, ARC_NEXT_END },
        { "the second header broken", abBroken, 1, ARC_NEXT_DAMAGED },
        { "fewer headers than counted", Cat({ abA, Bytes(10, 'J'), EndRecord(2, cbA + 10, 0, 0) }), 1, ARC_NEXT_DAMAGED },
        { "as many headers as counted, junk after", Cat({ abA, Bytes(10, 'J'), EndRecord(1, cbA + 10, 0, 0) }), 1,
          ARC_NEXT_END },
        { "headers up to the end records", Cat({ abA, EndRecord(0xFFFF, cbA, 0, 0) }), 1, ARC_NEXT_END },
    };
    for (const auto &c : aCase) {
        std::vector<ARCENTRY> aEntry;
        int iEnd = 99;
        ASSERT_TRUE(ReadWholeEntries(ZIP_Reader, c.ab, "a.zip", &aEntry, &iEnd)) << c.pszCase;
        EXPECT_EQ(iEnd, c.iEnd) << c.pszCase;
        EXPECT_EQ(aEntry.size(), c.cEntries) << c.pszCase;
    }
}

// Data of deflated and stored entries, as an archive inside an archive is
// read (fixtures/nested); data the reader does not reach says why.
TEST(ZipReader, DataOfStoredAndDeflatedEntries)
{
    std::vector<ENTRYDATA> a = EntryData(ZIP_Reader, LoadFixtureOf("nested", "outer.zip"), "outer.zip");
    ASSERT_EQ(a.size(), 4u);
    EXPECT_EQ(a[0].strPath, "inner.zip");
    EXPECT_EQ(a[3].strPath, "copy.zip");            // stored
    for (const ENTRYDATA &d : a)
        EXPECT_EQ(d.iResult, ARC_DATA_OK) << d.strPath;
    EXPECT_EQ(a[0].abData, a[3].abData);
    EXPECT_EQ(a[0].abData.size(), 298u);
    EXPECT_EQ(std::string(a[0].abData.begin(), a[0].abData.begin() + 4), "PK\x03\x04");
    EXPECT_EQ(a[1].abData.size(), 1200u);           // the tar cut short, whole as stored

    std::vector<ENTRYDATA> aHand = EntryData(ZIP_Reader, LoadFixture("handmade.zip"), "handmade.zip");
    ASSERT_EQ(aHand.size(), 8u);
    EXPECT_EQ(aHand[6].strPath, "secret.txt");
    EXPECT_EQ(aHand[6].iResult, ARC_DATA_ENCRYPTED);
    EXPECT_EQ(aHand[7].strPath, "bzip2.bin");
    EXPECT_EQ(aHand[7].iResult, ARC_DATA_UNREACHABLE);
    // A directory header whose local header is not there.
    std::vector<ENTRYDATA> aLost = EntryData(ZIP_Reader, OneEntry({ "lost", "", 0, 5 }), "lost.zip");
    ASSERT_EQ(aLost.size(), 1u);
    EXPECT_EQ(aLost[0].iResult, ARC_DATA_DAMAGED);
}
