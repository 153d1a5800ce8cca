#include "engine/writer_html.h"
#include "engine/columns.h"
#include "engine/connectors.h"
#include "engine/counts.h"
#include "engine/ftime.h"
#include "engine/text.h"

// A page's head up to its own style lines, and after them.
static const char szHeadStart[] =
    "<!DOCTYPE html>\r\n"
    "<html>\r\n"
    "<head>\r\n"
    "<meta charset=\"utf-8\">\r\n"
    "<title>%ROOT%</title>\r\n"
    "<style>\r\n"
    "body { font-family: sans-serif; }\r\n"
    "ul { list-style: none; margin: 0; padding-left: 1.5em; }\r\n";
static const char szHeadEnd[] =
    "</style>\r\n"
    "</head>\r\n"
    "<body>\r\n";
static const char szListingStyle[] =
    "li.directory > .name { font-weight: bold; }\r\n"
    ".date, .size, .version { margin-left: 1.5em; color: #555; }\r\n"
    ".size { font-variant-numeric: tabular-nums; }\r\n"
    ".error { margin-left: 1.5em; color: #a00; }\r\n";
// The link-count and comment columns' look, on pages that hold them only,
// so that a page without them keeps its bytes.
static const char szLinksStyle[] = ".links { margin-left: 1.5em; color: #555; }\r\n";
static const char szCommentStyle[] = ".comment { margin-left: 1.5em; }\r\n";
static const char szHeading[] = "<h1>%ROOT%</h1>\r\n";
const char HTML_PageFoot[] = "</body>\r\n</html>\r\n";

// HTML allows no control character but blanks, not even as a reference, and
// no noncharacter. A C0 control or DEL becomes its Unicode control picture
// (U+2400 + n, U+2421), so that a tab or a line break in a name shows; a C1
// control or a noncharacter, which has none, becomes U+FFFD.
static UINT HTML_Conforming(UINT u)
{
    if (u < 0x20)
        return 0x2400 + u;
    if (u == 0x7F)
        return 0x2421;
    if ((u >= 0x80 && u <= 0x9F) || (u >= 0xFDD0 && u <= 0xFDEF) || (u & 0xFFFE) == 0xFFFE)
        return 0xFFFD;
    return u;
}

void HTML_AppendEscaped(std::string &s, const std::wstring &ws)
{
    for (size_t i = 0; i < ws.size();) {
        // Plain ASCII goes as it is, a run at a time.
        size_t iRun = i;
        while (iRun < ws.size() && ws[iRun] >= 0x20 && ws[iRun] < 0x7F && ws[iRun] != '&' && ws[iRun] != '<' &&
               ws[iRun] != '>' && ws[iRun] != '"' && ws[iRun] != '\'')
            iRun++;
        for (; i < iRun; i++)
            s += (char)ws[i];
        if (i == ws.size())
            break;
        UINT u = NEST_NextCodePoint(ws, &i);
        switch (u) {
        case '&':  s += "&amp;"; break;
        case '<':  s += "&lt;"; break;
        case '>':  s += "&gt;"; break;
        case '"':  s += "&quot;"; break;
        case '\'': s += "&#39;"; break;
        default:
            NEST_AppendUtf8(s, HTML_Conforming(u));
        }
    }
}

static void HTML_OpenSpan(std::string &s, const char *pszClass)
{
    s += "<span class=\"";
    s += pszClass;
    s += "\">";
}

static void HTML_AppendSpan(std::string &s, const char *pszClass, const std::string &sText)
{
    HTML_OpenSpan(s, pszClass);
    s += sText;
    s += "</span>";
}

static void HTML_Flush(HTMLWRITER *pHtml)
{
    OUT_Write(pHtml->pOut, pHtml->sLine);
    pHtml->sLine.clear();
}

// Ends the <li> of the current level, if one is open.
static void HTML_CloseItem(HTMLWRITER *pHtml)
{
    if (!pHtml->abOpenItem.empty() && pHtml->abOpenItem.back()) {
        pHtml->sLine += "</li>\r\n";
        pHtml->abOpenItem.back() = 0;
    }
}

static void HTML_Root(void *, const std::wstring &)
{
}

static void HTML_AppendColumnText(std::string &s, const LISTCOLUMN *, const WCHAR *pszText, void *)
{
    HTML_AppendEscaped(s, pszText);
}

// A span of the row's class a column.
static void HTML_Columns(const HTMLWRITER *pHtml, std::string &s, const LISTLINE *pLine)
{
    for (const LISTCOLUMN &column : COL_Columns) {
        COLVALUE value;
        COL_Value(&column, pLine, &value);
        if (value.iState != COL_VALUE)
            continue;
        HTML_OpenSpan(s, column.pszHtmlClass);
        COL_AppendShown(s, &column, &value, pHtml->iDateFormat, pHtml->iSizeFormat, HTML_AppendColumnText, NULL);
        s += "</span>";
    }
}

static void HTML_Line(void *pCtx, const LISTLINE *pLine)
{
    HTMLWRITER *pHtml = (HTMLWRITER *)pCtx;
    HTML_CloseItem(pHtml);
    std::string &s = pHtml->sLine;
    s += pLine->bMore ? "<li class=\"more\">" : pLine->bDir ? "<li class=\"directory\">" : "<li class=\"file\">";
    HTML_OpenSpan(s, "name");
    const std::wstring &wsName = NEST_Wide(&pHtml->Nest, pLine->Name);
    if (LINK_IsOn(&pHtml->Links) && !pLine->bMore) {
        LINK_Line(&pHtml->Links, wsName);
        s += "<a href=\"";
        LINK_AppendLast(s, &pHtml->Links);
        s += "\">";
        HTML_AppendEscaped(s, wsName);
        s += "</a>";
    } else {
        HTML_AppendEscaped(s, wsName);
    }
    s += "</span>";
    HTML_Columns(pHtml, s, pLine);
    if (!pHtml->abOpenItem.empty())
        pHtml->abOpenItem.back() = 1;
    NEST_Item(&pHtml->Nest, pLine->bDir);
    HTML_Flush(pHtml);
}

static void HTML_Enter(void *pCtx, int, const std::wstring *psDir)
{
    HTMLWRITER *pHtml = (HTMLWRITER *)pCtx;
    LINK_Enter(&pHtml->Links, psDir);
    if (!NEST_Enter(&pHtml->Nest, psDir))
        return;
    pHtml->sLine += pHtml->abOpenItem.empty() ? "<ul>\r\n" : "\r\n<ul>\r\n";
    pHtml->abOpenItem.push_back(0);
    HTML_Flush(pHtml);
}

static void HTML_Leave(void *pCtx)
{
    HTMLWRITER *pHtml = (HTMLWRITER *)pCtx;
    LINK_Leave(&pHtml->Links);
    if (!NEST_Leave(&pHtml->Nest))
        return;
    HTML_CloseItem(pHtml);
    pHtml->sLine += "</ul>\r\n";
    pHtml->abOpenItem.pop_back();
    HTML_Flush(pHtml);
}

// On the directory's item, or, when its line is off, an item of its own in
// the place of its entries.
static void HTML_ReadFailure(void *pCtx)
{
    HTMLWRITER *pHtml = (HTMLWRITER *)pCtx;
    if (pHtml->Nest.bItem && pHtml->Nest.bItemDir) {
        HTML_AppendSpan(pHtml->sLine, "error", u8"FindFirstFile失敗");
        return;
    }
    HTML_CloseItem(pHtml);
    pHtml->sLine += "<li>";
    HTML_AppendSpan(pHtml->sLine, "error", u8"FindFirstFile失敗");
    pHtml->sLine += "</li>\r\n";
    HTML_Flush(pHtml);
}

// An archive whose headers are encrypted, or one inside an archive that was
// not opened: an error on its item, as a
// directory that could not be read has.
static void HTML_Mark(void *pCtx, int iMark)
{
    HTMLWRITER *pHtml = (HTMLWRITER *)pCtx;
    if (iMark == LIST_MARK_ARCHIVE_ENCRYPTED && pHtml->Nest.bItem)
        HTML_AppendSpan(pHtml->sLine, "error", u8"" LIST_ENCRYPTED_TEXT);
    else if (LIST_IsNestedMark(iMark) && pHtml->Nest.bItem)
        HTML_AppendSpan(pHtml->sLine, "error", LIST_NestedText(iMark - LIST_MARK_NESTED_TOO_LARGE, 1));
}

static void HTML_RootTotal(void *, ULONGLONG, int)
{
}

// A paragraph after the lists, which the walk has closed.
static void HTML_Summary(void *pCtx, const LISTSUMMARY *pSummary)
{
    HTMLWRITER *pHtml = (HTMLWRITER *)pCtx;
    pHtml->sLine += "<p class=\"summary\">";
    CNT_AppendSummary(pHtml->sLine, pSummary);
    pHtml->sLine += "</p>\r\n";
    HTML_Flush(pHtml);
}

// pszText with each %ROOT% replaced by ws, escaped.
static std::string HTML_Filled(const char *pszText, const std::wstring &ws)
{
    std::string sEscaped;
    HTML_AppendEscaped(sEscaped, ws);
    std::string s = pszText;
    for (size_t i; (i = s.find("%ROOT%")) != std::string::npos;)
        s.replace(i, 6, sEscaped);
    return s;
}

std::string HTML_PageHead(const std::wstring &sTitle, const char *pszStyle)
{
    return HTML_Filled(szHeadStart, sTitle) + pszStyle + szHeadEnd;
}

static std::string HTML_Style(const LISTSETUP *pSetup)
{
    std::string s = szListingStyle;
    if (COL_Columns[COL_LINKS].pfnOn(pSetup->pOptions, pSetup->pExtra))
        s += szLinksStyle;
    if (COL_Columns[COL_COMMENT].pfnOn(pSetup->pOptions, pSetup->pExtra))
        s += szCommentStyle;
    return s;
}

// The page's head, with the root path as title and heading. Several roots
// share one page, titled with all of them, and each has a section.
static void HTML_Begin(void *pCtx, const std::wstring &sRoot)
{
    HTMLWRITER *pHtml = (HTMLWRITER *)pCtx;
    const LISTSETUP *pSetup = pHtml->pSetup;
    LINK_Init(&pHtml->Links, pSetup, sRoot);
    pHtml->sLine.clear();
    if (!LIST_IsLaterRoot(pSetup))
        pHtml->sLine = HTML_PageHead(pSetup->psRoots ? *pSetup->psRoots : sRoot, HTML_Style(pSetup).c_str());
    if (pSetup->psRoots)
        pHtml->sLine += "<section>\r\n";
    pHtml->sLine += HTML_Filled(szHeading, sRoot);
    HTML_Flush(pHtml);
}

// Closes what is open and ends the section and the page.
static void HTML_End(void *pCtx)
{
    HTMLWRITER *pHtml = (HTMLWRITER *)pCtx;
    while (!pHtml->Nest.abReal.empty())
        HTML_Leave(pHtml);
    if (pHtml->pSetup->psRoots)
        pHtml->sLine += "</section>\r\n";
    if (LIST_IsLastRoot(pHtml->pSetup))
        pHtml->sLine += HTML_PageFoot;
    HTML_Flush(pHtml);
}

LISTWRITER HTML_OpenWriter(HTMLWRITER *pHtml, LISTOUTPUT *pOut, const LISTSETUP *pSetup)
{
    pHtml->pOut = pOut;
    pHtml->iSizeFormat = pSetup->pExtra ? pSetup->pExtra->iSizeFormat : LIST_SIZE_BYTES;
    pHtml->iDateFormat = pSetup->pExtra ? pSetup->pExtra->iDateFormat : LIST_DATE_CLASSIC;
    NEST_Init(&pHtml->Nest);
    pHtml->abOpenItem.clear();
    pHtml->pSetup = pSetup;
    return LISTWRITER{ .pCtx = pHtml, .pfnBegin = HTML_Begin, .pfnRoot = HTML_Root, .pfnLine = HTML_Line,
                       .pfnEnter = HTML_Enter, .pfnLeave = HTML_Leave, .pfnReadFailure = HTML_ReadFailure,
                       .pfnMark = HTML_Mark, .pfnDirectoryDone = NULL,
                       .pfnPart = NULL, .pfnPartsDone = NULL, .pfnRootTotal = HTML_RootTotal,
                       .pfnSummary = HTML_Summary, .pfnEnd = HTML_End, .bNested = 0 };
}
