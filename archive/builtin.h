// An archive file read by the program's own reader of its type.
#pragma once
#include <windows.h>
#include "archive/arcreg.h"

typedef struct BUILTINARC BUILTINARC;

// Opens the file by its wide path (any name, the long-path form at any depth)
// for the type's reader; pszName is the archive's name as the reader sees it
// (a lone .gz is named after it). Null when it is no file, a device, holds
// no signature of the type, or the reader refuses it. Free with BUILTIN_Close.
// pMeter (null: none) is what decoding may cost, and must outlive the reading.
BUILTINARC *BUILTIN_Open(const ARCTYPE *pType, const WCHAR *pszPath, const char *pszName, BYTEMETER *pMeter = NULL);
// The next entry into *pEntry: ARC_NEXT_ENTRY, or ARC_NEXT_END or
// ARC_NEXT_DAMAGED (what was read before the damage stands).
int  BUILTIN_Next(BUILTINARC *pArc, ARCENTRY *pEntry);
// The same over cb bytes at pb (an archive inside an archive), which must
// outlive the reading.
BUILTINARC *BUILTIN_OpenMemory(const ARCTYPE *pType, const uint8_t *pb, size_t cb, const char *pszName,
                               BYTEMETER *pMeter = NULL);
// The data of the entry BUILTIN_Next gave last, its first cbBuf bytes:
// ARC_DATA_*; ARC_DATA_UNREACHABLE from a reader that gives none.
int  BUILTIN_Data(BUILTINARC *pArc, uint8_t *pBuf, size_t cbBuf);
// The bytes the reader decoded so far to reach data, beyond the data given.
uint64_t BUILTIN_Passed(BUILTINARC *pArc);
void BUILTIN_Close(BUILTINARC *pArc);
