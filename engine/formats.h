// The format table: one row per output format, read by the run, the main
// dialog's format list, the save chooser, the comparison and kesranc alike.
// A format is its writer's file, its comparison writer and one row here.
#pragma once
#include <windows.h>
#include "engine/compare_out.h"
#include "engine/list.h"
#include "engine/output.h"
#include "engine/walker.h"

// A row's writer of a comparison's differences. It has no default, so that
// a row without one does not build.
struct LISTCOMPAREWRITER {
    CMPOUTWRITE *pfnWrite;
    constexpr LISTCOMPAREWRITER(CMPOUTWRITE *pfn) : pfnWrite(pfn) {}
};

typedef struct LISTFORMAT {
    int          iId;             // LIST_FORMAT_*: its place in the table and its Format value in [Extra]
    const char  *pszName;         // kesranc's --format name
    const char  *pszEncoding;     // kesranc's --encoding name of a text; null for the other formats
    const WCHAR *pszEnding;       // the ending of its files, which the default output file takes
    UINT         uLabel;          // the string id of its item in the format list
    UINT         uFilter;         // the string id of the save chooser's description of its files
    const WCHAR *pszMoreEndings;  // the chooser's endings besides pszEnding, each as ";*.x"
    int          bUtf8;           // UTF-8, else CP932
    int          bNested;         // every level nests: archive contents come as a tree whatever the form
    // Opens its writer over pOut with pSetup and runs the walk into it (this
    // row is pFormat); 0 when memory ran out.
    int        (*pfnWrite)(const struct LISTFORMAT *pFormat, LISTRUN *pRun, LISTOUTPUT *pOut, const LISTSETUP *pSetup,
                           const LISTTARGET *pTarget, LONGLONG *pllCount);
    LISTCOMPAREWRITER Compare;    // the comparison's listing of differences in this format
} LISTFORMAT;

extern const LISTFORMAT LIST_Formats[];
extern const int        LIST_FormatCount;

// The row of a format id; the first row for one outside the table.
const LISTFORMAT *LIST_Format(int iFormat);
