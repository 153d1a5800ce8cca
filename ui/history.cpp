#include "ui/history.h"
#include "ui/lang.h"
#include "ui/resource.h"
#include "ui/sys.h"
#include "settings/pathlist.h"

static LRESULT COMBO_Send(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    return SendDlgItemMessageW(hDlg, IDC_PATH, uMsg, wParam, lParam);
}

static int COMBO_AddString(HWND hDlg, const WCHAR *pszText)
{
    return (int)COMBO_Send(hDlg, CB_ADDSTRING, 0, (LPARAM)pszText);
}

static int COMBO_InsertString(HWND hDlg, const WCHAR *pszText, int iIndex)
{
    return (int)COMBO_Send(hDlg, CB_INSERTSTRING, (WPARAM)iIndex, (LPARAM)pszText);
}

static int COMBO_DeleteString(HWND hDlg, int iIndex)
{
    return (int)COMBO_Send(hDlg, CB_DELETESTRING, (WPARAM)iIndex, 0);
}

static int COMBO_GetCount(HWND hDlg)
{
    return (int)COMBO_Send(hDlg, CB_GETCOUNT, 0, 0);
}

static int COMBO_GetLBTextLen(HWND hDlg, int iIndex)
{
    return (int)COMBO_Send(hDlg, CB_GETLBTEXTLEN, (WPARAM)iIndex, 0);
}

// The item whole; empty when there is none. CB_GETLBTEXT knows no buffer
// size: the length is asked first.
static std::wstring COMBO_GetLBText(HWND hDlg, int iIndex)
{
    int cch = COMBO_GetLBTextLen(hDlg, iIndex);
    if (cch == CB_ERR || cch <= 0)
        return std::wstring();
    std::wstring ws(cch + 1, L'\0');
    int iGot = (int)COMBO_Send(hDlg, CB_GETLBTEXT, (WPARAM)iIndex, (LPARAM)&ws[0]);
    ws.resize(iGot > 0 && iGot <= cch ? iGot : 0);
    return ws;
}

static void PATHLIST_Report(HWND hDlg, const WCHAR *pszText)
{
    SYS_MessageBoxW(hDlg, pszText, NULL, MB_OK);
}

static bool PATHLIST_Refused(int iResult)
{
    return iResult == CB_ERR || iResult == CB_ERRSPACE;
}

// Removes the first item equal to the path, ignoring case.
static void PATHLIST_RemoveFirstCopy(HWND hDlg, const std::wstring &wsPath)
{
    int n = COMBO_GetCount(hDlg);
    for (int i = 0; i < n; i++) {
        if (lstrcmpiW(COMBO_GetLBText(hDlg, i).c_str(), wsPath.c_str()) == 0) {
            COMBO_DeleteString(hDlg, i);
            return;
        }
    }
}

// Drops the oldest items until there is room for one more below the limit.
static void PATHLIST_MakeRoom(HWND hDlg)
{
    int n;
    while ((n = COMBO_GetCount(hDlg)) >= PATHLIST_MAX) {
        if (COMBO_DeleteString(hDlg, n - 1) == CB_ERR)
            return;
    }
}

void PATHLIST_Add(HWND hDlg, const std::wstring &wsPath)
{
    PATHLIST_RemoveFirstCopy(hDlg, wsPath);
    PATHLIST_MakeRoom(hDlg);
    if (PATHLIST_Refused(COMBO_InsertString(hDlg, wsPath.c_str(), 0)))
        PATHLIST_Report(hDlg, L"COMBO_InsertString");
}

void PATHLIST_Show(HWND hDlg, const std::vector<std::wstring> &awsPath)
{
    for (const std::wstring &wsPath : awsPath) {
        if (wsPath.empty())
            PATHLIST_Report(hDlg, LANG_String((HINSTANCE)GetWindowLongPtrW(hDlg, GWLP_HINSTANCE), IDS_BAD_HISTORY).c_str());
        else if (PATHLIST_Refused(COMBO_AddString(hDlg, wsPath.c_str())))
            PATHLIST_Report(hDlg, L"COMBO_AddString");
    }
}

std::vector<std::wstring> PATHLIST_Items(HWND hDlg)
{
    std::vector<std::wstring> awsItem;
    int n = COMBO_GetCount(hDlg);
    for (int i = 0; i < n; i++)
        awsItem.push_back(COMBO_GetLBText(hDlg, i));
    return awsItem;
}
