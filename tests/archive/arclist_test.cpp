// LIST_Archive over the stand-in ZIP32J.DLL: each case scripts the entries
// the library reports and compares the lines the lister writes.
#include <gtest/gtest.h>
#include <string.h>
#include <algorithm>
#include "archive/arcdll.h"
#include "lister_support.h"

typedef LONG (WINAPI *PFN_OPENHANDLES)(void);

class ArchiveLister : public ::testing::Test {
protected:
    ArchiveLister() : m_dir("arclist"), m_path(TEST_DllDir("path")) {}

    void SetUp() override
    {
        LIST_InitRun(&m_run);
        ZeroMemory(&m_run.Options, sizeof(m_run.Options));
        m_run.Options.ArchiveMask = 2;
        m_run.Counts = m_count.Sink();
        // Held here so the library's own handle count survives each unload.
        m_hZip = LoadLibraryA((TEST_DllDir("path") + "\\ZIP32J.DLL").c_str());
        ASSERT_NE(m_hZip, (HMODULE)NULL);
        m_pfnOpenHandles = (PFN_OPENHANDLES)(void (*)(void))GetProcAddress(m_hZip, "ScriptOpenHandles");
        ASSERT_NE(m_pfnOpenHandles, (PFN_OPENHANDLES)NULL);
    }

    void TearDown() override
    {
        EXPECT_EQ(m_pfnOpenHandles(), 0) << "an archive was left open";
        FreeLibrary(m_hZip);
    }

    // Lists an archive scripted by aLine; the file's bytes.
    std::string List(const std::vector<std::string> &aLine, const char *pszPrefix = "",
                     const char *pszName = "x.zip")
    {
        std::string strScript;
        for (const std::string &s : aLine)
            strScript += s + "\n";
        std::string strArchive = m_dir.At(pszName);
        TS_WriteFile(strArchive, strScript);
        LISTARCCTX arc = {};
        arc.pOptions = &m_run.Options;
        arc.pbAbort = &m_run.bAbort;
        arc.pfnCount = m_run.Counts.pfnCount;
        arc.pCountCtx = m_run.Counts.pCtx;
        return TL_WriteText(m_dir.At("out.txt"), m_run.Options, pszPrefix, [&](const LISTWRITER &writer) {
            arc.pWriter = &writer;
            LIST_Archive(&arc, TS_Wide(strArchive), L"\\\\?\\" + TS_Wide(strArchive), LIST_STEP_NONE);
        });
    }

    TsTempDir         m_dir;
    TestSearchPath    m_path;
    TsCountWindow     m_count;
    LISTRUN           m_run;
    HMODULE           m_hZip = NULL;
    PFN_OPENHANDLES   m_pfnOpenHandles = NULL;
};

// size, DOS date, DOS time (hex) and path, as the stand-in library reads them.
static const std::vector<std::string> aDocSrc = {
    "0\t3881\t5000\tdoc/",
    "1f\t3882\t5001\tdoc/a.txt",
    "2a\t3883\t5002\tsrc/main.c",
    "3\t3884\t5003\tdoc/b.txt",
    "100\t3885\t5004\treadme",
};

// The same entries without and with the columns; sizes only on leaves, dates
// on leaves and on doc, which an entry of its own (doc/) stored.
TEST_F(ArchiveLister, TreeOfDocSrcReadme)
{
    static const struct { int bColumns; std::vector<std::string> aExpected; } aCase[] = {
        { 0, {
            "├─doc",
            "│  ├─a.txt",
            "│  └─b.txt",
            "├─src",
            "│  └─main.c",
            "└─readme",
        } },
        { 1, {
            "├─doc\t2008/04/01 10:00:00",
            "│  ├─a.txt\t2008/04/02 10:00:02\t31",
            "│  └─b.txt\t2008/04/04 10:00:06\t3",
            "├─src",
            "│  └─main.c\t2008/04/03 10:00:04\t42",
            "└─readme\t2008/04/05 10:00:08\t256",
        } },
    };
    for (const auto &c : aCase) {
        m_run.Options.FileInfo = c.bColumns;
        m_run.Options.FileSize = c.bColumns;
        EXPECT_EQ(List(aDocSrc), TS_Lines(c.aExpected)) << "columns " << c.bColumns;
        EXPECT_EQ(m_count.Take(), std::vector<long>({ 6 }));
    }
}

TEST_F(ArchiveLister, FlatInLibraryOrder)
{
    m_run.Options.FileListMode = 1;
    EXPECT_EQ(List(aDocSrc, "│  "), TS_Lines({
        "doc/", "doc/a.txt", "src/main.c", "doc/b.txt", "readme",
    }));
    EXPECT_EQ(m_count.Take(), std::vector<long>({ 5 }));
    m_run.Options.FileInfo = 1;
    m_run.Options.FileSize = 1;
    EXPECT_EQ(List({ "1f\t3882\t5001\tdoc/a.txt", "0\t0\t0\tbad" }), TS_Lines({
        "doc/a.txt\t2008/04/02 10:00:02\t31",
        "bad\t0000/00/00 00:00:00\t0",
    }));
    EXPECT_EQ(m_count.Take(), std::vector<long>({ 2 }));
}

// Abort takes effect at the walker's next entry: an archive is finished.
TEST_F(ArchiveLister, AbortDoesNotCutAnArchive)
{
    InterlockedExchange(&m_run.bAbort, 1);
    std::string strText = List(aDocSrc);
    InterlockedExchange(&m_run.bAbort, 0);
    EXPECT_EQ(std::count(strText.begin(), strText.end(), '\n'), 6);
    EXPECT_EQ(m_count.Take(), std::vector<long>({ 6 }));
}

// The archive is a file that is not the last of its directory: the walker
// hands over its line's prefix and "│  ". A prefix far past 127 bytes is kept whole.
TEST_F(ArchiveLister, TreeContinuesThePrefix)
{
    std::string strPrefix = "│      │  ";
    EXPECT_EQ(List(aDocSrc, strPrefix.c_str()), TS_Lines({
        strPrefix + "├─doc",
        strPrefix + "│  ├─a.txt",
        strPrefix + "│  └─b.txt",
        strPrefix + "├─src",
        strPrefix + "│  └─main.c",
        strPrefix + "└─readme",
    }));
    std::string strDeep;
    for (int i = 0; i < 60; i++)
        strDeep += "│  ";
    EXPECT_EQ(List({ "0\t0\t0\ta/b" }, strDeep.c_str()), TS_Lines({
        strDeep + "└─a",
        strDeep + "    └─b",
    }));
    m_count.Take();
}

TEST_F(ArchiveLister, TreeShapes)
{
    m_run.Options.FileInfo = 1;
    m_run.Options.FileSize = 1;
    static const struct {
        const char *pszCase;
        std::vector<std::string> aScript;
        std::vector<std::string> aExpect;
    } aCase[] = {
        { "case-sensitive names", { "1\t3821\t6000\tA/x", "2\t3821\t6000\ta/y" }, {
            "├─A", "│  └─x\t2008/01/01 12:00:00\t1",
            "└─a", "    └─y\t2008/01/01 12:00:00\t2" } },
        { "repeated path keeps the later report", { "1\t3821\t6000\tf", "9\t3822\t6001\tf" }, {
            "└─f\t2008/01/02 12:00:02\t9" } },
        { "directory entry", { "7\t3821\t6000\ta/b/" }, {
            "└─a", "    └─b\t2008/01/01 12:00:00\t7" } },
        { "invalid date in the tree", { "0\t0\t0\tz" }, {
            "└─z\t1601/01/01 00:00:00\t0" } },
        { "backslash is no separator", { "5\t3821\t6000\tdir\\file" }, {
            "└─dir\\file\t2008/01/01 12:00:00\t5" } },
        { "empty components", { "1\t3821\t6000\t/lead", "2\t3821\t6000\ta//b" }, {
            "├─", "│  └─lead\t2008/01/01 12:00:00\t1",
            "└─a", "    └─", "        └─b\t2008/01/01 12:00:00\t2" } },
        { "library order, never sorted", { "1\t3821\t6000\tz", "2\t3821\t6000\tm", "3\t3821\t6000\ta" }, {
            "├─z\t2008/01/01 12:00:00\t1", "├─m\t2008/01/01 12:00:00\t2", "└─a\t2008/01/01 12:00:00\t3" } },
        { "double-byte names", { "1\t3821\t6000\t表/ソ", "2\t3821\t6000\t表/能.txt" }, {
            "└─表", "    ├─ソ\t2008/01/01 12:00:00\t1", "    └─能.txt\t2008/01/01 12:00:00\t2" } },
    };
    m_run.Options.Sort = 1;
    for (const auto &c : aCase) {
        EXPECT_EQ(List(c.aScript), TS_Lines(c.aExpect)) << c.pszCase;
        EXPECT_EQ(m_count.Take(), std::vector<long>({ (long)c.aExpect.size() })) << c.pszCase;
    }
}

// A record whose path has no terminator is cut at the end of the record.
TEST_F(ArchiveLister, UnterminatedPathStaysInRecord)
{
    std::string strCut((size_t)ARC_CP932_MAX - 1, 'x');
    m_run.Options.FileListMode = 1;
    EXPECT_EQ(List({ "!unterminated" }), TS_Lines({ strCut }));
    m_run.Options.FileListMode = 0;
    EXPECT_EQ(List({ "!unterminated" }), TS_Lines({ "└─" + strCut }));
    EXPECT_EQ(m_count.Take(), std::vector<long>({ 1, 1 }));
}

TEST_F(ArchiveLister, NothingToShow)
{
    for (int iFlat : { 0, 1 }) {
        m_run.Options.FileListMode = iFlat;
        EXPECT_EQ(List({}), "") << "no entries";
        EXPECT_EQ(List({ "!fail", "0\t0\t0\tx" }), "") << "cannot be opened";
        EXPECT_EQ(m_count.Take(), std::vector<long>({ 0, 0 }));
    }
}

// Not an enabled archive, or no library to bind: no line and no count.
TEST_F(ArchiveLister, SkippedWithoutCount)
{
    m_run.Options.ArchiveMask = 1 | 4;
    EXPECT_EQ(List(aDocSrc), "") << "ZIP not enabled";
    m_run.Options.ArchiveMask = 7;
    EXPECT_EQ(List(aDocSrc, "", "x.txt"), "") << "no archive ending";
    EXPECT_EQ(List(aDocSrc, "", "x.lzh"), "") << "UNLHA32.DLL lacks an export";
    EXPECT_EQ(m_count.Take(), std::vector<long>());
}
