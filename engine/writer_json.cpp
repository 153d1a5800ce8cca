/*
 * Turns the walk's callbacks into JSON text as they arrive, without holding the tree in memory.
 * JSON_OpenWriter sets the state and hands out the callbacks; JSON_Begin writes the root's
 * members, then JSON_Enter, JSON_Line and JSON_Leave write the levels below. An object is flushed
 * without its closing brace, so that marks, read failures, contents and the root total can still
 * add members to it. The brace is owed in bOpen and is written by JSON_CloseObject when the next
 * item, the end of the level or the end of the listing comes. Text gathers in sLine until
 * JSON_Flush.
 */
#include "engine/writer_json.h"
#include "engine/columns.h"
#include "engine/connectors.h"
#include "engine/counts.h"
#include "engine/text.h"
#include "engine/list_record.h"
#include "kesran_release.h"
#include "engine/volume.h"

static const char achHex[] = "0123456789abcdef";

// Only the quote, the backslash and controls below 0x20 are escaped; other code points go out as
// plain UTF-8. The loop has no step of its own, as NEST_NextCodePoint moves i past one or two
// UTF-16 units.
void JSON_AppendString(std::string &s, const std::wstring &ws)
{
    s += '"';
    for (size_t i = 0; i < ws.size();) {
        UINT u = NEST_NextCodePoint(ws, &i);
        if (u == '"' || u == '\\') {
            s += '\\';
            s += (char)u;
        } else if (u < 0x20) {
            s += "\\u00";
            s += achHex[u >> 4];
            s += achHex[u & 15];
        } else {
            NEST_AppendUtf8(s, u);
        }
    }
    s += '"';
}

// "YYYY-MM-DDThh:mm:ss".
static void JSON_AppendTime(std::string &s, const SYSTEMTIME *pst)
{
    const WORD awField[] = { pst->wYear, pst->wMonth, pst->wDay, pst->wHour, pst->wMinute, pst->wSecond };
    // One character goes before each field, the opening quote being the first: 5 March 2024,
    // 07:08:09 becomes "2024-03-05T07:08:09".
    static const char achBefore[] = "\"--T::";
    for (int i = 0; i < 6; i++) {
        s += achBefore[i];
        TEXT_AppendDecimal(s, awField[i], i == 0 ? 4 : 2);
    }
    s += '"';
}

// Two spaces a level. The root's own level counts, so its direct entries stand at two spaces.
static void JSON_Indent(JSONWRITER *pJson)
{
    pJson->sLine.append((size_t)pJson->Nest.iDepth * 2, ' ');
}

static void JSON_Flush(JSONWRITER *pJson)
{
    OUT_Write(pJson->pOut, pJson->sLine);
    pJson->sLine.clear();
}

// Ends the open object: a directory whose contents never began gets an empty list.
static void JSON_CloseObject(JSONWRITER *pJson)
{
    // Nothing is owed right after JSON_Enter, so the first entry of a level does not close the
    // object it lies in. A second call in a row does nothing either.
    if (!pJson->bOpen)
        return;
    if (pJson->bOpenDir)
        pJson->sLine += ", \"contents\": []";
    pJson->sLine += '}';
    pJson->bOpen = 0;
    pJson->bOpenDir = 0;
}

// Nothing to do: JSON_Begin has already written the root.
static void JSON_Root(void *, const std::wstring &)
{
}

// The value must be in the state COL_VALUE, which the caller checks. Only the value is written;
// the key before it is the caller's.
void JSON_AppendValue(std::string &s, const LISTCOLUMN *pColumn, const COLVALUE *pValue, const JSONVALUEFORM *pForm)
{
    switch (pColumn->iKind) {
    case COL_KIND_DATE:
        pForm->pfnTime(s, pValue->pst);
        break;
    case COL_KIND_SIZE:
    case COL_KIND_NUMBER:
        TEXT_AppendDecimal(s, pValue->qw);
        break;
    // Two numbers under one key. With the listing's form, 3 directories and 12 files give 3,
    // "files": 12, so the text between them ends one member and starts the next.
    case COL_KIND_COUNTS:
        TEXT_AppendDecimal(s, pValue->qw);
        s += pForm->pszCountsBetween;
        TEXT_AppendDecimal(s, pValue->qwFiles);
        break;
    case COL_KIND_TEXT:
        pForm->pfnString(s, pValue->pszText);
        break;
    case COL_KIND_WORD:
        s += '"';
        // Written without escaping, so a column's word must hold no quote, backslash or control
        // character.
        s += pValue->pszWord;
        s += '"';
        break;
    case COL_KIND_ATTRIBUTES:
        s += '"';
        CNT_AppendAttributes(s, (DWORD)pValue->qw);
        s += '"';
        break;
    }
}

// The listing's own: times as text, the files' count a member of its own.
static const JSONVALUEFORM JsonListingForm = {
    .pfnTime = JSON_AppendTime, .pszCountsBetween = ", \"files\": ", .pfnString = JSON_AppendString,
};

// A member a column, in the object's order; an empty text is left out. A
// total that lacks what could not be read says so once.
static void JSON_Columns(std::string &s, const LISTLINE *pLine)
{
    int bIncompleteSaid = 0;
    for (const LISTCOLUMN *pColumn : COL_JsonOrder) {
        COLVALUE value;
        COL_Value(pColumn, pLine, &value);
        // A column without a value leaves out its key as well, rather than writing null. The state
        // is tested first, so the text is looked at only when there is one.
        if (value.iState != COL_VALUE || (pColumn->iKind == COL_KIND_TEXT && !value.pszText[0]))
            continue;
        s += ", \"";
        s += pColumn->pszJsonKey;
        s += "\": ";
        JSON_AppendValue(s, pColumn, &value, &JsonListingForm);
        // Several columns of one line can be incomplete, and a repeated key would make the object
        // ambiguous to readers.
        if (value.bIncomplete && !bIncompleteSaid) {
            s += ", \"incomplete\": true";
            bIncompleteSaid = 1;
        }
    }
}

// The entries past the file limit: how many, of which directories and files.
static void JSON_More(JSONWRITER *pJson, const LISTLINE *pLine)
{
    std::string &s = pJson->sLine;
    s += "{\"more\": ";
    // Widened before adding, so that the sum of two 32-bit counts cannot wrap.
    TEXT_AppendDecimal(s, (ULONGLONG)pLine->dwMoreDirs + pLine->dwMoreFiles);
    s += ", \"directories\": ";
    TEXT_AppendDecimal(s, pLine->dwMoreDirs);
    s += ", \"files\": ";
    TEXT_AppendDecimal(s, pLine->dwMoreFiles);
    // Left open like an entry's object, but as no directory, so that JSON_CloseObject adds the
    // brace and no contents.
    pJson->bOpen = 1;
    pJson->bOpenDir = 0;
    NEST_Item(&pJson->Nest, 0);
    JSON_Flush(pJson);
}

// The comma is written before an item and not after it, because whether another follows is not
// known yet. For files a and b, the first call leaves a's object open; the second writes its
// brace, the comma, the line break and then b.
static void JSON_Line(void *pCtx, const LISTLINE *pLine)
{
    JSONWRITER *pJson = (JSONWRITER *)pCtx;
    JSON_CloseObject(pJson);
    pJson->sLine += pJson->bFirst ? "\r\n" : ",\r\n";
    pJson->bFirst = 0;
    JSON_Indent(pJson);
    if (pLine->bMore) {
        JSON_More(pJson, pLine);
        return;
    }
    pJson->sLine += "{\"name\": ";
    JSON_AppendString(pJson->sLine, NEST_Wide(&pJson->Nest, pLine->Name));
    pJson->sLine += pLine->bDir ? ", \"type\": \"directory\"" : ", \"type\": \"file\"";
    JSON_Columns(pJson->sLine, pLine);
    pJson->bOpen = 1;
    pJson->bOpenDir = pLine->bDir;
    // Tells the nesting that a level entered next hangs below this item.
    NEST_Item(&pJson->Nest, pLine->bDir);
    JSON_Flush(pJson);
}

// When the level hangs below no item, its entries join the array around it. The flags must then
// stay as they are, so that the next line still closes the object before it and gets its comma.
static void JSON_Enter(void *pCtx, int, const std::wstring *psDir)
{
    JSONWRITER *pJson = (JSONWRITER *)pCtx;
    if (!NEST_Enter(&pJson->Nest, psDir))
        return;
    pJson->sLine += ", \"contents\": [";
    // The parent's brace is not owed while its contents are written; JSON_Leave sets bOpen again
    // for it.
    pJson->bOpen = 0;
    pJson->bOpenDir = 0;
    pJson->bFirst = 1;
}

// NEST_Leave comes first, so that the closing bracket is indented as the parent is and not as its
// entries.
static void JSON_Leave(void *pCtx)
{
    JSONWRITER *pJson = (JSONWRITER *)pCtx;
    if (!NEST_Leave(&pJson->Nest))
        return;
    // Still set only if no item was written since the level began; the array then closes on the
    // same line, as [].
    int bEmpty = pJson->bFirst;
    JSON_CloseObject(pJson);
    if (!bEmpty) {
        pJson->sLine += "\r\n";
        JSON_Indent(pJson);
    }
    pJson->sLine += ']';
    // The parent is the open object again. Its contents are written, so bOpenDir stays 0 and
    // JSON_CloseObject does not add a second list.
    pJson->bOpen = 1;
    pJson->bOpenDir = 0;
    pJson->bFirst = 0;
    JSON_Flush(pJson);
}

// 1 when the object written last is still open and its contents have not
// begun: what the walk says next is about it.
static int JSON_IsItemOpen(const JSONWRITER *pJson, int bDirOnly)
{
    // bOpen alone does not tell: JSON_Leave sets it too, for an object whose contents are already
    // written. bOpenDir holds only while a directory's contents are still owed.
    return pJson->bOpen && pJson->Nest.bItem && (!bDirOnly || pJson->bOpenDir);
}

static void JSON_ReadFailure(void *pCtx)
{
    JSONWRITER *pJson = (JSONWRITER *)pCtx;
    if (JSON_IsItemOpen(pJson, 1))
        pJson->sLine += ", \"unreadable\": true";
}

// So that empty contents are told from contents not read.
static void JSON_Mark(void *pCtx, int iMark)
{
    JSONWRITER *pJson = (JSONWRITER *)pCtx;
    // The archive marks apply to any open item, the last three only to a directory whose contents
    // have not begun. A mark that finds no such object is dropped, as its member would land in the
    // wrong place.
    if (iMark == LIST_MARK_ARCHIVE_UNREADABLE && JSON_IsItemOpen(pJson, 0))
        pJson->sLine += ", \"unreadable\": true";
    else if (iMark == LIST_MARK_ARCHIVE_DAMAGED && JSON_IsItemOpen(pJson, 0))
        pJson->sLine += ", \"truncated\": \"damaged\"";
    else if (iMark == LIST_MARK_ARCHIVE_ENCRYPTED && JSON_IsItemOpen(pJson, 0))
        pJson->sLine += ", \"encrypted\": \"headers\"";
    else if (LIST_IsNestedMark(iMark) && JSON_IsItemOpen(pJson, 0))
        pJson->sLine +=
            std::string(", \"not_opened\": \"") + LIST_NestedWord(iMark - LIST_MARK_NESTED_TOO_LARGE) + "\"";
    else if (iMark == LIST_MARK_DEPTH && JSON_IsItemOpen(pJson, 1))
        pJson->sLine += ", \"truncated\": \"depth\"";
    else if (iMark == LIST_MARK_LOOP && JSON_IsItemOpen(pJson, 1))
        pJson->sLine += ", \"loop\": true";
    else if (iMark == LIST_MARK_LINK_LISTED && JSON_IsItemOpen(pJson, 1))
        pJson->sLine += ", \"listed_before\": true";
}

// The grand total, on the root object after its contents.
static void JSON_RootTotal(void *pCtx, ULONGLONG qwSize, int bIncomplete)
{
    // Counts on the root's level having been left, so that the root object is the open one. Its
    // brace follows from JSON_CloseAll.
    JSONWRITER *pJson = (JSONWRITER *)pCtx;
    pJson->sLine += ", \"size\": ";
    TEXT_AppendDecimal(pJson->sLine, qwSize);
    if (bIncomplete)
        pJson->sLine += ", \"incomplete\": true";
}

static void JSON_AppendRecordValue(std::string &s, const LRECVALUE &value)
{
    if (value.iKind == LREC_BOOL) {
        s += value.iNumber ? "true" : "false";
    } else if (value.iKind == LREC_NUMBER) {
        TEXT_AppendDecimal(s, (ULONGLONG)value.iNumber);
    } else if (value.iKind == LREC_WORD) {
        JSON_AppendString(s, TEXT_FromCp932(value.sWord.c_str()));
    } else if (value.iKind == LREC_TEXT) {
        // A text that is not set is null, which keeps it apart from an empty one.
        if (value.bNull)
            s += "null";
        else
            JSON_AppendString(s, value.sText);
    } else {
        // Any other kind is taken as a list of words; with none it is [].
        s += '[';
        for (size_t i = 0; i < value.aWords.size(); i++) {
            s += i ? ", " : "";
            JSON_AppendString(s, TEXT_FromCp932(value.aWords[i].c_str()));
        }
        s += ']';
    }
}

// The volume as a JSON object: {"label", "serial", "filesystem", "total",
// "free"}; null when the volume did not answer.
static void JSON_AppendVolume(std::string &s, const VOLINFO *pVolume)
{
    if (!pVolume->bKnown) {
        s += "null";
        return;
    }
    s += "{\"label\": ";
    JSON_AppendString(s, pVolume->sLabel);
    s += ", \"serial\": \"" + VOL_SerialText(pVolume->dwSerial) + "\", \"filesystem\": ";
    JSON_AppendString(s, pVolume->sFileSystem);
    s += ", \"total\": ";
    TEXT_AppendDecimal(s, pVolume->qwTotal);
    s += ", \"free\": ";
    TEXT_AppendDecimal(s, pVolume->qwFree);
    s += '}';
}

void JSON_AppendRecordObject(std::string &s, const LISTSETUP *pSetup, const std::wstring &sRoot)
{
    const LISTEXTRA &extra = pSetup->pExtra ? *pSetup->pExtra : LIST_DefaultExtra();
    SYSTEMTIME st;
    // UTC, hence the "Z" put in below.
    GetSystemTime(&st);
    s += "{\"program\": \"KESRAN\", \"version\": ";
    TEXT_AppendDecimal(s, LREC_VERSION);
    s += ", \"program_version\": ";
    JSON_AppendString(s, KESRAN_VERSION_TEXT);
    s += ", \"root\": ";
    JSON_AppendString(s, sRoot);
    s += ", \"path\": ";
    JSON_AppendString(s, pSetup->psFullRoot ? *pSetup->psFullRoot : sRoot);
    s += ", \"made\": ";
    JSON_AppendTime(s, &st);
    // JSON_AppendTime ends with the closing quote, so the letter goes in before the last
    // character.
    s.insert(s.size() - 1, "Z");
    s += ", \"volume\": ";
    const VOLINFO volume = VOL_Query(pSetup->psFullRoot ? *pSetup->psFullRoot : sRoot);
    JSON_AppendVolume(s, &volume);
    std::vector<LRECITEM> aItem = LREC_Items(pSetup->pOptions, &extra);
    static const char *const apszGroup[] = { "columns", "options", "filters" };
    // The group numbers index apszGroup, so its order must match the LREC_* values. Columns become
    // an array of the names that are on; options and filters become objects of name and value.
    for (int iGroup = LREC_COLUMN; iGroup <= LREC_FILTER; iGroup++) {
        s += ", \"";
        s += apszGroup[iGroup];
        s += iGroup == LREC_COLUMN ? "\": [" : "\": {";
        int bFirst = 1;
        for (const LRECITEM &item : aItem) {
            // Skipped items must not clear bFirst, or the first name written would get a comma
            // before it.
            if (item.iGroup != iGroup || (iGroup == LREC_COLUMN && !item.Value.iNumber))
                continue;
            s += bFirst ? "\"" : ", \"";
            bFirst = 0;
            s += item.sName;
            s += '"';
            if (iGroup == LREC_COLUMN)
                continue;
            s += ": ";
            JSON_AppendRecordValue(s, item.Value);
        }
        s += iGroup == LREC_COLUMN ? ']' : '}';
    }
    s += '}';
}

// The first record: what the file is, of which root, when, and made how, so
// that a later comparison knows what it can compare and can list again alike.
static void JSON_AppendRecord(std::string &s, const LISTSETUP *pSetup, const std::wstring &sRoot)
{
    // This brace opens the root object itself: JSON_Begin goes on with its name, and JSON_CloseAll
    // ends it.
    s += "{\"listing\": ";
    JSON_AppendRecordObject(s, pSetup, sRoot);
    s += ",\r\n";
}

static void JSON_CloseAll(JSONWRITER *pJson)
{
    // Levels that added no array are on this stack too; JSON_Leave takes them off without writing
    // anything.
    while (!pJson->Nest.abReal.empty())
        JSON_Leave(pJson);
    JSON_CloseObject(pJson);
}

// After the root object, in the array that holds both, as Unix tree writes
// its report.
static void JSON_Summary(void *pCtx, const LISTSUMMARY *pSummary)
{
    JSONWRITER *pJson = (JSONWRITER *)pCtx;
    // The root object must end before the report. The report is written whole and leaves nothing
    // open, so the same call in JSON_End adds nothing.
    JSON_CloseAll(pJson);
    pJson->sLine += ",\r\n{\"type\": \"report\", \"directories\": ";
    TEXT_AppendDecimal(pJson->sLine, pSummary->qwDirs);
    pJson->sLine += ", \"files\": ";
    TEXT_AppendDecimal(pJson->sLine, pSummary->qwFiles);
    pJson->sLine += ", \"size\": ";
    TEXT_AppendDecimal(pJson->sLine, pSummary->qwBytes);
    pJson->sLine += '}';
}

// The first record, then the root object, whose contents follow; with the
// summary, the root object inside an array. Several roots make an array of
// what each alone would be.
static void JSON_Begin(void *pCtx, const std::wstring &sRoot)
{
    JSONWRITER *pJson = (JSONWRITER *)pCtx;
    // The array of all roots opens before the first and gets a comma before each later one; the
    // array of one root and its report opens inside it.
    if (pJson->pSetup->psRoots)
        OUT_Write(pJson->pOut, LIST_IsLaterRoot(pJson->pSetup) ? ",\r\n" : "[\r\n");
    if (pJson->bReport)
        OUT_Write(pJson->pOut, "[", 1);
    pJson->sLine.clear();
    JSON_AppendRecord(pJson->sLine, pJson->pSetup, sRoot);
    pJson->sLine += "\"name\": ";
    JSON_AppendString(pJson->sLine, sRoot);
    pJson->sLine += ", \"type\": \"directory\"";
    // The root is treated as a directory's line just written: entering its level starts its
    // contents, and if none is entered it gets an empty list.
    pJson->bOpen = 1;
    pJson->bOpenDir = 1;
    pJson->bFirst = 1;
}

// Closes what is open.
static void JSON_End(void *pCtx)
{
    JSONWRITER *pJson = (JSONWRITER *)pCtx;
    JSON_CloseAll(pJson);
    // Brackets close from the inside out: the report's array for each root, the array of roots
    // after the last one only. After an earlier root no line break is written, as the next
    // JSON_Begin starts with the comma.
    if (pJson->bReport)
        pJson->sLine += "\r\n]";
    if (!pJson->pSetup->psRoots || LIST_IsLastRoot(pJson->pSetup))
        pJson->sLine += pJson->pSetup->psRoots ? "\r\n]\r\n" : "\r\n";
    JSON_Flush(pJson);
}

// pOut and pSetup are kept as pointers and used until JSON_End, so both must live that long.
// Without pExtra there is no report.
LISTWRITER JSON_OpenWriter(JSONWRITER *pJson, LISTOUTPUT *pOut, const LISTSETUP *pSetup)
{
    pJson->pOut = pOut;
    pJson->pSetup = pSetup;
    pJson->bReport = pSetup->pExtra && pSetup->pExtra->bSummary;
    NEST_Init(&pJson->Nest);
    pJson->sLine.clear();
    pJson->bOpen = 0;
    pJson->bOpenDir = 0;
    pJson->bFirst = 1;
    return LISTWRITER{ .pCtx = pJson, .pfnBegin = JSON_Begin, .pfnRoot = JSON_Root, .pfnLine = JSON_Line,
                       .pfnEnter = JSON_Enter, .pfnLeave = JSON_Leave, .pfnReadFailure = JSON_ReadFailure,
                       .pfnMark = JSON_Mark, .pfnDirectoryDone = NULL,
                       .pfnPart = NULL, .pfnPartsDone = NULL, .pfnRootTotal = JSON_RootTotal,
                       .pfnSummary = JSON_Summary, .pfnEnd = JSON_End, .bNested = 0 };
}
