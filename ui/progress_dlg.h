// The progress dialog (resource 104): runs one listing on a worker thread.
// Run it modally with DialogBoxParamA owned by the main dialog; its result is
// the worker's exit code, LIST_Run's result (1 written and shown, else 0).
#pragma once
#include <windows.h>

INT_PTR CALLBACK ProgressDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
