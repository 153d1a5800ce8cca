// Folder and save-as choosers, dropped names and window geometry: small
// operations that know nothing of the dialog that uses them. Paths are whole,
// of any length the system allows.
#pragma once
#include <windows.h>
#include <shellapi.h>
#include <string>
#include <vector>

// Folder dialog opened on pszPath: the system's item chooser, where a path
// can be typed, or the folder tree where the system has no such chooser. 1
// and the chosen folder's full path in *pwsResult; 0 when cancelled,
// *pwsResult untouched.
int DLG_BrowseFolder(HINSTANCE hInstance, HWND hOwner, const WCHAR *pszPath, std::wstring *pwsResult);
int CALLBACK DLG_BrowseCallback(HWND hWnd, UINT uMsg, LPARAM lParam, LPARAM lpData);

// Save-as dialog for a listing of format iFormat (LIST_FORMAT_*), starting
// from pszCurrent (may be null): it offers the format's files and all files,
// gives a name without ending the format's, and asks before an existing file
// is replaced. Non-zero when a file was confirmed; *pwsResult is written
// either way and means something only then.
BOOL DLG_SaveFileName(HINSTANCE hInstance, HWND hOwner, const WCHAR *pszCurrent, int iFormat,
                      std::wstring *pwsResult);

// Open dialog for a stored JSON listing, starting from pszCurrent (may be
// null or empty): it offers JSON files and all files, and takes only a file
// that exists. 1 and the chosen file's full path in *pwsResult; 0 when
// cancelled, *pwsResult untouched.
int DLG_OpenListing(HINSTANCE hInstance, HWND hOwner, const WCHAR *pszCurrent, std::wstring *pwsResult);

// The first name of a WM_DROPFILES drop into *pwsName; 1 when there was one,
// else 0 with *pwsName untouched. The drop is released whenever it reached here.
int DROP_QueryFile(UINT uMsg, HDROP hDrop, LPARAM lParam, std::wstring *pwsName);
// Every name of a WM_DROPFILES drop, in the drop's order, into *pawsName;
// their number. The drop is released whenever it reached here.
int DROP_QueryFiles(UINT uMsg, HDROP hDrop, std::vector<std::wstring> *pawsName);

void WND_SetClientSize(HWND hWnd, int cx, int cy, BOOL bRepaint);
void WND_MoveInScreen(HWND hWnd, int x, int y, BOOL bRepaint);
// Moves hWnd the least that puts it wholly on the work area of the monitor
// that shows the most of it.
void WND_MoveOnWorkArea(HWND hWnd);
// Centres hWnd over hOver, inside the work area of hOver's monitor.
void WND_CenterOver(HWND hWnd, HWND hOver);
