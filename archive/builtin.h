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
// The next entry into *pEntry: 1, or 0 at the end (what was read before an error stands).
int  BUILTIN_Next(BUILTINARC *pArc, ARCENTRY *pEntry);
void BUILTIN_Close(BUILTINARC *pArc);
