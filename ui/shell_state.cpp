#include "ui/shell.h"

// Kept apart from the entry point so that the settings code and its tests can
// use the handles without pulling in the whole interface.
HINSTANCE hInst;
HWND      hMainWnd;
HWND      hMainDlg;
