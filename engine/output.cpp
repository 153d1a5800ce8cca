#include "engine/output.h"
#include "engine/file.h"
#include <new>
#include <wchar.h>

static const size_t OUT_BUFFER_BYTES = 256 * 1024;

// A relative name is taken against the current directory; a long one needs
// the long-path form to open at all. Device names (a pipe, NUL) stay as given.
static std::wstring OUT_OpenPath(const std::wstring &sPath)
{
    std::wstring sFull = FILE_FullPathName(sPath.c_str());
    if (sFull.size() < MAX_PATH)
        return sFull;
    return FILE_LongPath(sFull);
}

static void OUT_Start(LISTOUTPUT *pOut, HANDLE hFile, int bOwnsFile, volatile LONG *plStop)
{
    pOut->hFile = hFile;
    pOut->sBuffer.clear();
    pOut->qwProduced = 0;
    pOut->bFailed = 0;
    pOut->dwError = 0;
    pOut->bOwnsFile = bOwnsFile;
    pOut->plStop = plStop;
    pOut->psCopy = NULL;
    try {
        pOut->sBuffer.reserve(OUT_BUFFER_BYTES);
    } catch (const std::bad_alloc &) {
        // The buffer then grows as it can; a write that finds no memory fails the file.
    }
}

int OUT_Open(LISTOUTPUT *pOut, const std::wstring &sPath, volatile LONG *plStop)
{
    HANDLE hFile = CreateFileW(OUT_OpenPath(sPath).c_str(), GENERIC_WRITE, FILE_SHARE_READ, NULL, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, NULL);
    if (hFile == INVALID_HANDLE_VALUE)
        return 0;
    OUT_Start(pOut, hFile, 1, plStop);
    return 1;
}

void OUT_Attach(LISTOUTPUT *pOut, HANDLE hStream, volatile LONG *plStop)
{
    OUT_Start(pOut, hStream, 0, plStop);
}

static void OUT_Fail(LISTOUTPUT *pOut, DWORD dwError)
{
    if (pOut->bFailed)
        return;
    pOut->bFailed = 1;
    pOut->dwError = dwError;
    if (pOut->plStop)
        InterlockedExchange(pOut->plStop, 1);
}

static void OUT_Flush(LISTOUTPUT *pOut)
{
    const char *pch = pOut->sBuffer.data();
    size_t cb = pOut->sBuffer.size();
    while (cb > 0 && !pOut->bFailed) {
        DWORD cbAsk = cb > (1u << 30) ? (1u << 30) : (DWORD)cb;
        DWORD cbDone = 0;
        if (!WriteFile(pOut->hFile, pch, cbAsk, &cbDone, NULL))
            OUT_Fail(pOut, GetLastError());
        else if (cbDone == 0)
            OUT_Fail(pOut, ERROR_DISK_FULL);
        pOut->qwProduced += cbDone;
        pch += cbDone;
        cb -= cbDone;
    }
    pOut->sBuffer.clear();
}

void OUT_Write(LISTOUTPUT *pOut, const char *pch, size_t cb)
{
    try {
        pOut->sBuffer.append(pch, cb);
        if (pOut->psCopy)
            pOut->psCopy->append(pch, cb);
    } catch (const std::bad_alloc &) {
        OUT_Fail(pOut, ERROR_NOT_ENOUGH_MEMORY);
        return;
    }
    if (pOut->sBuffer.size() >= OUT_BUFFER_BYTES)
        OUT_Flush(pOut);
}

// A short write that the system reported as whole still shows in the file's
// size; only disk files that the output created have one to compare.
static int OUT_SizeMatches(LISTOUTPUT *pOut)
{
    if (!pOut->bOwnsFile || GetFileType(pOut->hFile) != FILE_TYPE_DISK)
        return 1;
    LARGE_INTEGER liSize;
    if (!GetFileSizeEx(pOut->hFile, &liSize))
        return 0;
    return (ULONGLONG)liSize.QuadPart == pOut->qwProduced;
}

int OUT_Close(LISTOUTPUT *pOut)
{
    OUT_Flush(pOut);
    if (!pOut->bFailed && !OUT_SizeMatches(pOut))
        OUT_Fail(pOut, ERROR_DISK_FULL);
    if (pOut->bOwnsFile && !CloseHandle(pOut->hFile))
        OUT_Fail(pOut, GetLastError());
    int bWritten = !pOut->bFailed;
    pOut->hFile = INVALID_HANDLE_VALUE;
    std::string().swap(pOut->sBuffer);
    return bWritten;
}

#define OUT_TEMP_TAG L"kesran-"

// Component names longer than this are refused by the file systems.
static const size_t OUT_NAME_MAX = 255;

std::wstring OUT_TempName(const std::wstring &sTarget, int bShort)
{
    static volatile LONG lRuns;
    WCHAR szTag[48];
    wsprintfW(szTag, OUT_TEMP_TAG L"%lx-%lx.tmp", GetCurrentProcessId(), (unsigned long)InterlockedIncrement(&lRuns));
    const WCHAR *pszName = FILE_NamePart(sTarget.c_str());
    std::wstring sDir = sTarget.substr(0, pszName - sTarget.c_str());
    std::wstring sLong = std::wstring(L"~") + pszName + L"." + szTag;
    if (!bShort && sLong.size() <= OUT_NAME_MAX)
        return sDir + sLong;
    return sDir + L"~" + szTag;
}

static int OUT_IsHexRun(const WCHAR *pch, size_t cch)
{
    if (cch == 0 || cch > 8)
        return 0;
    for (size_t i = 0; i < cch; i++)
        if (!iswxdigit(pch[i]))
            return 0;
    return 1;
}

// The process id in a temporary file's name; 0 for a name of another form.
static DWORD OUT_TempProcess(const WCHAR *pszName)
{
    const size_t cchTag = lstrlenW(OUT_TEMP_TAG);
    std::wstring s = pszName;
    if (s.size() < 5 || s[0] != L'~' || s.compare(s.size() - 4, 4, L".tmp") != 0)
        return 0;
    s.resize(s.size() - 4);
    size_t iRun = s.rfind(L'-');
    if (iRun == std::wstring::npos || iRun == 0 || !OUT_IsHexRun(s.c_str() + iRun + 1, s.size() - iRun - 1))
        return 0;
    size_t iPid = s.rfind(L'-', iRun - 1);
    if (iPid == std::wstring::npos || iPid + 1 < cchTag + 1 || !OUT_IsHexRun(s.c_str() + iPid + 1, iRun - iPid - 1))
        return 0;
    // The tag follows the "~" (the short form) or the output's name and a dot.
    size_t iTag = iPid + 1 - cchTag;
    if (s.compare(iTag, cchTag, OUT_TEMP_TAG) != 0 || !(iTag == 1 || (iTag >= 3 && s[iTag - 1] == L'.')))
        return 0;
    return wcstoul(s.c_str() + iPid + 1, NULL, 16);
}

int OUT_IsTempName(const WCHAR *pszName)
{
    return pszName[0] == L'~' && OUT_TempProcess(pszName) != 0;
}

// Whether the process still runs (or may: one that cannot be asked does).
static int OUT_IsRunning(DWORD dwProcess)
{
    if (dwProcess == GetCurrentProcessId())
        return 1;
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, dwProcess);
    if (!h)
        return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD dwCode = 0;
    int bRunning = !GetExitCodeProcess(h, &dwCode) || dwCode == STILL_ACTIVE;
    CloseHandle(h);
    return bRunning;
}

void OUT_RemoveLeftovers(const std::wstring &sOpenDir)
{
    WIN32_FIND_DATAW fd;
    HANDLE hSearch = FindFirstFileW((sOpenDir + L"~*.tmp").c_str(), &fd);
    if (hSearch == INVALID_HANDLE_VALUE)
        return;
    do {
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        DWORD dwProcess = OUT_TempProcess(fd.cFileName);
        if (dwProcess && !OUT_IsRunning(dwProcess))
            DeleteFileW((sOpenDir + fd.cFileName).c_str());
    } while (FindNextFileW(hSearch, &fd));
    FindClose(hSearch);
}

int OUT_OpenBeside(LISTOUTPUT *pOut, const std::wstring &sTarget, std::wstring *psWritten, volatile LONG *plStop)
{
    const WCHAR *pszName = FILE_NamePart(sTarget.c_str());
    OUT_RemoveLeftovers(sTarget.substr(0, pszName - sTarget.c_str()));
    for (int bShort = 0; bShort < 2; bShort++) {
        *psWritten = OUT_TempName(sTarget, bShort);
        if (OUT_Open(pOut, *psWritten, plStop))
            return 1;
    }
    return 0;
}
