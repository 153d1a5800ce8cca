// The tree walker: reads a directory tree and tells a writer what it holds.
#pragma once
#include <string>
#include "engine/list.h"
#include "engine/writer.h"

// State of the walk in progress, handed down to every directory and archive.
typedef struct LISTWALK {
    LISTRUN           *pRun;
    const LISTOPTIONS *pOptions;      // the run's options
    const LISTWRITER  *pWriter;
    std::wstring       sPatternList;  // the pattern list, wide
} LISTWALK;

// Posts a count delta to the run's count window, if it has one.
void LIST_PostCount(const LISTWALK *pWalk, LONG lDelta);

// Lists sRootPath (a full path) with writer; the root line shows the run's
// path as typed.
void LIST_Write(LISTRUN *pRun, const LISTWRITER *pWriter, const std::wstring &sRootPath);
