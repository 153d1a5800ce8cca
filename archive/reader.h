// The program's own archive readers: plain C++ over a byte source, so that
// they build for Windows and natively (for fuzzing) alike. Each reader reads
// only what a listing needs and fills the same record as the archiver libraries.
#pragma once
#include <stddef.h>
#include <stdint.h>

#pragma pack(push, 1)
typedef struct ArchiveEntryInfo {
    uint32_t dwFileSize;        // 0: uncompressed size, low 32 bits
    uint8_t  abUnused[18];      // 4
    uint16_t wDosDate;          // 22: MS-DOS date, local
    uint16_t wDosTime;          // 24: MS-DOS time, local
    char     szEntryPath[534];  // 26: CP932, "/" between components, to the end of the record
} ArchiveEntryInfo;
#pragma pack(pop)
static_assert(sizeof(ArchiveEntryInfo) == 560, "the archiver libraries fill 560 bytes");

// Random-access reads of one archive file.
typedef struct BYTESOURCE {
    void    *pCtx;
    uint64_t qwSize;
    // Copies up to cb bytes from qwOffset into pBuf; the count copied, 0 at the end or on error.
    size_t (*pfnReadAt)(void *pCtx, uint64_t qwOffset, void *pBuf, size_t cb);
} BYTESOURCE;

// One entry as a reader gives it: the record of the archiver libraries and
// what does not fit there.
typedef struct READERENTRY {
    ArchiveEntryInfo info;      // as an archiver library fills it: CP932 path cut to the record,
                                // low 32 bits of the size, local DOS date and time
    uint64_t qwFileSize;        // the whole uncompressed size
    char     szUtf8Path[2048];  // the path in UTF-8 when the archive stores it in Unicode (or
                                // it is taken to be UTF-8), "/" between components, whole
                                // characters, a directory ends in "/"; empty for CP932 bytes
} READERENTRY;

// One reader: open gives its state or null; next fills the entry and gives 1,
// or 0 at the end of the entries (also after an error: what was read stands);
// close frees the state. pszName is the archive's file name (a .gz without a
// tar inside is named after it).
typedef struct READER {
    void *(*pfnOpen)(const BYTESOURCE *pSrc, const char *pszName);
    int   (*pfnNext)(void *pState, READERENTRY *pEntry);
    void  (*pfnClose)(void *pState);
} READER;

extern const READER LZH_Reader;
extern const READER ZIP_Reader;
extern const READER TAR_Reader;

// Supplied by the platform side (Windows: code-page and time-zone functions).
// UTF-8 to CP932, NUL-terminated, cut to cbOut - 1 bytes; the length written.
size_t STR_Utf8ToCp932(const char *pUtf8, size_t cbUtf8, char *pszOut, size_t cbOut);
// Seconds since 1970-01-01 UTC to local MS-DOS date and time; 0 and both
// words 0 when the time does not fit the DOS format.
int TIME_UnixToLocalDos(int64_t tUnix, uint16_t *pwDate, uint16_t *pwTime);
