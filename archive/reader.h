// The program's own archive readers: plain C++ over a byte source, so that
// they build for Windows and natively (for fuzzing) alike. Each reader reads
// only what a listing needs and hands out entries as the archive stores them.
#pragma once
#include <stddef.h>
#include <stdint.h>

// How an entry's name is encoded.
enum { ARC_NAME_CP932 = 0, ARC_NAME_UTF8 = 1 };

// What an entry's time means: none stored (or none valid), a wall-clock time
// as MS-DOS dates are, UTC, or a library record's DOS date that is no date,
// which lists as the zero date the libraries' users know.
enum { ARC_TIME_NONE = 0, ARC_TIME_LOCAL = 1, ARC_TIME_UTC = 2, ARC_TIME_INVALID = 3 };

#define ARC_PATH_MAX  2048  // bytes of a path with its terminator
#define ARC_CP932_MAX 534   // CP932 paths are cut as the archiver libraries' record cuts them

// One entry, native: the same for every reader and for the libraries' records.
typedef struct ARCENTRY {
    char     szPath[ARC_PATH_MAX];  // "/" between components, whole characters; a directory ends in "/"
    int      iNameKind;             // ARC_NAME_*
    uint64_t qwSize;                // uncompressed size
    uint64_t qwTime;                // 100 ns since 1601-01-01 (a FILETIME), in the zone iTimeKind says
    int      iTimeKind;             // ARC_TIME_*
    int      bDirectory;
    int      bEncrypted;            // the entry's data is encrypted
} ARCENTRY;

// What decoding an archive may cost: a flag that stops it, and the bytes
// decoded for archives inside archives, counted for the whole listing
// against one budget. The streams of an archive that lies inside another
// count every byte they decode; a reader that decodes to reach an entry's
// data (a solid 7z folder) goes no further than the budget leaves.
typedef struct BYTEMETER {
    const volatile long *plAbort;   // decoding stops once it is set; null: never
    uint64_t            *pqwSpent;  // the listing's count; null: no budget
    uint64_t             qwBudget;  // what the count may reach
    int                  bInner;    // the archive lies inside another: its streams count
    int                  bRefused;  // decoding stopped here for the budget
} BYTEMETER;

// The budget left; UINT64_MAX without one.
static inline uint64_t METER_Left(const BYTEMETER *pMeter)
{
    if (!pMeter || !pMeter->pqwSpent)
        return UINT64_MAX;
    return *pMeter->pqwSpent < pMeter->qwBudget ? pMeter->qwBudget - *pMeter->pqwSpent : 0;
}

static inline int METER_IsAborted(const BYTEMETER *pMeter)
{
    return pMeter && pMeter->plAbort && *pMeter->plAbort;
}

// Random-access reads of one archive file.
typedef struct BYTESOURCE {
    void    *pCtx;
    uint64_t qwSize;
    // Copies up to cb bytes from qwOffset into pBuf; the count copied, 0 at the end or on error.
    size_t (*pfnReadAt)(void *pCtx, uint64_t qwOffset, void *pBuf, size_t cb);
    BYTEMETER *pMeter;   // what decoding it may cost; null: no bound
} BYTESOURCE;

// What next gives: an entry, the end of the entries, a stop on damage (the
// file ends early or a header is broken) before the end, or a stop before
// headers that are encrypted, which only the password opens: what was read
// stands. Once it has ended any way it gives the same again.
enum { ARC_NEXT_ENCRYPTED = -2, ARC_NEXT_DAMAGED = -1, ARC_NEXT_END = 0, ARC_NEXT_ENTRY = 1 };

// What data gives: the bytes, or why they are not there: the entry's
// compression is not read here, its data is encrypted, the archive ends (or
// its compressed data breaks) before them, or reaching them would decode
// more than a reader decodes for one entry, or more than the source's meter
// has left.
enum { ARC_DATA_OK = 0, ARC_DATA_UNREACHABLE = 1, ARC_DATA_ENCRYPTED = 2, ARC_DATA_DAMAGED = 3, ARC_DATA_TOO_LARGE = 4,
       ARC_DATA_OVER_BUDGET = 5 };

// One reader: open gives its state or null; next fills the entry and gives
// ARC_NEXT_*; close frees the state. pszName is the archive's file name (a
// .gz without a tar inside is named after it). data, where the reader has
// it (null: none), copies the data of the entry next gave last, its first
// cbBuf bytes at most, into pBuf and gives ARC_DATA_*; once per entry, and
// before the next call of next. passed, where the reader has it, gives the
// bytes it decoded so far beyond those data handed out (a solid 7z folder
// decoded up to an entry), so that the work counts as the data does.
typedef struct READER {
    void *(*pfnOpen)(const BYTESOURCE *pSrc, const char *pszName);
    int   (*pfnNext)(void *pState, ARCENTRY *pEntry);
    void  (*pfnClose)(void *pState);
    int   (*pfnData)(void *pState, uint8_t *pBuf, size_t cbBuf);
    uint64_t (*pfnPassed)(void *pState);
} READER;

extern const READER LZH_Reader;
extern const READER ZIP_Reader;
extern const READER TAR_Reader;
extern const READER SZ_Reader;
extern const READER CAB_Reader;
extern const READER ISO_Reader;
extern const READER RAR_Reader;

// Supplied by the platform side (Windows: code-page functions).
// UTF-8 to CP932, NUL-terminated, cut to cbOut - 1 bytes; the length written.
size_t STR_Utf8ToCp932(const char *pUtf8, size_t cbUtf8, char *pszOut, size_t cbOut);

