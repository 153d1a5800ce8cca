// The entries of one archive, whichever reader gives them: the archiver
// library of its type when installed, or the program's own reader.
#pragma once
#include <windows.h>
#include <string>
#include "archive/arcdll.h"
#include "archive/builtin.h"

// The archiver libraries of one run: each type's is looked up once, loaded
// at its first archive and kept until ARCLIBS_Free. A library serves one
// thread at a time; so does this record.
typedef struct ARCLIB {
    int        iState;            // ARCLIB_* below
    char       szPath[MAX_PATH];  // where the library was found
    ARCBINDING Bind;
} ARCLIB;

enum { ARCLIB_UNKNOWN = 0, ARCLIB_NONE, ARCLIB_FOUND, ARCLIB_BOUND, ARCLIB_BROKEN };

typedef struct ARCLIBS {
    ARCLIB aLib[16];              // by type id - 1
} ARCLIBS;

// An empty set: nothing looked up yet.
void ARCLIBS_Init(ARCLIBS *pLibs);
// 1 when the type's library is installed (looked up at the first call).
int  ARCLIBS_Has(ARCLIBS *pLibs, int iArcType);
// Frees every library loaded; the set is empty again.
void ARCLIBS_Free(ARCLIBS *pLibs);

typedef struct ARCENUM {
    const ARCTYPE   *pType;
    ARCBINDING       OwnBind;    // a library bound for this archive alone (no set given)
    const ARCBINDING *pBind;     // the library that reads, or null for the program's own reader
    HARC             hArc;       // the library's handle; null when the archive did not open
    int              bStarted;
    ArchiveEntryInfo Info;
    BUILTINARC      *pBuiltin;   // the program's own reader; null when it did not open
    int              iLast;      // its last ARC_NEXT_* result
    ARCENTRY         Entry;
} ARCENUM;

// 1 when the archive opened, by its library or by the program's own reader.
int  ARCENUM_IsOpen(const ARCENUM *pEnum);

// Opens the archive with the type's library, which pLibs holds for the run
// (null: looked up and loaded for this archive alone), by sPath (a full
// path), or with the program's own reader by sOpenPath (its long-path form)
// where there is no library or the library cannot be given the name. 1 when
// a reader was found, even if the archive then did not open (it has no
// entries); 0 when there is none, and nothing is left to close. pMeter
// (null: none) bounds what the program's own reader decodes, and must
// outlive the enumeration.
int  ARCENUM_Open(ARCENUM *pEnum, ARCLIBS *pLibs, int iArcType, const std::wstring &sPath,
                  const std::wstring &sOpenPath, BYTEMETER *pMeter = NULL);
// The program's own reader alone, which any number of threads may use at once.
int  ARCENUM_OpenBuiltin(ARCENUM *pEnum, int iArcType, const std::wstring &sPath, const std::wstring &sOpenPath,
                         BYTEMETER *pMeter = NULL);
// The next entry, valid until the next call; null at the end (what was read
// before an error stands).
const ARCENTRY *ARCENUM_Next(ARCENUM *pEnum);
// The program's own reader over cb bytes at pb, which must outlive the
// enumeration; pszName is the archive's name as the reader sees it. Always 1:
// an archive that does not open has no entries.
int  ARCENUM_OpenMemory(ARCENUM *pEnum, int iArcType, const uint8_t *pb, size_t cb, const char *pszName,
                        BYTEMETER *pMeter = NULL);
// The data of the entry ARCENUM_Next gave last, its first cbBuf bytes, before
// the next call: ARC_DATA_*. A library gives none (ARC_DATA_UNREACHABLE).
int  ARCENUM_Data(ARCENUM *pEnum, uint8_t *pBuf, size_t cbBuf);
// The bytes decoded so far to reach entries' data beyond the data given
// (the start of a solid folder before an entry); 0 from a library.
uint64_t ARCENUM_DataPassed(const ARCENUM *pEnum);
// 1 when the program's own reader stopped on damage before the end of the
// entries. A library does not tell its end from an error: never for one.
int  ARCENUM_IsDamaged(const ARCENUM *pEnum);
// 1 when the program's own reader stopped before headers that are encrypted.
int  ARCENUM_IsEncrypted(const ARCENUM *pEnum);
void ARCENUM_Close(ARCENUM *pEnum);

// The entry's time as local wall-clock time: 1, or 0 when it has none (or
// it cannot be converted), *pft then untouched. ARC_TIME_NONE alone leaves
// the date column empty; every other kind without a time lists the zero date.
int  ARCENUM_LocalTime(const ARCENTRY *pEntry, FILETIME *pft);
