#include "ui/lang.h"
#include "ui/resource.h"
#include <stdarg.h>
#include <string.h>
#include <vector>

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

// The string table block of the dialog font stands for a language: every
// language's table names its font.
LANGID LANG_Ui(HINSTANCE hInstance)
{
    static LANGID wChosen;
    if (!wChosen) {
        LANGSEARCH search = { PRIMARYLANGID(GetUserDefaultUILanguage()), LANG_FALLBACK };
        EnumResourceLanguagesW(hInstance, (LPCWSTR)RT_STRING, MAKEINTRESOURCEW(IDS_FONT_NAME / 16 + 1),
                               LANG_MatchPrimary, (LONG_PTR)&search);
        wChosen = search.wFound;
    }
    return wChosen;
}

// A string table block holds sixteen strings, each a length and its characters.
std::wstring LANG_StringOf(HINSTANCE hInstance, LANGID wLanguage, UINT uId)
{
    HRSRC hRes = FindResourceExW(hInstance, (LPCWSTR)RT_STRING, MAKEINTRESOURCEW(uId / 16 + 1), wLanguage);
    HGLOBAL hData = hRes ? LoadResource(hInstance, hRes) : NULL;
    const WCHAR *p = hData ? (const WCHAR *)LockResource(hData) : NULL;
    if (!p)
        return std::wstring();
    for (UINT i = 0; i < uId % 16; i++)
        p += 1 + *p;
    return std::wstring(p + 1, *p);
}

std::wstring LANG_String(HINSTANCE hInstance, UINT uId)
{
    std::wstring ws = LANG_StringOf(hInstance, LANG_Ui(hInstance), uId);
    if (ws.empty() && LANG_Ui(hInstance) != LANG_FALLBACK)
        ws = LANG_StringOf(hInstance, LANG_FALLBACK, uId);
    return ws;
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

// ---- dialog templates ----
// A DLGTEMPLATEEX: a fixed head, then menu, class and title, the font, and
// the items, each DWORD-aligned and made of a fixed part, class, title and
// extra bytes.
#define LANG_HEAD_BYTES 26
#define LANG_ITEM_BYTES 24

static void LANG_Align(std::vector<BYTE> *pab)
{
    while (pab->size() % 4)
        pab->push_back(0);
}

static void LANG_PutWords(std::vector<BYTE> *pab, const void *pv, size_t cb)
{
    pab->insert(pab->end(), (const BYTE *)pv, (const BYTE *)pv + cb);
}

static void LANG_PutText(std::vector<BYTE> *pab, const std::wstring &ws)
{
    LANG_PutWords(pab, ws.c_str(), (ws.size() + 1) * sizeof(WCHAR));
}

// A name or ordinal: 0, 0xFFFF and a number, or a terminated text.
static const BYTE *LANG_SkipSzOrOrd(const BYTE *p)
{
    const WCHAR *pw = (const WCHAR *)p;
    if (*pw == 0xFFFF)
        return p + 4;
    while (*pw)
        pw++;
    return (const BYTE *)(pw + 1);
}

static void LANG_PutFont(std::vector<BYTE> *pab, HINSTANCE hInstance)
{
    WORD awFont[2] = { (WORD)_wtoi(LANG_String(hInstance, IDS_FONT_POINTS).c_str()), FW_NORMAL };
    BYTE abStyle[2] = { FALSE, DEFAULT_CHARSET };
    LANG_PutWords(pab, awFont, sizeof(awFont));
    LANG_PutWords(pab, abStyle, sizeof(abStyle));
    LANG_PutText(pab, LANG_String(hInstance, IDS_FONT_NAME));
}

// The template of dialog iId in the language: the same places, with the
// language's font, its caption (text uBase) and each control's text (uBase +
// the control's id) where the string table has one.
static std::vector<BYTE> LANG_Localise(HINSTANCE hInstance, int iId)
{
    std::vector<BYTE> ab;
    HRSRC hRes = FindResourceW(hInstance, MAKEINTRESOURCEW(iId), (LPCWSTR)RT_DIALOG);
    HGLOBAL hData = hRes ? LoadResource(hInstance, hRes) : NULL;
    const BYTE *pb = hData ? (const BYTE *)LockResource(hData) : NULL;
    if (!pb || ((const WORD *)pb)[1] != 0xFFFF)
        return ab;
    const UINT uBase = LANG_TEXT_OF(iId, 0);
    DWORD dwStyle;
    WORD cItems;
    memcpy(&dwStyle, pb + 12, sizeof(dwStyle));
    memcpy(&cItems, pb + 16, sizeof(cItems));
    LANG_PutWords(&ab, pb, LANG_HEAD_BYTES);
    const BYTE *p = pb + LANG_HEAD_BYTES;
    const BYTE *pClassEnd = LANG_SkipSzOrOrd(LANG_SkipSzOrOrd(p));
    LANG_PutWords(&ab, p, pClassEnd - p);
    const BYTE *pTitleEnd = LANG_SkipSzOrOrd(pClassEnd);
    std::wstring wsCaption = LANG_String(hInstance, uBase);
    if (wsCaption.empty())
        LANG_PutWords(&ab, pClassEnd, pTitleEnd - pClassEnd);
    else
        LANG_PutText(&ab, wsCaption);
    p = pTitleEnd;
    if (dwStyle & DS_SETFONT) {
        LANG_PutFont(&ab, hInstance);
        p = LANG_SkipSzOrOrd(p + 6);
    }
    for (WORD i = 0; i < cItems; i++) {
        p = pb + ((p - pb + 3) & ~(size_t)3);
        LANG_Align(&ab);
        DWORD dwId;
        memcpy(&dwId, p + 20, sizeof(dwId));
        const BYTE *pTitle = LANG_SkipSzOrOrd(p + LANG_ITEM_BYTES);
        LANG_PutWords(&ab, p, pTitle - p);
        const BYTE *pExtra = LANG_SkipSzOrOrd(pTitle);
        std::wstring wsText = (int)dwId > 0 ? LANG_String(hInstance, uBase + dwId) : std::wstring();
        if (wsText.empty())
            LANG_PutWords(&ab, pTitle, pExtra - pTitle);
        else
            LANG_PutText(&ab, wsText);
        WORD cbExtra;
        memcpy(&cbExtra, pExtra, sizeof(cbExtra));
        LANG_PutWords(&ab, pExtra, 2 + cbExtra);
        p = pExtra + 2 + cbExtra;
    }
    return ab;
}

std::vector<BYTE> LANG_EmptyTemplate(HINSTANCE hInstance, int iId, DWORD dwStyle)
{
    std::vector<BYTE> ab;
    ab.reserve(128);
    const WORD awHead[2] = { 1, 0xFFFF };
    const DWORD adw[3] = { 0, 0, dwStyle | DS_SETFONT };
    const short as[5] = { 0, 0, 0, 0, 0 };   // no items, at 0, 0, of no size: the dialog sizes itself
    LANG_PutWords(&ab, awHead, sizeof(awHead));
    LANG_PutWords(&ab, adw, sizeof(adw));
    LANG_PutWords(&ab, as, sizeof(as));
    const WORD awNoMenuNoClass[2] = { 0, 0 };
    LANG_PutWords(&ab, awNoMenuNoClass, sizeof(awNoMenuNoClass));
    LANG_PutText(&ab, LANG_String(hInstance, LANG_TEXT_OF(iId, 0)));
    LANG_PutFont(&ab, hInstance);
    return ab;
}

HWND LANG_CreateDialog(HINSTANCE hInstance, int iId, HWND hOwner, DLGPROC pfnProc, LPARAM lParam)
{
    std::vector<BYTE> ab = LANG_Localise(hInstance, iId);
    if (ab.empty())
        return NULL;
    return CreateDialogIndirectParamW(hInstance, (LPCDLGTEMPLATEW)ab.data(), hOwner, pfnProc, lParam);
}

INT_PTR LANG_DialogBox(HINSTANCE hInstance, int iId, HWND hOwner, DLGPROC pfnProc, LPARAM lParam)
{
    std::vector<BYTE> ab = LANG_Localise(hInstance, iId);
    if (ab.empty())
        return -1;
    return DialogBoxIndirectParamW(hInstance, (LPCDLGTEMPLATEW)ab.data(), hOwner, pfnProc, lParam);
}
