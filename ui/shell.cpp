#include "ui/shell.h"
#include "ui/main_dlg.h"
#include "ui/resource.h"

static const char szMainClass[] = "KESRAN_MainWindow";

static BOOL SHELL_RegisterClass(HINSTANCE hInstance)
{
    WNDCLASSA wc = {};
    wc.style         = 0;
    wc.lpfnWndProc   = MainWndProc;
    wc.hInstance     = hInstance;
    wc.hIcon         = LoadIconA(hInstance, "Icon");
    wc.hCursor       = LoadCursorA(NULL, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = szMainClass;
    return RegisterClassA(&wc) != 0;
}

static HWND SHELL_CreateHiddenWindow(HINSTANCE hInstance)
{
    return CreateWindowExA(WS_EX_LEFT, szMainClass, szMainClass, WS_OVERLAPPEDWINDOW,
                           CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                           NULL, NULL, hInstance, NULL);
}

// No IsDialogMessageA: the main dialog has no keyboard navigation, and Enter
// reaches it only as the accelerator's command.
static int SHELL_MessageLoop(HACCEL hAccel)
{
    MSG msg;
    int iGot;
    while ((iGot = GetMessageA(&msg, NULL, 0, 0)) > 0) {
        if (TranslateAcceleratorA(hMainDlg, hAccel, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return iGot == 0 ? (int)msg.wParam : 0;
}

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR lpCmdLine, int)
{
    HACCEL hAccel = LoadAcceleratorsA(hInstance, MAKEINTRESOURCEA(IDR_ACCEL));
    if (!SHELL_RegisterClass(hInstance))
        return 0;
    HWND hWnd = SHELL_CreateHiddenWindow(hInstance);
    if (!hWnd)
        return 0;
    hMainWnd = hWnd;
    hInst    = hInstance;

    HWND hDlg = CreateDialogParamA(hInst, MAKEINTRESOURCEA(IDD_MAIN), NULL, MainDlgProc, 0);
    if (!hDlg) {
        // Nothing could ever end the program: take the ordinary way out at once.
        DestroyWindow(hMainWnd);
    } else {
        ShowWindow(hDlg, SW_SHOWNORMAL);
        hMainDlg = hDlg;
        SendDlgItemMessageA(hDlg, IDC_PATH, WM_SETTEXT, 0, (LPARAM)lpCmdLine);
    }
    ShowWindow(hMainWnd, SW_HIDE);
    UpdateWindow(hMainWnd);
    return SHELL_MessageLoop(hAccel);
}

LRESULT CALLBACK MainWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg != WM_DESTROY)
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    DestroyWindow(hMainDlg);
    PostQuitMessage(0);
    return 0;
}
