// The archive registry: one row per archive type, read by the type test, the
// enumeration, the loader, kesranc and the dialog alike. A type is its
// reader's file, one row here and its box's label in each language's string
// table (the row's index after IDS_ARCTYPE_FIRST).
#pragma once
#include <stddef.h>
#include <stdint.h>
#include "archive/reader.h"

// An archiver library of the type's family: its file name and its four exports.
typedef struct ARCLIBRARY {
    const char *pszDllName;
    const char *pszOpenArchive;
    const char *pszCloseArchive;
    const char *pszFindFirst;
    const char *pszFindNext;
} ARCLIBRARY;

typedef struct ARCTYPE {
    int               iId;           // 1, 2, ...; its ArchiveMask bit is 1 << (iId - 1)
    const char       *pszName;       // kesranc's --archives name
    const char       *pszEndings;    // file-name endings, ";"-separated, any case
    uint32_t          dwSigOffset;   // where the content signature stands
    const char       *pchSignature;  // the signature's bytes; null when the type has none of its own
    size_t            cbSignature;
    const READER     *pReader;       // the program's own reader
    const ARCLIBRARY *pLibrary;      // the archiver library read instead when installed; null: none
} ARCTYPE;

enum { ARC_TYPE_LZH = 1, ARC_TYPE_ZIP = 2, ARC_TYPE_TAR = 3, ARC_TYPE_7Z = 4, ARC_TYPE_CAB = 5, ARC_TYPE_ISO = 6,
       ARC_TYPE_RAR = 7 };

// The rows, in id order: row i has id i + 1.
extern const ARCTYPE ARCREG_Types[];
extern const int     ARCREG_TypeCount;

// The row of an id; null for one outside the registry.
const ARCTYPE *ARCREG_Type(int iId);
// The ArchiveMask bit of a type.
int ARCREG_Bit(const ARCTYPE *pType);
// 1 when the file holds the type's signature, or the type has none.
int ARCREG_HasSignature(const ARCTYPE *pType, const BYTESOURCE *pSrc);
