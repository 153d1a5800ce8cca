// The archiver table, the loader of the archiver libraries, and the
// conversions of archive entry dates.
#pragma once
#include <windows.h>
#include "archive/reader.h"

#define ARCDLL_TYPE_COUNT 4   // entry 0 stands for "no archive"

typedef struct ArchiverType {
    char szTypeName[32];
    char szDllName[32];
    char szOpenArchive[32];
    char szCloseArchive[32];
    char szFindFirst[32];
    char szFindNext[32];
    char szExtList[256];      // endings, separated by ";"
} ArchiverType;

extern const ArchiverType ArchiverTable[ARCDLL_TYPE_COUNT];

// The four functions every archiver library exports, and the program's own
// readers offer in their place.
typedef HANDLE HARC;
typedef HARC (WINAPI *PFN_ARC_OPEN)(HWND hWnd, LPCSTR pszArchive, DWORD dwMode);
typedef int  (WINAPI *PFN_ARC_CLOSE)(HARC hArc);
typedef int  (WINAPI *PFN_ARC_FINDFIRST)(HARC hArc, LPCSTR pszWildName, ArchiveEntryInfo *pInfo);
typedef int  (WINAPI *PFN_ARC_FINDNEXT)(HARC hArc, ArchiveEntryInfo *pInfo);

// One bound reader: either all five are set (bound) or all are empty. While
// the built-in reader of a type is bound, hArcDll is the program's own module.
typedef struct ARCBINDING {
    HMODULE           hArcDll;
    BOOL              bLoaded;        // hArcDll came from LoadLibrary and must be freed
    PFN_ARC_OPEN      pfnOpenArchive;
    PFN_ARC_CLOSE     pfnCloseArchive;
    PFN_ARC_FINDFIRST pfnFindFirst;
    PFN_ARC_FINDNEXT  pfnFindNext;
} ARCBINDING;

int  STR_EndsWithNoCase(const char *pszText, const char *pszEnding);
int  ARCDLL_MatchExtList(const char *pszName, const char *pszExtList);
int  ARCDLL_MatchType(const char *pszName, int iArcType);
// 1 LZH, 2 ZIP, 3 TAR by the ending of the name; 0 for no archive.
int  ARCDLL_TypeFromName(const char *pszName);

// Binds the type's library into *pBind, found along the standard search path
// without the current directory, or the built-in reader when no such file
// exists; *pBind is empty or bound, and an earlier binding is released first
// (not for a type outside the table). 1 when bound; 0 with *pBind empty otherwise.
int  ARCDLL_Load(int iArcType, ARCBINDING *pBind);
// 1 when the type's library is found where ARCDLL_Load looks for it, so that
// ARCDLL_Load would bind the library rather than the program's own reader.
int  ARCDLL_HasLibrary(int iArcType);
// Binds the program's own reader of the type, whatever libraries exist: for
// an archive that a library could not be given by its name.
int  ARCDLL_LoadBuiltin(int iArcType, ARCBINDING *pBind);
// Releases the binding; *pBind is empty afterwards (also when it was).
void ARCDLL_Unload(ARCBINDING *pBind);
// 1 while *pBind holds the program's own reader, which knows more of an
// entry than the record holds (BUILTIN_LastEntry).
int  ARCDLL_IsBuiltinBound(const ARCBINDING *pBind);

// DOS date and time are local already: no time-zone change. 0 when invalid,
// and the output is left untouched.
int  TIME_DosDateTimeToSystemTime(WORD wDosDate, WORD wDosTime, SYSTEMTIME *pst);
int  TIME_EntryToSystemTime(const ArchiveEntryInfo *pInfo, SYSTEMTIME *pst);
int  TIME_EntryToFileTime(const ArchiveEntryInfo *pInfo, FILETIME *pft);
