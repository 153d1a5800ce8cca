/*
 * Defines the listing's columns as rows of one table, each tying its names to three functions:
 * whether the run's options turn it on, how its value is read from a line, and how a value is put
 * back into one. The readers turn the line's separate flags and fields into one COLVALUE with a
 * state, absent, empty or present, and the setters undo that. A writer can so loop over the rows
 * and hand each present value to COL_AppendShown, which picks the formatter by kind. Values borrow
 * the line's pointers and copy no text or dates.
 */
#include "engine/columns.h"
#include "engine/counts.h"
#include "engine/ftime.h"
#include "engine/text.h"

static const LISTEXTRA &COL_Extra(const LISTEXTRA *pExtra)
{
    // A null pExtra stands for the default extras, so the functions that turn columns on need no
    // check of their own.
    return pExtra ? *pExtra : LIST_DefaultExtra();
}

static int COL_DateOn(const LISTOPTIONS *pOpt, const LISTEXTRA *)
{
    // One date column serves files and directories, so either option turns it on for the whole
    // run.
    return pOpt->FileInfo || pOpt->DirInfo;
}

// Sizes, directory totals or the summary's bytes.
static int COL_SizeOn(const LISTOPTIONS *pOpt, const LISTEXTRA *pExtra)
{
    const LISTEXTRA &extra = COL_Extra(pExtra);
    // Totals count only in the directory view: bTotals without DirView leaves the column off
    // unless file sizes or the summary ask for it.
    return pOpt->FileSize || (extra.bTotals && pOpt->DirView) || extra.bSummary;
}

// Directory counts or the summary's.
static int COL_CountsOn(const LISTOPTIONS *pOpt, const LISTEXTRA *pExtra)
{
    const LISTEXTRA &extra = COL_Extra(pExtra);
    return (extra.bCounts && pOpt->DirView) || extra.bSummary;
}

static int COL_VersionOn(const LISTOPTIONS *pOpt, const LISTEXTRA *)
{
    return pOpt->VerInfo;
}

static int COL_CreatedOn(const LISTOPTIONS *, const LISTEXTRA *pExtra)
{
    return COL_Extra(pExtra).bCreated;
}

static int COL_AccessedOn(const LISTOPTIONS *, const LISTEXTRA *pExtra)
{
    return COL_Extra(pExtra).bAccessed;
}

static int COL_AttributesOn(const LISTOPTIONS *, const LISTEXTRA *pExtra)
{
    return COL_Extra(pExtra).bAttributes;
}

static int COL_HashOn(const LISTOPTIONS *, const LISTEXTRA *pExtra)
{
    return COL_Extra(pExtra).iHash != LIST_HASH_NONE;
}

static int COL_LinksOn(const LISTOPTIONS *, const LISTEXTRA *pExtra)
{
    return COL_Extra(pExtra).bLinkCount;
}

static int COL_OnDiskOn(const LISTOPTIONS *, const LISTEXTRA *pExtra)
{
    return COL_Extra(pExtra).bOnDisk;
}

static int COL_CommentOn(const LISTOPTIONS *, const LISTEXTRA *pExtra)
{
    // A comments file that is named turns the column on by itself, without bComments.
    return COL_Extra(pExtra).bComments || COL_Extra(pExtra).szCommentsFile[0];
}

// Every field is reset, so a COLVALUE reused from column to column carries nothing over,
// bIncomplete above all, which COL_AppendShown looks at for every kind.
static void COL_Clear(COLVALUE *pValue, int iState)
{
    *pValue = COLVALUE{ .iState = iState, .pst = NULL, .qw = 0, .qwFiles = 0, .bIncomplete = 0, .pszText = NULL,
                        .pszWord = NULL };
}

static void COL_DateOf(const SYSTEMTIME *pst, COLVALUE *pValue)
{
    // A null date is absent here; only COL_DateValue can turn that into empty afterwards, which is
    // why its own test follows this call.
    COL_Clear(pValue, pst ? COL_VALUE : COL_ABSENT);
    pValue->pst = pst;
}

// An entry that stores no time keeps the text's date column, empty.
static void COL_DateValue(const LISTLINE *pLine, COLVALUE *pValue)
{
    COL_DateOf(pLine->pstDate, pValue);
    if (!pLine->pstDate && pLine->bDateEmpty)
        pValue->iState = COL_EMPTY;
}

static void COL_DateSet(LISTLINE *pLine, const COLVALUE *pValue)
{
    // The three states map back onto two fields: a value sets the pointer, empty sets only
    // bDateEmpty, and absent clears both.
    pLine->pstDate = pValue->iState == COL_VALUE ? pValue->pst : NULL;
    pLine->bDateEmpty = pValue->iState == COL_EMPTY;
}

static void COL_SizeValue(const LISTLINE *pLine, COLVALUE *pValue)
{
    COL_Clear(pValue, pLine->bSize ? COL_VALUE : COL_ABSENT);
    // Filled in even when the column is absent, so a reader must go by iState and not by the
    // number.
    pValue->qw = pLine->qwSize;
    pValue->bIncomplete = pLine->bSizeIncomplete;
}

static void COL_SizeSet(LISTLINE *pLine, const COLVALUE *pValue)
{
    pLine->bSize = pValue->iState == COL_VALUE;
    pLine->qwSize = pValue->qw;
    // Size, counts and space on disk share this one flag in the line, so a setter may raise it but
    // not lower it: an incomplete size followed by complete counts leaves it at 1.
    pLine->bSizeIncomplete |= pValue->bIncomplete;
}

static void COL_CountsValue(const LISTLINE *pLine, COLVALUE *pValue)
{
    COL_Clear(pValue, pLine->bCounts ? COL_VALUE : COL_ABSENT);
    pValue->qw = pLine->qwDirs;
    pValue->qwFiles = pLine->qwFiles;
    pValue->bIncomplete = pLine->bSizeIncomplete;
}

static void COL_CountsSet(LISTLINE *pLine, const COLVALUE *pValue)
{
    pLine->bCounts = pValue->iState == COL_VALUE;
    pLine->qwDirs = pValue->qw;
    pLine->qwFiles = pValue->qwFiles;
    pLine->bSizeIncomplete |= pValue->bIncomplete;
}

static void COL_TextOf(int bOn, const WCHAR *psz, COLVALUE *pValue)
{
    COL_Clear(pValue, bOn ? COL_VALUE : COL_ABSENT);
    // A null text becomes an empty one but stays COL_VALUE when bOn is set, so a column present
    // without text differs from an absent one.
    pValue->pszText = psz ? psz : L"";
}

static void COL_VersionValue(const LISTLINE *pLine, COLVALUE *pValue)
{
    COL_TextOf(pLine->bVersion, pLine->pszVersion, pValue);
}

static void COL_VersionSet(LISTLINE *pLine, const COLVALUE *pValue)
{
    pLine->bVersion = pValue->iState == COL_VALUE;
    pLine->pszVersion = pValue->pszText;
}

static void COL_CreatedValue(const LISTLINE *pLine, COLVALUE *pValue)
{
    COL_DateOf(pLine->pstCreated, pValue);
}

static void COL_CreatedSet(LISTLINE *pLine, const COLVALUE *pValue)
{
    // This date has no empty state in the line: an empty value is stored as null and reads back as
    // absent.
    pLine->pstCreated = pValue->iState == COL_VALUE ? pValue->pst : NULL;
}

static void COL_AccessedValue(const LISTLINE *pLine, COLVALUE *pValue)
{
    COL_DateOf(pLine->pstAccessed, pValue);
}

static void COL_AccessedSet(LISTLINE *pLine, const COLVALUE *pValue)
{
    pLine->pstAccessed = pValue->iState == COL_VALUE ? pValue->pst : NULL;
}

static void COL_AttributesValue(const LISTLINE *pLine, COLVALUE *pValue)
{
    COL_Clear(pValue, pLine->bAttributes ? COL_VALUE : COL_ABSENT);
    pValue->qw = pLine->dwAttributes;
}

static void COL_AttributesSet(LISTLINE *pLine, const COLVALUE *pValue)
{
    pLine->bAttributes = pValue->iState == COL_VALUE;
    // The narrowing loses nothing for a value read by COL_AttributesValue, which widened it from a
    // DWORD.
    pLine->dwAttributes = (DWORD)pValue->qw;
}

static void COL_HashValue(const LISTLINE *pLine, COLVALUE *pValue)
{
    COL_Clear(pValue, pLine->bHash ? COL_VALUE : COL_ABSENT);
    // COL_AppendShown appends the word straight to a std::string, which must not be given null.
    pValue->pszWord = pLine->pszHash ? pLine->pszHash : "";
}

static void COL_HashSet(LISTLINE *pLine, const COLVALUE *pValue)
{
    pLine->bHash = pValue->iState == COL_VALUE;
    pLine->pszHash = pValue->pszWord;
}

// A file has one link at least: none is a count the system could not tell.
static void COL_LinksValue(const LISTLINE *pLine, COLVALUE *pValue)
{
    // With bLinks clear the column is absent; with it set, 0 links give empty and 3 links give the
    // value 3.
    COL_Clear(pValue, !pLine->bLinks ? COL_ABSENT : pLine->dwLinks ? COL_VALUE : COL_EMPTY);
    pValue->qw = pLine->dwLinks;
}

static void COL_LinksSet(LISTLINE *pLine, const COLVALUE *pValue)
{
    // Empty counts as present here, unlike in the text setters. It is told apart by dwLinks alone,
    // so an empty value must come with qw 0, or it reads back as a value.
    pLine->bLinks = pValue->iState != COL_ABSENT;
    pLine->dwLinks = (DWORD)pValue->qw;
}

// A directory's is a total, incomplete as its size is.
static void COL_OnDiskValue(const LISTLINE *pLine, COLVALUE *pValue)
{
    // Zero bytes on disk is a real value, so the unknown size has its own marker instead of 0 as
    // for links.
    COL_Clear(pValue, !pLine->bOnDisk ? COL_ABSENT : pLine->qwOnDisk != LIST_ON_DISK_UNKNOWN ? COL_VALUE : COL_EMPTY);
    pValue->qw = pLine->qwOnDisk;
    pValue->bIncomplete = pLine->bDir && pLine->bSizeIncomplete;
}

static void COL_OnDiskSet(LISTLINE *pLine, const COLVALUE *pValue)
{
    pLine->bOnDisk = pValue->iState != COL_ABSENT;
    // The marker is written for every state but a value, whatever qw holds, so that empty reads
    // back as empty.
    pLine->qwOnDisk = pValue->iState == COL_VALUE ? pValue->qw : LIST_ON_DISK_UNKNOWN;
    pLine->bSizeIncomplete |= pValue->bIncomplete;
}

static void COL_CommentValue(const LISTLINE *pLine, COLVALUE *pValue)
{
    COL_TextOf(pLine->bComment, pLine->pszComment, pValue);
}

static void COL_CommentSet(LISTLINE *pLine, const COLVALUE *pValue)
{
    pLine->bComment = pValue->iState == COL_VALUE;
    pLine->pszComment = pValue->pszText;
}

#define COL_ALL (COL_FILES | COL_DIRS | COL_ARCHIVED)

// The rows must stand in the order of the COL_ ids, because COL_JsonOrder picks them by id. The
// array has COL_COUNT places, so a forgotten row still compiles and leaves a zeroed one with null
// functions at the end. Only date and size apply to archived entries, the two columns that the
// archive tree fills in its lines. The counts row is one column with two CSV fields, hence the
// comma in its header.
const LISTCOLUMN COL_Columns[COL_COUNT] = {
    { .iId = COL_DATE, .pszOption = "file-dates", .fApplies = COL_ALL, .iKind = COL_KIND_DATE,
      .pszCsvHeader = "modified", .pszJsonKey = "time", .pszHtmlClass = "date", .pszSnapshotClass = "date",
      .cbCp932Max = 0, .bRecordColumn = 0,
      .pfnOn = COL_DateOn, .pfnValue = COL_DateValue, .pfnSet = COL_DateSet },
    { .iId = COL_SIZE, .pszOption = "sizes", .fApplies = COL_ALL, .iKind = COL_KIND_SIZE,
      .pszCsvHeader = "size", .pszJsonKey = "size", .pszHtmlClass = "size", .pszSnapshotClass = "size",
      .cbCp932Max = 0, .bRecordColumn = 0,
      .pfnOn = COL_SizeOn, .pfnValue = COL_SizeValue, .pfnSet = COL_SizeSet },
    { .iId = COL_COUNTS, .pszOption = "--counts", .fApplies = COL_DIRS, .iKind = COL_KIND_COUNTS,
      .pszCsvHeader = "directories,files", .pszJsonKey = "directories", .pszHtmlClass = "counts",
      .pszSnapshotClass = "counts", .cbCp932Max = 0, .bRecordColumn = 0,
      .pfnOn = COL_CountsOn, .pfnValue = COL_CountsValue, .pfnSet = COL_CountsSet },
    { .iId = COL_VERSION, .pszOption = "versions", .fApplies = COL_FILES, .iKind = COL_KIND_TEXT,
      .pszCsvHeader = "version", .pszJsonKey = "version", .pszHtmlClass = "version", .pszSnapshotClass = "version",
      .cbCp932Max = 255, .bRecordColumn = 0,
      .pfnOn = COL_VersionOn, .pfnValue = COL_VersionValue, .pfnSet = COL_VersionSet },
    { .iId = COL_CREATED, .pszOption = "--created", .fApplies = COL_FILES | COL_DIRS, .iKind = COL_KIND_DATE,
      .pszCsvHeader = "created", .pszJsonKey = "created", .pszHtmlClass = "date created",
      .pszSnapshotClass = "created", .cbCp932Max = 0, .bRecordColumn = 0,
      .pfnOn = COL_CreatedOn, .pfnValue = COL_CreatedValue, .pfnSet = COL_CreatedSet },
    { .iId = COL_ACCESSED, .pszOption = "--accessed", .fApplies = COL_FILES | COL_DIRS, .iKind = COL_KIND_DATE,
      .pszCsvHeader = "accessed", .pszJsonKey = "accessed", .pszHtmlClass = "date accessed",
      .pszSnapshotClass = "accessed", .cbCp932Max = 0, .bRecordColumn = 0,
      .pfnOn = COL_AccessedOn, .pfnValue = COL_AccessedValue, .pfnSet = COL_AccessedSet },
    { .iId = COL_ATTRIBUTES, .pszOption = "--attributes", .fApplies = COL_FILES | COL_DIRS,
      .iKind = COL_KIND_ATTRIBUTES, .pszCsvHeader = "attributes", .pszJsonKey = "attributes",
      .pszHtmlClass = "attributes", .pszSnapshotClass = "attributes", .cbCp932Max = 0,
      .bRecordColumn = 0,
      .pfnOn = COL_AttributesOn, .pfnValue = COL_AttributesValue, .pfnSet = COL_AttributesSet },
    { .iId = COL_HASH, .pszOption = "--hash", .fApplies = COL_FILES, .iKind = COL_KIND_WORD,
      .pszCsvHeader = "hash", .pszJsonKey = "hash", .pszHtmlClass = "hash", .pszSnapshotClass = "hash",
      .cbCp932Max = 0, .bRecordColumn = 0,
      .pfnOn = COL_HashOn, .pfnValue = COL_HashValue, .pfnSet = COL_HashSet },
    { .iId = COL_LINKS, .pszOption = "--link-count", .fApplies = COL_FILES, .iKind = COL_KIND_NUMBER,
      .pszCsvHeader = "links", .pszJsonKey = "links", .pszHtmlClass = "links", .pszSnapshotClass = "links",
      .cbCp932Max = 0, .bRecordColumn = 1,
      .pfnOn = COL_LinksOn, .pfnValue = COL_LinksValue, .pfnSet = COL_LinksSet },
    { .iId = COL_ON_DISK, .pszOption = "--on-disk", .fApplies = COL_FILES | COL_DIRS, .iKind = COL_KIND_SIZE,
      .pszCsvHeader = "on_disk", .pszJsonKey = "on_disk", .pszHtmlClass = "size on-disk",
      .pszSnapshotClass = "on-disk", .cbCp932Max = 0, .bRecordColumn = 1,
      .pfnOn = COL_OnDiskOn, .pfnValue = COL_OnDiskValue, .pfnSet = COL_OnDiskSet },
    { .iId = COL_COMMENT, .pszOption = "--comments", .fApplies = COL_FILES | COL_DIRS, .iKind = COL_KIND_TEXT,
      .pszCsvHeader = "comment", .pszJsonKey = "comment", .pszHtmlClass = "comment",
      .pszSnapshotClass = "comment", .cbCp932Max = 0, .bRecordColumn = 1,
      .pfnOn = COL_CommentOn, .pfnValue = COL_CommentValue, .pfnSet = COL_CommentSet },
};

// Points at the same rows, with size and counts ahead of the date. A new column needs a place here
// too, or the last pointer stays null.
const LISTCOLUMN *const COL_JsonOrder[COL_COUNT] = {
    &COL_Columns[COL_SIZE],    &COL_Columns[COL_COUNTS],   &COL_Columns[COL_DATE],       &COL_Columns[COL_VERSION],
    &COL_Columns[COL_CREATED], &COL_Columns[COL_ACCESSED], &COL_Columns[COL_ATTRIBUTES], &COL_Columns[COL_HASH],
    &COL_Columns[COL_LINKS],   &COL_Columns[COL_ON_DISK],  &COL_Columns[COL_COMMENT],
};

// The comparison heeds case and takes the name as the row spells it: "--hash" with its dashes,
// "sizes" without.
const LISTCOLUMN *COL_ByOption(const char *pszOption)
{
    for (const LISTCOLUMN &column : COL_Columns)
        if (lstrcmpA(column.pszOption, pszOption) == 0)
            return &column;
    return NULL;
}

// Formats by the column's kind and does not look at iState, so a caller has to deal with absent
// and empty values first; an absent date, for one, has a null pst.
void COL_AppendShown(std::string &s, const LISTCOLUMN *pColumn, const COLVALUE *pValue, int iDateFormat,
                     int iSizeFormat, COLTEXTFN pfnText, void *pContext)
{
    switch (pColumn->iKind) {
    case COL_KIND_DATE:
        TIME_AppendDate(s, pValue->pst, iDateFormat);
        break;
    case COL_KIND_SIZE:
        CNT_AppendSize(s, pValue->qw, iSizeFormat);
        break;
    case COL_KIND_COUNTS:
        CNT_AppendCounts(s, pValue->qw, pValue->qwFiles);
        break;
    case COL_KIND_TEXT:
        // Text is the one kind that may need escaping, which differs by format, so the caller's
        // function appends it and gets pContext back untouched.
        pfnText(s, pColumn, pValue->pszText, pContext);
        break;
    case COL_KIND_WORD:
        s += pValue->pszWord;
        break;
    case COL_KIND_NUMBER:
        TEXT_AppendDecimal(s, pValue->qw);
        break;
    case COL_KIND_ATTRIBUTES:
        CNT_AppendAttributes(s, (DWORD)pValue->qw);
        break;
    }
    // Added after whatever the kind wrote, so an incomplete size shown as 120 becomes 120+. For
    // counts the one sign follows both numbers.
    if (pValue->bIncomplete)
        s += '+';
}
