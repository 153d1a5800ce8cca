// The interface's language: the texts the user reads come from one
// language's string table (ui/lang_*.rc), chosen once per process. The
// dialogs are the same in every language (ui/dialogs.rc, or built at run
// time): a language gives their font, captions and texts. A string that a
// language lacks is taken from the English table.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

#define LANG_FALLBACK MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)

// The language of the user's interface when its string table is there (of
// any sublanguage), English otherwise.
LANGID LANG_Ui(HINSTANCE hInstance);

// String uId of the chosen language, or of English when it has none; empty
// when neither has it.
std::wstring LANG_String(HINSTANCE hInstance, UINT uId);
// String uId of one language's own table; empty when it has none.
std::wstring LANG_StringOf(HINSTANCE hInstance, LANGID wLanguage, UINT uId);
// String uId as a printf format filled with the arguments: "%d" for an int,
// "%ls" for a wide string.
std::wstring LANG_Format(HINSTANCE hInstance, UINT uId, ...);

// Dialog iId in the chosen language, as CreateDialogParamW and
// DialogBoxParamW make it (null and -1 when it cannot be made).
HWND    LANG_CreateDialog(HINSTANCE hInstance, int iId, HWND hOwner, DLGPROC pfnProc, LPARAM lParam);
INT_PTR LANG_DialogBox(HINSTANCE hInstance, int iId, HWND hOwner, DLGPROC pfnProc, LPARAM lParam);
// A template of dialog iId without controls, for a dialog that makes its
// own: the style, the language's font and the caption LANG_TEXT_OF(iId, 0).
std::vector<BYTE> LANG_EmptyTemplate(HINSTANCE hInstance, int iId, DWORD dwStyle);
