#include "ui_harness.h"
#include <gtest/gtest.h>
#include <wctype.h>
#include <shlobj.h>
#include <commctrl.h>
#include <atomic>
#include <mutex>
#include <thread>
#include "engine/list.h"
#include "ui/shell.h"
#include "ui/main_dlg.h"
#include "ui/progress_dlg.h"
#include "ui/resource.h"
#include "engine/text.h"

// The options as the program starts.
static const LISTOPTIONS &loAtStart = LIST_DEFAULT_OPTIONS;

// ---- the program and the barrier ----

#define UM_HARNESS_MARK (WM_APP + 0x3A00)

static DWORD             dwUiThread;
static std::atomic<LONG> lMarkSeen{0};
static LONG              lMarkPosted;

// Sees every message that a loop of the interface thread takes from its
// queue; the marks arrive in order behind everything posted before them.
static LRESULT CALLBACK HARNESS_GetMessageHook(int iCode, WPARAM wParam, LPARAM lParam)
{
    const MSG *pMsg = (const MSG *)lParam;
    if (iCode == HC_ACTION && wParam == PM_REMOVE && !pMsg->hwnd && pMsg->message == UM_HARNESS_MARK)
        lMarkSeen = (LONG)pMsg->wParam;
    return CallNextHookEx(NULL, iCode, wParam, lParam);
}

static std::mutex        mtxFocus;
static std::vector<HWND> ahFocusTarget;

static LRESULT CALLBACK HARNESS_FocusHook(int iCode, WPARAM wParam, LPARAM lParam)
{
    if (iCode == HCBT_SETFOCUS && wParam) {
        std::lock_guard<std::mutex> lock(mtxFocus);
        ahFocusTarget.push_back((HWND)wParam);
    }
    return CallNextHookEx(NULL, iCode, wParam, lParam);
}

std::vector<HWND> HARNESS_FocusTargets()
{
    std::lock_guard<std::mutex> lock(mtxFocus);
    return ahFocusTarget;
}

void HARNESS_ForgetFocus()
{
    std::lock_guard<std::mutex> lock(mtxFocus);
    ahFocusTarget.clear();
}

DWORD HARNESS_UiThreadId()
{
    return dwUiThread;
}

bool HARNESS_WaitUntil(const std::function<bool()> &pfn, DWORD dwMs)
{
    DWORD dwStart = GetTickCount();
    while (!pfn()) {
        if (GetTickCount() - dwStart > dwMs)
            return false;
        Sleep(5);
    }
    return true;
}

void HARNESS_Flush(int iRounds)
{
    for (int i = 0; i < iRounds; i++) {
        LONG lMark = ++lMarkPosted;
        PostThreadMessageA(dwUiThread, UM_HARNESS_MARK, (WPARAM)lMark, 0);
        if (!HARNESS_WaitUntil([lMark] { return lMarkSeen >= lMark; }))
            ADD_FAILURE() << "the interface thread did not take its messages";
    }
}

bool HARNESS_WaitForMainDialog()
{
    if (!HARNESS_WaitUntil([] { return hMainDlg != NULL; }))
        return false;
    HARNESS_Flush();
    return true;
}

// What a failed driver left running: close the program, and if a modal
// window keeps it, end every loop with WM_QUIT. A driver that did not fail
// closed the program itself, which may take a while on a busy machine.
static void HARNESS_CloseLeftovers(const std::atomic<bool> &bEnded)
{
    DWORD dwMs = ::testing::Test::HasFailure() ? 5000 : HARNESS_DEADLINE_MS;
    if (HARNESS_WaitUntil([&] { return bEnded.load(); }, dwMs))
        return;
    ADD_FAILURE() << "the program was still running after its driver";
    TS_HoldBoxes(false);
    PostMessageA(hMainDlg, WM_SYSCOMMAND, SC_CLOSE, 0);
    while (!HARNESS_WaitUntil([&] { return bEnded.load(); }, 1000))
        PostThreadMessageA(dwUiThread, WM_QUIT, 0, 0);
}

int HARNESS_RunOnUiThread(const std::function<int()> &pfnUi, const std::function<void()> &pfnDriver)
{
    dwUiThread  = GetCurrentThreadId();
    HHOOK hHook = SetWindowsHookExA(WH_GETMESSAGE, HARNESS_GetMessageHook, NULL, dwUiThread);
    HHOOK hFocusHook = SetWindowsHookExA(WH_CBT, HARNESS_FocusHook, NULL, dwUiThread);
    HARNESS_ForgetFocus();
    std::atomic<bool> bEnded{false};
    std::thread driver([&] {
        pfnDriver();
        HARNESS_CloseLeftovers(bEnded);
    });
    int iResult = pfnUi();
    bEnded = true;
    driver.join();
    UnhookWindowsHookEx(hFocusHook);
    UnhookWindowsHookEx(hHook);
    MSG msg;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE))
        ;
    return iResult;
}

int HARNESS_RunProgram(const std::wstring &wsCmdLine, const std::function<void()> &pfnDriver)
{
    MainRun.Options = loAtStart;
    MainRun.Extra   = LIST_DefaultExtra();
    hMainWnd     = NULL;
    hMainDlg     = NULL;
    hProgressDlg = NULL;
    std::wstring wsCopy = wsCmdLine;
    int iResult = HARNESS_RunOnUiThread(
        [&] { return wWinMain(GetModuleHandleA(NULL), NULL, &wsCopy[0], SW_SHOWNORMAL); },
        pfnDriver);
    UnregisterClassA("KESRAN_MainWindow", GetModuleHandleA(NULL));
    return iResult;
}

int HARNESS_RunProgram(const char *pszCmdLine, const std::function<void()> &pfnDriver)
{
    return HARNESS_RunProgram(TS_Wide(pszCmdLine), pfnDriver);
}

// ---- operating windows ----

// WM_GETTEXT itself: GetWindowTextA does not ask a window of another process.
std::string HARNESS_Text(HWND hWnd)
{
    char sz[1024] = "";
    SendMessageA(hWnd, WM_GETTEXT, sizeof sz, (LPARAM)sz);
    return sz;
}

std::string HARNESS_ItemText(HWND hDlg, int iId)
{
    return HARNESS_Text(GetDlgItem(hDlg, iId));
}

std::wstring HARNESS_TextW(HWND hWnd)
{
    std::wstring ws(SendMessageW(hWnd, WM_GETTEXTLENGTH, 0, 0) + 1, L'\0');
    ws.resize(SendMessageW(hWnd, WM_GETTEXT, ws.size(), (LPARAM)&ws[0]));
    return ws;
}

std::wstring HARNESS_ItemTextW(HWND hDlg, int iId)
{
    return HARNESS_TextW(GetDlgItem(hDlg, iId));
}

std::vector<std::wstring> HARNESS_ComboItems(HWND hCombo)
{
    std::vector<std::wstring> aws;
    int n = (int)SendMessageW(hCombo, CB_GETCOUNT, 0, 0);
    for (int i = 0; i < n; i++) {
        std::wstring ws(SendMessageW(hCombo, CB_GETLBTEXTLEN, i, 0) + 1, L'\0');
        ws.resize(SendMessageW(hCombo, CB_GETLBTEXT, i, (LPARAM)&ws[0]));
        aws.push_back(ws);
    }
    return aws;
}

bool HARNESS_IsChecked(HWND hDlg, int iId)
{
    return SendDlgItemMessageA(hDlg, iId, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void HARNESS_PostKey(HWND hWnd, UINT vk)
{
    LPARAM lScan = (LPARAM)MapVirtualKeyA(vk, MAPVK_VK_TO_VSC) << 16;
    PostMessageA(hWnd, WM_KEYDOWN, vk, lScan | 1);
    PostMessageA(hWnd, WM_KEYUP, vk, lScan | 1 | 0xC0000000);
}

void HARNESS_PostAltF4(HWND hWnd)
{
    LPARAM lScan = (LPARAM)MapVirtualKeyA(VK_F4, MAPVK_VK_TO_VSC) << 16;
    PostMessageA(hWnd, WM_SYSKEYDOWN, VK_F4, lScan | 1 | 0x20000000);
    PostMessageA(hWnd, WM_SYSKEYUP, VK_F4, lScan | 1 | 0xE0000000);
}

void HARNESS_PostAltKey(HWND hWnd, UINT vk)
{
    LPARAM lKey = (LPARAM)MapVirtualKeyA(vk, MAPVK_VK_TO_VSC) << 16;
    PostMessageA(hWnd, WM_SYSKEYDOWN, vk, lKey | 1 | 0x20000000);
    PostMessageA(hWnd, WM_SYSKEYUP, vk, lKey | 1 | 0xE0000000);
}

HWND HARNESS_LastFocus()
{
    std::lock_guard<std::mutex> lock(mtxFocus);
    return ahFocusTarget.empty() ? NULL : ahFocusTarget.back();
}

void HARNESS_ClickLater(HWND hDlg, int iId)
{
    PostMessageA(GetDlgItem(hDlg, iId), BM_CLICK, 0, 0);
}

struct FindModalData {
    HWND hExcept;
    HWND hFound;
};

static BOOL CALLBACK HARNESS_FindModalProc(HWND hWnd, LPARAM lParam)
{
    FindModalData *p = (FindModalData *)lParam;
    char szClass[64] = "";
    GetClassNameA(hWnd, szClass, sizeof szClass);
    if (hWnd == p->hExcept || lstrcmpA(szClass, "#32770") != 0)
        return TRUE;
    if (!IsWindowVisible(hWnd) || !IsWindowEnabled(hWnd))
        return TRUE;
    p->hFound = hWnd;
    return FALSE;
}

HWND HARNESS_FindModal(HWND hExcept)
{
    FindModalData data = { hExcept, NULL };
    EnumThreadWindows(dwUiThread, HARNESS_FindModalProc, (LPARAM)&data);
    return data.hFound;
}

HWND HARNESS_WaitForModal(HWND hExcept)
{
    HWND hModal = NULL;
    EXPECT_TRUE(HARNESS_WaitUntil([&] { return (hModal = HARNESS_FindModal(hExcept)) != NULL; }));
    HARNESS_Flush();
    return hModal;
}

void HARNESS_AnswerModal(HWND hModal, int iButton)
{
    PostMessageA(hModal, WM_COMMAND, iButton, 0);
    EXPECT_TRUE(HARNESS_WaitUntil([&] { return !IsWindow(hModal); }));
    HARNESS_Flush(2);
}

void HARNESS_RunListing()
{
    hProgressDlg = NULL;
    HARNESS_ClickLater(hMainDlg, IDC_EXECUTE);
    EXPECT_TRUE(HARNESS_WaitUntil([] { return hProgressDlg != NULL; }));
    EXPECT_TRUE(HARNESS_WaitUntil([] { return !IsWindow(hProgressDlg); }));
    HARNESS_Flush(2);
}

void HARNESS_TypeFolder(HWND hChooser, const std::wstring &wsTyped)
{
    SetWindowTextW(GetDlgItem(hChooser, edt1), wsTyped.c_str());
    HARNESS_AnswerModal(hChooser, IDOK);
}

// The names, each with its NUL, and one more NUL behind the record.
static HDROP HARNESS_DropOf(const void *pNames, size_t cbNames, BOOL bWide)
{
    HGLOBAL hMem = GlobalAlloc(GHND, sizeof(DROPFILES) + cbNames);
    DROPFILES *pDrop = (DROPFILES *)GlobalLock(hMem);
    pDrop->pFiles = sizeof(DROPFILES);
    pDrop->fWide  = bWide;
    CopyMemory((char *)pDrop + sizeof(DROPFILES), pNames, cbNames);
    GlobalUnlock(hMem);
    return (HDROP)hMem;
}

HDROP HARNESS_MakeDrop(const std::vector<std::string> &astrFiles)
{
    std::string strNames;
    for (const auto &str : astrFiles)
        strNames.append(str.c_str(), str.size() + 1);
    // The list's end, and one more: Wine's DragQueryFile looks past the
    // first name before it looks for the end, even in a list of none.
    strNames.append(2, '\0');
    return HARNESS_DropOf(strNames.data(), strNames.size(), FALSE);
}

HDROP HARNESS_MakeDropW(const std::vector<std::wstring> &awsFiles)
{
    std::wstring wsNames;
    for (const auto &ws : awsFiles)
        wsNames.append(ws.c_str(), ws.size() + 1);
    wsNames.append(2, L'\0');
    return HARNESS_DropOf(wsNames.data(), wsNames.size() * sizeof(WCHAR), TRUE);
}

// ---- failing a system function ----

#ifdef _WIN64
#define HARNESS_IMPORT(name, bytes) "__imp_" #name
#else
#define HARNESS_IMPORT(name, bytes) "__imp__" #name "@" #bytes
#endif

// The import slots through which this program calls the functions.
extern "C" void *pImpSetTimer     __asm__(HARNESS_IMPORT(SetTimer, 16));
extern "C" void *pImpCreateThread __asm__(HARNESS_IMPORT(CreateThread, 24));
extern "C" void *pImpDialogBoxIndirectParamW __asm__(HARNESS_IMPORT(DialogBoxIndirectParamW, 20));

ImportPatch::ImportPatch(void **ppSlotIn, void *pfnReplacement) : ppSlot(ppSlotIn)
{
    DWORD dwOld;
    VirtualProtect(ppSlot, sizeof *ppSlot, PAGE_READWRITE, &dwOld);
    pfnOriginal = *ppSlot;
    *ppSlot = pfnReplacement;
    VirtualProtect(ppSlot, sizeof *ppSlot, dwOld, &dwOld);
}

ImportPatch::~ImportPatch()
{
    DWORD dwOld;
    VirtualProtect(ppSlot, sizeof *ppSlot, PAGE_READWRITE, &dwOld);
    *ppSlot = pfnOriginal;
    VirtualProtect(ppSlot, sizeof *ppSlot, dwOld, &dwOld);
}

static UINT_PTR WINAPI HARNESS_SetTimerFails(HWND, UINT_PTR, UINT, TIMERPROC)
{
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
}

static HANDLE WINAPI HARNESS_CreateThreadFails(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE,
                                               LPVOID, DWORD, LPDWORD)
{
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return NULL;
}

std::unique_ptr<ImportPatch> HARNESS_FailSetTimer()
{
    return std::make_unique<ImportPatch>(&pImpSetTimer, (void *)HARNESS_SetTimerFails);
}

static INT_PTR WINAPI HARNESS_DialogBoxParamFails(HINSTANCE, LPCDLGTEMPLATEW, HWND, DLGPROC, LPARAM)
{
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return -1;
}

std::unique_ptr<ImportPatch> HARNESS_FailDialogBoxParam()
{
    return std::make_unique<ImportPatch>(&pImpDialogBoxIndirectParamW, (void *)HARNESS_DialogBoxParamFails);
}

std::unique_ptr<ImportPatch> HARNESS_FailCreateThread()
{
    return std::make_unique<ImportPatch>(&pImpCreateThread, (void *)HARNESS_CreateThreadFails);
}

// ---- checks of a dialog as it is shown ----

wchar_t HARNESS_AltLetter(const std::wstring &wsText)
{
    for (size_t i = 0; i + 1 < wsText.size(); i++) {
        if (wsText[i] != L'&')
            continue;
        if (wsText[i + 1] == L'&') {
            i++;
            continue;
        }
        return (wchar_t)towupper(wsText[i + 1]);
    }
    return 0;
}

RECT HARNESS_RectIn(HWND hDlg, HWND hItem)
{
    RECT rc;
    GetWindowRect(hItem, &rc);
    MapWindowPoints(NULL, hDlg, (POINT *)&rc, 2);
    return rc;
}

static std::wstring HARNESS_ClassOf(HWND hWnd)
{
    WCHAR sz[64] = L"";
    GetClassNameW(hWnd, sz, ARRAYSIZE(sz));
    return sz;
}

static HWND HARNESS_NextShown(HWND hItem)
{
    do
        hItem = GetWindow(hItem, GW_HWNDNEXT);
    while (hItem && !IsWindowVisible(hItem));
    return hItem;
}

// A label needs a letter when it names a control the keyboard reaches: a
// check box or button with a word on it, or a static text before a field.
static bool HARNESS_NeedsLetter(HWND hItem, const std::wstring &wsText)
{
    const std::wstring wsClass = HARNESS_ClassOf(hItem);
    LONG lStyle = GetWindowLongW(hItem, GWL_STYLE);
    int iId = GetDlgCtrlID(hItem);
    if (lstrcmpiW(wsClass.c_str(), L"Button") == 0) {
        LONG lType = lStyle & BS_TYPEMASK;
        if (lType == BS_GROUPBOX || iId == IDOK || iId == IDCANCEL)
            return false;
        for (WCHAR ch : wsText)
            if (iswalnum(ch))
                return true;
        return false;
    }
    if (lstrcmpiW(wsClass.c_str(), L"Static") == 0 && !wsText.empty()) {
        HWND hNext = HARNESS_NextShown(hItem);
        std::wstring wsNext = hNext ? HARNESS_ClassOf(hNext) : L"";
        return lstrcmpiW(wsNext.c_str(), L"Edit") == 0 || lstrcmpiW(wsNext.c_str(), L"ComboBox") == 0;
    }
    return false;
}

std::vector<std::wstring> HARNESS_AltLetterFaults(HWND hDlg)
{
    std::vector<std::wstring> aws;
    std::vector<std::pair<wchar_t, std::wstring>> aSeen;
    for (HWND hItem = GetWindow(hDlg, GW_CHILD); hItem; hItem = GetWindow(hItem, GW_HWNDNEXT)) {
        const std::wstring wsClass = HARNESS_ClassOf(hItem);
        if (!IsWindowVisible(hItem) ||
            (lstrcmpiW(wsClass.c_str(), L"Button") != 0 && lstrcmpiW(wsClass.c_str(), L"Static") != 0))
            continue;
        const std::wstring wsText = HARNESS_TextW(hItem);
        const std::wstring wsName = L"\"" + wsText + L"\" (" + std::to_wstring(GetDlgCtrlID(hItem)) + L")";
        wchar_t ch = HARNESS_AltLetter(wsText);
        if (!ch) {
            if (HARNESS_NeedsLetter(hItem, wsText))
                aws.push_back(L"no letter: " + wsName);
            continue;
        }
        for (const auto &seen : aSeen)
            if (seen.first == ch)
                aws.push_back(std::wstring(L"letter ") + ch + L" twice: " + seen.second + L" and " + wsName);
        aSeen.push_back({ ch, wsName });
    }
    return aws;
}
