#include "engine/list_options.h"
#include "engine/formats.h"
#include "engine/list_ids.h"
#include "engine/list_bounds.h"
#include "engine/comments.h"
#include "engine/links.h"
#include <string.h>

const LISTOPTIONS LIST_DEFAULT_OPTIONS = {
    .FileListMode = 0,
    .FileView = 1,
    .DirView = 1,
    .FileInfo = 0,
    .DirInfo = 0,
    .VerInfo = 0,
    .Sort = 1,
    .FileSize = 0,
    .PatternOn = 0,
    .PatternString = L"*.c;*.cpp;*.h",
    .ArchiveMask = 0,
};

#define LIST_DEPTH_LIMIT 1000   // depths keep below this
#define LIST_FILE_LIMIT  1000000 // and file limits below this

static UINT LIST_FormatItem(int iValue)
{
    return LIST_Format(iValue)->uLabel;
}

static UINT LIST_CharsetItem(int iValue)
{
    return IDS_CHARSET_BOX + iValue;
}

static UINT LIST_SortItem(int iValue)
{
    return IDS_SORTBY_NAME + iValue;
}

static UINT LIST_SizeFormatItem(int iValue)
{
    return IDS_SIZEFORMAT_BYTES + iValue;
}

static UINT LIST_DateFormatItem(int iValue)
{
    return IDS_DATEFORMAT_CLASSIC + iValue;
}

static UINT LIST_LinksItem(int iValue)
{
    return IDS_LINKS_NONE + iValue;
}

static UINT LIST_HashItem(int iValue)
{
    return IDS_HASH_NONE + iValue;
}

static UINT LIST_PathStartItem(int iValue)
{
    return IDS_PATHSTART_DIALOG + iValue;
}

// In the order in which the settings file keeps them and the summary line
// names them. Format is always kept, as ever; the others only while they
// differ from their defaults, so that a file with them off reads as before.
const LISTOPTION LIST_ExtraOptions[] = {
    { .iKind = LIST_OPT_CHOICE, .piValue = &LISTEXTRA::iFormat, .pszList = NULL, .iDefault = 0,
      .pszKey = "Format", .iLimit = LIST_FORMAT_COUNT, .bAlways = 1, .pszSwitch = NULL, .pszWords = NULL,
      .pszArg = NULL, .pszHelp = NULL, .iControl = 0, .iGroup = LIST_GROUP_WALK, .pfnItem = LIST_FormatItem, .uRefusal = 0, .uSummary = IDS_SUMMARY_FORMAT,
      .pfnCheck = NULL, .pszForm = NULL },
    { .iKind = LIST_OPT_NUMBER, .piValue = &LISTEXTRA::iDepth, .pszList = NULL, .iDefault = 0,
      .pszKey = "Depth", .iLimit = LIST_DEPTH_LIMIT, .bAlways = 0, .pszSwitch = "--depth", .pszWords = NULL,
      .pszArg = "N",
      .pszHelp = "list N levels, the root's own entries being level 1 (0: no limit)",
      .iControl = IDC_DEPTH, .iGroup = LIST_GROUP_WALK, .pfnItem = NULL, .uRefusal = IDS_BAD_DEPTH, .uSummary = IDS_SUMMARY_DEPTH,
      .pfnCheck = NULL, .pszForm = NULL },
    { .iKind = LIST_OPT_FLAG, .piValue = &LISTEXTRA::bDirsFirst, .pszList = NULL, .iDefault = 0,
      .pszKey = "DirsFirst", .iLimit = 2, .bAlways = 0, .pszSwitch = "--dirs-first", .pszWords = NULL,
      .pszArg = NULL,
      .pszHelp = "directories before files in each directory",
      .iControl = IDC_DIRSFIRST, .iGroup = LIST_GROUP_WALK, .pfnItem = NULL, .uRefusal = 0, .uSummary = IDS_SUMMARY_DIRSFIRST,
      .pfnCheck = NULL, .pszForm = NULL },
    { .iKind = LIST_OPT_CHOICE, .piValue = &LISTEXTRA::iSortBy, .pszList = NULL, .iDefault = LIST_SORT_NAME,
      .pszKey = "SortBy", .iLimit = LIST_SORT_COUNT, .bAlways = 0, .pszSwitch = "--sort-by",
      .pszWords = "name|size|date",
      .pszArg = "KEY",
      .pszHelp = "name (default), size (largest first) or date (newest first)",
      .iControl = IDC_SORTBY, .iGroup = LIST_GROUP_WALK, .pfnItem = LIST_SortItem, .uRefusal = 0, .uSummary = IDS_SUMMARY_SORTBY,
      .pfnCheck = NULL, .pszForm = NULL },
    { .iKind = LIST_OPT_FLAG, .piValue = &LISTEXTRA::bTotals, .pszList = NULL, .iDefault = 0,
      .pszKey = "Totals", .iLimit = 2, .bAlways = 0, .pszSwitch = "--totals", .pszWords = NULL,
      .pszArg = NULL,
      .pszHelp = "size column on directory lines: the files below them",
      .iControl = IDC_TOTALS, .iGroup = LIST_GROUP_WALK, .pfnItem = NULL, .uRefusal = 0, .uSummary = IDS_SUMMARY_TOTALS,
      .pfnCheck = NULL, .pszForm = NULL },
    { .iKind = LIST_OPT_FLAG, .piValue = &LISTEXTRA::bSkipHidden, .pszList = NULL, .iDefault = 0,
      .pszKey = "SkipHidden", .iLimit = 2, .bAlways = 0, .pszSwitch = "--skip-hidden", .pszWords = NULL,
      .pszArg = NULL,
      .pszHelp = "leave out hidden and system entries",
      .iControl = IDC_SKIPHIDDEN, .iGroup = LIST_GROUP_WALK, .pfnItem = NULL, .uRefusal = 0, .uSummary = IDS_SUMMARY_HIDDEN,
      .pfnCheck = NULL, .pszForm = NULL },
    { .iKind = LIST_OPT_FLAG, .piValue = &LISTEXTRA::bClipboard, .pszList = NULL, .iDefault = 0,
      .pszKey = "Clipboard", .iLimit = 2, .bAlways = 0, .pszSwitch = "--clipboard", .pszWords = NULL,
      .pszArg = NULL,
      .pszHelp = "also put the listing's text on the clipboard",
      .iControl = IDC_CLIPBOARD, .iGroup = LIST_GROUP_WALK, .pfnItem = NULL, .uRefusal = 0, .uSummary = IDS_SUMMARY_CLIPBOARD,
      .pfnCheck = NULL, .pszForm = NULL },
    { .iKind = LIST_OPT_LIST, .piValue = NULL, .pszList = &LISTEXTRA::szExclude, .iDefault = 0,
      .pszKey = "Exclude", .iLimit = 0, .bAlways = 0, .pszSwitch = "--exclude", .pszWords = NULL,
      .pszArg = "LIST",
      .pszHelp = "leave out files and directories whose names match LIST",
      .iControl = IDC_EXCLUDE, .iGroup = LIST_GROUP_WALK, .pfnItem = NULL, .uRefusal = 0, .uSummary = IDS_SUMMARY_EXCLUDE,
      .pfnCheck = NULL, .pszForm = NULL },
    // Columns, counting and units.
    { .iKind = LIST_OPT_FLAG, .piValue = &LISTEXTRA::bCounts, .pszList = NULL, .iDefault = 0,
      .pszKey = "Counts", .iLimit = 2, .bAlways = 0, .pszSwitch = "--counts", .pszWords = NULL,
      .pszArg = NULL,
      .pszHelp = "directory lines get the number of directories and files below them",
      .iControl = IDC_COUNTS, .iGroup = LIST_GROUP_COUNTING, .pfnItem = NULL, .uRefusal = 0, .uSummary = IDS_SUMMARY_COUNTS,
      .pfnCheck = NULL, .pszForm = NULL },
    { .iKind = LIST_OPT_FLAG, .piValue = &LISTEXTRA::bSummary, .pszList = NULL, .iDefault = 0,
      .pszKey = "Summary", .iLimit = 2, .bAlways = 0, .pszSwitch = "--summary", .pszWords = NULL,
      .pszArg = NULL,
      .pszHelp = "a last line: the directories, files and bytes listed",
      .iControl = IDC_SUMMARYLINE, .iGroup = LIST_GROUP_COUNTING, .pfnItem = NULL, .uRefusal = 0, .uSummary = IDS_SUMMARY_REPORT,
      .pfnCheck = NULL, .pszForm = NULL },
    // The format of the columns.
    { .iKind = LIST_OPT_CHOICE, .piValue = &LISTEXTRA::iSizeFormat, .pszList = NULL, .iDefault = LIST_SIZE_BYTES,
      .pszKey = "SizeFormat", .iLimit = LIST_SIZE_COUNT, .bAlways = 0, .pszSwitch = "--size-format",
      .pszWords = "bytes|human|si",
      .pszArg = "UNIT",
      .pszHelp = "bytes (default), human (1.2K, 3.4M: 1,024) or si (1,000)",
      .iControl = IDC_SIZEFORMAT, .iGroup = LIST_GROUP_COLUMNS, .pfnItem = LIST_SizeFormatItem, .uRefusal = 0, .uSummary = IDS_SUMMARY_SIZEFORMAT,
      .pfnCheck = NULL, .pszForm = NULL },
    { .iKind = LIST_OPT_CHOICE, .piValue = &LISTEXTRA::iDateFormat, .pszList = NULL, .iDefault = LIST_DATE_CLASSIC,
      .pszKey = "DateFormat", .iLimit = LIST_DATE_COUNT, .bAlways = 0, .pszSwitch = "--date-format",
      .pszWords = "classic|iso",
      .pszArg = "FORM",
      .pszHelp = "classic (2008/04/13 10:20:30, default) or iso (2008-04-13 10:20:30)",
      .iControl = IDC_DATEFORMAT, .iGroup = LIST_GROUP_COLUMNS, .pfnItem = LIST_DateFormatItem, .uRefusal = 0, .uSummary = IDS_SUMMARY_DATEFORMAT,
      .pfnCheck = NULL, .pszForm = NULL },
    { .iKind = LIST_OPT_FLAG, .piValue = &LISTEXTRA::bCreated, .pszList = NULL, .iDefault = 0,
      .pszKey = "Created", .iLimit = 2, .bAlways = 0, .pszSwitch = "--created", .pszWords = NULL,
      .pszArg = NULL,
      .pszHelp = "a column of creation dates, for files and directories",
      .iControl = IDC_CREATED, .iGroup = LIST_GROUP_COLUMNS, .pfnItem = NULL, .uRefusal = 0, .uSummary = IDS_SUMMARY_CREATED,
      .pfnCheck = NULL, .pszForm = NULL },
    { .iKind = LIST_OPT_FLAG, .piValue = &LISTEXTRA::bAccessed, .pszList = NULL, .iDefault = 0,
      .pszKey = "Accessed", .iLimit = 2, .bAlways = 0, .pszSwitch = "--accessed", .pszWords = NULL,
      .pszArg = NULL,
      .pszHelp = "a column of last-access dates, for files and directories",
      .iControl = IDC_ACCESSED, .iGroup = LIST_GROUP_COLUMNS, .pfnItem = NULL, .uRefusal = 0, .uSummary = IDS_SUMMARY_ACCESSED,
      .pfnCheck = NULL, .pszForm = NULL },
    { .iKind = LIST_OPT_FLAG, .piValue = &LISTEXTRA::bAttributes, .pszList = NULL, .iDefault = 0,
      .pszKey = "Attributes", .iLimit = 2, .bAlways = 0, .pszSwitch = "--attributes", .pszWords = NULL,
      .pszArg = NULL,
      .pszHelp = "a column of attributes: R H S A, D for directories, L for links",
      .iControl = IDC_ATTRIBUTES, .iGroup = LIST_GROUP_COLUMNS, .pfnItem = NULL, .uRefusal = 0, .uSummary = IDS_SUMMARY_ATTRIBUTES,
      .pfnCheck = NULL, .pszForm = NULL },
    { .iKind = LIST_OPT_CHOICE, .piValue = &LISTEXTRA::iHash, .pszList = NULL, .iDefault = LIST_HASH_NONE,
      .pszKey = "Hash", .iLimit = LIST_HASH_COUNT, .bAlways = 0, .pszSwitch = "--hash",
      .pszWords = "none|crc32|md5|sha1|sha256",
      .pszArg = "ALGO",
      .pszHelp = "a column of each file's hash: crc32, md5, sha1 or sha256 (none: no column, default)",
      .iControl = IDC_HASH, .iGroup = LIST_GROUP_COLUMNS, .pfnItem = LIST_HashItem, .uRefusal = 0, .uSummary = IDS_SUMMARY_HASH,
      .pfnCheck = NULL, .pszForm = NULL },
    { .iKind = LIST_OPT_FLAG, .piValue = &LISTEXTRA::bLinkCount, .pszList = NULL, .iDefault = 0,
      .pszKey = "LinkCount", .iLimit = 2, .bAlways = 0, .pszSwitch = "--link-count", .pszWords = NULL,
      .pszArg = NULL,
      .pszHelp = "a column of each file's number of hard links",
      .iControl = IDC_LINKCOUNT, .iGroup = LIST_GROUP_COLUMNS, .pfnItem = NULL, .uRefusal = 0, .uSummary = IDS_SUMMARY_LINKCOUNT,
      .pfnCheck = NULL, .pszForm = NULL },
    { .iKind = LIST_OPT_FLAG, .piValue = &LISTEXTRA::bOnDisk, .pszList = NULL, .iDefault = 0,
      .pszKey = "OnDisk", .iLimit = 2, .bAlways = 0, .pszSwitch = "--on-disk", .pszWords = NULL,
      .pszArg = NULL,
      .pszHelp = "a column of the bytes each file takes on disk (with --totals, directories' too)",
      .iControl = IDC_ONDISK, .iGroup = LIST_GROUP_COLUMNS, .pfnItem = NULL, .uRefusal = 0, .uSummary = IDS_SUMMARY_ONDISK,
      .pfnCheck = NULL, .pszForm = NULL },
    { .iKind = LIST_OPT_FLAG, .piValue = &LISTEXTRA::bComments, .pszList = NULL, .iDefault = 0,
      .pszKey = "Comments", .iLimit = 2, .bAlways = 0, .pszSwitch = "--comments", .pszWords = NULL,
      .pszArg = NULL,
      .pszHelp = "a column of each entry's comment from its folder's descript.ion",
      .iControl = IDC_COMMENTS, .iGroup = LIST_GROUP_COLUMNS, .pfnItem = NULL, .uRefusal = 0, .uSummary = IDS_SUMMARY_COMMENTS,
      .pfnCheck = NULL, .pszForm = NULL },
    { .iKind = LIST_OPT_LIST, .piValue = NULL, .pszList = &LISTEXTRA::szCommentsFile, .iDefault = 0,
      .pszKey = "CommentsFile", .iLimit = 0, .bAlways = 0, .pszSwitch = "--comments-file", .pszWords = NULL,
      .pszArg = "FILE",
      .pszHelp = "the comment column, also from a tree --info style FILE (descript.ion wins)",
      .iControl = 0, .iGroup = LIST_GROUP_COLUMNS, .pfnItem = NULL, .uRefusal = 0, .uSummary = IDS_SUMMARY_COMMENTSFILE,
      .pfnCheck = CMT_IsInfoFile, .pszForm = "a file that can be read" },
    // Which files the listing holds, and how much of each directory.
    { .iKind = LIST_OPT_LIST, .piValue = NULL, .pszList = &LISTEXTRA::szMinSize, .iDefault = 0,
      .pszKey = "MinSize", .iLimit = 0, .bAlways = 0, .pszSwitch = "--min-size", .pszWords = NULL,
      .pszArg = "N",
      .pszHelp = "only files of at least N bytes (K, M, G: times 1,024 each)",
      .iControl = IDC_MINSIZE, .iGroup = LIST_GROUP_FILES, .pfnItem = NULL, .uRefusal = IDS_BAD_SIZE, .uSummary = IDS_SUMMARY_MINSIZE,
      .pfnCheck = LIST_IsSizeText, .pszForm = "a size such as 500, 64K, 2M or 1G" },
    { .iKind = LIST_OPT_LIST, .piValue = NULL, .pszList = &LISTEXTRA::szMaxSize, .iDefault = 0,
      .pszKey = "MaxSize", .iLimit = 0, .bAlways = 0, .pszSwitch = "--max-size", .pszWords = NULL,
      .pszArg = "N",
      .pszHelp = "only files of at most N bytes",
      .iControl = IDC_MAXSIZE, .iGroup = LIST_GROUP_FILES, .pfnItem = NULL, .uRefusal = IDS_BAD_SIZE, .uSummary = IDS_SUMMARY_MAXSIZE,
      .pfnCheck = LIST_IsSizeText, .pszForm = "a size such as 500, 64K, 2M or 1G" },
    { .iKind = LIST_OPT_LIST, .piValue = NULL, .pszList = &LISTEXTRA::szNewer, .iDefault = 0,
      .pszKey = "Newer", .iLimit = 0, .bAlways = 0, .pszSwitch = "--newer", .pszWords = NULL,
      .pszArg = "DATE",
      .pszHelp = "only files last written at DATE or later (YYYY-MM-DD or YYYY/MM/DD[ hh:mm] local, or Nd: N days ago)",
      .iControl = IDC_NEWER, .iGroup = LIST_GROUP_FILES, .pfnItem = NULL, .uRefusal = IDS_BAD_DATE, .uSummary = IDS_SUMMARY_NEWER,
      .pfnCheck = LIST_IsDateText, .pszForm = "YYYY-MM-DD or YYYY/MM/DD, hh:mm[:ss] after it, or a number of days such as 30d" },
    { .iKind = LIST_OPT_LIST, .piValue = NULL, .pszList = &LISTEXTRA::szOlder, .iDefault = 0,
      .pszKey = "Older", .iLimit = 0, .bAlways = 0, .pszSwitch = "--older", .pszWords = NULL,
      .pszArg = "DATE",
      .pszHelp = "only files last written before DATE",
      .iControl = IDC_OLDER, .iGroup = LIST_GROUP_FILES, .pfnItem = NULL, .uRefusal = IDS_BAD_DATE, .uSummary = IDS_SUMMARY_OLDER,
      .pfnCheck = LIST_IsDateText, .pszForm = "YYYY-MM-DD or YYYY/MM/DD, hh:mm[:ss] after it, or a number of days such as 30d" },
    { .iKind = LIST_OPT_FLAG, .piValue = &LISTEXTRA::bPrune, .pszList = NULL, .iDefault = 0,
      .pszKey = "Prune", .iLimit = 2, .bAlways = 0, .pszSwitch = "--prune", .pszWords = NULL,
      .pszArg = NULL,
      .pszHelp = "leave out directories below which nothing is listed",
      .iControl = IDC_PRUNE, .iGroup = LIST_GROUP_LISTED, .pfnItem = NULL, .uRefusal = 0, .uSummary = IDS_SUMMARY_PRUNE,
      .pfnCheck = NULL, .pszForm = NULL },
    { .iKind = LIST_OPT_NUMBER, .piValue = &LISTEXTRA::iFileLimit, .pszList = NULL, .iDefault = 0,
      .pszKey = "FileLimit", .iLimit = LIST_FILE_LIMIT, .bAlways = 0, .pszSwitch = "--file-limit", .pszWords = NULL,
      .pszArg = "N",
      .pszHelp = "list the first N entries of each directory, then one line for the rest (0: all)",
      .iControl = IDC_FILELIMIT, .iGroup = LIST_GROUP_LISTED, .pfnItem = NULL, .uRefusal = IDS_BAD_FILELIMIT, .uSummary = IDS_SUMMARY_FILELIMIT,
      .pfnCheck = NULL, .pszForm = NULL },
    { .iKind = LIST_OPT_FLAG, .piValue = &LISTEXTRA::bGitignore, .pszList = NULL, .iDefault = 0,
      .pszKey = "Gitignore", .iLimit = 2, .bAlways = 0, .pszSwitch = "--gitignore", .pszWords = NULL,
      .pszArg = NULL,
      .pszHelp = "leave out what .gitignore files and .git/info/exclude name, and .git",
      .iControl = IDC_GITIGNORE, .iGroup = LIST_GROUP_LISTED, .pfnItem = NULL, .uRefusal = 0, .uSummary = IDS_SUMMARY_GITIGNORE,
      .pfnCheck = NULL, .pszForm = NULL },
    { .iKind = LIST_OPT_FLAG, .piValue = &LISTEXTRA::bNestedArchives, .pszList = NULL, .iDefault = 0,
      .pszKey = "NestedArchives", .iLimit = 2, .bAlways = 0, .pszSwitch = "--nested-archives", .pszWords = NULL,
      .pszArg = NULL,
      .pszHelp = "list archives inside archives below their entries (four levels, 256 MB in memory)",
      .iControl = IDC_NESTEDARCHIVES, .iGroup = LIST_GROUP_ARCHIVES, .pfnItem = NULL, .uRefusal = 0, .uSummary = IDS_SUMMARY_NESTED,
      .pfnCheck = NULL, .pszForm = NULL },
    { .iKind = LIST_OPT_CHOICE, .piValue = &LISTEXTRA::iCharset, .pszList = NULL, .iDefault = LIST_CHARSET_BOX,
      .pszKey = "Charset", .iLimit = LIST_CHARSET_COUNT, .bAlways = 0, .pszSwitch = "--charset",
      .pszWords = "box|ascii",
      .pszArg = "SET",
      .pszHelp = "the tree's lines: box (default, box drawing) or ascii (|-- and `--)",
      .iControl = IDC_CHARSET, .iGroup = LIST_GROUP_LISTED, .pfnItem = LIST_CharsetItem, .uRefusal = 0, .uSummary = IDS_SUMMARY_CHARSET,
      .pfnCheck = NULL, .pszForm = NULL },
    // The program's own start. The registry holds the first: the dialog
    // shows it and applies it there, and the settings file never keeps it.
    { .iKind = LIST_OPT_FLAG, .piValue = &LISTEXTRA::bShellMenu, .pszList = NULL, .iDefault = 0,
      .pszKey = NULL, .iLimit = 2, .bAlways = 0, .pszSwitch = NULL, .pszWords = NULL,
      .pszArg = NULL, .pszHelp = NULL,
      .iControl = IDC_SHELLMENU, .iGroup = LIST_GROUP_PROGRAM, .pfnItem = NULL, .uRefusal = 0, .uSummary = 0,
      .pfnCheck = NULL, .pszForm = NULL },
    { .iKind = LIST_OPT_CHOICE, .piValue = &LISTEXTRA::iPathStart, .pszList = NULL, .iDefault = LIST_PATHSTART_DIALOG,
      .pszKey = "PathStart", .iLimit = LIST_PATHSTART_COUNT, .bAlways = 0, .pszSwitch = NULL, .pszWords = NULL,
      .pszArg = NULL, .pszHelp = NULL,
      .iControl = IDC_PATHSTART, .iGroup = LIST_GROUP_PROGRAM, .pfnItem = LIST_PathStartItem, .uRefusal = 0, .uSummary = IDS_SUMMARY_PATHSTART,
      .pfnCheck = NULL, .pszForm = NULL },
    { .iKind = LIST_OPT_CHOICE, .piValue = &LISTEXTRA::iLinks, .pszList = NULL, .iDefault = 0,
      .pszKey = "Links", .iLimit = LINK_COUNT, .bAlways = 0, .pszSwitch = "--links",
      .pszWords = "none|absolute|relative",
      .pszArg = "KIND",
      .pszHelp = "links from entries to their files in snapshot, HTML and Markdown: none (default), absolute or relative (file URLs, relative to the page's folder)",
      .iControl = IDC_LINKS, .iGroup = LIST_GROUP_COLUMNS, .pfnItem = LIST_LinksItem, .uRefusal = 0, .uSummary = IDS_SUMMARY_LINKS,
      .pfnCheck = NULL, .pszForm = NULL },
    { .iKind = LIST_OPT_FLAG, .piValue = &LISTEXTRA::bAppend, .pszList = NULL, .iDefault = 0,
      .pszKey = "Append", .iLimit = 2, .bAlways = 0, .pszSwitch = NULL, .pszWords = NULL,
      .pszArg = NULL, .pszHelp = NULL,
      .iControl = IDC_APPEND, .iGroup = LIST_GROUP_COLUMNS, .pfnItem = NULL, .uRefusal = 0, .uSummary = IDS_SUMMARY_APPEND,
      .pfnCheck = NULL, .pszForm = NULL },
};
const int LIST_ExtraOptionCount = (int)(sizeof(LIST_ExtraOptions) / sizeof(LIST_ExtraOptions[0]));

static LISTEXTRA LIST_ExtraOfTable(void)
{
    LISTEXTRA extra;
    memset(&extra, 0, sizeof(extra));
    for (int i = 0; i < LIST_ExtraOptionCount; i++)
        if (LIST_ExtraOptions[i].piValue)
            extra.*LIST_ExtraOptions[i].piValue = LIST_ExtraOptions[i].iDefault;
    return extra;
}

// Made on first use, so that records initialised before main may take it.
const LISTEXTRA &LIST_DefaultExtra(void)
{
    static const LISTEXTRA extra = LIST_ExtraOfTable();
    return extra;
}

int LIST_IsDefaultOption(const LISTOPTION *pOption, const LISTEXTRA *pExtra)
{
    if (pOption->iKind == LIST_OPT_LIST)
        return (pExtra->*pOption->pszList)[0] == 0;
    return pExtra->*pOption->piValue == pOption->iDefault;
}
