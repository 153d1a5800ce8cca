// Resource ids of the program: dialogs, controls, icon, accelerator table.
#pragma once

#define IDD_MAIN          101
#define IDI_KESRAN        102
#define IDR_ACCEL         103
#define IDD_PROGRESS      104
#define IDD_OPTIONS       105

// Main dialog 101
#define IDC_PATH          1000
#define IDC_EXECUTE       1001
#define IDC_EXIT          1002
#define IDC_FILEVIEW      1006
#define IDC_DIRINFO       1007
#define IDC_FILEINFO      1008
#define IDC_TREEMODE      1009
#define IDC_LISTMODE      1010
#define IDC_DIRVIEW       1011
#define IDC_MODEICON      1012
#define IDC_VERINFO       1013
#define IDC_SORT          1014
#define IDC_LOADLIST      1015
#define IDC_FILESIZE      1016
#define IDC_COUNT         1019   // in both dialogs
#define IDC_BROWSEPATH    1021
#define IDC_BROWSEOUTPUT  1022
#define IDC_PATTERN       1026
#define IDC_OUTPUT        1027
#define IDC_PATTERNON     1028
#define IDC_TOGGLE        1029
#define IDC_LZH           1030
#define IDC_ZIP           1031
#define IDC_TAR           1032
#define IDC_FORMAT        1033   // the output format, LIST_FORMAT_* by item index
#define IDC_OPTIONS       1034   // opens the options dialog
#define IDC_ARCHIVENOTE   1035   // under the archive boxes: the libraries are used when present
#define IDC_SUMMARY       1036   // the options that differ from their defaults, shown only then

// Options dialog 105
#define IDC_DEPTH         1100
#define IDC_EXCLUDE       1101
#define IDC_SORTBY        1102   // LIST_SORT_* by item index
#define IDC_DIRSFIRST     1103
#define IDC_TOTALS        1104
#define IDC_SKIPHIDDEN    1105
#define IDC_CLIPBOARD     1106

// Progress dialog 104 (1016 is the size box in dialog 101)
#define IDC_ABORT         1016
#define IDC_FOLDER        1200   // the folder being read
#define IDC_ELAPSED       1201   // the time since the run began

// Strings, the same ids in every language's table (ui/lang_*.rc). Ids that
// follow one another stand for the values of one enumeration.
#define IDS_BROWSE_TITLE     2000
#define IDS_SAVE_TITLE       2001
#define IDS_FILTER_TEXT      2002   // the save chooser's filter, by kind of file
#define IDS_FILTER_MARKDOWN  2003
#define IDS_FILTER_HTML      2004
#define IDS_FILTER_JSON      2005
#define IDS_FILTER_ALL       2006
#define IDS_FORMAT_CP932     2010   // the format list: IDS_FORMAT_CP932 + LIST_FORMAT_*
#define IDS_FORMAT_UTF8      2011
#define IDS_FORMAT_MARKDOWN  2012
#define IDS_FORMAT_HTML      2013
#define IDS_FORMAT_JSON      2014
#define IDS_SORTBY_NAME      2020   // the order list: IDS_SORTBY_NAME + LIST_SORT_*
#define IDS_SORTBY_SIZE      2021
#define IDS_SORTBY_DATE      2022
#define IDS_BAD_HISTORY      2030   // messages
#define IDS_KEYDOWN          2031
#define IDS_BAD_DEPTH        2032
#define IDS_SUMMARY_SEPARATOR 2040   // the summary line of options off their defaults
#define IDS_SUMMARY_FORMAT    2041
#define IDS_SUMMARY_DEPTH     2042
#define IDS_SUMMARY_EXCLUDE   2043
#define IDS_SUMMARY_DIRSFIRST 2044
#define IDS_SUMMARY_SORTBY    2045
#define IDS_SUMMARY_TOTALS    2046
#define IDS_SUMMARY_HIDDEN    2047
#define IDS_SUMMARY_CLIPBOARD 2048

// The run's outcome and its progress. A box's "%ls" is the path concerned.
#define IDS_FAIL_NO_PATH           2101   // a failed run: IDS_FAIL_NO_PATH - 1 + LIST_FAIL_*
#define IDS_FAIL_ROOT_MISSING      2102
#define IDS_FAIL_ROOT_NOT_LISTABLE 2103
#define IDS_FAIL_ROOT_UNREADABLE   2104
#define IDS_FAIL_OUTPUT_OPEN       2105
#define IDS_FAIL_OUTPUT_WRITE      2106
#define IDS_FAIL_OUTPUT_REPLACE    2107
#define IDS_FAIL_OUT_OF_MEMORY     2108
#define IDS_NOT_SHOWN              2110   // a listing written that cannot be shown
#define IDS_NO_CLIPBOARD           2111
#define IDS_ELAPSED                2120   // minutes and seconds since the run began
#define IDS_COUNT_ABORTED          2121   // the main dialog's count of a run aborted

// System command posted to the main dialog to choose the output file
#define IDM_CHOOSEOUTPUT  999

#ifndef IDC_STATIC
#define IDC_STATIC        (-1)
#endif
