#include "ui/lang.h"
#include "ui/resource.h"
#include <stdarg.h>

#define LANG_FALLBACK MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)

struct LANGSEARCH {
    WORD   wPrimary;
    LANGID wFound;
};

static BOOL CALLBACK LANG_MatchPrimary(HMODULE, LPCWSTR, LPCWSTR, WORD wLanguage, LONG_PTR lParam)
{
    LANGSEARCH *pSearch = (LANGSEARCH *)lParam;
    if (PRIMARYLANGID(wLanguage) != pSearch->wPrimary)
        return TRUE;
    pSearch->wFound = wLanguage;
    return FALSE;
}

// The main dialog stands for a language's resources: each file has all of them.
LANGID LANG_Ui(HINSTANCE hInstance)
{
    static LANGID wChosen;
    if (!wChosen) {
        LANGSEARCH search = { PRIMARYLANGID(GetUserDefaultUILanguage()), LANG_FALLBACK };
        EnumResourceLanguagesW(hInstance, (LPCWSTR)RT_DIALOG, MAKEINTRESOURCEW(IDD_MAIN), LANG_MatchPrimary,
                               (LONG_PTR)&search);
        wChosen = search.wFound;
    }
    return wChosen;
}

static const void *LANG_Find(HINSTANCE hInstance, LPCWSTR pszType, LPCWSTR pszName)
{
    HRSRC hRes = FindResourceExW(hInstance, pszType, pszName, LANG_Ui(hInstance));
    HGLOBAL hData = hRes ? LoadResource(hInstance, hRes) : NULL;
    return hData ? LockResource(hData) : NULL;
}

// A string table block holds sixteen strings, each a length and its characters.
std::wstring LANG_String(HINSTANCE hInstance, UINT uId)
{
    const WCHAR *p = (const WCHAR *)LANG_Find(hInstance, (LPCWSTR)RT_STRING, MAKEINTRESOURCEW(uId / 16 + 1));
    if (!p)
        return std::wstring();
    for (UINT i = 0; i < uId % 16; i++)
        p += 1 + *p;
    return std::wstring(p + 1, *p);
}

// The buffer grows until the text fits: the runtime's formatting reports
// a text too long for it in more than one way.
std::wstring LANG_Format(HINSTANCE hInstance, UINT uId, ...)
{
    std::wstring wsFormat = LANG_String(hInstance, uId);
    std::wstring ws(256, L'\0');
    for (;;) {
        va_list args;
        va_start(args, uId);
        int cch = _vsnwprintf(&ws[0], ws.size(), wsFormat.c_str(), args);
        va_end(args);
        if (cch >= 0 && (size_t)cch < ws.size()) {
            ws.resize(cch);
            return ws;
        }
        ws.assign(ws.size() * 2, L'\0');
    }
}

HWND LANG_CreateDialog(HINSTANCE hInstance, int iId, HWND hOwner, DLGPROC pfnProc, LPARAM lParam)
{
    const void *pTemplate = LANG_Find(hInstance, (LPCWSTR)RT_DIALOG, MAKEINTRESOURCEW(iId));
    if (!pTemplate)
        return NULL;
    return CreateDialogIndirectParamW(hInstance, (LPCDLGTEMPLATEW)pTemplate, hOwner, pfnProc, lParam);
}

INT_PTR LANG_DialogBox(HINSTANCE hInstance, int iId, HWND hOwner, DLGPROC pfnProc, LPARAM lParam)
{
    const void *pTemplate = LANG_Find(hInstance, (LPCWSTR)RT_DIALOG, MAKEINTRESOURCEW(iId));
    if (!pTemplate)
        return -1;
    return DialogBoxIndirectParamW(hInstance, (LPCDLGTEMPLATEW)pTemplate, hOwner, pfnProc, lParam);
}
