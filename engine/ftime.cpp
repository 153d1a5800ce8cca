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
