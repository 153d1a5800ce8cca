// Helpers of the engine tests: real trees on disk, a listing run with the
// seams of engine/sys.h replaced, and its UM_COUNT deltas.
#pragma once
#include <windows.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "engine/list.h"
#include "engine/sys.h"

typedef struct TBOX {
    std::string sText;
    std::string sCaption;
    bool        bHasCaption;
    HWND        hOwner;
    UINT        uType;
} TBOX;

typedef struct TSHELL {
    std::string sFile;
    std::string sVerb;
    ULONG       fMask;
    int         nShow;
    HWND        hWnd;
    HANDLE      hProcess;    // what the hook handed back
} TSHELL;

// What one run did.
typedef struct TRUN {
    int                 iResult;
    std::string         sOutput;      // the output file's bytes after the run
    std::vector<LONG>   aDelta;       // UM_COUNT deltas in the order posted
    std::vector<TBOX>   aBox;
    std::vector<TSHELL> aShell;
} TRUN;

enum TSHELLMODE { T_SHELL_ACCEPT, T_SHELL_ACCEPT_WITH_PROCESS, T_SHELL_REFUSE };

inline TRUN *&T_CurrentRun() { static TRUN *p; return p; }
inline TSHELLMODE &T_ShellMode() { static TSHELLMODE m; return m; }

inline int T_MessageBoxHook(HWND hWnd, const char *pszText, const char *pszCaption, UINT uType)
{
    TBOX box = { pszText, pszCaption ? pszCaption : "", pszCaption != NULL, hWnd, uType };
    T_CurrentRun()->aBox.push_back(box);
    return IDOK;
}

inline BOOL T_ShellExecuteHook(SHELLEXECUTEINFOA *pInfo)
{
    pInfo->hProcess = NULL;
    if (T_ShellMode() == T_SHELL_ACCEPT_WITH_PROCESS)   // a real handle the caller must close
        DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &pInfo->hProcess,
                        0, FALSE, DUPLICATE_SAME_ACCESS);
    TSHELL call = { pInfo->lpFile ? pInfo->lpFile : "", pInfo->lpVerb ? pInfo->lpVerb : "",
                    pInfo->fMask, pInfo->nShow, pInfo->hwnd, pInfo->hProcess };
    T_CurrentRun()->aShell.push_back(call);
    return T_ShellMode() != T_SHELL_REFUSE;
}

inline std::string T_ReadFile(const std::string &sPath)
{
    std::string s;
    HANDLE h = CreateFileA(sPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                           OPEN_EXISTING, 0, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return s;
    char ach[65536];
    DWORD cb;
    while (ReadFile(h, ach, sizeof(ach), &cb, NULL) && cb > 0)
        s.append(ach, cb);
    CloseHandle(h);
    return s;
}

inline void T_WriteFile(const std::string &sPath, const std::string &sBytes)
{
    HANDLE h = CreateFileA(sPath.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << sPath;
    DWORD cb = 0;
    WriteFile(h, sBytes.data(), (DWORD)sBytes.size(), &cb, NULL);
    CloseHandle(h);
}

// Lines joined with the listing's line end, the last one included.
inline std::string T_Lines(const std::vector<std::string> &aLine)
{
    std::string s;
    for (const std::string &sLine : aLine)
        s += sLine + "\r\n";
    return s;
}

// A stored ZIP archive holding one empty file, "in.txt", dated 1980-01-01.
inline void T_WriteTinyZip(const std::string &sPath)
{
    static const unsigned char ab[] = {
        // local file header
        0x50, 0x4B, 0x03, 0x04, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x21, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x06, 0x00,
        0x00, 0x00, 'i', 'n', '.', 't', 'x', 't',
        // central directory header
        0x50, 0x4B, 0x01, 0x02, 0x14, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x21, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 'i', 'n', '.', 't', 'x', 't',
        // end of central directory: 1 entry, 52 bytes at offset 36
        0x50, 0x4B, 0x05, 0x06, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00,
        0x34, 0x00, 0x00, 0x00, 0x24, 0x00, 0x00, 0x00, 0x00, 0x00,
    };
    T_WriteFile(sPath, std::string((const char *)ab, sizeof(ab)));
}

// Creates the entries below sRoot: a name ending in "\" is a directory.
inline void T_MakeTree(const std::string &sRoot, const std::vector<std::string> &aEntry)
{
    CreateDirectoryA(sRoot.c_str(), NULL);
    for (const std::string &sEntry : aEntry) {
        std::string sPath = sRoot + "\\" + sEntry;
        if (sEntry.back() == '\\') {
            sPath.pop_back();
            ASSERT_TRUE(CreateDirectoryA(sPath.c_str(), NULL)) << sPath;
        } else {
            T_WriteFile(sPath, "x");
        }
    }
}

inline std::wstring T_Wide(const std::string &s)
{
    int cwch = MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, NULL, 0);
    std::wstring ws(cwch, L'\0');
    MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, &ws[0], cwch);
    ws.resize(cwch - 1);
    return ws;
}

// Removes a tree of any path length.
inline void T_RemoveTreeW(const std::wstring &wsPath)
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
                T_RemoveTreeW(wsChild);
            } else {
                SetFileAttributesW(wsChild.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(wsChild.c_str());
            }
        } while (FindNextFileW(h, &fd));
        FindClose(h);
    }
    RemoveDirectoryW(wsPath.c_str());
}

inline void T_RemoveTree(const std::string &sPath)
{
    T_RemoveTreeW(L"\\\\?\\" + T_Wide(sPath));
}

// A fresh directory of this test program's own under the temporary directory.
inline std::string T_MakeScratch(const char *pszName)
{
    char szTemp[MAX_PATH];
    GetTempPathA(sizeof(szTemp), szTemp);
    std::string s = std::string(szTemp) + pszName + "-" + std::to_string(GetCurrentProcessId());
    T_RemoveTree(s);
    CreateDirectoryA(s.c_str(), NULL);
    return s;
}

// A path in the build directory (KESRAN_BINARY_DIR, a Unix path), as Wine
// sees it through Z:.
inline std::string T_BuildPath(const std::string &sRelative)
{
    char szBuild[MAX_PATH] = "";
    GetEnvironmentVariableA("KESRAN_BINARY_DIR", szBuild, sizeof(szBuild));
    std::string s = std::string("Z:") + szBuild + "/" + sRelative;
    for (char &ch : s)
        if (ch == '/')
            ch = '\\';
    return s;
}

// A directory that tests/engine/fixtures.sh made.
inline std::string T_FixturePath(const char *pszName)
{
    return T_BuildPath(std::string("engine-fixtures/") + pszName);
}

inline LISTOPTIONS T_DefaultOptions()
{
    LISTOPTIONS opt = {};
    opt.FileView = 1;
    opt.DirView = 1;
    opt.Sort = 1;
    lstrcpynA(opt.PatternString, "*.c;*.cpp;*.h", sizeof(opt.PatternString));
    return opt;
}

// One LIST_Run on this thread, with a message-only window as the progress
// dialog; the deltas are drained once the run is over.
inline TRUN T_Run(const std::string &sPath, const std::string &sOutput, const LISTOPTIONS &opt,
                  TSHELLMODE mode = T_SHELL_ACCEPT)
{
    TRUN run = {};
    T_CurrentRun() = &run;
    T_ShellMode() = mode;
    SYS_SetMessageBoxHook(T_MessageBoxHook);
    SYS_SetShellExecuteHook(T_ShellExecuteHook);
    ListOptions = opt;
    lstrcpynA(szTargetPath, sPath.c_str(), sizeof(szTargetPath));
    lstrcpynA(szOutputPath, sOutput.c_str(), sizeof(szOutputPath));
    HWND hWnd = CreateWindowA("STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, NULL, NULL);
    hProgressDlg = hWnd;
    run.iResult = LIST_Run(hWnd, szTargetPath, szOutputPath);
    MSG msg;
    while (PeekMessageA(&msg, hWnd, UM_COUNT, UM_COUNT, PM_REMOVE)) {
        EXPECT_EQ(msg.lParam, 0);
        run.aDelta.push_back((LONG)(INT_PTR)msg.wParam);
    }
    hProgressDlg = NULL;
    DestroyWindow(hWnd);
    SYS_SetMessageBoxHook(NULL);
    SYS_SetShellExecuteHook(NULL);
    T_CurrentRun() = NULL;
    run.sOutput = T_ReadFile(sOutput);
    return run;
}

inline LONG T_Sum(const std::vector<LONG> &aDelta)
{
    LONG l = 0;
    for (LONG d : aDelta)
        l += d;
    return l;
}
