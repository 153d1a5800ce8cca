// Native stand-ins for what the Windows side gives the readers: names are
// copied as bytes, times taken as UTC.
#include <string.h>
#include <time.h>
#include "archive/reader.h"

size_t STR_Utf8ToCp932(const char *pUtf8, size_t cbUtf8, char *pszOut, size_t cbOut)
{
    if (cbOut == 0)
        return 0;
    size_t cb = cbUtf8 < cbOut - 1 ? cbUtf8 : cbOut - 1;
    memcpy(pszOut, pUtf8, cb);
    pszOut[cb] = '\0';
    return cb;
}

int TIME_UnixToLocalDos(int64_t tUnix, uint16_t *pwDate, uint16_t *pwTime)
{
    *pwDate = 0;
    *pwTime = 0;
    // 1980-01-01 to 2107-12-31, the DOS range.
    if (tUnix < 315532800LL || tUnix > 4354819199LL)
        return 0;
    time_t t = (time_t)tUnix;
    struct tm tmUtc;
    if (!gmtime_r(&t, &tmUtc))
        return 0;
    *pwDate = (uint16_t)((tmUtc.tm_year - 80) << 9 | (tmUtc.tm_mon + 1) << 5 | tmUtc.tm_mday);
    *pwTime = (uint16_t)(tmUtc.tm_hour << 11 | tmUtc.tm_min << 5 | tmUtc.tm_sec / 2);
    return 1;
}
