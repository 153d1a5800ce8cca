// The listing writer: the walk and the archive lister say what the listing
// holds (a root, entries, the nesting of entries below entries, a directory
// that could not be read) and a writer turns that into the bytes of one
// format. The walk knows nothing of connectors, columns or encodings.
// What is known only later than its line (a directory's size and counts,
// whether pruning keeps it, which entry's line is the last once they are in
// order) comes through members that a writer writing each line as it comes
// leaves null: the totals writer (writer_totals.h) stands before such a
// writer and holds the lines until it is known.
#pragma once
#include <windows.h>
#include <string>
#include "engine/list_options.h"

// A name as its source gives it: UTF-16 from the file system, or the bytes
// an archive stores (CP932, or UTF-8 where the archive says so).
enum { LIST_TEXT_WIDE, LIST_TEXT_CP932, LIST_TEXT_UTF8 };

typedef struct LISTTEXT {
    const void *pv;          // WCHARs for LIST_TEXT_WIDE, bytes otherwise
    int         cch;         // in units of its kind
    int         iKind;
} LISTTEXT;

#define LIST_ON_DISK_UNKNOWN (~0ULL)

// One entry's line: the record of an entry that the column table
// (engine/columns.h) reads. A column is written when its flag says so.
typedef struct LISTLINE {
    LISTTEXT          Name;
    int               bLast;        // the last line of its level
    int               bDir;
    const SYSTEMTIME *pstDate;      // the date column (local), or null for none
    int               bDateEmpty;   // pstDate null: the text keeps its date column, empty (no time stored)
    int               bSize;
    ULONGLONG         qwSize;
    int               bSizeIncomplete;  // a directory's total or counts lack what could not be read
    int               bCounts;      // a directory's counts: the files and directories below it
    ULONGLONG         qwFiles;
    ULONGLONG         qwDirs;
    int               bVersion;
    const WCHAR      *pszVersion;   // the version column's text
    int               bMore;        // the line stands for the entries past the file limit, Name
    DWORD             dwMoreDirs;   // its text, no column on it: their directories
    DWORD             dwMoreFiles;  // and their files
    const SYSTEMTIME *pstCreated;   // the creation date (local), or null for none
    const SYSTEMTIME *pstAccessed;  // the last-access date (local), or null for none
    int               bAttributes;
    DWORD             dwAttributes; // FILE_ATTRIBUTE_*
    int               bHash;        // a file's hash column
    const char       *pszHash;      // its lowercase hex digits; empty when the file could not be read
    int               bFiguresFollow; // a directory's line whose size and counts are known only after its
                                      // entries: pfnDirectoryDone brings them, or leaves the line out
    int               bComment;     // the comment column
    const WCHAR      *pszComment;   // its text; empty when the entry has none
    int               bLinks;       // a file's number of hard links
    DWORD             dwLinks;      // 0: the system cannot tell
    int               bOnDisk;      // the bytes a file takes on disk; a directory's with its totals
    ULONGLONG         qwOnDisk;     // LIST_ON_DISK_UNKNOWN: the system cannot tell
} LISTLINE;

// The figures of a subtree: the size of its files, the number of its files
// and directories, and whether a directory among them could not be read.
typedef struct LISTTOTAL {
    ULONGLONG qwSize;
    ULONGLONG qwFiles;
    ULONGLONG qwDirs;
    int       bIncomplete;
    int       bHolds;       // something lies below that pruning keeps the directory for
    ULONGLONG qwOnDisk;     // with the on-disk column, what its files take on disk
} LISTTOTAL;

// One entry's part of a directory's entries (see pfnPart): where it goes
// when they are put in order, and whether the file limit then left it out.
typedef struct LISTPART {
    int       iGroup;       // parts of a lower group come first
    ULONGLONG qwSize;       // then the larger first; equal ones keep their order
    int       bCut;         // set by pfnPartsDone: past the file limit, the part is not listed
} LISTPART;

// What the listing showed: its directory and file lines (archive contents
// not) and the size of the files listed.
typedef struct LISTSUMMARY {
    ULONGLONG qwDirs;
    ULONGLONG qwFiles;
    ULONGLONG qwBytes;
} LISTSUMMARY;

// What the listing does not show below the line written last: a directory
// that the depth limit keeps the walk out of, a link back to a directory on
// the current path, an archive that could not be opened, an archive whose
// reading stopped on damage before its end (what was read is shown), an
// archive whose headers are encrypted (every format shows a line for it);
// and why an archive inside an archive was not opened (a line in every
// format but CSV): larger than can be read into memory, compressed in a way
// not read here, its data encrypted, its data broken, past the nesting limits;
// and a link to a directory whose contents the walk listed through an
// earlier link.
enum { LIST_MARK_DEPTH, LIST_MARK_LOOP, LIST_MARK_ARCHIVE_UNREADABLE, LIST_MARK_ARCHIVE_DAMAGED,
       LIST_MARK_ARCHIVE_ENCRYPTED, LIST_MARK_NESTED_TOO_LARGE, LIST_MARK_NESTED_UNREACHABLE,
       LIST_MARK_NESTED_ENCRYPTED, LIST_MARK_NESTED_DAMAGED, LIST_MARK_NESTED_LIMIT, LIST_MARK_LINK_LISTED };

// 1 for the marks of an archive inside an archive that was not opened.
inline int LIST_IsNestedMark(int iMark)
{
    return iMark >= LIST_MARK_NESTED_TOO_LARGE && iMark <= LIST_MARK_NESTED_LIMIT;
}

// How lines below an entry hang: the tree's step below a line that is not
// the last (MID) or is (LAST); NONE for the root's own level.
enum { LIST_STEP_NONE, LIST_STEP_BELOW_MID, LIST_STEP_BELOW_LAST };

// What a writer is opened with: what the listing shows, and its format's
// own choices.
typedef struct LISTSETUP {
    int                bUtf8;       // the text's encoding: UTF-8 with a byte-order mark, else CP932
    int                bFlat;       // the text's flat list
    const LISTOPTIONS *pOptions;    // the run's options
    const LISTEXTRA   *pExtra;
    const std::wstring *psFullRoot; // the root as a full path; null: as typed
    int                iRoot;       // several roots, listed in turn into one listing: this one's place
    int                cRoots;      // among them, and how many (0 or 1: the root alone)
    const std::wstring *psRoots;    // several roots: all as typed, ";" between; null: the root alone
    const std::wstring *psPageDir;  // the folder of the listing file, that relative links start from;
                                    // null or empty: the current directory
} LISTSETUP;

// With several roots: a root after the first, and the last one.
inline int LIST_IsLaterRoot(const LISTSETUP *pSetup) { return pSetup->iRoot > 0; }
inline int LIST_IsLastRoot(const LISTSETUP *pSetup) { return pSetup->iRoot + 1 >= pSetup->cRoots; }

typedef struct LISTWRITER {
    void *pCtx;
    // The listing begins: sRoot is the root as typed. Called first, once.
    void (*pfnBegin)(void *pCtx, const std::wstring &sRoot);
    // The root line, when directory lines are on.
    void (*pfnRoot)(void *pCtx, const std::wstring &sPath);
    void (*pfnLine)(void *pCtx, const LISTLINE *pLine);
    // The lines up to the matching pfnLeave hang below the last line written
    // (or, with LIST_STEP_NONE, at the root's level). psDir is their
    // directory with its backslash, as the flat form writes it before each
    // name; null for archive entries, whose names are whole paths already.
    void (*pfnEnter)(void *pCtx, int iStep, const std::wstring *psDir);
    void (*pfnLeave)(void *pCtx);
    // A directory could not be read: the one whose line was written last
    // (the root, before any line), or, with directory lines off, the one
    // whose entries would come next.
    void (*pfnReadFailure)(void *pCtx);
    // LIST_MARK_*, about the line written last (or the root).
    void (*pfnMark)(void *pCtx, int iMark);
    // The entries of the directory whose line came last with bFiguresFollow
    // and has not been done yet are done: its size and counts for that line,
    // or, with bKept 0, pruning leaves the line out and all that came after it.
    void (*pfnDirectoryDone)(void *pCtx, const LISTTOTAL *pTotal, int bKept);
    // One entry's part of the entries since the last pfnEnter begins: what
    // comes up to the next pfnPart or pfnPartsDone, whatever nests below its
    // line included. The first opens the entries' group (lines before it are
    // final as written), which waits until pfnPartsDone: which of its lines
    // is the last is known only then.
    void (*pfnPart)(void *pCtx);
    // The group's parts are done, before its pfnLeave: aPart holds one for
    // each pfnPart in turn. They go in the order of their keys (parts of one
    // key as written); then, where the writer was opened with a file limit
    // for that order, the parts with a line past it are cut (bCut) and none
    // takes the closing connector (the line that tells of them comes next);
    // else the last line kept takes it.
    void (*pfnPartsDone)(void *pCtx, LISTPART *aPart, size_t cPart);
    // With directory totals, the size of the files below the root, once
    // the walk is done.
    void (*pfnRootTotal)(void *pCtx, ULONGLONG qwSize, int bIncomplete);
    // With the summary, what the listing showed, once the walk is done and
    // it was not aborted.
    void (*pfnSummary)(void *pCtx, const LISTSUMMARY *pSummary);
    // The listing ends: what is open is closed. Called last, once, also
    // after an abort.
    void (*pfnEnd)(void *pCtx);
    // Non-zero for a writer that nests every level: archive contents come to
    // it as a tree whatever the listing's form. Its format's row sets it.
    int bNested;
} LISTWRITER;

// The members a writer may leave null are called through these, which then
// do nothing: a writer that writes lines as they come has no use for them.
inline void LIST_DirectoryDone(const LISTWRITER *pWriter, const LISTTOTAL *pTotal, int bKept)
{
    if (pWriter->pfnDirectoryDone)
        pWriter->pfnDirectoryDone(pWriter->pCtx, pTotal, bKept);
}

inline void LIST_Part(const LISTWRITER *pWriter)
{
    if (pWriter->pfnPart)
        pWriter->pfnPart(pWriter->pCtx);
}

inline void LIST_PartsDone(const LISTWRITER *pWriter, LISTPART *aPart, size_t cPart)
{
    if (pWriter->pfnPartsDone)
        pWriter->pfnPartsDone(pWriter->pCtx, aPart, cPart);
}
