#include "settings/options.h"
#include "settings/ini.h"
#include "engine/options.h"

static const char szSection[]      = "CheckStatus";
static const char szExtraSection[] = "Extra";

// The integer keys in the order in which they are loaded and saved.
static const struct {
    const char *pszKey;
    int LISTOPTIONS::*piField;
} aIntKey[] = {
    { "FileListMode", &LISTOPTIONS::FileListMode },
    { "FileView",     &LISTOPTIONS::FileView },
    { "DirView",      &LISTOPTIONS::DirView },
    { "FileInfo",     &LISTOPTIONS::FileInfo },
    { "FileSize",     &LISTOPTIONS::FileSize },
    { "DirInfo",      &LISTOPTIONS::DirInfo },
    { "VerInfo",      &LISTOPTIONS::VerInfo },
    { "Sort",         &LISTOPTIONS::Sort },
};

#define OPTIONS_DEPTH_LIMIT 1000   // Depth keeps below this

// The integer keys of "Extra", each with the end of its range: 0 <= value <
// iLimit. Format is always written, as ever; the others only when they are
// on, so that a file with them off reads as before.
static const struct {
    const char *pszKey;
    int LISTEXTRA::*piField;
    int iLimit;
    int bAlways;
} aExtraKey[] = {
    { "Format",     &LISTEXTRA::iFormat,     LIST_FORMAT_COUNT,   1 },
    { "Depth",      &LISTEXTRA::iDepth,      OPTIONS_DEPTH_LIMIT, 0 },
    { "DirsFirst",  &LISTEXTRA::bDirsFirst,  2,                   0 },
    { "SortBy",     &LISTEXTRA::iSortBy,     LIST_SORT_COUNT,     0 },
    { "Totals",     &LISTEXTRA::bTotals,     2,                   0 },
    { "SkipHidden", &LISTEXTRA::bSkipHidden, 2,                   0 },
    { "Clipboard",  &LISTEXTRA::bClipboard,  2,                   0 },
};

static const char szPatternKey[] = "PatternString";
static const char szExcludeKey[] = "Exclude";

// The value of a key as a whole decimal number in [0, iLimit); iDefault for
// anything else, iKept when the key is missing.
static int OPTIONS_GetRanged(const char *pszKey, int iLimit, int iDefault, int iKept)
{
    char sz[32];
    if (INI_GetString(szExtraSection, pszKey, sz, sizeof sz, "\x01") == 1 && sz[0] == '\x01')
        return iKept;
    int iValue = 0, cDigits = 0;
    for (const char *p = sz; *p; p++, cDigits++) {
        if (*p < '0' || *p > '9' || iValue >= iLimit)
            return iDefault;
        iValue = iValue * 10 + (*p - '0');
    }
    return cDigits > 0 && iValue < iLimit ? iValue : iDefault;
}

// A pattern list into its field; a missing key keeps the field's text.
static void OPTIONS_GetList(const char *pszSection, const char *pszKey, WCHAR *pszField, size_t cwchField)
{
    std::wstring ws;
    if (INI_GetText(pszSection, pszKey, &ws))
        lstrcpynW(pszField, ws.c_str(), (int)cwchField);
}

void OPTIONS_Load(LISTOPTIONS *pOptions)
{
    for (const auto &k : aIntKey)
        pOptions->*k.piField = INI_GetInt(szSection, k.pszKey, pOptions->*k.piField);
    OPTIONS_GetList(szSection, szPatternKey, pOptions->PatternString, ARRAYSIZE(pOptions->PatternString));
}

void OPTIONS_Save(const LISTOPTIONS *pOptions)
{
    for (const auto &k : aIntKey)
        INI_WriteInt(szSection, k.pszKey, pOptions->*k.piField);
    INI_WriteText(szSection, szPatternKey, pOptions->PatternString);
}

void OPTIONS_LoadExtra(LISTEXTRA *pExtra)
{
    for (const auto &k : aExtraKey)
        pExtra->*k.piField = OPTIONS_GetRanged(k.pszKey, k.iLimit, LIST_DEFAULT_EXTRA.*k.piField, pExtra->*k.piField);
    OPTIONS_GetList(szExtraSection, szExcludeKey, pExtra->szExclude, ARRAYSIZE(pExtra->szExclude));
}

void OPTIONS_SaveExtra(const LISTEXTRA *pExtra)
{
    for (const auto &k : aExtraKey) {
        int iValue = pExtra->*k.piField;
        if (k.bAlways || iValue != LIST_DEFAULT_EXTRA.*k.piField)
            INI_WriteInt(szExtraSection, k.pszKey, iValue);
        else
            INI_WriteString(szExtraSection, k.pszKey, NULL);
    }
    if (pExtra->szExclude[0])
        INI_WriteText(szExtraSection, szExcludeKey, pExtra->szExclude);
    else
        INI_WriteString(szExtraSection, szExcludeKey, NULL);
}
