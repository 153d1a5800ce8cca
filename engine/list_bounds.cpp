#include "engine/list_bounds.h"
#include <string>

#define LIST_DAY_TICKS 864000000000ULL    // 100 ns units in 24 hours

// The digits at *ppsz, at least one and at most cMax of them; *ppsz moves past.
static int LIST_TakeDigits(const WCHAR **ppsz, int cMin, int cMax, ULONGLONG *pq)
{
    ULONGLONG q = 0;
    int c = 0;
    for (const WCHAR *p = *ppsz; *p >= L'0' && *p <= L'9' && c < cMax; p++, c++)
        q = q * 10 + (ULONGLONG)(*p - L'0');
    if (c < cMin)
        return 0;
    *ppsz += c;
    *pq = q;
    return 1;
}

int LIST_ParseSize(const WCHAR *psz, ULONGLONG *pqwSize)
{
    ULONGLONG q;
    // 15 digits stay below 2^64; a unit may carry them past it.
    if (!LIST_TakeDigits(&psz, 1, 15, &q))
        return 0;
    int iShift = 0;
    if (*psz == L'K' || *psz == L'k')
        iShift = 10;
    else if (*psz == L'M' || *psz == L'm')
        iShift = 20;
    else if (*psz == L'G' || *psz == L'g')
        iShift = 30;
    if (iShift)
        psz++;
    if (*psz || q > (~0ULL >> iShift))
        return 0;
    *pqwSize = q << iShift;
    return 1;
}

static ULONGLONG LIST_Ticks(const FILETIME &ft)
{
    return ((ULONGLONG)ft.dwHighDateTime << 32) | ft.dwLowDateTime;
}

static FILETIME LIST_FileTime(ULONGLONG q)
{
    FILETIME ft = { (DWORD)q, (DWORD)(q >> 32) };
    return ft;
}

// "Nd": days back from now.
static int LIST_ParseDays(const WCHAR *psz, const FILETIME *pftNowUtc, ULONGLONG *pqwUtc, ULONGLONG *pqwLocal)
{
    ULONGLONG qDays;
    if (!LIST_TakeDigits(&psz, 1, 5, &qDays) || (*psz != L'd' && *psz != L'D') || psz[1])
        return 0;
    ULONGLONG qNow = LIST_Ticks(*pftNowUtc);
    ULONGLONG qBack = qDays * LIST_DAY_TICKS;
    *pqwUtc = qBack < qNow ? qNow - qBack : 0;
    FILETIME ftUtc = LIST_FileTime(*pqwUtc), ftLocal;
    if (!FileTimeToLocalFileTime(&ftUtc, &ftLocal))
        return 0;
    *pqwLocal = LIST_Ticks(ftLocal);
    return 1;
}

static int LIST_DaysInMonth(ULONGLONG qYear, ULONGLONG qMonth)
{
    static const int aiDays[12] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    int bLeap = (qYear % 4 == 0 && qYear % 100 != 0) || qYear % 400 == 0;
    return qMonth == 2 && bLeap ? 29 : aiDays[qMonth - 1];
}

// A date, or a date and time: its calendar fields; 1 when they are all there
// and name a day of the calendar. The date's parts stand between "-" or
// between "/", the listing's classic form; the time's hour may be one digit,
// its seconds may follow.
static int LIST_ParseCalendar(const WCHAR *psz, SYSTEMTIME *pst)
{
    ULONGLONG qYear, qMonth, qDay, qHour = 0, qMinute = 0, qSecond = 0;
    if (!LIST_TakeDigits(&psz, 4, 4, &qYear) || (*psz != L'-' && *psz != L'/'))
        return 0;
    const WCHAR chSeparator = *psz++;
    if (!LIST_TakeDigits(&psz, 2, 2, &qMonth) || *psz++ != chSeparator || !LIST_TakeDigits(&psz, 2, 2, &qDay))
        return 0;
    if (*psz == L' ') {
        while (*psz == L' ')
            psz++;
        if (!LIST_TakeDigits(&psz, 1, 2, &qHour) || *psz++ != L':' || !LIST_TakeDigits(&psz, 2, 2, &qMinute))
            return 0;
        if (*psz == L':' && (++psz, !LIST_TakeDigits(&psz, 2, 2, &qSecond)))
            return 0;
        if (qHour > 23 || qMinute > 59 || qSecond > 59)
            return 0;
    }
    if (*psz || qMonth < 1 || qMonth > 12 || qDay < 1 || (int)qDay > LIST_DaysInMonth(qYear, qMonth))
        return 0;
    SYSTEMTIME st = {};
    st.wYear = (WORD)qYear;
    st.wMonth = (WORD)qMonth;
    st.wDay = (WORD)qDay;
    st.wHour = (WORD)qHour;
    st.wMinute = (WORD)qMinute;
    st.wSecond = (WORD)qSecond;
    *pst = st;
    return 1;
}

static bool LIST_IsBlank(WCHAR ch)
{
    return ch == L' ' || ch == L'\t' || ch == 0x3000;
}

// Blanks around the value, as a paste or a Japanese input brings them, are
// no part of it; tabs and ideographic spaces within it are.
static std::wstring LIST_Trimmed(const WCHAR *psz)
{
    std::wstring ws(psz);
    size_t iFirst = 0, iEnd = ws.size();
    while (iFirst < iEnd && LIST_IsBlank(ws[iFirst]))
        iFirst++;
    while (iEnd > iFirst && LIST_IsBlank(ws[iEnd - 1]))
        iEnd--;
    return ws.substr(iFirst, iEnd - iFirst);
}

int LIST_ParseDate(const WCHAR *pszText, const FILETIME *pftNowUtc, ULONGLONG *pqwUtc, ULONGLONG *pqwLocal)
{
    const std::wstring ws = LIST_Trimmed(pszText);
    const WCHAR *psz = ws.c_str();
    if (LIST_ParseDays(psz, pftNowUtc, pqwUtc, pqwLocal))
        return 1;
    SYSTEMTIME stLocal, stUtc;
    FILETIME ftLocal, ftUtc;
    if (!LIST_ParseCalendar(psz, &stLocal) || !SystemTimeToFileTime(&stLocal, &ftLocal) ||
        !TzSpecificLocalTimeToSystemTime(NULL, &stLocal, &stUtc) || !SystemTimeToFileTime(&stUtc, &ftUtc))
        return 0;
    *pqwUtc = LIST_Ticks(ftUtc);
    *pqwLocal = LIST_Ticks(ftLocal);
    return 1;
}

int LIST_IsSizeText(const WCHAR *psz)
{
    ULONGLONG q;
    return !*psz || LIST_ParseSize(psz, &q);
}

int LIST_IsDateText(const WCHAR *psz)
{
    ULONGLONG qUtc, qLocal;
    FILETIME ftNow;
    GetSystemTimeAsFileTime(&ftNow);
    return !*psz || LIST_ParseDate(psz, &ftNow, &qUtc, &qLocal);
}
