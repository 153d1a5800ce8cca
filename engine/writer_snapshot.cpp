/*
 * Writes one listed root as a page section: a heading, a volume line, a block of compact JSON, and
 * the same entries as nested HTML for browsers without script. SNAP_OpenWriter resets the
 * SNAPWRITER and returns the callbacks; SNAP_Begin must run before entries arrive, and SNAP_End
 * finishes the section. An entry's line is held in Pending, because its kind bits and whether it
 * has contents become known only from later callbacks. SNAP_FlushPending then writes it to sData
 * and to both HTML views. The JSON goes out in pieces as it grows, while the HTML waits in memory
 * until SNAP_End chooses a view.
 */
#include "engine/writer_snapshot.h"
#include "engine/connectors.h"
#include "engine/counts.h"
#include "engine/file.h"
#include "engine/ftime.h"
#include "engine/text.h"
#include "engine/volume.h"
#include "engine/writer_html.h"
#include "engine/writer_json.h"
#include "engine/writer_snapview.h"
#include <algorithm>

const char SNAP_RootMark[] = "<!--kesran-root-->\r\n";
const char SNAP_EndMark[] = "<!--kesran-end-->\r\n";
// The viewer script finds the blocks by this class name, so the two must change together.
const char SNAP_DataStart[] = "<script type=\"application/json\" class=\"kesran-data\">";

// The no-script view holds every level while it stays below the first
// size; past it, the first levels up to the second.
#define SNAP_ALL_CAP     (1u << 20)
// The root is level 0, so entries at levels 1 to 3 are written. A folder at level 3 gets an item,
// but its contents do not.
#define SNAP_LEVELS      3
#define SNAP_LEVELS_CAP  (2u << 20)
// Data is handed to the output in pieces of about this size.
#define SNAP_DATA_PIECE  (64u << 10)

// The columns the run's options give the listing, in the JSON listing's
// order: the data's.
static std::vector<const LISTCOLUMN *> SNAP_Columns(const LISTSETUP *pSetup)
{
    // This order fixes both the "columns" array and the order of values in every entry. The viewer
    // finds a value by its position alone, so both must be built from the same vector.
    std::vector<const LISTCOLUMN *> apColumn;
    for (const LISTCOLUMN *pColumn : COL_JsonOrder)
        if (pColumn->pfnOn(pSetup->pOptions, pSetup->pExtra))
            apColumn.push_back(pColumn);
    return apColumn;
}

// A column's names in the block: its JSON key; a directory's counts are two
// values, the directories' and the files'.
static void SNAP_AppendColumnNames(std::string &s, const LISTCOLUMN *pColumn)
{
    s += '"';
    s += pColumn->pszJsonKey;
    // A counts column with key k gives "k","files", two names, to match the two numbers or two
    // nulls that SNAP_AppendDataValue writes for it.
    s += pColumn->iKind == COL_KIND_COUNTS ? "\",\"files\"" : "\"";
}

void SNAP_AppendString(std::string &s, const std::wstring &ws)
{
    // Only the text appended here is scanned; s may already hold HTML whose tags must stay as they
    // are.
    size_t iStart = s.size();
    JSON_AppendString(s, ws);
    for (size_t i = iStart; (i = s.find('<', i)) != std::string::npos;)
        s.replace(i, 1, "\\u003c");
}

// A time as one number: the seconds from 1970-01-01 00:00:00 to the local
// time the listing shows, counted as if it were UTC (a reader takes it as
// UTC and shows it unchanged).
static void SNAP_AppendTime(std::string &s, const SYSTEMTIME *pst)
{
    FILETIME ft;
    // A date that does not convert becomes null, which the viewer shows as an empty cell.
    if (!SystemTimeToFileTime(pst, &ft)) {
        s += "null";
        return;
    }
    // FILETIME counts 100-nanosecond steps from 1601, and 11644473600 seconds lie between 1601 and
    // 1970. The division comes before the subtraction, while the value is still positive, so
    // fractions round down before 1970 too: half a second before the epoch gives 11644473599 -
    // 11644473600 = -1.
    LONGLONG ll = (LONGLONG)(((ULONGLONG)ft.dwHighDateTime << 32) | ft.dwLowDateTime) / 10000000 - 11644473600LL;
    if (ll < 0)
        s += '-';
    // The appender takes an unsigned number, so the sign is written separately and the magnitude
    // passed here.
    TEXT_AppendDecimal(s, (ULONGLONG)(ll < 0 ? -ll : ll));
}

// A column's values as the JSON listing holds them, null where it holds
// none (an empty text included); the data's times are numbers.
static void SNAP_AppendDataValue(std::string &s, const LISTCOLUMN *pColumn, const COLVALUE *pValue)
{
    // The comma between counts makes them two separate array elements, and SNAP_AppendString keeps
    // "<" out of text values.
    static const JSONVALUEFORM form = { .pfnTime = SNAP_AppendTime, .pszCountsBetween = ",",
                                        .pfnString = SNAP_AppendString };
    // The comma leads because the name and the kind stand before the first value.
    s += ',';
    // A missing value still fills its place, two places for counts; leaving it out would shift
    // every later column and the contents array that follows them.
    if (pValue->iState != COL_VALUE || (pColumn->iKind == COL_KIND_TEXT && !pValue->pszText[0]))
        s += pColumn->iKind == COL_KIND_COUNTS ? "null,null" : "null";
    else
        JSON_AppendValue(s, pColumn, pValue, &form);
}

// Adapts HTML_AppendEscaped to the callback shape COL_AppendShown expects; the column and the
// context are not needed.
static void SNAP_AppendHtmlText(std::string &s, const LISTCOLUMN *, const WCHAR *pszText, void *)
{
    HTML_AppendEscaped(s, pszText);
}

// The line's columns in the no-script view, as the HTML listing shows them
// but for empty texts.
static void SNAP_AppendHtmlValues(const SNAPWRITER *pSnap, std::string &s, const LISTLINE *pLine)
{
    // Goes through COL_Columns rather than apColumn. Here a value is told apart by its class and
    // not by its position, so a column without a value is simply left out.
    for (const LISTCOLUMN &column : COL_Columns) {
        COLVALUE value;
        COL_Value(&column, pLine, &value);
        if (value.iState != COL_VALUE || (column.iKind == COL_KIND_TEXT && !value.pszText[0]))
            continue;
        s += "<span class=\"c ";
        s += column.pszSnapshotClass;
        s += "\">";
        COL_AppendShown(s, &column, &value, pSnap->iDateFormat, pSnap->iSizeFormat, SNAP_AppendHtmlText, NULL);
        s += "</span>";
    }
}

static void SNAP_Write(SNAPWRITER *pSnap)
{
    // Less than a piece stays in sData for the next call, and SNAP_End writes whatever is left.
    // The check comes after a whole entry is appended, so a piece can exceed the limit by that
    // entry.
    if (pSnap->sData.size() >= SNAP_DATA_PIECE) {
        OUT_Write(pSnap->pOut, pSnap->sData);
        pSnap->sData.clear();
    }
}

// The pending entry goes out: its array and its no-script item, opening its
// contents when bEnter.
static void SNAP_FlushPending(SNAPWRITER *pSnap, int bEnter)
{
    SNAPPENDING &p = pSnap->Pending;
    // Callers flush without knowing whether anything waits, so a second flush in a row does
    // nothing.
    if (!p.bOn)
        return;
    p.bOn = 0;
    std::string &s = pSnap->sData;
    // The root has no array of its own: its entries become the "tree" member of the block's
    // object. A root that is never entered still gets an empty array, because the viewer needs the
    // member to be there.
    if (p.iDepth == 0) {
        s += bEnter ? "\"tree\":[" : "\"tree\":[]";
    } else {
        // abFirst.back() belongs to the level this entry stands in, so that level must already be
        // open. Only its first entry goes without a leading comma.
        if (!pSnap->abFirst.back())
            s += ',';
        pSnap->abFirst.back() = 0;
        s += '[';
        s += p.sName;
        s += ',';
        TEXT_AppendDecimal(s, (ULONGLONG)p.iKind);
        s += p.sData;
        // A file "a" with one value 5 becomes ["a",0,5]. An entered folder stays open as
        // ["d",1,null,[ until SNAP_Leave writes "]]". The absence of a contents array tells the
        // viewer that an entry was not entered.
        s += bEnter ? ",[" : "]";
    }
    if (bEnter)
        pSnap->abFirst.push_back(1);
    for (SNAPDETAILS &d : pSnap->aDetails) {
        // With iLevels 3, a folder at level 2 is shown and opened (2 + 1 <= 3), one at level 3 is
        // shown but closed and marked "cut", and one at level 4 is not written at all.
        int bShown = !d.bOver && (d.iLevels == 0 || p.iDepth <= d.iLevels);
        int bOpen = bEnter && bShown && (d.iLevels == 0 || p.iDepth + 1 <= d.iLevels);
        const char *pszClass = p.iKind & SNAP_KIND_DIRECTORY ? "d" : p.iKind & SNAP_KIND_MORE ? "m" : "f";
        if (bShown && bOpen) {
            d.s += p.iDepth == 0 ? "<details open><summary>" : "<li><details><summary class=\"";
            if (p.iDepth > 0) {
                d.s += pszClass;
                d.s += "\">";
            }
            d.s += p.sHtml;
            d.s += "</summary><ul>\r\n";
        } else if (bShown) {
            d.s += p.iDepth == 0 ? "<p>" : "<li class=\"";
            if (p.iDepth > 0) {
                d.s += pszClass;
                d.s += bEnter ? " cut\">" : "\">";
            }
            d.s += p.sHtml;
            d.s += p.iDepth == 0 ? "</p>\r\n" : "</li>\r\n";
        }
        // The flag is pushed even when nothing was opened in this view, because SNAP_Leave pops
        // one for each level it closes. Without it the closing tags would attach to the wrong
        // level.
        if (bEnter)
            d.abOpen.push_back((char)bOpen);
        // Checked after appending, so the entry that crosses the cap is still complete. The view
        // of all levels is then useless and its memory is released by the swap, which clear() need
        // not do. The limited view keeps its text, and its open lists are still closed later.
        if (d.s.size() > d.cbCap && !d.bOver) {
            d.bOver = 1;
            if (d.iLevels == 0)
                std::string().swap(d.s);
        }
    }
    SNAP_Write(pSnap);
}

// The name in the no-script view: a link to the entry when links are on.
static void SNAP_AppendHtmlName(SNAPWRITER *pSnap, std::string &s, const std::wstring &wsName)
{
    s += "<span class=\"n\">";
    // LINK_AppendLast refers to the entry LINK_Line was last given, or to the root right after
    // LINK_Init, so one of those must come before this function.
    if (LINK_IsOn(&pSnap->Links)) {
        s += "<a href=\"";
        LINK_AppendLast(s, &pSnap->Links);
        s += "\">";
        HTML_AppendEscaped(s, wsName);
        s += "</a>";
    } else {
        HTML_AppendEscaped(s, wsName);
    }
    s += "</span>";
}

static void SNAP_Line(void *pCtx, const LISTLINE *pLine)
{
    SNAPWRITER *pSnap = (SNAPWRITER *)pCtx;
    // Another line means the previous entry was not entered, so it goes out closed. This must
    // precede the clears below, which reuse the same Pending strings.
    SNAP_FlushPending(pSnap, 0);
    SNAPPENDING &p = pSnap->Pending;
    const std::wstring &wsName = NEST_Wide(&pSnap->Nest, pLine->Name);
    p.bOn = 1;
    p.iDepth = pSnap->Nest.iDepth;
    p.sData.clear();
    p.sName.clear();
    p.sHtml.clear();
    // The line for entries past the limit has the fixed form [null,2,directories,files] in place
    // of column values. The viewer checks the kind bit before reading columns for this reason. It
    // returns before LINK_Line, so the item carries no link.
    if (pLine->bMore) {
        p.iKind = SNAP_KIND_MORE;
        p.sName = "null";
        p.sData += ',';
        TEXT_AppendDecimal(p.sData, pLine->dwMoreDirs);
        p.sData += ',';
        TEXT_AppendDecimal(p.sData, pLine->dwMoreFiles);
        p.sHtml += "<span class=\"n\">";
        HTML_AppendEscaped(p.sHtml, wsName);
        p.sHtml += "</span>";
        NEST_Item(&pSnap->Nest, 0);
        return;
    }
    p.iKind = (pLine->bDir ? SNAP_KIND_DIRECTORY : 0) | (pLine->bSizeIncomplete ? SNAP_KIND_INCOMPLETE : 0);
    SNAP_AppendString(p.sName, wsName);
    // Must come before SNAP_AppendHtmlName, which links to the entry set here.
    LINK_Line(&pSnap->Links, wsName);
    SNAP_AppendHtmlName(pSnap, p.sHtml, wsName);
    for (const LISTCOLUMN *pColumn : pSnap->apColumn) {
        COLVALUE value;
        COL_Value(pColumn, pLine, &value);
        SNAP_AppendDataValue(p.sData, pColumn, &value);
    }
    SNAP_AppendHtmlValues(pSnap, p.sHtml, pLine);
    // Tells the nesting state about this entry, so that a following SNAP_Enter or SNAP_Note can
    // refer to it.
    NEST_Item(&pSnap->Nest, pLine->bDir);
}

// Fills the callback slot but writes nothing, since SNAP_Begin has already written the root's
// heading.
static void SNAP_Root(void *, const std::wstring &)
{
}

static void SNAP_Enter(void *pCtx, int, const std::wstring *psDir)
{
    SNAPWRITER *pSnap = (SNAPWRITER *)pCtx;
    LINK_Enter(&pSnap->Links, psDir);
    // Links follow every call, but a JSON level opens only when NEST_Enter says so. Otherwise the
    // pending entry keeps waiting and can still take notes.
    if (NEST_Enter(&pSnap->Nest, psDir))
        SNAP_FlushPending(pSnap, 1);
}

static void SNAP_Leave(void *pCtx)
{
    SNAPWRITER *pSnap = (SNAPWRITER *)pCtx;
    LINK_Leave(&pSnap->Links);
    // Mirrors SNAP_Enter: when NEST_Leave returns 0 there is no array to close, and popping
    // abFirst would unbalance the levels.
    if (!NEST_Leave(&pSnap->Nest))
        return;
    // The level's last entry may still be waiting and has to be written before the bracket that
    // closes its level.
    SNAP_FlushPending(pSnap, 0);
    int bRoot = pSnap->Nest.iDepth == 0;
    // Below the root two arrays end, the contents and the folder's own entry. The root has only
    // the "tree" array.
    pSnap->sData += bRoot ? "]" : "]]";
    pSnap->abFirst.pop_back();
    for (SNAPDETAILS &d : pSnap->aDetails) {
        // A view of all levels that was given up must not start growing again from closing tags.
        // The limited view still needs them past its cap, or its lists would stay open.
        if (!d.abOpen.empty() && d.abOpen.back() && !(d.bOver && d.iLevels == 0))
            d.s += bRoot ? "</ul></details>\r\n" : "</ul></details></li>\r\n";
        if (!d.abOpen.empty())
            d.abOpen.pop_back();
    }
    SNAP_Write(pSnap);
}

// What the walk tells of the entry whose line came last (the root before
// any line), as the JSON listing takes it: bDirOnly for what only a folder has.
static void SNAP_Note(SNAPWRITER *pSnap, int bDirOnly, int iKind, const char *pszText)
{
    // The root counts as waiting only until its first flush; after that a note belongs to the last
    // line or to nothing.
    int bRoot = pSnap->Pending.bOn && pSnap->Pending.iDepth == 0;
    int bDir = bRoot || (pSnap->Pending.iKind & SNAP_KIND_DIRECTORY);
    // Once an entry has been flushed its kind is already in the output, so a late note is dropped.
    // A folder-only note is also dropped when the waiting entry is a file.
    if (!pSnap->Pending.bOn || !pSnap->Nest.bItem || (bDirOnly && !bDir))
        return;
    // The root has no kind field in the tree, so its bits collect in iRootKind and SNAP_End writes
    // them as the "kind" member.
    if (bRoot)
        pSnap->iRootKind |= iKind;
    else
        pSnap->Pending.iKind |= iKind;
    // The text is appended unescaped, so callers must pass UTF-8 that is already valid as HTML.
    if (pszText) {
        pSnap->Pending.sHtml += "<span class=\"e\">";
        pSnap->Pending.sHtml += pszText;
        pSnap->Pending.sHtml += "</span>";
    }
}

static void SNAP_ReadFailure(void *pCtx)
{
    SNAP_Note((SNAPWRITER *)pCtx, 1, SNAP_KIND_UNREADABLE, u8"FindFirstFile失敗");
}

static void SNAP_Mark(void *pCtx, int iMark)
{
    SNAPWRITER *pSnap = (SNAPWRITER *)pCtx;
    // A mark without text shows only in the kind bits. For nested archives the reason is a number
    // stored above the lower eight bits: LIST_MARK_NESTED_TOO_LARGE gives 256 * 1, the next mark
    // 256 * 2 = 512, so zero there means no reason. Depth and loop marks apply to folders alone.
    if (iMark == LIST_MARK_ARCHIVE_UNREADABLE)
        SNAP_Note(pSnap, 0, SNAP_KIND_UNREADABLE, NULL);
    else if (iMark == LIST_MARK_ARCHIVE_DAMAGED)
        SNAP_Note(pSnap, 0, SNAP_KIND_DAMAGED, NULL);
    else if (iMark == LIST_MARK_ARCHIVE_ENCRYPTED)
        SNAP_Note(pSnap, 0, SNAP_KIND_ENCRYPTED, u8"" LIST_ENCRYPTED_TEXT);
    else if (LIST_IsNestedMark(iMark))
        SNAP_Note(pSnap, 0, SNAP_KIND_NESTED * (1 + iMark - LIST_MARK_NESTED_TOO_LARGE),
                  LIST_NestedText(iMark - LIST_MARK_NESTED_TOO_LARGE, 1));
    else if (iMark == LIST_MARK_DEPTH)
        SNAP_Note(pSnap, 1, SNAP_KIND_DEPTH, NULL);
    else if (iMark == LIST_MARK_LOOP)
        SNAP_Note(pSnap, 1, SNAP_KIND_LOOP, NULL);
}

static void SNAP_RootTotal(void *pCtx, ULONGLONG qwSize, int bIncomplete)
{
    SNAPWRITER *pSnap = (SNAPWRITER *)pCtx;
    // Collected in sRootTail, since the "tree" array may still be open at this point; SNAP_End
    // appends it after the array is closed.
    pSnap->sRootTail += ",\"size\":";
    TEXT_AppendDecimal(pSnap->sRootTail, qwSize);
    if (bIncomplete)
        pSnap->iRootKind |= SNAP_KIND_INCOMPLETE;
}

static void SNAP_Summary(void *pCtx, const LISTSUMMARY *pSummary)
{
    SNAPWRITER *pSnap = (SNAPWRITER *)pCtx;
    std::string &s = pSnap->sRootTail;
    s += ",\"summary\":{\"directories\":";
    TEXT_AppendDecimal(s, pSummary->qwDirs);
    s += ",\"files\":";
    TEXT_AppendDecimal(s, pSummary->qwFiles);
    s += ",\"size\":";
    TEXT_AppendDecimal(s, pSummary->qwBytes);
    s += '}';
    // Both views get the summary because SNAP_End has yet to choose between them. It is added
    // without looking at the cap, so a listing that was cut short still ends with its totals.
    for (SNAPDETAILS &d : pSnap->aDetails) {
        d.s += "<p class=\"summary\">";
        CNT_AppendSummary(d.s, pSummary);
        d.s += "</p>\r\n";
    }
}

std::string SNAP_PageHead(const std::wstring &sTitle)
{
    // The script stands before the sections so that it can watch them arrive. The "static" element
    // opened here wraps all the sections; the viewer hides it as a whole, and SNAP_PageFoot closes
    // it.
    return HTML_PageHead(sTitle, SNAP_ViewerStyle) + SNAP_ViewerBody + "<script>\r\n" + SNAP_ViewerScript +
           "</script>\r\n<div id=\"static\">\r\n";
}

std::string SNAP_PageFoot(void)
{
    return std::string(SNAP_EndMark) + "</div>\r\n" + HTML_PageFoot;
}

// The volume line above a root's entries.
static void SNAP_AppendVolume(std::string &s, const VOLINFO *pVolume)
{
    s += "<p class=\"volume\">";
    // For an unknown volume the line holds just the listing time.
    if (pVolume->bKnown) {
        s += "<span class=\"label\">";
        HTML_AppendEscaped(s, pVolume->sLabel);
        s += "</span> <span class=\"serial\">" + VOL_SerialText(pVolume->dwSerial) + "</span> <span class=\"fs\">";
        HTML_AppendEscaped(s, pVolume->sFileSystem);
        s += "</span> <span class=\"total\">";
        CNT_AppendSize(s, pVolume->qwTotal, LIST_SIZE_HUMAN);
        s += "</span> <span class=\"free\">";
        CNT_AppendSize(s, pVolume->qwFree, LIST_SIZE_HUMAN);
        s += "</span>";
    }
    SYSTEMTIME st;
    // The time is taken while the section's head is written, so it marks the start of this root's
    // listing and not its end.
    GetLocalTime(&st);
    s += " <span class=\"listed\">";
    TIME_AppendDate(s, &st, LIST_DATE_ISO);
    s += "</span></p>\r\n";
}

// The page's head before the first root; then the root's section up to its
// entries: its heading, its volume, and its data block's start, which holds
// the JSON listing's first record.
static void SNAP_Begin(void *pCtx, const std::wstring &sRoot)
{
    SNAPWRITER *pSnap = (SNAPWRITER *)pCtx;
    const LISTSETUP *pSetup = pSnap->pSetup;
    // The heading shows the root as sRoot gives it, while volume and attribute queries use the
    // full path when the setup has one.
    std::wstring sFull = pSetup->psFullRoot ? *pSetup->psFullRoot : sRoot;
    // Comes first because the link checks further down read this state, which SNAP_OpenWriter does
    // not set.
    LINK_Init(&pSnap->Links, pSetup, sRoot);
    std::string &s = pSnap->sData;
    s.clear();
    // A later root continues a page whose head has already been written.
    if (!LIST_IsLaterRoot(pSetup))
        s = SNAP_PageHead(pSetup->psRoots ? *pSetup->psRoots : sRoot);
    s += SNAP_RootMark;
    s += "<section class=\"root\">\r\n<h1>";
    HTML_AppendEscaped(s, sRoot);
    s += "</h1>\r\n";
    const VOLINFO volume = VOL_Query(sFull);
    SNAP_AppendVolume(s, &volume);
    s += SNAP_DataStart;
    s += "{\"kesran\":\"snapshot\",\"version\":1,\"listing\":";
    // Remembers where the record begins, so that the loop below escapes "<" in the JSON alone.
    // Starting earlier would destroy the tags before it, the script tag included.
    size_t iRecord = s.size();
    JSON_AppendRecordObject(s, pSetup, sRoot);
    for (size_t i = iRecord; (i = s.find('<', i)) != std::string::npos;)
        s.replace(i, 1, "\\u003c");
    s += ",\"columns\":[";
    for (size_t i = 0; i < pSnap->apColumn.size(); i++) {
        if (i)
            s += ',';
        SNAP_AppendColumnNames(s, pSnap->apColumn[i]);
    }
    s += ']';
    if (LINK_IsOn(&pSnap->Links)) {
        DWORD dwAttributes = GetFileAttributesW(FILE_LongPath(sFull).c_str());
        // A failed query returns INVALID_FILE_ATTRIBUTES, which has all bits set, so it is ruled
        // out before the directory bit is tested.
        int bDir = dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_DIRECTORY);
        s += ",\"link\":\"";
        // The viewer appends entry names to this link only if it ends in "/"; with any other
        // ending every entry gets the root's own link.
        LINK_AppendPath(s, &pSnap->Links, bDir ? FILE_DirectoryPrefix(sFull) : sFull);
        s += '"';
    }
    s += ',';
    // The root waits like any entry, at level 0, so that the first flush decides between an open
    // and an empty "tree". The comma written just before belongs to that member.
    pSnap->Pending = SNAPPENDING{ .bOn = 1, .iKind = SNAP_KIND_DIRECTORY, .iDepth = 0, .sData = "", .sName = "",
                                  .sHtml = "" };
    SNAP_AppendHtmlName(pSnap, pSnap->Pending.sHtml, sRoot);
    SNAP_Write(pSnap);
}

// Closes what is open, ends the data block, writes the no-script view
// (every level if it stayed small) and ends the section, and after the last
// root the page.
static void SNAP_End(void *pCtx)
{
    SNAPWRITER *pSnap = (SNAPWRITER *)pCtx;
    // Levels can still be open if the walk stopped early. Closing them here keeps the JSON and the
    // lists balanced.
    while (!pSnap->Nest.abReal.empty())
        SNAP_Leave(pSnap);
    // Matters for a root that was never entered: it is still waiting, and this writes its empty
    // "tree" before the members that follow.
    SNAP_FlushPending(pSnap, 0);
    std::string &s = pSnap->sData;
    // Each part of sRootTail begins with its own comma, so it joins on directly, even when empty.
    s += pSnap->sRootTail;
    s += ",\"kind\":";
    TEXT_AppendDecimal(s, (ULONGLONG)pSnap->iRootKind);
    s += "}</script>\r\n";
    s += "<div class=\"details\">\r\n";
    // The data must be out before the views, which are written straight from their own strings and
    // not through sData.
    OUT_Write(pSnap->pOut, s);
    s.clear();
    // In pieces, so that the output's buffer stays as small as ever.
    const SNAPDETAILS &all = pSnap->aDetails[0];
    const std::string &sDetails = all.bOver ? pSnap->aDetails[1].s : all.s;
    // A view of 153600 bytes goes out as 65536, 65536 and 22528. An empty view writes nothing.
    for (size_t i = 0; i < sDetails.size(); i += SNAP_DATA_PIECE)
        OUT_Write(pSnap->pOut, sDetails.data() + i, std::min<size_t>(SNAP_DATA_PIECE, sDetails.size() - i));
    // Tells a reader without script that the view does not hold everything; the data block still
    // does.
    if (all.bOver)
        s += "<p class=\"cut\">&#8230;</p>\r\n";
    s += "</div>\r\n</section>\r\n";
    if (LIST_IsLastRoot(pSnap->pSetup))
        s += SNAP_PageFoot();
    OUT_Write(pSnap->pOut, s);
    s.clear();
}

LISTWRITER SNAP_OpenWriter(SNAPWRITER *pSnap, LISTOUTPUT *pOut, const LISTSETUP *pSetup)
{
    pSnap->pOut = pOut;
    pSnap->pSetup = pSetup;
    NEST_Init(&pSnap->Nest);
    // Without extra options the formats fall back to plain bytes and the classic date.
    pSnap->iSizeFormat = pSetup->pExtra ? pSetup->pExtra->iSizeFormat : LIST_SIZE_BYTES;
    pSnap->iDateFormat = pSetup->pExtra ? pSetup->pExtra->iDateFormat : LIST_DATE_CLASSIC;
    pSnap->apColumn = SNAP_Columns(pSetup);
    // State from an earlier root is cleared, so one SNAPWRITER can serve several roots in turn.
    pSnap->abFirst.clear();
    pSnap->Pending.bOn = 0;
    pSnap->iRootKind = 0;
    pSnap->sRootTail.clear();
    pSnap->sData.clear();
    // The positions matter: SNAP_End takes slot 0 as the view of all levels and falls back to slot
    // 1 when slot 0 went past its cap.
    pSnap->aDetails[0] = SNAPDETAILS{ .s = "", .iLevels = 0, .cbCap = SNAP_ALL_CAP, .bOver = 0, .abOpen = {} };
    pSnap->aDetails[1] =
        SNAPDETAILS{ .s = "", .iLevels = SNAP_LEVELS, .cbCap = SNAP_LEVELS_CAP, .bOver = 0, .abOpen = {} };
    // Reserved whole: no doubling on the way to the cap.
    for (SNAPDETAILS &d : pSnap->aDetails)
        d.s.reserve(d.cbCap + SNAP_DATA_PIECE);
    // The callbacks receive pSnap as their context and keep no other state, so each writer needs
    // its own SNAPWRITER.
    return LISTWRITER{ .pCtx = pSnap, .pfnBegin = SNAP_Begin, .pfnRoot = SNAP_Root, .pfnLine = SNAP_Line,
                       .pfnEnter = SNAP_Enter, .pfnLeave = SNAP_Leave, .pfnReadFailure = SNAP_ReadFailure,
                       .pfnMark = SNAP_Mark, .pfnDirectoryDone = NULL,
                       .pfnPart = NULL, .pfnPartsDone = NULL, .pfnRootTotal = SNAP_RootTotal,
                       .pfnSummary = SNAP_Summary, .pfnEnd = SNAP_End, .bNested = 0 };
}
