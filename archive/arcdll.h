// The archiver libraries: their record, the type of a file by its name, the
// loader, and the conversions of the record's dates.
#pragma once
#include <windows.h>
#include "archive/arcreg.h"

#pragma pack(push, 1)
// The record the libraries fill per entry; the program reads four fields.
typedef struct ArchiveEntryInfo {
    uint32_t dwFileSize;        // 0: uncompressed size, low 32 bits
    uint8_t  abUnused[18];      // 4
    uint16_t wDosDate;          // 22: MS-DOS date, local
    uint16_t wDosTime;          // 24: MS-DOS time, local
    char     szEntryPath[534];  // 26: CP932, "/" between components, to the end of the record
} ArchiveEntryInfo;
#pragma pack(pop)
static_assert(sizeof(ArchiveEntryInfo) == 560, "the archiver libraries fill 560 bytes");
static_assert(sizeof(((ArchiveEntryInfo *)0)->szEntryPath) == ARC_CP932_MAX, "CP932 paths are cut as the record cuts them");

// The four functions every archiver library exports.
typedef HANDLE HARC;
typedef HARC (WINAPI *PFN_ARC_OPEN)(HWND hWnd, LPCSTR pszArchive, DWORD dwMode);
typedef int  (WINAPI *PFN_ARC_CLOSE)(HARC hArc);
typedef int  (WINAPI *PFN_ARC_FINDFIRST)(HARC hArc, LPCSTR pszWildName, ArchiveEntryInfo *pInfo);
typedef int  (WINAPI *PFN_ARC_FINDNEXT)(HARC hArc, ArchiveEntryInfo *pInfo);

// One bound library: either all five are set (bound) or all are empty.
typedef struct ARCBINDING {
    HMODULE           hArcDll;
    PFN_ARC_OPEN      pfnOpenArchive;
    PFN_ARC_CLOSE     pfnCloseArchive;
    PFN_ARC_FINDFIRST pfnFindFirst;
    PFN_ARC_FINDNEXT  pfnFindNext;
} ARCBINDING;

int  STR_EndsWithNoCase(const char *pszText, const char *pszEnding);
int  ARCDLL_MatchExtList(const char *pszName, const char *pszExtList);
// 1 when the name ends with an ending of the registry's type iArcType.
int  ARCDLL_MatchType(const char *pszName, int iArcType);
// The registry's type of the name by its ending (the first row that
// matches); 0 for no archive.
int  ARCDLL_TypeFromName(const char *pszName);

// Where the type's library is found along the standard search path without
// the current directory: 1 with the path in pszPath (MAX_PATH bytes), 0 when
// the type has no library or it is not there.
int  ARCDLL_FindLibrary(int iArcType, char *pszPath);
// Loads the library found at pszPath and binds the type's four exports into
// *pBind (released first). 1 when bound; 0 with *pBind empty otherwise.
int  ARCDLL_LoadFound(int iArcType, const char *pszPath, ARCBINDING *pBind);
// ARCDLL_FindLibrary and ARCDLL_LoadFound in one; 0 also when there is no
// library, and without touching *pBind for a type outside the registry.
int  ARCDLL_Load(int iArcType, ARCBINDING *pBind);
// Releases the binding; *pBind is empty afterwards (also when it was).
void ARCDLL_Unload(ARCBINDING *pBind);

// DOS date and time are local already: no time-zone change. 0 when invalid,
// and the output is left untouched.
int  TIME_DosDateTimeToSystemTime(WORD wDosDate, WORD wDosTime, SYSTEMTIME *pst);
int  TIME_EntryToSystemTime(const ArchiveEntryInfo *pInfo, SYSTEMTIME *pst);
int  TIME_EntryToFileTime(const ArchiveEntryInfo *pInfo, FILETIME *pft);
