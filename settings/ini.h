// Access to the settings file. Every read and write of it goes through here.
#pragma once
#include <windows.h>
#include <string>

// A bare name: the profile functions keep it in the Windows directory, where
// the files of earlier installations already are, whatever the current directory.
#define SETTINGS_FILE "Kesran.ini"

int INI_GetInt(const char *pszSection, const char *pszKey, int iDefault);
// One value into the buffer, cut to at most dwSize - 1 bytes and never inside a
// double-byte character; bytes copied, without the NUL. The default must not
// lie in the buffer, which is cleared first.
int INI_GetString(const char *pszSection, const char *pszKey, char *pszBuf, DWORD dwSize,
                  const char *pszDefault);
int INI_WriteString(const char *pszSection, const char *pszKey, const char *pszValue);
int INI_WriteInt(const char *pszSection, const char *pszKey, int iValue);

// Texts of any characters and length. One that CP932 holds within the classic
// 259 bytes is written as CP932, as ever; any other as the marker "<UTF-8>"
// and its UTF-8 bytes, each byte outside printable ASCII (and "%") as "%XX".
// No Windows path or pattern begins with "<", so a reader that knows only
// CP932 values takes a marked one for nothing it has.
// Reading: 0 when the key is missing (*pws untouched); else a plain value cut
// to 259 bytes, a marked one whole, and an empty text for a marked value that
// is broken (a "%" without two digits, an escaped NUL, bytes that are no UTF-8).
int INI_GetText(const char *pszSection, const char *pszKey, std::wstring *pws);
int INI_WriteText(const char *pszSection, const char *pszKey, const std::wstring &ws);

// Section "PathList"; readers default to 0 and the empty string. The F forms
// build the key from a format with one integer conversion ("PATH%d").
int INI_GetPathListInt(const char *pszKey);
int INI_GetPathListString(const char *pszKey, char *pszBuf, DWORD dwSize);
int INI_GetPathListStringF(const char *pszKeyFormat, int iIndex, char *pszBuf, DWORD dwSize);
// A text as INI_GetText reads it; empty when the key is missing.
std::wstring INI_GetPathListTextF(const char *pszKeyFormat, int iIndex);
int INI_WritePathListString(const char *pszKey, const char *pszValue);
int INI_WritePathListStringF(const char *pszKeyFormat, int iIndex, const char *pszValue);
int INI_WritePathListTextF(const char *pszKeyFormat, int iIndex, const std::wstring &ws);
int INI_WritePathListInt(const char *pszKey, int iValue);
