#include "ui_harness.h"
#include <gtest/gtest.h>
#include <shlobj.h>
#include <atomic>
#include <mutex>
#include <thread>
#include "engine/list.h"
#include "engine/sys.h"
#include "ui/shell.h"

// ListOptions as the program starts (constant-initialised, so already in place).
static const LISTOPTIONS loAtStart = ListOptions;

static std::mutex               mtxRecords;
static std::vector<BoxRecord>   aBoxes;
static std::vector<std::string> aHandedOver;
static std::atomic<bool>        bHoldBoxes{false};
static std::atomic<bool>        bRefuseHandOver{false};
static HANDLE                   hBoxRelease = CreateEventA(NULL, TRUE, TRUE, NULL);

static int HARNESS_BoxHook(HWND hWnd, const char *pszText, const char *pszCaption, UINT uType)
{
    {
        std::lock_guard<std::mutex> lock(mtxRecords);
        aBoxes.push_back({ hWnd, pszText ? pszText : "", pszCaption ? pszCaption : "", uType });
    }
    if (bHoldBoxes)
        WaitForSingleObject(hBoxRelease, 60000);
    return IDOK;
}

// Accepted hand-overs give a real process handle, which the engine closes.
static BOOL HARNESS_ShellExecuteHook(SHELLEXECUTEINFOA *pInfo)
{
    {
        std::lock_guard<std::mutex> lock(mtxRecords);
        aHandedOver.push_back(pInfo->lpFile ? pInfo->lpFile : "");
    }
    if (bRefuseHandOver)
        return FALSE;
    DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(),
                    &pInfo->hProcess, 0, FALSE, DUPLICATE_SAME_ACCESS);
    return TRUE;
}

void HARNESS_InstallHooks()
{
    std::lock_guard<std::mutex> lock(mtxRecords);
    aBoxes.clear();
    aHandedOver.clear();
    bHoldBoxes = false;
    bRefuseHandOver = false;
    SetEvent(hBoxRelease);
    SYS_SetMessageBoxHook(HARNESS_BoxHook);
    SYS_SetShellExecuteHook(HARNESS_ShellExecuteHook);
}

void HARNESS_RemoveHooks()
{
    HARNESS_ReleaseBoxes();
    SYS_SetMessageBoxHook(NULL);
    SYS_SetShellExecuteHook(NULL);
}

std::vector<BoxRecord> HARNESS_Boxes()
{
    std::lock_guard<std::mutex> lock(mtxRecords);
    return aBoxes;
}

std::vector<std::string> HARNESS_HandedOver()
{
    std::lock_guard<std::mutex> lock(mtxRecords);
    return aHandedOver;
}

void HARNESS_HoldBoxes(bool bHold)
{
    if (bHold)
        ResetEvent(hBoxRelease);
    bHoldBoxes = bHold;
    if (!bHold)
        SetEvent(hBoxRelease);
}

void HARNESS_ReleaseBoxes()
{
    HARNESS_HoldBoxes(false);
}

void HARNESS_RefuseHandOver(bool bRefuse)
{
    bRefuseHandOver = bRefuse;
}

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
// window keeps it, end every loop with WM_QUIT.
static void HARNESS_CloseLeftovers(const std::atomic<bool> &bEnded)
{
    if (HARNESS_WaitUntil([&] { return bEnded.load(); }, 5000))
        return;
    ADD_FAILURE() << "the program was still running after its driver";
    HARNESS_ReleaseBoxes();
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

int HARNESS_RunProgram(const char *pszCmdLine, const std::function<void()> &pfnDriver)
{
    ListOptions  = loAtStart;
    hMainWnd     = NULL;
    hMainDlg     = NULL;
    hProgressDlg = NULL;
    std::string strCmdLine = pszCmdLine;
    int iResult = HARNESS_RunOnUiThread(
        [&] { return WinMain(GetModuleHandleA(NULL), NULL, &strCmdLine[0], SW_SHOWNORMAL); },
        pfnDriver);
    UnregisterClassA("KESRAN_MainWindow", GetModuleHandleA(NULL));
    return iResult;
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

HDROP HARNESS_MakeDrop(const std::vector<std::string> &astrFiles)
{
    std::string strNames;
    for (const auto &str : astrFiles)
        strNames.append(str.c_str(), str.size() + 1);
    strNames.push_back('\0');
    HGLOBAL hMem = GlobalAlloc(GHND, sizeof(DROPFILES) + strNames.size());
    DROPFILES *pDrop = (DROPFILES *)GlobalLock(hMem);
    pDrop->pFiles = sizeof(DROPFILES);
    pDrop->fWide  = FALSE;
    CopyMemory((char *)pDrop + sizeof(DROPFILES), strNames.data(), strNames.size());
    GlobalUnlock(hMem);
    return (HDROP)hMem;
}

// ---- files ----

std::string HARNESS_TempDir()
{
    char sz[MAX_PATH] = "";
    GetTempPathA(sizeof sz, sz);
    return sz;
}

static void HARNESS_RemoveTree(const std::string &strDir)
{
    WIN32_FIND_DATAA fd;
    HANDLE hFind = FindFirstFileA((strDir + "\\*").c_str(), &fd);
    if (hFind != INVALID_HANDLE_VALUE) {
        do {
            std::string strName = fd.cFileName;
            if (strName == "." || strName == "..")
                continue;
            std::string strPath = strDir + "\\" + strName;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                HARNESS_RemoveTree(strPath);
            else
                DeleteFileA(strPath.c_str());
        } while (FindNextFileA(hFind, &fd));
        FindClose(hFind);
    }
    RemoveDirectoryA(strDir.c_str());
}

TempTree::TempTree(const char *pszName)
{
    char szPid[16];
    wsprintfA(szPid, "%lu", GetCurrentProcessId());
    strRoot = HARNESS_TempDir() + "kesran-ui-" + pszName + "-" + szPid;
    HARNESS_RemoveTree(strRoot);
    CreateDirectoryA(strRoot.c_str(), NULL);
}

TempTree::~TempTree()
{
    // A listing leaves the current directory in the tree it listed.
    SetCurrentDirectoryA(HARNESS_TempDir().c_str());
    HARNESS_RemoveTree(strRoot);
}

std::string TempTree::File(const char *pszRelative, const std::string &strContent) const
{
    std::string strPath = strRoot + "\\" + pszRelative;
    HANDLE h = CreateFileA(strPath.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    EXPECT_NE(h, INVALID_HANDLE_VALUE) << strPath;
    DWORD dwWritten;
    WriteFile(h, strContent.data(), (DWORD)strContent.size(), &dwWritten, NULL);
    CloseHandle(h);
    return strPath;
}

std::string TempTree::Dir(const char *pszRelative) const
{
    std::string strPath = strRoot + "\\" + pszRelative;
    CreateDirectoryA(strPath.c_str(), NULL);
    return strPath;
}

std::string HARNESS_ReadFile(const std::string &strPath)
{
    std::string strOut;
    HANDLE h = CreateFileA(strPath.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return strOut;
    char ab[4096];
    DWORD dwRead;
    while (ReadFile(h, ab, sizeof ab, &dwRead, NULL) && dwRead)
        strOut.append(ab, dwRead);
    CloseHandle(h);
    return strOut;
}

// ---- the settings file ----

static const char szIniName[] = "Kesran.ini";

static std::string SETTINGS_Path()
{
    char szDir[MAX_PATH] = "";
    GetWindowsDirectoryA(szDir, sizeof szDir);
    return std::string(szDir) + "\\" + szIniName;
}

// The profile functions cache the file: flush before and after touching it.
static void SETTINGS_FlushCache()
{
    WritePrivateProfileStringA(NULL, NULL, NULL, szIniName);
}

static void SETTINGS_WriteRaw(const std::string &strText)
{
    HANDLE h = CreateFileA(SETTINGS_Path().c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    DWORD dwWritten;
    WriteFile(h, strText.data(), (DWORD)strText.size(), &dwWritten, NULL);
    CloseHandle(h);
}

SettingsFile::SettingsFile()
{
    SETTINGS_FlushCache();
    bHadFile = GetFileAttributesA(SETTINGS_Path().c_str()) != INVALID_FILE_ATTRIBUTES;
    if (bHadFile)
        strKept = HARNESS_ReadFile(SETTINGS_Path());
    DeleteFileA(SETTINGS_Path().c_str());
    SETTINGS_FlushCache();
}

SettingsFile::~SettingsFile()
{
    SETTINGS_FlushCache();
    DeleteFileA(SETTINGS_Path().c_str());
    if (bHadFile)
        SETTINGS_WriteRaw(strKept);
    SETTINGS_FlushCache();
}

void SettingsFile::Write(const std::string &strText)
{
    SETTINGS_FlushCache();
    SETTINGS_WriteRaw(strText);
    SETTINGS_FlushCache();
}

bool SettingsFile::Exists() const
{
    SETTINGS_FlushCache();
    return GetFileAttributesA(SETTINGS_Path().c_str()) != INVALID_FILE_ATTRIBUTES;
}

int SettingsFile::GetInt(const char *pszSection, const char *pszKey, int iDefault) const
{
    SETTINGS_FlushCache();
    return (int)GetPrivateProfileIntA(pszSection, pszKey, iDefault, szIniName);
}

std::string SettingsFile::GetString(const char *pszSection, const char *pszKey) const
{
    char sz[1024] = "";
    SETTINGS_FlushCache();
    GetPrivateProfileStringA(pszSection, pszKey, "<missing>", sz, sizeof sz, szIniName);
    return sz;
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
extern "C" void *pImpDialogBoxParamA __asm__(HARNESS_IMPORT(DialogBoxParamA, 20));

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

static INT_PTR WINAPI HARNESS_DialogBoxParamFails(HINSTANCE, LPCSTR, HWND, DLGPROC, LPARAM)
{
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return -1;
}

std::unique_ptr<ImportPatch> HARNESS_FailDialogBoxParam()
{
    return std::make_unique<ImportPatch>(&pImpDialogBoxParamA, (void *)HARNESS_DialogBoxParamFails);
}

std::unique_ptr<ImportPatch> HARNESS_FailCreateThread()
{
    return std::make_unique<ImportPatch>(&pImpCreateThread, (void *)HARNESS_CreateThreadFails);
}
