#include "engine/output.h"
#include "engine/file.h"
#include <new>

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
