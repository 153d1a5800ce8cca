// Buffered directory enumeration: a whole directory is read into a FindBuffer
// at once and handed out through calls shaped like FindFirstFileW,
// FindNextFileW and FindClose. A pattern without a directory part is searched
// in the current directory, as FindFirstFileW does.
#pragma once
#include <windows.h>

typedef struct GITIGNORE GITIGNORE;

// One entry as the walk needs it. pszName points into the FindBuffer and
// stays valid until FDX_FindClose.
typedef struct FDXENTRY {
    DWORD        dwFileAttributes;
    FILETIME     ftLastWriteTime;
    FILETIME     ftCreationTime;
    FILETIME     ftLastAccessTime;
    ULONGLONG    qwFileSize;
    const WCHAR *pszName;
    DWORD        cchName;
} FDXENTRY;

// Collects every entry that matches pszPattern, sorted by name when bSort is
// non-zero, and delivers the first into pEntry. The totals go to pdwCount and
// pdwDirCount when given. The handle is a FindBuffer, to be released with
// FDX_FindClose; INVALID_HANDLE_VALUE when nothing was collected, or with
// ERROR_NOT_ENOUGH_MEMORY when the directory did not fit in memory.
HANDLE FDX_FindFirst(const WCHAR *pszPattern, FDXENTRY *pEntry, int bSort,
                     DWORD *pdwCount, DWORD *pdwDirCount);

// As FDX_FindFirst, but keeps all directories and only the files that match
// one of the patterns of pszPatternList (separated by ";", empty runs skipped,
// blanks kept), collected pattern by pattern in the directory of pszPattern.
HANDLE FDX_FindFirstFiltered(const WCHAR *pszPattern, FDXENTRY *pEntry, int bSort,
                             DWORD *pdwCount, DWORD *pdwDirCount, const WCHAR *pszPatternList);

// Which entries a search keeps and their order. The zero record keeps every
// entry in the order the file system gives.
enum { FDX_ORDER_NAME, FDX_ORDER_SIZE, FDX_ORDER_DATE };

typedef struct FDXQUERY {
    const WCHAR *pszPatternList;  // non-null: files only where they match one of these patterns
    const WCHAR *pszExclude;      // non-null: entries whose names match one of these are left out
    int          bSkipHidden;     // entries with the hidden or system attribute are left out
    int          bSort;           // ordered by iOrder, ties in name order
    int          iOrder;          // FDX_ORDER_*: name ascending, size or last write descending
    int          bDirsFirst;      // directories before files, each group in the order above
    const WCHAR *pszHideDir;      // non-null: in the directory of this pattern part (with its backslash),
    const WCHAR *pszHideName;     // the entry of this name is left out (a file being written)
    const WCHAR *pszHideFile;     // non-null: a file of this name is left out in every directory
    int          bBounded;        // files are kept only within the bounds below; directories stay
    ULONGLONG    qwMinSize;       // sizes kept: from the least to the largest, both included
    ULONGLONG    qwMaxSize;
    ULONGLONG    qwNewer;         // last writes kept (UTC file times): from qwNewer on, and before
    ULONGLONG    qwOlder;         // qwOlder; 0: no such bound
    GITIGNORE   *pIgnore;         // non-null: entries its ignore files name are left out
} FDXQUERY;

// As FDX_FindFirstFiltered, with what pQuery asks. "." and ".." are never
// left out, and orders other than by name alone keep them first.
HANDLE FDX_FindFirstQuery(const WCHAR *pszPattern, FDXENTRY *pEntry, const FDXQUERY *pQuery,
                          DWORD *pdwCount, DWORD *pdwDirCount);

// 1 when pszName matches one of the patterns of pszList (the pattern list's
// syntax), case-insensitively: "*" any run, "?" any one character, and a
// trailing "." or ".*" also matches a name without an extension, as the
// file system's search does.
int FDX_MatchesList(const WCHAR *pszName, const WCHAR *pszList);

// Next entry: 1, or 0 with ERROR_NO_MORE_FILES at the end.
int FDX_FindNext(HANDLE hFind, FDXENTRY *pEntry);

// The entry at dwIndex in the order of delivery, without moving the search:
// 1, or 0 when hFind is no FindBuffer or holds fewer entries.
int FDX_EntryAt(HANDLE hFind, DWORD dwIndex, FDXENTRY *pEntry);

// Releases a FindBuffer (1), or closes a plain search handle (FindClose's result).
int FDX_FindClose(HANDLE hFind);

// 1 when hFind designates a FindBuffer.
int FDX_IsValid(HANDLE hFind);

// Puts the entries in the order of the classic exchange sort by lstrcmpiW
// (for each slot i, for each j > i: exchange when name i > name j), ties
// included, with O(n log n) name comparisons. For names that CP932 holds this
// is the order lstrcmpiA gives their CP932 forms.
void FDX_SortByName(FDXENTRY **apEntry, DWORD dwCount);

// The order pQuery asks for: by name as FDX_SortByName, then by size or date
// keeping name order among equals, then the directories moved before the
// files, each group keeping its order.
void FDX_Order(FDXENTRY **apEntry, DWORD dwCount, const FDXQUERY *pQuery);
