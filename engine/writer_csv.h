// The CSV listing (RFC 4180): UTF-8 with a byte-order mark, so that
// spreadsheets read it as UTF-8; CR LF; a header row; one row per entry,
// files, directories and archive entries alike. Columns: path (full; an
// archive entry's is the archive's and its path inside, with backslashes),
// relative_path (below the root), name, level (the root's own entries are
// 1), type (file or directory), then the columns of the table
// (engine/columns.h) that are on: modified ("YYYY-MM-DD hh:mm:ss", local),
// size, directories and files, version, created and accessed (as modified),
// attributes (letters), hash (lowercase hexadecimal, files only), links,
// on_disk, comment, and, while
// archives are listed, archive (the full path of the archive an entry is in) and
// archive_path (its path inside, "/"-separated). A field that holds a
// comma, a quote, a line break or a blank at either end is quoted.
#pragma once
#include "engine/output.h"
#include "engine/writer_nest.h"
#include "engine/columns.h"

// A level of the listing: a directory's entries, or an archive's (or a
// directory's inside an archive).
typedef struct CSVLEVEL {
    std::wstring sDir;        // a directory's path with its backslash; empty for archive entries
    std::wstring sArchive;    // archive entries: the archive's full path
    std::wstring sInside;     // and the path inside it of their directory, with its "/"; empty at its top
} CSVLEVEL;

typedef struct CSVWRITER {
    LISTOUTPUT           *pOut;
    NESTSTATE             Nest;       // for names as code points
    const LISTCOLUMN     *apOn[COL_COUNT];  // the columns that are on, in the table's order
    int                   cOn;
    int                   bArchive;
    int                   bLaterRoot; // a root after the first: its rows continue those before it
    std::wstring          sRoot;      // the root as typed
    std::wstring          sRootDir;   // the root's directory as the walk gives it, with its backslash
    std::vector<CSVLEVEL> aLevel;
    std::wstring          sLastPath;  // the full path and the name of the row written last
    std::wstring          sLastName;
    std::string           sRow;
} CSVWRITER;

// Appends ws in UTF-8 as one field, quoted when it needs it.
void CSV_AppendField(std::string &s, const std::wstring &ws);

// A writer over pCsv, which must outlive it; the columns from pSetup's options.
LISTWRITER CSV_OpenWriter(CSVWRITER *pCsv, LISTOUTPUT *pOut, const LISTSETUP *pSetup);
