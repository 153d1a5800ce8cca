// The interface's language: the dialogs and the texts the user reads come
// from the resources of one language, chosen once per process. Each
// language has its own resource file (ui/lang_*.rc) with every dialog and
// its string tables; a language is available when its resources are linked in.
#pragma once
#include <windows.h>
#include <string>

// The language of the user's interface when its resources are there (of
// any sublanguage), English otherwise.
LANGID LANG_Ui(HINSTANCE hInstance);

// String iId of the chosen language; empty when it has none.
std::wstring LANG_String(HINSTANCE hInstance, UINT uId);
// String iId as a printf format filled with the arguments: "%d" for an int,
// "%ls" for a wide string.
std::wstring LANG_Format(HINSTANCE hInstance, UINT uId, ...);

// Dialog iId of the chosen language, as CreateDialogParamW and
// DialogBoxParamW make it (null and -1 when it cannot be made).
HWND    LANG_CreateDialog(HINSTANCE hInstance, int iId, HWND hOwner, DLGPROC pfnProc, LPARAM lParam);
INT_PTR LANG_DialogBox(HINSTANCE hInstance, int iId, HWND hOwner, DLGPROC pfnProc, LPARAM lParam);
