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

static std::wstring FDX_Upper(std::wstring s)
{
    if (!s.empty())
        CharUpperBuffW(&s[0], (DWORD)s.size());
    return s;
}

int FDX_MatchesList(const WCHAR *pszName, const WCHAR *pszList)
{
    const std::wstring sName = FDX_Upper(pszName);
    std::wstring sRun;
    for (const WCHAR *p = pszList;; p++) {
        if (*p != L';' && *p != L'\0') {
            sRun += *p;
            continue;
        }
        if (!sRun.empty() && FDX_MatchesUpper(sName.c_str(), FDX_Upper(sRun).c_str()))
            return 1;
        sRun.clear();
        if (*p == L'\0')
            return 0;
    }
}
