#include "ui/options_dlg.h"
#include "ui/lang.h"
#include "ui/resource.h"
#include "engine/text.h"
#include <string>

#define OPT_EXCLUDE_MAX 258     // bytes of szExclude taken from its field, as the pattern field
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

static void OPT_OnInitDialog(HWND hDlg, LISTEXTRA *pExtra)
{
    SetWindowLongPtrW(hDlg, DWLP_USER, (LONG_PTR)pExtra);
    SetDlgItemInt(hDlg, IDC_DEPTH, (UINT)pExtra->iDepth, FALSE);
    SendDlgItemMessageW(hDlg, IDC_DEPTH, EM_LIMITTEXT, 3, 0);
    SetDlgItemTextW(hDlg, IDC_EXCLUDE, TEXT_FromCp932(pExtra->szExclude).c_str());
    // The items of the order list; an item's index is its LIST_SORT_ value.
    HINSTANCE hInstance = (HINSTANCE)GetWindowLongPtrW(hDlg, GWLP_HINSTANCE);
    for (int i = 0; i < LIST_SORT_COUNT; i++)
        SendDlgItemMessageW(hDlg, IDC_SORTBY, CB_ADDSTRING, 0, (LPARAM)LANG_String(hInstance, IDS_SORTBY_NAME + i).c_str());
    SendDlgItemMessageW(hDlg, IDC_SORTBY, CB_SETCURSEL, (WPARAM)pExtra->iSortBy, 0);
    for (const auto &c : aCheckBox)
        CheckDlgButton(hDlg, c.iId, pExtra->*c.piField ? BST_CHECKED : BST_UNCHECKED);
}

// The exclude field as CP932: at most OPT_EXCLUDE_MAX bytes, never half a
// double-byte character.
static void OPT_GetExclude(HWND hDlg, char *pszExclude)
{
    HWND hItem = GetDlgItem(hDlg, IDC_EXCLUDE);
    std::wstring ws(GetWindowTextLengthW(hItem) + 1, L'\0');
    ws.resize(GetWindowTextW(hItem, &ws[0], (int)ws.size()));
    std::string s = TEXT_ToCp932(ws);
    size_t cb = 0;
    while (cb < s.size()) {
        size_t cbChar = IsDBCSLeadByteEx(932, (BYTE)s[cb]) && cb + 1 < s.size() ? 2 : 1;
        if (cb + cbChar > OPT_EXCLUDE_MAX)
            break;
        cb += cbChar;
    }
    CopyMemory(pszExclude, s.data(), cb);
    pszExclude[cb] = '\0';
}

static int OPT_GetDepth(HWND hDlg)
{
    BOOL bNumber = FALSE;
    UINT uDepth = GetDlgItemInt(hDlg, IDC_DEPTH, &bNumber, FALSE);
    return bNumber && uDepth <= OPT_DEPTH_MAX ? (int)uDepth : 0;
}

static void OPT_OnOk(HWND hDlg)
{
    LISTEXTRA *pExtra = OPT_Extra(hDlg);
    pExtra->iDepth = OPT_GetDepth(hDlg);
    OPT_GetExclude(hDlg, pExtra->szExclude);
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
