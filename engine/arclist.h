// Lists the entries of one archive below its line in the listing.
#pragma once
#include <string>
#include "engine/walker.h"

// The archive type of the name when the walk's ArchiveMask enables it, else 0.
int  LIST_EnabledArcType(const LISTWALK *pWalk, const std::wstring &sPath);

// sPath: the file's full path (or the path the walker could not enter), and
// sOpenPath its long-path form;
// iStep: how its entries hang below the line written last.
void LIST_Archive(const LISTWALK *pWalk, const std::wstring &sPath, const std::wstring &sOpenPath, int iStep);

// The archive types whose entries a reader thread may gather: those enabled
// that have no library, since a library serves one thread at a time. Read
// once for the run, before the readers start.
int  LIST_AheadArcMask(const LISTOPTIONS *pOptions);

// The archives of one directory read on a reader thread, by the index of
// their entries in hFind's order of delivery.
typedef struct LISTARCHIVES LISTARCHIVES;

// Gathers the entries of every archive that hFind (the directory sOpenDir,
// shown as sShowDir) holds among the types of iAheadArcMask; null when there
// are none, or no memory. *pdwWeight: the entries held.
LISTARCHIVES *LIST_ReadArchivesAhead(const LISTWALK *pWalk, const std::wstring &sShowDir,
                                     const std::wstring &sOpenDir, HANDLE hFind, DWORD dwCount, DWORD *pdwWeight);
// Lists the archive gathered for the entry at dwIndex as LIST_Archive would,
// and releases it: 1, or 0 when none was (the walk lists it with LIST_Archive).
int  LIST_WriteArchiveAhead(const LISTWALK *pWalk, LISTARCHIVES *pArchives, DWORD dwIndex, int iStep);
void LIST_FreeArchives(LISTARCHIVES *pArchives);
