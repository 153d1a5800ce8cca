#include "engine/text.h"
#include "archive/reader_util.h"

static std::wstring TEXT_FromCodePage(UINT uCodePage, const char *pch, int cb)
{
    std::wstring ws;
    if (cb < 0)
        cb = lstrlenA(pch);
    if (cb == 0)
        return ws;
    int cwch = MultiByteToWideChar(uCodePage, 0, pch, cb, NULL, 0);
    if (cwch <= 0)
        return ws;
    ws.resize(cwch);
    MultiByteToWideChar(uCodePage, 0, pch, cb, &ws[0], cwch);
    return ws;
}

// A lead byte without its trail byte (a name in another code page) is U+FFFD
// on its own, and the byte after it is read afresh: the system's conversion
// would take a "/" or "." after it into the character.
std::wstring TEXT_FromCp932(const char *pch, int cb)
{
    if (cb < 0)
        cb = lstrlenA(pch);
    std::wstring ws;
    int iRun = 0;
    for (int i = 0; i < cb;) {
        int n = (int)RDR_Cp932CharSize(pch + i, (size_t)(cb - i));
        if (n == 1 && RDR_IsLeadByte((BYTE)pch[i])) {
            ws += TEXT_FromCodePage(932, pch + iRun, i - iRun);
            ws += (WCHAR)0xFFFD;
            iRun = i + 1;
        }
        i += n;
    }
    if (iRun == 0)
        return TEXT_FromCodePage(932, pch, cb);
    ws += TEXT_FromCodePage(932, pch + iRun, cb - iRun);
    return ws;
}

std::wstring TEXT_FromUtf8(const char *pch, int cb)
{
    return TEXT_FromCodePage(CP_UTF8, pch, cb);
}

std::string TEXT_ToCp932(const WCHAR *pwch, int cwch, BOOL *pbLost)
{
    std::string s;
    if (pbLost)
        *pbLost = FALSE;
    if (cwch < 0)
        cwch = lstrlenW(pwch);
    if (cwch == 0)
        return s;
    int cb = WideCharToMultiByte(932, 0, pwch, cwch, NULL, 0, NULL, NULL);
    if (cb <= 0)
        return s;
    s.resize(cb);
    WideCharToMultiByte(932, 0, pwch, cwch, &s[0], cb, NULL, NULL);
    // The default character alone misses best-fit look-alikes: compare the way back.
    if (pbLost)
        *pbLost = TEXT_FromCp932(s.data(), (int)s.size()) != std::wstring(pwch, cwch);
    return s;
}

void TEXT_AppendUtf8(std::string &s, const WCHAR *pwch, int cwch)
{
    if (cwch <= 0)
        return;
    int cb = WideCharToMultiByte(CP_UTF8, 0, pwch, cwch, NULL, 0, NULL, NULL);
    if (cb <= 0)
        return;
    size_t cbOld = s.size();
    s.resize(cbOld + cb);
    WideCharToMultiByte(CP_UTF8, 0, pwch, cwch, &s[cbOld], cb, NULL, NULL);
}

std::string TEXT_ToUtf8(const std::wstring &ws)
{
    std::string s;
    TEXT_AppendUtf8(s, ws.data(), (int)ws.size());
    return s;
}

size_t TEXT_Cp932Head(const std::string &s, size_t cbMax)
{
    return RDR_CutCp932(s.data(), s.size(), cbMax);
}

int TEXT_CopyList(WCHAR *pszField, size_t cwchField, const std::wstring &ws, size_t cbMax)
{
    BOOL bLost = FALSE;
    std::string s = TEXT_ToCp932(ws, &bLost);
    std::wstring wsKept = ws;
    if (!bLost)
        wsKept = TEXT_FromCp932(s.data(), (int)TEXT_Cp932Head(s, cbMax));
    size_t cwch = wsKept.size() < cwchField ? wsKept.size() : cwchField - 1;
    if (cwch > 0 && cwch < wsKept.size() && IS_HIGH_SURROGATE(wsKept[cwch - 1]))
        cwch--;
    CopyMemory(pszField, wsKept.data(), cwch * sizeof(WCHAR));
    pszField[cwch] = L'\0';
    return cwch == ws.size();
}

void TEXT_AppendDecimal(std::string &s, ULONGLONG qwValue, int iMinDigits)
{
    char achDigit[24];
    int n = 0;
    do {
        achDigit[n++] = (char)('0' + qwValue % 10);
        qwValue /= 10;
    } while (qwValue);
    while (n < iMinDigits && n < (int)sizeof(achDigit))
        achDigit[n++] = '0';
    while (n)
        s += achDigit[--n];
}

static int TEXT_IsControl(UINT u)
{
    return u < 0x20 || u == 0x7F;
}

int TEXT_NeedsQuoting(const WCHAR *pwch, int cwch)
{
    if (cwch > 0 && pwch[0] == L'"')
        return 1;
    for (int i = 0; i < cwch; i++)
        if (TEXT_IsControl(pwch[i]))
            return 1;
    return 0;
}

// A control byte is never part of a CP932 or UTF-8 sequence.
int TEXT_BytesNeedQuoting(const char *pch, int cb)
{
    if (cb > 0 && pch[0] == '"')
        return 1;
    for (int i = 0; i < cb; i++)
        if (TEXT_IsControl((BYTE)pch[i]))
            return 1;
    return 0;
}

std::wstring TEXT_Quoted(const WCHAR *pwch, int cwch)
{
    static const WCHAR achHex[] = L"0123456789ABCDEF";
    std::wstring ws = L"\"";
    for (int i = 0; i < cwch; i++) {
        WCHAR wch = pwch[i];
        if (wch == L'"' || wch == L'\\') {
            ws += L'\\';
            ws += wch;
        } else if (wch == L'\t') {
            ws += L"\\t";
        } else if (wch == L'\n') {
            ws += L"\\n";
        } else if (wch == L'\r') {
            ws += L"\\r";
        } else if (TEXT_IsControl(wch)) {
            ws += L"\\x";
            ws += achHex[wch >> 4];
            ws += achHex[wch & 15];
        } else {
            ws += wch;
        }
    }
    return ws + L"\"";
}

std::wstring TEXT_Shown(const std::wstring &ws)
{
    return TEXT_NeedsQuoting(ws.data(), (int)ws.size()) ? TEXT_Quoted(ws.data(), (int)ws.size()) : ws;
}
