// Lists the entries of one archive below its line in the listing.
#pragma once
#include <windows.h>
#include <string>
#include "engine/fdx.h"
#include "engine/list_options.h"
#include "engine/writer.h"

typedef struct ARCLIBS ARCLIBS;

// What the archive lister takes from the walk: the run's options and abort
// flag, the writer, what leaves entries out, the run's libraries, and where
// the number of lines written goes.
typedef struct LISTARCCTX {
    const LISTOPTIONS   *pOptions;
    const LISTWRITER    *pWriter;
    const volatile LONG *pbAbort;       // gathering stops when it is set; null: never
    const std::wstring  *psExclude;     // the names left out, wide; null: none
    const FDXQUERY      *pQuery;        // its size bounds hold for entries; null: none
    ULONGLONG            qwNewerLocal;  // the date bounds as local file times; 0: none
    ULONGLONG            qwOlderLocal;
    int                  bPrune;        // folders stand only above entries kept
    int                  iFileLimit;    // entries listed per level, the rest told in one line; 0: all
    ARCLIBS             *pLibs;         // the run's archiver libraries; null: each archive looks up its own
    int                  bNested;       // an entry that is an archive of an enabled type is listed below its line
    ULONGLONG           *pqwNestedBytes; // the bytes decoded for inner archives so far in the listing, held
                                         // and passed over, and those their streams decoded; null: not bounded
    void               (*pfnCount)(void *pCtx, LONG lDelta);   // lines written; null: not told
    void               (*pfnOutOfMemory)(void *pCtx);          // an archive's entries did not fit: the
                                                               // listing is cut short there; null: not told
    void                *pCountCtx;                            // what both are called with
} LISTARCCTX;

// The archive type of the name when iMask (bits as ArchiveMask) enables it, else 0.
int  LIST_ArcTypeIn(int iMask, const std::wstring &sPath);
// The same for the options' ArchiveMask.
int  LIST_EnabledArcType(const LISTARCCTX *pCtx, const std::wstring &sPath);

// sPath: the file's full path (or the path the walker could not enter), and
// sOpenPath its long-path form;
// iStep: how its entries hang below the line written last.
void LIST_Archive(const LISTARCCTX *pCtx, const std::wstring &sPath, const std::wstring &sOpenPath, int iStep);
// The same for a file whose type the walk has decided (LIST_EnabledArcType).
void LIST_ArchiveOfType(const LISTARCCTX *pCtx, int iArcType, const std::wstring &sPath, const std::wstring &sOpenPath,
                        int iStep);

// Archives inside archives: levels below the file's own archive, the bytes
// of the inner archives held in memory at once, and those decoded for them
// in one listing (every byte: held, passed over in a solid folder, decoded
// by their own streams).
#define LIST_NESTED_LEVELS 4
#define LIST_NESTED_HELD   (256ull << 20)
#define LIST_NESTED_RUN    (1ull << 30)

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
LISTARCHIVE *LIST_GatherArchive(const LISTARCCTX *pCtx, const std::wstring &sPath, const std::wstring &sOpenPath,
                                DWORD *pdwWeight);
// Lists what was gathered as LIST_Archive would list the archive, and
// releases it.
void LIST_WriteGathered(const LISTARCCTX *pCtx, LISTARCHIVE *pArchive, int iStep);
void LIST_FreeGathered(LISTARCHIVE *pArchive);
