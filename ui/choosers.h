// Folder and save-as choosers, dropped names and window geometry: small
// operations that know nothing of the dialog that uses them.
#pragma once
#include <windows.h>
#include <shellapi.h>

// Folder dialog opened on pszPath. 1 and the chosen folder's full path in
// pszResult (260 bytes); 0 when cancelled, pszResult untouched.
int DLG_BrowseFolder(HINSTANCE hInstance, HWND hOwner, const char *pszPath, char *pszResult);
int CALLBACK DLG_BrowseCallback(HWND hWnd, UINT uMsg, LPARAM lParam, LPARAM lpData);

// Save-as dialog starting from pszCurrent. Non-zero when a file was confirmed;
// pszResult (260 bytes) is written either way and means something only then.
BOOL DLG_SaveFileName(HINSTANCE hInstance, HWND hOwner, const char *pszCurrent, char *pszResult);

// The first name of a WM_DROPFILES drop into pszBuf (260 bytes); 1 when one
// was copied. The drop is released whenever it reached here.
int DROP_QueryFile(UINT uMsg, HDROP hDrop, LPARAM lParam, char *pszBuf);

void WND_SetClientSize(HWND hWnd, int cx, int cy, BOOL bRepaint);
void WND_MoveInScreen(HWND hWnd, int x, int y, BOOL bRepaint);
