// The path history as values in section "PathList": what a file loads as,
// what a list saves as, byte for byte where a reader of the file sees it.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "test_support.h"
#include "settings/pathlist.h"
#include "engine/text.h"

typedef std::vector<std::wstring> Paths;

static Paths Numbered(const wchar_t *pszPrefix, int iFirst, int iLast)
{
    Paths paths;
    for (int i = iFirst; i <= iLast; i++)
        paths.push_back(pszPrefix + std::to_wstring(i));
    return paths;
}


static std::string Repeat(const std::string &str, int c)
{
    std::string strAll;
    while (c-- > 0)
        strAll += str;
    return strAll;
}

static std::wstring RepeatW(const std::wstring &ws, int c)
{
    std::wstring wsAll;
    while (c-- > 0)
        wsAll += ws;
    return wsAll;
}

class PathListTest : public TsSettingsTest {
};

// An empty path stands for an entry that the dialog reports as missing.
TEST_F(PathListTest, LoadGivesEveryEntryBelowNum)
{
    const std::string strLong(300, 'L');
    const std::string strWide = Repeat("表", 150);
    const struct {
        const char *pszName;
        std::string strFile;
        Paths       expected;
    } aCase[] = {
        { "no file", "", {} },
        { "Num missing", TsSettingsFile::PathListText("", 2), {} },
        { "Num 0", TsSettingsFile::PathListText("Num=0\r\n", 2), {} },
        { "Num negative", TsSettingsFile::PathListText("Num=-3\r\n", 2), {} },
        { "Num 3 with PATH1 missing", "[PathList]\r\nNum=3\r\nPATH0=a\r\nPATH2=c\r\n", { L"a", L"", L"c" } },
        { "empty value", "[PathList]\r\nNum=2\r\nPATH0=\r\nPATH1=b\r\n", { L"", L"b" } },
        { "twelve loaded whole", TsSettingsFile::PathListText("Num=12\r\n", 12), Numbered(L"P", 0, 11) },
        { "duplicates kept", "[PathList]\r\nNum=2\r\nPATH0=a\r\nPATH1=a\r\n", { L"a", L"a" } },
        { "long value cut", "[PathList]\r\nNum=1\r\nPATH0=" + strLong + "\r\n",
          { TS_Wide(strLong.substr(0, 259)) } },
        { "long double-byte value cut at a character",
          "[PathList]\r\nNum=1\r\nPATH0=" + strWide + "\r\n", { TS_Wide(strWide.substr(0, 258)) } },
        // PATH3..PATH9 are missing; the gap at PATH9 ends the list.
        { "Num far beyond the keys", TsSettingsFile::PathListText("Num=1000000\r\n", 3),
          { L"P0", L"P1", L"P2", L"", L"", L"", L"", L"", L"", L"" } },
        { "marked UTF-8", "[PathList]\r\nNum=2\r\nPATH0=<UTF-8>C:\\Caf%C3%A9\r\nPATH1=<UTF-8>%ed%95%9c%EA%B8%80\r\n",
          { L"C:\\Café", L"한글" } },
        { "marked, every byte encoded", "[PathList]\r\nNum=1\r\nPATH0=<UTF-8>%43%3A%5C%F0%9F%98%80\r\n",
          { L"C:\\😀" } },
        { "marked value is read whole",
          "[PathList]\r\nNum=1\r\nPATH0=<UTF-8>C:\\" + Repeat("d%C3%A9\\", 200) + "\r\n",
          { L"C:\\" + RepeatW(L"dé\\", 200) } },
        { "marked but broken: no digits, one digit, no UTF-8, nothing, an escaped NUL",
          "[PathList]\r\nNum=7\r\nPATH0=<UTF-8>C:\\%G1\r\nPATH1=<UTF-8>C:\\%C\r\n"
          "PATH2=<UTF-8>C:\\%C3\r\nPATH3=<UTF-8>\r\nPATH4=ok\r\n"
          "PATH5=<UTF-8>K:\\a%00b\r\nPATH6=<UTF-8>%00\r\n",
          { L"", L"", L"", L"", L"ok", L"", L"" } },
        { "a marker elsewhere is part of a plain path", "[PathList]\r\nNum=1\r\nPATH0=C:\\<UTF-8>%41\r\n",
          { L"C:\\<UTF-8>%41" } },
    };
    for (const auto &c : aCase) {
        SCOPED_TRACE(c.pszName);
        Write(c.strFile);
        EXPECT_EQ(PATHLIST_Load(), c.expected);
    }
}

TEST_F(PathListTest, SaveClearsNineKeysAndWritesTheList)
{
    Write(TsSettingsFile::PathListText("Num=11\r\n", 11));
    PATHLIST_Save({ L"C:\\a", TS_Wide("D:\\表"), L"e" });
    EXPECT_EQ(Section("PathList"),
              "Num=3\n"
              "PATH0=C:\\a\n"
              "PATH1=D:\\表\n"
              "PATH2=e\n"
              "PATH3=\nPATH4=\nPATH5=\nPATH6=\nPATH7=\nPATH8=\n"
              "PATH9=P9\n"
              "PATH10=P10\n");
}

TEST_F(PathListTest, FirstSaveWithoutFileWritesNumAndNineEmptyKeys)
{
    PATHLIST_Save({});
    EXPECT_TRUE(Exists());
    EXPECT_EQ(Section("PathList"),
              "Num=0\nPATH0=\nPATH1=\nPATH2=\nPATH3=\nPATH4=\nPATH5=\nPATH6=\nPATH7=\nPATH8=\n");
}

TEST_F(PathListTest, TwelveLoadedAreSavedWhole)
{
    Write(TsSettingsFile::PathListText("Num=12\r\n", 12));
    PATHLIST_Save(PATHLIST_Load());
    std::string strExpected = "Num=12\n";
    for (int i = 0; i < 12; i++)
        strExpected += "PATH" + std::to_string(i) + "=P" + std::to_string(i) + "\n";
    EXPECT_EQ(Section("PathList"), strExpected);
}

// Each path as the file holds it: the bytes of its line. A path that CP932
// holds within 259 bytes is written as ever; any other is marked, in printable
// ASCII only, and comes back whole.
TEST_F(PathListTest, EveryPathIsKeptWholeAndOnlyCp932PathsStayPlain)
{
    const std::wstring wsLongPlain = L"C:\\" + std::wstring(256, L'p');
    const std::wstring wsLongWide  = L"C:\\" + RepeatW(L"Café\\", 60);
    const struct {
        const char  *pszName;
        std::wstring wsPath;
        std::string  strValue;
    } aCase[] = {
        { "ASCII", L"C:\\Program Files\\a", "C:\\Program Files\\a" },
        { "CP932 with 5C as second byte", TS_Wide("D:\\表\\ソフト"), "D:\\表\\ソフト" },
        { "accented Latin", L"C:\\Café", "<UTF-8>C:\\Caf%C3%A9" },
        { "Hangul", L"C:\\한글", "<UTF-8>C:\\%ED%95%9C%EA%B8%80" },
        { "simplified Chinese", L"C:\\简体", "<UTF-8>C:\\%E7%AE%80%E4%BD%93" },
        { "emoji", L"C:\\emoji😀", "<UTF-8>C:\\emoji%F0%9F%98%80" },
        { "combining mark", L"C:\\Cafe\u0301", "<UTF-8>C:\\Cafe%CC%81" },
        { "blank and percent among them", L"C:\\100% é", "<UTF-8>C:\\100%25%20%C3%A9" },
        { "CP932 at the bound", wsLongPlain, "C:\\" + std::string(256, 'p') },
        { "CP932 past the bound", wsLongPlain + L"q", "<UTF-8>C:\\" + std::string(256, 'p') + "q" },
        { "long and outside CP932", wsLongWide, "<UTF-8>C:\\" + Repeat("Caf%C3%A9\\", 60) },
        { "CP932 that begins like a marked value", L"<UTF-8>%41", "<UTF-8><UTF-8>%2541" },
    };
    Paths paths;
    std::string strLines;
    for (size_t i = 0; i < ARRAYSIZE(aCase); i++) {
        paths.push_back(aCase[i].wsPath);
        strLines += "PATH" + std::to_string(i) + "=" + aCase[i].strValue + "\r\n";
    }
    PATHLIST_Save(paths);
    FlushCache();
    const std::string strFile = TS_ReadFile(Path());
    EXPECT_NE(strFile.find("Num=" + std::to_string(paths.size()) + "\r\n" + strLines), std::string::npos)
        << strFile;
    for (const auto &c : aCase) {
        if (c.strValue.compare(0, 7, "<UTF-8>") != 0)
            continue;
        SCOPED_TRACE(c.pszName);
        for (char ch : c.strValue)
            ASSERT_TRUE(ch > ' ' && ch < 0x7F) << "byte " << (int)(unsigned char)ch;
    }
    EXPECT_EQ(PATHLIST_Load(), paths);
}

// A reader that knows only CP932 values takes a marked value for no path.
TEST_F(PathListTest, MarkedValueNamesNoFile)
{
    TsTempDir tree("marked");
    const Paths paths = { TS_Wide(tree.Path()) + L"\\Café" };
    CreateDirectoryW(paths[0].c_str(), NULL);
    PATHLIST_Save(paths);
    const std::string strSeen = GetString("PathList", "PATH0");
    EXPECT_EQ(strSeen.find("<UTF-8>"), 0u);
    EXPECT_EQ(strSeen.substr(strSeen.size() - 10), "\\Caf%C3%A9");
    EXPECT_EQ(GetFileAttributesA(strSeen.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(PATHLIST_Load(), paths);
}
