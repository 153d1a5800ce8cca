// Native stand-in for what the Windows side gives the readers: names are
// copied as bytes.
#include <string.h>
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
