#include "engine/list_record.h"
#include "archive/arcreg.h"
#include "engine/columns.h"
#include <string.h>

// The classic options by name: a column, or a field that is on or off.
static const struct {
    int               iGroup;
    const char       *pszName;
    int LISTOPTIONS::*piField;
} aClassic[] = {
    { LREC_COLUMN, "file-dates", &LISTOPTIONS::FileInfo },
    { LREC_COLUMN, "dir-dates",  &LISTOPTIONS::DirInfo },
    { LREC_COLUMN, "sizes",      &LISTOPTIONS::FileSize },
    { LREC_COLUMN, "versions",   &LISTOPTIONS::VerInfo },
    { LREC_OPTION, "flat",       &LISTOPTIONS::FileListMode },
    { LREC_OPTION, "files",      &LISTOPTIONS::FileView },
    { LREC_OPTION, "dirs",       &LISTOPTIONS::DirView },
    { LREC_OPTION, "sort",       &LISTOPTIONS::Sort },
};

// A table option's name in the record: its switch without the dashes.
static std::string LREC_TableName(const LISTOPTION *p)
{
    return std::string(p->pszSwitch + 2);
}

// The columns that the column table names among the record's columns are
// columns; lists and limits say which files are listed; the rest how.
static int LREC_TableGroup(const LISTOPTION *p)
{
    const LISTCOLUMN *pColumn = COL_ByOption(p->pszSwitch);
    if (pColumn && pColumn->bRecordColumn && p->iKind == LIST_OPT_FLAG)
        return LREC_COLUMN;
    return p->iKind == LIST_OPT_LIST || p->iKind == LIST_OPT_NUMBER ? LREC_FILTER : LREC_OPTION;
}

// The word of a choice's value: the iValue-th of its "|"-separated words.
static std::string LREC_Word(const char *pszWords, int iValue)
{
    std::string sWords = std::string(pszWords) + "|";
    size_t i = 0;
    for (int iAt = 0; iAt < iValue && i < sWords.size(); iAt++)
        i = sWords.find('|', i) + 1;
    return i < sWords.size() ? sWords.substr(i, sWords.find('|', i) - i) : std::string();
}

static LRECVALUE LREC_Value(int iKind, int iNumber)
{
    return LRECVALUE{ .iKind = iKind, .iNumber = iNumber, .bNull = 0, .sWord = std::string(), .sText = std::wstring(),
                      .aWords = std::vector<std::string>() };
}

std::vector<LRECITEM> LREC_Items(const LISTOPTIONS *pOptions, const LISTEXTRA *pExtra)
{
    std::vector<LRECITEM> aItem;
    for (const auto &c : aClassic)
        aItem.push_back(LRECITEM{ .iGroup = c.iGroup, .sName = c.pszName,
                                  .Value = LREC_Value(LREC_BOOL, pOptions->*c.piField != 0) });
    LRECVALUE archives = LREC_Value(LREC_ARCHIVES, 0);
    for (int i = 0; i < ARCREG_TypeCount; i++)
        if (pOptions->ArchiveMask & ARCREG_Bit(&ARCREG_Types[i]))
            archives.aWords.push_back(ARCREG_Types[i].pszName);
    aItem.push_back(LRECITEM{ .iGroup = LREC_OPTION, .sName = "archives", .Value = archives });
    for (int i = 0; i < LIST_ExtraOptionCount; i++) {
        const LISTOPTION *p = &LIST_ExtraOptions[i];
        // The clipboard takes a copy of the listing but does not shape it.
        if (!p->pszSwitch || p->piValue == &LISTEXTRA::bClipboard)
            continue;
        // Named only when given, so that the record of a listing without one keeps its bytes.
        if (p->pszList == &LISTEXTRA::szCommentsFile && !pExtra->szCommentsFile[0])
            continue;
        LRECVALUE value = LREC_Value(LREC_BOOL, 0);
        if (p->iKind == LIST_OPT_LIST) {
            value.iKind = LREC_TEXT;
            value.sText = pExtra->*p->pszList;
        } else if (p->iKind == LIST_OPT_CHOICE) {
            value.iKind = LREC_WORD;
            value.sWord = LREC_Word(p->pszWords, pExtra->*p->piValue);
        } else {
            value.iKind = p->iKind == LIST_OPT_NUMBER ? LREC_NUMBER : LREC_BOOL;
            value.iNumber = pExtra->*p->piValue;
        }
        aItem.push_back(LRECITEM{ .iGroup = LREC_TableGroup(p), .sName = LREC_TableName(p), .Value = value });
    }
    LRECVALUE pattern = LREC_Value(LREC_TEXT, 0);
    pattern.bNull = !pOptions->PatternOn;
    pattern.sText = pOptions->PatternString;
    aItem.push_back(LRECITEM{ .iGroup = LREC_FILTER, .sName = "pattern", .Value = pattern });
    return aItem;
}

void LREC_ClearColumns(LISTOPTIONS *pOptions)
{
    for (const auto &c : aClassic)
        if (c.iGroup == LREC_COLUMN)
            pOptions->*c.piField = 0;
}

static int LREC_ApplyArchives(const LRECVALUE &value, LISTOPTIONS *pOptions)
{
    int iMask = 0;
    for (const std::string &sName : value.aWords) {
        int iBit = 0;
        for (int i = 0; i < ARCREG_TypeCount; i++)
            if (sName == ARCREG_Types[i].pszName)
                iBit = ARCREG_Bit(&ARCREG_Types[i]);
        if (!iBit)
            return 0;
        iMask |= iBit;
    }
    pOptions->ArchiveMask = iMask;
    return 1;
}

static int LREC_ApplyTable(const LISTOPTION *p, const LRECVALUE &value, LISTEXTRA *pExtra)
{
    if (p->iKind == LIST_OPT_LIST) {
        if (value.iKind != LREC_TEXT || value.bNull || value.sText.size() >= ARRAYSIZE(pExtra->*p->pszList))
            return 0;
        lstrcpynW(pExtra->*p->pszList, value.sText.c_str(), ARRAYSIZE(pExtra->*p->pszList));
        return 1;
    }
    if (p->iKind == LIST_OPT_CHOICE) {
        for (int i = 0; i < p->iLimit; i++) {
            if (value.iKind == LREC_WORD && LREC_Word(p->pszWords, i) == value.sWord) {
                pExtra->*p->piValue = i;
                return 1;
            }
        }
        return 0;
    }
    int iWant = p->iKind == LIST_OPT_NUMBER ? LREC_NUMBER : LREC_BOOL;
    if (value.iKind != iWant || value.iNumber < 0 || value.iNumber >= (iWant == LREC_BOOL ? 2 : p->iLimit))
        return 0;
    pExtra->*p->piValue = value.iNumber;
    return 1;
}

int LREC_Apply(int iGroup, const std::string &sName, const LRECVALUE &value, LISTOPTIONS *pOptions,
               LISTEXTRA *pExtra)
{
    for (const auto &c : aClassic) {
        if (c.iGroup == iGroup && sName == c.pszName) {
            if (value.iKind != LREC_BOOL)
                return 0;
            pOptions->*c.piField = value.iNumber != 0;
            return 1;
        }
    }
    if (iGroup == LREC_OPTION && sName == "archives")
        return value.iKind == LREC_ARCHIVES && LREC_ApplyArchives(value, pOptions);
    if (iGroup == LREC_FILTER && sName == "pattern") {
        if (value.iKind != LREC_TEXT || value.sText.size() >= ARRAYSIZE(pOptions->PatternString))
            return 0;
        pOptions->PatternOn = !value.bNull;
        if (!value.bNull)
            lstrcpynW(pOptions->PatternString, value.sText.c_str(), ARRAYSIZE(pOptions->PatternString));
        return 1;
    }
    for (int i = 0; i < LIST_ExtraOptionCount; i++) {
        const LISTOPTION *p = &LIST_ExtraOptions[i];
        if (p->pszSwitch && LREC_TableGroup(p) == iGroup && LREC_TableName(p) == sName)
            return LREC_ApplyTable(p, value, pExtra);
    }
    return 0;
}
