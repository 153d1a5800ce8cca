// Buffered directory enumeration: a whole directory is read into a FindBuffer
// at once and handed out through calls shaped like FindFirstFileA,
// FindNextFileA and FindClose. A pattern without a directory part is searched
// in the current directory, as FindFirstFileA does.
#pragma once
#include <windows.h>

// Collects every entry that matches pszPattern, sorted by name when bSort is
// non-zero, and delivers the first into pEntry. The totals go to pdwCount and
// pdwDirCount when given. The handle is a FindBuffer, to be released with
// FDX_FindClose; INVALID_HANDLE_VALUE when nothing was collected.
HANDLE FDX_FindFirst(const char *pszPattern, WIN32_FIND_DATAA *pEntry, int bSort,
                     DWORD *pdwCount, DWORD *pdwDirCount);

// As FDX_FindFirst, but keeps all directories and only the files that match
// one of the patterns of pszPatternList (separated by ";", empty runs skipped,
// blanks kept), collected pattern by pattern in the directory of pszPattern.
HANDLE FDX_FindFirstFiltered(const char *pszPattern, WIN32_FIND_DATAA *pEntry, int bSort,
                             DWORD *pdwCount, DWORD *pdwDirCount, const char *pszPatternList);

// Next entry: 1, or 0 with ERROR_NO_MORE_FILES at the end. A plain search
// handle is passed on to FindNextFileA.
int FDX_FindNext(HANDLE hFind, WIN32_FIND_DATAA *pEntry);

// Releases a FindBuffer (1), or closes a plain search handle (FindClose's result).
int FDX_FindClose(HANDLE hFind);

// 1 when hFind designates a FindBuffer.
int FDX_IsValid(HANDLE hFind);

// Puts the entries in the order of the classic exchange sort by lstrcmpiA
// (for each slot i, for each j > i: exchange when name i > name j), ties
// included, with O(n log n) name comparisons.
void FDX_SortByName(WIN32_FIND_DATAA **apEntry, DWORD dwCount);
