#include "ui/shell.h"
#include "ui/lang.h"
#include "ui/main_dlg.h"
#include "ui/resource.h"

static const WCHAR szMainClass[] = L"KESRAN_MainWindow";

static BOOL SHELL_RegisterClass(HINSTANCE hInstance)
{
    WNDCLASSW wc = {};
    wc.style         = 0;
    wc.lpfnWndProc   = MainWndProc;
    wc.hInstance     = hInstance;
    wc.hIcon         = LoadIconW(hInstance, L"Icon");
    wc.hCursor       = LoadCursorW(NULL, (LPCWSTR)IDC_ARROW);
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = szMainClass;
    return RegisterClassW(&wc) != 0;
}

static HWND SHELL_CreateHiddenWindow(HINSTANCE hInstance)
{
    return CreateWindowExW(WS_EX_LEFT, szMainClass, szMainClass, WS_OVERLAPPEDWINDOW,
                           CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                           NULL, NULL, hInstance, NULL);
}

// The accelerator comes first, so that Enter runs Execute from any control
// of the main dialog; the dialog manager then gives the dialog Tab, the
// arrow keys, Alt+letters and Esc. The wide functions keep the text of
// every message whole.
static int SHELL_MessageLoop(HACCEL hAccel)
{
    MSG msg;
    int iGot;
    while ((iGot = GetMessageW(&msg, NULL, 0, 0)) > 0) {
        if (TranslateAcceleratorW(hMainDlg, hAccel, &msg))
            continue;
        if (hMainDlg && IsDialogMessageW(hMainDlg, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return iGot == 0 ? (int)msg.wParam : 0;
}

// lpCmdLine: the command line after the program name and its blanks, quotes kept.
int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE, LPWSTR lpCmdLine, int)
{
    HACCEL hAccel = LoadAcceleratorsW(hInstance, MAKEINTRESOURCEW(IDR_ACCEL));
    if (!SHELL_RegisterClass(hInstance))
        return 0;
    HWND hWnd = SHELL_CreateHiddenWindow(hInstance);
    if (!hWnd)
        return 0;
    hMainWnd = hWnd;
    hInst    = hInstance;

    // A Unicode dialog: its controls hold any name.
    HWND hDlg = LANG_CreateDialog(hInst, IDD_MAIN, NULL, MainDlgProc, 0);
    if (!hDlg) {
        // Nothing could ever end the program: take the ordinary way out at once.
        DestroyWindow(hMainWnd);
    } else {
        ShowWindow(hDlg, SW_SHOWNORMAL);
        hMainDlg = hDlg;
        SendDlgItemMessageW(hDlg, IDC_PATH, WM_SETTEXT, 0, (LPARAM)lpCmdLine);
    }
    ShowWindow(hMainWnd, SW_HIDE);
    UpdateWindow(hMainWnd);
    return SHELL_MessageLoop(hAccel);
}

LRESULT CALLBACK MainWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg != WM_DESTROY)
        return DefWindowProcW(hWnd, uMsg, wParam, lParam);
    DestroyWindow(hMainDlg);
    PostQuitMessage(0);
    return 0;
}
