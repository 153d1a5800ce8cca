#include "ui/options_dlg.h"
#include "ui/lang.h"
#include "ui/resource.h"
#include "ui/sys.h"
#include "engine/text.h"
#include <string>

#define OPT_LIST_MAX 258     // CP932 bytes of a pattern list taken from its field, as the pattern field

// The dialog's controls are those of the option table's rows that name one.

static WNDPROC pfnNumberEditProc;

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
static LRESULT CALLBACK NumberEditSubclassProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == WM_PASTE && !OPT_ClipboardIsNumber(hWnd)) {
        MessageBeep(MB_OK);
        return 0;
    }
    return CallWindowProcW(pfnNumberEditProc, hWnd, uMsg, wParam, lParam);
}

// The digits of the largest value a number field takes.
static int OPT_Digits(int iLimit)
{
    int cDigits = 1;
    for (int i = iLimit - 1; i >= 10; i /= 10)
        cDigits++;
    return cDigits;
}

static void OPT_SetControl(HWND hDlg, const LISTOPTION *p, const LISTEXTRA *pExtra)
{
    HINSTANCE hInstance = (HINSTANCE)GetWindowLongPtrW(hDlg, GWLP_HINSTANCE);
    switch (p->iKind) {
    case LIST_OPT_FLAG:
        CheckDlgButton(hDlg, p->iControl, pExtra->*p->piValue ? BST_CHECKED : BST_UNCHECKED);
        break;
    case LIST_OPT_NUMBER:
        SetDlgItemInt(hDlg, p->iControl, (UINT)(pExtra->*p->piValue), FALSE);
        SendDlgItemMessageW(hDlg, p->iControl, EM_LIMITTEXT, (WPARAM)OPT_Digits(p->iLimit), 0);
        pfnNumberEditProc = (WNDPROC)SetWindowLongPtrW(GetDlgItem(hDlg, p->iControl), GWLP_WNDPROC,
                                                       (LONG_PTR)NumberEditSubclassProc);
        break;
    case LIST_OPT_CHOICE:
        // An item's index is its value.
        for (int i = 0; i < p->iLimit; i++)
            SendDlgItemMessageW(hDlg, p->iControl, CB_ADDSTRING, 0, (LPARAM)LANG_String(hInstance, p->pfnItem(i)).c_str());
        SendDlgItemMessageW(hDlg, p->iControl, CB_SETCURSEL, (WPARAM)(pExtra->*p->piValue), 0);
        break;
    case LIST_OPT_LIST:
        SetDlgItemTextW(hDlg, p->iControl, pExtra->*p->pszList);
        break;
    }
}

static void OPT_OnInitDialog(HWND hDlg, LISTEXTRA *pExtra)
{
    SetWindowLongPtrW(hDlg, DWLP_USER, (LONG_PTR)pExtra);
    for (int i = 0; i < LIST_ExtraOptionCount; i++)
        if (LIST_ExtraOptions[i].iControl)
            OPT_SetControl(hDlg, &LIST_ExtraOptions[i], pExtra);
}

static std::wstring OPT_GetText(HWND hDlg, int iId)
{
    HWND hItem = GetDlgItem(hDlg, iId);
    std::wstring ws(GetWindowTextLengthW(hItem) + 1, L'\0');
    ws.resize(GetWindowTextW(hItem, &ws[0], (int)ws.size()));
    return ws;
}

// A number field's value; -1 when it holds anything else or too much.
static int OPT_GetNumber(HWND hDlg, const LISTOPTION *p)
{
    std::wstring ws = OPT_GetText(hDlg, p->iControl);
    if (!OPT_IsNumber(ws) || (int)ws.size() > OPT_Digits(p->iLimit))
        return -1;
    int iValue = _wtoi(ws.c_str());
    return iValue < p->iLimit ? iValue : -1;
}

// A bad value says why, and the dialog stays with the field selected.
static void OPT_Refuse(HWND hDlg, const LISTOPTION *p)
{
    HINSTANCE hInstance = (HINSTANCE)GetWindowLongPtrW(hDlg, GWLP_HINSTANCE);
    SYS_MessageBoxW(hDlg, LANG_String(hInstance, p->uRefusal).c_str(), L"KESRAN", MB_OK | MB_ICONWARNING);
    SendMessageW(hDlg, WM_NEXTDLGCTL, (WPARAM)GetDlgItem(hDlg, p->iControl), TRUE);
}

// The control's value into pExtra; 0 when it is refused.
static int OPT_GetControl(HWND hDlg, const LISTOPTION *p, LISTEXTRA *pExtra)
{
    int iValue;
    switch (p->iKind) {
    case LIST_OPT_FLAG:
        pExtra->*p->piValue = IsDlgButtonChecked(hDlg, p->iControl) == BST_CHECKED;
        return 1;
    case LIST_OPT_NUMBER:
        iValue = OPT_GetNumber(hDlg, p);
        if (iValue < 0)
            return 0;
        pExtra->*p->piValue = iValue;
        return 1;
    case LIST_OPT_CHOICE:
        iValue = (int)SendDlgItemMessageW(hDlg, p->iControl, CB_GETCURSEL, 0, 0);
        pExtra->*p->piValue = iValue >= 0 && iValue < p->iLimit ? iValue : p->iDefault;
        return 1;
    case LIST_OPT_LIST:
        if (p->pfnCheck && !p->pfnCheck(OPT_GetText(hDlg, p->iControl).c_str()))
            return 0;
        // A list that CP932 holds at most OPT_LIST_MAX bytes of it, as the
        // pattern field; any other as typed.
        TEXT_CopyList(pExtra->*p->pszList, ARRAYSIZE(pExtra->*p->pszList), OPT_GetText(hDlg, p->iControl),
                      OPT_LIST_MAX);
        return 1;
    }
    return 1;
}

// Every value is taken, or none: the first refused keeps the dialog open.
static void OPT_OnOk(HWND hDlg)
{
    LISTEXTRA extra = *OPT_Extra(hDlg);
    for (int i = 0; i < LIST_ExtraOptionCount; i++) {
        const LISTOPTION *p = &LIST_ExtraOptions[i];
        if (p->iControl && !OPT_GetControl(hDlg, p, &extra)) {
            OPT_Refuse(hDlg, p);
            return;
        }
    }
    *OPT_Extra(hDlg) = extra;
    EndDialog(hDlg, 1);
}

INT_PTR OPTDLG_Run(HINSTANCE hInstance, HWND hOwner, LISTEXTRA *pExtra)
{
    return LANG_DialogBox(hInstance, IDD_OPTIONS, hOwner, OptionsDlgProc, (LPARAM)pExtra);
}
