// Sequential reading of an archive file that may be compressed. The kind is
// told by the first bytes (gzip, bzip2, compress, xz); anything else is read as is.
// Plain C++ over a BYTESOURCE, like the readers.
#pragma once
#include "archive/reader.h"

enum { STREAM_PLAIN, STREAM_GZIP, STREAM_BZIP2, STREAM_LZW, STREAM_XZ };

typedef struct STREAMINFO {
    int      iKind;         // STREAM_PLAIN ...
    char     szName[260];   // gzip FNAME as stored (cut to 259 bytes); empty when none
    uint32_t dwMtime;       // gzip MTIME, seconds since 1970 UTC; 0 when none
} STREAMINFO;

typedef struct STREAM STREAM;

// Null when the source gives no bytes to tell its kind by, or when the
// compressed stream's own header is bad. Free with STREAM_Close.
STREAM *STREAM_Open(const BYTESOURCE *pSrc);
const STREAMINFO *STREAM_Info(const STREAM *pStream);
// Decoded bytes; fewer than cb only at the end of the data, after an error,
// or where the source's meter stops decoding (an abort, the budget of an
// archive inside another spent).
size_t STREAM_Read(STREAM *pStream, void *pBuf, size_t cb);
// Passes over up to qwCount decoded bytes (compressed data is decoded and
// discarded, a block at a time, under the meter as STREAM_Read); the count
// passed over.
uint64_t STREAM_Skip(STREAM *pStream, uint64_t qwCount);
void STREAM_Close(STREAM *pStream);
