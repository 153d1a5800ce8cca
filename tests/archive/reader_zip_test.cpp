// The built-in ZIP reader over fixtures made by zip and Python (see
// fixtures/zip/make-zip.sh) and over hand-built hostile directories.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>
#include "archive/reader.h"

typedef std::vector<uint8_t> Bytes;

struct ENTRY {
    std::string strPath;
    uint32_t dwSize;
    std::string strDate;    // the DOS fields as stored, decoded
    bool operator==(const ENTRY &o) const
    {
        return strPath == o.strPath && dwSize == o.dwSize && strDate == o.strDate;
    }
};

static std::ostream &operator<<(std::ostream &os, const ENTRY &e)
{
    return os << "{\"" << e.strPath << "\", " << e.dwSize << ", " << e.strDate << "}";
}

static size_t MEM_ReadAt(void *pCtx, uint64_t qwOffset, void *pBuf, size_t cb)
{
    const Bytes *pab = (const Bytes *)pCtx;
    if (qwOffset >= pab->size())
        return 0;
    size_t n = pab->size() - (size_t)qwOffset < cb ? pab->size() - (size_t)qwOffset : cb;
    memcpy(pBuf, pab->data() + qwOffset, n);
    return n;
}

static std::string DosText(uint16_t wDate, uint16_t wTime)
{
    char sz[32];
    snprintf(sz, sizeof(sz), "%04d/%02d/%02d %02d:%02d:%02d", 1980 + (wDate >> 9), (wDate >> 5) & 15,
             wDate & 31, wTime >> 11, (wTime >> 5) & 63, (wTime & 31) * 2);
    return sz;
}

// Every entry the reader gives; a runaway enumeration fails the test.
static std::vector<ENTRY> ReadAll(const Bytes &ab)
{
    BYTESOURCE src = { (void *)&ab, ab.size(), MEM_ReadAt };
    std::vector<ENTRY> aEntry;
    void *pState = ZIP_Reader.pfnOpen(&src, "test.zip");
    if (!pState)
        return aEntry;
    ArchiveEntryInfo info;
    for (;;) {
        memset(&info, 0xCC, sizeof(info));
        if (!ZIP_Reader.pfnNext(pState, &info))
            break;
        EXPECT_TRUE(memchr(info.szEntryPath, '\0', sizeof(info.szEntryPath)) != NULL);
        info.szEntryPath[sizeof(info.szEntryPath) - 1] = '\0';
        aEntry.push_back({ info.szEntryPath, info.dwFileSize, DosText(info.wDosDate, info.wDosTime) });
        if (aEntry.size() > 1000) {
            ADD_FAILURE() << "the enumeration does not end";
            break;
        }
    }
    EXPECT_EQ(ZIP_Reader.pfnNext(pState, &info), 0) << "an ended enumeration stays ended";
    ZIP_Reader.pfnClose(pState);
    return aEntry;
}

static Bytes LoadFixture(const char *pszName)
{
    const char *pszRoot = getenv("KESRAN_SOURCE_DIR");
    std::string strPath = std::string(pszRoot ? pszRoot : ".") + "/tests/archive/fixtures/zip/" + pszName;
    Bytes ab;
    FILE *pf = fopen(strPath.c_str(), "rb");
    if (!pf) {
        ADD_FAILURE() << "no fixture " << strPath;
        return ab;
    }
    uint8_t abBuf[4096];
    size_t n;
    while ((n = fread(abBuf, 1, sizeof(abBuf), pf)) > 0)
        ab.insert(ab.end(), abBuf, abBuf + n);
    fclose(pf);
    return ab;
}

// --- Archives made by the ordinary tools, as `unzip -Z -T` lists them
// (fixtures/zip/listings.txt).

static const std::vector<ENTRY> aInfoZip = {
    { "a.txt", 6, "2008/04/13 10:20:30" },
    { "sub/", 0, "2008/04/13 10:20:30" },
    { "sub/b.bin", 1000, "2008/04/13 10:20:30" },
    // zip wrote the UTF-8 name without the UTF-8 flag: its bytes stay as they are.
    { "\xE8\xA1\xA8\xE7\xA4\xBA.txt", 3, "2008/04/13 10:20:30" },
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

static void Put16(Bytes &ab, uint32_t w)
{
    ab.push_back((uint8_t)w);
    ab.push_back((uint8_t)(w >> 8));
}

static void Put32(Bytes &ab, uint32_t dw)
{
    Put16(ab, dw & 0xFFFF);
    Put16(ab, dw >> 16);
}

static void Put64(Bytes &ab, uint64_t qw)
{
    Put32(ab, (uint32_t)qw);
    Put32(ab, (uint32_t)(qw >> 32));
}

static void PutText(Bytes &ab, const std::string &str)
{
    ab.insert(ab.end(), str.begin(), str.end());
}

struct CENTRAL {
    std::string strName;
    std::string strExtra;
    uint16_t wFlags;
    uint32_t dwSize;
};

static Bytes Central(const CENTRAL &c)
{
    Bytes ab;
    PutText(ab, "PK\x01\x02");
    Put16(ab, 20);          // made by: FAT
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

static Bytes Cat(std::initializer_list<Bytes> aPart)
{
    Bytes ab;
    for (const Bytes &p : aPart)
        ab.insert(ab.end(), p.begin(), p.end());
    return ab;
}

struct HOSTILE {
    const char *pszCase;
    Bytes ab;
    std::vector<std::pair<std::string, uint32_t>> aExpected;   // path and size
};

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
    for (const HOSTILE &c : HostileCases()) {
        std::vector<std::pair<std::string, uint32_t>> aGot;
        for (const ENTRY &e : ReadAll(c.ab))
            aGot.push_back({ e.strPath, e.dwSize });
        EXPECT_EQ(aGot, c.aExpected) << c.pszCase;
    }
}

static bool IsPrefix(const std::vector<ENTRY> &aPart, const std::vector<ENTRY> &aWhole)
{
    return aPart.size() <= aWhole.size() && std::equal(aPart.begin(), aPart.end(), aWhole.begin());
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
