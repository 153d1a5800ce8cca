// Directory totals and counts in a listing read once: a directory's line
// comes before its entries, but its size and counts are known only after
// them. This writer stands before another. A line marked bFiguresFollow,
// and everything after it, is kept on a compact tape (the names' own bytes,
// a few fields per line) until pfnDirectoryDone gives it its figures or
// takes it off again; the parts of a directory's entries (pfnPart) wait
// there too until pfnPartsDone puts them in order and gives them their
// connectors. When nothing waits any more the tape goes to the writer
// behind and is emptied. Nothing waits outside a directory of the root's
// level, so the tape holds at most one such directory's subtree; but while
// the entries of a directory are ordered by their totals, everything below
// it waits, and so, for the root, the whole listing.
#pragma once
#include "engine/writer.h"
#include <string>
#include <vector>

// A directory's entries waiting as parts, one for each entry, until all are done.
typedef struct TOTALSGROUP {
    int                 iDepth;     // the level of its entries: the levels entered and not yet left
    size_t              cReleased;  // the parts before these, written out already in the order written
    std::vector<size_t> aiStart;    // tape offsets where the others begin
} TOTALSGROUP;

typedef struct TOTALSWRITER {
    const LISTWRITER        *pNext;
    int                      bOrdered;  // the entries of a directory are put in the order of their totals
    size_t                   cKeep;     // that many parts with a line kept in that order; 0: all
    std::string              sTape;
    std::vector<size_t>      aiHeld;    // tape offsets of the records of the lines waiting
    int                      iDepth;    // levels entered and not yet left
    std::vector<TOTALSGROUP> aGroup;    // groups begun and not yet done, the innermost last
} TOTALSWRITER;

// A writer over pTotals that passes everything to pNext, which must outlive
// it. With bOrdered, each group's parts go in the order of their keys; with
// cKeep too, only the first cKeep parts that have a line are kept.
LISTWRITER TOT_OpenWriter(TOTALSWRITER *pTotals, const LISTWRITER *pNext, int bOrdered, size_t cKeep);
