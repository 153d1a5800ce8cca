#include "engine/counts.h"
#include "engine/text.h"

void CNT_AppendGrouped(std::string &s, ULONGLONG qwValue)
{
    std::string sDigits;
    TEXT_AppendDecimal(sDigits, qwValue);
    for (size_t i = 0; i < sDigits.size(); i++) {
        if (i > 0 && (sDigits.size() - i) % 3 == 0)
            s += ',';
        s += sDigits[i];
    }
}

static void CNT_AppendNumber(std::string &s, ULONGLONG qwValue, const char *pszOne, const char *pszMany)
{
    CNT_AppendGrouped(s, qwValue);
    s += ' ';
    s += qwValue == 1 ? pszOne : pszMany;
}

void CNT_AppendCounts(std::string &s, ULONGLONG qwDirs, ULONGLONG qwFiles)
{
    CNT_AppendNumber(s, qwDirs, "directory", "directories");
    s += ", ";
    CNT_AppendNumber(s, qwFiles, "file", "files");
}

void CNT_AppendSummary(std::string &s, const LISTSUMMARY *pSummary)
{
    CNT_AppendCounts(s, pSummary->qwDirs, pSummary->qwFiles);
    s += ", ";
    CNT_AppendNumber(s, pSummary->qwBytes, "byte", "bytes");
}
