// Directory totals and counts in a listing read once: a directory's line
// comes before its entries, but its size and counts are known only after
// them. This writer stands before another: while a directory line waits for
// its figures, that line and
// everything after it are kept on a compact tape (the names' own bytes, a
// few fields per line); when the outermost waiting directory is done, the
// tape goes to the writer behind and is emptied. Nothing waits outside a
// directory of the root's level, so the tape holds at most one such
// directory's subtree; but while the entries of a directory are ordered by
// their totals, everything below it waits, and so, for the root, the whole
// listing.
#pragma once
#include "engine/writer.h"
#include <string>
#include <vector>

typedef struct TOTALSWRITER {
    const LISTWRITER   *pNext;
    std::string         sTape;
    std::vector<size_t> aiHeld;     // tape offsets of the records of the lines waiting
    int                 iGroups;    // groups begun and not yet ordered
} TOTALSWRITER;

// One entry's part of a group: what it wrote, from its own line on, is the
// tape from iStart to the next entry's iStart (or the group's end).
typedef struct TOTALSPART {
    size_t    iStart;
    int       iGroup;     // parts of a lower group come first
    ULONGLONG qwSize;     // then the larger first; equal ones keep their order
    int       bCut;       // set by TOT_EndGroup: past its limit, the part was taken off the tape
} TOTALSPART;

// A writer over pTotals that passes everything to pNext, which must outlive it.
LISTWRITER TOT_OpenWriter(TOTALSWRITER *pTotals, const LISTWRITER *pNext);

// A group: the entries of one directory, held until each one's size is
// known and then put in order. Where the next part begins on the tape.
void   TOT_BeginGroup(TOTALSWRITER *pTotals);
size_t TOT_TapeSize(const TOTALSWRITER *pTotals);
// A group kept in the order written: what lies before iAt (a part's start)
// is final, and goes to the writer behind when nothing but this group
// waits. The bytes taken off the tape, by which later offsets move; 0 when
// it still waits.
size_t TOT_ReleaseBefore(TOTALSWRITER *pTotals, size_t iAt);
// Orders the parts (in the order written) by group and size, gives the
// closing connector to the last part that has a line and the other to the
// rest, and, when nothing else waits, writes the tape out. With cKeep, the
// parts that have a line past the first cKeep in that order are taken off
// the tape and marked bCut, and no part keeps the closing connector: the
// line that tells of them comes next.
void   TOT_EndGroup(TOTALSWRITER *pTotals, std::vector<TOTALSPART> &aPart, size_t cKeep = 0);
