#include "engine/writer_csv.h"
#include "engine/counts.h"
#include "engine/text.h"

// A field needs quotes when it holds the separator, a quote or a line
// break, or a blank that a reader might trim.
static int CSV_NeedsQuotes(const std::wstring &ws)
{
    if (ws.empty())
        return 0;
    if (ws.front() == L' ' || ws.back() == L' ' || ws.front() == L'\t' || ws.back() == L'\t')
        return 1;
    return ws.find_first_of(L",\"\r\n") != std::wstring::npos;
}

// A spreadsheet takes a cell that begins with one of these for a formula: such
// a field begins with "'", which the spreadsheet shows as text (OWASP's advice
// against CSV injection).
static int CSV_IsFormulaStart(const std::wstring &ws)
{
    return !ws.empty() && (ws[0] == L'=' || ws[0] == L'+' || ws[0] == L'-' || ws[0] == L'@' || ws[0] == L'\t' ||
                           ws[0] == L'\r');
}

void CSV_AppendField(std::string &s, const std::wstring &ws)
{
    int bQuotes = CSV_NeedsQuotes(ws);
    if (bQuotes)
        s += '"';
    if (CSV_IsFormulaStart(ws))
        s += '\'';
    for (size_t i = 0; i < ws.size();) {
        UINT u = NEST_NextCodePoint(ws, &i);
        if (u == '"')
            s += '"';
        NEST_AppendUtf8(s, u);
    }
    if (bQuotes)
        s += '"';
}

static void CSV_AppendText(std::string &s, const char *psz)
{
    s += ',';
    s += psz;
}

// "YYYY-MM-DD hh:mm:ss", which spreadsheets take for a date and time.
static void CSV_AppendTime(std::string &s, const SYSTEMTIME *pst)
{
    const WORD awField[] = { pst->wYear, pst->wMonth, pst->wDay, pst->wHour, pst->wMinute, pst->wSecond };
    static const char achBefore[] = "\0-- ::";
    for (int i = 0; i < 6; i++) {
        if (i)
            s += achBefore[i];
        TEXT_AppendDecimal(s, awField[i], i == 0 ? 4 : 2);
    }
}

// The column's field; two for the counts, each empty for a row without them.
static void CSV_AppendColumn(std::string &s, const LISTCOLUMN *pColumn, const COLVALUE *pValue)
{
    s += ',';
    int bValue = pValue->iState == COL_VALUE;
    switch (pColumn->iKind) {
    case COL_KIND_DATE:
        if (bValue)
            CSV_AppendTime(s, pValue->pst);
        break;
    case COL_KIND_SIZE:
    case COL_KIND_NUMBER:
        if (bValue)
            TEXT_AppendDecimal(s, pValue->qw);
        break;
    case COL_KIND_COUNTS:
        if (bValue) {
            TEXT_AppendDecimal(s, pValue->qw);
            if (pValue->bIncomplete)
                s += '+';
        }
        s += ',';
        if (bValue)
            TEXT_AppendDecimal(s, pValue->qwFiles);
        break;
    case COL_KIND_TEXT:
        if (bValue)
            CSV_AppendField(s, pValue->pszText);
        break;
    case COL_KIND_WORD:
        if (bValue)
            s += pValue->pszWord;
        break;
    case COL_KIND_ATTRIBUTES:
        if (bValue)
            CNT_AppendAttributes(s, (DWORD)pValue->qw);
        break;
    }
    if (bValue && pValue->bIncomplete)
        s += '+';
}

static void CSV_EndRow(CSVWRITER *pCsv)
{
    pCsv->sRow += "\r\n";
    OUT_Write(pCsv->pOut, pCsv->sRow);
    pCsv->sRow.clear();
}

// The header row; with several roots, the rows of each continue those before.
static void CSV_Begin(void *pCtx, const std::wstring &sRoot)
{
    CSVWRITER *pCsv = (CSVWRITER *)pCtx;
    pCsv->sRoot = sRoot;
    if (pCsv->bLaterRoot)
        return;
    pCsv->sRow = "\xEF\xBB\xBFpath,relative_path,name,level,type";
    for (int i = 0; i < pCsv->cOn; i++)
        CSV_AppendText(pCsv->sRow, pCsv->apOn[i]->pszCsvHeader);
    if (pCsv->bArchive)
        CSV_AppendText(pCsv->sRow, "archive,archive_path");
    CSV_EndRow(pCsv);
}

// The root is no entry: it has no row.
static void CSV_Root(void *, const std::wstring &)
{
}

// A path inside an archive as part of a full path, with the backslashes of one.
static std::wstring CSV_Backslashed(std::wstring ws)
{
    for (WCHAR &wch : ws)
        if (wch == L'/')
            wch = L'\\';
    return ws;
}

// The path below the root: the full path without the root's directory; in
// an archive named as the root, the path inside it.
static std::wstring CSV_Relative(const CSVWRITER *pCsv, const std::wstring &sFull, const CSVLEVEL &level)
{
    if (!pCsv->sRootDir.empty() && sFull.compare(0, pCsv->sRootDir.size(), pCsv->sRootDir) == 0)
        return sFull.substr(pCsv->sRootDir.size());
    return CSV_Backslashed(level.sInside) + pCsv->sLastName;
}

static void CSV_Line(void *pCtx, const LISTLINE *pLine)
{
    CSVWRITER *pCsv = (CSVWRITER *)pCtx;
    static const CSVLEVEL none;
    const CSVLEVEL &level = pCsv->aLevel.empty() ? none : pCsv->aLevel.back();
    pCsv->sLastName = NEST_Wide(&pCsv->Nest, pLine->Name);
    pCsv->sLastPath = level.sArchive.empty() ? level.sDir + pCsv->sLastName
                                             : level.sArchive + L"\\" + CSV_Backslashed(level.sInside) + pCsv->sLastName;
    std::string &s = pCsv->sRow;
    CSV_AppendField(s, pCsv->sLastPath);
    s += ',';
    CSV_AppendField(s, CSV_Relative(pCsv, pCsv->sLastPath, level));
    s += ',';
    CSV_AppendField(s, pCsv->sLastName);
    s += ',';
    TEXT_AppendDecimal(s, pCsv->aLevel.size());
    s += pLine->bMore ? ",more" : pLine->bDir ? ",directory" : ",file";
    for (int i = 0; i < pCsv->cOn; i++) {
        COLVALUE value;
        COL_Value(pCsv->apOn[i], pLine, &value);
        CSV_AppendColumn(s, pCsv->apOn[i], &value);
    }
    if (pCsv->bArchive) {
        s += ',';
        CSV_AppendField(s, level.sArchive);
        s += ',';
        if (!level.sArchive.empty())
            CSV_AppendField(s, level.sInside + pCsv->sLastName);
    }
    CSV_EndRow(pCsv);
}

// A directory's entries; or an archive's, below the row written last (the
// archive itself, the root when none), or a directory's inside an archive.
static void CSV_Enter(void *pCtx, int, const std::wstring *psDir)
{
    CSVWRITER *pCsv = (CSVWRITER *)pCtx;
    CSVLEVEL level;
    if (psDir) {
        level.sDir = *psDir;
        if (pCsv->aLevel.empty())
            pCsv->sRootDir = *psDir;
    } else if (pCsv->aLevel.empty()) {
        level.sArchive = pCsv->sRoot;
    } else if (pCsv->aLevel.back().sArchive.empty()) {
        level.sArchive = pCsv->sLastPath;
    } else {
        level.sArchive = pCsv->aLevel.back().sArchive;
        level.sInside = pCsv->aLevel.back().sInside + pCsv->sLastName + L"/";
    }
    pCsv->aLevel.push_back(level);
}

static void CSV_Leave(void *pCtx)
{
    CSVWRITER *pCsv = (CSVWRITER *)pCtx;
    if (!pCsv->aLevel.empty())
        pCsv->aLevel.pop_back();
}

// A directory that could not be read keeps its row with nothing below it.
static void CSV_ReadFailure(void *)
{
}

static void CSV_Mark(void *, int)
{
}

static void CSV_RootTotal(void *, ULONGLONG, int)
{
}

static void CSV_End(void *)
{
}

// A last record of type "summary" with no path, at level 0: the bytes in the
// size column, the directories and files in theirs.
static void CSV_Summary(void *pCtx, const LISTSUMMARY *pSummary)
{
    CSVWRITER *pCsv = (CSVWRITER *)pCtx;
    std::string &s = pCsv->sRow;
    s += ",,,0,summary";
    LISTLINE line = {};
    line.bSize = 1;
    line.qwSize = pSummary->qwBytes;
    line.bCounts = 1;
    line.qwDirs = pSummary->qwDirs;
    line.qwFiles = pSummary->qwFiles;
    for (int i = 0; i < pCsv->cOn; i++) {
        COLVALUE value;
        COL_Value(pCsv->apOn[i], &line, &value);
        CSV_AppendColumn(s, pCsv->apOn[i], &value);
    }
    if (pCsv->bArchive)
        s += ",,";
    CSV_EndRow(pCsv);
}

LISTWRITER CSV_OpenWriter(CSVWRITER *pCsv, LISTOUTPUT *pOut, const LISTSETUP *pSetup)
{
    const LISTOPTIONS *pOpt = pSetup->pOptions;
    pCsv->pOut = pOut;
    pCsv->bLaterRoot = LIST_IsLaterRoot(pSetup);
    NEST_Init(&pCsv->Nest);
    pCsv->cOn = 0;
    for (const LISTCOLUMN &column : COL_Columns)
        if (column.pfnOn(pOpt, pSetup->pExtra))
            pCsv->apOn[pCsv->cOn++] = &column;
    pCsv->bArchive = pOpt->ArchiveMask != 0;
    pCsv->aLevel.clear();
    return LISTWRITER{ .pCtx = pCsv, .pfnBegin = CSV_Begin, .pfnRoot = CSV_Root, .pfnLine = CSV_Line,
                       .pfnEnter = CSV_Enter, .pfnLeave = CSV_Leave, .pfnReadFailure = CSV_ReadFailure,
                       .pfnMark = CSV_Mark, .pfnDirectoryDone = NULL,
                       .pfnPart = NULL, .pfnPartsDone = NULL, .pfnRootTotal = CSV_RootTotal,
                       .pfnSummary = CSV_Summary, .pfnEnd = CSV_End, .bNested = 0 };
}
