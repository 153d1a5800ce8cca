#include "archive/arcdll.h"
#include <shlwapi.h>
#include <string>
#include <vector>
#include "archive/reader_util.h"

static char STR_FoldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
}

// Every ending of the table starts with ".", which is never the second byte
// of a CP932 character, so ASCII folding compares as lstrcmpiA would.
int STR_EndsWithNoCase(const char *pszText, const char *pszEnding)
{
    int cchText = lstrlenA(pszText);
    int cchEnding = lstrlenA(pszEnding);
    if (cchText < cchEnding)
        return 0;
    const char *pszTail = pszText + (cchText - cchEnding);
    for (int i = 0; i < cchEnding; i++) {
        if (STR_FoldAscii(pszTail[i]) != STR_FoldAscii(pszEnding[i]))
            return 0;
    }
    return 1;
}

int ARCDLL_MatchExtList(const char *pszName, const char *pszExtList)
{
    char szWork[512];
    lstrcpynA(szWork, pszExtList, sizeof(szWork));
    char *pszPiece = szWork;
    for (;;) {
        char *pszEnd = pszPiece;
        while (*pszEnd && *pszEnd != ';')
            pszEnd++;
        BOOL bLast = (*pszEnd == '\0');
        *pszEnd = '\0';
        if (*pszPiece && STR_EndsWithNoCase(pszName, pszPiece))
            return 1;
        if (bLast)
            return 0;
        pszPiece = pszEnd + 1;
    }
}

int ARCDLL_MatchType(const char *pszName, int iArcType)
{
    const ARCTYPE *pType = ARCREG_Type(iArcType);
    return pType ? ARCDLL_MatchExtList(pszName, pType->pszEndings) : 0;
}

int ARCDLL_TypeFromName(const char *pszName)
{
    for (int i = 0; i < ARCREG_TypeCount; i++) {
        if (ARCDLL_MatchExtList(pszName, ARCREG_Types[i].pszEndings))
            return ARCREG_Types[i].iId;
    }
    return 0;
}

static int ARCDLL_IsAbsolute(const std::string &strDir)
{
    if (strDir.size() >= 3 && strDir[1] == ':' && (strDir[2] == '\\' || strDir[2] == '/'))
        return 1;
    return strDir.size() >= 2 && strDir[0] == '\\' && strDir[1] == '\\';
}

// The absolute folders of PATH, quotes removed. ";" is never the second byte
// of a CP932 character.
static void ARCDLL_PathFolders(std::vector<std::string> &aFolder)
{
    DWORD cch = GetEnvironmentVariableA("PATH", NULL, 0);
    if (cch == 0)
        return;
    std::string strPath(cch, '\0');
    cch = GetEnvironmentVariableA("PATH", &strPath[0], cch);
    strPath.resize(cch < strPath.size() ? cch : 0);
    size_t iStart = 0;
    while (iStart <= strPath.size()) {
        size_t iEnd = strPath.find(';', iStart);
        if (iEnd == std::string::npos)
            iEnd = strPath.size();
        std::string strDir = strPath.substr(iStart, iEnd - iStart);
        if (strDir.size() >= 2 && strDir.front() == '"' && strDir.back() == '"')
            strDir = strDir.substr(1, strDir.size() - 2);
        if (ARCDLL_IsAbsolute(strDir))
            aFolder.push_back(strDir);
        iStart = iEnd + 1;
    }
}

// The folders of the standard library search, in its order, without the
// current directory, which may be any folder the user works in. Relative
// PATH entries would resolve against it too and are left out.
static void ARCDLL_SearchFolders(std::vector<std::string> &aFolder)
{
    char szDir[MAX_PATH];
    DWORD cch = GetModuleFileNameA(NULL, szDir, sizeof(szDir));
    if (cch > 0 && cch < sizeof(szDir)) {
        *PathFindFileNameA(szDir) = '\0';
        aFolder.push_back(szDir);
    }
    cch = GetSystemDirectoryA(szDir, sizeof(szDir));
    if (cch > 0 && cch < sizeof(szDir))
        aFolder.push_back(szDir);
    cch = GetWindowsDirectoryA(szDir, sizeof(szDir));
    if (cch > 0 && cch < sizeof(szDir)) {
        aFolder.push_back(std::string(szDir) + "\\System");
        aFolder.push_back(szDir);
    }
    ARCDLL_PathFolders(aFolder);
}

// The first folder of the search that holds the name as a file; 0 if none.
static int ARCDLL_FindFile(const char *pszDllName, char *pszPath)
{
    std::vector<std::string> aFolder;
    try {
        ARCDLL_SearchFolders(aFolder);
    } catch (...) {
        return 0;
    }
    for (const std::string &strDir : aFolder) {
        if (!PathCombineA(pszPath, strDir.c_str(), pszDllName))
            continue;
        DWORD dwAttr = GetFileAttributesA(pszPath);
        if (dwAttr != INVALID_FILE_ATTRIBUTES && !(dwAttr & FILE_ATTRIBUTE_DIRECTORY))
            return 1;
    }
    return 0;
}

// The library's own dependencies are looked for beside it and in the
// system folder only, never in the current directory, for this load alone:
// nothing of the process's library search changes. No system error box may
// appear for a library that cannot be loaded.
static HMODULE ARCDLL_LoadFile(const char *pszPath)
{
    DWORD dwOldMode = 0;
    BOOL bModeSet = SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &dwOldMode);
    HMODULE h = LoadLibraryExA(pszPath, NULL, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (bModeSet)
        SetThreadErrorMode(dwOldMode, NULL);
    return h;
}

typedef void (*PFN_ANY)(void);

static PFN_ANY ARCDLL_GetProc(HMODULE h, const char *pszName)
{
    return (PFN_ANY)GetProcAddress(h, pszName);
}

static int ARCDLL_BindLibrary(HMODULE h, const ARCLIBRARY *pLib, ARCBINDING *pBind)
{
    pBind->hArcDll = h;
    pBind->pfnOpenArchive  = (PFN_ARC_OPEN)ARCDLL_GetProc(h, pLib->pszOpenArchive);
    pBind->pfnCloseArchive = (PFN_ARC_CLOSE)ARCDLL_GetProc(h, pLib->pszCloseArchive);
    pBind->pfnFindFirst    = (PFN_ARC_FINDFIRST)ARCDLL_GetProc(h, pLib->pszFindFirst);
    pBind->pfnFindNext     = (PFN_ARC_FINDNEXT)ARCDLL_GetProc(h, pLib->pszFindNext);
    if (!pBind->pfnOpenArchive || !pBind->pfnCloseArchive || !pBind->pfnFindFirst || !pBind->pfnFindNext) {
        ARCDLL_Unload(pBind);
        return 0;
    }
    return 1;
}

int ARCDLL_FindLibrary(int iArcType, char *pszPath)
{
    const ARCTYPE *pType = ARCREG_Type(iArcType);
    return pType && pType->pLibrary && ARCDLL_FindFile(pType->pLibrary->pszDllName, pszPath);
}

int ARCDLL_LoadFound(int iArcType, const char *pszPath, ARCBINDING *pBind)
{
    ARCDLL_Unload(pBind);
    const ARCTYPE *pType = ARCREG_Type(iArcType);
    if (!pType || !pType->pLibrary)
        return 0;
    HMODULE h = ARCDLL_LoadFile(pszPath);
    return h ? ARCDLL_BindLibrary(h, pType->pLibrary, pBind) : 0;
}

int ARCDLL_Load(int iArcType, ARCBINDING *pBind)
{
    if (!ARCREG_Type(iArcType))
        return 0;
    char szPath[MAX_PATH];
    if (!ARCDLL_FindLibrary(iArcType, szPath)) {
        ARCDLL_Unload(pBind);
        return 0;
    }
    return ARCDLL_LoadFound(iArcType, szPath, pBind);
}

void ARCDLL_Unload(ARCBINDING *pBind)
{
    if (pBind->hArcDll)
        FreeLibrary(pBind->hArcDll);
    ZeroMemory(pBind, sizeof(*pBind));
}

// Checked by the readers' own rule rather than left to DosDateTimeToFileTime:
// not every implementation refuses 29 February of a common year.
static int TIME_DosToFileTime(WORD wDosDate, WORD wDosTime, FILETIME *pft)
{
    uint64_t qwTime;
    if (!RDR_DosToFileTime(wDosDate, wDosTime, &qwTime))
        return 0;
    pft->dwLowDateTime = (DWORD)qwTime;
    pft->dwHighDateTime = (DWORD)(qwTime >> 32);
    return 1;
}

int TIME_DosDateTimeToSystemTime(WORD wDosDate, WORD wDosTime, SYSTEMTIME *pst)
{
    FILETIME ft;
    SYSTEMTIME st;
    if (!TIME_DosToFileTime(wDosDate, wDosTime, &ft) || !FileTimeToSystemTime(&ft, &st))
        return 0;
    *pst = st;
    return 1;
}

int TIME_EntryToSystemTime(const ArchiveEntryInfo *pInfo, SYSTEMTIME *pst)
{
    return TIME_DosDateTimeToSystemTime(pInfo->wDosDate, pInfo->wDosTime, pst);
}

int TIME_EntryToFileTime(const ArchiveEntryInfo *pInfo, FILETIME *pft)
{
    return TIME_DosToFileTime(pInfo->wDosDate, pInfo->wDosTime, pft);
}
