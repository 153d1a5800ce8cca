#include "engine/ftime.h"
#include "engine/list_options.h"
#include "engine/text.h"

int TIME_FileTimeToLocalSystemTime(const FILETIME *pftUtc, SYSTEMTIME *pst)
{
    if (!pftUtc || !pst)
        return 0;
    FILETIME ftLocal;
    if (!FileTimeToLocalFileTime(pftUtc, &ftLocal))
        return 0;
    SYSTEMTIME st;
    if (!FileTimeToSystemTime(&ftLocal, &st))
        return 0;
    *pst = st;
    return 1;
}

void TIME_AppendDate(std::string &s, const SYSTEMTIME *pst, int iDateFormat)
{
    const char chDateSep = iDateFormat == LIST_DATE_ISO ? '-' : '/';
    TEXT_AppendDecimal(s, pst->wYear, 4);
    s += chDateSep;
    TEXT_AppendDecimal(s, pst->wMonth, 2);
    s += chDateSep;
    TEXT_AppendDecimal(s, pst->wDay, 2);
    s += ' ';
    TEXT_AppendDecimal(s, pst->wHour, 2);
    s += ':';
    TEXT_AppendDecimal(s, pst->wMinute, 2);
    s += ':';
    TEXT_AppendDecimal(s, pst->wSecond, 2);
}
