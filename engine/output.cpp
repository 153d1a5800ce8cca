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

int OUT_Open(LISTOUTPUT *pOut, const std::wstring &sPath)
{
    pOut->sBuffer.clear();
    pOut->qwProduced = 0;
    pOut->bFailed = 0;
    pOut->hFile = CreateFileW(OUT_OpenPath(sPath).c_str(), GENERIC_WRITE, FILE_SHARE_READ, NULL, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (pOut->hFile == INVALID_HANDLE_VALUE)
        return 0;
    try {
        pOut->sBuffer.reserve(OUT_BUFFER_BYTES);
    } catch (const std::bad_alloc &) {
        // The buffer then grows as it can; a write that finds no memory fails the file.
    }
    return 1;
}

static void OUT_Flush(LISTOUTPUT *pOut)
{
    const char *pch = pOut->sBuffer.data();
    size_t cb = pOut->sBuffer.size();
    while (cb > 0 && !pOut->bFailed) {
        DWORD cbAsk = cb > (1u << 30) ? (1u << 30) : (DWORD)cb;
        DWORD cbDone = 0;
        if (!WriteFile(pOut->hFile, pch, cbAsk, &cbDone, NULL) || cbDone == 0)
            pOut->bFailed = 1;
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
    } catch (const std::bad_alloc &) {
        pOut->bFailed = 1;
        return;
    }
    if (pOut->sBuffer.size() >= OUT_BUFFER_BYTES)
        OUT_Flush(pOut);
}

// A short write that the system reported as whole still shows in the file's
// size; only disk files have one to compare.
static int OUT_SizeMatches(LISTOUTPUT *pOut)
{
    if (GetFileType(pOut->hFile) != FILE_TYPE_DISK)
        return 1;
    LARGE_INTEGER liSize;
    if (!GetFileSizeEx(pOut->hFile, &liSize))
        return 0;
    return (ULONGLONG)liSize.QuadPart == pOut->qwProduced;
}

int OUT_Close(LISTOUTPUT *pOut)
{
    OUT_Flush(pOut);
    int bWritten = !pOut->bFailed && OUT_SizeMatches(pOut);
    if (!CloseHandle(pOut->hFile))
        bWritten = 0;
    pOut->hFile = INVALID_HANDLE_VALUE;
    std::string().swap(pOut->sBuffer);
    return bWritten;
}
