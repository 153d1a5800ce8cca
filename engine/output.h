// The listing file: bytes buffered in memory and written with WriteFile,
// every write checked, so that a full disk is seen at the last write too.
#pragma once
#include <windows.h>
#include <string>

typedef struct LISTOUTPUT {
    HANDLE      hFile;
    std::string sBuffer;
    ULONGLONG   qwProduced;   // bytes handed to the file so far
    int         bFailed;
} LISTOUTPUT;

// Creates (or empties) the file. 1 when open.
int  OUT_Open(LISTOUTPUT *pOut, const std::wstring &sPath);
void OUT_Write(LISTOUTPUT *pOut, const char *pch, size_t cb);
inline void OUT_Write(LISTOUTPUT *pOut, const std::string &s)
{
    OUT_Write(pOut, s.data(), s.size());
}
// Writes what is buffered and closes the file: 1 when every byte reached it.
int  OUT_Close(LISTOUTPUT *pOut);
