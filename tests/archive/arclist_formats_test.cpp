// What archives add to each output format, through whole runs over real
// trees: the line below an archive whose headers are encrypted.
#include "tests/engine/engine_support.h"
#include "archive/arcreg.h"
#include "engine/text.h"
#include <nlohmann/json.hpp>

class ArchiveFormats : public ::testing::Test {
protected:
    void SetUp() override
    {
        sTree = TS_TempDir() + "kesran-arcfmt";
        sOut = sTree + ".out";
        TS_RemoveTree(sTree);
        T_MakeTree(sTree, {});
    }
    void TearDown() override
    {
        TS_RemoveTree(sTree);
        DeleteFileA(sOut.c_str());
    }
    void CopyFixture(const char *pszKind, const char *pszFixture, const char *pszName)
    {
        TS_WriteFile(sTree + "\\" + pszName,
                     TS_ReadFile(TS_SourceDir(std::string("tests/archive/fixtures/") + pszKind + "/" + pszFixture)));
    }
    // One run in iFormat, archives read on the run's thread (iThreads 1) or ahead.
    std::string Run(LISTOPTIONS opt, int iFormat, int iThreads)
    {
        opt.ArchiveMask = 0;
        for (int i = 0; i < ARCREG_TypeCount; i++)
            opt.ArchiveMask |= ARCREG_Bit(&ARCREG_Types[i]);
        LISTRUN listRun;
        T_FillRun(&listRun, sTree, sOut, opt);
        listRun.Extra.iFormat = iFormat;
        listRun.iThreads = iThreads;
        listRun.Extra.bNestedArchives = bNested;
        TRUN run = T_RunRecord(&listRun, sOut);
        EXPECT_EQ(run.iResult, 1);
        return run.sOutput;
    }
    std::string sTree, sOut;
    int bNested = 0;
};

#define ENCRYPTED "ヘッダが暗号化されています"

// An archive whose headers are encrypted (RAR 5, RAR 4, 7z) lists nothing
// but would look empty: every format says why, right below its line; an
// archive that lists its entries says nothing of the kind.
TEST_F(ArchiveFormats, EncryptedHeadersGetALineInEveryFormat)
{
    CopyFixture("rar", "rar5-hidden.rar", "a.rar");
    CopyFixture("7z", "hidden.7z", "b.7z");
    CopyFixture("rar", "rar4-vol.part2.rar", "c.rar");
    CopyFixture("rar", "rar4-hidden.rar", "d.rar");
    const std::string sEncrypted = TEXT_ToCp932(TEXT_FromUtf8(u8"" ENCRYPTED));
    for (int iThreads : { 1, 0 }) {
        SCOPED_TRACE(iThreads);
        LISTOPTIONS opt = T_DefaultOptions();
        std::string sText = Run(opt, LIST_FORMAT_TEXT_CP932, iThreads);
        EXPECT_EQ(sText.substr(sText.find("\r\n") + 2),
                  "\x84\xA5\x84\x9F" "a.rar\r\n\x84\xA0  " + sEncrypted + "\r\n"
                  "\x84\xA5\x84\x9F" "b.7z\r\n\x84\xA0  " + sEncrypted + "\r\n"
                  "\x84\xA5\x84\x9F" "c.rar\r\n"
                  "\x84\xA0  \x84\xA5\x84\x9F" "long.bin\r\n"
                  "\x84\xA0  \x84\xA4\x84\x9F" "own.txt\r\n"
                  "\x84\xA4\x84\x9F" "d.rar\r\n    " + sEncrypted + "\r\n");
        LISTOPTIONS optFlat = opt;
        optFlat.FileListMode = 1;
        std::string sFlat = Run(optFlat, LIST_FORMAT_TEXT_CP932, iThreads);
        EXPECT_NE(sFlat.find("\\a.rar\r\n" + sEncrypted + "\r\n"), std::string::npos) << sFlat;
        EXPECT_NE(sFlat.find("\\c.rar\r\nlong.bin\r\nown.txt\r\n"), std::string::npos) << sFlat;
        EXPECT_NE(sFlat.find("\\d.rar\r\n" + sEncrypted + "\r\n"), std::string::npos) << sFlat;

        std::string sMd = Run(opt, LIST_FORMAT_MARKDOWN, iThreads);
        EXPECT_NE(sMd.find(u8"- a.rar\r\n  - *" ENCRYPTED "*\r\n- b.7z\r\n  - *" ENCRYPTED "*\r\n- c.rar\r\n"
                           "  - long.bin\r\n"),
                  std::string::npos) << sMd;

        std::string sHtml = Run(opt, LIST_FORMAT_HTML, iThreads);
        EXPECT_NE(sHtml.find(u8"a.rar</span><span class=\"error\">" ENCRYPTED "</span>"), std::string::npos)
            << sHtml;
        EXPECT_EQ(sHtml.find("c.rar</span><span class=\"error\">"), std::string::npos) << sHtml;

        nlohmann::json j = nlohmann::json::parse(Run(opt, LIST_FORMAT_JSON, iThreads));
        ASSERT_EQ(j["contents"].size(), 4u) << j;
        for (int i : { 0, 1, 3 }) {
            EXPECT_EQ(j["contents"][i].value("encrypted", ""), "headers") << j["contents"][i];
            EXPECT_TRUE(j["contents"][i]["contents"].empty()) << j["contents"][i];
        }
        EXPECT_FALSE(j["contents"][2].contains("encrypted")) << j["contents"][2];
        EXPECT_EQ(j["contents"][2]["contents"].size(), 2u);
    }
}

// A node of the JSON listing by its names from the root's contents down.
static const nlohmann::json *JsonNode(const nlohmann::json &j, std::initializer_list<const char *> aName)
{
    const nlohmann::json *p = &j;
    for (const char *pszName : aName) {
        const nlohmann::json *pChild = NULL;
        for (const nlohmann::json &c : (*p)["contents"])
            if (c["name"] == pszName)
                pChild = &c;
        if (!pChild)
            return NULL;
        p = pChild;
    }
    return p;
}

// Directories stored in archives are directories with or without children,
// whichever reader lists them; a file is a file.
TEST_F(ArchiveFormats, StoredDirectoriesAreDirectoriesEvenWhenEmpty)
{
    CopyFixture("rar", "rar5.rar", "a.rar");
    CopyFixture("7z", "plain.7z", "b.7z");
    CopyFixture("iso", "rock.iso", "c.iso");
    CopyFixture("zip", "handmade.zip", "d.zip");
    CopyFixture("lzh", "handmade.lzh", "e.lzh");
    for (int iThreads : { 1, 0 }) {
        SCOPED_TRACE(iThreads);
        LISTOPTIONS opt = T_DefaultOptions();
        nlohmann::json j = nlohmann::json::parse(Run(opt, LIST_FORMAT_JSON, iThreads));
        static const struct {
            std::initializer_list<const char *> aPath;
            const char *pszType;
            size_t cContents;
        } aCase[] = {
            { { "a.rar", "sub" }, "directory", 2 },
            { { "a.rar", "sub", "empty" }, "directory", 0 },
            { { "a.rar", "sub", "b.txt" }, "file", 0 },
            { { "b.7z", "tree", "sub", "empty" }, "directory", 0 },
            { { "b.7z", "tree", "zero" }, "file", 0 },
            { { "c.iso", "sub", "empty" }, "directory", 0 },
            { { "c.iso", "a.txt" }, "file", 0 },
            { { "d.zip", "olddir" }, "directory", 0 },
            { { "d.zip", "unixdir" }, "directory", 0 },
            { { "d.zip", "big.bin" }, "file", 0 },
            { { "e.lzh", "empty" }, "directory", 0 },
        };
        for (const auto &c : aCase) {
            const nlohmann::json *p = JsonNode(j, c.aPath);
            ASSERT_NE(p, nullptr) << *(c.aPath.end() - 1) << j;
            EXPECT_EQ((*p)["type"], c.pszType) << *p;
            EXPECT_EQ(p->contains("contents"), c.pszType == std::string("directory")) << *p;
            EXPECT_EQ(p->value("contents", nlohmann::json::array()).size(), c.cContents) << *p;
        }
        std::string sHtml = Run(opt, LIST_FORMAT_HTML, iThreads);
        EXPECT_NE(sHtml.find("<li class=\"directory\"><span class=\"name\">empty</span>"), std::string::npos)
            << sHtml;
        EXPECT_EQ(sHtml.find("<li class=\"file\"><span class=\"name\">empty</span>"), std::string::npos) << sHtml;
    }
}

// An entry that stores no time (a gzip file of MTIME 0, a lone bzip2 or
// compress stream) keeps an empty date column in the text, so that the size
// stays in its column, and has no time in JSON or CSV; a stored time is whole.
TEST_F(ArchiveFormats, EntriesWithoutATimeHaveAnEmptyDate)
{
    CopyFixture("tar", "nameless.txt.gz", "a.txt.gz");
    CopyFixture("tar", "note.txt.bz2", "b.txt.bz2");
    CopyFixture("tar", "gnu.tar", "c.tar");
    for (int iThreads : { 1, 0 }) {
        SCOPED_TRACE(iThreads);
        LISTOPTIONS opt = T_DefaultOptions();
        opt.FileInfo = 1;
        opt.FileSize = 1;
        std::string sText = Run(opt, LIST_FORMAT_TEXT_UTF8, iThreads);
        EXPECT_NE(sText.find(u8"├─a.txt.gz\t2"), std::string::npos) << sText;
        EXPECT_NE(sText.find(u8"\n│  └─a.txt\t\t15\r\n"), std::string::npos) << sText;
        EXPECT_NE(sText.find(u8"\n│  └─b.txt\t\t11\r\n"), std::string::npos) << sText;
        EXPECT_NE(sText.find(u8"\n    ├─old.txt\t1975/01/01 09:00:00\t4\r\n"), std::string::npos) << sText;
        EXPECT_NE(sText.find(u8"\n    │  └─日本語.txt\t2010/06/01 21:34:57\t16\r\n"), std::string::npos) << sText;
        LISTOPTIONS optFlat = opt;
        optFlat.FileListMode = 1;
        std::string sFlat = Run(optFlat, LIST_FORMAT_TEXT_UTF8, iThreads);
        EXPECT_NE(sFlat.find("a.txt.gz\t2"), std::string::npos) << sFlat;
        EXPECT_NE(sFlat.find("\r\na.txt\t\t15\r\n"), std::string::npos) << sFlat;
        EXPECT_NE(sFlat.find("\r\nold.txt\t1975/01/01 09:00:00\t4\r\n"), std::string::npos) << sFlat;

        nlohmann::json j = nlohmann::json::parse(Run(opt, LIST_FORMAT_JSON, iThreads));
        const nlohmann::json *pNameless = JsonNode(j, { "a.txt.gz", "a.txt" });
        ASSERT_NE(pNameless, nullptr) << j;
        EXPECT_FALSE(pNameless->contains("time")) << *pNameless;
        EXPECT_EQ((*pNameless)["size"], 15) << *pNameless;
        const nlohmann::json *pOld = JsonNode(j, { "c.tar", "old.txt" });
        ASSERT_NE(pOld, nullptr) << j;
        EXPECT_EQ((*pOld)["time"], "1975-01-01T09:00:00") << *pOld;

        std::string sCsv = Run(opt, LIST_FORMAT_CSV, iThreads);
        EXPECT_NE(sCsv.find("\\a.txt.gz\\a.txt,a.txt.gz\\a.txt,a.txt,2,file,,15,"),
                  std::string::npos) << sCsv;
    }
}

// Archives inside archives (fixtures/nested/make-nested.sh): a .zip in a
// .zip, deflated and stored, a .zip in a .tar.xz, a tar cut short, four
// levels opened and the fifth not, a 1 GiB entry not read, a .tar.gz that
// the 7z reader does not reach; each line saying why below its entry, in
// every format; off by default.
TEST_F(ArchiveFormats, ArchivesInsideArchives)
{
    for (const char *psz : { "outer.zip", "chain.zip", "outer.tar.xz", "outer.7z" })
        CopyFixture("nested", psz, psz);
    const std::string sTree = u8"├─chain.zip\r\n"
        u8"│  └─l1.zip\r\n"
        u8"│      └─l2.zip\r\n"
        u8"│          └─l3.zip\r\n"
        u8"│              └─l4.zip\r\n"
        u8"│                  └─l5.zip\r\n"
        u8"│                      書庫を開いていません: 入れ子の上限を超えています\r\n"
        u8"├─outer.7z\r\n"
        u8"│  └─src.tar.gz\r\n"
        u8"│      書庫を開いていません: この圧縮方式は読めません\r\n"
        u8"├─outer.tar.xz\r\n"
        u8"│  └─inner.zip\r\n"
        u8"│      ├─a.txt\r\n"
        u8"│      └─sub\r\n"
        u8"│          └─b.txt\r\n"
        u8"└─outer.zip\r\n"
        u8"    ├─inner.zip\r\n"
        u8"    │  ├─a.txt\r\n"
        u8"    │  └─sub\r\n"
        u8"    │      └─b.txt\r\n"
        u8"    ├─truncated.tar\r\n"
        u8"    │  └─a.txt\r\n"
        u8"    ├─bomb.zip\r\n"
        u8"    │  └─zeros.tar\r\n"
        u8"    │      書庫を開いていません: 256 MB を超えています\r\n"
        u8"    └─copy.zip\r\n"
        u8"        ├─a.txt\r\n"
        u8"        └─sub\r\n"
        u8"            └─b.txt\r\n";
    LISTOPTIONS opt = T_DefaultOptions();
    std::string sPlain = Run(opt, LIST_FORMAT_TEXT_UTF8, 1);
    EXPECT_EQ(sPlain.find("l2.zip"), std::string::npos) << sPlain;
    EXPECT_EQ(sPlain.find("b.txt"), std::string::npos) << sPlain;
    bNested = 1;
    for (int iThreads : { 1, 0 }) {
        SCOPED_TRACE(iThreads);
        std::string sText = Run(opt, LIST_FORMAT_TEXT_UTF8, iThreads);
        EXPECT_EQ(sText.substr(sText.find("\r\n") + 2), sTree);

        LISTOPTIONS optFlat = opt;
        optFlat.FileListMode = 1;
        std::string sFlat = Run(optFlat, LIST_FORMAT_TEXT_UTF8, iThreads);
        EXPECT_NE(sFlat.find("\\outer.zip\r\ninner.zip\r\na.txt\r\nsub/\r\nsub/b.txt\r\ntruncated.tar\r\na.txt\r\n"
                             "bomb.zip\r\nzeros.tar\r\n" u8"書庫を開いていません: 256 MB を超えています\r\n"),
                  std::string::npos) << sFlat;

        nlohmann::json j = nlohmann::json::parse(Run(opt, LIST_FORMAT_JSON, iThreads));
        static const struct {
            std::initializer_list<const char *> aPath;
            const char *pszNotOpened;
        } aCase[] = {
            { { "chain.zip", "l1.zip", "l2.zip", "l3.zip", "l4.zip", "l5.zip" }, "limit" },
            { { "outer.7z", "src.tar.gz" }, "compression" },
            { { "outer.zip", "bomb.zip", "zeros.tar" }, "too large" },
            { { "outer.zip", "inner.zip" }, NULL },
        };
        for (const auto &c : aCase) {
            const nlohmann::json *p = JsonNode(j, c.aPath);
            ASSERT_NE(p, nullptr) << *(c.aPath.end() - 1) << j;
            EXPECT_EQ(p->value("not_opened", ""), c.pszNotOpened ? c.pszNotOpened : "") << *p;
            EXPECT_EQ(p->contains("contents"), c.pszNotOpened == NULL) << *p;
        }
        const nlohmann::json *pTruncated = JsonNode(j, { "outer.zip", "truncated.tar" });
        ASSERT_NE(pTruncated, nullptr) << j;
        EXPECT_EQ(pTruncated->value("truncated", ""), "damaged") << *pTruncated;

        std::string sMd = Run(opt, LIST_FORMAT_MARKDOWN, iThreads);
        EXPECT_NE(sMd.find(u8"- zeros.tar\r\n      - *書庫を開いていません: 256 MB を超えています*\r\n"),
                  std::string::npos) << sMd;
        std::string sHtml = Run(opt, LIST_FORMAT_HTML, iThreads);
        EXPECT_NE(sHtml.find(u8"src.tar.gz</span><span class=\"error\">書庫を開いていません: この圧縮方式は読めません"
                             "</span>"), std::string::npos) << sHtml;
    }
}

// The inner archive lists what bsdtar lists of it (fixtures/nested/bsdtar.txt),
// whichever reader reached its data: ZIP, ISO, 7z stored, LZMA, LZMA2 and a
// solid 7z whose later files are reached by decoding on, CAB MSZIP and
// stored, LZH stored, -lh5-, -lh6- and -lh7-, RAR 4 and RAR 5 stored.
TEST_F(ArchiveFormats, InnerArchiveListsAsBsdtarDoes)
{
    static const struct { const char *pszOuter, *pszBefore, *pszAfter; } aCase[] = {
        { "outer.zip", "\r\ninner.zip\r\n", "truncated.tar\r\n" },
        { "outer.zip", "\r\ncopy.zip\r\n", "" },
        { "outer.iso", "\r\ninner.zip\r\n", "" },
        { "lzma2.7z", "\r\ninner.zip\r\n", "" },
        { "lzma.7z", "\r\ninner.zip\r\n", "" },
        { "copy.7z", "\r\ninner.zip\r\n", "" },
        { "solid.7z", "\r\ncopy.zip\r\n", "filler.bin\r\n" },
        { "solid.7z", "\r\ninner.zip\r\n", "whole.tar\r\n" },
        { "outer.cab", "\r\ninner.zip\r\n", "" },
        { "stored.cab", "\r\ninner.zip\r\n", "" },
        { "lh0.lzh", "\r\ninner.zip\r\n", "" },
        { "lh5.lzh", "\r\ninner.zip\r\n", "" },
        { "lh6.lzh", "\r\ninner.zip\r\n", "" },
        { "lh7.lzh", "\r\ninner.zip\r\n", "" },
        { "rar4-data.rar", "\r\ninner.zip\r\n", "packed.bin\r\n" },
        { "rar5-data.rar", "\r\ninner.zip\r\n", "packed.bin\r\n" },
    };
    std::string sBsdtar = TS_ReadFile(TS_SourceDir("tests/archive/fixtures/nested/bsdtar.txt"));
    std::string sExpected;
    for (size_t i = 0; i < sBsdtar.size();) {
        size_t iEnd = sBsdtar.find('\n', i);
        sExpected += sBsdtar.substr(i, iEnd - i) + "\r\n";
        i = iEnd + 1;
    }
    bNested = 1;
    LISTOPTIONS opt = T_DefaultOptions();
    opt.FileListMode = 1;
    for (const auto &c : aCase)
        CopyFixture(strstr(c.pszOuter, ".rar") ? "rar" : "nested", c.pszOuter, c.pszOuter);
    std::string sFlat = Run(opt, LIST_FORMAT_TEXT_CP932, 1);
    for (const auto &c : aCase) {
        std::string sOuter = std::string("\\") + c.pszOuter + "\r\n";
        size_t iOuter = sFlat.find(sOuter);
        ASSERT_NE(iOuter, std::string::npos) << c.pszOuter << sFlat;
        // Entries' paths have no backslash: the next one is the next file's line.
        size_t iFound = sFlat.find(c.pszBefore + sExpected + c.pszAfter, iOuter);
        EXPECT_LT(iFound, sFlat.find('\\', iOuter + sOuter.size())) << c.pszOuter << c.pszBefore << sFlat;
    }
}

// The caps against archive bombs, on zips of zeros that deflate small
// (fixtures/nested): a 120 MB zip opens alone but not inside a 140 MB one
// (256 MB held at once); of eleven 100 MB zips in one run ten open, and the
// eleventh passes the 1 GiB a run reads, with one thread or the default.
TEST_F(ArchiveFormats, NestedArchiveCapsHold)
{
    bNested = 1;
    LISTOPTIONS opt = T_DefaultOptions();
    CopyFixture("nested", "held.zip", "held.zip");
    nlohmann::json j = nlohmann::json::parse(Run(opt, LIST_FORMAT_JSON, 1));
    static const struct {
        std::initializer_list<const char *> aPath;
        const char *pszNotOpened;
    } aCase[] = {
        { { "held.zip", "z120.zip" }, NULL },
        { { "held.zip", "mid.zip" }, NULL },
        { { "held.zip", "mid.zip", "z120.zip" }, "too large" },
    };
    for (const auto &c : aCase) {
        const nlohmann::json *p = JsonNode(j, c.aPath);
        ASSERT_NE(p, nullptr) << *(c.aPath.end() - 1) << j;
        EXPECT_EQ(p->value("not_opened", ""), c.pszNotOpened ? c.pszNotOpened : "") << *p;
        EXPECT_EQ(p->contains("contents"), c.pszNotOpened == NULL) << *p;
    }
    DeleteFileA((sTree + "\\held.zip").c_str());

    const char *apszRun[] = { "r01.zip", "r02.zip", "r03.zip", "r04.zip", "r05.zip", "r06.zip",
                              "r07.zip", "r08.zip", "r09.zip", "r10.zip", "r11.zip" };
    for (const char *psz : apszRun)
        CopyFixture("nested", "run.zip", psz);
    for (int iThreads : { 1, 0 }) {
        SCOPED_TRACE(iThreads);
        nlohmann::json jRun = nlohmann::json::parse(Run(opt, LIST_FORMAT_JSON, iThreads));
        int cOpened = 0, cLimit = 0;
        for (const char *psz : apszRun) {
            const nlohmann::json *p = JsonNode(jRun, { psz, "z100.zip" });
            ASSERT_NE(p, nullptr) << psz << jRun;
            cOpened += p->contains("contents");
            cLimit += p->value("not_opened", "") == "limit";
        }
        EXPECT_EQ(cOpened, 10) << jRun;
        EXPECT_EQ(cLimit, 1) << jRun;
        if (iThreads == 1) {
            EXPECT_EQ(JsonNode(jRun, { "r11.zip", "z100.zip" })->value("not_opened", ""), "limit") << jRun;
        }
    }
}
