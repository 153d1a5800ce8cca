// An archive file read by the program's own reader of its type.
#pragma once
#include <windows.h>
#include "archive/arcreg.h"

typedef struct BUILTINARC BUILTINARC;

// Opens the file by its wide path (any name, the long-path form at any depth)
// for the type's reader; pszName is the archive's name as the reader sees it
// (a lone .gz is named after it). Null when it is no file, a device, holds
// no signature of the type, or the reader refuses it. Free with BUILTIN_Close.
BUILTINARC *BUILTIN_Open(const ARCTYPE *pType, const WCHAR *pszPath, const char *pszName);
// The next entry into *pEntry: ARC_NEXT_ENTRY, or ARC_NEXT_END or
// ARC_NEXT_DAMAGED (what was read before the damage stands).
int  BUILTIN_Next(BUILTINARC *pArc, ARCENTRY *pEntry);
void BUILTIN_Close(BUILTINARC *pArc);
