#include "settings/ini.h"
#include <shlwapi.h>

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

std::string INI_GetPathListWholeStringF(const char *pszKeyFormat, int iIndex)
{
    char szKey[256];
    wnsprintfA(szKey, sizeof szKey, pszKeyFormat, iIndex);
    return INI_GetWholeString(szPathListSection, szKey);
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

int INI_WritePathListInt(const char *pszKey, int iValue)
{
    return INI_WriteInt(szPathListSection, pszKey, iValue);
}
