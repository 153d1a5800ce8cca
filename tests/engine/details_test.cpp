// Entry details: local dates and the version resource's text values.
#include "tests/engine/engine_support.h"
#include "engine/ftime.h"
#include "engine/version.h"
#include "engine/text.h"

static FILETIME T_FileTime(ULONGLONG qw)
{
    FILETIME ft = { (DWORD)qw, (DWORD)(qw >> 32) };
    return ft;
}

static FILETIME T_Utc(WORD wYear, WORD wMonth, WORD wDay, WORD wHour, WORD wMinute, WORD wSecond)
{
    SYSTEMTIME st = { wYear, wMonth, 0, wDay, wHour, wMinute, wSecond, 0 };
    FILETIME ft;
    SystemTimeToFileTime(&st, &ft);
    return ft;
}

// The test runs at UTC+9 without daylight saving.
TEST(Time, ConvertsToLocalCalendar)
{
    FILETIME ft = T_Utc(2008, 1, 1, 3, 0, 0);
    SYSTEMTIME st;
    ASSERT_EQ(TIME_FileTimeToLocalSystemTime(&ft, &st), 1);
    EXPECT_EQ(st.wYear, 2008);
    EXPECT_EQ(st.wMonth, 1);
    EXPECT_EQ(st.wDay, 1);
    EXPECT_EQ(st.wDayOfWeek, 2);
    EXPECT_EQ(st.wHour, 12);
    EXPECT_EQ(st.wMinute, 0);
    EXPECT_EQ(st.wSecond, 0);
}

TEST(Time, FailuresLeaveTheRecordUntouched)
{
    SYSTEMTIME st, stBefore;
    memset(&st, 0x5A, sizeof(st));
    stBefore = st;
    FILETIME ftHuge = T_FileTime(0x8000000000000000ULL);
    EXPECT_EQ(TIME_FileTimeToLocalSystemTime(&ftHuge, &st), 0);
    EXPECT_EQ(memcmp(&st, &stBefore, sizeof(st)), 0);
    EXPECT_EQ(TIME_FileTimeToLocalSystemTime(NULL, &st), 0);
    FILETIME ft = T_Utc(2008, 1, 1, 3, 0, 0);
    EXPECT_EQ(TIME_FileTimeToLocalSystemTime(&ft, NULL), 0);
}

static std::string T_Repeat(const char *psz, int n)
{
    std::string s;
    while (n-- > 0)
        s += psz;
    return s;
}

// The FileVersion of ver_default.dll: 300 bytes, cut to 255 in the CP932 listing.
static const std::string sWholeVersion = T_Repeat("0123456789", 30);
static const std::string sLongVersion = sWholeVersion.substr(0, 255);

typedef struct TVERSION {
    int          iResult;
    std::wstring aValue[VER_SLOT_COUNT];
    std::string Slot(int i) const { return TEXT_ToCp932(aValue[i]); }
} TVERSION;

static TVERSION T_GetStrings(const std::string &sPath)
{
    TVERSION v;
    for (std::wstring &s : v.aValue)
        s = L"stale";
    v.iResult = VER_GetStrings(TS_Wide(sPath).c_str(), v.aValue);
    return v;
}

TEST(Version, FirstTranslationsTable)
{
    TVERSION v = T_GetStrings(TS_BinaryDir("bin/ver_translation.dll"));
    ASSERT_EQ(v.iResult, 1);
    static const char *const apszExpected[VER_SLOT_COUNT] = {
        "KESRAN tests", "translated table", "1.2.3 (040904B0)", "vertrans",
        "none", "vertrans.dll", "KESRAN", "1.2",
    };
    for (int i = 0; i < VER_SLOT_COUNT; i++)
        EXPECT_EQ(v.Slot(i), apszExpected[i]) << "slot " << i;
}

// Without a translation the Japanese table is read; long values come whole.
TEST(Version, DefaultKeyAndCutValues)
{
    TVERSION v = T_GetStrings(TS_BinaryDir("bin/ver_default.dll"));
    ASSERT_EQ(v.iResult, 1);
    EXPECT_EQ(v.Slot(VER_COMPANYNAME), "表計算");
    EXPECT_EQ(v.Slot(VER_FILEDESCRIPTION), "");
    EXPECT_EQ(v.Slot(VER_FILEVERSION), sWholeVersion);
    EXPECT_EQ(v.Slot(VER_INTERNALNAME), "内部名");
    EXPECT_EQ(v.Slot(VER_PRODUCTNAME), T_Repeat("あ", 150));
    EXPECT_EQ(v.Slot(VER_PRODUCTVERSION), "");
}

TEST(Version, NoResourceGivesEmptySlots)
{
    TsTempDir scratch("version");
    const std::string &sScratch = scratch.Path();
    TS_WriteFile(sScratch + "\\plain.txt", "text");
    for (const std::string &sPath : { sScratch + "\\plain.txt", sScratch + "\\missing.dll" }) {
        TVERSION v = T_GetStrings(sPath);
        EXPECT_EQ(v.iResult, 0) << sPath;
        for (int i = 0; i < VER_SLOT_COUNT; i++)
            EXPECT_EQ(v.Slot(i), "") << sPath << " slot " << i;
    }
}

// The version column prints FileVersion, cut to 255 bytes in CP932 and whole in UTF-8.
TEST(Version, ListingColumn)
{
    TsTempDir scratch("vercolumn");
    const std::string &sScratch = scratch.Path();
    const std::string sDir = sScratch + "\\libs";
    CreateDirectoryA(sDir.c_str(), NULL);
    ASSERT_TRUE(CopyFileA(TS_BinaryDir("bin/ver_translation.dll").c_str(), (sDir + "\\b.dll").c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(TS_BinaryDir("bin/ver_default.dll").c_str(), (sDir + "\\a.dll").c_str(), FALSE));
    TS_WriteFile(sDir + "\\c.txt", "text");
    LISTOPTIONS opt = T_DefaultOptions();
    opt.VerInfo = 1;
    TRUN run = T_Run(sDir, sScratch + "\\out.txt", opt);
    EXPECT_EQ(run.sOutput, TS_Lines({ sDir, "├─a.dll\t" + sLongVersion, "├─b.dll\t1.2.3 (040904B0)",
                                     "└─c.txt\t" }));
    TRUN utf8 = T_Run(sDir, sScratch + "\\out8.txt", opt, TS_SHELL_ACCEPT, LIST_FORMAT_TEXT_UTF8);
    EXPECT_EQ(utf8.sOutput, "\xEF\xBB\xBF" + T_Utf8(TS_Lines({ sDir, "├─a.dll\t" + sWholeVersion,
                                                             "├─b.dll\t1.2.3 (040904B0)", "└─c.txt\t" })));
}
