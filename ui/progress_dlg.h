// The progress dialog (resource 104): runs one listing on a worker thread.
// Run it modally owned by the main dialog, with the LISTRUN to run as the
// parameter; its result is the worker's exit code, LIST_Run's result (1
// written and shown, else 0). The dialog owns the run's windows and abort flag
// while it lives.
#pragma once
#include <windows.h>

INT_PTR CALLBACK ProgressDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

extern HWND hProgressDlg;   // the progress dialog of the running listing
