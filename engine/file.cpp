#include "engine/file.h"
#include "engine/sys.h"
#include "engine/walker.h"

int FILE_IsDirectory(const WIN32_FIND_DATAA *pEntry)
{
    return (pEntry->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

int FILE_Exists(const char *pszName)
{
    WIN32_FIND_DATAA fd;
    HANDLE hSearch = FindFirstFileA(pszName, &fd);
    if (hSearch == INVALID_HANDLE_VALUE)
        return 0;
    FindClose(hSearch);
    return 1;
}

// An editor that was already running may take the file without a new
// process, so acceptance by the system is what counts.
int FILE_ShellOpen(const char *pszPath)
{
    if (!FILE_Exists(pszPath))
        return 0;
    SHELLEXECUTEINFOA sei;
    ZeroMemory(&sei, sizeof(sei));
    sei.cbSize = sizeof(sei);
    sei.fMask = SEE_MASK_NOCLOSEPROCESS;
    sei.lpVerb = "open";
    sei.lpFile = pszPath;
    sei.nShow = SW_SHOWDEFAULT;
    if (!SYS_ShellExecuteEx(&sei))
        return 0;
    if (sei.hProcess)
        CloseHandle(sei.hProcess);
    return 1;
}
