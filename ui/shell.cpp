#include "ui/shell.h"
#include "ui/lang.h"
#include "ui/main_dlg.h"
#include "ui/resource.h"
#include "ui/shellreg.h"
#include "engine/list.h"
#include <string>
#include <vector>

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

// F1 on any control of the main dialog asks the dialog for help, here
// rather than by the system's own route, which not every system takes.
static BOOL SHELL_HelpKey(const MSG *pMsg)
{
    if (pMsg->message != WM_KEYDOWN || pMsg->wParam != VK_F1 || !hMainDlg ||
        (pMsg->hwnd != hMainDlg && !IsChild(hMainDlg, pMsg->hwnd)))
        return FALSE;
    HELPINFO info = {};
    info.cbSize = sizeof info;
    info.iContextType = HELPINFO_WINDOW;
    info.iCtrlId = GetDlgCtrlID(pMsg->hwnd);
    info.hItemHandle = pMsg->hwnd;
    GetCursorPos(&info.MousePos);
    SendMessageW(hMainDlg, WM_HELP, 0, (LPARAM)&info);
    return TRUE;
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
        if (SHELL_HelpKey(&msg))
            continue;
        if (TranslateAcceleratorW(hMainDlg, hAccel, &msg))
            continue;
        if (hMainDlg && IsDialogMessageW(hMainDlg, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return iGot == 0 ? (int)msg.wParam : 0;
}

// The words of a command line: blanks part them outside quotes, and the
// quotes go. A backslash is no escape here (CommandLineToArgvW would take
// the quote of "C:\" for one): a path holds no quote.
static std::vector<std::wstring> SHELL_Words(const WCHAR *psz)
{
    std::vector<std::wstring> aws;
    std::wstring ws;
    int bQuoted = 0, bWord = 0;
    for (; *psz; psz++) {
        if (*psz == L'"') {
            bQuoted = !bQuoted;
            bWord = 1;
        } else if (!bQuoted && (*psz == L' ' || *psz == L'\t')) {
            if (bWord)
                aws.push_back(ws);
            ws.clear();
            bWord = 0;
        } else {
            ws += *psz;
            bWord = 1;
        }
    }
    if (bWord)
        aws.push_back(ws);
    return aws;
}

static int SHELL_Exists(const std::wstring &ws)
{
    return GetFileAttributesW(ws.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The path box's text: the command line as it is, unless it is several
// paths that all exist (Send To passes every item sent) and not one path
// with blanks as a whole; then the paths, ";" between them, to be listed
// as several roots.
static std::wstring SHELL_PathText(const WCHAR *pszCmdLine)
{
    std::vector<std::wstring> aws = SHELL_Words(pszCmdLine);
    if (aws.size() < 2 || SHELL_Exists(LIST_RootPath(pszCmdLine)))
        return pszCmdLine;
    for (const std::wstring &ws : aws)
        if (!SHELL_Exists(ws))
            return pszCmdLine;
    std::wstring ws;
    for (size_t i = 0; i < aws.size(); i++)
        ws += (i ? L";" : L"") + aws[i];
    return ws;
}

// /register and /unregister, for scripts: the verbs and the shortcut for
// this program's file, with no window; 1 when it is one of them, *piExit then
// the exit code (0 done, 1 not).
static int SHELL_RegisterSwitch(HINSTANCE hInstance, const WCHAR *pszCmdLine, int *piExit)
{
    std::vector<std::wstring> aws = SHELL_Words(pszCmdLine);
    if (aws.size() != 1)
        return 0;
    if (lstrcmpiW(aws[0].c_str(), L"/register") == 0)
        *piExit = !SHREG_Register(SHREG_ProgramPath(), LANG_String(hInstance, IDS_SHELL_VERB));
    else if (lstrcmpiW(aws[0].c_str(), L"/unregister") == 0)
        *piExit = !SHREG_Unregister();
    else
        return 0;
    return 1;
}

// lpCmdLine: the command line after the program name and its blanks, quotes kept.
int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE, LPWSTR lpCmdLine, int)
{
    int iExit = 0;
    if (SHELL_RegisterSwitch(hInstance, lpCmdLine, &iExit))
        return iExit;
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
        std::wstring wsPath = SHELL_PathText(lpCmdLine);
        SendDlgItemMessageW(hDlg, IDC_PATH, WM_SETTEXT, 0, (LPARAM)wsPath.c_str());
        // Posted after the dialog's own set-up, which it posted as it was made.
        if (!wsPath.empty() && MainRun.Extra.iPathStart == LIST_PATHSTART_LIST)
            PostMessageW(hDlg, WM_COMMAND, IDC_EXECUTE, 0);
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
