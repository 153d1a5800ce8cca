// The listing file: bytes buffered in memory and written with WriteFile,
// every write checked, so that a full disk is seen at the last write too.
#pragma once
#include <windows.h>
#include <string>

typedef struct LISTOUTPUT {
    HANDLE         hFile;
    std::string    sBuffer;
    ULONGLONG      qwProduced;   // bytes handed to the file so far
    int            bFailed;
    DWORD          dwError;      // why the first failed write failed
    int            bOwnsFile;    // the file is closed with the output
    volatile LONG *plStop;       // set to 1 when a write fails, so that the walk stops at once; may be null
    std::string   *psCopy;       // non-null: every byte written is appended here too
} LISTOUTPUT;

// Creates (or empties) the file. 1 when open; 0 with the system's error.
int  OUT_Open(LISTOUTPUT *pOut, const std::wstring &sPath, volatile LONG *plStop = NULL);
// Writes to a stream that stays open (standard output, a pipe).
void OUT_Attach(LISTOUTPUT *pOut, HANDLE hStream, volatile LONG *plStop);
void OUT_Write(LISTOUTPUT *pOut, const char *pch, size_t cb);
inline void OUT_Write(LISTOUTPUT *pOut, const std::string &s)
{
    OUT_Write(pOut, s.data(), s.size());
}
// Writes what is buffered and closes the file (an attached stream stays
// open): 1 when every byte reached it.
int  OUT_Close(LISTOUTPUT *pOut);

// The file a listing is written to before it takes sTarget's place (a long
// path): "~NAME.kesran-PID-N.tmp" beside it, or with bShort, for a name
// that leaves no room for that, "~kesran-PID-N.tmp" in the same folder.
// No other run of this process picks the same.
std::wstring OUT_TempName(const std::wstring &sTarget, int bShort);
// 1 for a name of that form: a listing being written, or left by a run
// that was killed; never listed.
int  OUT_IsTempName(const WCHAR *pszName);
// Deletes the files of that form in sOpenDir (a long path with its
// backslash) whose process no longer runs.
void OUT_RemoveLeftovers(const std::wstring &sOpenDir);
// Opens the file a listing is written to before it takes sTarget's place,
// after the leftovers of runs killed in that folder are gone: the name
// beside it, else the short one. 1 with its name in *psWritten; 0 with the
// system's error.
int  OUT_OpenBeside(LISTOUTPUT *pOut, const std::wstring &sTarget, std::wstring *psWritten,
                    volatile LONG *plStop = NULL);
