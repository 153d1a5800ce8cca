// Lists the entries of one archive below its line in the listing.
#pragma once
#include <string>
#include "engine/walker.h"

// The archive type of the name when iMask (bits as ArchiveMask) enables it, else 0.
int  LIST_ArcTypeIn(int iMask, const std::wstring &sPath);
// The same for the walk's ArchiveMask.
int  LIST_EnabledArcType(const LISTWALK *pWalk, const std::wstring &sPath);

// sPath: the file's full path (or the path the walker could not enter), and
// sOpenPath its long-path form;
// iStep: how its entries hang below the line written last.
void LIST_Archive(const LISTWALK *pWalk, const std::wstring &sPath, const std::wstring &sOpenPath, int iStep);
// The same for a file whose type the walk has decided (LIST_EnabledArcType).
void LIST_ArchiveOfType(const LISTWALK *pWalk, int iArcType, const std::wstring &sPath, const std::wstring &sOpenPath,
                        int iStep);

// The archive types whose entries a reader thread may gather: those enabled
// that have no library, since a library serves one thread at a time. Read
// once for the run, before the readers start, from the run's libraries.
int  LIST_AheadArcMask(const LISTOPTIONS *pOptions, ARCLIBS *pLibs);

// One archive's entries gathered on a reader thread, to be listed by the walk.
typedef struct LISTARCHIVE LISTARCHIVE;

// Gathers every entry of the archive sOpenPath (its long path; sPath as the
// listing shows it) by the program's own reader, in the form the run lists;
// null when the run is aborted meanwhile or memory runs out. *pdwWeight: the
// entries held.
LISTARCHIVE *LIST_GatherArchive(const LISTWALK *pWalk, const std::wstring &sPath, const std::wstring &sOpenPath,
                                DWORD *pdwWeight);
// Lists what was gathered as LIST_Archive would list the archive, and
// releases it.
void LIST_WriteGathered(const LISTWALK *pWalk, LISTARCHIVE *pArchive, int iStep);
void LIST_FreeGathered(LISTARCHIVE *pArchive);
