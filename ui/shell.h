// The application shell: entry point, hidden main window, message loop.
#pragma once
#include <windows.h>

extern HINSTANCE hInst;
extern HWND      hMainWnd;   // the hidden main window; destroying it ends the program
extern HWND      hMainDlg;   // the main dialog

LRESULT CALLBACK MainWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
