#include "ui/options_dlg.h"
#include "ui/lang.h"
#include "ui/resource.h"
#include "ui/sys.h"
#include "engine/text.h"
#include <string>

#define OPT_EXCLUDE_MAX 258     // CP932 bytes of szExclude taken from its field, as the pattern field
#define OPT_DEPTH_MAX   999

static const struct {
    int iId;
    int LISTEXTRA::*piField;
} aCheckBox[] = {
    { IDC_DIRSFIRST,  &LISTEXTRA::bDirsFirst },
    { IDC_TOTALS,     &LISTEXTRA::bTotals },
    { IDC_SKIPHIDDEN, &LISTEXTRA::bSkipHidden },
    { IDC_CLIPBOARD,  &LISTEXTRA::bClipboard },
};

static_assert(IDS_SORTBY_DATE - IDS_SORTBY_NAME + 1 == LIST_SORT_COUNT, "one item per order");

static WNDPROC pfnDepthEditProc;

static void OPT_OnInitDialog(HWND hDlg, LISTEXTRA *pExtra);
static void OPT_OnOk(HWND hDlg);

static INT_PTR CALLBACK OptionsDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg) {
    case WM_INITDIALOG:
        OPT_OnInitDialog(hDlg, (LISTEXTRA *)lParam);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            OPT_OnOk(hDlg);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(hDlg, 0);
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

static LISTEXTRA *OPT_Extra(HWND hDlg)
{
    return (LISTEXTRA *)GetWindowLongPtrW(hDlg, DWLP_USER);
}

static bool OPT_IsNumber(const std::wstring &ws)
{
    return !ws.empty() && ws.find_first_not_of(L"0123456789") == std::wstring::npos;
}

static bool OPT_ClipboardIsNumber(HWND hWnd)
{
    if (!OpenClipboard(hWnd))
        return false;
    HANDLE hData = GetClipboardData(CF_UNICODETEXT);
    const WCHAR *psz = hData ? (const WCHAR *)GlobalLock(hData) : NULL;
    bool bNumber = psz && OPT_IsNumber(psz);
    if (psz)
        GlobalUnlock(hData);
    CloseClipboard();
    return bNumber;
}

// ES_NUMBER refuses typed characters only: a paste is let through when it
// is digits alone.
static LRESULT CALLBACK DepthEditSubclassProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == WM_PASTE && !OPT_ClipboardIsNumber(hWnd)) {
        MessageBeep(MB_OK);
        return 0;
    }
    return CallWindowProcW(pfnDepthEditProc, hWnd, uMsg, wParam, lParam);
}

static void OPT_OnInitDialog(HWND hDlg, LISTEXTRA *pExtra)
{
    SetWindowLongPtrW(hDlg, DWLP_USER, (LONG_PTR)pExtra);
    SetDlgItemInt(hDlg, IDC_DEPTH, (UINT)pExtra->iDepth, FALSE);
    SendDlgItemMessageW(hDlg, IDC_DEPTH, EM_LIMITTEXT, 3, 0);
    pfnDepthEditProc = (WNDPROC)SetWindowLongPtrW(GetDlgItem(hDlg, IDC_DEPTH), GWLP_WNDPROC,
                                                  (LONG_PTR)DepthEditSubclassProc);
    SetDlgItemTextW(hDlg, IDC_EXCLUDE, pExtra->szExclude);
    // The items of the order list; an item's index is its LIST_SORT_ value.
    HINSTANCE hInstance = (HINSTANCE)GetWindowLongPtrW(hDlg, GWLP_HINSTANCE);
    for (int i = 0; i < LIST_SORT_COUNT; i++)
        SendDlgItemMessageW(hDlg, IDC_SORTBY, CB_ADDSTRING, 0, (LPARAM)LANG_String(hInstance, IDS_SORTBY_NAME + i).c_str());
    SendDlgItemMessageW(hDlg, IDC_SORTBY, CB_SETCURSEL, (WPARAM)pExtra->iSortBy, 0);
    for (const auto &c : aCheckBox)
        CheckDlgButton(hDlg, c.iId, pExtra->*c.piField ? BST_CHECKED : BST_UNCHECKED);
}

// The exclude field: a list that CP932 holds at most OPT_EXCLUDE_MAX bytes of
// it, as the pattern field; any other as typed.
static void OPT_GetExclude(HWND hDlg, WCHAR *pszExclude, size_t cwchExclude)
{
    HWND hItem = GetDlgItem(hDlg, IDC_EXCLUDE);
    std::wstring ws(GetWindowTextLengthW(hItem) + 1, L'\0');
    ws.resize(GetWindowTextW(hItem, &ws[0], (int)ws.size()));
    TEXT_CopyList(pszExclude, cwchExclude, ws, OPT_EXCLUDE_MAX);
}

// The depth field's number; -1 when it holds anything else or too much.
static int OPT_GetDepth(HWND hDlg)
{
    HWND hItem = GetDlgItem(hDlg, IDC_DEPTH);
    std::wstring ws(GetWindowTextLengthW(hItem) + 1, L'\0');
    ws.resize(GetWindowTextW(hItem, &ws[0], (int)ws.size()));
    if (!OPT_IsNumber(ws) || ws.size() > 3)
        return -1;
    return _wtoi(ws.c_str());
}

// A depth that is no number says why, and the dialog stays with the field selected.
static void OPT_RefuseDepth(HWND hDlg)
{
    HINSTANCE hInstance = (HINSTANCE)GetWindowLongPtrW(hDlg, GWLP_HINSTANCE);
    SYS_MessageBoxW(hDlg, LANG_String(hInstance, IDS_BAD_DEPTH).c_str(), L"KESRAN", MB_OK | MB_ICONWARNING);
    SendMessageW(hDlg, WM_NEXTDLGCTL, (WPARAM)GetDlgItem(hDlg, IDC_DEPTH), TRUE);
}

static void OPT_OnOk(HWND hDlg)
{
    int iDepth = OPT_GetDepth(hDlg);
    if (iDepth < 0 || iDepth > OPT_DEPTH_MAX) {
        OPT_RefuseDepth(hDlg);
        return;
    }
    LISTEXTRA *pExtra = OPT_Extra(hDlg);
    pExtra->iDepth = iDepth;
    OPT_GetExclude(hDlg, pExtra->szExclude, ARRAYSIZE(pExtra->szExclude));
    int iSortBy = (int)SendDlgItemMessageW(hDlg, IDC_SORTBY, CB_GETCURSEL, 0, 0);
    pExtra->iSortBy = iSortBy >= 0 && iSortBy < LIST_SORT_COUNT ? iSortBy : LIST_SORT_NAME;
    for (const auto &c : aCheckBox)
        pExtra->*c.piField = IsDlgButtonChecked(hDlg, c.iId) == BST_CHECKED;
    EndDialog(hDlg, 1);
}

INT_PTR OPTDLG_Run(HINSTANCE hInstance, HWND hOwner, LISTEXTRA *pExtra)
{
    return LANG_DialogBox(hInstance, IDD_OPTIONS, hOwner, OptionsDlgProc, (LPARAM)pExtra);
}
