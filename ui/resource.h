// Resource ids of the program: dialogs, controls, icon, accelerator table.
#pragma once

// The ids that the listing's format and option tables name.
#include "engine/list_ids.h"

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
#define IDC_ARCTYPE_FIRST 1410   // the archive boxes made from the registry: + the row's index (1410 to 1449)
#define IDC_PATHLABEL     1040   // the labels and frames, whose texts the string tables give
#define IDC_MODEGROUP     1041
#define IDC_OUTPUTLABEL   1042
#define IDC_ARCHIVEGROUP  1043
#define IDC_FORMATLABEL   1044
#define IDC_SUMMARY       1036   // the options that differ from their defaults, shown only then
#define IDC_COMPARE       1470   // 実行 compares with a stored listing, chosen when it is checked
#define IDC_COMPAREFILE   1471   // the stored listing chosen
#define IDC_VERSIONLABEL  1472   // "Ver. " and the program's version

// Progress dialog 104 (1016 is the size box in dialog 101)
#define IDC_ABORT         1016
#define IDC_FOLDER        1200   // the folder being read
#define IDC_ELAPSED       1201   // the time since the run began

// Strings, the same ids in every language's table (ui/lang_*.rc). Ids that
// follow one another stand for the values of one enumeration.
#define IDS_FONT_NAME        2060   // the dialogs' font in the language
#define IDS_FONT_POINTS      2061
// A dialog's caption and its controls' texts: LANG_TEXT_OF(dialog, 0) and
// LANG_TEXT_OF(dialog, the control's id); ids 30000 and up.
#define LANG_TEXT_OF(dlg, ctl) (30000 + ((dlg) - IDD_MAIN) * 1000 + (ctl))
// The options dialog: what follows an option's field, the frames of the
// option table's groups and a note below a group (none where a language has
// no text for it).
#define IDS_OPTION_NOTE(ctl) (40000 + (ctl))
#define IDS_GROUP_FIRST      2600   // + LIST_GROUP_*
#define IDS_GROUP_NOTE_FIRST 2620   // + LIST_GROUP_*
// The main dialog's archive boxes: + the row's index in the archive registry.
#define IDS_ARCTYPE_FIRST    2640
#define IDS_ARCHIVE_NOTE     2639
#define IDS_BROWSE_TITLE     2000
#define IDS_SAVE_TITLE       2001
#define IDS_FILTER_ALL       2006
#define IDS_BAD_HISTORY      2030   // messages
#define IDS_KEYDOWN          2031
#define IDS_SUMMARY_SEPARATOR 2040   // the summary line of options off their defaults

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
#define IDS_FAIL_OUTPUT_FOLDER     2112   // the output names a folder
#define IDS_FAIL_OUTPUT_NO_FOLDER  2113   // the output's folder does not exist
#define IDS_ELAPSED                2120   // minutes and seconds since the run began
#define IDS_COUNT_ABORTED          2121   // the main dialog's count of a run aborted, "%ls" its digits grouped

// Comparing with a stored listing. IDS_COMPARE_READ_OPEN - CMP_READ_OPEN +
// CMP_READ_*: why a listing cannot be read, "%ls" the listing.
#define IDS_COMPARE_TITLE          2570   // the chooser of the stored listing
#define IDS_COMPARE_READ_OPEN      2571
#define IDS_COMPARE_READ_SYNTAX    2572
#define IDS_COMPARE_READ_TRUNCATED 2573
#define IDS_COMPARE_READ_FOREIGN   2574
#define IDS_COMPARE_READ_VERSION   2575
#define IDS_COMPARE_READ_MEMORY    2576
#define IDS_COMPARE_STOPPED        2577   // "%d" the byte reading stopped at
#define IDS_COMPARE_OTHER_ROOT     2578   // the two roots
#define IDS_COMPARE_KEEP           2579   // the name the new listing would be kept under
#define IDS_COMPARE_KEEP_FAILED    2580
#define IDS_COMPARE_OVER_STORED    2581   // the output is the stored listing, "%ls"; the name offered instead, "%ls"
#define IDS_COMPARE_OVER_REFUSED   2582   // the same, with no other name to offer

// The program in Explorer, the About box and the read-me.
#define IDS_SHELL_VERB             2710   // the verb's text in Explorer's menus and the Send To shortcut's description
#define IDS_SHELL_FAILED           2711
#define IDS_ABOUT_TITLE            2712
#define IDS_ABOUT_MENU             2713
#define IDS_NO_README              2714   // "%ls" the read-me's path
#define IDS_README_SECTION         2715   // the id of the read-me's section on the main dialog

// System command posted to the main dialog to choose the output file
#define IDM_CHOOSEOUTPUT  999
// The About box's item of the system menu (the system's own use the low four bits)
#define IDM_ABOUT         0x0110

#ifndef IDC_STATIC
#define IDC_STATIC        (-1)
#endif
