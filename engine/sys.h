// The two places where the program reaches the user outside its own windows:
// message boxes and the hand-over to the default application. Tests and the
// console companion replace them; null restores the system's own.
#pragma once
#include <windows.h>
#include <shellapi.h>

typedef int  (*PFN_SYS_MESSAGEBOX)(HWND hWnd, const char *pszText, const char *pszCaption, UINT uType);
typedef BOOL (*PFN_SYS_SHELLEXECUTEEX)(SHELLEXECUTEINFOA *pInfo);

int  SYS_MessageBox(HWND hWnd, const char *pszText, const char *pszCaption, UINT uType);
BOOL SYS_ShellExecuteEx(SHELLEXECUTEINFOA *pInfo);

void SYS_SetMessageBoxHook(PFN_SYS_MESSAGEBOX pfn);
void SYS_SetShellExecuteHook(PFN_SYS_SHELLEXECUTEEX pfn);
