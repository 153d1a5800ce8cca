// The real kesran.exe as a process of its own, started with a quoted path and
// closed the three ways a user closes it.
#include <gtest/gtest.h>
#include "ui_harness.h"
#include "ui/resource.h"

// Each test launches the kesran.exe that sits beside the test binary as a separate process, drives
// its main dialog with window messages and then checks the exit code. A test constructs Program,
// waits in MainDialog for the window, asks it to close and waits in ExitCode. Program owns the
// process handles, and its destructor terminates a process that is still running, so a failed
// assertion leaves no copy behind.
static const char szQuotedPath[] = "\"C:\\Program Files\\kesran test\"";

static std::string ProgramPath()
{
    char sz[MAX_PATH] = "";
    GetModuleFileNameA(NULL, sz, sizeof sz);
    std::string str = sz;
    // With no backslash in the path, rfind gives npos and npos + 1 wraps to 0, which leaves the
    // bare file name.
    return str.substr(0, str.rfind('\\') + 1) + "kesran.exe";
}

struct FindData {
    DWORD dwProcessId;
    HWND  hFound;
};

static BOOL CALLBACK FindMainDialogProc(HWND hWnd, LPARAM lParam)
{
    FindData *p = (FindData *)lParam;
    DWORD dwProcessId = 0;
    GetWindowThreadProcessId(hWnd, &dwProcessId);
    char szClass[16] = "";
    GetClassNameA(hWnd, szClass, sizeof szClass);
    // "#32770" is the class of every standard dialog, so the process id is what tells two running
    // copies apart. TRUE continues the enumeration, FALSE ends it at the first match.
    if (dwProcessId != p->dwProcessId || lstrcmpA(szClass, "#32770") != 0 || !IsWindowVisible(hWnd))
        return TRUE;
    p->hFound = hWnd;
    return FALSE;
}

class Program {
public:
    explicit Program(const char *pszArguments) : Program(TS_Wide(pszArguments))
    {
    }

    explicit Program(const std::wstring &wsArguments)
    {
        std::wstring wsCmd = L"\"" + TS_Wide(ProgramPath()) + L"\" " + wsArguments;
        STARTUPINFOW si = {};
        si.cb = sizeof si;
        // CreateProcessW may write into its command line, hence the pointer into a modifiable
        // string.
        bStarted = CreateProcessW(NULL, &wsCmd[0], NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi) != 0;
    }

    ~Program()
    {
        // A timeout of 0 only polls whether the process has ended.
        if (bStarted && WaitForSingleObject(pi.hProcess, 0) != WAIT_OBJECT_0)
            TerminateProcess(pi.hProcess, 99);
        if (bStarted) {
            CloseHandle(pi.hThread);
            CloseHandle(pi.hProcess);
        }
    }

    // The main dialog once its posted set-up has collapsed it.
    HWND MainDialog()
    {
        FindData data = { pi.dwProcessId, NULL };
        HARNESS_WaitUntil([&] {
            // Cleared on each poll so that a window found earlier but since gone is not returned.
            data.hFound = NULL;
            EnumWindows(FindMainDialogProc, (LPARAM)&data);
            return data.hFound && HARNESS_ItemText(data.hFound, IDC_TOGGLE) == ">>";
        });
        return data.hFound;
    }

    // The exit code once the process has ended, or -1.
    int ExitCode() const
    {
        DWORD dwCode = (DWORD)-1;
        if (WaitForSingleObject(pi.hProcess, HARNESS_DEADLINE_MS) == WAIT_OBJECT_0)
            GetExitCodeProcess(pi.hProcess, &dwCode);
        return (int)dwCode;
    }

    bool bStarted = false;
    PROCESS_INFORMATION pi = {};
};

TEST(Program, EveryWayOutEndsTheProcessWithZeroAfterSaving)
{
    static const struct {
        const char *pszName;
        void (*pfnClose)(HWND hDlg);
    } aCase[] = {
        { "Exit button", [](HWND hDlg) {
              SendMessageA(GetDlgItem(hDlg, IDC_EXIT), BM_CLICK, 0, 0);
          } },
        { "close box", [](HWND hDlg) {
              PostMessageA(hDlg, WM_SYSCOMMAND, SC_CLOSE, 0);
          } },
        { "Alt+F4 in the path box", [](HWND hDlg) {
              // The key goes to the edit control inside the path box, where the focus would be
              // while typing.
              HARNESS_PostAltF4(FindWindowExA(GetDlgItem(hDlg, IDC_PATH), NULL, "Edit", NULL));
          } },
    };
    for (const auto &c : aCase) {
        SCOPED_TRACE(c.pszName);
        // Declared before program, so it is destroyed after the process has been dealt with.
        TsSettingsFile settings;
        Program program(szQuotedPath);
        ASSERT_TRUE(program.bStarted) << ProgramPath();
        HWND hDlg = program.MainDialog();
        ASSERT_TRUE(hDlg);
        EXPECT_EQ(HARNESS_ItemText(hDlg, IDC_PATH), szQuotedPath);
        SendMessageA(GetDlgItem(hDlg, IDC_SORT), BM_CLICK, 0, 0);
        c.pfnClose(hDlg);
        EXPECT_EQ(program.ExitCode(), 0);
        EXPECT_TRUE(settings.Exists());
        // The default of -1 makes a missing entry fail, as 0 is the value expected after the
        // click.
        EXPECT_EQ(settings.GetInt("CheckStatus", "Sort", -1), 0);
        EXPECT_EQ(settings.GetInt("PathList", "Num", -1), 0);
    }
}

TEST(Program, TwoCopiesRunSideBySide)
{
    TsSettingsFile settings;
    // Both start before either is waited for, so their lifetimes overlap.
    Program first(""), second("C:\\second");
    HWND hFirst = first.MainDialog(), hSecond = second.MainDialog();
    ASSERT_TRUE(hFirst && hSecond);
    EXPECT_NE(hFirst, hSecond);
    EXPECT_EQ(HARNESS_ItemText(hFirst, IDC_PATH), "");
    EXPECT_EQ(HARNESS_ItemText(hSecond, IDC_PATH), "C:\\second");
    PostMessageA(hFirst, WM_SYSCOMMAND, SC_CLOSE, 0);
    PostMessageA(hSecond, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(first.ExitCode(), 0);
    EXPECT_EQ(second.ExitCode(), 0);
}

// The wide command line reaches the path box whole, quotes kept.
TEST(Program, ArgumentOutsideCp932GoesIntoThePathBox)
{
    TsSettingsFile settings;
    // The emoji takes two UTF-16 units, so surrogate pairs are covered too.
    const std::wstring wsArgument = L"\"C:\\Café 한글\\😀\"";
    Program program(wsArgument);
    ASSERT_TRUE(program.bStarted) << ProgramPath();
    HWND hDlg = program.MainDialog();
    ASSERT_TRUE(hDlg);
    EXPECT_EQ(HARNESS_ItemTextW(hDlg, IDC_PATH), wsArgument);
    PostMessageA(hDlg, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(program.ExitCode(), 0);
}
