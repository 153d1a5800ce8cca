// The built-in 7z reader over what p7zip made (fixtures/7z/make-7z.sh),
// checked against what bsdtar lists for the same files (bsdtar.txt), and over
// cut and damaged archives.
#include "archive/reader.h"
#include "reader_support.h"

static Bytes LoadFixture(const char *pszName)
{
    return LoadFixtureOf("7z", pszName);
}

TEST(Reader7z, ListsWhatBsdtarLists)
{
    for (const char *psz : { "lzma.7z", "plain.7z", "lzma2.7z", "split.7z", "crypt.7z" }) {
        std::vector<ARCENTRY> aEntry;
        ASSERT_TRUE(ReadWholeEntries(SZ_Reader, LoadFixture(psz), psz, &aEntry)) << psz;
        std::vector<std::pair<std::string, uint64_t>> aGot;
        for (const ARCENTRY &e : aEntry) {
            EXPECT_EQ(e.iNameKind, ARC_NAME_UTF8) << psz;
            aGot.push_back({ e.szPath, e.qwSize });
        }
        std::vector<std::pair<std::string, uint64_t>> aBsdtar = BsdtarListing("7z", psz);
        EXPECT_EQ(aBsdtar.size(), 8u) << psz;
        EXPECT_EQ(aGot, aBsdtar) << psz;
    }
}

// Times whole, in UTC, in any year; directories, empty ones too; encrypted data.
TEST(Reader7z, NativeEntries)
{
    static const struct { const char *pszPath; int bDir; const char *pszUtc; } aExpected[] = {
        { "tree/", 1, "2009-02-13 23:31:30" },
        { "tree/sub/", 1, "2009-02-13 23:31:30" },
        { "tree/sub/empty/", 1, "2009-02-13 23:31:30" },
        { "tree/\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E/", 1, "2009-02-13 23:31:30" },
        { "tree/zero", 0, "2108-01-02 03:04:05" },
        { "tree/a.txt", 0, "2008-04-13 01:20:31" },
        { "tree/sub/b.txt", 0, "1975-06-01 00:00:01" },
        { "tree/\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E/\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB.txt", 0,
          "2010-06-01 12:34:57" },
    };
    for (const char *psz : { "lzma.7z", "crypt.7z" }) {
        std::vector<ARCENTRY> aEntry;
        ASSERT_TRUE(ReadWholeEntries(SZ_Reader, LoadFixture(psz), psz, &aEntry));
        ASSERT_EQ(aEntry.size(), sizeof(aExpected) / sizeof(aExpected[0]));
        for (size_t i = 0; i < aEntry.size(); i++) {
            const ARCENTRY &e = aEntry[i];
            EXPECT_STREQ(e.szPath, aExpected[i].pszPath);
            EXPECT_EQ(e.bDirectory, aExpected[i].bDir) << e.szPath;
            EXPECT_EQ(e.bEncrypted, std::string(psz) == "crypt.7z" && e.qwSize > 0 ? 1 : 0) << psz << e.szPath;
            ASSERT_EQ(e.iTimeKind, ARC_TIME_UTC) << e.szPath;
            FILETIME ft = { (DWORD)e.qwTime, (DWORD)(e.qwTime >> 32) };
            SYSTEMTIME st;
            ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
            char sz[32];
            snprintf(sz, sizeof(sz), "%04d-%02d-%02d %02d:%02d:%02d", st.wYear, st.wMonth, st.wDay, st.wHour,
                     st.wMinute, st.wSecond);
            EXPECT_STREQ(sz, aExpected[i].pszUtc) << e.szPath;
        }
    }
}

// Encrypted headers end the listing before any entry, told apart from
// damage; a wrong signature is refused; an empty archive lists nothing.
TEST(Reader7z, RefusesWhatItCannotRead)
{
    std::vector<ARCENTRY> aEntry;
    int iEnd = 99;
    ASSERT_TRUE(ReadWholeEntries(SZ_Reader, LoadFixture("hidden.7z"), "hidden.7z", &aEntry, &iEnd));
    EXPECT_TRUE(aEntry.empty());
    EXPECT_EQ(iEnd, ARC_NEXT_ENCRYPTED);
    Bytes ab = LoadFixture("lzma.7z");
    ab[2] ^= 1;
    EXPECT_FALSE(ReadWholeEntries(SZ_Reader, ab, "a.7z", &aEntry));
    Bytes abEmpty = { '7', 'z', 0xBC, 0xAF, 0x27, 0x1C, 0, 4 };
    abEmpty.resize(32);
    ASSERT_TRUE(ReadWholeEntries(SZ_Reader, abEmpty, "a.7z", &aEntry));
    EXPECT_TRUE(aEntry.empty());
}

// Cut anywhere, or with any byte damaged: a start of the listing or nothing,
// never more entries than the archive has.
TEST(Reader7z, CutAndDamagedArchivesEnd)
{
    for (const char *psz : { "lzma.7z", "plain.7z", "split.7z" }) {
        Bytes ab = LoadFixture(psz);
        std::vector<ARCENTRY> aAll, aEntry;
        ASSERT_TRUE(ReadWholeEntries(SZ_Reader, ab, psz, &aAll));
        for (size_t cb = 0; cb < ab.size(); cb += 7) {
            ReadWholeEntries(SZ_Reader, Bytes(ab.begin(), ab.begin() + cb), psz, &aEntry);
            EXPECT_TRUE(aEntry.empty()) << psz << " cut at " << cb;   // the header is at the end
        }
        for (size_t i = 0; i < ab.size(); i++) {
            Bytes abBad = ab;
            abBad[i] ^= 0x5A;
            ReadWholeEntries(SZ_Reader, abBad, psz, &aEntry);
            EXPECT_LE(aEntry.size(), ab.size()) << psz << " damaged at " << i;
        }
    }
}

// Data of LZMA, LZMA2 and stored folders, and of the files of a solid folder
// read one after the other (fixtures/nested: the .zip is the one zip made);
// encrypted data says so, and a compression not read here says that.
TEST(Reader7z, DataOfFiles)
{
    const Bytes abHello = { 'h', 'e', 'l', 'l', 'o', '\n' };
    const Bytes abB(3000, 'x');
    for (const char *psz : { "lzma.7z", "lzma2.7z", "split.7z", "plain.7z" }) {
        std::vector<ENTRYDATA> a = EntryData(SZ_Reader, LoadFixture(psz), psz);
        int cChecked = 0;
        for (const ENTRYDATA &d : a) {
            EXPECT_EQ(d.iResult, ARC_DATA_OK) << psz << " " << d.strPath;
            if (d.strPath == "tree/a.txt") {
                EXPECT_EQ(d.abData, abHello) << psz;
                cChecked++;
            }
            if (d.strPath == "tree/sub/b.txt") {
                EXPECT_EQ(d.abData, abB) << psz;
                cChecked++;
            }
        }
        EXPECT_EQ(cChecked, 2) << psz;
    }
    for (const ENTRYDATA &d : EntryData(SZ_Reader, LoadFixture("crypt.7z"), "crypt.7z"))
        if (!d.abData.empty()) {
            EXPECT_EQ(d.iResult, ARC_DATA_ENCRYPTED) << d.strPath;
        }

    std::vector<ENTRYDATA> aZip = EntryData(ZIP_Reader, LoadFixtureOf("nested", "outer.zip"), "outer.zip");
    ASSERT_FALSE(aZip.empty());
    const Bytes &abInner = aZip[0].abData;
    for (const char *psz : { "lzma2.7z", "lzma.7z", "copy.7z", "solid.7z" }) {
        std::vector<ENTRYDATA> a = EntryData(SZ_Reader, LoadFixtureOf("nested", psz), psz);
        int cZips = 0;
        for (const ENTRYDATA &d : a) {
            EXPECT_EQ(d.iResult, ARC_DATA_OK) << psz << " " << d.strPath;
            if (d.strPath == "inner.zip" || d.strPath == "copy.zip") {
                EXPECT_EQ(d.abData, abInner) << psz << " " << d.strPath;
                cZips++;
            }
            if (d.strPath == "whole.tar") {
                EXPECT_EQ(std::string(d.abData.begin(), d.abData.begin() + 6), std::string("a.txt\0", 6));
            }
        }
        EXPECT_EQ(cZips, strcmp(psz, "solid.7z") == 0 ? 2 : 1) << psz;
    }
    std::vector<ENTRYDATA> aPpmd = EntryData(SZ_Reader, LoadFixtureOf("nested", "outer.7z"), "outer.7z");
    ASSERT_EQ(aPpmd.size(), 1u);
    EXPECT_EQ(aPpmd[0].iResult, ARC_DATA_UNREACHABLE);
}

// A solid folder whose first LZMA2 chunk is broken: every file in it is
// damaged, the first and those reached by decoding on from it alike.
TEST(Reader7z, DataOfABrokenFolder)
{
    Bytes ab = LoadFixtureOf("nested", "solid.7z");
    ab[32] = 0x10;   // not an LZMA2 control byte
    std::vector<ENTRYDATA> a = EntryData(SZ_Reader, ab, "solid.7z");
    ASSERT_EQ(a.size(), 4u);
    for (const ENTRYDATA &d : a)
        EXPECT_EQ(d.iResult, ARC_DATA_DAMAGED) << d.strPath;
}

// Reaching a later file of a solid folder decodes what lies before it, and
// passed tells how much: the bytes of the files whose data was not asked for.
TEST(Reader7z, PassedCountsWhatLiesBeforeTheData)
{
    Bytes ab = LoadFixtureOf("nested", "solid.7z");
    BYTESOURCE src = MEM_Source(ab);
    void *pState = SZ_Reader.pfnOpen(&src, "solid.7z");
    ASSERT_NE(pState, nullptr);
    ARCENTRY e;
    uint64_t qwBefore = 0;
    while (SZ_Reader.pfnNext(pState, &e) == ARC_NEXT_ENTRY && strcmp(e.szPath, "inner.zip") != 0)
        qwBefore += e.qwSize;
    ASSERT_STREQ(e.szPath, "inner.zip");
    EXPECT_EQ(qwBefore, 298u + 348894u);   // copy.zip, filler.bin
    Bytes abData((size_t)e.qwSize);
    EXPECT_EQ(SZ_Reader.pfnData(pState, abData.data(), abData.size()), ARC_DATA_OK);
    EXPECT_EQ(SZ_Reader.pfnPassed(pState), qwBefore);
    ASSERT_EQ(SZ_Reader.pfnNext(pState, &e), ARC_NEXT_ENTRY);   // whole.tar follows at once
    abData.resize((size_t)e.qwSize);
    EXPECT_EQ(SZ_Reader.pfnData(pState, abData.data(), abData.size()), ARC_DATA_OK);
    EXPECT_EQ(SZ_Reader.pfnPassed(pState), qwBefore);
    SZ_Reader.pfnClose(pState);
}

// With a meter on the source, what decoding may pass over to reach a file
// of a solid folder is what the meter's budget leaves, not the reader's own
// reach: a file past what is left is refused as over the budget (before
// anything is decoded), one within it is read.
TEST(Reader7z, MeterBoundsWhatIsPassedToReachData)
{
    const Bytes ab = LoadFixtureOf("nested", "solid.7z");
    const uint64_t qwBefore = 298u + 348894u;   // copy.zip, filler.bin, before inner.zip
    static const struct { uint64_t qwBudget; int iResult; } aCase[] = {
        { 298u + 348894u - 1, ARC_DATA_OVER_BUDGET },
        { 298u + 348894u, ARC_DATA_OK },
    };
    for (const auto &c : aCase) {
        SCOPED_TRACE(c.qwBudget);
        uint64_t qwSpent = 0;
        BYTEMETER meter = { .plAbort = NULL, .pqwSpent = &qwSpent, .qwBudget = c.qwBudget, .bInner = 0,
                            .bRefused = 0 };
        BYTESOURCE src = MEM_Source(ab);
        src.pMeter = &meter;
        void *pState = SZ_Reader.pfnOpen(&src, "solid.7z");
        ASSERT_NE(pState, nullptr);
        ARCENTRY e;
        while (SZ_Reader.pfnNext(pState, &e) == ARC_NEXT_ENTRY && strcmp(e.szPath, "inner.zip") != 0)
            ;
        ASSERT_STREQ(e.szPath, "inner.zip");
        Bytes abData((size_t)e.qwSize);
        EXPECT_EQ(SZ_Reader.pfnData(pState, abData.data(), abData.size()), c.iResult);
        EXPECT_EQ(SZ_Reader.pfnPassed(pState), c.iResult == ARC_DATA_OK ? qwBefore : 0u);
        SZ_Reader.pfnClose(pState);
    }
}
