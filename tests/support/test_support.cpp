#include "test_support.h"
#include <stdlib.h>
#include <atomic>
#include <mutex>
#include "engine/list.h"
#include "ui/progress_dlg.h"
#include "ui/sys.h"
#include "engine/text.h"

// ---- files ----

std::string TS_ReadFile(const std::string &strPath)
{
    std::string str;
    HANDLE h = CreateFileA(strPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                           OPEN_EXISTING, 0, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return str;
    char ach[65536];
    DWORD cb;
    while (ReadFile(h, ach, sizeof(ach), &cb, NULL) && cb > 0)
        str.append(ach, cb);
    CloseHandle(h);
    return str;
}

bool TS_WriteFile(const std::string &strPath, const std::string &strBytes)
{
    HANDLE h = CreateFileA(strPath.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    if (h == INVALID_HANDLE_VALUE) {
        ADD_FAILURE() << "cannot write " << strPath;
        return false;
    }
    DWORD cb = 0;
    BOOL bOk = WriteFile(h, strBytes.data(), (DWORD)strBytes.size(), &cb, NULL) && cb == strBytes.size();
    CloseHandle(h);
    EXPECT_TRUE(bOk) << strPath;
    return bOk;
}

std::string TS_Lines(const std::vector<std::string> &aLine)
{
    std::string str;
    for (const std::string &strLine : aLine)
        str += strLine + "\r\n";
    return str;
}

std::wstring TS_Wide(const std::string &str)
{
    int cwch = MultiByteToWideChar(CP_ACP, 0, str.c_str(), -1, NULL, 0);
    std::wstring ws(cwch, L'\0');
    MultiByteToWideChar(CP_ACP, 0, str.c_str(), -1, &ws[0], cwch);
    ws.resize(cwch - 1);
    return ws;
}

static void TS_RemoveTreeW(const std::wstring &wsPath)
{
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((wsPath + L"\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::wstring wsName = fd.cFileName;
            if (wsName == L"." || wsName == L"..")
                continue;
            std::wstring wsChild = wsPath + L"\\" + wsName;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                TS_RemoveTreeW(wsChild);
            } else {
                SetFileAttributesW(wsChild.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(wsChild.c_str());
            }
        } while (FindNextFileW(h, &fd));
        FindClose(h);
    }
    RemoveDirectoryW(wsPath.c_str());
}

void TS_RemoveTree(const std::string &strPath)
{
    TS_RemoveTreeW(L"\\\\?\\" + TS_Wide(strPath));
}

std::string TS_TempDir()
{
    char sz[MAX_PATH] = "";
    GetTempPathA(sizeof(sz), sz);
    return sz;
}

std::string TS_MakeScratch(const char *pszName)
{
    std::string str = TS_TempDir() + "kesran-" + pszName + "-" + std::to_string(GetCurrentProcessId());
    TS_RemoveTree(str);
    CreateDirectoryA(str.c_str(), NULL);
    return str;
}

TsTempDir::TsTempDir(const char *pszName) : strRoot(TS_MakeScratch(pszName))
{
}

TsTempDir::~TsTempDir()
{
    // A listing leaves the current directory in the tree it listed, which
    // could then not be removed.
    char szCurrent[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof(szCurrent), szCurrent);
    std::string strCurrent = szCurrent;
    if (strCurrent.size() >= strRoot.size()
        && lstrcmpiA(strCurrent.substr(0, strRoot.size()).c_str(), strRoot.c_str()) == 0)
        SetCurrentDirectoryA(TS_TempDir().c_str());
    TS_RemoveTree(strRoot);
}

std::string TsTempDir::At(const std::string &strRelative) const
{
    return strRoot + "\\" + strRelative;
}

std::string TsTempDir::File(const std::string &strRelative, const std::string &strContent) const
{
    std::string strPath = At(strRelative);
    TS_WriteFile(strPath, strContent);
    return strPath;
}

std::string TsTempDir::Dir(const std::string &strRelative) const
{
    std::string strPath = At(strRelative);
    CreateDirectoryA(strPath.c_str(), NULL);
    return strPath;
}

// ---- the build ----

std::string TS_WinPath(const std::string &strUnix)
{
    std::string str = "Z:" + strUnix;
    for (char &ch : str)
        if (ch == '/')
            ch = '\\';
    return str;
}

static std::string TS_EnvDir(const char *pszVariable, const std::string &strRelative)
{
    const char *psz = getenv(pszVariable);
    std::string str = psz ? TS_WinPath(psz) : std::string(".");
    if (strRelative.empty())
        return str;
    str += "\\" + strRelative;
    for (char &ch : str)
        if (ch == '/')
            ch = '\\';
    return str;
}

std::string TS_BinaryDir(const std::string &strRelative)
{
    return TS_EnvDir("KESRAN_BINARY_DIR", strRelative);
}

std::string TS_SourceDir(const std::string &strRelative)
{
    return TS_EnvDir("KESRAN_SOURCE_DIR", strRelative);
}

// ---- UM_COUNT ----

TsCountWindow::TsCountWindow()
{
    hWnd = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, NULL, NULL);
}

TsCountWindow::~TsCountWindow()
{
    DestroyWindow(hWnd);
}

static void TS_PostCount(void *pCtx, LONG lDelta)
{
    PostMessageA((HWND)pCtx, UM_COUNT, (WPARAM)(INT_PTR)lDelta, 0);
}

LISTSINK TsCountWindow::Sink() const
{
    return LISTSINK{ hWnd, TS_PostCount, NULL, NULL };
}

std::vector<LONG> TsCountWindow::Take()
{
    std::vector<LONG> aDelta;
    MSG msg;
    while (PeekMessageA(&msg, hWnd, UM_COUNT, UM_COUNT, PM_REMOVE)) {
        EXPECT_EQ(msg.lParam, 0);
        aDelta.push_back((LONG)(INT_PTR)msg.wParam);
    }
    return aDelta;
}

// ---- the settings file ----

static const char szIniName[] = "Kesran.ini";

std::string TsSettingsFile::Path()
{
    char szDir[MAX_PATH] = "";
    GetWindowsDirectoryA(szDir, sizeof(szDir));
    return std::string(szDir) + "\\" + szIniName;
}

void TsSettingsFile::FlushCache()
{
    WritePrivateProfileStringA(NULL, NULL, NULL, szIniName);
}

TsSettingsFile::TsSettingsFile()
{
    FlushCache();
    bHadFile = GetFileAttributesA(Path().c_str()) != INVALID_FILE_ATTRIBUTES;
    if (bHadFile)
        strKept = TS_ReadFile(Path());
    DeleteFileA(Path().c_str());
    FlushCache();
}

TsSettingsFile::~TsSettingsFile()
{
    FlushCache();
    DeleteFileA(Path().c_str());
    if (bHadFile)
        TS_WriteFile(Path(), strKept);
    FlushCache();
}

void TsSettingsFile::Write(const std::string &strText)
{
    FlushCache();
    TS_WriteFile(Path(), strText);
    FlushCache();
}

bool TsSettingsFile::Exists()
{
    FlushCache();
    return GetFileAttributesA(Path().c_str()) != INVALID_FILE_ATTRIBUTES;
}

int TsSettingsFile::GetInt(const char *pszSection, const char *pszKey, int iDefault)
{
    FlushCache();
    return (int)GetPrivateProfileIntA(pszSection, pszKey, iDefault, szIniName);
}

std::string TsSettingsFile::GetString(const char *pszSection, const char *pszKey)
{
    char sz[1024] = "";
    FlushCache();
    GetPrivateProfileStringA(pszSection, pszKey, "<missing>", sz, sizeof(sz), szIniName);
    return sz;
}

std::string TsSettingsFile::Section(const char *pszSection)
{
    std::vector<char> ach(65536);
    DWORD cch = GetPrivateProfileSectionA(pszSection, ach.data(), (DWORD)ach.size(), szIniName);
    std::string str;
    for (DWORD i = 0; i < cch; i++)
        str += ach[i] ? ach[i] : '\n';
    return str;
}

std::string TsSettingsFile::PathListText(const std::string &strNum, int cPaths)
{
    std::string str = "[PathList]\r\n" + strNum;
    for (int i = 0; i < cPaths; i++)
        str += "PATH" + std::to_string(i) + "=P" + std::to_string(i) + "\r\n";
    return str;
}

// ---- message boxes and the hand-over ----

static std::mutex               mtxRecords;
static std::vector<TS_BOX>      aBoxes;
static std::vector<TS_SHELL>    aHandOvers;
static std::atomic<int>         iShellMode{TS_SHELL_ACCEPT};
static std::atomic<bool>        bHoldBoxes{false};
static HANDLE                   hBoxRelease = CreateEventA(NULL, TRUE, TRUE, NULL);
static std::atomic<int>         iYesNoAnswer{ IDNO };

static std::string TS_Cp932(const WCHAR *pwsz)
{
    return pwsz ? TEXT_ToCp932(pwsz) : std::string();
}

static int TS_MessageBoxHook(HWND hWnd, const WCHAR *pszText, const WCHAR *pszCaption, UINT uType)
{
    {
        std::lock_guard<std::mutex> lock(mtxRecords);
        aBoxes.push_back({ hWnd, TS_Cp932(pszText), TS_Cp932(pszCaption), pszCaption != NULL, uType,
                           pszText ? pszText : L"" });
    }
    if (bHoldBoxes)
        WaitForSingleObject(hBoxRelease, 60000);
    return (uType & MB_TYPEMASK) == MB_YESNO ? (int)iYesNoAnswer : IDOK;
}

void TS_AnswerYesNo(int iAnswer)
{
    iYesNoAnswer = iAnswer;
}

static BOOL TS_ShellExecuteHook(SHELLEXECUTEINFOW *pInfo)
{
    int iMode = iShellMode;
    pInfo->hProcess = NULL;
    if (iMode == TS_SHELL_ACCEPT_WITH_PROCESS)
        DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &pInfo->hProcess,
                        0, FALSE, DUPLICATE_SAME_ACCESS);
    std::lock_guard<std::mutex> lock(mtxRecords);
    aHandOvers.push_back({ TS_Cp932(pInfo->lpFile), TS_Cp932(pInfo->lpVerb), pInfo->fMask, pInfo->nShow,
                           pInfo->hwnd, pInfo->hProcess, pInfo->lpFile ? pInfo->lpFile : L"",
                           TS_Cp932(pInfo->lpParameters) });
    if (iMode == TS_SHELL_NO_ASSOCIATION && lstrcmpiW(pInfo->lpFile, L"notepad.exe") != 0) {
        SetLastError(ERROR_NO_ASSOCIATION);
        return FALSE;
    }
    return iMode != TS_SHELL_REFUSE;
}

void TS_ForgetRecords()
{
    std::lock_guard<std::mutex> lock(mtxRecords);
    aBoxes.clear();
    aHandOvers.clear();
}

void TS_InstallHooks(TS_SHELLMODE mode)
{
    TS_ForgetRecords();
    iShellMode = mode;
    bHoldBoxes = false;
    iYesNoAnswer = IDNO;
    SetEvent(hBoxRelease);
    SYS_SetMessageBoxHook(TS_MessageBoxHook);
    SYS_SetShellExecuteHook(TS_ShellExecuteHook);
}

void TS_RemoveHooks()
{
    TS_HoldBoxes(false);
    SYS_SetMessageBoxHook(NULL);
    SYS_SetShellExecuteHook(NULL);
}

void TS_HoldBoxes(bool bHold)
{
    if (bHold)
        ResetEvent(hBoxRelease);
    bHoldBoxes = bHold;
    if (!bHold)
        SetEvent(hBoxRelease);
}

std::vector<TS_BOX> TS_Boxes()
{
    std::lock_guard<std::mutex> lock(mtxRecords);
    return aBoxes;
}

std::vector<TS_SHELL> TS_HandOvers()
{
    std::lock_guard<std::mutex> lock(mtxRecords);
    return aHandOvers;
}

std::vector<std::string> TS_HandedOverFiles()
{
    std::vector<std::string> aFile;
    for (const TS_SHELL &shell : TS_HandOvers())
        aFile.push_back(shell.sFile);
    return aFile;
}

// ---- timers ----

static std::atomic<bool> bTimersHeld{false};
static std::atomic<LONG> cHeldTicks{0};

// Sees each message as a loop of the held thread takes it from its queue; a
// tick turned into WM_NULL reaches no window.
static LRESULT CALLBACK TS_TimerHoldHook(int iCode, WPARAM wParam, LPARAM lParam)
{
    MSG *pMsg = (MSG *)lParam;
    if (iCode == HC_ACTION && wParam == PM_REMOVE && pMsg->message == WM_TIMER && bTimersHeld) {
        pMsg->message = WM_NULL;
        ++cHeldTicks;
    }
    return CallNextHookEx(NULL, iCode, wParam, lParam);
}

TsTimerHold::TsTimerHold(DWORD dwThreadId)
{
    EXPECT_FALSE(bTimersHeld) << "timers are held already";
    cHeldTicks  = 0;
    bTimersHeld = true;
    hHook = SetWindowsHookExA(WH_GETMESSAGE, TS_TimerHoldHook, NULL, dwThreadId);
    EXPECT_TRUE(hHook != NULL) << "no hook on thread " << dwThreadId;
}

TsTimerHold::~TsTimerHold()
{
    Release();
    if (hHook)
        UnhookWindowsHookEx(hHook);
}

LONG TsTimerHold::Held() const
{
    return cHeldTicks;
}

void TsTimerHold::Release()
{
    bTimersHeld = false;
}
