// The hash column: a file's content digest as the system computes it, CNG
// for MD5, SHA-1 and SHA-256, ntdll's CRC-32 routine for CRC-32, written in
// lowercase hexadecimal.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

// Bytes read at a time: an abort is seen within one block.
#define HASH_BLOCK (1024 * 1024)

// What follows the digest when the file was not qwSize bytes long while it
// was read (it grew, shrank, or never ends).
#define HASH_CHANGED " (changed)"

// The digest of the first qwSize bytes (the size listed) of the file
// sOpenPath (a long path) by iAlgorithm (LIST_HASH_*, not none) into *psHex,
// followed by HASH_CHANGED when the file ends before them or goes on past
// them; 1 on success, 0 when the file could not be opened or read (locked,
// no access) or *plAbort was set before its end, *psHex then empty.
// *pqwRead: the bytes read. pBuffer: the calling
// thread's own, grown to a block on first use and kept for the next file,
// since fresh memory for each file would cost more than reading most of
// them. Called on any thread.
int HASH_File(const std::wstring &sOpenPath, ULONGLONG qwSize, int iAlgorithm, volatile LONG *plAbort,
              std::vector<BYTE> *pBuffer, std::string *psHex, ULONGLONG *pqwRead);
