// The built-in LZH reader over fixtures made by jlha and by hand (see
// fixtures/lzh/make-lzh.sh) and over hand-built hostile headers. Runs with
// TZ=Asia/Tokyo: level 2 and 3 headers hold UTC.
#include "reader_support.h"
#include "archive/reader_util.h"

typedef std::vector<std::pair<uint8_t, std::string>> Exts;

static std::vector<ENTRY> ReadAll(const Bytes &ab)
{
    std::vector<ENTRY> aEntry;
    ReadEntries(LZH_Reader, ab, "test.lzh", &aEntry);
    return aEntry;
}

static Bytes LoadFixture(const char *pszName)
{
    return LoadFixtureOf("lzh", pszName);
}

// --- Archives as `lhasa v` lists them (fixtures/lzh/listings.txt), with the
// times the fixture script gave the files. lhasa is not lead-byte aware and
// shows 表示/表.txt (95 5C 8E A6, 95 5C) as ?/??/?/.txt; it also lower-cases
// the all-capital MS-DOS name DOC\README.TXT, which is kept as stored here.

// jlha writes the local MS-DOS time at levels 0 and 1 (made under Tokyo time)
// and UTC at level 2: all three list the same.
static const std::vector<ENTRY> aJlha = {
    { "a.txt", 6, "2008/04/13 10:20:30" },
    { "sub/", 0, "2008/04/13 10:20:30" },
    { "sub/b.bin", 1000, "2008/04/13 10:20:30" },
    { "表示/", 0, "2008/04/13 10:20:30" },
    { "表示/表.txt", 3, "2008/04/13 10:20:30" },
};

TEST(LzhReader, ListsArchivesOfJlhaAtEachLevel)
{
    for (const char *pszFixture : { "jlha-l0.lzh", "jlha-l1.lzh", "jlha-l2.lzh" })
        EXPECT_EQ(ReadAll(LoadFixture(pszFixture)), aJlha) << pszFixture;
}

TEST(LzhReader, ListsHandMadeHeaders)
{
    const std::vector<ENTRY> aExpected = {
        { "DOC/README.TXT", 5, "2001/02/03 04:05:06" },    // level 0, -lzs-, "\" separator
        { "表/表.txt", 2, "2001/02/03 04:05:08" },         // level 0, 95 5C 5C 95 5C ...
        { "unix.txt", 4, "2008/04/13 10:20:30" },          // level 1: the Unix time extension wins
        { "ext/dir/long-name-from-extension.txt", 4, "2002/03/04 05:06:08" },  // level 1, name and directory extensions
        { "big.bin", 7, "2008/04/13 10:20:30" },           // level 2, 64-bit sizes: 4294967303
        { "epoch.txt", 4, "1970/01/01 09:00:00" },         // level 2, Unix time 0, whole
        { "lv3/level3.txt", 5, "2010/01/01 09:00:00" },    // level 3
        { "empty/", 0, "2010/01/01 09:00:00" },            // -lhd- named by the directory extension alone
    };
    EXPECT_EQ(ReadAll(LoadFixture("handmade.lzh")), aExpected);
}

// --- Builders of headers for the hostile cases.

static void Set16(Bytes &ab, size_t i, uint32_t w)
{
    ab[i] = (uint8_t)w;
    ab[i + 1] = (uint8_t)(w >> 8);
}

static void FixChecksum(Bytes &ab)
{
    uint8_t bSum = 0;
    for (size_t i = 2; i < 2 + (size_t)ab[0]; i++)
        bSum = (uint8_t)(bSum + ab[i]);
    ab[1] = bSum;
}

static const uint32_t dwStamp2008 = 0x38216000;     // MS-DOS 2008-01-01 12:00:00
static const uint32_t dwUnix2008 = 1199156400;      // 2008-01-01 12:00:00 in Tokyo

// Extended headers, each followed by the size of the next; the first one's size in *pcbFirst.
static Bytes Chain(const Exts &aExt, size_t cbSizeField, uint32_t *pcbFirst)
{
    Bytes ab;
    *pcbFirst = aExt.empty() ? 0 : (uint32_t)(1 + aExt[0].second.size() + cbSizeField);
    for (size_t i = 0; i < aExt.size(); i++) {
        ab.push_back(aExt[i].first);
        PutText(ab, aExt[i].second);
        uint32_t cbNext = i + 1 < aExt.size() ? (uint32_t)(1 + aExt[i + 1].second.size() + cbSizeField) : 0;
        if (cbSizeField == 4)
            Put32(ab, cbNext);
        else
            Put16(ab, cbNext);
    }
    return ab;
}

static Bytes Level01(int iLevel, const char *pszMethod, const std::string &strName, const Exts &aExt, uint32_t cbData)
{
    uint32_t cbFirst;
    Bytes abChain = Chain(aExt, 2, &cbFirst);
    Bytes ab = { 0, 0 };
    PutText(ab, pszMethod);
    Put32(ab, iLevel == 1 ? (uint32_t)abChain.size() + cbData : cbData);
    Put32(ab, cbData);
    Put32(ab, dwStamp2008);
    ab.push_back(0x20);
    ab.push_back((uint8_t)iLevel);
    ab.push_back((uint8_t)strName.size());
    PutText(ab, strName);
    Put16(ab, 0);
    if (iLevel == 1) {
        ab.push_back('M');
        Put16(ab, cbFirst);
    }
    ab[0] = (uint8_t)(ab.size() - 2);
    FixChecksum(ab);
    ab.insert(ab.end(), abChain.begin(), abChain.end());
    ab.insert(ab.end(), cbData, 0);
    return ab;
}

static Bytes Level0(const char *pszMethod, const std::string &strName)
{
    return Level01(0, pszMethod, strName, {}, 0);
}

// A level 2 or 3 header without its data.
static Bytes Level23(int iLevel, const char *pszMethod, const Exts &aExt, uint32_t dwPacked, uint32_t dwOriginal)
{
    uint32_t cbFirst;
    Bytes abChain = Chain(aExt, iLevel == 3 ? 4 : 2, &cbFirst);
    size_t cbBase = iLevel == 3 ? 32 : 26;
    Bytes ab;
    Put16(ab, iLevel == 3 ? 4 : (uint32_t)(cbBase + abChain.size()));
    PutText(ab, pszMethod);
    Put32(ab, dwPacked);
    Put32(ab, dwOriginal);
    Put32(ab, dwUnix2008);
    ab.push_back(0x20);
    ab.push_back((uint8_t)iLevel);
    Put16(ab, 0);
    ab.push_back('U');
    if (iLevel == 3) {
        Put32(ab, (uint32_t)(cbBase + abChain.size()));
        Put32(ab, cbFirst);
    } else {
        Put16(ab, cbFirst);
    }
    ab.insert(ab.end(), abChain.begin(), abChain.end());
    return ab;
}

static Bytes Level2(const Exts &aExt, uint32_t dwOriginal = 1)
{
    Bytes ab = Level23(2, "-lh5-", aExt, 1, dwOriginal);
    ab.push_back('D');
    return ab;
}

static std::string Sizes64(uint64_t qwPacked, uint64_t qwOriginal)
{
    Bytes ab;
    Put64(ab, qwPacked);
    Put64(ab, qwOriginal);
    return std::string(ab.begin(), ab.end());
}

static std::vector<HOSTILE> HostileCases()
{
    const Bytes abX = Level2({ { 1, "x" } }), abY = Level2({ { 1, "y" } });
    Bytes abBadSum = Level0("-lh5-", "x");
    abBadSum[1]++;
    Bytes abLongName = Level0("-lh5-", "x");
    abLongName[21] = 200;
    FixChecksum(abLongName);
    Bytes abShort0 = Level0("-lh5-", "x");
    abShort0[0] = 10;
    FixChecksum(abShort0);
    Bytes abChainPastSkip = Level01(1, "-lh5-", "", { { 1, "name" } }, 0);
    Set16(abChainPastSkip, 7, 2);
    FixChecksum(abChainPastSkip);
    Bytes abExtOf2 = Level01(1, "-lh5-", "x", {}, 0);
    Set16(abExtOf2, abExtOf2[0], 2);
    FixChecksum(abExtOf2);
    Bytes abSmall2 = abX, abHuge2 = abX, abExtPast2 = abX, abLevel4 = abX;
    Set16(abSmall2, 0, 20);
    Set16(abHuge2, 0, 0xFFF0);
    Set16(abExtPast2, 24, 100);
    abLevel4[20] = 4;
    Bytes abWord2 = Level23(3, "-lh5-", { { 1, "x" } }, 0, 1);
    abWord2[0] = 2;
    Exts aEmpties(50, { 0x7E, "" });
    aEmpties.push_back({ 1, "x" });
    return {
        { "a checksum off by one", abBadSum, {} },
        { "a name longer than its header", abLongName, {} },
        { "a header too short for its fixed fields", abShort0, {} },
        { "a level 1 extension chain longer than the skip size", abChainPastSkip, {} },
        { "a level 1 extended header of 2 bytes", abExtOf2, {} },
        { "a level 2 header size below its fixed fields", abSmall2, {} },
        { "a level 2 header size past the file", abHuge2, {} },
        { "a level 2 extended header past the header", abExtPast2, {} },
        { "a level 3 word size of 2", abWord2, {} },
        { "an unknown level 4", abLevel4, {} },
        { "fewer bytes than a header", Bytes(15, 'J'), {} },
        { "a compressed size past the file, then a header",
          Cat({ Level23(2, "-lh5-", { { 1, "x" } }, 0xFFFFFFFF, 1), abY }), { { "x", 1 } } },
        { "a 64-bit compressed size that would wrap the offset",
          Cat({ Level23(2, "-lh5-", { { 1, "x" }, { 0x42, Sizes64(0xFFFFFFFFFFFFFFF0ULL, 9) } }, 0, 1), abY }), { { "x", 9 } } },
        { "two headers and then junk", Cat({ abX, abY, Bytes(30, 'J') }), { { "x", 1 }, { "y", 1 } } },
        { "no end marker", abX, { { "x", 1 } } },
        { "the end marker before another header", Cat({ abX, Bytes(1, 0), abY }), { { "x", 1 } } },
        { "empty extended headers up to the header's end", Level2(aEmpties), { { "x", 1 } } },
        { "a NUL byte in the name", Level2({ { 1, std::string("ab\0cd", 5) } }), { { "ab", 1 } } },
        { "a directory without a closing separator", Level2({ { 2, "d" }, { 1, "n" } }), { { "d/n", 1 } } },
        { "FF separators in a level 0 name", Level0("-lh5-", "a\xFF" "b"), { { "a/b", 0 } } },
        { "a level 0 directory", Level0("-lhd-", "DIR"), { { "DIR/", 0 } } },
    };
}

TEST(LzhReader, EndsHostileHeadersWithWhatWasRead)
{
    ExpectHostileCases(LZH_Reader, "test.lzh", HostileCases());
}

TEST(LzhReader, TruncatedArchivesGiveAPrefixOfTheEntries)
{
    for (const char *pszFixture : { "handmade.lzh", "jlha-l1.lzh" }) {
        const Bytes abWhole = LoadFixture(pszFixture);
        const std::vector<ENTRY> aWhole = ReadAll(abWhole);
        ASSERT_FALSE(aWhole.empty()) << pszFixture;
        for (size_t cb = 0; cb < abWhole.size(); cb++) {
            const Bytes ab(abWhole.begin(), abWhole.begin() + cb);
            EXPECT_TRUE(IsPrefix(ReadAll(ab), aWhole)) << pszFixture << " cut at " << cb;
        }
    }
}

// Headers made on Unix (OS id 'U') may hold the system's UTF-8 names: valid
// UTF-8 with a non-ASCII character is converted there, and only there.
static Bytes WithOsId(const std::string &strName, int iLevel, uint8_t bOsId)
{
    if (iLevel == 2) {
        Bytes ab = Level2({ { 1, strName } });
        ab[23] = bOsId;
        return ab;
    }
    Bytes ab = Level01(1, "-lh5-", strName, {}, 0);
    ab[24 + strName.size()] = bOsId;
    FixChecksum(ab);
    return ab;
}

TEST(LzhReader, UnixHeadersMayHoldUtf8Names)
{
    const std::string strUtf8 = "\xE6\x97\xA5\xE6\x9C\xAC/\xE8\xAA\x9E" ".txt";
    const std::string strCp932 = "\x83\x5C\x83\x74\x83\x67/\x95\x5C" ".txt";    // ソフト/表.txt
    static const struct { const char *pszCase; int iLevel; uint8_t bOsId; bool bUtf8; const char *pszExpected; } aCase[] = {
        { "level 2 from Unix, UTF-8", 2, 'U', true, "日本/語.txt" },
        { "level 2 from Unix, CP932", 2, 'U', false, "ソフト/表.txt" },
        { "level 2 from MS-DOS, UTF-8 bytes", 2, 'M', true, "\xE6\x97\xA5\xE6\x9C\xAC/\xE8\xAA\x9E" ".txt" },
        { "level 1 from Unix, UTF-8", 1, 'U', true, "日本/語.txt" },
        { "level 1 from MS-DOS, UTF-8 bytes", 1, 'M', true, "\xE6\x97\xA5\xE6\x9C\xAC/\xE8\xAA\x9E" ".txt" },
    };
    for (const auto &c : aCase) {
        const std::string &strName = c.bUtf8 ? strUtf8 : strCp932;
        std::vector<ENTRY> aEntry = ReadAll(WithOsId(strName, c.iLevel, c.bOsId));
        ASSERT_EQ(aEntry.size(), 1u) << c.pszCase;
        EXPECT_EQ(aEntry[0].strPath, c.pszExpected) << c.pszCase;
    }
}

// A path longer than the record is cut on a character boundary; a directory keeps its "/".
TEST(LzhReader, CutsLongPathsOnCharacterBoundaries)
{
    std::string strKanji;
    for (int i = 0; i < 300; i++)
        strKanji += "表";
    std::vector<ENTRY> aFile = ReadAll(Level2({ { 1, "ab" + strKanji } }));
    std::vector<ENTRY> aDir = ReadAll(Cat({ Level23(2, "-lhd-", { { 2, strKanji + "\xFF" } }, 0, 0) }));
    ASSERT_EQ(aFile.size(), 1u);
    ASSERT_EQ(aDir.size(), 1u);
    EXPECT_EQ(aFile[0].strPath, "ab" + strKanji.substr(0, 530));  // 532 bytes: one more character would pass 533
    EXPECT_EQ(aDir[0].strPath, strKanji.substr(0, 532) + "/");
}

// --- Entries beyond the archiver record: whole sizes, UTF-8 paths, links.

static std::vector<WHOLE> ReadWhole(const Bytes &ab)
{
    return WholeEntries(LZH_Reader, ab, "test.lzh");
}

static std::string Utf16(std::initializer_list<uint16_t> aUnit)
{
    Bytes ab;
    for (uint16_t w : aUnit)
        Put16(ab, w);
    return std::string(ab.begin(), ab.end());
}

static std::string Mode(uint16_t wMode)
{
    Bytes ab;
    Put16(ab, wMode);
    return std::string(ab.begin(), ab.end());
}

// A level 0 header with the Unix extension after the CRC: OS id, version,
// time, mode, uid and gid.
static Bytes Level0Unix(const char *pszMethod, const std::string &strName, uint16_t wMode,
                        uint32_t dwUnixTime = dwUnix2008)
{
    Bytes ab = Level0(pszMethod, strName);
    Bytes abExt = { 'U', 0 };
    Put32(abExt, dwUnixTime);
    Put16(abExt, wMode);
    Put32(abExt, 0);
    ab.insert(ab.end(), abExt.begin(), abExt.end());
    ab[0] = (uint8_t)(ab.size() - 2);
    FixChecksum(ab);
    return ab;
}

TEST(LzhReader, SizesPastFourGigabytesAreWhole)
{
    std::vector<WHOLE> a = ReadWhole(LoadFixture("handmade.lzh"));
    ASSERT_EQ(a.size(), 8u);
    EXPECT_EQ(a[4], (WHOLE{ "big.bin", "", 4294967303ULL }));
    EXPECT_EQ(a[0].qwSize, 5u);
}

// lha on Unix stores a link as a directory entry named "name|target" (its
// target may hold "/", which then split the name fields), with the Unix mode
// of a link; lhasa lists such an entry as the link name. Without a mode the
// "|" tells; a mode of a directory keeps the entry a directory.
TEST(LzhReader, SymbolicLinksAreFilesNamedBeforeTheBar)
{
    static const uint16_t wLink = 0120777, wDir = 040755;
    static const struct { const char *pszCase; Bytes ab; WHOLE expected; } aCase[] = {
        { "level 2, Unix mode of a link, target with components",
          Level23(2, "-lhd-", { { 2, "d\xFF" "link|..\xFF" "target\xFF" }, { 1, "x" }, { 0x50, Mode(wLink) } }, 0, 0),
          { "d/link", "", 0 } },
        { "level 2, no Unix mode", Level23(2, "-lhd-", { { 2, "e\xFF" }, { 1, "nolink|t" } }, 0, 0), { "e/nolink", "", 0 } },
        { "level 2, Unix mode of a directory", Level23(2, "-lhd-", { { 1, "a|b" }, { 0x50, Mode(wDir) } }, 0, 0),
          { "a|b/", "", 0 } },
        { "level 1, Unix mode in an extended header",
          Level01(1, "-lhd-", "", { { 1, "one|two" }, { 0x50, Mode(wLink) } }, 0), { "one", "", 0 } },
        { "level 0, Unix extension after the CRC", Level0Unix("-lhd-", "zero|target", wLink), { "zero", "", 0 } },
        { "level 0, Unix extension of a file", Level0Unix("-lh0-", "plain|bar", 0100644), { "plain|bar", "", 0 } },
        // ポ is 83 7C: the second byte is no bar.
        { "CP932 directory whose second byte is 7C", Level0("-lhd-", "\x83\x7C"), { "ポ/", "", 0 } },
        // あ is E3 81 82, whose last byte would pass for a CP932 lead byte.
        { "UTF-8 link name from Unix",
          Level23(2, "-lhd-", { { 1, "\xE3\x81\x82|\xE8\xAA\x9E" }, { 0x50, Mode(wLink) } }, 0, 0),
          { "あ", "\xE3\x81\x82", 0 } },
    };
    for (const auto &c : aCase)
        EXPECT_EQ(ReadWhole(c.ab), std::vector<WHOLE>{ c.expected }) << c.pszCase;
}

// As lha and lhasa do, the Unix time of a level 0 header from Unix wins over
// its MS-DOS time, as the Unix time extension of level 1 does.
TEST(LzhReader, Level0UnixExtensionGivesTheTime)
{
    std::vector<ENTRY> aEntry = ReadAll(Level0Unix("-lh0-", "t.txt", 0100644, dwUnix2008 + 86400 + 2));
    EXPECT_EQ(aEntry, (std::vector<ENTRY>{ { "t.txt", 0, "2008/01/02 12:00:02" } }));
}

TEST(LzhReader, Utf16ToUtf8)
{
    static const struct { const char *pszCase; std::string strUtf16; std::string strUtf8; } aCase[] = {
        { "ASCII and kanji", Utf16({ 'a', 0x8868 }), "a\xE8\xA1\xA8" },
        { "two bytes", Utf16({ 0x00FC }), "\xC3\xBC" },
        { "a surrogate pair", Utf16({ 0xD83D, 0xDE00 }), "\xF0\x9F\x98\x80" },
        { "a lone high surrogate", Utf16({ 0xD83D, 'x' }), "\xEF\xBF\xBD" "x" },
        { "a lone low surrogate", Utf16({ 0xDE00 }), "\xEF\xBF\xBD" },
        { "a high surrogate at the end", Utf16({ 'x', 0xD83D }), "x\xEF\xBF\xBD" },
        { "a NUL ends the text", Utf16({ 'a', 0, 'b' }), "a" },
        { "an odd byte at the end", Utf16({ 'a' }) + "b", "a" },
    };
    for (const auto &c : aCase)
        EXPECT_EQ(RDR_Utf16ToUtf8((const uint8_t *)c.strUtf16.data(), c.strUtf16.size()), c.strUtf8) << c.pszCase;
}

// Windows tools write the names in UTF-16 (0x44, 0x45; FFFF between
// directory components) beside CP932 stand-ins in 0x01 and 0x02.
TEST(LzhReader, Utf16NamesWinOverTheByteFields)
{
    const std::string strNihon = Utf16({ 0x65E5, 0x672C, '.', 't', 'x', 't' });     // 日本.txt
    const std::string strHyouji = Utf16({ 0x8868, 0x793A, 0xFFFF });                // 表示 + separator
    const std::string strMei = Utf16({ 0x540D, '.', 't', 'x', 't' });               // 名.txt
    static const struct { const char *pszCase; Exts aExt; WHOLE expected; } aCase[] = {
        { "name and directory in UTF-16",
          { { 1, "????.txt" }, { 2, "??\xFF" }, { 0x44, strNihon }, { 0x45, strHyouji } },
          { "表示/日本.txt", "\xE8\xA1\xA8\xE7\xA4\xBA/\xE6\x97\xA5\xE6\x9C\xAC.txt", 1 } },
        { "a UTF-16 directory with a backslash", { { 1, "x.txt" }, { 0x45, Utf16({ 'a', '\\', 'b', 0xFFFF }) } },
          { "a/b/x.txt", "a/b/x.txt", 1 } },
        { "a UTF-16 name in an ASCII directory", { { 2, "docs\xFF" }, { 0x44, strMei } },
          { "docs/名.txt", "docs/\xE5\x90\x8D.txt", 1 } },
        // 表 is 95 5C: its second byte is no separator.
        { "a UTF-16 name in a CP932 directory", { { 2, "表\\" }, { 0x44, strMei } }, { "表/名.txt", "", 1 } },
        { "an empty UTF-16 name is passed over", { { 1, "kept.txt" }, { 0x44, "" } }, { "kept.txt", "", 1 } },
    };
    for (const auto &c : aCase) {
        Bytes ab = Level2(c.aExt);
        ab[23] = 'W';
        EXPECT_EQ(ReadWhole(ab), std::vector<WHOLE>{ c.expected }) << c.pszCase;
    }
}

// Unix names in UTF-8: FF separators after any character, and "\" too.
TEST(LzhReader, Utf8NamesFromUnixKeepTheirSeparators)
{
    static const struct { const char *pszCase; Exts aExt; WHOLE expected; } aCase[] = {
        // あ is E3 81 82, whose last byte would pass for a CP932 lead byte.
        { "FF after あ", { { 2, "\xE3\x81\x82\xFF" }, { 1, "b" } }, { "あ/b", "\xE3\x81\x82/b", 1 } },
        { "backslash after あ", { { 1, "\xE3\x81\x82\\b" } }, { "あ/b", "\xE3\x81\x82/b", 1 } },
        { "ASCII stays CP932", { { 2, "dir\xFF" }, { 1, "b" } }, { "dir/b", "", 1 } },
    };
    for (const auto &c : aCase)
        EXPECT_EQ(ReadWhole(Level2(c.aExt)), std::vector<WHOLE>{ c.expected }) << c.pszCase;
}

// The end marker, or the file's end right after an entry, is the end; a cut
// inside a header or an entry's data is damage.
TEST(LzhReader, TellsTheEndFromDamage)
{
    const Bytes abWhole = LoadFixture("jlha-l0.lzh");
    std::vector<ARCENTRY> aEntry;
    int iEnd = 99;
    ASSERT_TRUE(ReadWholeEntries(LZH_Reader, abWhole, "a.lzh", &aEntry, &iEnd));
    EXPECT_EQ(iEnd, ARC_NEXT_END);
    ASSERT_EQ(aEntry.size(), 5u);
    Bytes abNoMarker(abWhole.begin(), abWhole.end() - 1);
    ASSERT_EQ(abWhole.back(), 0);
    ASSERT_TRUE(ReadWholeEntries(LZH_Reader, abNoMarker, "a.lzh", &aEntry, &iEnd));
    EXPECT_EQ(iEnd, ARC_NEXT_END);
    EXPECT_EQ(aEntry.size(), 5u);
    for (size_t cb : { abWhole.size() - 2, abWhole.size() / 2, (size_t)10 }) {
        ASSERT_TRUE(ReadWholeEntries(LZH_Reader, Bytes(abWhole.begin(), abWhole.begin() + cb), "a.lzh", &aEntry, &iEnd));
        EXPECT_EQ(iEnd, ARC_NEXT_DAMAGED) << "cut at " << cb;
    }
}

// --- Data. jlha's archives hold -lh0-, -lh5- (levels 0 and 1) and -lh7-
// (level 2); fixtures/nested holds 108 KB of text, past the largest window,
// and a zip, stored and with each of -lh5-, -lh6- and -lh7-, which lhasa
// extracts to the same bytes. The zip is the one zip made there.
static std::string Lines(int iLast)
{
    std::string str;
    for (int i = 1; i <= iLast; i++)
        str += std::to_string(i) + "\n";
    return str;
}

TEST(LzhReader, DataOfStoredAndStaticHuffmanMethods)
{
    for (const char *psz : { "jlha-l0.lzh", "jlha-l1.lzh", "jlha-l2.lzh" }) {
        std::vector<ENTRYDATA> a = EntryData(LZH_Reader, LoadFixture(psz), psz);
        ASSERT_EQ(a.size(), 5u) << psz;
        for (const ENTRYDATA &d : a)
            EXPECT_EQ(d.iResult, ARC_DATA_OK) << psz << " " << d.strPath;
        EXPECT_EQ(a[0].abData, Bytes({ 'h', 'e', 'l', 'l', 'o', '\n' })) << psz;
        EXPECT_EQ(a[2].abData, Bytes(1000, 'x')) << psz;
    }
    std::vector<ENTRYDATA> aZip = EntryData(ZIP_Reader, LoadFixtureOf("nested", "outer.zip"), "outer.zip");
    ASSERT_FALSE(aZip.empty());
    const std::string strLines = Lines(20000);
    for (const char *psz : { "lh0.lzh", "lh5.lzh", "lh6.lzh", "lh7.lzh" }) {
        std::vector<ENTRYDATA> a = EntryData(LZH_Reader, LoadFixtureOf("nested", psz), psz);
        ASSERT_EQ(a.size(), 2u) << psz;
        EXPECT_EQ(a[0].iResult, ARC_DATA_OK) << psz;
        EXPECT_EQ(std::string(a[0].abData.begin(), a[0].abData.end()), strLines) << psz;
        EXPECT_EQ(a[1].iResult, ARC_DATA_OK) << psz;
        EXPECT_EQ(a[1].abData, aZip[0].abData) << psz;
    }
}

// Methods not read here say so; data that does not decode, or decodes to
// bytes the CRC-16 does not match, or is cut short, is damage. The hand-made
// archive's -lh5- to -lh7- data is plain text, which is no such stream.
TEST(LzhReader, DataThatIsNotReadOrIsDamaged)
{
    static const struct { const char *pszPath; int iResult; } aHandmade[] = {
        { "DOC/README.TXT", ARC_DATA_UNREACHABLE },    // -lzs-
        { "表/表.txt", ARC_DATA_UNREACHABLE },         // -lh1-
        { "unix.txt", ARC_DATA_UNREACHABLE },
        { "ext/dir/long-name-from-extension.txt", ARC_DATA_DAMAGED },
        { "big.bin", ARC_DATA_DAMAGED },
        { "epoch.txt", ARC_DATA_OK },
        { "lv3/level3.txt", ARC_DATA_DAMAGED },
        { "empty/", ARC_DATA_OK },
    };
    // Each entry's first 64 bytes at most: big.bin holds 4 GiB.
    const Bytes ab = LoadFixture("handmade.lzh");
    BYTESOURCE src = MEM_Source(ab);
    void *pState = LZH_Reader.pfnOpen(&src, "handmade.lzh");
    ASSERT_NE(pState, nullptr);
    ARCENTRY e;
    size_t i = 0;
    for (; LZH_Reader.pfnNext(pState, &e) == ARC_NEXT_ENTRY; i++) {
        ASSERT_LT(i, sizeof(aHandmade) / sizeof(aHandmade[0]));
        EXPECT_EQ(std::string(e.szPath), aHandmade[i].pszPath);
        uint8_t abBuf[64];
        size_t cb = e.qwSize < sizeof(abBuf) ? (size_t)e.qwSize : sizeof(abBuf);
        EXPECT_EQ(LZH_Reader.pfnData(pState, abBuf, cb), aHandmade[i].iResult) << e.szPath;
    }
    LZH_Reader.pfnClose(pState);
    EXPECT_EQ(i, sizeof(aHandmade) / sizeof(aHandmade[0]));
    for (const char *psz : { "lh0.lzh", "lh5.lzh", "lh7.lzh" }) {
        const Bytes ab = LoadFixtureOf("nested", psz);
        size_t iData = RDR_Get16(ab.data());   // the level 2 header's size
        for (size_t iAt : { iData, iData + 300, iData + 20000 }) {
            Bytes abFlipped = ab;
            abFlipped[iAt] ^= 0x10;
            std::vector<ENTRYDATA> aFlipped = EntryData(LZH_Reader, abFlipped, psz);
            ASSERT_EQ(aFlipped.size(), 2u) << psz << " " << iAt;
            EXPECT_EQ(aFlipped[0].iResult, ARC_DATA_DAMAGED) << psz << " " << iAt;
            EXPECT_EQ(aFlipped[1].iResult, ARC_DATA_OK) << psz << " " << iAt;
        }
        std::vector<ENTRYDATA> aCut = EntryData(LZH_Reader, Bytes(ab.begin(), ab.begin() + iData + 30000), psz);
        ASSERT_EQ(aCut.size(), 1u) << psz;
        EXPECT_EQ(aCut[0].iResult, ARC_DATA_DAMAGED) << psz;
    }
}
