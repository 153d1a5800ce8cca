// The two places where the program reaches the user outside its own windows:
// message boxes and the hand-over to the default application. Tests replace
// them; null restores the system's own.
#pragma once
#include <windows.h>
#include <shellapi.h>

typedef int  (*PFN_SYS_MESSAGEBOX)(HWND hWnd, const WCHAR *pszText, const WCHAR *pszCaption, UINT uType);
typedef BOOL (*PFN_SYS_SHELLEXECUTEEX)(SHELLEXECUTEINFOW *pInfo);

int  SYS_MessageBoxW(HWND hWnd, const WCHAR *pszText, const WCHAR *pszCaption, UINT uType);
// The same for CP932 texts (the program's own literals); a null caption stays null.
int  SYS_MessageBox(HWND hWnd, const char *pszText, const char *pszCaption, UINT uType);
BOOL SYS_ShellExecuteEx(SHELLEXECUTEINFOW *pInfo);

void SYS_SetMessageBoxHook(PFN_SYS_MESSAGEBOX pfn);
void SYS_SetShellExecuteHook(PFN_SYS_SHELLEXECUTEEX pfn);
