// Operates a running kesran.exe for tools/screenshots, from outside its process:
//   ui_screenshot_driver collapsed|expanded   puts the main dialog in that state
//                                            and prints its rectangle as WxH+X+Y
//   ui_screenshot_driver options             opens the options dialog from the
//                                            expanded one and prints its rectangle
//   ui_screenshot_driver options-close       cancels the options dialog
//   ui_screenshot_driver close               closes it as the close box does
// Exit status 0 on success, 1 when the dialog did not appear or change.
#include <windows.h>
#include <stdio.h>
#include <string.h>
#include "ui/resource.h"

static const char *pszFindTitle = "KESRAN";

static BOOL CALLBACK DRIVER_FindProc(HWND hWnd, LPARAM lParam)
{
    char szClass[16] = "", szTitle[16] = "";
    GetClassNameA(hWnd, szClass, sizeof szClass);
    GetWindowTextA(hWnd, szTitle, sizeof szTitle);
    if (lstrcmpA(szClass, "#32770") != 0 || lstrcmpA(szTitle, pszFindTitle) != 0 || !IsWindowVisible(hWnd))
        return TRUE;
    *(HWND *)lParam = hWnd;
    return FALSE;
}

// The options dialog, once it shows; NULL after 30 s.
static HWND DRIVER_WaitForOptions(void)
{
    pszFindTitle = "詳細設定";
    for (int i = 0; i < 600; i++) {
        HWND hDlg = NULL;
        EnumWindows(DRIVER_FindProc, (LPARAM)&hDlg);
        if (hDlg)
            return hDlg;
        Sleep(50);
    }
    return NULL;
}

// Draws the dialog active, as a user sees it, with the focus in control
// iFocus (the virtual display has no window manager to activate it), and
// prints where it lies on the screen.
static void DRIVER_PrintActive(HWND hDlg, int iFocus)
{
    SendMessageA(hDlg, WM_NCACTIVATE, TRUE, 0);
    SendMessageA(hDlg, WM_NEXTDLGCTL, (WPARAM)GetDlgItem(hDlg, iFocus), TRUE);
    RedrawWindow(hDlg, NULL, NULL, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    RECT rc;
    GetWindowRect(hDlg, &rc);
    printf("%ldx%ld+%ld+%ld\n", rc.right - rc.left, rc.bottom - rc.top, rc.left, rc.top);
}

// Opens the options dialog (posted: it is modal) and shows it active.
static BOOL DRIVER_ShowOptions(HWND hMain)
{
    PostMessageA(hMain, WM_COMMAND, IDC_OPTIONS, 0);
    HWND hDlg = DRIVER_WaitForOptions();
    if (!hDlg)
        return FALSE;
    DRIVER_PrintActive(hDlg, IDC_DEPTH);
    return TRUE;
}

static void DRIVER_ToggleText(HWND hDlg, char *pszBuf, int cbBuf)
{
    pszBuf[0] = '\0';
    SendDlgItemMessageA(hDlg, IDC_TOGGLE, WM_GETTEXT, cbBuf, (LPARAM)pszBuf);
}

// The main dialog, once its toggle reads pszToggle when one is given; NULL
// after 30 s.
static HWND DRIVER_WaitForMainDialog(const char *pszToggle)
{
    for (int i = 0; i < 600; i++) {
        HWND hDlg = NULL;
        EnumWindows(DRIVER_FindProc, (LPARAM)&hDlg);
        char szToggle[8];
        if (hDlg)
            DRIVER_ToggleText(hDlg, szToggle, sizeof szToggle);
        if (hDlg && (!pszToggle || lstrcmpA(szToggle, pszToggle) == 0))
            return hDlg;
        Sleep(50);
    }
    return NULL;
}

// The toggle's label names the next state: ">>" while collapsed.
static BOOL DRIVER_Show(HWND hDlg, BOOL bExpanded)
{
    const char *pszWanted = bExpanded ? "<<" : ">>";
    char szToggle[8];
    DRIVER_ToggleText(hDlg, szToggle, sizeof szToggle);
    if (lstrcmpA(szToggle, pszWanted) != 0)
        SendDlgItemMessageA(hDlg, IDC_TOGGLE, BM_CLICK, 0, 0);
    DRIVER_ToggleText(hDlg, szToggle, sizeof szToggle);
    if (lstrcmpA(szToggle, pszWanted) != 0)
        return FALSE;
    DRIVER_PrintActive(hDlg, IDC_PATH);
    return TRUE;
}

int main(int argc, char **argv)
{
    if (argc != 2)
        return 1;
    if (strcmp(argv[1], "options-close") == 0) {
        HWND hOptions = DRIVER_WaitForOptions();
        return hOptions && PostMessageA(hOptions, WM_COMMAND, IDCANCEL, 0) ? 0 : 1;
    }
    // A fresh start is collapsed by the dialog's own set-up: wait for that.
    BOOL bFirst = strcmp(argv[1], "collapsed") == 0;
    HWND hDlg = DRIVER_WaitForMainDialog(bFirst ? ">>" : NULL);
    if (!hDlg)
        return 1;
    if (strcmp(argv[1], "close") == 0)
        return PostMessageA(hDlg, WM_SYSCOMMAND, SC_CLOSE, 0) ? 0 : 1;
    if (strcmp(argv[1], "collapsed") == 0 || strcmp(argv[1], "expanded") == 0)
        return DRIVER_Show(hDlg, strcmp(argv[1], "expanded") == 0) ? 0 : 1;
    if (strcmp(argv[1], "options") == 0)
        return DRIVER_ShowOptions(hDlg) ? 0 : 1;
    return 1;
}
