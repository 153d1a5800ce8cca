#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include <vector>
#include "test_support.h"
#include "settings/pathlist.h"
#include "engine/sys.h"
#include "ui/shell.h"

typedef std::vector<std::string> Items;

// The combo box refuses this message with that result, as a full one would.
static UINT    uRefusedMsg;
static LRESULT lRefusal;
static WNDPROC pfnComboProc;

static LRESULT CALLBACK RefusingComboProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == uRefusedMsg)
        return lRefusal;
    return CallWindowProcA(pfnComboProc, hWnd, uMsg, wParam, lParam);
}

static INT_PTR CALLBACK TestDlgProc(HWND, UINT, WPARAM, LPARAM)
{
    return FALSE;
}

// A dialog holding one unsorted drop-down combo box with id 1000, like the main dialog's path box.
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
    pItem->id = 1000;
    pw = (WORD *)(pItem + 1);
    *pw++ = 0xFFFF;
    *pw++ = 0x0085;                              // combo box
    *pw++ = 0;                                   // text
    *pw++ = 0;                                   // creation data
    return CreateDialogIndirectParamA(GetModuleHandleA(NULL), pDlg, NULL, TestDlgProc, 0);
}

class PathListTest : public TsSettingsTest {
protected:
    void SetUp() override
    {
        TsSettingsTest::SetUp();
        hMainDlg = CreateHistoryDialog();
        ASSERT_NE(hMainDlg, (HWND)NULL);
        ASSERT_NE(GetDlgItem(hMainDlg, 1000), (HWND)NULL);
        TS_InstallHooks(TS_SHELL_ACCEPT);
    }

    void TearDown() override
    {
        TS_RemoveHooks();
        DestroyWindow(hMainDlg);
        hMainDlg = NULL;
        TsSettingsTest::TearDown();
    }

    static LRESULT SendCombo(UINT uMsg, WPARAM wParam, LPARAM lParam)
    {
        return SendDlgItemMessageA(hMainDlg, 1000, uMsg, wParam, lParam);
    }

    static void SetItems(const Items &items)
    {
        SendCombo(CB_RESETCONTENT, 0, 0);
        for (const auto &s : items)
            SendCombo(CB_ADDSTRING, 0, (LPARAM)s.c_str());
    }

    static Items GetItems()
    {
        Items items;
        int n = (int)SendCombo(CB_GETCOUNT, 0, 0);
        for (int i = 0; i < n; i++) {
            std::vector<char> buf(SendCombo(CB_GETLBTEXTLEN, i, 0) + 1);
            SendCombo(CB_GETLBTEXT, i, (LPARAM)buf.data());
            items.push_back(buf.data());
        }
        return items;
    }

    static void RefuseInCombo(UINT uMsg, LRESULT lResult)
    {
        uRefusedMsg = uMsg;
        lRefusal = lResult;
        pfnComboProc = (WNDPROC)SetWindowLongPtrA(GetDlgItem(hMainDlg, 1000), GWLP_WNDPROC,
                                                  (LONG_PTR)RefusingComboProc);
    }

    // Every box of the history: owned by the main dialog, no caption, OK, no icon.
    static void ExpectBoxes(const char *pszText, size_t cExpected)
    {
        const std::vector<TS_BOX> aBox = TS_Boxes();
        EXPECT_EQ(aBox.size(), cExpected);
        for (const auto &b : aBox) {
            EXPECT_EQ(b.sText, pszText);
            EXPECT_FALSE(b.bHasCaption);
            EXPECT_EQ(b.hOwner, hMainDlg);
            EXPECT_EQ(b.uType, (UINT)MB_OK);
        }
    }
};

static Items Numbered(const char *pszPrefix, int iFirst, int iLast)
{
    Items items;
    for (int i = iFirst; i <= iLast; i++)
        items.push_back(pszPrefix + std::to_string(i));
    return items;
}

static std::string PathListFile(const std::string &strNum, int cPaths)
{
    std::string str = "[PathList]\r\n" + strNum;
    for (int i = 0; i < cPaths; i++)
        str += "PATH" + std::to_string(i) + "=P" + std::to_string(i) + "\r\n";
    return str;
}

// "INI登録内容不正！？" in code page 932.
static const char szBadEntry[] =
    "INI\x93\x6F\x98\x5E\x93\xE0\x97\x65\x95\x73\x90\xB3\x81\x49\x81\x48";

TEST_F(PathListTest, AddPutsThePathOnTopOfAtMostNine)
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
        PATHLIST_Add(c.pszPath);
        EXPECT_EQ(GetItems(), c.after);
    }
    EXPECT_TRUE(TS_Boxes().empty());
}

TEST_F(PathListTest, RefusedInsertShowsOneBoxAndKeepsTheRoomMade)
{
    SetItems(Numbered("P", 1, 9));
    RefuseInCombo(CB_INSERTSTRING, CB_ERRSPACE);
    PATHLIST_Add("X");
    EXPECT_EQ(GetItems(), Numbered("P", 1, 8));
    ExpectBoxes("COMBO_InsertString", 1);
}

TEST_F(PathListTest, LoadAppendsEveryNonEmptyEntryBelowNum)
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
        { "Num missing", PathListFile("", 2), { "Z" }, 0 },
        { "Num 0", PathListFile("Num=0\r\n", 2), { "Z" }, 0 },
        { "Num negative", PathListFile("Num=-3\r\n", 2), { "Z" }, 0 },
        { "Num 3 with PATH1 missing", "[PathList]\r\nNum=3\r\nPATH0=a\r\nPATH2=c\r\n",
          { "Z", "a", "c" }, 1 },
        { "empty value", "[PathList]\r\nNum=2\r\nPATH0=\r\nPATH1=b\r\n", { "Z", "b" }, 1 },
        { "twelve loaded whole", PathListFile("Num=12\r\n", 12),
          [] { Items i = Numbered("P", 0, 11); i.insert(i.begin(), "Z"); return i; }(), 0 },
        { "duplicates kept", "[PathList]\r\nNum=2\r\nPATH0=a\r\nPATH1=a\r\n", { "Z", "a", "a" }, 0 },
        { "long value cut", "[PathList]\r\nNum=1\r\nPATH0=" + strLong + "\r\n",
          { "Z", strLong.substr(0, 259) }, 0 },
        { "long double-byte value cut at a character",
          "[PathList]\r\nNum=1\r\nPATH0=" + strWide + "\r\n", { "Z", strWide.substr(0, 258) }, 0 },
        // PATH3..PATH8 each get a box; the gap at PATH9 ends the load.
        { "Num far beyond the keys", PathListFile("Num=1000000\r\n", 3), { "Z", "P0", "P1", "P2" }, 7 },
    };
    for (const auto &c : aCase) {
        SCOPED_TRACE(c.pszName);
        Write(c.strFile);
        SetItems({ "Z" });
        TS_ForgetRecords();
        PATHLIST_Load();
        EXPECT_EQ(GetItems(), c.after);
        ExpectBoxes(szBadEntry, c.cBoxes);
    }
}

TEST_F(PathListTest, RefusedAppendShowsABoxPerEntryAndGoesOn)
{
    Write(PathListFile("Num=2\r\n", 2));
    RefuseInCombo(CB_ADDSTRING, CB_ERR);
    PATHLIST_Load();
    EXPECT_TRUE(GetItems().empty());
    ExpectBoxes("COMBO_AddString", 2);
}

TEST_F(PathListTest, SaveClearsNineKeysAndWritesTheList)
{
    Write(PathListFile("Num=11\r\n", 11));
    SetItems({ "C:\\a", "D:\\表", "e" });
    PATHLIST_Save();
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

TEST_F(PathListTest, FirstSaveWithoutFileWritesNumAndNineEmptyKeys)
{
    PATHLIST_Save();
    EXPECT_TRUE(Exists());
    EXPECT_EQ(Section("PathList"),
              "Num=0\nPATH0=\nPATH1=\nPATH2=\nPATH3=\nPATH4=\nPATH5=\nPATH6=\nPATH7=\nPATH8=\n");
}

// Twelve entries survive a close without a successful run, and the next run cuts them to nine.
TEST_F(PathListTest, TwelveLoadedAreSavedWholeThenCutByTheNextAdd)
{
    Write(PathListFile("Num=12\r\n", 12));
    PATHLIST_Load();
    PATHLIST_Save();
    EXPECT_EQ(GetItems(), Numbered("P", 0, 11));
    EXPECT_EQ(Section("PathList"), "Num=12\n" + [] {
        std::string str;
        for (int i = 0; i < 12; i++)
            str += "PATH" + std::to_string(i) + "=P" + std::to_string(i) + "\n";
        return str;
    }());

    PATHLIST_Add("X");
    EXPECT_EQ(GetItems(), (Items{ "X", "P0", "P1", "P2", "P3", "P4", "P5", "P6", "P7" }));
    EXPECT_TRUE(TS_Boxes().empty());
}

TEST_F(PathListTest, GetLBTextLeavesTheBufferEmptyWhenTheItemDoesNotFit)
{
    std::string strLong(300, 'L');
    std::string strWide;
    for (int i = 0; i < 129; i++)
        strWide += "表";
    SetItems({ "abc", strLong, strWide });
    const struct {
        int         iIndex;
        int         cbBuf;
        int         iResult;
        const char *pszText;
    } aCase[] = {
        { 0, 260, 3, "abc" },
        { 0, 4, 3, "abc" },
        { 0, 3, -1, "" },
        { 1, 260, -1, "" },
        { 2, 259, 258, strWide.c_str() },
        { 2, 258, -1, "" },
        { 3, 260, -1, "" },
    };
    for (const auto &c : aCase) {
        SCOPED_TRACE(c.iIndex * 1000 + c.cbBuf);
        char ab[260];
        memset(ab, 0xCC, sizeof ab);
        EXPECT_EQ(COMBO_GetLBText(c.iIndex, ab, c.cbBuf), c.iResult);
        EXPECT_STREQ(ab, c.pszText);
        for (int i = (int)strlen(c.pszText); i < c.cbBuf; i++)
            ASSERT_EQ(ab[i], 0) << "byte " << i;
    }
}

// An item that cannot be fetched is saved as an empty value and matches no path.
TEST_F(PathListTest, UnfetchableItemIsSavedEmpty)
{
    std::string strLong(300, 'L');
    SetItems({ "a", strLong });
    PATHLIST_Save();
    EXPECT_EQ(Section("PathList"),
              "Num=2\nPATH0=a\nPATH1=\nPATH2=\nPATH3=\nPATH4=\nPATH5=\nPATH6=\nPATH7=\nPATH8=\n");
    PATHLIST_Add(strLong.substr(0, 259).c_str());
    EXPECT_EQ(GetItems().size(), 3u);
}
