#include "engine/ftime.h"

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

// At least iMinDigits digits, as "%0*u" writes them.
static void TIME_AppendNumber(std::string &s, unsigned uValue, int iMinDigits)
{
    char achDigit[12];
    int n = 0;
    do {
        achDigit[n++] = (char)('0' + uValue % 10);
        uValue /= 10;
    } while (uValue);
    while (n < iMinDigits)
        achDigit[n++] = '0';
    while (n)
        s += achDigit[--n];
}

void TIME_AppendDate(std::string &s, const SYSTEMTIME *pst)
{
    TIME_AppendNumber(s, pst->wYear, 4);
    s += '/';
    TIME_AppendNumber(s, pst->wMonth, 2);
    s += '/';
    TIME_AppendNumber(s, pst->wDay, 2);
    s += ' ';
    TIME_AppendNumber(s, pst->wHour, 2);
    s += ':';
    TIME_AppendNumber(s, pst->wMinute, 2);
    s += ':';
    TIME_AppendNumber(s, pst->wSecond, 2);
}
