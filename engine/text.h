// Text at the program's edges: inside, names and paths are UTF-16; they become
// CP932 (the program's literals, the settings file, the classic listing) or
// UTF-8 only where they leave.
#pragma once
#include <windows.h>
#include <string>

// CP932 bytes to UTF-16 (pch: cb bytes, or up to a NUL when cb is -1). A lead
// byte that no trail byte follows becomes U+FFFD, the next byte its own.
std::wstring TEXT_FromCp932(const char *pch, int cb = -1);
std::wstring TEXT_FromUtf8(const char *pch, int cb = -1);

// UTF-16 to CP932 as the system's default conversion writes it: a character
// that CP932 lacks becomes a look-alike or "?". pbLost, when given, tells
// whether anything was changed so.
std::string  TEXT_ToCp932(const WCHAR *pwch, int cwch = -1, BOOL *pbLost = NULL);
inline std::string TEXT_ToCp932(const std::wstring &ws, BOOL *pbLost = NULL)
{
    return TEXT_ToCp932(ws.data(), (int)ws.size(), pbLost);
}
// Appends the UTF-8 form of cwch characters to s.
void         TEXT_AppendUtf8(std::string &s, const WCHAR *pwch, int cwch);
std::string  TEXT_ToUtf8(const std::wstring &ws);

// The longest head of a CP932 text within cbMax bytes that splits no
// double-byte character (the readers' lead-byte test, the one the program has).
size_t       TEXT_Cp932Head(const std::string &s, size_t cbMax);

// A pattern list into a field of cwchField characters (NUL included): a list
// that CP932 holds is kept to cbMax bytes of CP932, as the classic field was,
// never half a double-byte character; any other to cwchField - 1 characters,
// never half a surrogate pair. 1 when the list was kept whole.
int          TEXT_CopyList(WCHAR *pszField, size_t cwchField, const std::wstring &ws, size_t cbMax);

// Appends the decimal digits of qwValue, at least iMinDigits of them.
void         TEXT_AppendDecimal(std::string &s, ULONGLONG qwValue, int iMinDigits = 1);

// The text forms show a name (or a path) that holds a control character
// (U+0000 to U+001F, U+007F: a line break would begin a forged line, a tab a
// column) between double quotes, C style: \t, \n, \r, any other as \xHH,
// and '"' and '\' after a backslash; so is one that begins with '"', which
// would be taken for such a name. Other names are written as they are.
int          TEXT_NeedsQuoting(const WCHAR *pwch, int cwch);
int          TEXT_BytesNeedQuoting(const char *pch, int cb);
std::wstring TEXT_Quoted(const WCHAR *pwch, int cwch);
// The text as the text forms show it: quoted when it needs it.
std::wstring TEXT_Shown(const std::wstring &ws);
