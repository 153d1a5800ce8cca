// The words of the counts column and the summary line, the same in every
// format and language, as Unix tree writes its report; and the size column
// of the text forms.
#pragma once
#include <string>
#include "engine/writer.h"

// "1 directory, 3 files": a directory's counts.
void CNT_AppendCounts(std::string &s, ULONGLONG qwDirs, ULONGLONG qwFiles);
// "12 directories, 345 files, 6,789,012 bytes".
void CNT_AppendSummary(std::string &s, const LISTSUMMARY *pSummary);
// The decimal digits of qwValue in groups of three, separated by commas.
void CNT_AppendGrouped(std::string &s, ULONGLONG qwValue);
// The same as a text of its own, signed, for the dialogs' counts.
std::wstring CNT_GroupedText(LONGLONG llValue);
// The line in place of the entries past the file limit, the last of its
// level, to pWriter: "… 1,234 more (56 directories, 1,178 files)".
void CNT_WriteMoreLine(const LISTWRITER *pWriter, DWORD dwDirs, DWORD dwFiles);
// A size as iSizeFormat (LIST_SIZE_*) writes it: whole bytes; or below one
// unit whole bytes, below ten units one decimal ("1.5K"), else whole units
// ("15K", "1023K"), rounded to the nearest, in K M G T P E of 1,024 or of
// 1,000, as Unix tree and du write them.
void CNT_AppendSize(std::string &s, ULONGLONG qwSize, int iSizeFormat);
// The attributes as letters, in this order: R read-only, H hidden, S system,
// A archive, D directory, L link (a reparse point); "-" for none of them.
void CNT_AppendAttributes(std::string &s, DWORD dwAttributes);
