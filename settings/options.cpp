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

// The keys of "Extra", each with the end of its range: 0 <= value < iLimit.
static const struct {
    const char *pszKey;
    int LISTEXTRA::*piField;
    int iLimit;
} aExtraKey[] = {
    { "Format", &LISTEXTRA::iFormat, LIST_FORMAT_COUNT },
};

void OPTIONS_Load(LISTOPTIONS *pOptions)
{
    for (const auto &k : aIntKey)
        pOptions->*k.piField = INI_GetInt(szSection, k.pszKey, pOptions->*k.piField);

    // The default is the field's own text; hand over a copy, since the
    // profile function writes the same buffer.
    char szDefault[sizeof pOptions->PatternString];
    lstrcpynA(szDefault, pOptions->PatternString, sizeof szDefault);
    INI_GetString(szSection, "PatternString", pOptions->PatternString,
                  sizeof pOptions->PatternString, szDefault);
}

void OPTIONS_Save(const LISTOPTIONS *pOptions)
{
    for (const auto &k : aIntKey)
        INI_WriteInt(szSection, k.pszKey, pOptions->*k.piField);
    INI_WriteString(szSection, "PatternString", pOptions->PatternString);
}

void OPTIONS_LoadExtra(LISTEXTRA *pExtra)
{
    for (const auto &k : aExtraKey) {
        int iValue = INI_GetInt(szExtraSection, k.pszKey, pExtra->*k.piField);
        pExtra->*k.piField = iValue >= 0 && iValue < k.iLimit ? iValue : 0;
    }
}

void OPTIONS_SaveExtra(const LISTEXTRA *pExtra)
{
    for (const auto &k : aExtraKey)
        INI_WriteInt(szExtraSection, k.pszKey, pExtra->*k.piField);
}
