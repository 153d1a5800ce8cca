// Operates a running kesran.exe for tools/screenshots, from outside its process:
//   ui_screenshot_driver collapsed|expanded   puts the main dialog in that state
//                                            and prints its rectangle as WxH+X+Y
//   ui_screenshot_driver aborted             the same as collapsed, from any state
//   ui_screenshot_driver options             opens the options dialog from the
//                                            expanded one and prints its rectangle
//   ui_screenshot_driver options-close       cancels the options dialog
//   ui_screenshot_driver progress            runs a listing of a folder held in an
//                                            archive whose stand-in library waits
//                                            (on the program's path), prints the progress
//                                            dialog's rectangle once it shows the
//                                            folder and time, and stays until the
//                                            dialog is gone
//   ui_screenshot_driver progress-end        aborts that run and lets it go on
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

static const char szHoldEvent[] = "kesran-screenshot-hold";

static BOOL CALLBACK DRIVER_FindOwnedProc(HWND hWnd, LPARAM lParam)
{
    HWND *phFound = (HWND *)lParam;
    char szClass[16] = "";
    GetClassNameA(hWnd, szClass, sizeof szClass);
    if (lstrcmpA(szClass, "#32770") != 0 || GetWindow(hWnd, GW_OWNER) != *phFound || !IsWindowVisible(hWnd))
        return TRUE;
    *phFound = hWnd;
    return FALSE;
}

// The progress dialog over hMain, once it shows; NULL after 30 s.
static HWND DRIVER_WaitForProgress(HWND hMain)
{
    for (int i = 0; i < 600; i++) {
        HWND hFound = hMain;
        EnumWindows(DRIVER_FindOwnedProc, (LPARAM)&hFound);
        if (hFound != hMain)
            return hFound;
        Sleep(50);
    }
    return NULL;
}

static BOOL DRIVER_HasText(HWND hDlg, int iId)
{
    char sz[8] = "";
    SendDlgItemMessageA(hDlg, iId, WM_GETTEXT, sizeof sz, (LPARAM)sz);
    return sz[0] != '\0';
}

static BOOL DRIVER_ShowProgress(HWND hMain)
{
    static const char *const apszFile[] = { "notes.txt", "readme.md", "setup.exe" };
    HANDLE hEvent = CreateEventA(NULL, TRUE, FALSE, szHoldEvent);
    char szFolder[MAX_PATH], szFile[MAX_PATH + 64];
    GetTempPathA(MAX_PATH - 32, szFolder);
    lstrcatA(szFolder, "kesran-screenshot");
    CreateDirectoryA(szFolder, NULL);
    for (const char *pszFile : apszFile) {
        wsprintfA(szFile, "%s\\%s", szFolder, pszFile);
        if (FILE *fp = fopen(szFile, "w"))
            fclose(fp);
    }
    char szArchive[MAX_PATH + 64];
    wsprintfA(szArchive, "%s\\%s", szFolder, "wait.zip");
    FILE *fp = fopen(szArchive, "w");
    if (!hEvent || !fp)
        return FALSE;
    fprintf(fp, "!wait %s\n", szHoldEvent);
    fclose(fp);
    SendDlgItemMessageA(hMain, IDC_PATH, WM_SETTEXT, 0, (LPARAM)szFolder);
    SendDlgItemMessageA(hMain, IDC_ZIP, BM_SETCHECK, BST_CHECKED, 0);
    PostMessageA(hMain, WM_COMMAND, IDC_EXECUTE, 0);
    HWND hDlg = DRIVER_WaitForProgress(hMain);
    for (int i = 0; hDlg && i < 600 && !(DRIVER_HasText(hDlg, IDC_FOLDER) && DRIVER_HasText(hDlg, IDC_ELAPSED)); i++)
        Sleep(50);
    if (!hDlg)
        return FALSE;
    Sleep(2200);   // a few seconds on the clock, the marquee under way
    DRIVER_PrintActive(hDlg, IDC_ABORT);
    fflush(stdout);
    for (int i = 0; i < 1200 && IsWindow(hDlg); i++)
        Sleep(50);
    CloseHandle(hEvent);
    DeleteFileA(szArchive);
    for (const char *pszFile : apszFile) {
        wsprintfA(szFile, "%s\\%s", szFolder, pszFile);
        DeleteFileA(szFile);
    }
    RemoveDirectoryA(szFolder);
    return TRUE;
}

static BOOL DRIVER_EndProgress(HWND hMain)
{
    HWND hDlg = DRIVER_WaitForProgress(hMain);
    HANDLE hEvent = OpenEventA(EVENT_MODIFY_STATE, FALSE, szHoldEvent);
    if (hDlg)
        PostMessageA(hDlg, WM_COMMAND, IDC_ABORT, 0);
    if (hEvent) {
        SetEvent(hEvent);
        CloseHandle(hEvent);
    }
    return hDlg && hEvent;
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
    if (strcmp(argv[1], "collapsed") == 0 || strcmp(argv[1], "aborted") == 0 || strcmp(argv[1], "expanded") == 0)
        return DRIVER_Show(hDlg, strcmp(argv[1], "expanded") == 0) ? 0 : 1;
    if (strcmp(argv[1], "options") == 0)
        return DRIVER_ShowOptions(hDlg) ? 0 : 1;
    if (strcmp(argv[1], "progress") == 0)
        return DRIVER_ShowProgress(hDlg) ? 0 : 1;
    if (strcmp(argv[1], "progress-end") == 0)
        return DRIVER_EndProgress(hDlg) ? 0 : 1;
    return 1;
}
