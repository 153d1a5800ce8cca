#include "ui/mnemonic.h"
#include <wctype.h>

static bool MNEM_IsLetter(WCHAR ch)
{
    return (ch >= L'A' && ch <= L'Z') || (ch >= L'a' && ch <= L'z') || (ch >= L'0' && ch <= L'9');
}

static size_t MNEM_Mark(const std::wstring &ws)
{
    for (size_t i = 0; i + 1 < ws.size(); i++) {
        if (ws[i] != L'&')
            continue;
        if (ws[i + 1] != L'&')
            return i;
        i++;   // "&&" is an ampersand shown
    }
    return std::wstring::npos;
}

WCHAR MNEM_Letter(const std::wstring &wsLabel)
{
    size_t i = MNEM_Mark(wsLabel);
    return i == std::wstring::npos ? 0 : (WCHAR)towupper(wsLabel[i + 1]);
}

std::wstring MNEM_Strip(const std::wstring &wsLabel)
{
    size_t i = MNEM_Mark(wsLabel);
    if (i == std::wstring::npos)
        return wsLabel;
    if (i > 0 && wsLabel[i - 1] == L'(' && i + 2 < wsLabel.size() && wsLabel[i + 2] == L')')
        return wsLabel.substr(0, i - 1) + wsLabel.substr(i + 3);
    return wsLabel.substr(0, i) + wsLabel.substr(i + 1);
}

static bool MNEM_IsAscii(const std::wstring &ws)
{
    for (WCHAR ch : ws)
        if (ch >= 0x80)
            return false;
    return true;
}

std::wstring MNEM_Assign(const std::wstring &wsLabel, const char *pszHint, std::wstring *pwsTaken)
{
    WCHAR chOwn = MNEM_Letter(wsLabel);
    if (chOwn && pwsTaken->find(chOwn) == std::wstring::npos) {
        *pwsTaken += chOwn;
        return wsLabel;
    }
    const std::wstring ws = MNEM_Strip(wsLabel);
    auto isFree = [&](WCHAR ch) {
        return MNEM_IsLetter(ch) && pwsTaken->find((WCHAR)towupper(ch)) == std::wstring::npos;
    };
    // A letter of an all-ASCII text is marked where it stands; any other
    // text gets it after it, as "(&X)".
    if (MNEM_IsAscii(ws)) {
        for (size_t i = 0; i < ws.size(); i++) {
            if (isFree(ws[i]) && (i == 0 || ws[i - 1] != L'&')) {
                *pwsTaken += (WCHAR)towupper(ws[i]);
                return ws.substr(0, i) + L"&" + ws.substr(i);
            }
        }
    } else {
        for (WCHAR ch : ws) {
            if (isFree(ch)) {
                *pwsTaken += (WCHAR)towupper(ch);
                return ws + L"(&" + (WCHAR)towupper(ch) + L")";
            }
        }
    }
    std::wstring wsMore;
    for (const char *p = pszHint ? pszHint : ""; *p; p++)
        wsMore += (WCHAR)(unsigned char)*p;
    wsMore += L"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (WCHAR ch : wsMore) {
        if (isFree(ch)) {
            WCHAR chUpper = (WCHAR)towupper(ch);
            *pwsTaken += chUpper;
            return ws + (MNEM_IsAscii(ws) ? L" (&" : L"(&") + chUpper + L")";
        }
    }
    return ws;
}

std::wstring MNEM_Taken(HWND hDlg)
{
    std::wstring ws;
    for (HWND hItem = GetWindow(hDlg, GW_CHILD); hItem; hItem = GetWindow(hItem, GW_HWNDNEXT)) {
        // Only labels: a field's text is what the user typed.
        WCHAR szClass[16] = L"";
        GetClassNameW(hItem, szClass, ARRAYSIZE(szClass));
        if (lstrcmpiW(szClass, L"Button") != 0 && lstrcmpiW(szClass, L"Static") != 0)
            continue;
        WCHAR sz[256] = L"";
        GetWindowTextW(hItem, sz, ARRAYSIZE(sz));
        if (WCHAR ch = MNEM_Letter(sz))
            ws += ch;
    }
    return ws;
}
