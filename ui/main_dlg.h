// The main dialog (resource 101), modeless, created by the shell.
#pragma once
#include <windows.h>
#include "engine/list.h"

// The dialog's run: its options, output format, path and output, handed to
// the progress dialog on Execute.
extern LISTRUN MainRun;

INT_PTR CALLBACK MainDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
