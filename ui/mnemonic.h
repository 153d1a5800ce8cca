// Alt letters (mnemonics) of a dialog's labels: each label marks one letter
// with "&", and no two controls of one dialog mark the same. A label keeps
// the letter its string table gives while no control before it has taken
// it; otherwise it gets the first free letter of its own text, of a hint
// (an option's settings key, an archive type's name), then of A to Z and 0 to 9.
#pragma once
#include <windows.h>
#include <string>

// The letter a label's "&" marks, in upper case; 0 when it marks none.
WCHAR MNEM_Letter(const std::wstring &wsLabel);
// The label without its letter's mark: "(&X)" taken out, or the lone "&".
std::wstring MNEM_Strip(const std::wstring &wsLabel);
// The label marking a letter that wsTaken does not hold, which joins it; the
// label as it is when none is left.
std::wstring MNEM_Assign(const std::wstring &wsLabel, const char *pszHint, std::wstring *pwsTaken);
// The letters that the texts of hDlg's controls mark.
std::wstring MNEM_Taken(HWND hDlg);
