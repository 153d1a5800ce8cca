// The program's main dialog as the user meets it: WinMain runs here, a driver
// thread clicks, types, drops and answers the choosers, and each test owns the
// settings file it starts from.
#include <gtest/gtest.h>
#include <algorithm>
#include "ui_harness.h"
#include <commdlg.h>
#include <dlgs.h>
#include "archive/arcreg.h"
#include "engine/formats.h"
#include "engine/list.h"
#include "ui/resource.h"
#include "ui/lang.h"
#include "ui/shell.h"
#include "ui/main_dlg.h"
#include "ui/progress_dlg.h"
#include "engine/text.h"

static const char szSaveTitle[] = "保存ファイル名を指定してください";

static HWND Item(int iId)
{
    return GetDlgItem(hMainDlg, iId);
}

static void Click(int iId)
{
    SendMessageA(Item(iId), BM_CLICK, 0, 0);
}

static void SetText(int iId, const std::string &str)
{
    SetDlgItemTextA(hMainDlg, iId, str.c_str());
}

static std::string Text(int iId)
{
    return HARNESS_ItemText(hMainDlg, iId);
}

static bool Checked(int iId)
{
    return HARNESS_IsChecked(hMainDlg, iId);
}

static void Close()
{
    PostMessageA(hMainDlg, WM_SYSCOMMAND, SC_CLOSE, 0);
}

static SIZE ClientSize()
{
    RECT rc = {};
    GetClientRect(hMainDlg, &rc);
    return { rc.right, rc.bottom };
}

// The two states are given in pixels at 7 x 12 pixels per 4 x 8 dialog units,
// and follow the dialog font's real metrics.
static SIZE StateSize(int cx, int cy)
{
    RECT rc = { 0, 0, 4, 8 };
    MapDialogRect(hMainDlg, &rc);
    return { MulDiv(cx, rc.right, 7), MulDiv(cy, rc.bottom, 12) };
}

// The expanded state's size: the classic one, taller by what the archive
// group's frame grows past its classic 70 dialog units for more types.
static SIZE ExpandedSize()
{
    SIZE size = StateSize(674, 174);
    RECT rcClassic = { 0, 0, 0, 75 }, rcFrame;
    MapDialogRect(hMainDlg, &rcClassic);
    GetWindowRect(GetDlgItem(hMainDlg, IDC_ARCHIVEGROUP), &rcFrame);
    MapWindowPoints(NULL, hMainDlg, (POINT *)&rcFrame, 2);
    if (rcFrame.bottom > rcClassic.bottom)
        size.cy += rcFrame.bottom - rcClassic.bottom;
    return size;
}

static bool SameSize(SIZE a, SIZE b)
{
    return a.cx == b.cx && a.cy == b.cy;
}

// A control's rectangle in the dialog's client coordinates.
static RECT ItemRect(int iId)
{
    RECT rc = {};
    GetWindowRect(Item(iId), &rc);
    MapWindowPoints(NULL, hMainDlg, (POINT *)&rc, 2);
    return rc;
}

static std::vector<std::string> History()
{
    std::vector<std::string> astr;
    int n = (int)SendMessageA(Item(IDC_PATH), CB_GETCOUNT, 0, 0);
    for (int i = 0; i < n; i++) {
        char sz[300] = "";
        SendMessageA(Item(IDC_PATH), CB_GETLBTEXT, i, (LPARAM)sz);
        astr.push_back(sz);
    }
    return astr;
}



// The name field of the save-as chooser: the edit inside its name combo box.
static HWND SaveNameField(HWND hChooser)
{
    HWND hBox = GetDlgItem(hChooser, cmb13);
    HWND hCombo = FindWindowExA(hBox, NULL, "ComboBox", NULL);
    return FindWindowExA(hCombo ? hCombo : hBox, NULL, "Edit", NULL);
}

static bool InPathBox(HWND hWnd)
{
    return hWnd == Item(IDC_PATH) || IsChild(Item(IDC_PATH), hWnd);
}

class MainDialogTest : public ::testing::Test {
protected:
    void SetUp() override { TS_InstallHooks(TS_SHELL_ACCEPT_WITH_PROCESS); }
    void TearDown() override { TS_RemoveHooks(); }

    TsSettingsFile settings;
};

struct StartCase {
    const char *pszName;
    const char *pszCmdLine;
    const char *pszSettings;
    bool        bListMode;
};

static const StartCase aStartCase[] = {
    { "tree mode with DirView off, quoted path",
      "\"C:\\Program Files\\kesran test\"",
      "[CheckStatus]\r\nFileListMode=0\r\nDirView=0\r\nSort=0\r\nFileInfo=1\r\nPatternString=*.txt\r\n"
      "[PathList]\r\nNum=2\r\nPATH0=C:\\one\r\nPATH1=C:\\two\r\n",
      false },
    { "file-list mode closed with DirView on, no argument",
      "",
      "[CheckStatus]\r\nFileListMode=1\r\nDirView=1\r\nSort=0\r\nFileInfo=1\r\nPatternString=*.txt\r\n"
      "[PathList]\r\nNum=2\r\nPATH0=C:\\one\r\nPATH1=C:\\two\r\n",
      true },
};

TEST_F(MainDialogTest, StartsCollapsedWithTheCommandLineAndTheSavedOptions)
{
    for (const auto &c : aStartCase) {
        SCOPED_TRACE(c.pszName);
        settings.Write(c.pszSettings);
        int iExit = HARNESS_RunProgram(c.pszCmdLine, [&] {
            ASSERT_TRUE(HARNESS_WaitForMainDialog());
            EXPECT_EQ(HARNESS_Text(hMainDlg), "KESRAN");
            EXPECT_EQ(Text(IDC_PATH), c.pszCmdLine);
            EXPECT_EQ(Text(IDC_TOGGLE), ">>");
            EXPECT_TRUE(SameSize(ClientSize(), StateSize(494, 123)));
            EXPECT_EQ(Text(IDC_COUNT), "");
            EXPECT_EQ(Text(IDC_OUTPUT), TS_TempDir() + "TreeTemp.txt");
            EXPECT_EQ(History(), (std::vector<std::string>{ "C:\\one", "C:\\two" }));

            // Tree mode shows DirView ticked and greyed; the flat mode's
            // comes back as it was saved.
            EXPECT_EQ(Checked(IDC_TREEMODE), !c.bListMode);
            EXPECT_EQ(Checked(IDC_LISTMODE), c.bListMode);
            EXPECT_TRUE(Checked(IDC_DIRVIEW));
            EXPECT_EQ(IsWindowEnabled(Item(IDC_DIRVIEW)) != 0, c.bListMode);
            EXPECT_TRUE(Checked(IDC_FILEVIEW));
            EXPECT_TRUE(Checked(IDC_FILEINFO));
            EXPECT_FALSE(Checked(IDC_SORT));
            EXPECT_FALSE(Checked(IDC_DIRINFO));
            // Pattern and archives are never kept.
            EXPECT_FALSE(Checked(IDC_PATTERNON));
            EXPECT_EQ(Text(IDC_PATTERN), "*.txt");
            EXPECT_FALSE(IsWindowEnabled(Item(IDC_PATTERN)));
            for (int iId : { IDC_LZH, IDC_ZIP, IDC_TAR })
                EXPECT_FALSE(Checked(iId)) << iId;

            auto ahFocus = HARNESS_FocusTargets();
            ASSERT_FALSE(ahFocus.empty());
            EXPECT_TRUE(InPathBox(ahFocus[0]));
            EXPECT_NE(SendMessageA(hMainDlg, WM_GETICON, ICON_SMALL, 0), 0);
            HMENU hSysMenu = GetSystemMenu(hMainDlg, FALSE);
            EXPECT_EQ(GetMenuState(hSysMenu, SC_MAXIMIZE, MF_BYCOMMAND), (UINT)-1);
            EXPECT_EQ(GetMenuState(hSysMenu, SC_SIZE, MF_BYCOMMAND), (UINT)-1);
            EXPECT_NE(GetMenuState(hSysMenu, SC_CLOSE, MF_BYCOMMAND), (UINT)-1);
            EXPECT_FALSE(IsWindowVisible(Item(IDC_LOADLIST)));
            EXPECT_TRUE(GetWindowLongA(Item(IDC_PATH), GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
            EXPECT_TRUE(GetWindowLongA(Item(IDC_OUTPUT), GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
            EXPECT_FALSE(GetWindowLongA(hMainDlg, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);

            // Where the system put the hidden window, kept on the screen.
            RECT rcHidden, rcDlg;
            GetWindowRect(hMainWnd, &rcHidden);
            GetWindowRect(hMainDlg, &rcDlg);
            int cxScreen = GetSystemMetrics(SM_CXSCREEN), cyScreen = GetSystemMetrics(SM_CYSCREEN);
            EXPECT_EQ(rcDlg.left, rcHidden.left < 0 ? 0 : rcHidden.left);
            EXPECT_EQ(rcDlg.top, rcHidden.top < 0 ? 0 : rcHidden.top);
            EXPECT_LE(rcDlg.right, cxScreen);
            EXPECT_LE(rcDlg.bottom, cyScreen);
            Close();
        });
        EXPECT_EQ(iExit, 0);
    }
}

TEST_F(MainDialogTest, DisplayModeRuleAndPatternSwitch)
{
    int iExit = HARNESS_RunProgram("", [] {
        ASSERT_TRUE(HARNESS_WaitForMainDialog());
        Click(IDC_LISTMODE);
        EXPECT_FALSE(Checked(IDC_DIRVIEW));
        EXPECT_TRUE(IsWindowEnabled(Item(IDC_DIRVIEW)));
        Click(IDC_DIRVIEW);
        EXPECT_TRUE(Checked(IDC_DIRVIEW));
        Click(IDC_TREEMODE);
        EXPECT_TRUE(Checked(IDC_DIRVIEW));
        EXPECT_FALSE(IsWindowEnabled(Item(IDC_DIRVIEW)));
        Click(IDC_LISTMODE);
        EXPECT_FALSE(Checked(IDC_DIRVIEW));
        EXPECT_TRUE(IsWindowEnabled(Item(IDC_DIRVIEW)));

        Click(IDC_PATTERNON);
        EXPECT_TRUE(IsWindowEnabled(Item(IDC_PATTERN)));
        SetText(IDC_PATTERN, "*.md;*.txt");
        Click(IDC_PATTERNON);
        EXPECT_FALSE(IsWindowEnabled(Item(IDC_PATTERN)));
        EXPECT_EQ(Text(IDC_PATTERN), "*.md;*.txt");
        Close();
    });
    EXPECT_EQ(iExit, 0);
    EXPECT_EQ(settings.GetInt("CheckStatus", "FileListMode", -1), 1);
    EXPECT_EQ(settings.GetInt("CheckStatus", "DirView", -1), 0);
    EXPECT_EQ(settings.GetString("CheckStatus", "PatternString"), "*.md;*.txt");
}

// Collapsed, the archive group, the pattern row, the output row and the
// format list lie outside the client area; expanded, every control is inside.
TEST_F(MainDialogTest, ToggleExpandsAndCollapses)
{
    int iExit = HARNESS_RunProgram("", [] {
        ASSERT_TRUE(HARNESS_WaitForMainDialog());
        SIZE size = ClientSize();
        EXPECT_LE(ItemRect(IDC_TOGGLE).bottom, size.cy);
        EXPECT_LE(ItemRect(IDC_BROWSEPATH).right, size.cx);
        EXPECT_GE(ItemRect(IDC_OUTPUT).top, size.cy);
        EXPECT_GE(ItemRect(IDC_PATTERNON).top, size.cy);
        EXPECT_GE(ItemRect(IDC_LZH).left, size.cx);
        EXPECT_GE(ItemRect(IDC_FORMAT).top, size.cy);

        Click(IDC_TOGGLE);
        EXPECT_EQ(Text(IDC_TOGGLE), "<<");
        EXPECT_TRUE(SameSize(ClientSize(), ExpandedSize()));
        size = ClientSize();
        EXPECT_LE(ItemRect(IDC_OUTPUT).bottom, size.cy);
        EXPECT_LE(ItemRect(IDC_BROWSEOUTPUT).bottom, size.cy);
        EXPECT_LE(ItemRect(IDC_LZH).right, size.cx);
        EXPECT_LE(ItemRect(IDC_FORMAT).bottom, size.cy);
        EXPECT_LE(ItemRect(IDC_FORMAT).right, size.cx);

        Click(IDC_TOGGLE);
        EXPECT_EQ(Text(IDC_TOGGLE), ">>");
        EXPECT_TRUE(SameSize(ClientSize(), StateSize(494, 123)));
        Close();
    });
    EXPECT_EQ(iExit, 0);
}

// The texts of the dialog's controls, with their Alt+letters; the archive
// boxes name the library that is used when it is present.
static BOOL CALLBACK CollectTextProc(HWND hWnd, LPARAM lParam)
{
    auto *pTexts = (std::vector<std::string> *)lParam;
    if (GetParent(hWnd) == hMainDlg)
        pTexts->push_back(HARNESS_Text(hWnd));
    return TRUE;
}

static std::vector<std::string> AllTexts()
{
    std::vector<std::string> astr;
    EnumChildWindows(hMainDlg, CollectTextProc, (LPARAM)&astr);
    return astr;
}

static const struct {
    int         iId;
    const char *pszText;
} aMainText[] = {
    { IDC_TREEMODE,    "木構造(&T)" },
    { IDC_LISTMODE,    "ﾌｧｲﾙﾘｽﾄ(&L)" },
    { IDC_DIRVIEW,     "ﾃﾞｨﾚｸﾄﾘ表示(&D)" },
    { IDC_FILEVIEW,    "ﾌｧｲﾙ表示(&F)" },
    { IDC_DIRINFO,     "ﾃﾞｨﾚｸﾄﾘ日付(&A)" },
    { IDC_FILEINFO,    "ﾌｧｲﾙ日付(&I)" },
    { IDC_FILESIZE,    "ｻｲｽﾞ(&S)" },
    { IDC_SORT,        "名前の順(&N)" },
    { IDC_VERINFO,     "ﾊﾞｰｼﾞｮﾝ情報(&V)" },
    { IDC_EXECUTE,     "実行(&E)" },
    { IDC_EXIT,        "終了(&X)" },
    { IDC_PATTERNON,   "Pattern(&W)" },
    { IDC_LZH,         "LZH (UNLHA32.DLL)(&H)" },
    { IDC_ZIP,         "ZIP (ZIP32J.DLL)(&Z)" },
    { IDC_TAR,         "TAR (tar32.dll)(&R)" },
    { IDC_ARCHIVENOTE, "DLLがあれば使用します" },
    { IDC_OPTIONS,     "詳細設定(&O)..." },
    { IDC_BROWSEPATH,  "..." },
    { IDC_BROWSEOUTPUT, "..." },
};

TEST_F(MainDialogTest, TextsCarryTheirAltLetters)
{
    int iExit = HARNESS_RunProgram("", [] {
        ASSERT_TRUE(HARNESS_WaitForMainDialog());
        for (const auto &t : aMainText)
            EXPECT_EQ(Text(t.iId), t.pszText) << t.iId;
        auto astr = AllTexts();
        for (const char *psz : { "Path(&P)", "Output(&U)", "表示モード", "アーカイブも展開する", "Ver. 1.50β" })
            EXPECT_NE(std::find(astr.begin(), astr.end(), psz), astr.end()) << psz;
        Close();
    });
    EXPECT_EQ(iExit, 0);
}

// The accelerator takes Enter before the focused Exit button sees it; a key
// that reaches the dialog itself is reported.
TEST_F(MainDialogTest, EnterRunsExecuteFromAnyControl)
{
    int iExit = HARNESS_RunProgram("", [] {
        ASSERT_TRUE(HARNESS_WaitForMainDialog());
        HARNESS_ForgetFocus();
        SendMessageA(hMainDlg, WM_NEXTDLGCTL, (WPARAM)Item(IDC_EXIT), TRUE);
        auto ahFocus = HARNESS_FocusTargets();
        ASSERT_FALSE(ahFocus.empty());
        ASSERT_EQ(ahFocus[0], Item(IDC_EXIT));
        hProgressDlg = NULL;
        HARNESS_PostKey(Item(IDC_EXIT), VK_RETURN);
        EXPECT_TRUE(HARNESS_WaitUntil([] { return hProgressDlg && !IsWindow(hProgressDlg); }));
        HARNESS_Flush(2);
        EXPECT_TRUE(IsWindow(hMainDlg));
        auto aBoxes = TS_Boxes();
        ASSERT_EQ(aBoxes.size(), 1u);
        EXPECT_EQ(aBoxes[0].sText.find("ディレクトリパスが指定されていません。"), 0u);
        EXPECT_EQ(aBoxes[0].sCaption, "KESRAN");

        SendMessageA(hMainDlg, WM_KEYDOWN, 'A', 0);
        aBoxes = TS_Boxes();
        ASSERT_EQ(aBoxes.size(), 2u);
        EXPECT_EQ(aBoxes[1].sText, "WM_KEYDOWN wParam=65");
        EXPECT_EQ(aBoxes[1].sCaption, "KESRAN");
        EXPECT_EQ(aBoxes[1].hOwner, hMainDlg);
        EXPECT_EQ(aBoxes[1].uType, (UINT)MB_OK);
        Close();
    });
    EXPECT_EQ(iExit, 0);
}

// The dialog's control of a window that took the focus: the path box for its edit.
static int ControlId(HWND hFocus)
{
    if (hFocus && GetParent(hFocus) != hMainDlg)
        hFocus = GetParent(hFocus);
    return hFocus ? GetDlgCtrlID(hFocus) : 0;
}

// The first control other than iFrom that takes the focus after pfnPress,
// once one has. Other programs on the display may take the activation and
// give it back, which gives the focus back to iFrom (or for a while to
// windows that are not the dialog's), never to a third control; a label's
// Alt+letter passes the focus through the label on its way to the field.
static int NextFocus(int iFrom, const std::function<void()> &pfnPress)
{
    SendMessageA(hMainDlg, WM_NEXTDLGCTL, (WPARAM)Item(iFrom), TRUE);
    HARNESS_ForgetFocus();
    pfnPress();
    int iNext = 0;
    HARNESS_WaitUntil([&] {
        for (HWND hTarget : HARNESS_FocusTargets()) {
            // A label passes the focus on to its field.
            char szClass[16] = "";
            GetClassNameA(hTarget, szClass, sizeof(szClass));
            int iId = IsChild(hMainDlg, hTarget) && lstrcmpiA(szClass, "Static") != 0 ? ControlId(hTarget) : 0;
            if (iId > 0 && iId != iFrom) {
                iNext = ControlId(hTarget);
                return true;
            }
        }
        return false;
    });
    HARNESS_Flush(2);
    return iNext;
}

static HWND FocusWindowOf(int iId)
{
    HWND hEdit = iId == IDC_PATH ? FindWindowExA(Item(IDC_PATH), NULL, "Edit", NULL) : NULL;
    return hEdit ? hEdit : Item(iId);
}

static int PressAndFocus(int iFrom, UINT vk)
{
    return NextFocus(iFrom, [&] { HARNESS_PostKey(FocusWindowOf(iFrom), vk); });
}

// The same, pressed again (up to three times in all) when the focus went
// elsewhere: another program that takes and gives back the activation can
// leave the dialog's focus on its first control. A wrong order fails every time.
static int TabAndFocus(int iFrom, int iExpected)
{
    int iGot = 0;
    for (int i = 0; i < 3 && iGot != iExpected; i++)
        iGot = PressAndFocus(iFrom, VK_TAB);
    return iGot;
}

// Tab follows the layout: the left part from top to bottom, then the right
// column, skipping what is disabled (ﾃﾞｨﾚｸﾄﾘ表示 in tree mode, the pattern
// field while Pattern is off) and, collapsed, what the dialog does not show.
TEST_F(MainDialogTest, TabFollowsTheLayout)
{
    static const int aiCollapsed[] = {
        IDC_BROWSEPATH, IDC_TREEMODE, IDC_DIRINFO, IDC_SORT, IDC_FILEVIEW, IDC_FILEINFO, IDC_FILESIZE,
        IDC_VERINFO, IDC_EXECUTE, IDC_EXIT, IDC_TOGGLE, IDC_PATH,
    };
    // The archive boxes in the registry's order.
    std::vector<int> aiExpanded = {
        IDC_BROWSEPATH, IDC_TREEMODE, IDC_DIRINFO, IDC_SORT, IDC_FILEVIEW, IDC_FILEINFO, IDC_FILESIZE,
        IDC_VERINFO, IDC_EXECUTE, IDC_EXIT, IDC_TOGGLE, IDC_OUTPUT, IDC_BROWSEOUTPUT, IDC_COMPARE, IDC_COMPAREFILE,
        IDC_OPTIONS, IDC_LZH, IDC_ZIP, IDC_TAR,
    };
    for (int i = 3; i < ARCREG_TypeCount; i++)
        aiExpanded.push_back(IDC_ARCTYPE_FIRST + i);
    aiExpanded.insert(aiExpanded.end(), { IDC_PATTERNON, IDC_FORMAT, IDC_PATH });
    int iExit = HARNESS_RunProgram("", [&] {
        ASSERT_TRUE(HARNESS_WaitForMainDialog());
        int iFrom = IDC_PATH;
        for (int iId : aiCollapsed) {
            EXPECT_EQ(TabAndFocus(iFrom, iId), iId) << "from " << iFrom;
            iFrom = iId;
        }
        Click(IDC_TOGGLE);
        for (int iId : aiExpanded) {
            EXPECT_EQ(TabAndFocus(iFrom, iId), iId) << "from " << iFrom;
            iFrom = iId;
        }
        Click(IDC_PATTERNON);
        EXPECT_EQ(TabAndFocus(IDC_PATTERNON, IDC_PATTERN), IDC_PATTERN);
        Close();
    });
    EXPECT_EQ(iExit, 0);
}

// The two mode buttons are one group: the arrow keys move between them and
// choose, and the mode rule follows.
TEST_F(MainDialogTest, ArrowsMoveWithinTheModeGroup)
{
    int iExit = HARNESS_RunProgram("", [] {
        ASSERT_TRUE(HARNESS_WaitForMainDialog());
        EXPECT_EQ(PressAndFocus(IDC_TREEMODE, VK_DOWN), IDC_LISTMODE);
        EXPECT_TRUE(Checked(IDC_LISTMODE));
        EXPECT_FALSE(Checked(IDC_TREEMODE));
        EXPECT_TRUE(IsWindowEnabled(Item(IDC_DIRVIEW)));
        EXPECT_EQ(PressAndFocus(IDC_LISTMODE, VK_UP), IDC_TREEMODE);
        EXPECT_TRUE(Checked(IDC_TREEMODE));
        EXPECT_FALSE(IsWindowEnabled(Item(IDC_DIRVIEW)));
        Close();
    });
    EXPECT_EQ(iExit, 0);
}

// Every labelled control has its Alt+letter, "(&X)" after the label: a
// check box or radio button is pressed, a label moves the focus to its field,
// a button runs its command.
TEST_F(MainDialogTest, AltLettersReachTheirControls)
{
    enum { FOCUS, TOGGLES, CHOOSES };
    static const struct {
        UINT vk;
        int  iId;
        int  iEffect;
    } aCase[] = {
        { 'P', IDC_PATH,      FOCUS },
        { 'U', IDC_OUTPUT,    FOCUS },
        { 'L', IDC_LISTMODE,  CHOOSES },
        { 'D', IDC_DIRVIEW,   TOGGLES },   // enabled in file-list mode
        { 'T', IDC_TREEMODE,  CHOOSES },
        { 'A', IDC_DIRINFO,   TOGGLES },
        { 'N', IDC_SORT,      TOGGLES },
        { 'F', IDC_FILEVIEW,  TOGGLES },
        { 'I', IDC_FILEINFO,  TOGGLES },
        { 'S', IDC_FILESIZE,  TOGGLES },
        { 'V', IDC_VERINFO,   TOGGLES },
        { 'H', IDC_LZH,       TOGGLES },
        { 'Z', IDC_ZIP,       TOGGLES },
        { 'R', IDC_TAR,       TOGGLES },
        { 'W', IDC_PATTERNON, TOGGLES },
    };
    int iExit = HARNESS_RunProgram("", [] {
        ASSERT_TRUE(HARNESS_WaitForMainDialog());
        Click(IDC_TOGGLE);
        for (const auto &c : aCase) {
            SCOPED_TRACE((char)c.vk);
            bool bWas = Checked(c.iId);
            EXPECT_EQ(NextFocus(IDC_EXIT, [&] { HARNESS_PostAltKey(Item(IDC_EXIT), c.vk); }), c.iId);
            if (c.iEffect == TOGGLES) {
                EXPECT_NE(Checked(c.iId), bWas);
            } else if (c.iEffect == CHOOSES) {
                EXPECT_TRUE(Checked(c.iId));
            }
        }

        // The buttons: 詳細設定 opens its dialog, 実行 runs, 終了 closes.
        SendMessageA(hMainDlg, WM_NEXTDLGCTL, (WPARAM)Item(IDC_EXIT), TRUE);
        HARNESS_PostAltKey(Item(IDC_EXIT), 'O');
        HWND hOptions = HARNESS_WaitForModal(hMainDlg);
        ASSERT_TRUE(hOptions);
        HARNESS_AnswerModal(hOptions, IDCANCEL);
        hProgressDlg = NULL;
        HARNESS_PostAltKey(Item(IDC_EXIT), 'E');
        EXPECT_TRUE(HARNESS_WaitUntil([] { return hProgressDlg && !IsWindow(hProgressDlg); }));
        HARNESS_Flush(2);
        EXPECT_EQ(TS_Boxes().size(), 1u);   // no path
        HARNESS_PostAltKey(Item(IDC_EXIT), 'X');
    });
    EXPECT_EQ(iExit, 0);
    EXPECT_EQ(settings.GetInt("CheckStatus", "FileListMode", -1), 0);
}

// The archive group has a box for every type of the registry, inside the
// group below the dialog's own three, labelled by its text in the string table; the boxes checked
// make the run's ArchiveMask by the rows' bits, LZH, ZIP and TAR as before.
TEST_F(MainDialogTest, ArchiveGroupHasEveryRegistryType)
{
    TsTempDir tree("archive-group"), out("archive-group-out");
    tree.File("a.txt");
    int iExit = HARNESS_RunProgram("", [&] {
        ASSERT_TRUE(HARNESS_WaitForMainDialog());
        Click(IDC_TOGGLE);
        SIZE size = ClientSize();
        RECT rcTar = ItemRect(IDC_TAR), rcNote = ItemRect(IDC_ARCHIVENOTE);
        for (int i = 3; i < ARCREG_TypeCount; i++) {
            int iId = IDC_ARCTYPE_FIRST + i;
            ASSERT_NE(Item(iId), (HWND)NULL) << i;
            std::string sShown = Text(iId);
            sShown.erase(std::remove(sShown.begin(), sShown.end(), '&'), sShown.end());
            EXPECT_EQ(sShown.rfind(TEXT_ToCp932(LANG_String(GetModuleHandleA(NULL), IDS_ARCTYPE_FIRST + i)), 0), 0u)
                << sShown;
            EXPECT_TRUE(IsWindowVisible(Item(iId))) << i;
            RECT rc = ItemRect(iId);
            EXPECT_GE(rc.top, rcTar.bottom) << i;
            EXPECT_LE(rc.bottom, rcNote.top) << i;
            EXPECT_GE(rc.left, rcTar.left) << i;
            EXPECT_LE(rc.right, size.cx) << i;
        }
        for (int iId : { IDC_ZIP, IDC_ARCTYPE_FIRST + 3, IDC_ARCTYPE_FIRST + 6 })
            Click(iId);
        SetText(IDC_PATH, tree.Path());
        SetText(IDC_OUTPUT, out.Path() + "\\list.txt");
        HARNESS_RunListing();
        EXPECT_EQ(MainRun.Options.ArchiveMask, 2 | 8 | 64);
        Click(IDC_TOGGLE);
        EXPECT_FALSE(IsWindowVisible(Item(IDC_ARCTYPE_FIRST + 3)));
        Close();
    });
    EXPECT_EQ(iExit, 0);
}

// The listing of a real tree; the total reaches the main dialog and the path
// goes to the top of the history, replacing an entry that differs in case.
TEST_F(MainDialogTest, ExecuteListsTheTreeAndTopsTheHistory)
{
    TsTempDir tree("execute"), out("execute-out");
    tree.File("a.txt");
    tree.Dir("sub");
    tree.File("sub\\x.c");
    tree.File("z.txt");
    std::string strLower = tree.Path();
    CharLowerA(&strLower[0]);
    settings.Write("[PathList]\r\nNum=2\r\nPATH0=C:\\one\r\nPATH1=" + strLower + "\r\n");
    const std::string strOutput = out.Path() + "\\list.txt";

    int iExit = HARNESS_RunProgram("", [&] {
        ASSERT_TRUE(HARNESS_WaitForMainDialog());
        SetText(IDC_PATH, tree.Path());
        SetText(IDC_OUTPUT, strOutput);
        HARNESS_RunListing();
        EXPECT_EQ(Text(IDC_COUNT), "4");
        EXPECT_EQ(History(), (std::vector<std::string>{ tree.Path(), "C:\\one" }));
        EXPECT_EQ(Text(IDC_PATH), tree.Path());
        EXPECT_EQ(TEXT_ToCp932(MainRun.sOutput), strOutput);
        Close();
    });
    EXPECT_EQ(iExit, 0);
    EXPECT_EQ(TS_ReadFile(strOutput), tree.Path() + "\r\n"
              "├─a.txt\r\n"
              "├─sub\r\n"
              "│  └─x.c\r\n"
              "└─z.txt\r\n");
    EXPECT_EQ(TS_HandedOverFiles(), (std::vector<std::string>{ strOutput }));
    EXPECT_TRUE(TS_Boxes().empty());
    EXPECT_EQ(settings.GetString("PathList", "PATH0"), tree.Path());
}

TEST_F(MainDialogTest, FailedRunLeavesTheHistory)
{
    static const struct {
        const char *pszName;
        bool        bBadOutput;
        const char *pszBox;
    } aCase[] = {
        { "output cannot be written", true,  "出力ファイル (Output) のフォルダがありません。" },
        { "listing cannot be shown",  false, "出力結果を表示できません。" },
    };
    TsTempDir tree("failed");
    tree.File("a.txt");
    for (const auto &c : aCase) {
        SCOPED_TRACE(c.pszName);
        TS_InstallHooks(c.bBadOutput ? TS_SHELL_ACCEPT_WITH_PROCESS : TS_SHELL_REFUSE);
        settings.Write("[PathList]\r\nNum=1\r\nPATH0=C:\\one\r\n");
        int iExit = HARNESS_RunProgram("", [&] {
            ASSERT_TRUE(HARNESS_WaitForMainDialog());
            SetText(IDC_PATH, tree.Path());
            if (c.bBadOutput)
                SetText(IDC_OUTPUT, tree.Path() + "\\missing\\list.txt");
            HARNESS_RunListing();
            EXPECT_EQ(History(), (std::vector<std::string>{ "C:\\one" }));
            EXPECT_EQ(Text(IDC_PATH), tree.Path());
            Close();
        });
        EXPECT_EQ(iExit, 0);
        auto aBoxes = TS_Boxes();
        ASSERT_EQ(aBoxes.size(), 1u);
        EXPECT_EQ(aBoxes[0].sText.find(c.pszBox), 0u) << aBoxes[0].sText;
    }
}

// DialogBoxParamA's -1 (no progress dialog at all) is no successful run.
TEST_F(MainDialogTest, ProgressDialogThatCannotBeMadeLeavesTheHistory)
{
    settings.Write("[PathList]\r\nNum=1\r\nPATH0=C:\\one\r\n");
    int iExit = HARNESS_RunProgram("C:\\two", [] {
        ASSERT_TRUE(HARNESS_WaitForMainDialog());
        {
            auto pPatch = HARNESS_FailDialogBoxParam();
            SendMessageA(Item(IDC_EXECUTE), BM_CLICK, 0, 0);
        }
        EXPECT_EQ(History(), (std::vector<std::string>{ "C:\\one" }));
        EXPECT_EQ(Text(IDC_PATH), "C:\\two");
        Close();
    });
    EXPECT_EQ(iExit, 0);
    EXPECT_TRUE(TS_HandedOverFiles().empty());
}

// A temporary directory of 256 bytes leaves room for only part of the default
// name: the output path is cut to the 259 bytes of its buffer.
TEST_F(MainDialogTest, LongTemporaryDirectoryCutsTheDefaultOutputPath)
{
    TsTempDir tree("longtemp");
    std::string strTemp = tree.Path() + "\\";
    while (strTemp.size() < 256)
        strTemp.insert(strTemp.size() - 1, "d");
    ASSERT_TRUE(CreateDirectoryA(strTemp.c_str(), NULL)) << strTemp;
    char szOldTmp[MAX_PATH] = "";
    GetEnvironmentVariableA("TMP", szOldTmp, sizeof szOldTmp);
    SetEnvironmentVariableA("TMP", strTemp.c_str());
    std::string strShown, strHeld;
    int iExit = HARNESS_RunProgram("", [&] {
        ASSERT_TRUE(HARNESS_WaitForMainDialog());
        strShown = Text(IDC_OUTPUT);
        strHeld  = TEXT_ToCp932(MainRun.sOutput);
        Close();
    });
    SetEnvironmentVariableA("TMP", szOldTmp);
    RemoveDirectoryA(strTemp.c_str());
    EXPECT_EQ(iExit, 0);
    EXPECT_EQ(strHeld, strTemp + "Tre");
    EXPECT_EQ(strShown, strHeld);
}

// The listing goes into a pipe that this test reads only after Abort: the
// worker is held in its write, so Abort lands while it runs.
TEST_F(MainDialogTest, AbortEndsTheRunWithoutHistoryOrHandOver)
{
    TsTempDir tree("abort");
    for (int i = 0; i < 100; i++) {
        char szName[80];
        wsprintfA(szName, "file-with-a-name-long-enough-to-fill-the-pipe-%03d.txt", i);
        tree.File(szName);
    }
    char szPipe[80];
    wsprintfA(szPipe, "\\\\.\\pipe\\kesran-ui-abort-%lu", GetCurrentProcessId());
    HANDLE hPipe = CreateNamedPipeA(szPipe, PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 1, 1, 0, NULL);
    ASSERT_NE(hPipe, INVALID_HANDLE_VALUE);
    settings.Write("[PathList]\r\nNum=1\r\nPATH0=C:\\one\r\n");

    std::string strListing;
    int iExit = HARNESS_RunProgram("", [&] {
        ASSERT_TRUE(HARNESS_WaitForMainDialog());
        SetText(IDC_PATH, tree.Path());
        SetText(IDC_OUTPUT, szPipe);
        hProgressDlg = NULL;
        HARNESS_ClickLater(hMainDlg, IDC_EXECUTE);
        ASSERT_TRUE(HARNESS_WaitUntil([&] {
            DWORD dwAvail = 0;
            return PeekNamedPipe(hPipe, NULL, 0, NULL, &dwAvail, NULL) && dwAvail > 0;
        }));
        ASSERT_TRUE(hProgressDlg && IsWindow(hProgressDlg));
        EXPECT_FALSE(IsWindowEnabled(hMainDlg));
        SendMessageA(GetDlgItem(hProgressDlg, IDC_ABORT), BM_CLICK, 0, 0);
        HARNESS_Flush(2);
        EXPECT_EQ(MainRun.bAbort, 1);
        EXPECT_TRUE(IsWindow(hProgressDlg));

        char ab[4096];
        DWORD dwRead;
        while (ReadFile(hPipe, ab, sizeof ab, &dwRead, NULL) && dwRead)
            strListing.append(ab, dwRead);
        EXPECT_TRUE(HARNESS_WaitUntil([] { return !IsWindow(hProgressDlg); }));
        HARNESS_Flush(2);
        EXPECT_TRUE(IsWindowEnabled(hMainDlg));
        EXPECT_EQ(History(), (std::vector<std::string>{ "C:\\one" }));
        EXPECT_EQ(Text(IDC_PATH), tree.Path());
        Close();
    });
    CloseHandle(hPipe);
    EXPECT_EQ(iExit, 0);
    EXPECT_EQ(strListing.find(tree.Path() + "\r\n"), 0u);
    EXPECT_TRUE(TS_HandedOverFiles().empty());
    EXPECT_TRUE(TS_Boxes().empty());
}

// A drop on the path box takes every name, ";" between them, the output
// field the first; a drop without names empties the control.
TEST_F(MainDialogTest, DropsTakeEveryNameOnThePathBoxTheFirstOnTheOutput)
{
    TsTempDir tree("drop");
    std::vector<std::string> astrFiles = { tree.File("first.txt"), tree.File("second.txt"),
                                           tree.Dir("third") };
    int iExit = HARNESS_RunProgram("", [&] {
        ASSERT_TRUE(HARNESS_WaitForMainDialog());
        SendMessageA(Item(IDC_PATH), WM_DROPFILES, (WPARAM)HARNESS_MakeDrop(astrFiles), 0);
        EXPECT_EQ(Text(IDC_PATH), astrFiles[0] + ";" + astrFiles[1] + ";" + astrFiles[2]);
        SendMessageA(Item(IDC_OUTPUT), WM_DROPFILES, (WPARAM)HARNESS_MakeDrop({ astrFiles[2], astrFiles[0] }), 0);
        EXPECT_EQ(Text(IDC_OUTPUT), astrFiles[2]);
        EXPECT_EQ(TEXT_ToCp932(MainRun.sOutput), TS_TempDir() + "TreeTemp.txt");
        SendMessageA(Item(IDC_PATH), WM_DROPFILES, (WPARAM)HARNESS_MakeDrop({}), 0);
        EXPECT_EQ(Text(IDC_PATH), "");
        Close();
    });
    EXPECT_EQ(iExit, 0);
}

// Folders dropped together are listed together, each with its root line, and
// the path box and the history keep them as one entry, ";" between them;
// that entry lists them again. A folder whose name holds ";" is one root.
TEST_F(MainDialogTest, DroppedFoldersAreListedTogether)
{
    TsTempDir one("drop-one"), two("drop-two;b"), out("drop-out");
    one.File("a.txt");
    one.Dir("sub");
    one.File("sub\\x.c");
    two.File("z.txt");
    settings.Write("[PathList]\r\nNum=1\r\nPATH0=C:\\one\r\n");
    const std::string strOutput = out.Path() + "\\list.txt";
    const std::string strBoth = one.Path() + ";" + two.Path();
    const std::string strListing = one.Path() + "\r\n"
                                   "├─a.txt\r\n"
                                   "└─sub\r\n"
                                   "    └─x.c\r\n" +
                                   two.Path() + "\r\n"
                                   "└─z.txt\r\n";
    int iExit = HARNESS_RunProgram("", [&] {
        ASSERT_TRUE(HARNESS_WaitForMainDialog());
        SendMessageA(Item(IDC_PATH), WM_DROPFILES, (WPARAM)HARNESS_MakeDrop({ one.Path(), two.Path() }), 0);
        EXPECT_EQ(Text(IDC_PATH), strBoth);
        SetText(IDC_OUTPUT, strOutput);
        HARNESS_RunListing();
        EXPECT_EQ(TS_ReadFile(strOutput), strListing);
        EXPECT_EQ(Text(IDC_COUNT), "4");
        EXPECT_EQ(History(), (std::vector<std::string>{ strBoth, "C:\\one" }));
        EXPECT_EQ(Text(IDC_PATH), strBoth);
        DeleteFileA(strOutput.c_str());
        HARNESS_RunListing();
        EXPECT_EQ(TS_ReadFile(strOutput), strListing);
        SetText(IDC_PATH, two.Path());
        HARNESS_RunListing();
        EXPECT_EQ(TS_ReadFile(strOutput), two.Path() + "\r\n└─z.txt\r\n");
        Close();
    });
    EXPECT_EQ(iExit, 0);
    EXPECT_TRUE(TS_Boxes().empty());
    EXPECT_EQ(settings.GetString("PathList", "PATH0"), two.Path());
    EXPECT_EQ(settings.GetString("PathList", "PATH1"), strBoth);
}

// The folder chooser opens on the path box's folder, where a path can be
// typed; OK puts the folder's full path in the box, Cancel changes nothing.
TEST_F(MainDialogTest, FolderChooserAnswersIntoThePathBox)
{
    static const char szFolder[] = "C:\\Program Files\\Common Files";
    int iExit = HARNESS_RunProgram("", [&] {
        ASSERT_TRUE(HARNESS_WaitForMainDialog());
        SetText(IDC_PATH, "C:\\nowhere");
        HARNESS_ClickLater(hMainDlg, IDC_BROWSEPATH);
        HARNESS_AnswerModal(HARNESS_WaitForModal(hMainDlg), IDCANCEL);
        EXPECT_EQ(Text(IDC_PATH), "C:\\nowhere");

        // Opened on the box's folder, a name typed is taken in it.
        SetText(IDC_PATH, std::string(szFolder) + "\\");
        HARNESS_ClickLater(hMainDlg, IDC_BROWSEPATH);
        HARNESS_TypeFolder(HARNESS_WaitForModal(hMainDlg), L"Microsoft Shared");
        EXPECT_EQ(Text(IDC_PATH), std::string(szFolder) + "\\Microsoft Shared");
        Close();
    });
    EXPECT_EQ(iExit, 0);
}

// The save-as chooser proposes the current output file; a confirmed file
// becomes the output path, Cancel changes nothing.
TEST_F(MainDialogTest, OutputChooserAnswersIntoTheOutputField)
{
    TsTempDir tree("output");
    const std::string strChosen = tree.File("chosen.txt");
    int iExit = HARNESS_RunProgram("", [&] {
        ASSERT_TRUE(HARNESS_WaitForMainDialog());
        const std::string strDefault = Text(IDC_OUTPUT);
        HARNESS_ClickLater(hMainDlg, IDC_BROWSEOUTPUT);
        HWND hChooser = HARNESS_WaitForModal(hMainDlg);
        EXPECT_EQ(HARNESS_Text(hChooser), szSaveTitle);
        EXPECT_EQ(HARNESS_Text(SaveNameField(hChooser)), "TreeTemp.txt");
        HARNESS_AnswerModal(hChooser, IDCANCEL);
        EXPECT_EQ(Text(IDC_OUTPUT), strDefault);

        HARNESS_ClickLater(hMainDlg, IDC_BROWSEOUTPUT);
        hChooser = HARNESS_WaitForModal(hMainDlg);
        SetWindowTextA(SaveNameField(hChooser), strChosen.c_str());
        PostMessageA(hChooser, WM_COMMAND, IDOK, 0);
        HARNESS_AnswerModal(HARNESS_WaitForModal(hChooser), IDYES);   // it exists: replace it
        EXPECT_TRUE(HARNESS_WaitUntil([&] { return !IsWindow(hChooser); }));
        HARNESS_Flush(2);
        EXPECT_EQ(Text(IDC_OUTPUT), strChosen);
        EXPECT_EQ(TEXT_ToCp932(MainRun.sOutput), strChosen);
        Close();
    });
    EXPECT_EQ(iExit, 0);
}

// A folder whose path is longer than the system's classic bound, made
// through the long form; its full path.
static std::string DeepFolder(const std::string &sBase)
{
    std::string s = sBase;
    for (char ch = 'a'; s.size() < 300; ch++) {
        s += "\\" + std::string(60, ch);
        CreateDirectoryW(TS_Wide("\\\\?\\" + s).c_str(), NULL);
    }
    return s;
}

// The folder the save-as chooser shows.
static std::wstring ChooserFolder(HWND hChooser)
{
    WCHAR szFolder[MAX_PATH] = L"";
    SendMessageW(hChooser, CDM_GETFOLDERPATH, MAX_PATH, (LPARAM)szFolder);
    return szFolder;
}

// The folder of the output last chosen is kept; at the next start the
// output field shows the default file as ever, and the chooser proposes it
// in that folder. A run keeps no folder.
TEST_F(MainDialogTest, OutputChooserOpensWhereTheLastOutputWent)
{
    TsTempDir tree("output-kept"), out("output-kept-out"), other("output-kept-other");
    tree.File("a.txt");
    // Chooses sFile in the output chooser; the folder the chooser showed.
    auto Choose = [](const std::string &sFile) {
        HARNESS_ClickLater(hMainDlg, IDC_BROWSEOUTPUT);
        HWND hChooser = HARNESS_WaitForModal(hMainDlg);
        std::wstring wsShown = ChooserFolder(hChooser);
        EXPECT_EQ(HARNESS_Text(SaveNameField(hChooser)), "TreeTemp.txt");
        SetWindowTextA(SaveNameField(hChooser), sFile.c_str());
        PostMessageA(hChooser, WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(HARNESS_WaitUntil([&] { return !IsWindow(hChooser); }));
        HARNESS_Flush(2);
        EXPECT_EQ(Text(IDC_OUTPUT), sFile);
        return wsShown;
    };
    int iExit = HARNESS_RunProgram("", [&] {
        ASSERT_TRUE(HARNESS_WaitForMainDialog());
        Choose(out.Path() + "\\list.txt");
        Close();
    });
    EXPECT_EQ(iExit, 0);
    EXPECT_EQ(settings.GetString("Extra", "OutputFolder"), out.Path());
    iExit = HARNESS_RunProgram("", [&] {
        ASSERT_TRUE(HARNESS_WaitForMainDialog());
        EXPECT_EQ(Text(IDC_OUTPUT), TS_TempDir() + "TreeTemp.txt");
        EXPECT_EQ(Choose(other.Path() + "\\new.txt"), TS_Wide(out.Path()));
        Close();
    });
    EXPECT_EQ(iExit, 0);
    EXPECT_EQ(settings.GetString("Extra", "OutputFolder"), other.Path());

    settings.Write("");
    iExit = HARNESS_RunProgram("", [&] {
        ASSERT_TRUE(HARNESS_WaitForMainDialog());
        SetText(IDC_PATH, tree.Path());
        SetText(IDC_OUTPUT, out.Path() + "\\list.txt");
        HARNESS_RunListing();
        Close();
    });
    EXPECT_EQ(iExit, 0);
    EXPECT_EQ(settings.GetString("Extra", "OutputFolder"), "<missing>");
}

// A file's bytes through the long form of its path; empty when unreadable.
static std::string ReadLong(const std::string &sPath)
{
    std::string s;
    HANDLE h = CreateFileW(TS_Wide("\\\\?\\" + sPath).c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0,
                           NULL);
    if (h == INVALID_HANDLE_VALUE)
        return s;
    char ach[4096];
    DWORD cb = 0;
    while (ReadFile(h, ach, sizeof ach, &cb, NULL) && cb > 0)
        s.append(ach, cb);
    CloseHandle(h);
    return s;
}

// An output path past 260 characters, typed or written by a run: the
// chooser opens, on the nearest folder above it that the system's dialog
// takes, with no name, and a name confirmed there is taken. Nothing
// crashes, and the settings are written at the end.
TEST_F(MainDialogTest, OutputChooserTakesALongPath)
{
    TsTempDir tree("output-long");
    tree.File("a.txt");
    const std::string sDeep = DeepFolder(tree.Path());
    const std::string sLong = sDeep + "\\list.txt";
    ASSERT_GT(sLong.size(), 300u);
    settings.Write("[PathList]\r\nNum=1\r\nPATH0=C:\\one\r\n");
    for (bool bRun : { false, true }) {
        SCOPED_TRACE(bRun ? "after a run" : "typed");
        int iExit = HARNESS_RunProgram("", [&] {
            ASSERT_TRUE(HARNESS_WaitForMainDialog());
            SetText(IDC_PATH, tree.Path());
            SetText(IDC_OUTPUT, sLong);
            if (bRun) {
                HARNESS_RunListing();
                ASSERT_NE(ReadLong(sLong).find("a.txt"), std::string::npos) << TS_Boxes().size();
            }
            HARNESS_ClickLater(hMainDlg, IDC_BROWSEOUTPUT);
            HWND hChooser = HARNESS_WaitForModal(hMainDlg);
            ASSERT_TRUE(hChooser);
            EXPECT_EQ(HARNESS_Text(SaveNameField(hChooser)), "");
            WCHAR szFolder[MAX_PATH] = L"";
            SendMessageW(hChooser, CDM_GETFOLDERPATH, MAX_PATH, (LPARAM)szFolder);
            std::string sAbove = sDeep;
            while (sAbove.size() >= MAX_PATH - 1)
                sAbove.resize(sAbove.rfind('\\'));
            EXPECT_EQ(std::wstring(szFolder), TS_Wide(sAbove));
            SetWindowTextA(SaveNameField(hChooser), "other.txt");
            PostMessageA(hChooser, WM_COMMAND, IDOK, 0);
            EXPECT_TRUE(HARNESS_WaitUntil([&] { return !IsWindow(hChooser); }));
            HARNESS_Flush(2);
            EXPECT_EQ(Text(IDC_OUTPUT), sAbove + "\\other.txt");
            Close();
        });
        EXPECT_EQ(iExit, 0);
        EXPECT_EQ(settings.GetString("PathList", "PATH0"), bRun ? tree.Path() : "C:\\one");
    }
}

// Exit, the close box and Alt+F4 take the same way out: exit code 0, with the
// options and the history saved.
TEST_F(MainDialogTest, EveryWayOutSavesAndEndsWithZero)
{
    static const struct {
        const char *pszName;
        void (*pfnClose)();
    } aCase[] = {
        { "Exit button", [] { Click(IDC_EXIT); } },
        { "close box",   [] { PostMessageA(hMainDlg, WM_SYSCOMMAND, SC_CLOSE, 0); } },
        { "Alt+F4 in the path box", [] {
              HARNESS_PostAltF4(FindWindowExA(Item(IDC_PATH), NULL, "Edit", NULL));
          } },
        { "Esc in the path box", [] {
              HARNESS_PostKey(FindWindowExA(Item(IDC_PATH), NULL, "Edit", NULL), VK_ESCAPE);
          } },
        { "Esc on a check box", [] {
              SendMessageA(hMainDlg, WM_NEXTDLGCTL, (WPARAM)Item(IDC_FILEINFO), TRUE);
              HARNESS_PostKey(Item(IDC_FILEINFO), VK_ESCAPE);
          } },
    };
    for (const auto &c : aCase) {
        SCOPED_TRACE(c.pszName);
        TsSettingsFile fresh;
        int iExit = HARNESS_RunProgram("", [&] {
            ASSERT_TRUE(HARNESS_WaitForMainDialog());
            Click(IDC_SORT);
            c.pfnClose();
        });
        EXPECT_EQ(iExit, 0);
        EXPECT_FALSE(IsWindow(hMainDlg));
        EXPECT_EQ(settings.GetInt("CheckStatus", "Sort", -1), 0);
        EXPECT_EQ(settings.GetInt("CheckStatus", "FileView", -1), 1);
        EXPECT_EQ(settings.GetInt("PathList", "Num", -1), 0);
        EXPECT_EQ(settings.GetString("PathList", "PATH8"), "");
    }
}

// ---- names outside CP932, long paths and the output format ----

static void SetTextW(int iId, const std::wstring &ws)
{
    SetDlgItemTextW(hMainDlg, iId, ws.c_str());
}

static std::wstring TextW(int iId)
{
    return HARNESS_ItemTextW(hMainDlg, iId);
}

static std::string ReadFileW(const std::wstring &wsPath)
{
    std::string str;
    HANDLE h = CreateFileW(wsPath.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return str;
    char ach[4096];
    DWORD cb;
    while (ReadFile(h, ach, sizeof ach, &cb, NULL) && cb > 0)
        str.append(ach, cb);
    CloseHandle(h);
    return str;
}

static void MakeDirW(const std::wstring &wsPath)
{
    EXPECT_TRUE(CreateDirectoryW(wsPath.c_str(), NULL)) << TEXT_ToUtf8(wsPath);
}

static void MakeFileW(const std::wstring &wsPath)
{
    HANDLE h = CreateFileW(wsPath.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    EXPECT_NE(h, INVALID_HANDLE_VALUE) << TEXT_ToUtf8(wsPath);
    CloseHandle(h);
}

// The listing's lines, given in UTF-16, as UTF-8 text with its byte-order mark.
static std::string Utf8Listing(const std::vector<std::wstring> &awsLine)
{
    std::string str = "\xEF\xBB\xBF";
    for (const auto &ws : awsLine)
        str += TEXT_ToUtf8(ws) + "\r\n";
    return str;
}

// The marked history form of a printable ASCII path: only its blanks escaped.
static std::string MarkedAscii(const std::string &str)
{
    std::string strMarked;
    for (char ch : str) {
        EXPECT_TRUE(ch >= ' ' && ch < 0x7F && ch != '%') << str;
        strMarked += ch == ' ' ? std::string("%20") : std::string(1, ch);
    }
    return strMarked;
}

static const std::wstring wsFormatItem[] = {
    L"テキスト (Shift_JIS)", L"テキスト (UTF-8)", L"Markdown", L"HTML", L"JSON", L"CSV (Excel 向け)",
    L"一覧ページ (HTML・検索可)",
};

// A folder whose name CP932 lacks, holding a file and a folder whose name
// carries a combining mark: its UTF-8 listing.
class UnicodeTree {
public:
    UnicodeTree() : tree("unicode"), out("unicode-out")
    {
        wsRoot = TS_Wide(tree.Path()) + L"\\Café 한글😀";
        MakeDirW(wsRoot);
        MakeFileW(wsRoot + L"\\a.txt");
        MakeDirW(wsRoot + L"\\Cafe\u0301");
        MakeFileW(wsRoot + L"\\Cafe\u0301\\b.txt");
        wsOutput = TS_Wide(out.Path()) + L"\\список.txt";
    }
    std::string Listing() const
    {
        return Utf8Listing({ wsRoot, L"├─a.txt", L"└─Cafe\u0301", L"    └─b.txt" });
    }
    TsTempDir    tree, out;
    std::wstring wsRoot, wsOutput;
};

// A name that CP932 lacks, typed or dropped or chosen, reaches the run whole,
// is listed, tops the history and is kept in the settings file in a form that
// names no path to a CP932 reader; the next start shows it again.
TEST_F(MainDialogTest, PathOutsideCp932IsListedAndKeptInTheHistory)
{
    UnicodeTree u;
    static const struct {
        const char *pszName;
        void (*pfnPut)(const std::wstring &wsPath);
    } aCase[] = {
        { "typed", [](const std::wstring &ws) { SetTextW(IDC_PATH, ws); } },
        { "dropped", [](const std::wstring &ws) {
              SendMessageW(Item(IDC_PATH), WM_DROPFILES, (WPARAM)HARNESS_MakeDropW({ ws }), 0);
          } },
        { "chosen", [](const std::wstring &ws) {
              // Opened on the folder above, the folder's name typed.
              size_t iSep = ws.rfind(L'\\');
              SetTextW(IDC_PATH, ws.substr(0, iSep));
              HARNESS_ClickLater(hMainDlg, IDC_BROWSEPATH);
              HARNESS_TypeFolder(HARNESS_WaitForModal(hMainDlg), ws.substr(iSep + 1));
          } },
    };
    for (const auto &c : aCase) {
        SCOPED_TRACE(c.pszName);
        TS_ForgetRecords();
        settings.Write("[PathList]\r\nNum=1\r\nPATH0=C:\\one\r\n[Extra]\r\nFormat=1\r\n");
        int iExit = HARNESS_RunProgram("", [&] {
            ASSERT_TRUE(HARNESS_WaitForMainDialog());
            c.pfnPut(u.wsRoot);
            EXPECT_EQ(TextW(IDC_PATH), u.wsRoot);
            SetTextW(IDC_OUTPUT, u.wsOutput);
            HARNESS_RunListing();
            EXPECT_EQ(MainRun.sPath, u.wsRoot);
            EXPECT_EQ(MainRun.sOutput, u.wsOutput);
            EXPECT_EQ(Text(IDC_COUNT), "3");
            EXPECT_EQ(TextW(IDC_PATH), u.wsRoot);
            const std::vector<std::wstring> awsHistory = { u.wsRoot, L"C:\\one" };
            EXPECT_EQ(HARNESS_ComboItems(Item(IDC_PATH)), awsHistory);
            Close();
        });
        EXPECT_EQ(iExit, 0);
        EXPECT_EQ(ReadFileW(u.wsOutput), u.Listing());
        ASSERT_EQ(TS_HandOvers().size(), 1u);
        EXPECT_EQ(TS_HandOvers()[0].wsFile, u.wsOutput);
        EXPECT_TRUE(TS_Boxes().empty());

        const std::string strKept = settings.GetString("PathList", "PATH0");
        EXPECT_EQ(strKept, "<UTF-8>" + MarkedAscii(u.tree.Path()) + "\\Caf%C3%A9%20%ED%95%9C%EA%B8%80%F0%9F%98%80");
        EXPECT_EQ(GetFileAttributesA(strKept.c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(settings.GetString("PathList", "PATH1"), "C:\\one");

        iExit = HARNESS_RunProgram("", [&] {
            ASSERT_TRUE(HARNESS_WaitForMainDialog());
            const std::vector<std::wstring> awsHistory = { u.wsRoot, L"C:\\one" };
            EXPECT_EQ(HARNESS_ComboItems(Item(IDC_PATH)), awsHistory);
            Close();
        });
        EXPECT_EQ(iExit, 0);
        EXPECT_EQ(settings.GetString("PathList", "PATH0"), strKept);
    }
}

// The format list is a drop-down list of its own place: its field overlaps no
// other control of the dialog.
static BOOL CALLBACK ExpectNoOverlapProc(HWND hWnd, LPARAM lParam)
{
    const RECT *prcFormat = (const RECT *)lParam;
    RECT rc = {}, rcBoth;
    int iId = GetDlgCtrlID(hWnd);
    if (GetParent(hWnd) != hMainDlg || iId == IDC_FORMAT || !IsWindowVisible(hWnd))
        return TRUE;
    GetWindowRect(hWnd, &rc);
    MapWindowPoints(NULL, hMainDlg, (POINT *)&rc, 2);
    EXPECT_FALSE(IntersectRect(&rcBoth, prcFormat, &rc)) << "control " << iId;
    return TRUE;
}

struct FormatCase {
    const char *pszName;
    const char *pszSettings;
    int         iShown;     // selected at start
    int         iChosen;    // selected before Execute
};

// Its items in LIST_FORMAT_ order, the choice of [Extra] at start, the choice
// made reaching the run's listing and the settings file.
TEST_F(MainDialogTest, FormatListChoosesTheListingsEncoding)
{
    const std::string sPastTheLast = "[Extra]\r\nFormat=" + std::to_string(LIST_FORMAT_COUNT) + "\r\n";
    const FormatCase aCase[] = {
        { "first start, UTF-8 chosen", "", LIST_FORMAT_TEXT_CP932, LIST_FORMAT_TEXT_UTF8 },
        { "UTF-8 kept, Shift_JIS chosen", "[Extra]\r\nFormat=1\r\n", LIST_FORMAT_TEXT_UTF8, LIST_FORMAT_TEXT_CP932 },
        { "JSON kept, Shift_JIS chosen", "[Extra]\r\nFormat=4\r\n", LIST_FORMAT_JSON, LIST_FORMAT_TEXT_CP932 },
        { "out of range, kept", sPastTheLast.c_str(), LIST_FORMAT_TEXT_CP932, LIST_FORMAT_TEXT_CP932 },
    };
    TsTempDir tree("format"), out("format-out");
    tree.File("a.txt");
    tree.File("表.txt");
    const std::string strOutput = out.Path() + "\\list.txt";
    const std::string strCp932 = tree.Path() + "\r\n├─a.txt\r\n└─表.txt\r\n";
    const std::string strUtf8  = "\xEF\xBB\xBF" + TEXT_ToUtf8(TS_Wide(strCp932));
    const std::vector<std::wstring> awsItems(std::begin(wsFormatItem), std::end(wsFormatItem));
    for (const auto &c : aCase) {
        SCOPED_TRACE(c.pszName);
        settings.Write(c.pszSettings);
        int iExit = HARNESS_RunProgram("", [&] {
            ASSERT_TRUE(HARNESS_WaitForMainDialog());
            HWND hList = Item(IDC_FORMAT);
            EXPECT_EQ(GetWindowLongA(hList, GWL_STYLE) & 3, CBS_DROPDOWNLIST);
            // The format table's rows in order; those of today with their texts.
            const std::vector<std::wstring> awsShown = HARNESS_ComboItems(hList);
            ASSERT_EQ(awsShown.size(), (size_t)LIST_FormatCount);
            for (int i = 0; i < LIST_FormatCount; i++) {
                EXPECT_EQ(awsShown[i], LANG_String(GetModuleHandleA(NULL), LIST_Formats[i].uLabel)) << i;
                if (i < (int)awsItems.size()) {
                    EXPECT_EQ(awsShown[i], awsItems[i]) << i;
                }
            }
            EXPECT_EQ(SendMessageW(hList, CB_GETCURSEL, 0, 0), c.iShown);
            Click(IDC_TOGGLE);   // collapsed, the list is hidden with its neighbours
            RECT rcFormat = ItemRect(IDC_FORMAT);
            EnumChildWindows(hMainDlg, ExpectNoOverlapProc, (LPARAM)&rcFormat);

            SendMessageW(hList, CB_SETCURSEL, c.iChosen, 0);
            SetText(IDC_PATH, tree.Path());
            SetText(IDC_OUTPUT, strOutput);
            HARNESS_RunListing();
            EXPECT_EQ(MainRun.Extra.iFormat, c.iChosen);
            Close();
        });
        EXPECT_EQ(iExit, 0);
        EXPECT_EQ(TS_ReadFile(strOutput), c.iChosen == LIST_FORMAT_TEXT_UTF8 ? strUtf8 : strCp932);
        EXPECT_EQ(settings.GetInt("Extra", "Format", -1), c.iChosen);
    }
}

// The text after the program name goes into the path box as it is, quotes
// kept, whatever CP932 holds.
TEST_F(MainDialogTest, CommandLineOutsideCp932GoesIntoThePathBoxUnchanged)
{
    const std::wstring wsCmdLine = L"\"C:\\Café 한글\\😀\" Cafe\u0301";
    int iExit = HARNESS_RunProgram(wsCmdLine, [&] {
        ASSERT_TRUE(HARNESS_WaitForMainDialog());
        EXPECT_EQ(TextW(IDC_PATH), wsCmdLine);
        Close();
    });
    EXPECT_EQ(iExit, 0);
}

// Past 259 characters the path box and the output field give the run what
// they hold: the deep folder is listed into a deep file dropped on the field,
// and the history keeps the path whole.
TEST_F(MainDialogTest, LongPathsReachTheRunWhole)
{
    TsTempDir tree("long"), out("long-out");
    std::string strPath = tree.Path();
    for (char ch : { 'a', 'b', 'c' }) {
        strPath += "\\" + std::string(100, ch);
        MakeDirW(L"\\\\?\\" + TS_Wide(strPath));
    }
    MakeFileW(L"\\\\?\\" + TS_Wide(strPath) + L"\\x.txt");
    const std::wstring wsOutDir = TS_Wide(out.Path()) + L"\\" + std::wstring(100, L'é');
    MakeDirW(L"\\\\?\\" + wsOutDir);
    const std::wstring wsOutput = wsOutDir + L"\\" + std::wstring(200, L'o') + L".txt";
    MakeFileW(L"\\\\?\\" + wsOutput);
    ASSERT_GT(strPath.size(), 300u);
    ASSERT_GT(wsOutput.size(), 300u);

    int iExit = HARNESS_RunProgram("", [&] {
        ASSERT_TRUE(HARNESS_WaitForMainDialog());
        SetText(IDC_PATH, strPath);
        SendMessageW(Item(IDC_OUTPUT), WM_DROPFILES, (WPARAM)HARNESS_MakeDropW({ wsOutput }), 0);
        EXPECT_EQ(TextW(IDC_OUTPUT), wsOutput);
        HARNESS_RunListing();
        EXPECT_EQ(MainRun.sPath, TS_Wide(strPath));
        EXPECT_EQ(MainRun.sOutput, wsOutput);
        EXPECT_EQ(Text(IDC_COUNT), "1");
        EXPECT_EQ(HARNESS_ComboItems(Item(IDC_PATH)), (std::vector<std::wstring>{ TS_Wide(strPath) }));
        Close();
    });
    EXPECT_EQ(iExit, 0);
    EXPECT_EQ(ReadFileW(L"\\\\?\\" + wsOutput), strPath + "\r\n└─x.txt\r\n");
    EXPECT_EQ(settings.GetString("PathList", "PATH0"), "<UTF-8>" + MarkedAscii(strPath));
    EXPECT_TRUE(TS_Boxes().empty());
}

// The save-as chooser starts from a current output whose name CP932 lacks and
// gives back such a name whole.
TEST_F(MainDialogTest, OutputChooserTakesNamesOutsideCp932)
{
    TsTempDir out("output-unicode");
    const std::wstring wsFolder = TS_Wide(out.Path()) + L"\\Café";
    MakeDirW(wsFolder);
    const std::wstring wsFirst = wsFolder + L"\\한글.txt", wsChosen = wsFolder + L"\\😀.txt";
    MakeFileW(wsFirst);
    MakeFileW(wsChosen);
    const std::wstring wsFirstName = L"한글.txt";
    int iExit = HARNESS_RunProgram("", [&] {
        ASSERT_TRUE(HARNESS_WaitForMainDialog());
        SendMessageW(Item(IDC_OUTPUT), WM_DROPFILES, (WPARAM)HARNESS_MakeDropW({ wsFirst }), 0);
        HARNESS_RunListing();   // no path: only the output is taken over
        EXPECT_EQ(MainRun.sOutput, wsFirst);
        EXPECT_EQ(TS_Boxes().size(), 1u);

        HARNESS_ClickLater(hMainDlg, IDC_BROWSEOUTPUT);
        HWND hChooser = HARNESS_WaitForModal(hMainDlg);
        EXPECT_EQ(HARNESS_TextW(SaveNameField(hChooser)), wsFirstName);
        SetWindowTextW(SaveNameField(hChooser), wsChosen.c_str());
        PostMessageA(hChooser, WM_COMMAND, IDOK, 0);
        HARNESS_AnswerModal(HARNESS_WaitForModal(hChooser), IDYES);   // it exists: replace it
        EXPECT_TRUE(HARNESS_WaitUntil([&] { return !IsWindow(hChooser); }));
        HARNESS_Flush(2);
        EXPECT_EQ(TextW(IDC_OUTPUT), wsChosen);
        EXPECT_EQ(MainRun.sOutput, wsChosen);
        Close();
    });
    EXPECT_EQ(iExit, 0);
}

// A pattern list that CP932 cannot hold goes into PatternString as typed, is
// saved whole (marked) and shows again at the next start.
TEST_F(MainDialogTest, PatternFieldOutsideCp932IsKeptWhole)
{
    const std::wstring wsList = L"*.md;\uD55C*.txt";
    int iExit = HARNESS_RunProgram("", [&] {
        ASSERT_TRUE(HARNESS_WaitForMainDialog());
        SetDlgItemTextW(hMainDlg, IDC_PATTERN, wsList.c_str());
        Close();
    });
    EXPECT_EQ(iExit, 0);
    EXPECT_EQ(std::wstring(MainRun.Options.PatternString), wsList);
    EXPECT_EQ(settings.GetString("CheckStatus", "PatternString"), "<UTF-8>*.md;%ED%95%9C*.txt");
    iExit = HARNESS_RunProgram("", [&] {
        ASSERT_TRUE(HARNESS_WaitForMainDialog());
        EXPECT_EQ(HARNESS_ItemTextW(hMainDlg, IDC_PATTERN), wsList);
        Close();
    });
    EXPECT_EQ(iExit, 0);
}

// The pattern field holds any text; PatternString takes its CP932 form, at
// most 258 bytes and never half a double-byte character, and shows it again
// at the next start.
TEST_F(MainDialogTest, PatternFieldGoesIntoPatternStringAsCp932)
{
    std::string strWide;
    for (int i = 0; i < 150; i++)
        strWide += "表";
    const struct {
        const char *pszName;
        std::string strTyped;
        std::string strSaved;
    } aCase[] = {
        { "double-byte with 5C as second byte", "*.md;表*.txt", "*.md;表*.txt" },
        { "long ASCII", std::string(300, 'p'), std::string(258, 'p') },
        { "long double-byte", strWide, strWide.substr(0, 258) },
        { "long double-byte after one byte", "a" + strWide, "a" + strWide.substr(0, 256) },
    };
    for (const auto &c : aCase) {
        SCOPED_TRACE(c.pszName);
        int iExit = HARNESS_RunProgram("", [&] {
            ASSERT_TRUE(HARNESS_WaitForMainDialog());
            SetText(IDC_PATTERN, c.strTyped);
            Close();
        });
        EXPECT_EQ(iExit, 0);
        EXPECT_EQ(settings.GetString("CheckStatus", "PatternString"), c.strSaved);
        iExit = HARNESS_RunProgram("", [&] {
            ASSERT_TRUE(HARNESS_WaitForMainDialog());
            EXPECT_EQ(Text(IDC_PATTERN), c.strSaved);
            Close();
        });
        EXPECT_EQ(iExit, 0);
    }
}

struct WindowCase {
    const char *pszName;
    const char *pszExtra;     // the [Extra] section at start
    bool        bRestored;    // the dialog starts at 200, 150
    bool        bExpanded;
};

static const WindowCase aWindowCase[] = {
    { "nothing kept",            "",                                          false, false },
    { "place and state kept",    "WindowX=200\r\nWindowY=150\r\nExpanded=1\r\n", true,  true },
    { "place only",              "WindowX=200\r\nWindowY=150\r\n",            true,  false },
    { "on no monitor",           "WindowX=5000\r\nWindowY=4000\r\nExpanded=1\r\n", false, true },
    { "left of every monitor",   "WindowX=-3000\r\nWindowY=150\r\n",          false, false },
    { "half a place",            "WindowX=200\r\n",                           false, false },
    { "no number",               "WindowX=abc\r\nWindowY=150\r\nExpanded=yes\r\n", false, false },
};

// The place is restored only where a monitor shows it; closed where it was
// opened, the dialog keeps what it was given and writes nothing of a first
// start's.
TEST_F(MainDialogTest, WindowPlaceAndStateAreRestored)
{
    for (const auto &c : aWindowCase) {
        SCOPED_TRACE(c.pszName);
        settings.Write(std::string("[Extra]\r\n") + c.pszExtra);
        int iExit = HARNESS_RunProgram("", [&] {
            ASSERT_TRUE(HARNESS_WaitForMainDialog());
            RECT rcHidden, rcDlg;
            GetWindowRect(hMainWnd, &rcHidden);
            GetWindowRect(hMainDlg, &rcDlg);
            if (c.bRestored) {
                EXPECT_EQ(rcDlg.left, 200);
                EXPECT_EQ(rcDlg.top, 150);
            } else {
                EXPECT_EQ(rcDlg.left, rcHidden.left < 0 ? 0 : rcHidden.left);
                EXPECT_EQ(rcDlg.top, rcHidden.top < 0 ? 0 : rcHidden.top);
            }
            EXPECT_EQ(Text(IDC_TOGGLE), c.bExpanded ? "<<" : ">>");
            EXPECT_TRUE(SameSize(ClientSize(), c.bExpanded ? ExpandedSize() : StateSize(494, 123)));
            EXPECT_EQ(IsWindowVisible(Item(IDC_OUTPUT)) != 0, c.bExpanded);
            Close();
        });
        EXPECT_EQ(iExit, 0);
        EXPECT_EQ(settings.GetString("Extra", "WindowX"), c.bRestored ? "200" : "<missing>");
        EXPECT_EQ(settings.GetString("Extra", "WindowY"), c.bRestored ? "150" : "<missing>");
        EXPECT_EQ(settings.GetString("Extra", "Expanded"), c.bExpanded ? "1" : "<missing>");
    }
}

// A kept place that leaves part of the dialog off its monitor is moved in
// the least that puts the whole dialog, in the state it starts in, on the
// monitor's work area; that place is kept at the close.
TEST_F(MainDialogTest, RestoredWindowLiesWhollyOnTheWorkArea)
{
    static const struct { const char *pszExtra; } aCase[] = {
        { "WindowX=1250\r\nWindowY=1000\r\n" },
        { "WindowX=1250\r\nWindowY=1000\r\nExpanded=1\r\n" },
        { "WindowX=-400\r\nWindowY=300\r\n" },
        { "WindowX=900\r\nWindowY=20\r\nExpanded=1\r\n" },
        { "WindowX=30\r\nWindowY=990\r\nExpanded=1\r\n" },
    };
    for (const auto &c : aCase) {
        SCOPED_TRACE(c.pszExtra);
        settings.Write(std::string("[Extra]\r\n") + c.pszExtra);
        int x = 0, y = 0;
        sscanf(c.pszExtra, "WindowX=%d\r\nWindowY=%d", &x, &y);
        RECT rcDlg = {};
        int iExit = HARNESS_RunProgram("", [&] {
            ASSERT_TRUE(HARNESS_WaitForMainDialog());
            GetWindowRect(hMainDlg, &rcDlg);
            RECT rcWork;
            ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &rcWork, 0));
            EXPECT_GE(rcDlg.left, rcWork.left);
            EXPECT_GE(rcDlg.top, rcWork.top);
            EXPECT_LE(rcDlg.right, rcWork.right);
            EXPECT_LE(rcDlg.bottom, rcWork.bottom);
            // Moved no further than it takes.
            int cx = rcDlg.right - rcDlg.left, cy = rcDlg.bottom - rcDlg.top;
            EXPECT_EQ(rcDlg.left, std::max((int)rcWork.left, std::min(x, (int)rcWork.right - cx)));
            EXPECT_EQ(rcDlg.top, std::max((int)rcWork.top, std::min(y, (int)rcWork.bottom - cy)));
            Close();
        });
        EXPECT_EQ(iExit, 0);
        EXPECT_EQ(settings.GetInt("Extra", "WindowX", -1), rcDlg.left);
        EXPECT_EQ(settings.GetInt("Extra", "WindowY", -1), rcDlg.top);
    }
}

// Moved and expanded, the dialog is kept so; collapsed again and put back
// where the system placed it, nothing is kept.
TEST_F(MainDialogTest, WindowPlaceAndStateAreKept)
{
    POINT ptSystem = {};
    int iExit = HARNESS_RunProgram("", [&] {
        ASSERT_TRUE(HARNESS_WaitForMainDialog());
        RECT rc;
        GetWindowRect(hMainDlg, &rc);
        ptSystem = { rc.left, rc.top };
        SetWindowPos(hMainDlg, NULL, 321, 234, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        Click(IDC_TOGGLE);
        Close();
    });
    EXPECT_EQ(iExit, 0);
    EXPECT_EQ(settings.GetString("Extra", "WindowX"), "321");
    EXPECT_EQ(settings.GetString("Extra", "WindowY"), "234");
    EXPECT_EQ(settings.GetString("Extra", "Expanded"), "1");

    iExit = HARNESS_RunProgram("", [&] {
        ASSERT_TRUE(HARNESS_WaitForMainDialog());
        RECT rc;
        GetWindowRect(hMainDlg, &rc);
        EXPECT_EQ(rc.left, 321);
        EXPECT_EQ(rc.top, 234);
        EXPECT_EQ(Text(IDC_TOGGLE), "<<");
        SetWindowPos(hMainDlg, NULL, ptSystem.x, ptSystem.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        Click(IDC_TOGGLE);
        Close();
    });
    EXPECT_EQ(iExit, 0);
    EXPECT_EQ(settings.GetString("Extra", "WindowX"), "<missing>");
    EXPECT_EQ(settings.GetString("Extra", "WindowY"), "<missing>");
    EXPECT_EQ(settings.GetString("Extra", "Expanded"), "<missing>");
}
