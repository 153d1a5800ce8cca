#include "settings/options.h"
#include "settings/ini.h"
#include "engine/list.h"

static const char szSection[] = "CheckStatus";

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

void OPTIONS_Load(void)
{
    for (const auto &k : aIntKey)
        ListOptions.*k.piField = INI_GetInt(szSection, k.pszKey, ListOptions.*k.piField);

    // The default is the field's own text; hand over a copy, since the
    // profile function writes the same buffer.
    char szDefault[sizeof ListOptions.PatternString];
    lstrcpynA(szDefault, ListOptions.PatternString, sizeof szDefault);
    INI_GetString(szSection, "PatternString", ListOptions.PatternString,
                  sizeof ListOptions.PatternString, szDefault);
}

void OPTIONS_Save(void)
{
    for (const auto &k : aIntKey)
        INI_WriteInt(szSection, k.pszKey, ListOptions.*k.piField);
    INI_WriteString(szSection, "PatternString", ListOptions.PatternString);
}
