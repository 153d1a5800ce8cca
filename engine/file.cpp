#include "engine/file.h"
#include "engine/sys.h"
#include "engine/walker.h"

int FILE_IsDirectory(const WIN32_FIND_DATAA *pEntry)
{
    return (pEntry->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The current directory at its full length, or empty when it cannot be read.
std::string FILE_CurrentDirectory(void)
{
    std::string s;
    DWORD cch = GetCurrentDirectoryA(0, NULL);
    if (cch == 0)
        return s;
    s.resize(cch);
    DWORD cchGot = GetCurrentDirectoryA(cch, &s[0]);
    s.resize(cchGot < cch ? cchGot : 0);
    return s;
}

// A path made absolute against the current directory, at its full length;
// the path itself when that fails.
std::string FILE_FullPathName(const char *pszPath)
{
    std::string s;
    DWORD cch = GetFullPathNameA(pszPath, 0, NULL, NULL);
    if (cch > 0) {
        s.resize(cch);
        DWORD cchGot = GetFullPathNameA(pszPath, cch, &s[0], NULL);
        s.resize(cchGot < cch ? cchGot : 0);
    }
    if (s.empty())
        s = pszPath;
    return s;
}

// 1 when the path's last character is a backslash; the second byte of a
// double-byte character (表 is 95 5C) is not one.
static int FILE_EndsWithSeparator(const std::string &sPath)
{
    int bSeparator = 0;
    for (size_t i = 0; i < sPath.size(); i++) {
        bSeparator = sPath[i] == '\\';
        if (IsDBCSLeadByte((BYTE)sPath[i]) && i + 1 < sPath.size())
            i++;
    }
    return bSeparator;
}

std::string FILE_DirectoryPrefix(const std::string &sDir)
{
    std::string s = sDir;
    if (!FILE_EndsWithSeparator(s))
        s += '\\';
    return s;
}

const char *FILE_NamePart(const char *pszPath)
{
    const char *pszName = pszPath;
    for (const char *p = pszPath; *p; p++) {
        if (*p == '\\' || *p == '/' || *p == ':')
            pszName = p + 1;
        else if (IsDBCSLeadByte((BYTE)*p) && p[1])
            p++;
    }
    return pszName;
}

int FILE_Exists(const WCHAR *pszName)
{
    WIN32_FIND_DATAW fd;
    HANDLE hSearch = FindFirstFileW(pszName, &fd);
    if (hSearch == INVALID_HANDLE_VALUE)
        return 0;
    FindClose(hSearch);
    return 1;
}

// An editor that was already running may take the file without a new
// process, so acceptance by the system is what counts.
int FILE_ShellOpen(const WCHAR *pszPath)
{
    if (!FILE_Exists(pszPath))
        return 0;
    SHELLEXECUTEINFOW sei;
    ZeroMemory(&sei, sizeof(sei));
    sei.cbSize = sizeof(sei);
    sei.fMask = SEE_MASK_NOCLOSEPROCESS;
    sei.lpVerb = L"open";
    sei.lpFile = pszPath;
    sei.nShow = SW_SHOWDEFAULT;
    if (!SYS_ShellExecuteEx(&sei))
        return 0;
    if (sei.hProcess)
        CloseHandle(sei.hProcess);
    return 1;
}
