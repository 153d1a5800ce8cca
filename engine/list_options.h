// The listing options: what a listing shows. Plain values, filled by the
// dialog or kesranc, kept by the settings file, read by the walk. The
// options beyond the classic set are rows of one table (LIST_ExtraOptions),
// which the settings file, kesranc, the options dialog and the defaults of
// a run all read: a new option is one row there plus its effect, and its
// texts in each language's string table (the options dialog's label and
// summary part).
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

// The listing's output format: a row of the format table (engine/formats.h).
enum {
    LIST_FORMAT_TEXT_CP932 = 0,   // today's text: code page 932, CR LF
    LIST_FORMAT_TEXT_UTF8  = 1,   // the same text in UTF-8 with a byte-order mark
    LIST_FORMAT_MARKDOWN   = 2,   // the nested forms: UTF-8 without a byte-order mark
    LIST_FORMAT_HTML       = 3,
    LIST_FORMAT_JSON       = 4,
    LIST_FORMAT_CSV        = 5,   // one row per entry, UTF-8 with a byte-order mark
    LIST_FORMAT_SNAPSHOT   = 6,   // one page to browse and search: a data block, a viewer, nested details
    LIST_FORMAT_COUNT
};

// The order of a directory's entries while sorting is on.
enum {
    LIST_SORT_NAME = 0,
    LIST_SORT_SIZE = 1,     // largest first
    LIST_SORT_DATE = 2,     // newest last write first
    LIST_SORT_COUNT
};

// The characters of the text tree's lines.
enum {
    LIST_CHARSET_BOX = 0,   // box drawing, the classic connectors
    LIST_CHARSET_ASCII = 1, // "|-- ", "`-- " and "|   "
    LIST_CHARSET_COUNT
};
// How the text forms write sizes and dates.
enum {
    LIST_SIZE_BYTES = 0,    // whole bytes
    LIST_SIZE_HUMAN = 1,    // 1.2K, 34M: in powers of 1,024
    LIST_SIZE_SI    = 2,    // the same in powers of 1,000
    LIST_SIZE_COUNT
};
enum {
    LIST_DATE_CLASSIC = 0,  // 2008/04/13 10:20:30
    LIST_DATE_ISO     = 1,  // 2008-04-13 10:20:30
    LIST_DATE_COUNT
};
// The hash column's digest.
enum {
    LIST_HASH_NONE   = 0,   // no column
    LIST_HASH_CRC32  = 1,
    LIST_HASH_MD5    = 2,
    LIST_HASH_SHA1   = 3,
    LIST_HASH_SHA256 = 4,
    LIST_HASH_COUNT
};

// What a start with paths on its command line does.
enum {
    LIST_PATHSTART_DIALOG = 0,  // the dialog with the paths in its path box
    LIST_PATHSTART_LIST   = 1,  // and a listing of them at once, with the kept options
    LIST_PATHSTART_COUNT
};

// Options beyond the classic set; kept in a settings section of their own.
// Zero in every field is the default.
typedef struct LISTEXTRA {
    int  iFormat;           // LIST_FORMAT_*
    int  iDepth;            // levels listed, the root's own entries being level 1; 0: no limit
    int  bDirsFirst;        // a directory's directories before its files
    int  iSortBy;           // LIST_SORT_*
    int  bTotals;           // directory lines get the size of the files below them
    int  bSkipHidden;       // entries with the hidden or system attribute are left out
    int  bClipboard;        // the listing's text also goes to the clipboard
    WCHAR szExclude[260];   // names left out with all below them: a pattern list
    // Columns, counting and units.
    int  bCounts;           // directory lines get the number of files and directories below them
    int  bSummary;          // a last line: the directories, files and bytes listed
    // Which files are listed; directories stay. Each empty: no bound.
    WCHAR szMinSize[260];   // the least size kept: LIST_ParseSize's form
    WCHAR szMaxSize[260];   // the largest size kept
    WCHAR szNewer[260];     // last writes kept from this moment on: LIST_ParseDate's form
    WCHAR szOlder[260];     // last writes kept before this moment
    int  bPrune;            // a directory below which nothing is listed is left out
    int  iFileLimit;        // entries listed in each directory, the rest told in one line; 0: all
    int  bGitignore;        // what the tree's ignore files name is left out, as git leaves it
    int  iCharset;          // LIST_CHARSET_*: the tree's lines in the text forms
    int  iSizeFormat;       // LIST_SIZE_*
    int  iDateFormat;       // LIST_DATE_*
    int  bCreated;          // files' and directories' creation dates
    int  bAccessed;         // and last-access dates
    int  bAttributes;       // and attributes, as letters
    int  bNestedArchives;   // archives inside archives are listed below their entries
    int  iHash;             // LIST_HASH_*: files' content digests
    // The program's own start, not the listing.
    int  bShellMenu;        // in Explorer's menus and Send To: the registry's state, never kept
    int  iPathStart;        // LIST_PATHSTART_*: a start with paths, from Explorer or a command line
    int  bComments;         // each entry's comment from its folder's descript.ion
    WCHAR szCommentsFile[260];  // and from this tree --info style file; empty: none
    int  bLinkCount;        // files' numbers of hard links
    int  bOnDisk;           // the bytes files take on disk
    int  iLinks;            // LINK_* (engine/links.h): links from entries to their files in the page forms
    int  bAppend;           // a snapshot adds its roots to the output file, a catalog, in place of replacing it
} LISTEXTRA;

// How an option of the table holds its value and how it is set.
enum {
    LIST_OPT_FLAG,      // 0 or 1: a kesranc switch alone, a check box
    LIST_OPT_NUMBER,    // 0 to iLimit - 1: a switch and a number, an edit field of digits
    LIST_OPT_CHOICE,    // 0 to iLimit - 1 by name: a switch and a word, a drop-down list
    LIST_OPT_LIST,      // a text: a switch and the text, an edit field; a pattern list unless
                        // the row's check says what the text must be
};

typedef struct LISTOPTION {
    int            iKind;           // LIST_OPT_*
    int LISTEXTRA::*piValue;        // the field, for every kind but LIST_OPT_LIST
    WCHAR (LISTEXTRA::*pszList)[260];   // LIST_OPT_LIST's field
    int            iDefault;
    const char    *pszKey;          // the key in section "Extra"; null: not kept
    int            iLimit;          // values from 0 to iLimit - 1
    int            bAlways;         // written at its default too
    const char    *pszSwitch;       // kesranc's switch; null: set another way
    const char    *pszWords;        // LIST_OPT_CHOICE: kesranc's word of each value, "|"-separated
    const char    *pszArg;          // kesranc's help: the value's name; null for a flag
    const char    *pszHelp;         // and what the option does
    int            iControl;        // the options dialog's control, of the kind iKind says; 0: none there
    int            iGroup;          // LIST_GROUP_*: where the options dialog shows it
    UINT         (*pfnItem)(int iValue);  // LIST_OPT_CHOICE: the string id of a value's item
    UINT           uRefusal;        // LIST_OPT_NUMBER: the string id of the dialog's word on a bad value
    UINT           uSummary;        // the main dialog's summary part: a format with the item's
                                    // label (%ls), the number (%d) or the list (%ls); 0: none
    int          (*pfnCheck)(const WCHAR *psz);  // LIST_OPT_LIST: 1 when the text is a value; null: any
    const char    *pszForm;         // with a check: kesranc's word on what the value must look like
} LISTOPTION;

extern const LISTOPTION LIST_ExtraOptions[];
extern const int        LIST_ExtraOptionCount;

// The values a first start begins with.
extern const LISTOPTIONS LIST_DEFAULT_OPTIONS;
const LISTEXTRA &LIST_DefaultExtra(void);

// 1 when the option's value in pExtra is its default.
int LIST_IsDefaultOption(const LISTOPTION *pOption, const LISTEXTRA *pExtra);
