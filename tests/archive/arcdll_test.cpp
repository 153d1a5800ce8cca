#include <gtest/gtest.h>
#include <string.h>
#include "archive/arcdll.h"
#include "archive/arcenum.h"
#include "engine/arclist.h"
#include "engine/ftime.h"
#include "lister_support.h"

TEST(ArchiverType, FromNameByEnding)
{
    static const struct { const char *pszName; int iType; } aCase[] = {
        { "BACKUP.LZH", 1 }, { "a.Zip", 2 }, { ".zip", 2 }, { "表.zip", 2 },
        { "src.tar.gz", 3 }, { "src.tgz", 3 }, { "src.taz", 3 }, { "src.tar", 3 },
        { "data.bz2", 3 }, { "a.Z", 3 }, { "a.z", 3 }, { "a.tar.Z", 3 }, { "x.lzh.gz", 3 },
        { "C:\\arc\\old.LzH", 1 }, { "a.lha", 1 }, { "A.LHA", 1 },
        { "a.tbz", 3 }, { "a.tbz2", 3 }, { "A.TBZ2", 3 }, { "a.tbz2.txt", 0 }, { "a.lha.txt", 0 },
        { "a.7z", 4 }, { "A.7Z", 4 }, { "a.7z.txt", 0 }, { "src.tar.xz", 3 }, { "src.txz", 3 }, { "data.XZ", 3 },
        { "a.zip.txt", 0 }, { "lzh", 0 }, { "zip", 0 }, { "", 0 }, { "a.zi", 0 }, { "dir.zip\\x", 0 },
    };
    for (const auto &c : aCase)
        EXPECT_EQ(ARCDLL_TypeFromName(c.pszName), c.iType) << c.pszName;
}

TEST(ArchiverType, MatchHelpers)
{
    EXPECT_EQ(ARCDLL_MatchType("a.zip", 0), 0);
    EXPECT_EQ(ARCDLL_MatchType("a.zip", 4), 0);
    EXPECT_EQ(ARCDLL_MatchType("a.zip", -1), 0);
    EXPECT_EQ(ARCDLL_MatchType("a.tgz", 3), 1);
    EXPECT_EQ(ARCDLL_MatchType("a.tgz", 2), 0);
    // Empty pieces are skipped, so they never match everything.
    EXPECT_EQ(ARCDLL_MatchExtList("a.x", ";;.x;"), 1);
    EXPECT_EQ(ARCDLL_MatchExtList("a.x", ";;"), 0);
    EXPECT_EQ(ARCDLL_MatchExtList("a.x", ""), 0);
    EXPECT_EQ(STR_EndsWithNoCase("ab", "abc"), 0);
    EXPECT_EQ(STR_EndsWithNoCase("abc", "ABC"), 1);
    EXPECT_EQ(STR_EndsWithNoCase("abc", ""), 1);
}

TEST(ArchiverType, EnabledByMask)
{
    static const struct { int iMask; const char *pszName; int iType; } aCase[] = {
        { 0, "a.zip", 0 }, { 0, "a.lzh", 0 },
        { 2, "a.zip", 2 }, { 2, "a.lzh", 0 }, { 2, "a.txt", 0 },
        { 4, "a.gz", 3 }, { 4, "a.zip", 0 }, { 1, "BACKUP.LZH", 1 },
        { 7, "a.tar", 3 }, { 8, "a.zip", 0 }, { -1, "a.zip", 2 },
    };
    LISTOPTIONS opt = LIST_DEFAULT_OPTIONS;
    LISTARCCTX arc = {};
    arc.pOptions = &opt;
    for (const auto &c : aCase) {
        opt.ArchiveMask = c.iMask;
        EXPECT_EQ(LIST_EnabledArcType(&arc, TS_Wide(std::string("C:\\dir.zip\\") + c.pszName)), c.iType)
            << c.iMask << " " << c.pszName;
    }
}

// The binding the loader tests work on, as one listing of an archive holds it.
static ARCBINDING Binding;

static void ExpectUnbound()
{
    EXPECT_EQ(Binding.hArcDll, (HMODULE)NULL);
    EXPECT_EQ(Binding.pfnOpenArchive, (PFN_ARC_OPEN)NULL);
    EXPECT_EQ(Binding.pfnCloseArchive, (PFN_ARC_CLOSE)NULL);
    EXPECT_EQ(Binding.pfnFindFirst, (PFN_ARC_FINDFIRST)NULL);
    EXPECT_EQ(Binding.pfnFindNext, (PFN_ARC_FINDNEXT)NULL);
}

TEST(ArchiverLoader, TypeOutsideRegistryChangesNothing)
{
    ARCDLL_Unload(&Binding);
    ARCDLL_Unload(&Binding);
    ExpectUnbound();
    for (int iArcType : { 0, ARCREG_TypeCount + 1, -1 }) {
        EXPECT_EQ(ARCDLL_Load(iArcType, &Binding), 0);
        ExpectUnbound();
    }
    TestSearchPath path(TEST_DllDir("path"));
    ASSERT_EQ(ARCDLL_Load(2, &Binding), 1);
    PFN_ARC_OPEN pfnBefore = Binding.pfnOpenArchive;
    EXPECT_EQ(ARCDLL_Load(0, &Binding), 0);
    EXPECT_EQ(ARCDLL_Load(ARCREG_TypeCount + 1, &Binding), 0);
    EXPECT_EQ(Binding.pfnOpenArchive, pfnBefore);
    ARCDLL_Unload(&Binding);
    ExpectUnbound();
}

// No library of any type on this machine: nothing is bound (the enumeration
// reads with the program's own reader instead).
TEST(ArchiverLoader, MissingLibraryBindsNothing)
{
    for (int iArcType = 1; iArcType <= ARCREG_TypeCount; iArcType++) {
        EXPECT_EQ(ARCDLL_Load(iArcType, &Binding), 0) << iArcType;
        ExpectUnbound();
    }
}

TEST(ArchiverLoader, LibraryOnSearchPathIsBound)
{
    TestSearchPath path(TEST_DllDir("path"));
    ASSERT_EQ(ARCDLL_Load(2, &Binding), 1);
    HMODULE hZip = GetModuleHandleA("ZIP32J.DLL");
    ASSERT_NE(hZip, (HMODULE)NULL);
    EXPECT_EQ(Binding.hArcDll, hZip);
    EXPECT_EQ((void *)Binding.pfnOpenArchive, (void *)GetProcAddress(hZip, "UnZipOpenArchive"));
    EXPECT_EQ((void *)Binding.pfnCloseArchive, (void *)GetProcAddress(hZip, "UnZipCloseArchive"));
    EXPECT_EQ((void *)Binding.pfnFindFirst, (void *)GetProcAddress(hZip, "UnZipFindFirst"));
    EXPECT_EQ((void *)Binding.pfnFindNext, (void *)GetProcAddress(hZip, "UnZipFindNext"));
    // Binding another type frees the library first, also when that type has none.
    EXPECT_EQ(ARCDLL_Load(3, &Binding), 0);
    EXPECT_EQ(GetModuleHandleA("ZIP32J.DLL"), (HMODULE)NULL);
    ExpectUnbound();
    ASSERT_EQ(ARCDLL_Load(2, &Binding), 1);
    ARCDLL_Unload(&Binding);
    EXPECT_EQ(GetModuleHandleA("ZIP32J.DLL"), (HMODULE)NULL);
    ExpectUnbound();
}

// The rows of 7z, CAB and RAR bind the archiver library of their family by
// its four exports.
TEST(ArchiverLoader, LibrariesOfTheFamilyAreBound)
{
    static const struct { int iArcType; const char *pszDll; const char *pszPrefix; } aCase[] = {
        { ARC_TYPE_7Z, "7-zip32.dll", "SevenZip" },
        { ARC_TYPE_CAB, "CAB32.DLL", "Cab" },
        { ARC_TYPE_RAR, "UNRAR32.DLL", "Unrar" },
    };
    TestSearchPath path(TEST_DllDir("family"));
    for (const auto &c : aCase) {
        ASSERT_EQ(ARCDLL_Load(c.iArcType, &Binding), 1) << c.pszDll;
        HMODULE hDll = GetModuleHandleA(c.pszDll);
        ASSERT_NE(hDll, (HMODULE)NULL) << c.pszDll;
        EXPECT_EQ(Binding.hArcDll, hDll);
        std::string sPrefix = c.pszPrefix;
        EXPECT_EQ((void *)Binding.pfnOpenArchive, (void *)GetProcAddress(hDll, (sPrefix + "OpenArchive").c_str()));
        EXPECT_EQ((void *)Binding.pfnCloseArchive, (void *)GetProcAddress(hDll, (sPrefix + "CloseArchive").c_str()));
        EXPECT_EQ((void *)Binding.pfnFindFirst, (void *)GetProcAddress(hDll, (sPrefix + "FindFirst").c_str()));
        EXPECT_EQ((void *)Binding.pfnFindNext, (void *)GetProcAddress(hDll, (sPrefix + "FindNext").c_str()));
        ARCDLL_Unload(&Binding);
        EXPECT_EQ(GetModuleHandleA(c.pszDll), (HMODULE)NULL) << c.pszDll;
    }
}

// UNLHA32.DLL of the test folder has no find-next.
TEST(ArchiverLoader, MissingExportFailsAndFrees)
{
    TestSearchPath path(TEST_DllDir("path"));
    ASSERT_EQ(ARCDLL_Load(2, &Binding), 1);
    EXPECT_EQ(ARCDLL_Load(1, &Binding), 0);
    ExpectUnbound();
    EXPECT_EQ(GetModuleHandleA("UNLHA32.DLL"), (HMODULE)NULL);
}

// A file of the library's name that is no library: found, but not bound.
TEST(ArchiverLoader, UnloadableLibraryFails)
{
    TsTempDir dir("badlib");
    TS_WriteFile(dir.At("UNLHA32.DLL"), "not a library");
    TestSearchPath path(dir.Path());
    EXPECT_EQ(ARCDLL_Load(1, &Binding), 0);
    ExpectUnbound();
    char szPath[MAX_PATH];
    EXPECT_EQ(ARCDLL_FindLibrary(1, szPath), 1);
}

// tar32.dll in the current directory must not be taken; the same folder on
// PATH is.
TEST(ArchiverLoader, CurrentDirectoryIsNotSearched)
{
    std::string strCwd = TEST_DllDir("cwd");
    char szOld[MAX_PATH];
    GetCurrentDirectoryA(sizeof(szOld), szOld);
    ASSERT_TRUE(SetCurrentDirectoryA(strCwd.c_str()));
    EXPECT_EQ(ARCDLL_Load(3, &Binding), 0);
    EXPECT_EQ(GetModuleHandleA("tar32.dll"), (HMODULE)NULL);
    SetCurrentDirectoryA(szOld);
    {
        TestSearchPath path(strCwd);
        ASSERT_EQ(ARCDLL_Load(3, &Binding), 1);
        EXPECT_EQ(Binding.hArcDll, GetModuleHandleA("tar32.dll"));
        EXPECT_NE(Binding.hArcDll, GetModuleHandleA(NULL));
        ARCDLL_Unload(&Binding);
    }
}

static ArchiveEntryInfo EntryAt(WORD wDate, WORD wTime)
{
    ArchiveEntryInfo info;
    memset(&info, 0, sizeof(info));
    info.wDosDate = wDate;
    info.wDosTime = wTime;
    return info;
}

// The record's layout is what the libraries fill.
TEST(EntryDate, RecordOffsets)
{
    EXPECT_EQ(offsetof(ArchiveEntryInfo, dwFileSize), 0u);
    EXPECT_EQ(offsetof(ArchiveEntryInfo, wDosDate), 22u);
    EXPECT_EQ(offsetof(ArchiveEntryInfo, wDosTime), 24u);
    EXPECT_EQ(offsetof(ArchiveEntryInfo, szEntryPath), 26u);
    EXPECT_EQ(sizeof(ArchiveEntryInfo), 560u);
}

// Run with a time zone far from UTC: DOS times are never shifted.
TEST(EntryDate, TextOfDosDateAndTime)
{
    static const struct { WORD wDate, wTime; const char *pszText; } aCase[] = {
        { 0x3821, 0x6000, "2008/01/01 12:00:00" },
        { 0x0021, 0x0000, "1980/01/01 00:00:00" },
        { 0xFF9F, 0xBF7D, "2107/12/31 23:59:58" },
        { 0x385D, 0x0000, "2008/02/29 00:00:00" },   // leap year
        { 0x285D, 0x0000, "2000/02/29 00:00:00" },   // divisible by 400
        { 0x0000, 0x0000, "0000/00/00 00:00:00" },   // day 0, month 0
        { 0x3A5D, 0x0000, "0000/00/00 00:00:00" },   // 2009-02-29
        { 0xF05D, 0x0000, "0000/00/00 00:00:00" },   // 2100-02-29
        { 0x389F, 0x0000, "0000/00/00 00:00:00" },   // 2008-04-31
        { 0x39A1, 0x0000, "0000/00/00 00:00:00" },   // month 13
        { 0x3820, 0x0000, "0000/00/00 00:00:00" },   // day 0
        { 0x3821, 0x601E, "0000/00/00 00:00:00" },   // 60 seconds
        { 0x3821, 0x601F, "0000/00/00 00:00:00" },   // 62 seconds
        { 0x3821, 0xC000, "0000/00/00 00:00:00" },   // hour 24
        { 0x3821, 0x0780, "0000/00/00 00:00:00" },   // minute 60
    };
    for (const auto &c : aCase) {
        ArchiveEntryInfo info = EntryAt(c.wDate, c.wTime);
        SYSTEMTIME st = {};
        TIME_EntryToSystemTime(&info, &st);
        std::string sText;
        TIME_AppendDate(sText, &st, LIST_DATE_CLASSIC);
        EXPECT_EQ(sText, c.pszText) << std::hex << c.wDate << " " << c.wTime;
    }
}

TEST(EntryDate, ConversionsLeaveOutputOnFailure)
{
    ArchiveEntryInfo valid = EntryAt(0x3821, 0x6000);
    ArchiveEntryInfo invalid = EntryAt(0, 0);

    SYSTEMTIME st;
    ASSERT_TRUE(TIME_EntryToSystemTime(&valid, &st));
    EXPECT_EQ(st.wYear, 2008);
    EXPECT_EQ(st.wMonth, 1);
    EXPECT_EQ(st.wDay, 1);
    EXPECT_EQ(st.wDayOfWeek, 2);
    EXPECT_EQ(st.wHour, 12);
    memset(&st, 0x5A, sizeof(st));
    SYSTEMTIME stBefore = st;
    EXPECT_FALSE(TIME_EntryToSystemTime(&invalid, &st));
    EXPECT_FALSE(TIME_DosDateTimeToSystemTime(0x3821, 0x601E, &st));
    EXPECT_EQ(memcmp(&st, &stBefore, sizeof(st)), 0);

    FILETIME ft = { 0, 0 };
    EXPECT_FALSE(TIME_EntryToFileTime(&invalid, &ft));
    EXPECT_EQ(ft.dwLowDateTime, 0u);
    EXPECT_EQ(ft.dwHighDateTime, 0u);
    ASSERT_TRUE(TIME_EntryToFileTime(&valid, &ft));
    SYSTEMTIME stNoon = { 2008, 1, 2, 1, 12, 0, 0, 0 };
    FILETIME ftNoon;
    SystemTimeToFileTime(&stNoon, &ftNoon);
    EXPECT_EQ(ft.dwLowDateTime, ftNoon.dwLowDateTime);
    EXPECT_EQ(ft.dwHighDateTime, ftNoon.dwHighDateTime);
}

static std::string FixturePath(const char *pszName)
{
    return TS_SourceDir() + "\\tests\\archive\\e2e\\" + pszName;
}

// The entries that the enumeration gives for a file, with the program's own
// reader (bBuiltin) or with the run's libraries.
static std::vector<ARCENTRY> EnumEntries(int iArcType, const std::string &strArchive, bool bBuiltin,
                                         ARCLIBS *pLibs = NULL)
{
    std::vector<ARCENTRY> aEntry;
    std::wstring sPath = TS_Wide(strArchive);
    ARCENUM e;
    int bOpened = bBuiltin ? ARCENUM_OpenBuiltin(&e, iArcType, sPath, sPath)
                           : ARCENUM_Open(&e, pLibs, iArcType, sPath, sPath);
    if (!bOpened)
        return aEntry;
    while (const ARCENTRY *pEntry = ARCENUM_Next(&e))
        aEntry.push_back(*pEntry);
    ARCENUM_Close(&e);
    return aEntry;
}

static std::vector<std::string> BuiltinPaths(int iArcType, const std::string &strArchive)
{
    std::vector<std::string> aPath;
    for (const ARCENTRY &entry : EnumEntries(iArcType, strArchive, true))
        aPath.push_back(entry.szPath);
    return aPath;
}

// In UTF-8 where the archive says so; the rest as CP932 bytes.
static const std::vector<std::string> aFixturePaths = {
    "doc/", "doc/a.txt", "src/main.c", "doc/b.txt", "readme", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt" };

TEST(BuiltinReader, ReadsEveryType)
{
    // lha stored the name in CP932.
    EXPECT_EQ(BuiltinPaths(1, FixturePath("b.lzh")),
              (std::vector<std::string>{ "doc/a.txt", "src/main.c", "doc/b.txt", "readme", "日本語.txt" }));
    EXPECT_EQ(BuiltinPaths(2, FixturePath("a.zip")), aFixturePaths);
    EXPECT_EQ(BuiltinPaths(3, FixturePath("d.tar.bz2")), aFixturePaths);
    EXPECT_EQ(BuiltinPaths(0, FixturePath("a.zip")), std::vector<std::string>());
    EXPECT_EQ(BuiltinPaths(ARCREG_TypeCount + 1, FixturePath("a.zip")), std::vector<std::string>());
}

// Native entries: the name's encoding, the directory flag, the UTC time of
// the extended timestamp that Info-ZIP's zip stores.
TEST(BuiltinReader, EntriesAreNative)
{
    std::vector<ARCENTRY> a = EnumEntries(2, FixturePath("a.zip"), true);
    ASSERT_EQ(a.size(), aFixturePaths.size());
    for (size_t i = 0; i < a.size(); i++) {
        EXPECT_EQ(a[i].iNameKind, i == 5 ? ARC_NAME_UTF8 : ARC_NAME_CP932) << i;
        EXPECT_EQ(a[i].bDirectory, i == 0 ? 1 : 0) << i;
        EXPECT_EQ(a[i].iTimeKind, ARC_TIME_UTC) << i;
        EXPECT_EQ(a[i].bEncrypted, 0) << i;
    }
}

// What is no archive of the type, or no file at all, does not open; a
// device name is never read from.
TEST(BuiltinReader, RefusesWhatItCannotRead)
{
    TsTempDir dir("builtin");
    TS_WriteFile(dir.At("text.zip"), "no archive\n");
    CreateDirectoryA(dir.At("folder.zip").c_str(), NULL);
    for (const std::string &strPath : { dir.At("text.zip"), dir.At("missing.zip"), dir.At("folder.zip"),
                                        dir.At("CON.zip"), dir.At("NUL.zip"), FixturePath("c.tar.gz") })
        EXPECT_EQ(BUILTIN_Open(ARCREG_Type(2), TS_Wide(strPath).c_str(), strPath.c_str()), (BUILTINARC *)NULL)
            << strPath;
    EXPECT_EQ(BUILTIN_Open(NULL, L"a.zip", "a.zip"), (BUILTINARC *)NULL);
}

// A ZIP behind 4 GiB of other data (a sparse file): offsets past 32 bits.
TEST(BuiltinReader, ReadsBeyondFourGigabytes)
{
    TsTempDir dir("builtin");
    std::string strZip = TS_ReadFile(FixturePath("a.zip"));
    std::string strBig = dir.At("big.zip");
    HANDLE hFile = CreateFileA(strBig.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    ASSERT_NE(hFile, INVALID_HANDLE_VALUE);
    DWORD dwIgnored;
    DeviceIoControl(hFile, FSCTL_SET_SPARSE, NULL, 0, NULL, 0, &dwIgnored, NULL);
    LARGE_INTEGER liAt;
    liAt.QuadPart = 0x100000000LL + 12345;
    DWORD cbWritten = 0;
    BOOL bWritten = SetFilePointerEx(hFile, liAt, NULL, FILE_BEGIN) &&
                    WriteFile(hFile, strZip.data(), (DWORD)strZip.size(), &cbWritten, NULL);
    CloseHandle(hFile);
    ASSERT_TRUE(bWritten && cbWritten == strZip.size());
    EXPECT_EQ(BuiltinPaths(2, strBig), aFixturePaths);
}

// A run's libraries: looked up once, loaded at the first archive and kept
// for the next, freed at the end; a type without one reads built-in.
TEST(ArchiveLibraries, LookedUpOncePerRun)
{
    ARCLIBS libs;
    ARCLIBS_Init(&libs);
    {
        TestSearchPath path(TEST_DllDir("path"));
        EXPECT_EQ(ARCLIBS_Has(&libs, 2), 1);
        EXPECT_EQ(ARCLIBS_Has(&libs, 3), 0);
    }
    // Off the search path now, but found for this run already.
    EXPECT_EQ(ARCLIBS_Has(&libs, 2), 1);
    EXPECT_EQ(GetModuleHandleA("ZIP32J.DLL"), (HMODULE)NULL);
    std::vector<ARCENTRY> aZip = EnumEntries(2, FixturePath("a.zip"), false, &libs);
    EXPECT_NE(GetModuleHandleA("ZIP32J.DLL"), (HMODULE)NULL);
    EnumEntries(2, FixturePath("a.zip"), false, &libs);
    EXPECT_NE(GetModuleHandleA("ZIP32J.DLL"), (HMODULE)NULL);
    EXPECT_EQ(EnumEntries(3, FixturePath("d.tar.bz2"), false, &libs).size(), aFixturePaths.size());
    ARCLIBS_Free(&libs);
    EXPECT_EQ(GetModuleHandleA("ZIP32J.DLL"), (HMODULE)NULL);
    EXPECT_EQ(ARCLIBS_Has(&libs, 2), 0);   // emptied: looked up afresh
}

// An installed library that does not load reads nothing, and is not tried
// again in the run.
TEST(ArchiveLibraries, BrokenLibraryListsNothing)
{
    TsTempDir dir("badlib");
    TS_WriteFile(dir.At("ZIP32J.DLL"), "not a library");
    TestSearchPath path(dir.Path());
    ARCLIBS libs;
    ARCLIBS_Init(&libs);
    std::wstring sPath = TS_Wide(FixturePath("a.zip"));
    ARCENUM e;
    EXPECT_EQ(ARCENUM_Open(&e, &libs, 2, sPath, sPath), 0);
    EXPECT_EQ(libs.aLib[1].iState, ARCLIB_BROKEN);
    EXPECT_EQ(ARCENUM_Open(&e, NULL, 2, sPath, sPath), 0);
    ARCLIBS_Free(&libs);
}
