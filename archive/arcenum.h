// The entries of one archive, whichever reader gives them: the archiver
// library of its type, or the program's own reader.
#pragma once
#include <windows.h>
#include <string>
#include "archive/arcdll.h"

// One entry. The path is "/"-separated bytes, valid until the next call.
typedef struct ARCENTRY {
    const char *pchPath;
    int         cbPath;
    int         bUtf8;       // the path is UTF-8; CP932 otherwise
    ULONGLONG   qwSize;
    WORD        wDosDate;    // local
    WORD        wDosTime;
} ARCENTRY;

typedef struct ARCENUM {
    ARCBINDING       Bind;
    int              iArcType;
    HARC             hArc;      // null when the archive did not open
    int              bStarted;
    ArchiveEntryInfo Info;
} ARCENUM;

// Binds the type's reader and opens the archive with it: a library by sPath
// (a full path), the built-in reader by sOpenPath (its long-path form). 1 when a
// reader was bound, even if the archive then did not open (it has no
// entries); 0 when there is no reader, and nothing is left to close.
int  ARCENUM_Open(ARCENUM *pEnum, int iArcType, const std::wstring &sPath, const std::wstring &sOpenPath);
// As ARCENUM_Open where the type has no library (ARCDLL_HasLibrary): binds
// the program's own reader, which, unlike a library, any number of threads
// may use at once.
int  ARCENUM_OpenBuiltin(ARCENUM *pEnum, int iArcType, const std::wstring &sPath, const std::wstring &sOpenPath);
// The next entry: 1, or 0 at the end (what was read before an error stands).
int  ARCENUM_Next(ARCENUM *pEnum, ARCENTRY *pEntry);
void ARCENUM_Close(ARCENUM *pEnum);
