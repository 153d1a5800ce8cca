// The tree walker: reads a directory tree and tells a writer what it holds.
#pragma once
#include <set>
#include <string>
#include <vector>
#include "engine/list.h"
#include "engine/readahead.h"
#include "engine/writer.h"
#include "engine/fdx.h"
#include "engine/comments.h"

typedef struct ARCLIBS ARCLIBS;

// A directory on the path from the root to the one being listed; its
// identity is read only when a linked directory has to be compared with it.
typedef struct LISTANCESTOR {
    std::wstring sOpenPath;
    int          bKnown;       // the identity has been read (or could not be)
    int          bHasId;
    DWORD        dwVolume;
    DWORD        dwIndexHigh;
    DWORD        dwIndexLow;
} LISTANCESTOR;

// What the walk changes as it goes.
typedef struct LISTWALKSTATE {
    std::vector<LISTANCESTOR> aAncestors;    // the directories being listed, root first
    int                       bOutOfMemory;  // a directory did not fit: the walk stops
    LONG                      lCountHeld;    // count change not reported yet
    DWORD                     dwCountPosted; // tick of the last report
    LONGLONG                  llCount;       // the sum of every count change
    LISTSUMMARY               Summary;       // what the listing showed so far
    ULONGLONG                 qwHashedFiles; // files hashed and bytes read for them
    ULONGLONG                 qwHashedBytes;
    DWORD                     dwHashPosted;  // tick of the last report of them
    std::vector<BYTE>         abHash;        // the walk's block for hashing
    std::set<std::pair<DWORD, ULONGLONG>> LinkedListed; // folders listed through a link, by volume and
                                                        // file index: a later link to one is not entered
} LISTWALKSTATE;

// What one walk lists, and the file it must not list.
typedef struct LISTTARGET {
    std::wstring sShowRoot;   // the root line's text: the path as typed
    std::wstring sRoot;       // the root's full path
    std::wstring sHideDir;    // the long-path directory (with its backslash) of the listing being written,
    std::wstring sHideName;   // and its name there: left out of its own listing; empty: none
} LISTTARGET;

// State of the walk in progress, handed down to every directory and archive.
typedef struct LISTWALK {
    LISTRUN           *pRun;
    const LISTOPTIONS *pOptions;      // the run's options
    const LISTWRITER  *pWriter;
    std::wstring       sPatternList;  // the pattern list, wide
    LISTWALKSTATE     *pState;
    std::wstring       sExclude;      // the names left out, wide
    FDXQUERY           Query;         // what each directory's search keeps, and its order
    ULONGLONG          qwNewerLocal;  // the query's date bounds as local file times, for archive
    ULONGLONG          qwOlderLocal;  // entries; 0: none
    int                bFigures;      // directory lines wait for what lies below them: their totals,
                                      // their counts, whether pruning leaves them
    int                bTotals;       // directory lines get their totals
    int                bPrune;        // a directory that holds nothing listed is left out
    int                iFileLimit;    // entries listed in a directory, the rest told in one line; 0: all
    int                bOrderByTotals; // entries ordered by size, directories by their totals (the
                                       // searches then order by name, the walk by size)
    RAPOOL            *pAhead;        // readers ahead of the walk; null: it reads alone
    std::wstring       sShowRoot;     // the root as listed and as opened, each with its backslash:
    std::wstring       sOpenRoot;     // what an archive read ahead is shown as
    int                iAheadArcMask; // the archive types that readers ahead gather (bits as ArchiveMask)
    ARCLIBS           *pLibs;         // the run's archiver libraries; null: each archive looks up its own
    int                bComments;     // entries get their comments: from their folder's descript.ion,
    const CMTINFO     *pInfo;         // and from the run's --info file; null: none
    int                bOnDisk;       // files' sizes on disk are listed, and directories' totals of them
} LISTWALK;

// Adds a count delta to the walk's sum and reports it to the run's sink, if
// it has one: at once, or gathered with those that follow for the run's
// count interval.
void LIST_PostCount(const LISTWALK *pWalk, LONG lDelta);

// Lists pTarget's root with writer. 1, or 0 when memory ran out and the walk
// was stopped; *pllCount: the sum of the counts reported.
int  LIST_Write(LISTRUN *pRun, const LISTWRITER *pWriter, const LISTTARGET *pTarget, LONGLONG *pllCount);
