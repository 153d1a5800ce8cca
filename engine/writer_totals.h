// Directory totals in a listing read once: a directory's line comes before
// its entries, but its size is known only after them. This writer stands
// before another: while a directory line waits for its size, that line and
// everything after it are kept on a compact tape (the names' own bytes, a
// few fields per line); when the outermost waiting directory is done, the
// tape goes to the writer behind and is emptied. Nothing waits outside a
// directory of the root's level, so the tape holds at most one such
// directory's subtree.
#pragma once
#include "engine/writer.h"
#include <string>
#include <vector>

typedef struct TOTALSWRITER {
    const LISTWRITER   *pNext;
    std::string         sTape;
    std::vector<size_t> aiHeld;     // tape offsets of the size fields of the lines waiting
    int                 bHoldNext;  // the next line waits for its size
} TOTALSWRITER;

// A writer over pTotals that passes everything to pNext, which must outlive it.
LISTWRITER TOT_OpenWriter(TOTALSWRITER *pTotals, const LISTWRITER *pNext);
// The next line written waits for TOT_SetHeldSize.
void TOT_HoldLine(TOTALSWRITER *pTotals);
// The size of the line held last; when no other waits, the tape is written out.
void TOT_SetHeldSize(TOTALSWRITER *pTotals, ULONGLONG qwSize);
