// The built-in RAR reader over RAR 4 and RAR 5 archives written block by
// block (fixtures/rar/rar_writer.py; no free tool writes RAR), checked
// against what bsdtar lists for them (bsdtar.txt), and over cut and
// damaged copies.
#include <algorithm>
#include "archive/reader.h"
#include "reader_support.h"

static Bytes LoadFixture(const char *pszName)
{
    return LoadFixtureOf("rar", pszName);
}

static bool IsAscii(const char *psz)
{
    for (; *psz; psz++)
        if ((uint8_t)*psz >= 0x80)
            return false;
    return true;
}

// Sizes of every entry, and names where bsdtar can read them: it takes
// names without a code page as its own locale's, so CP932 names differ.
TEST(ReaderRar, ListsWhatBsdtarLists)
{
    for (const char *psz : { "rar4.rar", "rar5.rar", "rar4-large.rar", "rar4-names.rar", "rar5-versions.rar" }) {
        std::vector<ARCENTRY> aEntry;
        ASSERT_TRUE(ReadWholeEntries(RAR_Reader, LoadFixture(psz), psz, &aEntry)) << psz;
        std::vector<std::pair<std::string, uint64_t>> aBsdtar = BsdtarListing("rar", psz);
        ASSERT_EQ(aEntry.size(), aBsdtar.size()) << psz;
        for (size_t i = 0; i < aEntry.size(); i++) {
            std::string strPath = aEntry[i].szPath;
            if (aEntry[i].bDirectory)
                strPath.pop_back();
            if (aEntry[i].iNameKind == ARC_NAME_UTF8 || IsAscii(aEntry[i].szPath)) {
                EXPECT_EQ(strPath, aBsdtar[i].first) << psz;
            }
            EXPECT_EQ(aEntry[i].qwSize, aBsdtar[i].second) << psz << " " << strPath;
        }
    }
}

struct RARCASE {
    std::string strPath;
    int iNameKind;
    uint64_t qwSize;
    std::string strDate;    // local DOS time as the flat list shows it, for RAR 4
    bool operator==(const RARCASE &o) const
    {
        return strPath == o.strPath && iNameKind == o.iNameKind && qwSize == o.qwSize && strDate == o.strDate;
    }
};

inline std::ostream &operator<<(std::ostream &os, const RARCASE &c)
{
    return os << "{\"" << c.strPath << "\", " << c.iNameKind << ", " << c.qwSize << ", " << c.strDate << "}";
}

static std::vector<RARCASE> Cases(const std::vector<ARCENTRY> &aEntry)
{
    std::vector<RARCASE> a;
    for (const ARCENTRY &e : aEntry)
        a.push_back({ e.szPath, e.iNameKind, e.qwSize, EntryDateText(e) });
    return a;
}

// RAR 4: names in CP932 (5C second bytes are no separators), Unicode names
// as UTF-8, directories (empty ones too), MS-DOS dates as local times.
TEST(ReaderRar, Rar4NamesDatesDirectories)
{
    std::vector<ARCENTRY> aEntry;
    int iEnd = 99;
    ASSERT_TRUE(ReadWholeEntries(RAR_Reader, LoadFixture("rar4.rar"), "rar4.rar", &aEntry, &iEnd));
    EXPECT_EQ(iEnd, ARC_NEXT_END);
    const int C = ARC_NAME_CP932, U = ARC_NAME_UTF8;
    EXPECT_EQ(Cases(aEntry), (std::vector<RARCASE>{
                                 { "a.txt", C, 6, "2008/04/13 01:20:30" },
                                 { "sub/", C, 0, "2009/02/13 23:31:30" },
                                 { "sub/b.txt", C, 3000, "1985/06/01 00:00:02" },
                                 { "sub/empty/", C, 0, "2009/02/13 23:31:30" },
                                 { u8"日本語/ファイル.txt", U, 2, "2010/06/01 12:34:56" },
                                 { "caf\xC3\xA9-\xE4\xB8\xAD\xE6\x96\x87-\xC3\x98.txt", U, 0, "2107/12/31 23:59:58" },
                                 { "\x95\x5C\x8E\xA6/\x83\x5C.txt", C, 5, "2001/02/03 04:05:06" },
                                 { "\xC2\xB1.txt", C, 0, "2001/02/03 04:05:06" },
                             }));
    for (const ARCENTRY &e : aEntry)
        EXPECT_EQ(e.bEncrypted, 0) << e.szPath;
}

// Names of RAR for Unix, in its locale (UTF-8) without a Unicode form, as
// UTF-8; a Unicode name with fewer code-page bytes than UTF-16 units whole;
// a RAR 5 file's older version named "name;N", beside the file itself.
TEST(ReaderRar, UnixNamesAndFileVersions)
{
    const int U = ARC_NAME_UTF8;
    static const struct { const char *pszName; std::vector<RARCASE> aExpected; } aCase[] = {
        { "rar4-names.rar", {
            { u8"abcdefghijklmnopqrsテスト.txt", U, 16, "2011/07/01 09:08:06" },
            { u8"表/フォルダ/", U, 0, "2011/07/01 09:08:08" },
            { u8"表/フォルダ/x.txt", U, 1, "2011/07/01 09:08:10" },
            { "\xF0\x9F\x98\x80-smile.txt", U, 0, "2011/07/01 09:08:12" },
        } },
        { "rar5-versions.rar", {
            { "bin/", U, 0, "2012/05/06 16:08:09" },
            { "bin/2to3", U, 4, "2012/05/06 16:08:10" },
            { "bin/2to3;1", U, 4, "2011/05/06 16:08:10" },
        } },
    };
    for (const auto &c : aCase) {
        std::vector<ARCENTRY> aEntry;
        int iEnd = 99;
        ASSERT_TRUE(ReadWholeEntries(RAR_Reader, LoadFixture(c.pszName), c.pszName, &aEntry, &iEnd));
        EXPECT_EQ(iEnd, ARC_NEXT_END) << c.pszName;
        EXPECT_EQ(Cases(aEntry), c.aExpected) << c.pszName;
    }
}

static uint64_t UtcFileTime(WORD wYear, WORD wMonth, WORD wDay, WORD wHour, WORD wMinute, WORD wSecond)
{
    SYSTEMTIME st = { wYear, wMonth, 0, wDay, wHour, wMinute, wSecond, 0 };
    FILETIME ft = {};
    EXPECT_TRUE(SystemTimeToFileTime(&st, &ft));
    return (uint64_t)ft.dwHighDateTime << 32 | ft.dwLowDateTime;
}

// RAR 5: UTF-8 names, directories, times in UTC from the header or from a
// time record, in any year; encrypted data; a file without a time; service
// headers (here a comment) are no entries.
TEST(ReaderRar, Rar5NamesTimesDirectories)
{
    std::vector<ARCENTRY> aEntry;
    int iEnd = 99;
    ASSERT_TRUE(ReadWholeEntries(RAR_Reader, LoadFixture("rar5.rar"), "rar5.rar", &aEntry, &iEnd));
    EXPECT_EQ(iEnd, ARC_NEXT_END);
    static const struct {
        const char *pszPath;
        uint64_t qwSize;
        uint64_t qwTime;    // 0: none
        int bEncrypted;
    } aExpected[] = {
        { "a.txt", 6, UtcFileTime(2008, 4, 13, 1, 20, 31), 0 },
        { "sub/", 0, UtcFileTime(2009, 2, 13, 23, 31, 30), 0 },
        { "sub/b.txt", 3000, UtcFileTime(1975, 6, 1, 0, 0, 1), 0 },
        { "sub/empty/", 0, UtcFileTime(2009, 2, 13, 23, 31, 30), 0 },
        { u8"日本語/ファイル.txt", 2, UtcFileTime(2110, 6, 1, 12, 34, 57), 0 },
        { "secret.txt", 32, UtcFileTime(2010, 1, 1, 0, 0, 0), 1 },
        { "notime", 0, 0, 0 },
    };
    ASSERT_EQ(aEntry.size(), sizeof(aExpected) / sizeof(aExpected[0]));
    for (size_t i = 0; i < aEntry.size(); i++) {
        const ARCENTRY &e = aEntry[i];
        EXPECT_STREQ(e.szPath, aExpected[i].pszPath);
        EXPECT_EQ(e.iNameKind, ARC_NAME_UTF8) << e.szPath;
        EXPECT_EQ(e.qwSize, aExpected[i].qwSize) << e.szPath;
        EXPECT_EQ(e.iTimeKind, aExpected[i].qwTime ? ARC_TIME_UTC : ARC_TIME_NONE) << e.szPath;
        EXPECT_EQ(e.qwTime, aExpected[i].qwTime) << e.szPath;
        EXPECT_EQ(e.bEncrypted, aExpected[i].bEncrypted) << e.szPath;
    }
}

// Encrypted headers end the listing before any entry, told apart from
// damage; a volume lists its files, one begun in the volume before too; a
// size past 4 GiB whole, its data cut off: damage after the entry.
TEST(ReaderRar, EncryptedHeadersVolumesLargeFiles)
{
    static const struct {
        const char *pszName;
        std::vector<std::pair<std::string, uint64_t>> aExpected;
        int iEnd;
    } aCase[] = {
        { "rar4-hidden.rar", {}, ARC_NEXT_ENCRYPTED },
        { "rar5-hidden.rar", {}, ARC_NEXT_ENCRYPTED },
        { "rar4-vol.part2.rar", { { "long.bin", 300 }, { "own.txt", 4 } }, ARC_NEXT_END },
        { "rar5-vol.part2.rar", { { "long.bin", 300 }, { "own.txt", 4 } }, ARC_NEXT_END },
        { "rar4-large.rar", { { "big.bin", 5ull << 30 } }, ARC_NEXT_DAMAGED },
    };
    for (const auto &c : aCase) {
        std::vector<ARCENTRY> aEntry;
        int iEnd = 99;
        ASSERT_TRUE(ReadWholeEntries(RAR_Reader, LoadFixture(c.pszName), c.pszName, &aEntry, &iEnd)) << c.pszName;
        std::vector<std::pair<std::string, uint64_t>> aGot;
        for (const ARCENTRY &e : aEntry)
            aGot.push_back({ e.szPath, e.qwSize });
        EXPECT_EQ(aGot, c.aExpected) << c.pszName;
        EXPECT_EQ(iEnd, c.iEnd) << c.pszName;
    }
}

// Every header carries a CRC: cut anywhere or with any one byte changed,
// an archive lists a start of its entries; a cut RAR 5 archive ends on
// damage, a RAR 4 one unless cut where a block ends.
TEST(ReaderRar, CutAndDamagedArchivesGiveAPrefix)
{
    for (const char *psz : { "rar4.rar", "rar5.rar", "rar4-vol.part2.rar", "rar5-vol.part2.rar" }) {
        const Bytes ab = LoadFixture(psz);
        std::vector<ENTRY> aAll, aEntry;
        ASSERT_TRUE(ReadEntries(RAR_Reader, ab, psz, &aAll));
        for (size_t cb = 8; cb < ab.size(); cb++) {
            std::vector<ARCENTRY> aWhole;
            int iEnd = 99;
            Bytes abCut(ab.begin(), ab.begin() + cb);
            ASSERT_TRUE(ReadWholeEntries(RAR_Reader, abCut, psz, &aWhole, &iEnd)) << psz << " cut at " << cb;
            ReadEntries(RAR_Reader, abCut, psz, &aEntry);
            EXPECT_TRUE(IsPrefix(aEntry, aAll)) << psz << " cut at " << cb;
            // RAR 2 wrote no end block: a RAR 4 archive that ends where a block ends is whole.
            bool bRar4 = ab[6] == 0;
            if (!(bRar4 && iEnd == ARC_NEXT_END)) {
                EXPECT_EQ(iEnd, ARC_NEXT_DAMAGED) << psz << " cut at " << cb;
            }
        }
        for (size_t i = 8; i < ab.size(); i++) {
            Bytes abBad = ab;
            abBad[i] ^= 0x5A;
            ReadEntries(RAR_Reader, abBad, psz, &aEntry);
            EXPECT_TRUE(IsPrefix(aEntry, aAll)) << psz << " damaged at " << i;
        }
    }
}

// Stored data, whole in its volume, as written (the -data archives hold the
// zip of fixtures/nested); compressed data is not read here, encrypted data
// says so, a wrong CRC or data cut off is damage, and so is nothing of a
// file begun in the volume before.
TEST(ReaderRar, StoredDataIsHandedOut)
{
    std::vector<ENTRYDATA> aZip = EntryData(ZIP_Reader, LoadFixtureOf("nested", "outer.zip"), "outer.zip");
    ASSERT_FALSE(aZip.empty());
    const Bytes abHello = { 'h', 'e', 'l', 'l', 'o', '\n' };
    for (const char *psz : { "rar4.rar", "rar5.rar" }) {
        std::vector<ENTRYDATA> a = EntryData(RAR_Reader, LoadFixture(psz), psz);
        ASSERT_GE(a.size(), 3u) << psz;
        for (const ENTRYDATA &d : a)
            EXPECT_EQ(d.iResult, d.strPath == "secret.txt" ? ARC_DATA_ENCRYPTED : ARC_DATA_OK) << psz << " " << d.strPath;
        EXPECT_EQ(a[0].abData, abHello) << psz;
        EXPECT_EQ(a[2].abData, Bytes(3000, 'x')) << psz;
    }
    for (const char *psz : { "rar4-data.rar", "rar5-data.rar" }) {
        const Bytes ab = LoadFixture(psz);
        std::vector<ENTRYDATA> a = EntryData(RAR_Reader, ab, psz);
        ASSERT_EQ(a.size(), 4u) << psz;
        EXPECT_EQ(a[0].strPath, "inner.zip");
        EXPECT_EQ(a[0].iResult, ARC_DATA_OK) << psz;
        EXPECT_EQ(a[0].abData, aZip[0].abData) << psz;
        EXPECT_EQ(a[1].iResult, ARC_DATA_UNREACHABLE) << psz;    // packed.bin
        EXPECT_EQ(a[2].iResult, ARC_DATA_DAMAGED) << psz;        // badcrc.txt
        EXPECT_EQ(a[3].iResult, ARC_DATA_ENCRYPTED) << psz;      // locked.txt

        // A byte of the zip changed; the zip cut off by the end of the file.
        size_t iZip = std::search(ab.begin(), ab.end(), aZip[0].abData.begin(), aZip[0].abData.end()) - ab.begin();
        ASSERT_LT(iZip, ab.size()) << psz;
        Bytes abBad = ab;
        abBad[iZip + 40] ^= 0x01;
        EXPECT_EQ(EntryData(RAR_Reader, abBad, psz)[0].iResult, ARC_DATA_DAMAGED) << psz;
        std::vector<ENTRYDATA> aCut = EntryData(RAR_Reader, Bytes(ab.begin(), ab.begin() + iZip + 100), psz);
        ASSERT_EQ(aCut.size(), 1u) << psz;
        EXPECT_EQ(aCut[0].iResult, ARC_DATA_DAMAGED) << psz;
    }
    for (const char *psz : { "rar4-vol.part2.rar", "rar5-vol.part2.rar" }) {
        std::vector<ENTRYDATA> a = EntryData(RAR_Reader, LoadFixture(psz), psz);
        ASSERT_EQ(a.size(), 2u) << psz;
        EXPECT_EQ(a[0].iResult, ARC_DATA_UNREACHABLE) << psz;    // long.bin, begun before
        EXPECT_EQ(a[1].iResult, ARC_DATA_OK) << psz;
        EXPECT_EQ(a[1].abData, Bytes({ 'o', 'w', 'n', '\n' })) << psz;
    }
}

// Not RAR: another signature, RAR 1.x, a signature cut short.
TEST(ReaderRar, RefusesWhatIsNoRar)
{
    std::vector<ARCENTRY> aEntry;
    Bytes ab = LoadFixture("rar5.rar");
    for (size_t i : { 0, 6, 7 }) {
        Bytes abOther = ab;
        abOther[i] ^= 0x40;
        EXPECT_FALSE(ReadWholeEntries(RAR_Reader, abOther, "a.rar", &aEntry)) << i;
    }
    EXPECT_FALSE(ReadWholeEntries(RAR_Reader, Bytes{ 'R', 'E', 0x7E, 0x5E, 0, 0, 0, 0 }, "a.rar", &aEntry));
    EXPECT_FALSE(ReadWholeEntries(RAR_Reader, Bytes(ab.begin(), ab.begin() + 7), "a.rar", &aEntry));
}
