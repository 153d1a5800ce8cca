// The built-in ISO 9660 reader over what xorriso made (fixtures/iso/make-iso.sh),
// checked against what bsdtar lists for the same images (bsdtar.txt), and
// over a hand-made image with a file of two extents, cut and damaged images.
#include "archive/reader.h"
#include "reader_support.h"

static Bytes LoadFixture(const char *pszName)
{
    return LoadFixtureOf("iso", pszName);
}

// bsdtar lists the root as "." and directories without their "/"; its order
// is its own: the paths are compared as sets.
TEST(ReaderIso, ListsWhatBsdtarLists)
{
    static const struct { const char *psz; size_t cEntries; } aFixture[] = {
        { "rock.iso", 7 }, { "joliet.iso", 7 }, { "plain.iso", 7 }, { "deep.iso", 13 }, { "level4.iso", 4 },
    };
    for (const auto &f : aFixture) {
        const char *psz = f.psz;
        std::vector<ARCENTRY> aEntry;
        int iEnd = 99;
        ASSERT_TRUE(ReadWholeEntries(ISO_Reader, LoadFixture(psz), psz, &aEntry, &iEnd)) << psz;
        EXPECT_EQ(iEnd, ARC_NEXT_END) << psz;
        std::vector<std::pair<std::string, uint64_t>> aGot, aBsdtar;
        for (const ARCENTRY &e : aEntry) {
            std::string strPath = e.szPath;
            if (e.bDirectory)
                strPath.pop_back();
            aGot.push_back({ strPath, e.bDirectory ? 2048 : e.qwSize });
        }
        for (const auto &line : BsdtarListing("iso", psz))
            if (line.first != ".")
                aBsdtar.push_back(line);
        std::sort(aGot.begin(), aGot.end());
        std::sort(aBsdtar.begin(), aBsdtar.end());
        EXPECT_EQ(aBsdtar.size(), f.cEntries) << psz;
        EXPECT_EQ(aGot, aBsdtar) << psz;
    }
}

// Names: Rock Ridge over Joliet (UTF-8 both), plain names without their
// version; times whole in UTC, 1975 too; directories, empty ones too.
TEST(ReaderIso, NativeEntries)
{
    std::vector<ARCENTRY> aEntry;
    ASSERT_TRUE(ReadWholeEntries(ISO_Reader, LoadFixture("rock.iso"), "rock.iso", &aEntry));
    static const struct { const char *pszPath; const char *pszUtc; } aExpected[] = {
        { "sub/empty/", "2009-02-13 23:31:30" },
        { "sub/b.txt", "1975-06-01 00:00:01" },
        { "a.txt", "2008-04-13 01:20:31" },
        { "MixedCase-Long-Name.text", "2010-06-01 12:34:57" },
        { "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E/\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB.txt", "2010-06-01 12:34:57" },
    };
    for (const auto &x : aExpected) {
        auto it = std::find_if(aEntry.begin(), aEntry.end(),
                               [&](const ARCENTRY &e) { return strcmp(e.szPath, x.pszPath) == 0; });
        ASSERT_NE(it, aEntry.end()) << x.pszPath;
        ASSERT_EQ(it->iTimeKind, ARC_TIME_UTC) << x.pszPath;
        FILETIME ft = { (DWORD)it->qwTime, (DWORD)(it->qwTime >> 32) };
        SYSTEMTIME st;
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
        char sz[32];
        snprintf(sz, sizeof(sz), "%04d-%02d-%02d %02d:%02d:%02d", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute,
                 st.wSecond);
        EXPECT_STREQ(sz, x.pszUtc) << x.pszPath;
    }
}

// genisoimage moves folders past 8 levels to rr_moved and leaves a CL
// record in their place: they are listed where they belong, rr_moved not.
// ISO 9660:1999 names are whole, ";" and all, and UTF-8 where valid.
TEST(ReaderIso, RelocatedFoldersAnd1999Names)
{
    static const struct { const char *pszFixture; const char *pszPath; int iNameKind; uint64_t qwSize; } aCase[] = {
        { "deep.iso", "a/b/c/d/e/f/g/h/", ARC_NAME_CP932, 0 },
        { "deep.iso", "a/b/c/d/e/f/g/h/i/nine.txt", ARC_NAME_CP932, 5 },
        { "deep.iso", "a/b/c/d/e/f/g/h/i/j/ten.txt", ARC_NAME_CP932, 4 },
        { "level4.iso", "ver;1.txt", ARC_NAME_CP932, 2 },
        { "level4.iso", "a.b.c", ARC_NAME_CP932, 5 },
        { "level4.iso", u8"日本語/ファイル.txt", ARC_NAME_UTF8, 2 },
    };
    for (const auto &c : aCase) {
        std::vector<ARCENTRY> aEntry;
        ASSERT_TRUE(ReadWholeEntries(ISO_Reader, LoadFixture(c.pszFixture), c.pszFixture, &aEntry));
        auto it = std::find_if(aEntry.begin(), aEntry.end(),
                               [&](const ARCENTRY &e) { return strcmp(e.szPath, c.pszPath) == 0; });
        ASSERT_NE(it, aEntry.end()) << c.pszPath;
        EXPECT_EQ(it->iNameKind, c.iNameKind) << c.pszPath;
        EXPECT_EQ(it->qwSize, c.qwSize) << c.pszPath;
        EXPECT_EQ(it->iTimeKind, ARC_TIME_UTC) << c.pszPath;
        for (const ARCENTRY &e : aEntry)
            EXPECT_NE(strncmp(e.szPath, "rr_moved", 8), 0) << e.szPath;
    }
}

// A CL record that points past the image, or at a block that holds no
// directory, is left out; what else the image holds is listed.
TEST(ReaderIso, BrokenChildLinksAreLeftOut)
{
    const Bytes abDeep = LoadFixture("deep.iso");
    static const uint8_t abCl[] = { 'C', 'L', 12, 1 };
    auto itCl = std::search(abDeep.begin(), abDeep.end(), abCl, abCl + sizeof(abCl));
    ASSERT_NE(itCl, abDeep.end());
    for (uint32_t dwBlock : { 0xFFFFFFu, 0u }) {
        Bytes ab = abDeep;
        size_t i = (size_t)(itCl - abDeep.begin()) + 4;
        for (int k = 0; k < 4; k++)
            ab[i + k] = (uint8_t)(dwBlock >> (8 * k));
        std::vector<ARCENTRY> aEntry;
        int iEnd = 99;
        ASSERT_TRUE(ReadWholeEntries(ISO_Reader, ab, "deep.iso", &aEntry, &iEnd)) << dwBlock;
        EXPECT_EQ(iEnd, ARC_NEXT_END) << dwBlock;
        std::vector<std::string> aPath;
        for (const ARCENTRY &e : aEntry)
            aPath.push_back(e.szPath);
        std::sort(aPath.begin(), aPath.end());
        EXPECT_EQ(aPath, (std::vector<std::string>{ "a/", "a/b/", "a/b/c/", "a/b/c/d/", "a/b/c/d/e/", "a/b/c/d/e/f/",
                                                    "a/b/c/d/e/f/g/", "top.txt" })) << dwBlock;
    }
}

// An image of 2048-byte sectors: 16 empty, the primary descriptor, the end,
// the root directory holding the given records.
static Bytes DirRecord(const std::string &strName, uint32_t dwBlock, uint32_t dwSize, uint8_t bFlags)
{
    Bytes ab;
    size_t cb = 33 + strName.size() + (strName.size() % 2 == 0 ? 1 : 0);
    ab.push_back((uint8_t)cb);
    ab.push_back(0);
    Put32(ab, dwBlock);
    Put32(ab, 0);
    Put32(ab, dwSize);
    Put32(ab, 0);
    for (uint8_t b : { 108, 4, 13, 1, 20, 30, 36 })   // 2008-04-13 01:20:30 +09:00
        ab.push_back(b);
    ab.push_back(bFlags);
    Put16(ab, 0);              // unit size, gap
    Put32(ab, 0x01000001);     // volume 1, both ways
    ab.push_back((uint8_t)strName.size());
    PutText(ab, strName);
    ab.resize(cb, 0);
    return ab;
}

static Bytes Image(const Bytes &abRootRecords)
{
    Bytes ab(16 * 2048, 0);
    Bytes abPvd(2048, 0);
    abPvd[0] = 1;
    memcpy(&abPvd[1], "CD001\x01", 6);
    abPvd[128] = 0x00;
    abPvd[129] = 0x08;
    Bytes abRoot = DirRecord(std::string(1, '\0'), 18, 2048, 2);
    memcpy(&abPvd[156], abRoot.data(), 34);
    Bytes abEnd(2048, 0);
    abEnd[0] = 0xFF;
    memcpy(&abEnd[1], "CD001\x01", 6);
    Bytes abDir = Cat({ DirRecord(std::string(1, '\0'), 18, 2048, 2), DirRecord(std::string(1, '\1'), 18, 2048, 2),
                        abRootRecords });
    abDir.resize(2048, 0);
    return Cat({ ab, abPvd, abEnd, abDir });
}

TEST(ReaderIso, FilesOfSeveralExtentsAreOneEntry)
{
    Bytes ab = Image(Cat({ DirRecord("BIG.BIN;1", 20, 0xFFFFF800, 0x80), DirRecord("BIG.BIN;1", 20, 0xFFFFF800, 0x80),
                           DirRecord("BIG.BIN;1", 20, 0x1000, 0), DirRecord("NEXT.;1", 20, 5, 0) }));
    std::vector<ARCENTRY> aEntry;
    int iEnd = 99;
    ASSERT_TRUE(ReadWholeEntries(ISO_Reader, ab, "a.iso", &aEntry, &iEnd));
    EXPECT_EQ(iEnd, ARC_NEXT_END);
    ASSERT_EQ(aEntry.size(), 2u);
    EXPECT_STREQ(aEntry[0].szPath, "BIG.BIN");
    EXPECT_EQ(aEntry[0].qwSize, 2ULL * 0xFFFFF800 + 0x1000);
    EXPECT_STREQ(aEntry[1].szPath, "NEXT");
    EXPECT_EQ(aEntry[1].qwSize, 5u);
    FILETIME ft = { (DWORD)aEntry[1].qwTime, (DWORD)(aEntry[1].qwTime >> 32) };
    SYSTEMTIME st;
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
    EXPECT_EQ(st.wHour * 100 + st.wMinute, 1620);   // 01:20 at +09:00 is 16:20 UTC the day before
    EXPECT_EQ(st.wDay, 12);
}

// A directory that points at itself or past the image; a cut image.
TEST(ReaderIso, HostileDirectoriesEnd)
{
    std::vector<ARCENTRY> aEntry;
    int iEnd = 99;
    ASSERT_TRUE(ReadWholeEntries(ISO_Reader, Image(DirRecord("LOOP", 18, 2048, 2)), "a.iso", &aEntry, &iEnd));
    ASSERT_EQ(aEntry.size(), 1u);
    EXPECT_STREQ(aEntry[0].szPath, "LOOP/");
    ASSERT_TRUE(ReadWholeEntries(ISO_Reader, Image(Cat({ DirRecord("FAR", 9999, 2048, 2), DirRecord("X.;1", 20, 1, 0) })),
                                 "a.iso", &aEntry, &iEnd));
    EXPECT_EQ(iEnd, ARC_NEXT_DAMAGED);
    EXPECT_EQ(aEntry.size(), 1u);
    const Bytes abRock = LoadFixture("rock.iso");
    for (size_t cb = 0; cb < abRock.size(); cb += 2048 / 4) {
        ReadWholeEntries(ISO_Reader, Bytes(abRock.begin(), abRock.begin() + cb), "a.iso", &aEntry);
        EXPECT_LE(aEntry.size(), 7u) << "cut at " << cb;
    }
}

// A file's data is its extents in order; one past the image is damaged, an
// interleaved one not read; the .zip xorriso put in an image is the one zip
// made (fixtures/nested).
TEST(ReaderIso, DataOfFiles)
{
    Bytes abInterleaved = DirRecord("MIXED.BIN;1", 19, 4, 0);
    abInterleaved[26] = 1;
    Bytes ab = Image(Cat({ DirRecord("TWO.BIN;1", 20, 2048, 0x80), DirRecord("TWO.BIN;1", 19, 3, 0),
                           DirRecord("PAST.BIN;1", 99, 10, 0), abInterleaved, DirRecord("EDGE.BIN;1", 20, 2049, 0) }));
    ab.resize(20 * 2048, 'B');
    ab.resize(21 * 2048, 'A');
    std::vector<ENTRYDATA> a = EntryData(ISO_Reader, ab, "a.iso");
    ASSERT_EQ(a.size(), 4u);
    EXPECT_EQ(a[0].strPath, "TWO.BIN");
    EXPECT_EQ(a[0].iResult, ARC_DATA_OK);
    Bytes abTwo(2048, 'A');
    abTwo.insert(abTwo.end(), 3, 'B');
    EXPECT_EQ(a[0].abData, abTwo);
    static const struct { const char *pszPath; int iResult; } aCase[] = {
        { "PAST.BIN", ARC_DATA_DAMAGED },
        { "MIXED.BIN", ARC_DATA_UNREACHABLE },
        { "EDGE.BIN", ARC_DATA_DAMAGED },     // one byte past the image's end
    };
    for (size_t i = 0; i < 3; i++) {
        EXPECT_EQ(a[i + 1].strPath, aCase[i].pszPath);
        EXPECT_EQ(a[i + 1].iResult, aCase[i].iResult) << aCase[i].pszPath;
    }

    std::vector<ENTRYDATA> aIso = EntryData(ISO_Reader, LoadFixtureOf("nested", "outer.iso"), "outer.iso");
    std::vector<ENTRYDATA> aZip = EntryData(ZIP_Reader, LoadFixtureOf("nested", "outer.zip"), "outer.zip");
    ASSERT_EQ(aIso.size(), 1u);
    ASSERT_FALSE(aZip.empty());
    EXPECT_EQ(aIso[0].strPath, "inner.zip");
    EXPECT_EQ(aIso[0].iResult, ARC_DATA_OK);
    EXPECT_EQ(aIso[0].abData, aZip[0].abData);
}
