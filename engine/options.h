// The listing options: what a listing shows. Plain values, filled by the
// dialog or kesranc, kept by the settings file, read by the walk.
#pragma once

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
    char PatternString[260];
    int  ArchiveMask;       // 1 LZH, 2 ZIP, 4 TAR
} LISTOPTIONS;

// The listing's output format.
enum {
    LIST_FORMAT_TEXT_CP932 = 0,   // today's text: code page 932, CR LF
    LIST_FORMAT_TEXT_UTF8  = 1,   // the same text in UTF-8 with a byte-order mark
    LIST_FORMAT_COUNT
};

// Options beyond the classic set; kept in a settings section of their own.
typedef struct LISTEXTRA {
    int iFormat;            // LIST_FORMAT_*
} LISTEXTRA;

// The values a first start begins with.
extern const LISTOPTIONS LIST_DEFAULT_OPTIONS;
extern const LISTEXTRA   LIST_DEFAULT_EXTRA;
