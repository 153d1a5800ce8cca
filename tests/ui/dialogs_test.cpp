// The dialogs as the tables build them, in the language and at the DPI the
// test runs with (it runs in Japanese, in English and at 144 DPI): every
// text the tables name, Alt letters, every option through OK and the
// settings file, the dialogs inside the screen, hidden controls hidden.
#include <gtest/gtest.h>
#include "ui_harness.h"
#include <commctrl.h>
#include "archive/arcreg.h"
#include "engine/formats.h"
#include "engine/list.h"
#include "engine/list_bounds.h"
#include "engine/text.h"
#include "ui/lang.h"
#include "ui/main_dlg.h"
#include "ui/resource.h"
#include "ui/shell.h"

static HINSTANCE Instance()
{
    return GetModuleHandleA(NULL);
}

static HWND Item(int iId)
{
    return GetDlgItem(hMainDlg, iId);
}

static void Close()
{
    PostMessageA(hMainDlg, WM_SYSCOMMAND, SC_CLOSE, 0);
}

static HWND OpenOptions()
{
    HARNESS_ClickLater(hMainDlg, IDC_OPTIONS);
    return HARNESS_WaitForModal(hMainDlg);
}

static void Expand(bool bExpanded)
{
    if ((HARNESS_TextW(Item(IDC_TOGGLE))[0] == L'<') != bExpanded) {
        SendMessageW(Item(IDC_TOGGLE), BM_CLICK, 0, 0);
        HARNESS_Flush(2);
    }
}

class DialogsTest : public ::testing::Test {
protected:
    void SetUp() override { TS_InstallHooks(TS_SHELL_ACCEPT_WITH_PROCESS); }
    void TearDown() override { TS_RemoveHooks(); }

    TsSettingsFile settings;
};

// Each string the option table, the format table and the archive registry
// name is in this language's own table, not only in English.
TEST_F(DialogsTest, EveryIdTheTablesNameHasAText)
{
    const LANGID wLanguage = LANG_Ui(Instance());
    std::vector<std::pair<std::string, UINT>> aId = {
        { "font", IDS_FONT_NAME },
        { "font size", IDS_FONT_POINTS },
        { "main caption", LANG_TEXT_OF(IDD_MAIN, 0) },
        { "progress caption", LANG_TEXT_OF(IDD_PROGRESS, 0) },
        { "options caption", LANG_TEXT_OF(IDD_OPTIONS, 0) },
        { "OK", LANG_TEXT_OF(IDD_OPTIONS, IDOK) },
        { "Cancel", LANG_TEXT_OF(IDD_OPTIONS, IDCANCEL) },
        { "archive note", IDS_ARCHIVE_NOTE },
    };
    for (int i = 0; i < LIST_ExtraOptionCount; i++) {
        const LISTOPTION *p = &LIST_ExtraOptions[i];
        const std::string sKey = p->pszKey ? p->pszKey : "control " + std::to_string(p->iControl);
        if (p->uSummary)
            aId.push_back({ sKey + " summary", p->uSummary });
        if (p->iControl)
            aId.push_back({ sKey + " label", LANG_TEXT_OF(IDD_OPTIONS, p->iControl) });
        if (p->uRefusal)
            aId.push_back({ sKey + " refusal", p->uRefusal });
        for (int v = 0; p->iKind == LIST_OPT_CHOICE && v < p->iLimit; v++)
            aId.push_back({ sKey + " item " + std::to_string(v), p->pfnItem(v) });
    }
    for (int i = 0; i < LIST_FormatCount; i++) {
        aId.push_back({ std::string(LIST_Formats[i].pszName) + " label", LIST_Formats[i].uLabel });
        aId.push_back({ std::string(LIST_Formats[i].pszName) + " filter", LIST_Formats[i].uFilter });
    }
    for (int i = 0; i < ARCREG_TypeCount; i++)
        aId.push_back({ std::string(ARCREG_Types[i].pszName) + " box", (UINT)(IDS_ARCTYPE_FIRST + i) });
    for (const auto &id : aId)
        EXPECT_FALSE(LANG_StringOf(Instance(), wLanguage, id.second).empty()) << id.first << " (" << id.second << ")";
    // And every string of the English table, the dialogs' texts among them.
    for (UINT uId = 0; uId < 0x10000; uId++) {
        if (!LANG_StringOf(Instance(), LANG_FALLBACK, uId).empty()) {
            EXPECT_FALSE(LANG_StringOf(Instance(), wLanguage, uId).empty()) << uId;
        }
    }
}

// Alt letters on the dialogs as built, in both of the main dialog's states
// and with the summary line; each letter of the options dialog takes the
// focus to its own control.
TEST_F(DialogsTest, NoTwoControlsShareAnAltLetter)
{
    settings.Write("[Extra]\r\nFormat=0\r\nDepth=2\r\nTotals=1\r\n");
    int iExit = HARNESS_RunProgram("", [] {
        ASSERT_TRUE(HARNESS_WaitForMainDialog());
        for (bool bExpanded : { true, false }) {
            Expand(bExpanded);
            EXPECT_EQ(HARNESS_AltLetterFaults(hMainDlg), std::vector<std::wstring>()) << bExpanded;
        }
        Expand(true);
        HWND hDlg = OpenOptions();
        ASSERT_TRUE(hDlg);
        EXPECT_EQ(HARNESS_AltLetterFaults(hDlg), std::vector<std::wstring>());
        for (int i = 0; i < LIST_ExtraOptionCount; i++) {
            const LISTOPTION *p = &LIST_ExtraOptions[i];
            HWND hControl = GetDlgItem(hDlg, p->iControl);
            if (!p->iControl || !hControl)
                continue;
            // A field's letter is on the label just before it.
            HWND hLabel = p->iKind == LIST_OPT_FLAG ? hControl : GetWindow(hControl, GW_HWNDPREV);
            wchar_t ch = HARNESS_AltLetter(HARNESS_TextW(hLabel));
            ASSERT_TRUE((ch >= L'A' && ch <= L'Z') || (ch >= L'0' && ch <= L'9')) << p->pszKey;
            SCOPED_TRACE(p->pszKey);
            SendMessageW(hDlg, WM_NEXTDLGCTL, (WPARAM)GetDlgItem(hDlg, IDOK), TRUE);
            HARNESS_Flush();
            HARNESS_ForgetFocus();
            HARNESS_PostAltKey(GetDlgItem(hDlg, IDOK), ch);
            EXPECT_TRUE(HARNESS_WaitUntil([&] {
                HWND hFocus = HARNESS_LastFocus();
                return hFocus == hControl || (hFocus && GetParent(hFocus) == hControl);
            }));
            if (p->iKind == LIST_OPT_FLAG) {
                // The letter ticks the box; once more puts it back.
                HARNESS_ForgetFocus();
                HARNESS_PostAltKey(GetDlgItem(hDlg, IDOK), ch);
                HARNESS_Flush(2);
            }
        }
        HARNESS_AnswerModal(hDlg, IDCANCEL);
        Close();
    });
    EXPECT_EQ(iExit, 0);
}

// A value off its default for a row, as its control takes it.
static std::wstring OffDefault(const LISTOPTION *p)
{
    switch (p->iKind) {
    case LIST_OPT_NUMBER:
        return std::to_wstring(p->iLimit - 1);
    case LIST_OPT_LIST:
        if (p->pfnCheck == LIST_IsSizeText)
            return L"64K";
        if (p->pfnCheck == LIST_IsDateText)
            return L"2026/01/31 9:05";
        return L"*.tmp;表*";
    default:
        return L"";
    }
}

static void SetOffDefault(HWND hDlg, const LISTOPTION *p)
{
    HWND hControl = GetDlgItem(hDlg, p->iControl);
    switch (p->iKind) {
    case LIST_OPT_FLAG:
        SendMessageW(hControl, BM_SETCHECK, p->iDefault ? BST_UNCHECKED : BST_CHECKED, 0);
        break;
    case LIST_OPT_CHOICE:
        SendMessageW(hControl, CB_SETCURSEL, p->iDefault == p->iLimit - 1 ? 0 : p->iLimit - 1, 0);
        break;
    default:
        SetWindowTextW(hControl, OffDefault(p).c_str());
        break;
    }
}

// What the settings file keeps of it.
static std::string KeptOffDefault(const LISTOPTION *p)
{
    switch (p->iKind) {
    case LIST_OPT_FLAG:
        return p->iDefault ? "0" : "1";
    case LIST_OPT_CHOICE:
        return std::to_string(p->iDefault == p->iLimit - 1 ? 0 : p->iLimit - 1);
    default:
        return TEXT_ToCp932(OffDefault(p));
    }
}

// Every row of the table has its control of its kind, and OK keeps every
// one of them in the run and, through the settings file, at the next start.
TEST_F(DialogsTest, EveryOptionHasAControlAndOkKeepsIt)
{
    settings.Write("");
    int iExit = HARNESS_RunProgram("", [] {
        ASSERT_TRUE(HARNESS_WaitForMainDialog());
        HWND hDlg = OpenOptions();
        ASSERT_TRUE(hDlg);
        for (int i = 0; i < LIST_ExtraOptionCount; i++) {
            const LISTOPTION *p = &LIST_ExtraOptions[i];
            if (!p->iControl)
                continue;
            SCOPED_TRACE(p->pszKey ? p->pszKey : "no key");
            HWND hControl = GetDlgItem(hDlg, p->iControl);
            ASSERT_TRUE(hControl);
            EXPECT_TRUE(IsWindowVisible(hControl));
            WCHAR szClass[32] = L"";
            GetClassNameW(hControl, szClass, ARRAYSIZE(szClass));
            static const WCHAR *const apszClass[] = { L"Button", L"Edit", L"ComboBox", L"Edit" };
            EXPECT_EQ(lstrcmpiW(szClass, apszClass[p->iKind]), 0) << TEXT_ToUtf8(szClass);
            // A row without a key is kept in the registry (Explorer's menus), which its own test holds.
            if (p->pszKey)
                SetOffDefault(hDlg, p);
        }
        HARNESS_AnswerModal(hDlg, IDOK);
        EXPECT_FALSE(IsWindow(hDlg)) << "refused";
        Close();
    });
    EXPECT_EQ(iExit, 0);
    for (int i = 0; i < LIST_ExtraOptionCount; i++) {
        const LISTOPTION *p = &LIST_ExtraOptions[i];
        if (p->iControl && p->pszKey) {
            EXPECT_EQ(settings.GetString("Extra", p->pszKey), KeptOffDefault(p)) << p->pszKey;
        }
    }
    // The next start shows them all again, and OK with nothing changed keeps them.
    iExit = HARNESS_RunProgram("", [] {
        ASSERT_TRUE(HARNESS_WaitForMainDialog());
        HWND hDlg = OpenOptions();
        ASSERT_TRUE(hDlg);
        HARNESS_AnswerModal(hDlg, IDOK);
        Close();
    });
    EXPECT_EQ(iExit, 0);
    for (int i = 0; i < LIST_ExtraOptionCount; i++) {
        const LISTOPTION *p = &LIST_ExtraOptions[i];
        if (p->iControl && p->pszKey) {
            EXPECT_EQ(settings.GetString("Extra", p->pszKey), KeptOffDefault(p)) << p->pszKey;
        }
    }
}

// A number is taken whole, typed or pasted, or refused: never cut short.
TEST_F(DialogsTest, NumbersAreNeverCutShort)
{
    settings.Write("");
    int iExit = HARNESS_RunProgram("", [] {
        ASSERT_TRUE(HARNESS_WaitForMainDialog());
        HWND hDlg = OpenOptions();
        ASSERT_TRUE(hDlg);
        for (int i = 0; i < LIST_ExtraOptionCount; i++) {
            const LISTOPTION *p = &LIST_ExtraOptions[i];
            if (p->iKind != LIST_OPT_NUMBER || !p->iControl)
                continue;
            SCOPED_TRACE(p->pszKey);
            HWND hField = GetDlgItem(hDlg, p->iControl);
            const std::wstring wsTooMany = std::to_wstring(p->iLimit) + L"0";
            // Typed, key by key.
            SetWindowTextW(hField, L"");
            for (WCHAR ch : wsTooMany)
                PostMessageW(hField, WM_CHAR, ch, 1);
            HARNESS_Flush(2);
            EXPECT_EQ(HARNESS_TextW(hField), wsTooMany);
            // Pasted over the whole field.
            const std::wstring wsPaste = std::to_wstring(p->iLimit);
            ASSERT_TRUE(OpenClipboard(hDlg));
            EmptyClipboard();
            HGLOBAL hText = GlobalAlloc(GMEM_MOVEABLE, (wsPaste.size() + 1) * sizeof(WCHAR));
            memcpy(GlobalLock(hText), wsPaste.c_str(), (wsPaste.size() + 1) * sizeof(WCHAR));
            GlobalUnlock(hText);
            SetClipboardData(CF_UNICODETEXT, hText);
            CloseClipboard();
            SendMessageW(hField, EM_SETSEL, 0, -1);
            SendMessageW(hField, WM_PASTE, 0, 0);
            EXPECT_EQ(HARNESS_TextW(hField), wsPaste);
            // Past the limit: OK refuses and the field keeps what was pasted.
            TS_ForgetRecords();
            PostMessageW(hDlg, WM_COMMAND, IDOK, 0);
            HARNESS_Flush(2);
            EXPECT_TRUE(IsWindow(hDlg));
            EXPECT_EQ(TS_Boxes().size(), 1u);
            EXPECT_EQ(HARNESS_TextW(hField), wsPaste);
            SetWindowTextW(hField, L"0");
        }
        HARNESS_AnswerModal(hDlg, IDCANCEL);
        Close();
    });
    EXPECT_EQ(iExit, 0);
}

// Whether rcInner lies wholly inside rcOuter.
static bool Inside(const RECT &rcInner, const RECT &rcOuter)
{
    return rcInner.left >= rcOuter.left && rcInner.top >= rcOuter.top && rcInner.right <= rcOuter.right &&
           rcInner.bottom <= rcOuter.bottom;
}

static int Dpi()
{
    HDC hdc = GetDC(NULL);
    int iDpi = GetDeviceCaps(hdc, LOGPIXELSY);
    ReleaseDC(NULL, hdc);
    return iDpi;
}

// The dialog lies in the work area, within 800 x 600 pixels at 96 DPI (so
// much more at others), and each control it shows lies in its client area
// with its text whole.
static void ExpectOnScreen(HWND hDlg, const char *pszWhat)
{
    SCOPED_TRACE(pszWhat);
    RECT rcWork, rc;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &rcWork, 0);
    GetWindowRect(hDlg, &rc);
    EXPECT_TRUE(Inside(rc, rcWork)) << rc.left << "," << rc.top << "," << rc.right << "," << rc.bottom;
    EXPECT_LE(rc.right - rc.left, MulDiv(800, Dpi(), 96));
    EXPECT_LE(rc.bottom - rc.top, MulDiv(600, Dpi(), 96));
    RECT rcClient;
    GetClientRect(hDlg, &rcClient);
    for (HWND hItem = GetWindow(hDlg, GW_CHILD); hItem; hItem = GetWindow(hItem, GW_HWNDNEXT)) {
        if (!IsWindowVisible(hItem))
            continue;
        RECT rcItem = HARNESS_RectIn(hDlg, hItem);
        EXPECT_TRUE(Inside(rcItem, rcClient)) << GetDlgCtrlID(hItem) << " " << HARNESS_Text(hItem);
        WCHAR szClass[32] = L"";
        GetClassNameW(hItem, szClass, ARRAYSIZE(szClass));
        LONG lStyle = GetWindowLongW(hItem, GWL_STYLE);
        bool bCheck = lstrcmpiW(szClass, L"Button") == 0 && ((lStyle & BS_TYPEMASK) == BS_AUTOCHECKBOX ||
                                                            (lStyle & BS_TYPEMASK) == BS_AUTORADIOBUTTON);
        bool bLabel = lstrcmpiW(szClass, L"Static") == 0 && !(lStyle & SS_ENDELLIPSIS) &&
                      !(lStyle & SS_PATHELLIPSIS) && (lStyle & SS_TYPEMASK) == SS_LEFT;
        if (!bCheck && !bLabel)
            continue;
        // The text in the control's font fits its width (a check box's less its box).
        HDC hdc = GetDC(hItem);
        HGDIOBJ hPrevious = SelectObject(hdc, (HGDIOBJ)SendMessageW(hItem, WM_GETFONT, 0, 0));
        RECT rcText = { 0, 0, 0, 0 };
        DrawTextW(hdc, HARNESS_TextW(hItem).c_str(), -1, &rcText, DT_CALCRECT | DT_SINGLELINE);
        SelectObject(hdc, hPrevious);
        ReleaseDC(hItem, hdc);
        int cxRoom = (rcItem.right - rcItem.left) - (bCheck ? GetSystemMetrics(SM_CXMENUCHECK) : 0);
        EXPECT_LE(rcText.right, cxRoom) << GetDlgCtrlID(hItem) << " " << HARNESS_Text(hItem);
    }
}

// Many options off their defaults make a long summary line.
static const char szManyOptions[] =
    "[Extra]\r\nFormat=2\r\nDepth=3\r\nDirsFirst=1\r\nSortBy=2\r\nTotals=1\r\nSkipHidden=1\r\nClipboard=1\r\n"
    "Exclude=*.obj;*.tmp;build;out\r\nCounts=1\r\nSummary=1\r\nSizeFormat=1\r\nDateFormat=1\r\nCreated=1\r\n"
    "Accessed=1\r\nAttributes=1\r\nHash=4\r\nMinSize=1K\r\nMaxSize=9M\r\nPrune=1\r\nFileLimit=50\r\nGitignore=1\r\n";

TEST_F(DialogsTest, DialogsLieInsideTheScreen)
{
    settings.Write(szManyOptions);
    int iExit = HARNESS_RunProgram("", [] {
        ASSERT_TRUE(HARNESS_WaitForMainDialog());
        for (bool bExpanded : { false, true }) {
            Expand(bExpanded);
            ExpectOnScreen(hMainDlg, bExpanded ? "main, expanded" : "main, collapsed");
        }
        HWND hDlg = OpenOptions();
        ASSERT_TRUE(hDlg);
        ExpectOnScreen(hDlg, "options");
        HARNESS_AnswerModal(hDlg, IDCANCEL);
        Close();
    });
    EXPECT_EQ(iExit, 0);
}

static std::wstring TipText(HWND hDlg, HWND hTool)
{
    HWND hTip = NULL;
    while ((hTip = FindWindowExW(NULL, hTip, TOOLTIPS_CLASSW, NULL)) != NULL)
        if (GetWindow(hTip, GW_OWNER) == hDlg)
            break;
    if (!hTip)
        return L"<no tooltip>";
    WCHAR sz[2048] = L"";
    TTTOOLINFOW ti = {};
    ti.cbSize = sizeof(ti);
    ti.hwnd = hDlg;
    ti.uId = (UINT_PTR)hTool;
    ti.lpszText = sz;
    SendMessageW(hTip, TTM_GETTEXTW, ARRAYSIZE(sz), (LPARAM)&ti);
    return sz;
}

// The summary line of kept options: in the collapsed state no control of the
// hidden rows shows in part or takes the focus by Tab; the line ends within
// the dialog, with an ellipsis where the text is longer, and its tooltip
// holds the whole text.
TEST_F(DialogsTest, SummaryLineHidesNothingInPart)
{
    settings.Write(szManyOptions);
    int iExit = HARNESS_RunProgram("", [] {
        ASSERT_TRUE(HARNESS_WaitForMainDialog());
        Expand(false);
        HWND hSummary = Item(IDC_SUMMARY);
        ASSERT_TRUE(IsWindowVisible(hSummary));
        RECT rcClient, rcLine = HARNESS_RectIn(hMainDlg, hSummary);
        GetClientRect(hMainDlg, &rcClient);
        EXPECT_LE(rcLine.right, rcClient.right);
        EXPECT_TRUE(GetWindowLongW(hSummary, GWL_STYLE) & SS_ENDELLIPSIS);
        for (HWND hItem = GetWindow(hMainDlg, GW_CHILD); hItem; hItem = GetWindow(hItem, GW_HWNDNEXT)) {
            if (hItem == hSummary || !IsWindowVisible(hItem))
                continue;
            RECT rc = HARNESS_RectIn(hMainDlg, hItem);
            EXPECT_LE(rc.bottom, rcLine.top) << GetDlgCtrlID(hItem) << " " << HARNESS_Text(hItem);
        }
        // Tab, pressed round the whole cycle from the path box, reaches shown controls only.
        SendMessageW(hMainDlg, WM_NEXTDLGCTL, (WPARAM)Item(IDC_PATH), TRUE);
        HARNESS_Flush();
        HARNESS_ForgetFocus();
        for (int i = 0; i < 40; i++) {
            HWND hFocus = HARNESS_LastFocus();
            HARNESS_PostKey(hFocus ? hFocus : Item(IDC_PATH), VK_TAB);
            HARNESS_Flush(2);
        }
        ASSERT_GT(HARNESS_FocusTargets().size(), 5u);
        for (HWND hTarget : HARNESS_FocusTargets()) {
            HWND hControl = GetParent(hTarget) == hMainDlg ? hTarget : GetParent(hTarget);
            EXPECT_TRUE(IsWindowVisible(hControl)) << GetDlgCtrlID(hControl);
        }
        for (int iId : { IDC_OUTPUT, IDC_COMPARE, IDC_COMPAREFILE, IDC_OPTIONS, IDC_FORMAT })
            EXPECT_FALSE(IsWindowVisible(Item(iId))) << iId;
        // The text is longer than the line: the tooltip has it whole.
        const std::wstring wsWhole = HARNESS_TextW(hSummary);
        HDC hdc = GetDC(hSummary);
        HGDIOBJ hPrevious = SelectObject(hdc, (HGDIOBJ)SendMessageW(hSummary, WM_GETFONT, 0, 0));
        SIZE size;
        GetTextExtentPoint32W(hdc, wsWhole.c_str(), (int)wsWhole.size(), &size);
        SelectObject(hdc, hPrevious);
        ReleaseDC(hSummary, hdc);
        EXPECT_GT(size.cx, rcLine.right - rcLine.left);
        EXPECT_EQ(TipText(hMainDlg, hSummary), wsWhole);
        Close();
    });
    EXPECT_EQ(iExit, 0);
}

// The program declares itself aware of each monitor's DPI and takes the
// common controls of visual styles.
TEST_F(DialogsTest, TheManifestIsInForce)
{
    HRSRC hRes = FindResourceW(NULL, MAKEINTRESOURCEW(1), (LPCWSTR)RT_MANIFEST);
    ASSERT_TRUE(hRes);
    std::string s((const char *)LockResource(LoadResource(NULL, hRes)), SizeofResource(NULL, hRes));
    for (const char *psz : { "Microsoft.Windows.Common-Controls", "version=\"6.0.0.0\"", "PerMonitorV2",
                             "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}" })
        EXPECT_NE(s.find(psz), std::string::npos) << psz;
    // The common controls come from the side-by-side assembly of version 6.
    HMODULE hComctl = GetModuleHandleW(L"comctl32.dll");
    ASSERT_TRUE(hComctl);
    WCHAR szPath[MAX_PATH] = L"";
    GetModuleFileNameW(hComctl, szPath, ARRAYSIZE(szPath));
    std::wstring wsPath = szPath;
    CharLowerW(&wsPath[0]);
    EXPECT_NE(wsPath.find(L"common-controls_6595b64144ccf1df_6."), std::wstring::npos) << TEXT_ToUtf8(wsPath);
    // The thread runs aware of the monitor's DPI.
    typedef DPI_AWARENESS_CONTEXT(WINAPI * PFNGETCONTEXT)(void);
    typedef DPI_AWARENESS(WINAPI * PFNGETAWARENESS)(DPI_AWARENESS_CONTEXT);
    HMODULE hUser = GetModuleHandleW(L"user32.dll");
    PFNGETCONTEXT pfnContext = (PFNGETCONTEXT)(void *)GetProcAddress(hUser, "GetThreadDpiAwarenessContext");
    PFNGETAWARENESS pfnAwareness =
        (PFNGETAWARENESS)(void *)GetProcAddress(hUser, "GetAwarenessFromDpiAwarenessContext");
    ASSERT_TRUE(pfnContext && pfnAwareness);
    EXPECT_EQ(pfnAwareness(pfnContext()), DPI_AWARENESS_PER_MONITOR_AWARE);
}

static int FontHeight(HWND hWnd)
{
    LOGFONTW lf = {};
    GetObjectW((HFONT)SendMessageW(hWnd, WM_GETFONT, 0, 0), sizeof(lf), &lf);
    return lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
}

static void SendDpiChange(HWND hDlg, int iDpi)
{
    RECT rc;
    GetWindowRect(hDlg, &rc);
    SendMessageW(hDlg, WM_DPICHANGED, MAKEWPARAM(iDpi, iDpi), (LPARAM)&rc);
    HARNESS_Flush(2);
}

// A monitor of another DPI: the dialogs scale their font, controls and
// size with it, and come back when it does.
TEST_F(DialogsTest, DpiChangeRescales)
{
    settings.Write("[Extra]\r\nDepth=2\r\n");
    int iExit = HARNESS_RunProgram("", [] {
        ASSERT_TRUE(HARNESS_WaitForMainDialog());
        Expand(true);
        const int iDpi = Dpi(), iMore = iDpi * 5 / 4;
        RECT rcClient, rcPath = HARNESS_RectIn(hMainDlg, Item(IDC_PATH));
        GetClientRect(hMainDlg, &rcClient);
        const int cyFont = FontHeight(Item(IDC_EXECUTE));
        SendDpiChange(hMainDlg, iMore);
        RECT rcClientMore, rcPathMore = HARNESS_RectIn(hMainDlg, Item(IDC_PATH));
        GetClientRect(hMainDlg, &rcClientMore);
        EXPECT_NEAR(rcPathMore.right - rcPathMore.left, MulDiv(rcPath.right - rcPath.left, iMore, iDpi), 2);
        EXPECT_NEAR(rcPathMore.left, MulDiv(rcPath.left, iMore, iDpi), 2);
        EXPECT_NEAR(rcClientMore.right, MulDiv(rcClient.right, iMore, iDpi), 3);
        EXPECT_NEAR(rcClientMore.bottom, MulDiv(rcClient.bottom, iMore, iDpi), 3);
        EXPECT_NEAR(FontHeight(Item(IDC_EXECUTE)), MulDiv(cyFont, iMore, iDpi), 1);
        EXPECT_TRUE(IsWindowVisible(Item(IDC_FORMAT)));
        SendDpiChange(hMainDlg, iDpi);
        RECT rcBack = HARNESS_RectIn(hMainDlg, Item(IDC_PATH));
        EXPECT_NEAR(rcBack.right - rcBack.left, rcPath.right - rcPath.left, 2);
        EXPECT_EQ(FontHeight(Item(IDC_EXECUTE)), cyFont);

        HWND hDlg = OpenOptions();
        ASSERT_TRUE(hDlg);
        RECT rcOptions;
        GetClientRect(hDlg, &rcOptions);
        const int cyOptionsFont = FontHeight(GetDlgItem(hDlg, IDC_TOTALS));
        SendDpiChange(hDlg, iMore);
        RECT rcOptionsMore;
        GetClientRect(hDlg, &rcOptionsMore);
        EXPECT_NEAR(FontHeight(GetDlgItem(hDlg, IDC_TOTALS)), MulDiv(cyOptionsFont, iMore, iDpi), 1);
        EXPECT_GT(rcOptionsMore.right * rcOptionsMore.bottom, rcOptions.right * rcOptions.bottom);
        for (HWND hItem = GetWindow(hDlg, GW_CHILD); hItem; hItem = GetWindow(hItem, GW_HWNDNEXT))
            EXPECT_TRUE(Inside(HARNESS_RectIn(hDlg, hItem), rcOptionsMore)) << GetDlgCtrlID(hItem);
        HARNESS_AnswerModal(hDlg, IDCANCEL);
        Close();
    });
    EXPECT_EQ(iExit, 0);
}

// The archive group's frame holds a box for every row of the registry and
// the note below them, none on another; what stands below the frame in its
// column keeps below it.
TEST_F(DialogsTest, ArchiveGroupHoldsEveryBox)
{
    settings.Write("");
    int iExit = HARNESS_RunProgram("", [] {
        ASSERT_TRUE(HARNESS_WaitForMainDialog());
        Expand(true);
        const RECT rcFrame = HARNESS_RectIn(hMainDlg, Item(IDC_ARCHIVEGROUP));
        std::vector<RECT> aBox;
        for (int i = 0; i < ARCREG_TypeCount; i++) {
            HWND hBox = NULL;
            for (HWND h = GetWindow(hMainDlg, GW_CHILD); h && !hBox; h = GetWindow(h, GW_HWNDNEXT))
                if (GetDlgCtrlID(h) == (i < 3 ? IDC_LZH + i : IDC_ARCTYPE_FIRST + i))
                    hBox = h;
            ASSERT_TRUE(hBox) << i;
            EXPECT_TRUE(IsWindowVisible(hBox)) << i;
            aBox.push_back(HARNESS_RectIn(hMainDlg, hBox));
        }
        const RECT rcNote = HARNESS_RectIn(hMainDlg, Item(IDC_ARCHIVENOTE));
        aBox.push_back(rcNote);
        for (size_t i = 0; i < aBox.size(); i++) {
            EXPECT_TRUE(Inside(aBox[i], rcFrame)) << i;
            if (i + 1 < aBox.size()) {
                EXPECT_LE(aBox[i].bottom, rcNote.top) << i;
            }
            for (size_t k = 0; k < i; k++) {
                RECT rc;
                EXPECT_FALSE(IntersectRect(&rc, &aBox[i], &aBox[k])) << i << " " << k;
            }
        }
        for (int iId : { IDC_PATTERNON, IDC_PATTERN, IDC_FORMATLABEL, IDC_FORMAT })
            EXPECT_GE(HARNESS_RectIn(hMainDlg, Item(iId)).top, rcFrame.bottom) << iId;
        Close();
    });
    EXPECT_EQ(iExit, 0);
}
