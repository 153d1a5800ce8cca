// The shell's start-up failures, in a program built without the dialog
// resources: none of them may leave the process waiting behind its hidden window.
#include <gtest/gtest.h>
#include "ui_harness.h"
#include "ui/shell.h"

TEST(ShellStartUp, MainDialogThatCannotBeCreatedEndsTheProgramWithZero)
{
    TS_InstallHooks(TS_SHELL_ACCEPT_WITH_PROCESS);
    int iExit = HARNESS_RunProgram("C:\\data", [] {});
    EXPECT_EQ(iExit, 0);
    EXPECT_EQ(hMainDlg, (HWND)NULL);
    // Read once the program has ended: the handle stays behind in hMainWnd.
    ASSERT_NE(hMainWnd, (HWND)NULL) << "no hidden window was made";
    EXPECT_FALSE(IsWindow(hMainWnd)) << "the hidden window is destroyed on the way out";
    EXPECT_TRUE(TS_Boxes().empty());
    TS_RemoveHooks();
}

TEST(ShellStartUp, ClassThatCannotBeRegisteredEndsTheProgramWithZero)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc   = DefWindowProcA;
    wc.hInstance     = GetModuleHandleA(NULL);
    wc.lpszClassName = "KESRAN_MainWindow";
    ASSERT_NE(RegisterClassA(&wc), 0);
    EXPECT_EQ(HARNESS_RunProgram("", [] {}), 0);
    EXPECT_EQ(hMainWnd, (HWND)NULL);
}
