// What the Windows tests of every subsystem share: files made, read and
// removed, the build and source directories, a stand-in progress dialog that
// collects UM_COUNT, the settings file kept aside, recording hooks for the
// message-box and hand-over seams of ui/sys.h, and timers a test can hold.
#pragma once
#include <windows.h>
#include <gtest/gtest.h>
#include <string>
#include "engine/list.h"
#include <vector>

// ---- files ----
std::string  TS_ReadFile(const std::string &strPath);   // empty when it cannot be read
bool         TS_WriteFile(const std::string &strPath, const std::string &strBytes);
// Lines joined with the listing's line end, the last one included.
std::string  TS_Lines(const std::vector<std::string> &aLine);
std::wstring TS_Wide(const std::string &str);
// Removes a tree of any path length, read-only files included.
void         TS_RemoveTree(const std::string &strPath);
std::string  TS_TempDir();   // the user's temporary directory, with backslash
// A fresh, empty directory of this test program's own below the temporary directory.
std::string  TS_MakeScratch(const char *pszName);

// A scratch directory that removes itself with its content.
class TsTempDir {
public:
    explicit TsTempDir(const char *pszName);
    ~TsTempDir();
    TsTempDir(const TsTempDir &) = delete;
    TsTempDir &operator=(const TsTempDir &) = delete;
    const std::string &Path() const { return strRoot; }
    std::string At(const std::string &strRelative) const;   // a path inside, nothing made
    std::string File(const std::string &strRelative, const std::string &strContent = "x") const;
    std::string Dir(const std::string &strRelative) const;
private:
    std::string strRoot;
};

// ---- the build ----
// A Unix path as Wine sees it through Z:.
std::string TS_WinPath(const std::string &strUnix);
// KESRAN_BINARY_DIR and KESRAN_SOURCE_DIR, or a path below them ('/' or '\').
std::string TS_BinaryDir(const std::string &strRelative = "");
std::string TS_SourceDir(const std::string &strRelative = "");

// ---- UM_COUNT ----
// A message-only window that stands in for the progress dialog while it lives.
class TsCountWindow {
public:
    TsCountWindow();
    ~TsCountWindow();
    TsCountWindow(const TsCountWindow &) = delete;
    TsCountWindow &operator=(const TsCountWindow &) = delete;
    HWND Handle() const { return hWnd; }
    // A run's count sink that posts each delta to this window as UM_COUNT.
    LISTSINK Sink() const;
    // The deltas posted since the last call, in order.
    std::vector<LONG> Take();
private:
    HWND hWnd;
};

// ---- the settings file ----
// Kesran.ini of the Windows directory: put aside on construction, the test's
// own state in between, the old file back on destruction.
class TsSettingsFile {
public:
    TsSettingsFile();
    ~TsSettingsFile();
    TsSettingsFile(const TsSettingsFile &) = delete;
    TsSettingsFile &operator=(const TsSettingsFile &) = delete;
    static std::string Path();
    // The profile functions cache the file: flush before and after touching it.
    static void FlushCache();
    static void Write(const std::string &strText);
    static bool Exists();
    static int  GetInt(const char *pszSection, const char *pszKey, int iDefault);
    static std::string GetString(const char *pszSection, const char *pszKey);   // "<missing>" if absent
    // The section as the profile functions see it, one "key=value\n" per key, in file order.
    static std::string Section(const char *pszSection);
    // A [PathList] section: strNum (the Num line, or nothing), then PATH0=P0
    // up to cPaths - 1.
    static std::string PathListText(const std::string &strNum, int cPaths);
private:
    bool        bHadFile;
    std::string strKept;
};

// A test that owns the settings file while it runs.
class TsSettingsTest : public ::testing::Test, protected TsSettingsFile {
};

// ---- message boxes and the hand-over ----
struct TS_BOX {
    HWND        hOwner;
    std::string sText;
    std::string sCaption;
    bool        bHasCaption;
    UINT        uType;
    std::wstring wsText;     // sText is its CP932 form
};

struct TS_SHELL {
    std::string sFile;
    std::string sVerb;
    ULONG       fMask;
    int         nShow;
    HWND        hWnd;
    HANDLE      hProcess;    // what the hook handed back
    std::wstring wsFile;     // sFile is its CP932 form
    std::string sParameters;
};

enum TS_SHELLMODE {
    TS_SHELL_ACCEPT,                // accepted, no process handle
    TS_SHELL_ACCEPT_WITH_PROCESS,   // accepted with a real handle the caller must close
    TS_SHELL_REFUSE,                // the system cannot open the file
    TS_SHELL_NO_ASSOCIATION         // no application for the file's ending; Notepad takes it
};

// Forgets what was recorded; boxes are answered IDOK, from any thread.
void TS_InstallHooks(TS_SHELLMODE mode);
void TS_RemoveHooks();
void TS_ForgetRecords();
void TS_HoldBoxes(bool bHold);   // while held, a box waits in the hook
void TS_AnswerYesNo(int iAnswer); // a box that asks yes or no gets iAnswer (IDNO until said, and after TS_InstallHooks)
std::vector<TS_BOX>      TS_Boxes();
std::vector<TS_SHELL>    TS_HandOvers();
std::vector<std::string> TS_HandedOverFiles();   // lpFile of each

// ---- timers ----
// Holds the timers of one thread (this one unless named) while it lives: every
// WM_TIMER that the thread's message loops take is dropped, so a window's state
// can be read before any tick has changed it. One hold at a time.
class TsTimerHold {
public:
    explicit TsTimerHold(DWORD dwThreadId = GetCurrentThreadId());
    ~TsTimerHold();
    TsTimerHold(const TsTimerHold &) = delete;
    TsTimerHold &operator=(const TsTimerHold &) = delete;
    LONG Held() const;   // the ticks dropped so far
    void Release();      // from any thread: the ticks that follow pass
private:
    HHOOK hHook;
};
