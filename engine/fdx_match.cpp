#include "engine/fdx.h"
#include <string>

// What is left of a pattern matches the end of a name: only stars, and at
// most the one dot of an empty extension.
static int FDX_MatchesEnd(const WCHAR *pszPattern)
{
    int cDots = 0;
    for (; *pszPattern; pszPattern++) {
        if (*pszPattern == L'.')
            cDots++;
        else if (*pszPattern != L'*')
            return 0;
    }
    return cDots <= 1;
}

// Both upper-cased already. A star takes the shortest run that lets the rest
// match, going back to the last star on a mismatch.
static int FDX_MatchesUpper(const WCHAR *pszName, const WCHAR *pszPattern)
{
    const WCHAR *pszStar = NULL, *pszResume = NULL;
    while (*pszName) {
        if (*pszPattern == L'*') {
            pszStar = ++pszPattern;
            pszResume = pszName;
        } else if (*pszPattern == L'?' || *pszPattern == *pszName) {
            pszPattern++;
            pszName++;
        } else if (pszStar) {
            pszPattern = pszStar;
            pszName = ++pszResume;
        } else {
            return 0;
        }
    }
    return FDX_MatchesEnd(pszPattern);
}

// Upper-cases cch characters into the buffer when they fit (the common case:
// a name of the find data, a pattern list of the settings), into ws otherwise.
static const WCHAR *FDX_Upper(const WCHAR *psz, WCHAR *pBuf, size_t cchBuf, std::wstring &ws)
{
    size_t cch = lstrlenW(psz);
    WCHAR *p = pBuf;
    if (cch >= cchBuf) {
        ws.assign(psz, cch);
        p = &ws[0];
    } else {
        CopyMemory(pBuf, psz, (cch + 1) * sizeof(WCHAR));
    }
    // ASCII, what most names are, without a call into the system's tables.
    size_t i = 0;
    for (; i < cch && p[i] < 0x80; i++)
        if (p[i] >= L'a' && p[i] <= L'z')
            p[i] = (WCHAR)(p[i] - (L'a' - L'A'));
    if (i < cch)
        CharUpperBuffW(p + i, (DWORD)(cch - i));
    return p;
}

int FDX_MatchesList(const WCHAR *pszName, const WCHAR *pszList)
{
    WCHAR achName[MAX_PATH + 1], achList[MAX_PATH + 1];
    std::wstring sNameLong, sListLong;
    const WCHAR *pName = FDX_Upper(pszName, achName, ARRAYSIZE(achName), sNameLong);
    WCHAR *pList = (WCHAR *)FDX_Upper(pszList, achList, ARRAYSIZE(achList), sListLong);
    // Each run is matched in place, its separator cut for the moment.
    for (WCHAR *pRun = pList;;) {
        WCHAR *pEnd = pRun;
        while (*pEnd && *pEnd != L';')
            pEnd++;
        WCHAR chEnd = *pEnd;
        *pEnd = L'\0';
        int bMatch = pEnd > pRun && FDX_MatchesUpper(pName, pRun);
        *pEnd = chEnd;
        if (bMatch)
            return 1;
        if (!chEnd)
            return 0;
        pRun = pEnd + 1;
    }
}
