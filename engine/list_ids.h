// The resource ids that the format table and the option table name: the
// format list's items, the save chooser's descriptions, the options
// dialog's controls and the main dialog's summary parts. ui/resource.h
// includes this file, so that the tables and the resources agree; it holds
// nothing but numbers, for the resource compiler reads it too.
#pragma once

// The groups of the option table's rows, in the options dialog's order: a
// row's iGroup.
#define LIST_GROUP_WALK      0   // what is walked and how it is ordered; the rows' default
#define LIST_GROUP_COUNTING  1
#define LIST_GROUP_FILES     2   // which files are listed
#define LIST_GROUP_LISTED    3   // how much of each directory, and its lines
#define LIST_GROUP_COLUMNS   4   // the format of the columns
#define LIST_GROUP_ARCHIVES  5
#define LIST_GROUP_PROGRAM   6   // how Explorer starts the program
#define LIST_GROUP_COUNT     7

// Options dialog 105
#define IDC_DEPTH         1100
#define IDC_EXCLUDE       1101
#define IDC_SORTBY        1102   // LIST_SORT_* by item index
#define IDC_DIRSFIRST     1103
#define IDC_TOTALS        1104
#define IDC_SKIPHIDDEN    1105
#define IDC_CLIPBOARD     1106

// Strings. Ids that follow one another stand for the values of one enumeration.
#define IDS_FILTER_TEXT      2002   // the save chooser's filter, by kind of file
#define IDS_FILTER_MARKDOWN  2003
#define IDS_FILTER_HTML      2004
#define IDS_FILTER_JSON      2005
#define IDS_FORMAT_CP932     2010   // the format list's items
#define IDS_FORMAT_UTF8      2011
#define IDS_FORMAT_MARKDOWN  2012
#define IDS_FORMAT_HTML      2013
#define IDS_FORMAT_JSON      2014
#define IDS_SORTBY_NAME      2020   // the order list: IDS_SORTBY_NAME + LIST_SORT_*
#define IDS_SORTBY_SIZE      2021
#define IDS_SORTBY_DATE      2022
#define IDS_BAD_DEPTH         2032  // the options dialog's word on a bad depth
#define IDS_SUMMARY_FORMAT    2041  // the summary line's parts
#define IDS_SUMMARY_DEPTH     2042
#define IDS_SUMMARY_EXCLUDE   2043
#define IDS_SUMMARY_DIRSFIRST 2044
#define IDS_SUMMARY_SORTBY    2045
#define IDS_SUMMARY_TOTALS    2046
#define IDS_SUMMARY_HIDDEN    2047
#define IDS_SUMMARY_CLIPBOARD 2048

// The listing's formats and options since the CSV form.
#define IDS_FILTER_CSV       2200
#define IDS_FORMAT_CSV       2201

// Options dialog 105: columns, counting and units.
#define IDC_COUNTS        1300
#define IDC_SUMMARYLINE   1301

#define IDS_SUMMARY_COUNTS   2300   // the summary line's parts
#define IDS_SUMMARY_REPORT   2301


// Choosing what the listing holds: bounds, pruning, limits, ignore files,
// plain lines. Controls 1350 to 1399, strings 2400 to 2499.
#define IDC_MINSIZE          1350
#define IDC_MAXSIZE          1351
#define IDC_NEWER            1352
#define IDC_OLDER            1353
#define IDC_PRUNE            1354
#define IDC_FILELIMIT        1355
#define IDC_GITIGNORE        1356
#define IDC_CHARSET          1357   // LIST_CHARSET_* by item index
#define IDS_BAD_SIZE         2400
#define IDS_BAD_DATE         2401
#define IDS_BAD_FILELIMIT    2402
#define IDS_SUMMARY_MINSIZE  2410
#define IDS_SUMMARY_MAXSIZE  2411
#define IDS_SUMMARY_NEWER    2412
#define IDS_SUMMARY_OLDER    2413
#define IDS_SUMMARY_PRUNE    2414
#define IDS_SUMMARY_FILELIMIT 2415
#define IDS_SUMMARY_GITIGNORE 2416
#define IDS_SUMMARY_CHARSET  2417
#define IDS_CHARSET_BOX      2420   // the line list: IDS_CHARSET_BOX + LIST_CHARSET_*
#define IDS_CHARSET_ASCII    2421
// Options dialog 105: the format of the columns.
#define IDC_SIZEFORMAT    1310   // LIST_SIZE_* by item index
#define IDC_DATEFORMAT    1311   // LIST_DATE_* by item index
#define IDC_CREATED       1312
#define IDC_ACCESSED      1313
#define IDC_ATTRIBUTES    1314

#define IDS_SIZEFORMAT_BYTES  2310  // the size list: IDS_SIZEFORMAT_BYTES + LIST_SIZE_*
#define IDS_SIZEFORMAT_HUMAN  2311
#define IDS_SIZEFORMAT_SI     2312
#define IDS_DATEFORMAT_CLASSIC 2313 // the date list: IDS_DATEFORMAT_CLASSIC + LIST_DATE_*
#define IDS_DATEFORMAT_ISO    2314
#define IDS_SUMMARY_SIZEFORMAT 2320 // the summary line's parts
#define IDS_SUMMARY_DATEFORMAT 2321
#define IDS_SUMMARY_CREATED   2322
#define IDS_SUMMARY_ACCESSED  2323
#define IDS_SUMMARY_ATTRIBUTES 2324

// Archives: archives inside archives, the main dialog's list of types.
// Controls 1400 to 1449, strings 2500 to 2549.
#define IDC_NESTEDARCHIVES   1400
#define IDS_SUMMARY_NESTED   2500
// Options dialog 105: the hash column.
#define IDC_HASH             1320   // LIST_HASH_* by item index
#define IDS_HASH_NONE        2330   // the hash list: IDS_HASH_NONE + LIST_HASH_*
#define IDS_HASH_CRC32       2331
#define IDS_HASH_MD5         2332
#define IDS_HASH_SHA1        2333
#define IDS_HASH_SHA256      2334
#define IDS_SUMMARY_HASH     2340   // the summary line's part
#define IDS_HASHING          2341   // the progress dialog's files and bytes hashed
// Options dialog 105: the program in Explorer's menus and Send To, and what
// a start with paths does. Controls 1480 to 1489, strings 2700 to 2709.
#define IDC_SHELLMENU        1480
#define IDC_PATHSTART        1481   // LIST_PATHSTART_* by item index
#define IDS_PATHSTART_DIALOG 2700   // the list: IDS_PATHSTART_DIALOG + LIST_PATHSTART_*
#define IDS_PATHSTART_LIST   2701
#define IDS_SUMMARY_PATHSTART 2702
// Options dialog 105: comments, hard links and the size on disk.
// Controls 1325 to 1329, strings 2345 to 2349.
#define IDC_COMMENTS         1325
#define IDC_LINKCOUNT        1326
#define IDC_ONDISK           1327
#define IDS_SUMMARY_COMMENTS 2345   // the summary line's parts
#define IDS_SUMMARY_LINKCOUNT 2346
#define IDS_SUMMARY_ONDISK   2347
#define IDS_SUMMARY_COMMENTSFILE 2348
// The snapshot page, its links and its catalog. Controls 1450 to 1469,
// strings 2720 to 2739.
#define IDC_APPEND           1450
#define IDC_LINKS            1451   // LINK_* by item index
#define IDS_FILTER_SNAPSHOT  2720
#define IDS_FORMAT_SNAPSHOT  2721
#define IDS_SUMMARY_LINKS    2722
#define IDS_LINKS_NONE       2723   // the links list: IDS_LINKS_NONE + LINK_*
#define IDS_LINKS_ABSOLUTE   2724
#define IDS_LINKS_RELATIVE   2725
#define IDS_SUMMARY_APPEND   2726
