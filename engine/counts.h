// The words of the counts column and the summary line, the same in every
// format and language, as Unix tree writes its report.
#pragma once
#include <string>
#include "engine/writer.h"

// "1 directory, 3 files": a directory's counts.
void CNT_AppendCounts(std::string &s, ULONGLONG qwDirs, ULONGLONG qwFiles);
// "12 directories, 345 files, 6,789,012 bytes".
void CNT_AppendSummary(std::string &s, const LISTSUMMARY *pSummary);
// The decimal digits of qwValue in groups of three, separated by commas.
void CNT_AppendGrouped(std::string &s, ULONGLONG qwValue);
