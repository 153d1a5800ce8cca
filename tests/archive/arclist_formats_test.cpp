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
        TRUN run = T_RunRecord(&listRun, sOut);
        EXPECT_EQ(run.iResult, 1);
        return run.sOutput;
    }
    std::string sTree, sOut;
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
