#include "settings/options.h"
#include "settings/ini.h"
#include "engine/list_options.h"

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

static const char szPatternKey[] = "PatternString";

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

// The keys of "Extra" are the option table's, in its order.
void OPTIONS_LoadExtra(LISTEXTRA *pExtra)
{
    for (int i = 0; i < LIST_ExtraOptionCount; i++) {
        const LISTOPTION *p = &LIST_ExtraOptions[i];
        if (!p->pszKey)
            continue;
        if (p->iKind == LIST_OPT_LIST)
            OPTIONS_GetList(szExtraSection, p->pszKey, pExtra->*p->pszList, ARRAYSIZE(pExtra->*p->pszList));
        else
            pExtra->*p->piValue = OPTIONS_GetRanged(p->pszKey, p->iLimit, p->iDefault, pExtra->*p->piValue);
    }
}

// A key at its default is removed, so that a file saved with the options
// off reads as before.
void OPTIONS_SaveExtra(const LISTEXTRA *pExtra)
{
    for (int i = 0; i < LIST_ExtraOptionCount; i++) {
        const LISTOPTION *p = &LIST_ExtraOptions[i];
        if (!p->pszKey)
            continue;
        if (!p->bAlways && LIST_IsDefaultOption(p, pExtra))
            INI_WriteString(szExtraSection, p->pszKey, NULL);
        else if (p->iKind == LIST_OPT_LIST)
            INI_WriteText(szExtraSection, p->pszKey, pExtra->*p->pszList);
        else
            INI_WriteInt(szExtraSection, p->pszKey, pExtra->*p->piValue);
    }
}
