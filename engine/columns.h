// The listing's columns as one table: a row a column, with the option that
// turns it on, the entries it applies to, its names in each format and one
// formatter that gives its value from an entry's record (LISTLINE). The
// writers iterate the table; each writes a value's kind its own way and
// separates and escapes it as its format wants. A new column is a row here,
// the record's field the walk fills, and its texts.
#pragma once
#include "engine/writer.h"

enum {
    COL_DATE, COL_SIZE, COL_COUNTS, COL_VERSION, COL_CREATED, COL_ACCESSED, COL_ATTRIBUTES, COL_HASH,
    COL_LINKS, COL_ON_DISK, COL_COMMENT,
    COL_COUNT
};

// Which entries a column applies to.
enum { COL_FILES = 1, COL_DIRS = 2, COL_ARCHIVED = 4 };

// How a value is written: a date; a size (with the size format in the text
// forms) that may be incomplete; a directory's counts, two numbers; a text
// to be escaped; a word of ASCII letters or digits, written as it is; a
// number; attributes, written as their letters.
enum { COL_KIND_DATE, COL_KIND_SIZE, COL_KIND_COUNTS, COL_KIND_TEXT, COL_KIND_WORD, COL_KIND_NUMBER,
       COL_KIND_ATTRIBUTES };

// What an entry's line holds of a column: nothing; the column, empty (the
// text keeps its place); a value.
enum { COL_ABSENT, COL_EMPTY, COL_VALUE };

typedef struct COLVALUE {
    int               iState;       // COL_ABSENT, COL_EMPTY, COL_VALUE
    const SYSTEMTIME *pst;          // COL_KIND_DATE
    ULONGLONG         qw;           // COL_KIND_SIZE, COL_KIND_NUMBER, COL_KIND_ATTRIBUTES; COL_KIND_COUNTS: the
                                    // directories
    ULONGLONG         qwFiles;      // COL_KIND_COUNTS: the files
    int               bIncomplete;  // COL_KIND_SIZE, COL_KIND_COUNTS: what could not be read is missing
    const WCHAR      *pszText;      // COL_KIND_TEXT
    const char       *pszWord;      // COL_KIND_WORD
} COLVALUE;

typedef struct LISTCOLUMN {
    int         iId;            // COL_*
    const char *pszOption;      // what turns it on: kesranc's switch, or the classic options' record name
    int         fApplies;       // COL_FILES | COL_DIRS | COL_ARCHIVED
    int         iKind;          // COL_KIND_*
    const char *pszCsvHeader;   // COL_KIND_COUNTS: both fields' headers
    const char *pszJsonKey;     // COL_KIND_COUNTS: the directories' key; the files' is "files"
    const char *pszHtmlClass;
    const char *pszSnapshotClass;
    size_t      cbCp932Max;     // COL_KIND_TEXT in the CP932 text: bytes kept, never splitting a character; 0: all
    int         bRecordColumn;  // named among the columns of the JSON listing's first record by pszOption
    // 1 when the run's options turn it on (CSV's header and every row hold it then).
    int  (*pfnOn)(const LISTOPTIONS *pOptions, const LISTEXTRA *pExtra);
    // The value an entry's line holds.
    void (*pfnValue)(const LISTLINE *pLine, COLVALUE *pValue);
    // Sets the line's fields from a value; pointers in it must outlive the line.
    void (*pfnSet)(LISTLINE *pLine, const COLVALUE *pValue);
} LISTCOLUMN;

// In the order of the text forms and CSV.
extern const LISTCOLUMN COL_Columns[COL_COUNT];
// The columns in the JSON object's order.
extern const LISTCOLUMN *const COL_JsonOrder[COL_COUNT];

// The column's value in the line.
inline void COL_Value(const LISTCOLUMN *pColumn, const LISTLINE *pLine, COLVALUE *pValue)
{
    pColumn->pfnValue(pLine, pValue);
}

// Writes a column's text as its format escapes it (pContext is the writer's).
typedef void (*COLTEXTFN)(std::string &s, const LISTCOLUMN *pColumn, const WCHAR *pszText, void *pContext);

// A value as the text, Markdown and HTML forms show it, with the date and
// size formats given; a text goes through pfnText.
void COL_AppendShown(std::string &s, const LISTCOLUMN *pColumn, const COLVALUE *pValue, int iDateFormat,
                     int iSizeFormat, COLTEXTFN pfnText, void *pContext);

// The row whose option pszOption names; null for none.
const LISTCOLUMN *COL_ByOption(const char *pszOption);
