// The program's own archive readers behind the archiver-library interface:
// the same four functions and the same record, for a machine without the
// archiver libraries.
#pragma once
#include "archive/arcdll.h"

typedef struct BUILTINFUNCS {
    PFN_ARC_OPEN      pfnOpen;
    PFN_ARC_CLOSE     pfnClose;
    PFN_ARC_FINDFIRST pfnFindFirst;
    PFN_ARC_FINDNEXT  pfnFindNext;
} BUILTINFUNCS;

// The functions of archiver type 1 (LZH), 2 (ZIP) or 3 (TAR); null otherwise.
const BUILTINFUNCS *BUILTIN_Functions(int iArcType);
// The whole entry behind the record that the last find-first or find-next on
// this built-in handle gave; null when it gave none. Owned by the handle,
// valid until the next call on it.
const READERENTRY *BUILTIN_LastEntry(HARC hArc);
// Opens an archive by a wide path (any name, the long-path form at any
// depth) for the built-in reader of the type; pszName is the archive's name
// as the readers see it (a lone .gz is named after it). Closed with the
// type's close function.
HARC BUILTIN_OpenWide(int iArcType, const WCHAR *pszArchive, const char *pszName);
