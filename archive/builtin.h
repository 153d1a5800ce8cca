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
