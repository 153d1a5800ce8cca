// The listing options: what a listing shows. Plain values, filled by the
// dialog or kesranc, kept by the settings file, read by the walk.
#pragma once
#include <windows.h>

typedef struct LISTOPTIONS {
    int  FileListMode;      // 0 tree, non-zero flat list of full paths
    int  FileView;
    int  DirView;
    int  FileInfo;
    int  DirInfo;
    int  VerInfo;
    int  Sort;
    int  FileSize;
    int  PatternOn;
    WCHAR PatternString[260];   // the file patterns, ";"-separated
    int  ArchiveMask;       // 1 LZH, 2 ZIP, 4 TAR
} LISTOPTIONS;

// The listing's output format.
enum {
    LIST_FORMAT_TEXT_CP932 = 0,   // today's text: code page 932, CR LF
    LIST_FORMAT_TEXT_UTF8  = 1,   // the same text in UTF-8 with a byte-order mark
    LIST_FORMAT_MARKDOWN   = 2,   // the nested forms: UTF-8 without a byte-order mark
    LIST_FORMAT_HTML       = 3,
    LIST_FORMAT_JSON       = 4,
    LIST_FORMAT_COUNT
};

// The order of a directory's entries while sorting is on.
enum {
    LIST_SORT_NAME = 0,
    LIST_SORT_SIZE = 1,     // largest first
    LIST_SORT_DATE = 2,     // newest last write first
    LIST_SORT_COUNT
};

// Options beyond the classic set; kept in a settings section of their own.
// Zero in every field but iFormat's is "off".
typedef struct LISTEXTRA {
    int  iFormat;           // LIST_FORMAT_*
    int  iDepth;            // levels listed, the root's own entries being level 1; 0: no limit
    int  bDirsFirst;        // a directory's directories before its files
    int  iSortBy;           // LIST_SORT_*
    int  bTotals;           // directory lines get the size of the files below them
    int  bSkipHidden;       // entries with the hidden or system attribute are left out
    int  bClipboard;        // the listing's text also goes to the clipboard
    WCHAR szExclude[260];   // names left out with all below them: a pattern list
} LISTEXTRA;

// The values a first start begins with.
extern const LISTOPTIONS LIST_DEFAULT_OPTIONS;
extern const LISTEXTRA   LIST_DEFAULT_EXTRA;
