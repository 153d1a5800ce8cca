#include "engine/writer_md.h"
#include "engine/columns.h"
#include "engine/connectors.h"
#include "engine/counts.h"
#include "engine/ftime.h"
#include "engine/text.h"

enum { MD_PLAIN, MD_ALWAYS, MD_AT_START };

// How a character is taken as markup: anywhere in a line (escaped wherever
// it stands), or at the start of an item (a heading, a list marker).
static int MD_MarkupClass(UINT u)
{
    switch (u) {
    case '\\': case '`': case '*': case '_': case '[': case ']': case '<': case '>': case '&': case '|': case '~':
        return MD_ALWAYS;
    case '#': case '+': case '-':
        return MD_AT_START;
    default:
        return MD_PLAIN;
    }
}

static int MD_IsAsciiDigit(UINT u)
{
    return u >= '0' && u <= '9';
}

// A control character, or a blank that Markdown would drop or read as the
// column separator, as a character reference.
static void MD_AppendReference(std::string &s, UINT u)
{
    s += "&#";
    TEXT_AppendDecimal(s, u);
    s += ';';
}

static int MD_IsBlank(UINT u)
{
    return u == ' ' || u == '\t';
}

// Renderers that trim by Unicode drop an ideographic space at either end too.
static int MD_IsEdgeSpace(UINT u)
{
    return MD_IsBlank(u) || u == 0x3000;
}

static int MD_IsEdge(const std::wstring &ws, size_t iStart, size_t iNext)
{
    return iStart == 0 || iNext == ws.size();
}

// Digits at the start, then "." or ")" and a blank or the end: an ordered list's marker.
static int MD_EndsListNumber(const std::wstring &ws, size_t iNext)
{
    return iNext == ws.size() || ws[iNext] == L' ' || ws[iNext] == L'\t';
}

// A blank and then only "#" to the end: a heading's closing sequence, which
// a reader drops.
static int MD_StartsClosingHashes(const std::wstring &ws, size_t iStart)
{
    if (iStart == 0 || !MD_IsBlank(ws[iStart - 1]))
        return 0;
    for (size_t i = iStart; i < ws.size(); i++)
        if (ws[i] != L'#')
            return 0;
    return 1;
}

// Columns follow the name after two blanks, so the name itself never holds
// two blanks in a row: the second of them is written as a reference.
void MD_AppendEscaped(std::string &s, const std::wstring &ws)
{
    int bLeadDigits = 1;
    for (size_t i = 0; i < ws.size();) {
        size_t iStart = i;
        UINT u = NEST_NextCodePoint(ws, &i);
        int bSecondBlank = u == ' ' && iStart > 0 && ws[iStart - 1] == L' ';
        if (u < 0x20 || (MD_IsEdgeSpace(u) && MD_IsEdge(ws, iStart, i)) || bSecondBlank) {
            MD_AppendReference(s, u);
            bLeadDigits = 0;
            continue;
        }
        int iClass = MD_MarkupClass(u);
        int bEscape = iClass == MD_ALWAYS || (iStart == 0 && iClass == MD_AT_START);
        if (bLeadDigits && iStart > 0 && (u == '.' || u == ')') && MD_EndsListNumber(ws, i))
            bEscape = 1;
        if (u == '#' && MD_StartsClosingHashes(ws, iStart))
            bEscape = 1;
        if (!MD_IsAsciiDigit(u))
            bLeadDigits = 0;
        if (bEscape)
            s += '\\';
        NEST_AppendUtf8(s, u);
    }
}

// An item with no text cannot follow a paragraph: a bare "- " would turn the
// line above into a heading. An empty name is an empty inline element.
static void MD_AppendName(std::string &s, const std::wstring &ws)
{
    if (ws.empty())
        s += "<span></span>";
    else
        MD_AppendEscaped(s, ws);
}

static void MD_AppendColumnText(std::string &s, const LISTCOLUMN *, const WCHAR *pszText, void *)
{
    MD_AppendEscaped(s, pszText);
}

// Each column after two blanks. An empty one, or an empty text, leaves no
// blanks at the line's end.
static void MD_Columns(const MDWRITER *pMd, std::string &s, const LISTLINE *pLine)
{
    for (const LISTCOLUMN &column : COL_Columns) {
        COLVALUE value;
        COL_Value(&column, pLine, &value);
        if (value.iState != COL_VALUE || (column.iKind == COL_KIND_TEXT && !value.pszText[0]) ||
            (column.iKind == COL_KIND_WORD && !value.pszWord[0]))
            continue;
        s += "  ";
        COL_AppendShown(s, &column, &value, pMd->iDateFormat, pMd->iSizeFormat, MD_AppendColumnText, NULL);
    }
}

static void MD_Root(void *, const std::wstring &)
{
}

// An item at the current level: two spaces for each level above it.
static void MD_BeginItem(MDWRITER *pMd)
{
    int iIndent = pMd->Nest.iDepth > 0 ? pMd->Nest.iDepth - 1 : 0;
    pMd->sLine.assign((size_t)iIndent * 2, ' ');
    pMd->sLine += "- ";
}

static void MD_Line(void *pCtx, const LISTLINE *pLine)
{
    MDWRITER *pMd = (MDWRITER *)pCtx;
    MD_BeginItem(pMd);
    const std::wstring &wsName = NEST_Wide(&pMd->Nest, pLine->Name);
    if (LINK_IsOn(&pMd->Links) && !pLine->bMore) {
        LINK_Line(&pMd->Links, wsName);
        pMd->sLine += '[';
        MD_AppendName(pMd->sLine, wsName);
        pMd->sLine += "](<";
        LINK_AppendLast(pMd->sLine, &pMd->Links);
        pMd->sLine += ">)";
    } else {
        MD_AppendName(pMd->sLine, wsName);
    }
    MD_Columns(pMd, pMd->sLine, pLine);
    pMd->sLine += "\r\n";
    OUT_Write(pMd->pOut, pMd->sLine);
    NEST_Item(&pMd->Nest, pLine->bDir);
}

static void MD_Enter(void *pCtx, int, const std::wstring *psDir)
{
    LINK_Enter(&((MDWRITER *)pCtx)->Links, psDir);
    NEST_Enter(&((MDWRITER *)pCtx)->Nest, psDir);
}

static void MD_Leave(void *pCtx)
{
    LINK_Leave(&((MDWRITER *)pCtx)->Links);
    NEST_Leave(&((MDWRITER *)pCtx)->Nest);
}

// An item one level below the directory that could not be read, or, when
// its line is off, in the place of its entries.
static void MD_ReadFailure(void *pCtx)
{
    MDWRITER *pMd = (MDWRITER *)pCtx;
    int iBelow = pMd->Nest.bItem && pMd->Nest.bItemDir;
    pMd->Nest.iDepth += iBelow;
    MD_BeginItem(pMd);
    pMd->Nest.iDepth -= iBelow;
    pMd->sLine += u8"*FindFirstFile失敗*\r\n";
    OUT_Write(pMd->pOut, pMd->sLine);
}

// An archive whose headers are encrypted, or one inside an archive that was
// not opened: an item one level below it.
static void MD_Mark(void *pCtx, int iMark)
{
    MDWRITER *pMd = (MDWRITER *)pCtx;
    if ((iMark != LIST_MARK_ARCHIVE_ENCRYPTED && !LIST_IsNestedMark(iMark)) || !pMd->Nest.bItem)
        return;
    pMd->Nest.iDepth++;
    MD_BeginItem(pMd);
    pMd->Nest.iDepth--;
    pMd->sLine += '*';
    pMd->sLine += iMark == LIST_MARK_ARCHIVE_ENCRYPTED ? u8"" LIST_ENCRYPTED_TEXT
                                                       : LIST_NestedText(iMark - LIST_MARK_NESTED_TOO_LARGE, 1);
    pMd->sLine += "*\r\n";
    OUT_Write(pMd->pOut, pMd->sLine);
}

static void MD_RootTotal(void *, ULONGLONG, int)
{
}

// A paragraph of its own after the list.
static void MD_Summary(void *pCtx, const LISTSUMMARY *pSummary)
{
    MDWRITER *pMd = (MDWRITER *)pCtx;
    pMd->sLine = "\r\n";
    CNT_AppendSummary(pMd->sLine, pSummary);
    pMd->sLine += "\r\n";
    OUT_Write(pMd->pOut, pMd->sLine);
}

// The heading: the root path; with several roots, one section each.
static void MD_Begin(void *pCtx, const std::wstring &sRoot)
{
    MDWRITER *pMd = (MDWRITER *)pCtx;
    LINK_Init(&pMd->Links, pMd->pSetup, sRoot);
    pMd->sLine = pMd->bLaterRoot ? "\r\n# " : "# ";
    MD_AppendEscaped(pMd->sLine, sRoot);
    pMd->sLine += "\r\n\r\n";
    OUT_Write(pMd->pOut, pMd->sLine);
}

static void MD_End(void *)
{
}

LISTWRITER MD_OpenWriter(MDWRITER *pMd, LISTOUTPUT *pOut, const LISTSETUP *pSetup)
{
    pMd->pOut = pOut;
    pMd->iSizeFormat = pSetup->pExtra ? pSetup->pExtra->iSizeFormat : LIST_SIZE_BYTES;
    pMd->iDateFormat = pSetup->pExtra ? pSetup->pExtra->iDateFormat : LIST_DATE_CLASSIC;
    pMd->bLaterRoot = LIST_IsLaterRoot(pSetup);
    pMd->pSetup = pSetup;
    NEST_Init(&pMd->Nest);
    return LISTWRITER{ .pCtx = pMd, .pfnBegin = MD_Begin, .pfnRoot = MD_Root, .pfnLine = MD_Line,
                       .pfnEnter = MD_Enter, .pfnLeave = MD_Leave, .pfnReadFailure = MD_ReadFailure,
                       .pfnMark = MD_Mark, .pfnDirectoryDone = NULL,
                       .pfnPart = NULL, .pfnPartsDone = NULL, .pfnRootTotal = MD_RootTotal,
                       .pfnSummary = MD_Summary, .pfnEnd = MD_End, .bNested = 0 };
}
