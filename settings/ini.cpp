#include "settings/ini.h"
#include <shlwapi.h>
#include "engine/text.h"

static const char szPathListSection[] = "PathList";

int INI_GetInt(const char *pszSection, const char *pszKey, int iDefault)
{
    return (int)GetPrivateProfileIntA(pszSection, pszKey, iDefault, SETTINGS_FILE);
}

// A value cut to the buffer may end in the first byte of a double-byte
// character; the profile functions cut by the system's code page, so its own
// lead-byte test is the one that fits here.
static void INI_DropHalfChar(char *psz)
{
    for (; *psz; psz++) {
        if (!IsDBCSLeadByte((BYTE)*psz))
            continue;
        if (psz[1] == '\0') {
            *psz = '\0';
            return;
        }
        psz++;
    }
}

// The buffer is cleared first: a value cut inside a double-byte character can
// leave the last byte unwritten.
int INI_GetString(const char *pszSection, const char *pszKey, char *pszBuf, DWORD dwSize,
                  const char *pszDefault)
{
    if (dwSize == 0)
        return 0;
    ZeroMemory(pszBuf, dwSize);
    GetPrivateProfileStringA(pszSection, pszKey, pszDefault, pszBuf, dwSize, SETTINGS_FILE);
    INI_DropHalfChar(pszBuf);
    return lstrlenA(pszBuf);
}

int INI_WriteString(const char *pszSection, const char *pszKey, const char *pszValue)
{
    return WritePrivateProfileStringA(pszSection, pszKey, pszValue, SETTINGS_FILE);
}

int INI_WriteInt(const char *pszSection, const char *pszKey, int iValue)
{
    char szValue[32];
    wsprintfA(szValue, "%d", iValue);
    return INI_WriteString(pszSection, pszKey, szValue);
}

int INI_GetPathListInt(const char *pszKey)
{
    return INI_GetInt(szPathListSection, pszKey, 0);
}

int INI_GetPathListString(const char *pszKey, char *pszBuf, DWORD dwSize)
{
    return INI_GetString(szPathListSection, pszKey, pszBuf, dwSize, "");
}

int INI_GetPathListStringF(const char *pszKeyFormat, int iIndex, char *pszBuf, DWORD dwSize)
{
    char szKey[256];
    wnsprintfA(szKey, sizeof szKey, pszKeyFormat, iIndex);
    return INI_GetPathListString(szKey, pszBuf, dwSize);
}

// The profile function gives size - 1 bytes when the value does not fit:
// grow the buffer until it does.
static std::string INI_GetWholeString(const char *pszSection, const char *pszKey)
{
    std::string s(1024, '\0');
    for (;;) {
        DWORD cb = GetPrivateProfileStringA(pszSection, pszKey, "", &s[0], (DWORD)s.size(), SETTINGS_FILE);
        if (cb + 1 < s.size()) {
            s.resize(cb);
            return s;
        }
        s.resize(s.size() * 2);
    }
}

static const char szUtf8Marker[] = "<UTF-8>";
static const int  cbMarker       = sizeof szUtf8Marker - 1;
static const int  cbPlainMax     = 259;
static const char szMissing[]    = "\x01";   // no value is a lone 01 byte

static bool INI_IsMarked(const std::string &s)
{
    return s.compare(0, cbMarker, szUtf8Marker) == 0;
}

static bool INI_KeepsAsIs(char ch)
{
    return ch > ' ' && ch < 0x7F && ch != '%';
}

static std::string INI_Encode(const std::wstring &ws)
{
    static const char szHex[] = "0123456789ABCDEF";
    std::string s = szUtf8Marker;
    for (char ch : TEXT_ToUtf8(ws)) {
        if (INI_KeepsAsIs(ch)) {
            s += ch;
            continue;
        }
        s += '%';
        s += szHex[(BYTE)ch >> 4];
        s += szHex[(BYTE)ch & 15];
    }
    return s;
}

static int INI_HexDigit(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    return -1;
}

// The text of a marked value; empty when a "%" lacks its two digits, when it
// escapes a NUL (which would end the text early: a path would name another
// folder) or the bytes are no UTF-8.
static std::wstring INI_Decode(const std::string &sValue)
{
    std::string sUtf8;
    for (size_t i = cbMarker; i < sValue.size(); i++) {
        if (sValue[i] != '%') {
            sUtf8 += sValue[i];
            continue;
        }
        int iHigh = i + 2 < sValue.size() ? INI_HexDigit(sValue[i + 1]) : -1;
        int iLow  = iHigh >= 0 ? INI_HexDigit(sValue[i + 2]) : -1;
        if (iLow < 0 || (iHigh == 0 && iLow == 0))
            return std::wstring();
        sUtf8 += (char)(iHigh * 16 + iLow);
        i += 2;
    }
    if (sUtf8.empty()
        || !MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, sUtf8.data(), (int)sUtf8.size(), NULL, 0))
        return std::wstring();
    return TEXT_FromUtf8(sUtf8.data(), (int)sUtf8.size());
}

static std::string INI_ValueOf(const std::wstring &ws)
{
    BOOL bLost = FALSE;
    std::string s = TEXT_ToCp932(ws, &bLost);
    if (bLost || s.size() > (size_t)cbPlainMax || INI_IsMarked(s))
        return INI_Encode(ws);
    return s;
}

int INI_GetText(const char *pszSection, const char *pszKey, std::wstring *pws)
{
    char szValue[cbPlainMax + 1];
    INI_GetString(pszSection, pszKey, szValue, sizeof szValue, szMissing);
    std::string sValue = szValue;
    if (sValue == szMissing)
        return 0;
    if (INI_IsMarked(sValue))
        *pws = INI_Decode(INI_GetWholeString(pszSection, pszKey));
    else
        *pws = TEXT_FromCp932(sValue.c_str());
    return 1;
}

int INI_WriteText(const char *pszSection, const char *pszKey, const std::wstring &ws)
{
    return INI_WriteString(pszSection, pszKey, INI_ValueOf(ws).c_str());
}

std::wstring INI_GetPathListTextF(const char *pszKeyFormat, int iIndex)
{
    char szKey[256];
    wnsprintfA(szKey, sizeof szKey, pszKeyFormat, iIndex);
    std::wstring ws;
    INI_GetText(szPathListSection, szKey, &ws);
    return ws;
}

int INI_WritePathListString(const char *pszKey, const char *pszValue)
{
    return INI_WriteString(szPathListSection, pszKey, pszValue);
}

int INI_WritePathListStringF(const char *pszKeyFormat, int iIndex, const char *pszValue)
{
    char szKey[256];
    wnsprintfA(szKey, sizeof szKey, pszKeyFormat, iIndex);
    return INI_WritePathListString(szKey, pszValue);
}

int INI_WritePathListTextF(const char *pszKeyFormat, int iIndex, const std::wstring &ws)
{
    char szKey[256];
    wnsprintfA(szKey, sizeof szKey, pszKeyFormat, iIndex);
    return INI_WriteText(szPathListSection, szKey, ws);
}

int INI_WritePathListInt(const char *pszKey, int iValue)
{
    return INI_WriteInt(szPathListSection, pszKey, iValue);
}
