// The path history in the path box: a dialog holding one combo box like the
// main dialog's, filled from a real settings file, operated and saved back.
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include <vector>
#include "ui_harness.h"
#include "ui/history.h"
#include "ui/resource.h"
#include "settings/pathlist.h"
#include "engine/text.h"

typedef std::vector<std::string> Items;   // CP932 texts

// The combo box refuses this message with that result, as a full one would.
static UINT    uRefusedMsg;
static LRESULT lRefusal;
static WNDPROC pfnComboProc;

static LRESULT CALLBACK RefusingComboProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == uRefusedMsg)
        return lRefusal;
    return CallWindowProcW(pfnComboProc, hWnd, uMsg, wParam, lParam);
}

static INT_PTR CALLBACK TestDlgProc(HWND, UINT, WPARAM, LPARAM)
{
    return FALSE;
}

// A Unicode dialog holding one unsorted drop-down combo box IDC_PATH, like the
// main dialog's path box.
static HWND CreateHistoryDialog(void)
{
    alignas(4) static WORD aw[64];
    memset(aw, 0, sizeof aw);
    DLGTEMPLATE *pDlg = (DLGTEMPLATE *)aw;
    pDlg->style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    pDlg->cdit = 1;
    pDlg->cx = 200;
    pDlg->cy = 100;
    WORD *pw = (WORD *)(pDlg + 1);
    *pw++ = 0;                                   // menu
    *pw++ = 0;                                   // class
    *pw++ = 0;                                   // title
    *pw++ = 9;                                   // font size
    for (const char *p = "MS Shell Dlg"; *p; p++)
        *pw++ = (WORD)*p;
    *pw++ = 0;
    pw = (WORD *)(((ULONG_PTR)pw + 3) & ~(ULONG_PTR)3);
    DLGITEMTEMPLATE *pItem = (DLGITEMTEMPLATE *)pw;
    pItem->style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWN | CBS_AUTOHSCROLL;
    pItem->x = 5;
    pItem->y = 5;
    pItem->cx = 190;
    pItem->cy = 80;
    pItem->id = IDC_PATH;
    pw = (WORD *)(pItem + 1);
    *pw++ = 0xFFFF;
    *pw++ = 0x0085;                              // combo box
    *pw++ = 0;                                   // text
    *pw++ = 0;                                   // creation data
    return CreateDialogIndirectParamW(GetModuleHandleA(NULL), pDlg, NULL, TestDlgProc, 0);
}

class HistoryTest : public TsSettingsTest {
protected:
    void SetUp() override
    {
        TsSettingsTest::SetUp();
        hDlg = CreateHistoryDialog();
        ASSERT_NE(hDlg, (HWND)NULL);
        ASSERT_NE(GetDlgItem(hDlg, IDC_PATH), (HWND)NULL);
        TS_InstallHooks(TS_SHELL_ACCEPT);
    }

    void TearDown() override
    {
        TS_RemoveHooks();
        DestroyWindow(hDlg);
        TsSettingsTest::TearDown();
    }

    HWND Combo() const { return GetDlgItem(hDlg, IDC_PATH); }

    void SetItemsW(const std::vector<std::wstring> &aws) const
    {
        SendMessageW(Combo(), CB_RESETCONTENT, 0, 0);
        for (const auto &ws : aws)
            SendMessageW(Combo(), CB_ADDSTRING, 0, (LPARAM)ws.c_str());
    }

    void SetItems(const Items &items) const
    {
        std::vector<std::wstring> aws;
        for (const auto &s : items)
            aws.push_back(TS_Wide(s));
        SetItemsW(aws);
    }

    Items GetItems() const
    {
        Items items;
        for (const auto &ws : HARNESS_ComboItems(Combo()))
            items.push_back(TEXT_ToCp932(ws));
        return items;
    }

    void RefuseInCombo(UINT uMsg, LRESULT lResult) const
    {
        uRefusedMsg = uMsg;
        lRefusal = lResult;
        pfnComboProc = (WNDPROC)SetWindowLongPtrW(Combo(), GWLP_WNDPROC, (LONG_PTR)RefusingComboProc);
    }

    // Every box of the history: owned by the dialog, no caption, OK, no icon.
    void ExpectBoxes(const char *pszText, size_t cExpected) const
    {
        const std::vector<TS_BOX> aBox = TS_Boxes();
        EXPECT_EQ(aBox.size(), cExpected);
        for (const auto &b : aBox) {
            EXPECT_EQ(b.sText, pszText);
            EXPECT_FALSE(b.bHasCaption);
            EXPECT_EQ(b.hOwner, hDlg);
            EXPECT_EQ(b.uType, (UINT)MB_OK);
        }
    }

    void Load() const { PATHLIST_Show(hDlg, PATHLIST_Load()); }
    void Save() const { PATHLIST_Save(PATHLIST_Items(hDlg)); }

    HWND hDlg = NULL;
};

static Items Numbered(const char *pszPrefix, int iFirst, int iLast)
{
    Items items;
    for (int i = iFirst; i <= iLast; i++)
        items.push_back(pszPrefix + std::to_string(i));
    return items;
}


// "INI登録内容不正！？" in code page 932.
static const char szBadEntry[] =
    "INI\x93\x6F\x98\x5E\x93\xE0\x97\x65\x95\x73\x90\xB3\x81\x49\x81\x48";

TEST_F(HistoryTest, AddPutsThePathOnTopOfAtMostNine)
{
    static const Items nine = Numbered("P", 1, 9);
    static const struct {
        const char *pszName;
        Items       before;
        const char *pszPath;
        Items       after;
    } aCase[] = {
        { "empty list", {}, "C:\\a", { "C:\\a" } },
        { "case differs", { "c:\\work", "D:\\Data" }, "C:\\Work", { "C:\\Work", "D:\\Data" } },
        { "nine and a new path", nine, "X",
          { "X", "P1", "P2", "P3", "P4", "P5", "P6", "P7", "P8" } },
        { "nine and the fifth again", nine, "P5",
          { "P5", "P1", "P2", "P3", "P4", "P6", "P7", "P8", "P9" } },
        { "doubled path loses its first copy", { "A", "B", "A", "C" }, "a",
          { "a", "B", "A", "C" } },
        { "already on top", { "A", "B" }, "A", { "A", "B" } },
        { "twelve are cut to nine", Numbered("P", 1, 12), "X",
          { "X", "P1", "P2", "P3", "P4", "P5", "P6", "P7", "P8" } },
        { "double-byte path", { "D:\\x", "c:\\表\\ソ" }, "C:\\表\\ソ", { "C:\\表\\ソ", "D:\\x" } },
    };
    for (const auto &c : aCase) {
        SCOPED_TRACE(c.pszName);
        SetItems(c.before);
        PATHLIST_Add(hDlg, TS_Wide(c.pszPath));
        EXPECT_EQ(GetItems(), c.after);
    }
    EXPECT_TRUE(TS_Boxes().empty());
}

// Names outside CP932 are compared and kept whole: "Cafe" is another path.
TEST_F(HistoryTest, AddKeepsPathsOutsideCp932Whole)
{
    const std::wstring wsCafe = L"C:\\Café", wsHangul = L"C:\\한글", wsEmoji = L"C:\\😀";
    SetItemsW({ L"C:\\cafÉ", L"C:\\Cafe", wsHangul });
    PATHLIST_Add(hDlg, wsCafe);
    const std::vector<std::wstring> awsAfterCafe = { wsCafe, L"C:\\Cafe", wsHangul };
    EXPECT_EQ(HARNESS_ComboItems(Combo()), awsAfterCafe);
    PATHLIST_Add(hDlg, wsEmoji);
    const std::vector<std::wstring> awsAfterEmoji = { wsEmoji, wsCafe, L"C:\\Cafe", wsHangul };
    EXPECT_EQ(HARNESS_ComboItems(Combo()), awsAfterEmoji);
    EXPECT_TRUE(TS_Boxes().empty());
}

TEST_F(HistoryTest, RefusedInsertShowsOneBoxAndKeepsTheRoomMade)
{
    SetItems(Numbered("P", 1, 9));
    RefuseInCombo(CB_INSERTSTRING, CB_ERRSPACE);
    PATHLIST_Add(hDlg, L"X");
    EXPECT_EQ(GetItems(), Numbered("P", 1, 8));
    ExpectBoxes("COMBO_InsertString", 1);
}

TEST_F(HistoryTest, LoadAppendsEveryNonEmptyEntryBelowNum)
{
    std::string strLong(300, 'L');
    std::string strWide;
    for (int i = 0; i < 150; i++)
        strWide += "表";
    const struct {
        const char *pszName;
        std::string strFile;
        Items       after;
        size_t      cBoxes;
    } aCase[] = {
        { "no file", "", { "Z" }, 0 },
        { "Num missing", TsSettingsFile::PathListText("", 2), { "Z" }, 0 },
        { "Num 0", TsSettingsFile::PathListText("Num=0\r\n", 2), { "Z" }, 0 },
        { "Num negative", TsSettingsFile::PathListText("Num=-3\r\n", 2), { "Z" }, 0 },
        { "Num 3 with PATH1 missing", "[PathList]\r\nNum=3\r\nPATH0=a\r\nPATH2=c\r\n",
          { "Z", "a", "c" }, 1 },
        { "empty value", "[PathList]\r\nNum=2\r\nPATH0=\r\nPATH1=b\r\n", { "Z", "b" }, 1 },
        { "twelve loaded whole", TsSettingsFile::PathListText("Num=12\r\n", 12),
          [] { Items i = Numbered("P", 0, 11); i.insert(i.begin(), "Z"); return i; }(), 0 },
        { "duplicates kept", "[PathList]\r\nNum=2\r\nPATH0=a\r\nPATH1=a\r\n", { "Z", "a", "a" }, 0 },
        { "long value cut", "[PathList]\r\nNum=1\r\nPATH0=" + strLong + "\r\n",
          { "Z", strLong.substr(0, 259) }, 0 },
        { "long double-byte value cut at a character",
          "[PathList]\r\nNum=1\r\nPATH0=" + strWide + "\r\n", { "Z", strWide.substr(0, 258) }, 0 },
        // PATH3..PATH8 each get a box; the gap at PATH9 ends the load.
        { "Num far beyond the keys", TsSettingsFile::PathListText("Num=1000000\r\n", 3), { "Z", "P0", "P1", "P2" }, 7 },
        { "marked value that is no path", "[PathList]\r\nNum=2\r\nPATH0=<UTF-8>%C3\r\nPATH1=b\r\n",
          { "Z", "b" }, 1 },
    };
    for (const auto &c : aCase) {
        SCOPED_TRACE(c.pszName);
        Write(c.strFile);
        SetItems({ "Z" });
        TS_ForgetRecords();
        Load();
        EXPECT_EQ(GetItems(), c.after);
        ExpectBoxes(szBadEntry, c.cBoxes);
    }
}

TEST_F(HistoryTest, RefusedAppendShowsABoxPerEntryAndGoesOn)
{
    Write(TsSettingsFile::PathListText("Num=2\r\n", 2));
    RefuseInCombo(CB_ADDSTRING, CB_ERR);
    Load();
    EXPECT_TRUE(GetItems().empty());
    ExpectBoxes("COMBO_AddString", 2);
}

TEST_F(HistoryTest, SaveClearsNineKeysAndWritesTheList)
{
    Write(TsSettingsFile::PathListText("Num=11\r\n", 11));
    SetItems({ "C:\\a", "D:\\表", "e" });
    Save();
    EXPECT_EQ(Section("PathList"),
              "Num=3\n"
              "PATH0=C:\\a\n"
              "PATH1=D:\\表\n"
              "PATH2=e\n"
              "PATH3=\nPATH4=\nPATH5=\nPATH6=\nPATH7=\nPATH8=\n"
              "PATH9=P9\n"
              "PATH10=P10\n");
    EXPECT_TRUE(TS_Boxes().empty());
}

TEST_F(HistoryTest, FirstSaveWithoutFileWritesNumAndNineEmptyKeys)
{
    Save();
    EXPECT_TRUE(Exists());
    EXPECT_EQ(Section("PathList"),
              "Num=0\nPATH0=\nPATH1=\nPATH2=\nPATH3=\nPATH4=\nPATH5=\nPATH6=\nPATH7=\nPATH8=\n");
}

// Twelve entries survive a close without a successful run, and the next run cuts them to nine.
TEST_F(HistoryTest, TwelveLoadedAreSavedWholeThenCutByTheNextAdd)
{
    Write(TsSettingsFile::PathListText("Num=12\r\n", 12));
    Load();
    Save();
    EXPECT_EQ(GetItems(), Numbered("P", 0, 11));
    EXPECT_EQ(Section("PathList"), "Num=12\n" + [] {
        std::string str;
        for (int i = 0; i < 12; i++)
            str += "PATH" + std::to_string(i) + "=P" + std::to_string(i) + "\n";
        return str;
    }());

    PATHLIST_Add(hDlg, L"X");
    EXPECT_EQ(GetItems(), (Items{ "X", "P0", "P1", "P2", "P3", "P4", "P5", "P6", "P7" }));
    EXPECT_TRUE(TS_Boxes().empty());
}

// Items of any length and any name are taken whole, saved and loaded back;
// a long one matches no path that is only its beginning.
TEST_F(HistoryTest, ItemsOfAnyLengthAndNameComeBackWhole)
{
    const std::wstring wsLong(300, L'L');
    std::wstring wsWide;
    for (int i = 0; i < 129; i++)
        wsWide += TS_Wide("表");
    const std::vector<std::wstring> aws = { L"abc", wsLong, wsWide, L"C:\\Café\\한글\\😀" };
    SetItemsW(aws);
    EXPECT_EQ(PATHLIST_Items(hDlg), aws);
    Save();
    EXPECT_EQ(GetString("PathList", "PATH1"), "<UTF-8>" + std::string(300, 'L'));
    EXPECT_EQ(GetString("PathList", "PATH3"), "<UTF-8>C:\\Caf%C3%A9\\%ED%95%9C%EA%B8%80\\%F0%9F%98%80");

    SetItems({});
    Load();
    EXPECT_EQ(HARNESS_ComboItems(Combo()), aws);
    PATHLIST_Add(hDlg, wsLong.substr(0, 259));
    EXPECT_EQ(PATHLIST_Items(hDlg).size(), 5u);
    EXPECT_TRUE(TS_Boxes().empty());
}
