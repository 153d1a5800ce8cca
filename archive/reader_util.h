// What the built-in readers share: little-endian fields, exact reads from a
// byte source, and entry names stored whole characters at a time. Plain C++
// like the readers, so that the fuzz target builds it natively too.
#pragma once
#include <string>
#include "archive/reader.h"

uint16_t RDR_Get16(const uint8_t *p);
uint32_t RDR_Get32(const uint8_t *p);
uint64_t RDR_Get64(const uint8_t *p);

// Copies up to cb bytes from qwOffset; the count copied, short only at the
// end of the file or when the source fails.
size_t RDR_Read(const BYTESOURCE *pSrc, uint64_t qwOffset, void *pBuf, size_t cb);
// Exactly cb bytes from qwOffset: 1, or 0 when the file ends before them.
int RDR_ReadExact(const BYTESOURCE *pSrc, uint64_t qwOffset, void *pBuf, size_t cb);

int RDR_IsLeadByte(uint8_t b);
// The bytes of the CP932 character at pch (cb bytes left): 2 for a lead byte
// followed by a trail byte (0x40-0x7E, 0x80-0xFC), 1 otherwise. A lead byte
// before any other byte (a name in another code page) stands alone, so that
// a "/" or "." after it keeps its meaning.
size_t RDR_Cp932CharSize(const char *pch, size_t cb);
// The longest head of pch, at most cbMax bytes, that splits no CP932 character.
size_t RDR_CutCp932(const char *pch, size_t cb, size_t cbMax);
// Valid UTF-8 with at least one non-ASCII character: a name made on Unix.
// CP932 names with double-byte characters almost never are.
int RDR_IsUtf8NonAscii(const char *pch, size_t cb);
// What a text is as UTF-8: not UTF-8, ASCII alone, UTF-8 whose characters
// take at most two bytes (as CP932's halfwidth katakana pairs can look), or
// UTF-8 with longer ones.
enum { RDR_UTF8_INVALID, RDR_UTF8_ASCII, RDR_UTF8_TWO_BYTES, RDR_UTF8_LONGER };
int RDR_Utf8Kind(const char *pch, size_t cb);

void RDR_SetSize(ARCENTRY *pEntry, uint64_t qwSize);

// An MS-DOS date and time (local, two-second steps) as a file time: 1 when
// they are a valid date and time, 0 otherwise (*pqwTime untouched).
int  RDR_DosToFileTime(uint16_t wDosDate, uint16_t wDosTime, uint64_t *pqwTime);
// The entry's time from a DOS date and time: local, or none when invalid.
void RDR_SetDosTime(ARCENTRY *pEntry, uint16_t wDosDate, uint16_t wDosTime);
// The entry's time from seconds since 1970 UTC, whole: to the second, in any
// year a file time holds; none outside them.
void RDR_SetUnixTime(ARCENTRY *pEntry, int64_t tUnix);
// The entry's time from a UTC file time; 0 stands for none stored.
void RDR_SetUtcTime(ARCENTRY *pEntry, uint64_t qwFileTime);
// Seconds since 1970 UTC as a file time; 0 for one before 1601 or past 30828.
uint64_t RDR_UnixToFileTime(int64_t tUnix);

// "\" to "/" in place; with bCp932, double-byte characters are stepped over,
// whose second byte may be 0x5C.
void RDR_BackslashToSlash(char *pch, size_t cb, int bCp932);
// UTF-16LE up to a NUL or the end, as UTF-8; unpaired surrogates become U+FFFD.
std::string RDR_Utf16ToUtf8(const uint8_t *pb, size_t cb);

// The entry path from a CP932 name (a NUL byte ends it), cut to
// ARC_CP932_MAX - 1 bytes on a character boundary; a directory, and a name
// that ends in "/", ends in "/" even when cut, and is a directory.
void RDR_SetPath(ARCENTRY *pEntry, const char *pch, size_t cb, int bDir);
// The same from a name known to be UTF-8 (bytes that are no UTF-8 become
// U+FFFD), cut only to the path buffer.
void RDR_SetUtf8Path(ARCENTRY *pEntry, const char *pch, size_t cb, int bDir);
// The same from a name of unknown encoding: taken as UTF-8 when
// RDR_IsUtf8NonAscii says it is (up to a NUL byte), else as CP932 bytes.
void RDR_SetGuessedPath(ARCENTRY *pEntry, const char *pch, size_t cb, int bDir);

// An entry with nothing in it. The path's buffer is only emptied, not
// cleared: every path is written terminated, and clearing 2 KB for every
// entry would cost more than reading it.
void RDR_ClearEntry(ARCENTRY *pEntry);
