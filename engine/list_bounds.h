// The size and date bounds of the files a listing keeps, as typed (in the
// dialog, on kesranc's command line, in the settings file) and as the walk
// compares them.
#pragma once
#include <windows.h>

// A size: digits, then at most one of K, M or G (either case), each a
// power of 1,024. 1 and *pqwSize, or 0 for anything else or too large.
int LIST_ParseSize(const WCHAR *psz, ULONGLONG *pqwSize);

// A last-write bound: "YYYY-MM-DD" (its midnight) or "YYYY-MM-DD hh:mm"
// (or "hh:mm:ss", the hour of one digit or two), "/" in place of "-" as the
// listing's classic dates have it, local time; or "Nd", N days of 24 hours
// before ftNowUtc. Blanks around it are left out. 1 and the
// moment both as a UTC file time (for the file system's times) and as a
// local one (for archive entries, whose times are local), or 0.
int LIST_ParseDate(const WCHAR *psz, const FILETIME *pftNowUtc, ULONGLONG *pqwUtc, ULONGLONG *pqwLocal);

// The option table's checks: empty (no bound) or a value the parser takes.
int LIST_IsSizeText(const WCHAR *psz);
int LIST_IsDateText(const WCHAR *psz);
