#include "engine/file.h"

int FILE_IsDirectory(const FDXENTRY *pEntry)
{
    return (pEntry->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The current directory at its full length, or empty when it cannot be read.
std::wstring FILE_CurrentDirectory(void)
{
    std::wstring s;
    DWORD cch = GetCurrentDirectoryW(0, NULL);
    if (cch == 0)
        return s;
    s.resize(cch);
    DWORD cchGot = GetCurrentDirectoryW(cch, &s[0]);
    s.resize(cchGot < cch ? cchGot : 0);
    return s;
}

std::wstring FILE_FullPathName(const WCHAR *pszPath)
{
    std::wstring s;
    DWORD cch = GetFullPathNameW(pszPath, 0, NULL, NULL);
    if (cch > 0) {
        s.resize(cch);
        DWORD cchGot = GetFullPathNameW(pszPath, cch, &s[0], NULL);
        s.resize(cchGot < cch ? cchGot : 0);
    }
    if (s.empty())
        s = pszPath;
    return s;
}

std::wstring FILE_LongPath(const std::wstring &sFullPath)
{
    if (sFullPath.compare(0, 2, L"\\\\") == 0) {
        if (sFullPath.size() > 2 && (sFullPath[2] == L'?' || sFullPath[2] == L'.'))
            return sFullPath;
        return L"\\\\?\\UNC\\" + sFullPath.substr(2);
    }
    if (sFullPath.size() >= 3 && sFullPath[1] == L':' && sFullPath[2] == L'\\')
        return L"\\\\?\\" + sFullPath;
    return sFullPath;
}

std::wstring FILE_WithoutLongForm(const std::wstring &sPath)
{
    if (sPath.compare(0, 8, L"\\\\?\\UNC\\") == 0)
        return L"\\\\" + sPath.substr(8);
    if (sPath.compare(0, 4, L"\\\\?\\") == 0)
        return sPath.substr(4);
    return sPath;
}

std::wstring FILE_DirectoryPrefix(const std::wstring &sDir)
{
    std::wstring s = sDir;
    if (s.empty() || s.back() != L'\\')
        s += L'\\';
    return s;
}

const WCHAR *FILE_NamePart(const WCHAR *pszPath)
{
    const WCHAR *pszName = pszPath;
    for (const WCHAR *p = pszPath; *p; p++) {
        if (*p == L'\\' || *p == L'/' || *p == L':')
            pszName = p + 1;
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

// The volume and index of an existing file; 0 when it cannot be opened.
static int FILE_Identity(const std::wstring &sFull, BY_HANDLE_FILE_INFORMATION *pInfo)
{
    HANDLE h = CreateFileW(FILE_LongPath(sFull).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           NULL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    int bGot = GetFileInformationByHandle(h, pInfo);
    CloseHandle(h);
    return bGot;
}

int FILE_SameFile(const std::wstring &sOne, const std::wstring &sOther)
{
    const std::wstring sFullOne = FILE_FullPathName(sOne.c_str()), sFullOther = FILE_FullPathName(sOther.c_str());
    if (lstrcmpiW(sFullOne.c_str(), sFullOther.c_str()) == 0)
        return 1;
    BY_HANDLE_FILE_INFORMATION one, other;
    return FILE_Identity(sFullOne, &one) && FILE_Identity(sFullOther, &other) &&
           one.dwVolumeSerialNumber == other.dwVolumeSerialNumber && one.nFileIndexHigh == other.nFileIndexHigh &&
           one.nFileIndexLow == other.nFileIndexLow;
}
