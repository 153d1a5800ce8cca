// Archives made by the ordinary tools (tests/archive/e2e/make-e2e.sh), met
// in a real directory tree and named as the path, listed through LIST_Run
// with the program's own readers. What the tools list for them is in
// tests/archive/e2e/tools.txt.
#include <gtest/gtest.h>
#include <string.h>
#include <algorithm>
#include <numeric>
#include "archive/arcdll.h"
#include "engine/walker.h"
#include "lister_support.h"

// Info-ZIP's zip marks no name as UTF-8: z.zip holds the UTF-8 bytes
// unmarked, and they are converted like the marked ones of a.zip.
static const char szJapanese[] = "日本語.txt";

// The entries of every fixture archive as a tree below prefix P; with the
// columns, the leaves carry the times and sizes the tools list, and doc the
// time of its own entry (doc/) where the archive stores one (b.lzh does not).
static std::vector<std::string> DocTree(const std::string &P, bool bColumns = false, bool bDocStored = true)
{
    auto leaf = [&](const char *pszName, const char *pszColumns) {
        return P + pszName + (bColumns ? std::string(pszColumns) : std::string());
    };
    return {
        P + "├─doc" + (bColumns && bDocStored ? "\t2008/04/13 10:20:30" : ""),
        leaf("│  ├─a.txt", "\t2008/04/13 10:20:32\t6"),
        leaf("│  └─b.txt", "\t2010/12/31 23:59:58\t7"),
        P + "├─src",
        leaf("│  └─main.c", "\t2009/01/02 03:04:06\t29"),
        leaf("├─readme", "\t2008/01/01 12:00:00\t8"),
        leaf((std::string("└─") + szJapanese).c_str(), "\t2011/11/11 11:11:10\t8"),
    };
}

static void Append(std::vector<std::string> &a, const std::vector<std::string> &aMore)
{
    a.insert(a.end(), aMore.begin(), aMore.end());
}

class ArchiveWalk : public ::testing::Test {
protected:
    ArchiveWalk() : m_dir("arcwalk") {}

    void SetUp() override
    {
        LIST_InitRun(&m_run);
        m_run.Options.ArchiveMask = 7;
        m_run.Counts = m_count.Sink();
        TS_InstallHooks(TS_SHELL_ACCEPT);
        m_strRoot = m_dir.At("tree");
        CreateDirectoryA(m_strRoot.c_str(), NULL);
        CreateDirectoryA((m_strRoot + "\\sub").c_str(), NULL);
        Copy("a.zip", "a.zip");
        Copy("b.lzh", "b.lzh");
        TS_WriteFile(m_strRoot + "\\notes.txt", "plain\n");
        for (const char *pszName : { "c.tar.gz", "d.tar.bz2", "e.tar.Z", "f.tar", "notes.txt.gz" })
            Copy(pszName, std::string("sub\\") + pszName);
        TS_WriteFile(m_strRoot + "\\sub\\plain.txt", "plain\n");
        Copy("z.zip", "sub\\z.zip");
        // A library of a type's name in the listed folder must not be taken.
        CopyFileA((TEST_DllDir("cwd") + "\\tar32.dll").c_str(), (m_strRoot + "\\tar32.dll").c_str(), FALSE);
        GetCurrentDirectoryA(sizeof(m_szCwd), m_szCwd);
    }

    void TearDown() override
    {
        SetCurrentDirectoryA(m_szCwd);
        TS_RemoveHooks();
        EXPECT_TRUE(TS_Boxes().empty());
        EXPECT_EQ(GetModuleHandleA("tar32.dll"), (HMODULE)NULL);
    }

    void Copy(const char *pszFixture, const std::string &strTo)
    {
        std::string strFrom = TS_SourceDir() + "\\tests\\archive\\e2e\\" + pszFixture;
        ASSERT_TRUE(CopyFileA(strFrom.c_str(), (m_strRoot + "\\" + strTo).c_str(), FALSE)) << strFrom;
    }

    // The listing of pszPath; the UM_COUNT deltas must add up to its lines
    // without the root line.
    std::string Run(const std::string &strPath)
    {
        std::string strOut = m_dir.At("listing.txt");
        m_run.sPath = TS_Wide(strPath);
        m_run.sOutput = TS_Wide(strOut);
        LISTRESULT result;
        EXPECT_EQ(LIST_Run(&m_run, &result), LIST_LISTED);
        std::string strText = TS_ReadFile(strOut);
        std::vector<long> aDelta = m_count.Take();
        long cLines = (long)std::count(strText.begin(), strText.end(), '\n');
        EXPECT_EQ(std::accumulate(aDelta.begin(), aDelta.end(), 0L), cLines - 1);
        return strText;
    }

    TsTempDir       m_dir;
    TsCountWindow   m_count;
    LISTRUN         m_run;
    std::string     m_strRoot;
    char            m_szCwd[MAX_PATH];
};

TEST_F(ArchiveWalk, TreeOfArchivesInFolders)
{
    std::vector<std::string> a = { m_strRoot, "├─a.zip" };
    Append(a, DocTree("│  "));
    a.push_back("├─b.lzh");
    Append(a, DocTree("│  "));
    a.push_back("├─notes.txt");
    a.push_back("├─sub");
    for (const char *pszName : { "c.tar.gz", "d.tar.bz2", "e.tar.Z", "f.tar" }) {
        a.push_back(std::string("│  ├─") + pszName);
        Append(a, DocTree("│  │  "));
    }
    Append(a, { "│  ├─notes.txt.gz", "│  │  └─notes.txt", "│  ├─plain.txt", "│  └─z.zip" });
    Append(a, DocTree("│      "));
    a.push_back("└─tar32.dll");
    EXPECT_EQ(Run(m_strRoot), TS_Lines(a));
}

TEST_F(ArchiveWalk, FlatListOfArchivesInFolders)
{
    m_run.Options.FileListMode = 1;
    const std::vector<std::string> aWithDir = {
        "doc/", "doc/a.txt", "src/main.c", "doc/b.txt", "readme", "日本語.txt" };
    const std::vector<std::string> aLzh(aWithDir.begin() + 1, aWithDir.end());
    std::string R = m_strRoot + "\\";
    std::vector<std::string> a = { m_strRoot, R + "a.zip" };
    Append(a, aWithDir);
    a.push_back(R + "b.lzh");
    Append(a, aLzh);
    Append(a, { R + "notes.txt", R + "sub" });
    for (const char *pszName : { "c.tar.gz", "d.tar.bz2", "e.tar.Z", "f.tar" }) {
        a.push_back(R + "sub\\" + pszName);
        Append(a, aWithDir);
    }
    Append(a, { R + "sub\\notes.txt.gz", "notes.txt", R + "sub\\plain.txt", R + "sub\\z.zip" });
    Append(a, aWithDir);
    a.push_back(R + "tar32.dll");
    EXPECT_EQ(Run(m_strRoot), TS_Lines(a));
}

// Only the enabled types are opened.
TEST_F(ArchiveWalk, MaskChoosesTypes)
{
    m_run.Options.ArchiveMask = 1;
    std::vector<std::string> a = { m_strRoot, "├─a.zip", "├─b.lzh" };
    Append(a, DocTree("│  "));
    Append(a, { "├─notes.txt", "├─sub", "│  ├─c.tar.gz", "│  ├─d.tar.bz2", "│  ├─e.tar.Z", "│  ├─f.tar",
                "│  ├─notes.txt.gz", "│  ├─plain.txt", "│  └─z.zip", "└─tar32.dll" });
    EXPECT_EQ(Run(m_strRoot), TS_Lines(a));
}

// Each archive named as the path: its root line, then its entries with the
// DOS times and sizes the tools list.
TEST_F(ArchiveWalk, ArchiveNamedAsPath)
{
    m_run.Options.FileInfo = 1;
    m_run.Options.FileSize = 1;
    for (const char *pszName : { "a.zip", "b.lzh", "sub\\c.tar.gz", "sub\\d.tar.bz2", "sub\\e.tar.Z",
                                 "sub\\f.tar", "sub\\z.zip" }) {
        std::string strPath = m_strRoot + "\\" + pszName;
        std::vector<std::string> a = { strPath };
        Append(a, DocTree("", true, strcmp(pszName, "b.lzh") != 0));
        EXPECT_EQ(Run(strPath), TS_Lines(a)) << pszName;
    }
    m_run.Options.FileListMode = 1;
    std::string strPath = m_strRoot + "\\sub\\f.tar";
    EXPECT_EQ(Run(strPath), TS_Lines({
        strPath,
        "doc/\t2008/04/13 10:20:30\t0",
        "doc/a.txt\t2008/04/13 10:20:32\t6",
        "src/main.c\t2009/01/02 03:04:06\t29",
        "doc/b.txt\t2010/12/31 23:59:58\t7",
        "readme\t2008/01/01 12:00:00\t8",
        "日本語.txt\t2011/11/11 11:11:10\t8",
    }));
    strPath = m_strRoot + "\\sub\\notes.txt.gz";
    EXPECT_EQ(Run(strPath), TS_Lines({ strPath, "notes.txt\t2012/02/29 08:30:00\t30" }));
    // A file of no type the run lists is no root: nothing is written.
    m_run.Options.ArchiveMask = 0;
    DeleteFileA(m_dir.At("listing.txt").c_str());
    LISTRESULT result;
    EXPECT_EQ(LIST_Run(&m_run, &result), LIST_FAILED);
    EXPECT_EQ(result.iFailure, LIST_FAIL_ROOT_NOT_LISTABLE);
    EXPECT_EQ(GetFileAttributesA(m_dir.At("listing.txt").c_str()), INVALID_FILE_ATTRIBUTES);
}

// .lha and .tbz, .tbz2 are the other common endings of LZH and bzip2 TAR archives.
TEST_F(ArchiveWalk, OtherEndingsOfTheTypes)
{
    Copy("b.lzh", "b.lha");
    Copy("d.tar.bz2", "d.tbz");
    Copy("d.tar.bz2", "d.tbz2");
    for (const char *pszName : { "b.lha", "d.tbz", "d.tbz2" }) {
        std::string strPath = m_strRoot + "\\" + pszName;
        std::vector<std::string> a = { strPath };
        Append(a, DocTree(""));
        EXPECT_EQ(Run(strPath), TS_Lines(a)) << pszName;
    }
}

// A ZIP of an MS-DOS host, field by field: "big.bin" of 5 GiB + 1 (its size in
// the ZIP64 extra field) and "dir\small.txt" of 3 bytes, no data.
static std::string DosZipWithBigEntry()
{
    struct { const char *pszName; uint64_t qwSize; } aEntry[] = { { "big.bin", 0x140000001ULL }, { "dir\\small.txt", 3 } };
    std::string strDir;
    auto put = [&strDir](uint64_t q, int cb) {
        for (int i = 0; i < cb; i++)
            strDir += (char)(q >> (8 * i));
    };
    for (const auto &e : aEntry) {
        bool bZip64 = e.qwSize > 0xFFFFFFFFULL;
        strDir += "PK\x01\x02";
        put(20, 2);                         // made by: MS-DOS
        put(45, 2);
        put(0, 2);
        put(0, 2);
        put(0x6000, 2);                     // 12:00:00
        put(0x3821, 2);                     // 2008-01-01
        put(0, 4);
        put(bZip64 ? 0xFFFFFFFF : e.qwSize, 4);
        put(bZip64 ? 0xFFFFFFFF : e.qwSize, 4);
        put(strlen(e.pszName), 2);
        put(bZip64 ? 20 : 0, 2);
        put(0, 6);                          // comment length, disk, internal attributes
        put(0x20, 4);
        put(0, 4);
        strDir += e.pszName;
        if (bZip64) {
            put(1, 2);
            put(16, 2);
            put(e.qwSize, 8);
            put(e.qwSize, 8);
        }
    }
    size_t cbDir = strDir.size();
    strDir += "PK\x05\x06";
    put(0, 4);
    put(2, 2);
    put(2, 2);
    put(cbDir, 4);
    put(0, 4);
    put(0, 2);
    return strDir;
}

// The program's own readers know sizes past 32 bits: the listing shows them
// whole, as the disk walk does; "\" of an MS-DOS name separates.
TEST_F(ArchiveWalk, SizesPastFourGigabytesAreWhole)
{
    std::string strPath = m_strRoot + "\\big.zip";
    TS_WriteFile(strPath, DosZipWithBigEntry());
    m_run.Options.FileSize = 1;
    EXPECT_EQ(Run(strPath), TS_Lines({ strPath, "├─big.bin\t5368709121", "└─dir", "    └─small.txt\t3" }));
    m_run.Options.FileListMode = 1;
    EXPECT_EQ(Run(strPath), TS_Lines({ strPath, "big.bin\t5368709121", "dir/small.txt\t3" }));
}

// With an archiver library installed, an archive that the library could not
// be given by its plain name goes to the built-in reader: a device name
// (the library would open the port), and a name that CP932 lacks.
TEST_F(ArchiveWalk, NamesALibraryCannotTakeGoToTheBuiltinReader)
{
    TestSearchPath path(TEST_DllDir("path"));
    const std::string strDir = m_strRoot + "\\sub";
    TS_RemoveTree(strDir);
    CreateDirectoryA(strDir.c_str(), NULL);
    // Made by their long paths: a plain path named com1.zip is the port.
    const std::wstring wsFrom = TS_Wide(TS_SourceDir() + "\\tests\\archive\\e2e\\a.zip");
    const std::wstring wsDir = L"\\\\?\\" + TS_Wide(strDir);
    ASSERT_TRUE(CopyFileW(wsFrom.c_str(), (wsDir + L"\\com1.zip").c_str(), FALSE));
    ASSERT_TRUE(CopyFileW(wsFrom.c_str(), (wsDir + L"\\\uD55C.zip").c_str(), FALSE));
    m_run.Options.ArchiveMask = 2;
    m_run.sPath = TS_Wide(strDir);
    m_run.sOutput = TS_Wide(m_dir.At("listing.txt"));
    LISTRESULT result;
    ASSERT_EQ(LIST_Run(&m_run, &result), LIST_LISTED);
    std::vector<std::string> a = { strDir, "├─com1.zip" };
    Append(a, DocTree("│  "));
    a.push_back("└─?.zip");
    Append(a, DocTree("    "));
    EXPECT_EQ(TS_ReadFile(m_dir.At("listing.txt")), TS_Lines(a));
    m_count.Take();
}
