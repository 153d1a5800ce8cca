// Ignore files as git reads them: each directory's .gitignore for itself and
// below, the root's .git/info/exclude beneath them all, and the directory
// .git itself. Names match without regard to case, as on Windows. Only
// these files are read; the rule sets are kept by directory and shared by
// the threads that read the walk's directories.
#pragma once
#include <windows.h>
#include <string>

typedef struct GITIGNORE GITIGNORE;

// The rules below sOpenRoot (a long path ending in a backslash); null when
// there is no memory. Matching gives up (the entry is kept) once *plAbort
// is set; plAbort may be null.
GITIGNORE *GIT_Open(const std::wstring &sOpenRoot, const volatile LONG *plAbort);
void       GIT_Close(GITIGNORE *pIgnore);

// 1 when the entry pszName of the directory pchDir (cchDir characters, a
// long path ending in a backslash, at or below the root) is ignored.
int GIT_IsIgnored(GITIGNORE *pIgnore, const WCHAR *pchDir, size_t cchDir, const WCHAR *pszName, int bDir);

// Whether sPath (with "/" between its parts) matches the pattern as git's
// wildmatch matches a path, without regard to case: "*" and "?" within one
// part, "[...]" a class, "**" across parts; a pattern git refuses (a class
// without its end) matches nothing. Time in the path's length times the
// pattern's, whatever the pattern.
int GIT_Match(const WCHAR *pszPattern, const WCHAR *pszPath);
