// What the built-in readers need from Windows: code-page conversion.
#include <windows.h>
#include "archive/reader.h"

size_t STR_Utf8ToCp932(const char *pUtf8, size_t cbUtf8, char *pszOut, size_t cbOut)
{
    if (cbOut == 0)
        return 0;
    pszOut[0] = '\0';
    if (cbUtf8 == 0 || cbUtf8 > 0x7FFFFFFF)
        return 0;
    int cwc = MultiByteToWideChar(CP_UTF8, 0, pUtf8, (int)cbUtf8, NULL, 0);
    if (cwc <= 0)
        return 0;
    WCHAR *pwsz = (WCHAR *)HeapAlloc(GetProcessHeap(), 0, (size_t)cwc * sizeof(WCHAR));
    if (!pwsz)
        return 0;
    MultiByteToWideChar(CP_UTF8, 0, pUtf8, (int)cbUtf8, pwsz, cwc);
    // Convert whole characters only, so that a cut never splits a double-byte one.
    size_t cb = 0;
    for (int i = 0; i < cwc; i++) {
        char ab[8];
        int n = (i + 1 < cwc && IS_HIGH_SURROGATE(pwsz[i])) ? 2 : 1;
        int cbChar = WideCharToMultiByte(932, 0, pwsz + i, n, ab, sizeof(ab), NULL, NULL);
        i += n - 1;
        if (cbChar <= 0 || cb + (size_t)cbChar > cbOut - 1)
            break;
        memcpy(pszOut + cb, ab, (size_t)cbChar);
        cb += (size_t)cbChar;
    }
    pszOut[cb] = '\0';
    HeapFree(GetProcessHeap(), 0, pwsz);
    return cb;
}
