// The built-in CAB reader over what gcab made (fixtures/cab/make-cab.sh),
// checked against what bsdtar lists for the same files (bsdtar.txt), and over
// hand-built, cut and damaged cabinets.
#include "archive/reader.h"
#include "reader_support.h"

static Bytes LoadFixture(const char *pszName)
{
    return LoadFixtureOf("cab", pszName);
}

static std::string Cp932ToUtf8(const std::string &str)
{
    std::wstring s(str.size() + 1, L'\0');
    s.resize(MultiByteToWideChar(932, 0, str.data(), (int)str.size(), &s[0], (int)s.size()));
    std::string strOut(s.size() * 3 + 1, '\0');
    strOut.resize(WideCharToMultiByte(CP_UTF8, 0, s.data(), (int)s.size(), &strOut[0], (int)strOut.size(), NULL, NULL));
    return strOut;
}

TEST(ReaderCab, ListsWhatBsdtarLists)
{
    for (const char *psz : { "plain.cab", "mszip.cab", "cp932.cab" }) {
        std::vector<ARCENTRY> aEntry;
        int iEnd = 99;
        ASSERT_TRUE(ReadWholeEntries(CAB_Reader, LoadFixture(psz), psz, &aEntry, &iEnd)) << psz;
        EXPECT_EQ(iEnd, ARC_NEXT_END) << psz;
        std::vector<std::pair<std::string, uint64_t>> aGot;
        for (const ARCENTRY &e : aEntry)
            aGot.push_back({ e.iNameKind == ARC_NAME_UTF8 ? std::string(e.szPath) : Cp932ToUtf8(e.szPath), e.qwSize });
        std::vector<std::pair<std::string, uint64_t>> aBsdtar = BsdtarListing("cab", psz);
        EXPECT_FALSE(aBsdtar.empty()) << psz;
        EXPECT_EQ(aGot, aBsdtar) << psz;
    }
}

// Names flagged UTF-8 are UTF-8 (gcab flags CP932 bytes too: those stay
// CP932), others CP932, whose 5C second bytes are no separators; MS-DOS
// dates, local, to two seconds.
TEST(ReaderCab, NamesAndDates)
{
    std::vector<ENTRY> aEntry;
    ASSERT_TRUE(ReadEntries(CAB_Reader, LoadFixture("plain.cab"), "plain.cab", &aEntry));
    EXPECT_EQ(aEntry, (std::vector<ENTRY>{
                          { "a.txt", 6, "2008/04/13 01:20:30" },
                          { "sub/deep/b.txt", 3000, "1985/06/01 00:00:02" },
                          { "日本語/ファイル.txt", 2, "2010/06/01 12:34:56" },
                          { "zero", 0, "2107/12/31 23:59:58" },
                      }));
    std::vector<ARCENTRY> aWhole;
    ASSERT_TRUE(ReadWholeEntries(CAB_Reader, LoadFixture("cp932.cab"), "cp932.cab", &aWhole));
    ASSERT_EQ(aWhole.size(), 1u);
    EXPECT_EQ(aWhole[0].iNameKind, ARC_NAME_CP932);
    EXPECT_STREQ(aWhole[0].szPath, "\x95\x5C\x8E\xA6/\x95\x5C.txt");
    Bytes abFlagged = LoadFixture("cp932.cab");
    abFlagged[44 + 14] = 0xA0;   // as gcab wrote it
    ASSERT_TRUE(ReadWholeEntries(CAB_Reader, abFlagged, "cp932.cab", &aWhole));
    ASSERT_EQ(aWhole.size(), 1u);
    EXPECT_EQ(aWhole[0].iNameKind, ARC_NAME_CP932);
    EXPECT_STREQ(aWhole[0].szPath, "\x95\x5C\x8E\xA6/\x95\x5C.txt");
}

// A cabinet of hand-made file records: the header, no folders, the records.
static Bytes Cabinet(uint32_t cFiles, const Bytes &abRecords, uint32_t dwFirst = 36)
{
    Bytes ab;
    PutText(ab, "MSCF");
    Put32(ab, 0);
    Put32(ab, 36 + (uint32_t)abRecords.size());
    Put32(ab, 0);
    Put32(ab, dwFirst);
    Put32(ab, 0);
    ab.push_back(3);
    ab.push_back(1);
    Put16(ab, 0);
    Put16(ab, cFiles);
    Put16(ab, 0);
    Put16(ab, 0);
    Put16(ab, 0);
    return Cat({ ab, abRecords });
}

static Bytes Record(const std::string &strName, uint32_t dwSize, uint16_t wAttr = 0x20, bool bNul = true)
{
    Bytes ab;
    Put32(ab, dwSize);
    Put32(ab, 0);
    Put16(ab, 0);
    Put16(ab, 0x2A8D);   // 2001-04-13
    Put16(ab, 0x0000);
    Put16(ab, wAttr);
    PutText(ab, strName);
    if (bNul)
        ab.push_back(0);
    return ab;
}

TEST(ReaderCab, TellsTheEndFromDamage)
{
    const Bytes abTwo = Cat({ Record("a", 1), Record("dir\\b", 2) });
    static const struct {
        const char *pszCase;
        Bytes ab;
        std::vector<std::pair<std::string, uint32_t>> aExpected;
        int iEnd;
    } aCase[] = {
        { "two records", Cabinet(2, abTwo), { { "a", 1 }, { "dir/b", 2 } }, ARC_NEXT_END },
        { "no records", Cabinet(0, {}), {}, ARC_NEXT_END },
        { "fewer records than counted", Cabinet(3, abTwo), { { "a", 1 }, { "dir/b", 2 } }, ARC_NEXT_DAMAGED },
        { "a name without its end", Cabinet(2, Cat({ Record("a", 1), Record("b", 2, 0x20, false) })), { { "a", 1 } },
          ARC_NEXT_DAMAGED },
        { "a name longer than a record holds", Cabinet(1, Record(std::string(300, 'n'), 1)), {}, ARC_NEXT_DAMAGED },
        { "records past the file", Cabinet(2, abTwo, 0xFFFFFFF0), {}, ARC_NEXT_DAMAGED },
        { "invalid UTF-8 flagged", Cabinet(1, Record("\xFF\xFE", 1, 0xA0)), { { "\xFF\xFE", 1 } }, ARC_NEXT_END },
        { "an empty name", Cabinet(1, Record("", 1)), { { "", 1 } }, ARC_NEXT_END },
    };
    for (const auto &c : aCase) {
        std::vector<ARCENTRY> aEntry;
        int iEnd = 99;
        ASSERT_TRUE(ReadWholeEntries(CAB_Reader, c.ab, "a.cab", &aEntry, &iEnd)) << c.pszCase;
        std::vector<std::pair<std::string, uint32_t>> aGot;
        for (const ARCENTRY &e : aEntry)
            aGot.push_back({ e.szPath, (uint32_t)e.qwSize });
        EXPECT_EQ(aGot, c.aExpected) << c.pszCase;
        EXPECT_EQ(iEnd, c.iEnd) << c.pszCase;
    }
}

// Not a cabinet: another signature, another major version, a cut header.
TEST(ReaderCab, RefusesWhatIsNoCabinet)
{
    std::vector<ARCENTRY> aEntry;
    Bytes ab = LoadFixture("plain.cab");
    Bytes abOther = ab;
    abOther[0] = 'N';
    EXPECT_FALSE(ReadWholeEntries(CAB_Reader, abOther, "a.cab", &aEntry));
    Bytes abVersion = ab;
    abVersion[25] = 2;
    EXPECT_FALSE(ReadWholeEntries(CAB_Reader, abVersion, "a.cab", &aEntry));
    EXPECT_FALSE(ReadWholeEntries(CAB_Reader, Bytes(ab.begin(), ab.begin() + 35), "a.cab", &aEntry));
}

// Cut anywhere: a start of the listing, ending on damage unless whole.
TEST(ReaderCab, CutCabinetsGiveAPrefix)
{
    for (const char *psz : { "plain.cab", "mszip.cab" }) {
        const Bytes ab = LoadFixture(psz);
        std::vector<ENTRY> aAll, aEntry;
        ASSERT_TRUE(ReadEntries(CAB_Reader, ab, psz, &aAll));
        for (size_t cb = 36; cb < ab.size(); cb++) {
            std::vector<ARCENTRY> aWhole;
            int iEnd = 99;
            ASSERT_TRUE(ReadWholeEntries(CAB_Reader, Bytes(ab.begin(), ab.begin() + cb), psz, &aWhole, &iEnd));
            ReadEntries(CAB_Reader, Bytes(ab.begin(), ab.begin() + cb), psz, &aEntry);
            EXPECT_TRUE(IsPrefix(aEntry, aAll)) << psz << " cut at " << cb;
            if (aEntry.size() < aAll.size()) {
                EXPECT_EQ(iEnd, ARC_NEXT_DAMAGED) << psz << " cut at " << cb;
            }
        }
    }
}

// Data of MSZIP and stored folders: each block inflated over the one before,
// the later files reached by decoding on (fixtures/cab and fixtures/nested,
// whose .zip is the one zip made); LZX is not read here, and a block cut
// short is damage.
TEST(ReaderCab, DataOfFiles)
{
    const Bytes abHello = { 'h', 'e', 'l', 'l', 'o', '\n' };
    for (const char *psz : { "plain.cab", "mszip.cab" }) {
        int cChecked = 0;
        for (const ENTRYDATA &d : EntryData(CAB_Reader, LoadFixture(psz), psz)) {
            EXPECT_EQ(d.iResult, ARC_DATA_OK) << psz << " " << d.strPath;
            if (d.strPath == "a.txt") {
                EXPECT_EQ(d.abData, abHello) << psz;
                cChecked++;
            }
            if (d.strPath == "sub/deep/b.txt") {
                EXPECT_EQ(d.abData, Bytes(3000, 'x')) << psz;
                cChecked++;
            }
        }
        EXPECT_EQ(cChecked, 2) << psz;
    }
    std::vector<ENTRYDATA> aZip = EntryData(ZIP_Reader, LoadFixtureOf("nested", "outer.zip"), "outer.zip");
    ASSERT_FALSE(aZip.empty());
    for (const char *psz : { "outer.cab", "stored.cab" }) {
        Bytes ab = LoadFixtureOf("nested", psz);
        std::vector<ENTRYDATA> a = EntryData(CAB_Reader, ab, psz);
        ASSERT_EQ(a.size(), 2u) << psz;
        EXPECT_EQ(a[0].strPath, "short.bin");
        EXPECT_EQ(a[0].abData.size(), 38893u);
        EXPECT_EQ(std::string(a[0].abData.end() - 10, a[0].abData.end()), "7999\n8000\n") << psz;
        EXPECT_EQ(a[1].strPath, "inner.zip");
        EXPECT_EQ(a[1].iResult, ARC_DATA_OK) << psz;
        EXPECT_EQ(a[1].abData, aZip[0].abData) << psz;

        Bytes abLzx = ab;
        abLzx[36 + 6] = 3;     // the one folder's compression, right after the header
        for (const ENTRYDATA &d : EntryData(CAB_Reader, abLzx, psz))
            EXPECT_EQ(d.iResult, ARC_DATA_UNREACHABLE) << psz;
        Bytes abCut(ab.begin(), ab.end() - 100);
        std::vector<ENTRYDATA> aCut = EntryData(CAB_Reader, abCut, psz);
        ASSERT_EQ(aCut.size(), 2u) << psz;
        EXPECT_EQ(aCut[1].iResult, ARC_DATA_DAMAGED) << psz;
    }
}
