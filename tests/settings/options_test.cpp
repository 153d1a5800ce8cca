/*
 * Checks how the listing options and the extra options survive the trip to the settings file and
 * back. The fixture tests put text into the file or call a save function, then compare either the
 * raw section text or the structure that a load fills. A load changes only what the file holds, so
 * the structure's values before the call are part of each case. The tests therefore start from
 * loInitial or a copy of LIST_DefaultExtra, and often plant a value that a wrong load would leave
 * visible. Narrow literals are CP932 here, which is why lengths are counted in bytes, two for a
 * character such as 表.
 */
#include <gtest/gtest.h>
#include <stdio.h>
#include <string>
#include "test_support.h"
#include "settings/ini.h"
#include "settings/options.h"
#include "engine/list.h"
#include "engine/text.h"

// The options a first start begins with.
static const LISTOPTIONS loAtStart = LIST_DEFAULT_OPTIONS;
// Shared by the fixture's tests and changed by them. SetUp resets it, and loops that load several
// files reset it again where a value left by the previous case could hide a failure.
static LISTOPTIONS ListOptions;

// Positional, in the structure's own order: Sort is the seventh value and FileSize the eighth,
// although the file has FileSize before DirInfo. The values are spelled out apart from
// LIST_DEFAULT_OPTIONS, so a change to that macro alone makes OptionsStart fail.
static const LISTOPTIONS loInitial = {
    0, 1, 1, 0, 0, 0, 1, 0, 0, L"*.c;*.cpp;*.h", 0,
};

// Turns the options into one line, so that a failed comparison shows each field by name. PatternOn
// and ArchiveMask are included although they are never saved, which lets the tests see a load that
// touches them.
static std::string Describe(const LISTOPTIONS &lo)
{
    char sz[512];
    // wcsnlen bounds the read to the array, so a pattern without a terminator cannot run past it.
    // The converted string is a temporary that lives until the snprintf call is complete, so its
    // c_str() is valid there.
    snprintf(sz, sizeof sz,
             "FileListMode=%d FileView=%d DirView=%d FileInfo=%d DirInfo=%d VerInfo=%d "
             "Sort=%d FileSize=%d PatternOn=%d ArchiveMask=%d PatternString=[%s]",
             lo.FileListMode, lo.FileView, lo.DirView, lo.FileInfo, lo.DirInfo, lo.VerInfo,
             lo.Sort, lo.FileSize, lo.PatternOn, lo.ArchiveMask,
             TEXT_ToUtf8(std::wstring(lo.PatternString, wcsnlen(lo.PatternString, ARRAYSIZE(lo.PatternString)))).c_str());
    return sz;
}

// Through TsSettingsTest the tests also inherit the helpers of TsSettingsFile, so Write, Section,
// Exists and FlushCache are called without a qualifier. gtest constructs a new fixture for each
// test, so the old file is put aside before SetUp runs and restored after each test.
class OptionsTest : public TsSettingsTest {
protected:
    void SetUp() override
    {
        TsSettingsTest::SetUp();
        ListOptions = loInitial;
    }
};

// Needs no fixture: both operands are constants and the settings file is not touched.
TEST(OptionsStart, ListOptionsStartAtTheirInitialValues)
{
    EXPECT_EQ(Describe(loAtStart), Describe(loInitial));
}

// First start: nothing to read, and closing writes the nine keys, never
// PatternOn or ArchiveMask.
TEST_F(OptionsTest, FirstStartLoadsNothingAndSaveWritesNineKeys)
{
    OPTIONS_Load(&ListOptions);
    EXPECT_EQ(Describe(ListOptions), Describe(loInitial));

    // Both are made nonzero before the save. At zero, a key written by mistake would still show in
    // the section, but a save that skips only zero values would pass unnoticed.
    ListOptions.PatternOn = 1;
    ListOptions.ArchiveMask = 7;
    OPTIONS_Save(&ListOptions);
    EXPECT_EQ(Section("CheckStatus"),
              "FileListMode=0\n"
              "FileView=1\n"
              "DirView=1\n"
              "FileInfo=0\n"
              "FileSize=0\n"
              "DirInfo=0\n"
              "VerInfo=0\n"
              "Sort=1\n"
              "PatternString=*.c;*.cpp;*.h\n");
}

TEST_F(OptionsTest, LoadTakesPresentKeysAndKeepsTheRest)
{
    // Each case names its file text and a function that applies the expected differences to a copy
    // of loInitial. An empty function body therefore means that the load must change nothing.
    static const struct {
        const char *pszName;
        const char *pszFile;
        void (*pfnExpect)(LISTOPTIONS &lo);
    } aCase[] = {
        { "only Sort=0", "[CheckStatus]\r\nSort=0\r\n",
          [](LISTOPTIONS &lo) { lo.Sort = 0; } },
        { "empty PatternString stays empty", "[CheckStatus]\r\nPatternString=\r\n",
          [](LISTOPTIONS &lo) { lo.PatternString[0] = '\0'; } },
        { "every key, any integer",
          "[CheckStatus]\r\nFileListMode=1\r\nFileView=0\r\nDirView=0\r\nFileInfo=-1\r\n"
          "FileSize=2\r\nDirInfo=1\r\nVerInfo=1\r\nSort=0\r\nPatternString=*.txt;表*.h\r\n",
          [](LISTOPTIONS &lo) {
              // FileInfo=-1 and FileSize=2 come back unchanged: these keys have no range check,
              // unlike the integer keys of [Extra]. PatternOn and ArchiveMask stay 0 because the
              // file does not name them.
              lo = { 1, 0, 0, -1, 1, 1, 0, 2, 0, L"*.txt;表*.h", 0 };
          } },
        { "PatternOn and ArchiveMask are not read",
          "[CheckStatus]\r\nPatternOn=1\r\nArchiveMask=7\r\n",
          [](LISTOPTIONS &) {} },
        { "other section only", "[PathList]\r\nSort=0\r\nNum=0\r\n",
          [](LISTOPTIONS &) {} },
    };
    for (const auto &c : aCase) {
        SCOPED_TRACE(c.pszName);
        Write(c.pszFile);
        ListOptions = loInitial;
        OPTIONS_Load(&ListOptions);
        // The expectation starts from the same values as ListOptions did, so a field that the case
        // does not mention is checked for being kept.
        LISTOPTIONS loExpected = loInitial;
        c.pfnExpect(loExpected);
        EXPECT_EQ(Describe(ListOptions), Describe(loExpected));
    }
}

// Joins c copies of psz; a count of zero or less gives an empty string.
static std::string Repeat(const char *psz, int c)
{
    std::string str;
    while (c-- > 0)
        str += psz;
    return str;
}

// Cut to 259 bytes, and never inside a double-byte character.
TEST_F(OptionsTest, LongPatternStringIsCutTo259Bytes)
{
    // The first value is 300 bytes and keeps 25 * 10 + 9 = 259. In the second, byte 259 would be
    // the first half of the 130th 表, so 129 characters or 258 bytes remain. The leading "a" of the
    // third shifts the pairs by one, and 1 + 129 * 2 fills the 259 bytes exactly.
    static const struct {
        std::string strValue;
        std::string strRead;
    } aCase[] = {
        { Repeat("abcdefghij", 30), Repeat("abcdefghij", 25) + "abcdefghi" },
        { Repeat("表", 150) + "a", Repeat("表", 129) },
        { "a" + Repeat("表", 150), "a" + Repeat("表", 129) },
    };
    for (const auto &c : aCase) {
        SCOPED_TRACE(c.strRead.size());
        Write("[CheckStatus]\r\nPatternString=" + c.strValue + "\r\n");
        OPTIONS_Load(&ListOptions);
        // Compared in CP932 because the limit counts bytes there: the 258 bytes of the second case
        // are only 129 wide characters in PatternString.
        EXPECT_EQ(TEXT_ToCp932(ListOptions.PatternString), c.strRead);
    }
}

TEST_F(OptionsTest, SavedOptionsComeBackAndUnkeptOnesStartAtZero)
{
    // PatternOn is 1 and ArchiveMask is 7 here, but neither has a key. After the reset to
    // loInitial they can only be 0, which is what loExpected holds.
    ListOptions = { 1, 0, 0, 1, 1, 1, 0, 1, 1, L"*.txt;ソース*.cpp", 7 };
    OPTIONS_Save(&ListOptions);

    ListOptions = loInitial;
    OPTIONS_Load(&ListOptions);
    LISTOPTIONS loExpected = { 1, 0, 0, 1, 1, 1, 0, 1, 0, L"*.txt;ソース*.cpp", 0 };
    EXPECT_EQ(Describe(ListOptions), Describe(loExpected));
}

// The file lives in the Windows directory, whatever the current directory.
TEST_F(OptionsTest, FileIsFoundFromAnyCurrentDirectory)
{
    // The current directory belongs to the whole process, so it is remembered and put back for the
    // tests that follow.
    char szOld[MAX_PATH];
    GetCurrentDirectoryA(sizeof szOld, szOld);
    TsTempDir dir("settings");
    std::string strA = dir.Dir("a");
    std::string strB = dir.Dir("b");

    SetCurrentDirectoryA(strA.c_str());
    ListOptions.Sort = 0;
    OPTIONS_Save(&ListOptions);
    // Makes the profile functions drop their cached copy, so that the load from the second
    // directory has to find the file itself.
    FlushCache();
    SetCurrentDirectoryA(strB.c_str());
    ListOptions = loInitial;
    OPTIONS_Load(&ListOptions);
    // Must come before dir goes out of scope: Windows does not remove a directory that is still a
    // process's current directory.
    SetCurrentDirectoryA(szOld);

    EXPECT_EQ(ListOptions.Sort, 0);
    EXPECT_TRUE(Exists());
    // A save that followed the current directory would have left its file in the first directory,
    // where the save was made.
    EXPECT_EQ(GetFileAttributesA((strA + "\\Kesran.ini").c_str()), INVALID_FILE_ATTRIBUTES);
}

// Covers the INI_ functions that take a section and those fixed to [PathList]. The raw sections
// are compared first, so a write and a read that are wrong in the same way cannot cancel out.
TEST_F(OptionsTest, AccessFamilyNamesKeysAndDefaults)
{
    INI_WriteInt("Other", "Count", -5);
    INI_WriteString("Other", "Name", "値");
    INI_WritePathListInt("Num", 12);
    // Writing an empty string keeps the key with an empty value; it does not delete it, as the
    // "PATH0=" line in the expected section shows.
    INI_WritePathListString("PATH0", "");
    INI_WritePathListStringF("PATH%d", 3, "C:\\表");
    EXPECT_EQ(Section("Other"), "Count=-5\nName=値\n");
    EXPECT_EQ(Section("PathList"), "Num=12\nPATH0=\nPATH3=C:\\表\n");

    char sz[260];
    EXPECT_EQ(INI_GetInt("Other", "Count", 0), -5);
    EXPECT_EQ(INI_GetInt("Other", "Missing", 42), 42);
    // The result is the length in bytes without the terminator: 2 for the one character 値, and 5
    // below for "C:\表". A default that is copied out counts the same way, so "dflt" gives 4.
    EXPECT_EQ(INI_GetString("Other", "Name", sz, sizeof sz, "x"), 2);
    EXPECT_STREQ(sz, "値");
    EXPECT_EQ(INI_GetString("Other", "Missing", sz, sizeof sz, "dflt"), 4);
    EXPECT_STREQ(sz, "dflt");
    EXPECT_EQ(INI_GetPathListInt("Num"), 12);
    EXPECT_EQ(INI_GetPathListInt("Missing"), 0);
    EXPECT_EQ(INI_GetPathListStringF("PATH%d", 3, sz, sizeof sz), 5);
    EXPECT_STREQ(sz, "C:\\表");
    EXPECT_EQ(INI_GetPathListString("PATH0", sz, sizeof sz), 0);
    EXPECT_STREQ(sz, "");
    // A missing path gives 0 and an empty string, exactly as the empty PATH0 does, so a caller
    // cannot tell the two apart from this function.
    EXPECT_EQ(INI_GetPathListString("Missing", sz, sizeof sz), 0);
    EXPECT_STREQ(sz, "");
}

// [Extra] beside [CheckStatus]: Format within its range, anything else 0.
TEST_F(OptionsTest, ExtraFormatLoadsWithinItsRange)
{
    // Named and kept outside the table because the table holds only a pointer into it. Using
    // LIST_FORMAT_COUNT moves this case along when a format is added.
    const std::string sPastTheLast = "[Extra]\r\nFormat=" + std::to_string(LIST_FORMAT_COUNT) + "\r\n";
    // iBefore differs from iLoaded wherever the load must change the value. The rejected values
    // start from UTF-8 text, so a result of 0 proves that the format was reset and not merely left
    // alone.
    const struct {
        const char *pszName;
        const char *pszFile;
        int         iBefore;
        int         iLoaded;
    } aCase[] = {
        { "no file keeps the value", "", LIST_FORMAT_TEXT_UTF8, LIST_FORMAT_TEXT_UTF8 },
        { "no key keeps the value", "[Extra]\r\nOther=1\r\n", LIST_FORMAT_TEXT_UTF8, LIST_FORMAT_TEXT_UTF8 },
        { "CP932 text", "[Extra]\r\nFormat=0\r\n", LIST_FORMAT_TEXT_UTF8, LIST_FORMAT_TEXT_CP932 },
        { "UTF-8 text", "[Extra]\r\nFormat=1\r\n", LIST_FORMAT_TEXT_CP932, LIST_FORMAT_TEXT_UTF8 },
        { "Markdown", "[Extra]\r\nFormat=2\r\n", LIST_FORMAT_TEXT_CP932, LIST_FORMAT_MARKDOWN },
        { "HTML", "[Extra]\r\nFormat=3\r\n", LIST_FORMAT_TEXT_CP932, LIST_FORMAT_HTML },
        { "JSON", "[Extra]\r\nFormat=4\r\n", LIST_FORMAT_TEXT_CP932, LIST_FORMAT_JSON },
        { "CSV", "[Extra]\r\nFormat=5\r\n", LIST_FORMAT_TEXT_CP932, LIST_FORMAT_CSV },
        { "snapshot", "[Extra]\r\nFormat=6\r\n", LIST_FORMAT_TEXT_CP932, LIST_FORMAT_SNAPSHOT },
        { "one past the last format", sPastTheLast.c_str(), LIST_FORMAT_TEXT_UTF8, 0 },
        { "negative", "[Extra]\r\nFormat=-1\r\n", LIST_FORMAT_TEXT_UTF8, 0 },
        { "far out", "[Extra]\r\nFormat=99999\r\n", LIST_FORMAT_TEXT_UTF8, 0 },
        { "no number", "[Extra]\r\nFormat=utf-8\r\n", LIST_FORMAT_TEXT_UTF8, 0 },
        { "a number and more", "[Extra]\r\nFormat=1x\r\n", LIST_FORMAT_TEXT_UTF8, 0 },
        { "in another section", "[CheckStatus]\r\nFormat=1\r\n", LIST_FORMAT_TEXT_CP932, LIST_FORMAT_TEXT_CP932 },
    };
    for (const auto &c : aCase) {
        SCOPED_TRACE(c.pszName);
        Write(c.pszFile);
        LISTEXTRA extra = LIST_DefaultExtra();
        extra.iFormat = c.iBefore;
        OPTIONS_LoadExtra(&extra);
        EXPECT_EQ(extra.iFormat, c.iLoaded);
    }
}

TEST_F(OptionsTest, ExtraFormatIsSavedInItsOwnSection)
{
    // The other two sections are filled first, so the checks in the loop can show that saving the
    // extra options leaves them as they were.
    Write("[CheckStatus]\r\nSort=0\r\n[PathList]\r\nNum=0\r\n");
    for (int iFormat : { LIST_FORMAT_TEXT_UTF8, LIST_FORMAT_JSON, LIST_FORMAT_TEXT_CP932 }) {
        SCOPED_TRACE(iFormat);
        LISTEXTRA extra = LIST_DefaultExtra();
        extra.iFormat = iFormat;
        OPTIONS_SaveExtra(&extra);
        EXPECT_EQ(Section("Extra"), "Format=" + std::to_string(iFormat) + "\n");
        EXPECT_EQ(Section("CheckStatus"), "Sort=0\n");
        EXPECT_EQ(Section("PathList"), "Num=0\n");
        LISTEXTRA loaded = LIST_DefaultExtra();
        // No format has the value -1, so a load that read nothing could not pass. This matters
        // most for CP932 text, whose 0 is also the default.
        loaded.iFormat = -1;
        OPTIONS_LoadExtra(&loaded);
        EXPECT_EQ(loaded.iFormat, iFormat);
    }
    // The loop changed only copies; the default itself must still be the CP932 format.
    EXPECT_EQ(LIST_DefaultExtra().iFormat, LIST_FORMAT_TEXT_CP932);
}

// Every listing option is off at a first start.
TEST(OptionsStart, ExtraOptionsStartOff)
{
    const LISTEXTRA &e = LIST_DefaultExtra();
    EXPECT_EQ(e.iDepth, 0);
    EXPECT_EQ(e.bDirsFirst, 0);
    EXPECT_EQ(e.iSortBy, LIST_SORT_NAME);
    EXPECT_EQ(e.bTotals, 0);
    EXPECT_EQ(e.bSkipHidden, 0);
    EXPECT_EQ(e.bClipboard, 0);
    EXPECT_STREQ(e.szExclude, L"");
    EXPECT_EQ(e.bCounts, 0);
    EXPECT_EQ(e.bSummary, 0);
    EXPECT_EQ(e.iSizeFormat, LIST_SIZE_BYTES);
    EXPECT_EQ(e.iDateFormat, LIST_DATE_CLASSIC);
    EXPECT_EQ(e.bCreated, 0);
    EXPECT_EQ(e.bAccessed, 0);
    EXPECT_EQ(e.bAttributes, 0);
    EXPECT_EQ(e.iHash, LIST_HASH_NONE);
}

// The integer keys of [Extra] beside Format: each within its range, anything
// else (out of range, not a whole number) its default; a missing key keeps
// the value.
TEST_F(OptionsTest, ExtraOptionKeysLoadWithinTheirRanges)
{
    // Pairs each key with a pointer to its field, so one loop covers them all. A new integer key
    // with the same rules needs only a row here, with its largest allowed value.
    static const struct {
        const char *pszKey;
        int LISTEXTRA::*piField;
        int iLast;            // the largest value kept
    } aKey[] = {
        { "Depth", &LISTEXTRA::iDepth, 999 },
        { "DirsFirst", &LISTEXTRA::bDirsFirst, 1 },
        { "SortBy", &LISTEXTRA::iSortBy, LIST_SORT_DATE },
        { "Totals", &LISTEXTRA::bTotals, 1 },
        { "SkipHidden", &LISTEXTRA::bSkipHidden, 1 },
        { "Clipboard", &LISTEXTRA::bClipboard, 1 },
        { "Counts", &LISTEXTRA::bCounts, 1 },
        { "Summary", &LISTEXTRA::bSummary, 1 },
        { "SizeFormat", &LISTEXTRA::iSizeFormat, LIST_SIZE_SI },
        { "DateFormat", &LISTEXTRA::iDateFormat, LIST_DATE_ISO },
        { "Created", &LISTEXTRA::bCreated, 1 },
        { "Accessed", &LISTEXTRA::bAccessed, 1 },
        { "Attributes", &LISTEXTRA::bAttributes, 1 },
        { "Hash", &LISTEXTRA::iHash, LIST_HASH_SHA256 },
        { "LinkCount", &LISTEXTRA::bLinkCount, 1 },
        { "OnDisk", &LISTEXTRA::bOnDisk, 1 },
        { "Comments", &LISTEXTRA::bComments, 1 },
    };
    for (const auto &k : aKey) {
        SCOPED_TRACE(k.pszKey);
        const std::string sKey = std::string("[Extra]\r\n") + k.pszKey + "=";
        // Built anew for each key because the texts contain its name and limit. For Depth, 999 is
        // kept and 1000 gives 0; for an on/off key, 1 is kept and 2 gives 0. Rows that expect 0
        // start from 1 and the others that read a number start from 0, so an untouched field
        // fails. The twenty nines do not fit a 64-bit integer and must not wrap into the range.
        const struct {
            std::string sFile;
            int iBefore, iLoaded;
        } aCase[] = {
            { "", 1, 1 },
            { sKey + "0\r\n", 1, 0 },
            { sKey + "1\r\n", 0, 1 },
            { sKey + std::to_string(k.iLast) + "\r\n", 0, k.iLast },
            { sKey + std::to_string(k.iLast + 1) + "\r\n", 1, 0 },
            { sKey + "-1\r\n", 1, 0 },
            { sKey + "1.5\r\n", 1, 0 },
            { sKey + "on\r\n", 1, 0 },
            { sKey + "\r\n", 1, 0 },
            { sKey + "99999999999999999999\r\n", 1, 0 },
        };
        for (const auto &c : aCase) {
            SCOPED_TRACE(c.sFile);
            Write(c.sFile);
            LISTEXTRA extra = LIST_DefaultExtra();
            // The member pointer picks the field under test; the other fields keep their defaults.
            extra.*k.piField = c.iBefore;
            OPTIONS_LoadExtra(&extra);
            EXPECT_EQ(extra.*k.piField, c.iLoaded);
        }
    }
}

// Everything set is saved and read back; what is off leaves no key, so a
// file saved with the options off reads as it always has.
TEST_F(OptionsTest, ExtraOptionsRoundTripAndOffLeavesNoKey)
{
    // The old Depth and Exclude must be overwritten, not joined by second keys. Keys already in
    // the file keep their places, so Format, Depth and Exclude come first in the expected section
    // and the new keys follow.
    Write("[Extra]\r\nFormat=1\r\nDepth=4\r\nExclude=old\r\n");
    LISTEXTRA extra = LIST_DefaultExtra();
    extra.iFormat = LIST_FORMAT_HTML;
    extra.iDepth = 12;
    extra.bDirsFirst = 1;
    extra.iSortBy = LIST_SORT_SIZE;
    extra.bTotals = 1;
    extra.bSkipHidden = 1;
    extra.bClipboard = 1;
    // The doubled semicolon and the inner space must come back as typed: the list is stored as
    // text, not split and joined again.
    lstrcpynW(extra.szExclude, L"*.obj;表*;;a b", ARRAYSIZE(extra.szExclude));
    OPTIONS_SaveExtra(&extra);
    EXPECT_EQ(Section("Extra"), "Format=3\nDepth=12\nExclude=*.obj;表*;;a b\nDirsFirst=1\nSortBy=1\nTotals=1\n"
                                "SkipHidden=1\nClipboard=1\n");
    LISTEXTRA loaded = LIST_DefaultExtra();
    OPTIONS_LoadExtra(&loaded);
    // Compares the whole structure, including the characters behind a string's terminator. It
    // holds because both start as copies of the default and the load leaves nothing behind the
    // text it stores.
    EXPECT_EQ(memcmp(&loaded, &extra, sizeof extra), 0);

    // Saving the defaults has to delete the keys written above, since the load would otherwise
    // bring the old options back. Format alone is written even at its default.
    OPTIONS_SaveExtra(&LIST_DefaultExtra());
    EXPECT_EQ(Section("Extra"), "Format=0\n");
    loaded = extra;
    // Makes the list differ from what was last saved. With no Exclude key in the file, the load
    // must keep this changed text rather than clear it or find the old one.
    loaded.szExclude[0] = 'x';
    OPTIONS_LoadExtra(&loaded);
    EXPECT_EQ(loaded.iDepth, 12);
    EXPECT_STREQ(loaded.szExclude, L"x.obj;表*;;a b");
}

// The size and date bounds are kept as typed, each only while it is set,
// and pruning, the file limit, the ignore files and ASCII lines while on.
TEST_F(OptionsTest, BoundsAndPruningAreKept)
{
    Write("");
    LISTEXTRA extra = LIST_DefaultExtra();
    lstrcpyW(extra.szMinSize, L"64K");
    lstrcpyW(extra.szNewer, L"2024-01-31 09:00");
    OPTIONS_SaveExtra(&extra);
    EXPECT_EQ(Section("Extra"), "Format=0\nMinSize=64K\nNewer=2024-01-31 09:00\n");
    LISTEXTRA loaded = LIST_DefaultExtra();
    OPTIONS_LoadExtra(&loaded);
    EXPECT_EQ(memcmp(&loaded, &extra, sizeof extra), 0);
    lstrcpyW(extra.szMaxSize, L"1G");
    lstrcpyW(extra.szOlder, L"30d");
    // Clears the whole arrays, not just their first character: old text behind a terminator would
    // make the memcmp below fail, because the loaded structure starts from the default.
    ZeroMemory(extra.szMinSize, sizeof extra.szMinSize);
    ZeroMemory(extra.szNewer, sizeof extra.szNewer);
    extra.bPrune = 1;
    extra.iFileLimit = 250;
    extra.bGitignore = 1;
    extra.iCharset = LIST_CHARSET_ASCII;
    OPTIONS_SaveExtra(&extra);
    // MinSize and Newer are gone although the previous save wrote them: an emptied bound deletes
    // its key.
    EXPECT_EQ(Section("Extra"), "Format=0\nMaxSize=1G\nOlder=30d\nPrune=1\nFileLimit=250\nGitignore=1\nCharset=1\n");
    loaded = LIST_DefaultExtra();
    OPTIONS_LoadExtra(&loaded);
    EXPECT_EQ(memcmp(&loaded, &extra, sizeof extra), 0);
}

// The exclude list is cut as the pattern list is: never inside a double-byte character.
TEST_F(OptionsTest, ExtraExcludeIsCutAtACharacter)
{
    // 258 + 2 makes 260 bytes, one more than fits. A cut at 259 would keep half of 表, so the whole
    // character goes and 258 remain.
    Write("[Extra]\r\nExclude=" + std::string(258, 'a') + "表\r\n");
    LISTEXTRA extra = LIST_DefaultExtra();
    OPTIONS_LoadExtra(&extra);
    EXPECT_EQ(std::wstring(extra.szExclude), std::wstring(258, L'a'));
}

// A list that CP932 cannot hold is kept whole, marked as the history marks
// such paths; one that CP932 holds within 259 bytes stays plain, byte for
// byte. Both come back as they were.
TEST_F(OptionsTest, ListsOutsideCp932AreKeptWhole)
{
    // In a marked value, bytes outside ASCII, spaces and percent signs are written as %XX, while
    // *, ;, ? and . stay plain. One character outside CP932 is enough to mark the whole list, so 表
    // becomes %E8%A1%A8 in the third case. The last case fits CP932 but must be marked as well:
    // stored plain, its %41 would be read back as "A".
    static const struct {
        const char  *pszName;
        std::wstring wsList;
        std::string  sValue;
    } aCase[] = {
        { "CP932", L"*.txt;\u8868*", "*.txt;\x95\x5C*" },
        { "Hangul", L"\uD55C*", "<UTF-8>%ED%95%9C*" },
        { "Hangul among CP932", L"*.o;\uD55C\uAE00?;\u8868 x", "<UTF-8>*.o;%ED%95%9C%EA%B8%80?;%E8%A1%A8%20x" },
        { "CP932 that begins like a marked value", L"<UTF-8>%41", "<UTF-8><UTF-8>%2541" },
    };
    for (const auto &c : aCase) {
        SCOPED_TRACE(c.pszName);
        Write("");
        LISTEXTRA extra = LIST_DefaultExtra();
        lstrcpynW(extra.szExclude, c.wsList.c_str(), ARRAYSIZE(extra.szExclude));
        OPTIONS_SaveExtra(&extra);
        // The same list goes through both save functions, so the pattern and the exclude list are
        // held to one stored form.
        ListOptions = loInitial;
        lstrcpynW(ListOptions.PatternString, c.wsList.c_str(), ARRAYSIZE(ListOptions.PatternString));
        OPTIONS_Save(&ListOptions);
        EXPECT_EQ(GetString("Extra", "Exclude"), c.sValue);
        EXPECT_EQ(GetString("CheckStatus", "PatternString"), c.sValue);
        LISTEXTRA loaded = LIST_DefaultExtra();
        OPTIONS_LoadExtra(&loaded);
        EXPECT_EQ(std::wstring(loaded.szExclude), c.wsList);
        ListOptions = loInitial;
        OPTIONS_Load(&ListOptions);
        EXPECT_EQ(std::wstring(ListOptions.PatternString), c.wsList);
    }
    // A broken marked value reads as an empty list.
    Write("[Extra]\r\nExclude=<UTF-8>%ZZ\r\n[CheckStatus]\r\nPatternString=<UTF-8>a%00\r\n");
    LISTEXTRA loaded = LIST_DefaultExtra();
    // Planted so that the empty result can only come from the load. %ZZ is not a hexadecimal
    // escape, and the pattern's %00 would put a terminator inside the list; both differ from a
    // missing key, which would keep the old text.
    lstrcpyW(loaded.szExclude, L"kept?");
    OPTIONS_LoadExtra(&loaded);
    EXPECT_STREQ(loaded.szExclude, L"");
    ListOptions = loInitial;
    OPTIONS_Load(&ListOptions);
    EXPECT_STREQ(ListOptions.PatternString, L"");
}

// The counting options round trip, each key kept only while on.
TEST_F(OptionsTest, CountingOptionsRoundTrip)
{
    // Each bit stands for one option, so all four combinations are saved. With iBits = 2, Counts
    // is off and Summary on, and the section is Format=0 followed by Summary=1.
    for (int iBits = 0; iBits < 4; iBits++) {
        SCOPED_TRACE(iBits);
        Write("");
        LISTEXTRA extra = LIST_DefaultExtra();
        extra.bCounts = iBits & 1;
        extra.bSummary = (iBits >> 1) & 1;
        OPTIONS_SaveExtra(&extra);
        EXPECT_EQ(Section("Extra"), std::string("Format=0\n") + (iBits & 1 ? "Counts=1\n" : "") +
                                        (iBits & 2 ? "Summary=1\n" : ""));
        LISTEXTRA loaded = LIST_DefaultExtra();
        OPTIONS_LoadExtra(&loaded);
        EXPECT_EQ(memcmp(&loaded, &extra, sizeof extra), 0);
    }
}

// The forms of the columns round trip, each key kept only while it is not
// the default.
TEST_F(OptionsTest, ColumnFormsRoundTrip)
{
    // Indexed by the size form, with an empty entry for the default that writes no key. A further
    // size form needs its entry here, or the loop would read past the array.
    static const char *const apszSize[] = { "", "SizeFormat=1\n", "SizeFormat=2\n" };
    for (int iSize = 0; iSize < LIST_SIZE_COUNT; iSize++)
        for (int iDate = 0; iDate < LIST_DATE_COUNT; iDate++) {
            // Puts both values into one number: 21 stands for size form 2 with date form 1.
            SCOPED_TRACE(iSize * 10 + iDate);
            Write("");
            LISTEXTRA extra = LIST_DefaultExtra();
            extra.iSizeFormat = iSize;
            extra.iDateFormat = iDate;
            OPTIONS_SaveExtra(&extra);
            // Any nonzero date form is expected as DateFormat=1, which fits two date forms; a
            // third would need its own text here.
            EXPECT_EQ(Section("Extra"), std::string("Format=0\n") + apszSize[iSize] + (iDate ? "DateFormat=1\n" : ""));
            LISTEXTRA loaded = LIST_DefaultExtra();
            OPTIONS_LoadExtra(&loaded);
            EXPECT_EQ(memcmp(&loaded, &extra, sizeof extra), 0);
        }
}

// The extra columns round trip, each key kept only while on.
TEST_F(OptionsTest, ExtraColumnsRoundTrip)
{
    // Three options in three bits, eight combinations. With iBits = 5, Created and Attributes are
    // on and Accessed is off, so the expected keys also show that the order holds with a gap in
    // the middle.
    for (int iBits = 0; iBits < 8; iBits++) {
        SCOPED_TRACE(iBits);
        Write("");
        LISTEXTRA extra = LIST_DefaultExtra();
        extra.bCreated = iBits & 1;
        extra.bAccessed = (iBits >> 1) & 1;
        extra.bAttributes = (iBits >> 2) & 1;
        OPTIONS_SaveExtra(&extra);
        EXPECT_EQ(Section("Extra"), std::string("Format=0\n") + (iBits & 1 ? "Created=1\n" : "") +
                                        (iBits & 2 ? "Accessed=1\n" : "") + (iBits & 4 ? "Attributes=1\n" : ""));
        LISTEXTRA loaded = LIST_DefaultExtra();
        OPTIONS_LoadExtra(&loaded);
        EXPECT_EQ(memcmp(&loaded, &extra, sizeof extra), 0);
    }
}

// The hash column round trips in each of its values, its key kept only while
// a hash is chosen, after the other columns' keys.
TEST_F(OptionsTest, HashRoundTrip)
{
    for (int iHash = 0; iHash < LIST_HASH_COUNT; iHash++) {
        SCOPED_TRACE(iHash);
        Write("");
        LISTEXTRA extra = LIST_DefaultExtra();
        // Attributes is switched on so that the section shows where Hash goes: after the column
        // keys. With iHash = 0 no Hash key follows it.
        extra.bAttributes = 1;
        extra.iHash = iHash;
        OPTIONS_SaveExtra(&extra);
        EXPECT_EQ(Section("Extra"),
                  "Format=0\nAttributes=1\n" + (iHash ? "Hash=" + std::to_string(iHash) + "\n" : std::string()));
        LISTEXTRA loaded = LIST_DefaultExtra();
        OPTIONS_LoadExtra(&loaded);
        EXPECT_EQ(memcmp(&loaded, &extra, sizeof extra), 0);
    }
}
