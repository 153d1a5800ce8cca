// The JSON listing: one object for the root, {"name", "type": "directory",
// "contents": [...]}, and one per entry with its columns ("size", "time",
// "version") and, for directories and listed archives, "contents". Written
// as the walk goes, one entry per line, in UTF-8 without a byte-order mark;
// a lone surrogate in a name is written as U+FFFD.
#pragma once
#include "engine/columns.h"
#include "engine/output.h"
#include "engine/writer_nest.h"

typedef struct JSONWRITER {
    LISTOUTPUT *pOut;
    NESTSTATE   Nest;
    std::string sLine;
    int         bOpenDir;   // the open item is a directory (its "contents" are owed)
    int         bOpen;      // an object is open: its "}" is owed
    int         bFirst;     // the next item is the first of its array
    const LISTSETUP *pSetup; // what the first record tells of the listing
    int         bReport;    // the summary's report follows the root object, both in an array
} JSONWRITER;

// Appends ws as a JSON string, escaped as the listing escapes names.
void JSON_AppendString(std::string &s, const std::wstring &ws);

// How a column's value is written as JSON: its times, what stands between
// a directory count and a file count, and its strings.
typedef struct JSONVALUEFORM {
    void      (*pfnTime)(std::string &s, const SYSTEMTIME *pst);
    const char *pszCountsBetween;
    void      (*pfnString)(std::string &s, const std::wstring &ws);
} JSONVALUEFORM;

// Appends a column's value (one that the line holds) in pForm.
void JSON_AppendValue(std::string &s, const LISTCOLUMN *pColumn, const COLVALUE *pValue, const JSONVALUEFORM *pForm);

// Appends the first record's object, {"program": "KESRAN", ...}: the root,
// its full path, when it was listed, its volume, the columns, options and
// filters of the run.
void JSON_AppendRecordObject(std::string &s, const LISTSETUP *pSetup, const std::wstring &sRoot);

// A writer over pJson, which must outlive it.
LISTWRITER JSON_OpenWriter(JSONWRITER *pJson, LISTOUTPUT *pOut, const LISTSETUP *pSetup);
