#include "ui/shell.h"

// Kept apart from the entry point so that the dialogs' tests can use the
// handles without pulling in wWinMain.
HINSTANCE hInst;
HWND      hMainWnd;
HWND      hMainDlg;
