#include "engine/compare_out.h"
#include "engine/formats.h"
#include "engine/text.h"
#include "engine/writer_csv.h"
#include "engine/writer_html.h"
#include "engine/writer_json.h"
#include "engine/writer_md.h"

static const char *const apszKind[CMP_KIND_COUNT] = { "added", "removed", "changed", "moved" };
static const WCHAR achMark[CMP_KIND_COUNT] = { L'+', L'-', L'*', L'>' };

static std::wstring CMPOUT_Wide(std::string_view s)
{
    return TEXT_FromUtf8(s.data(), (int)s.size());
}

// The root's path with the backslash its entries follow; none for a listing
// of several roots, whose paths begin with their roots'.
static std::wstring CMPOUT_Prefix(const CMPLISTING *pListing)
{
    const std::wstring &sRoot = pListing->sRoot;
    if (pListing->aRoot.size() > 1)
        return std::wstring();
    return sRoot.empty() || sRoot.back() == L'\\' ? sRoot : sRoot + L"\\";
}

// "size 1 → 5, time ... → ...": what differs in a changed entry.
static std::wstring CMPOUT_Change(const CMPDIFF *pDiff)
{
    const CMPENTRY *pOld = pDiff->pOld, *pNew = pDiff->pNew;
    std::wstring s;
    auto add = [&s](const WCHAR *pszWhat, std::string_view sOld, std::string_view sNew) {
        s += s.empty() ? L"" : L", ";
        s += pszWhat + std::wstring(L" ") + TEXT_Shown(CMPOUT_Wide(sOld)) + L" \x2192 " + TEXT_Shown(CMPOUT_Wide(sNew));
    };
    if (pDiff->fDiff & CMP_DIFF_TYPE)
        add(L"type", pOld->bDir ? "directory" : "file", pNew->bDir ? "directory" : "file");
    if (pDiff->fDiff & CMP_DIFF_SIZE)
        add(L"size", std::to_string(pOld->qwSize), std::to_string(pNew->qwSize));
    if (pDiff->fDiff & CMP_DIFF_TIME)
        add(L"time", pOld->sTime, pNew->sTime);
    if (pDiff->fDiff & CMP_DIFF_HASH)
        add(L"hash", pOld->sHash, pNew->sHash);
    if (pDiff->fDiff & CMP_DIFF_COMMENT)
        add(L"comment", pOld->sComment, pNew->sComment);
    return s;
}

// What follows a line's name: a change's values, a move's other place. The
// text forms show names and values that hold control characters quoted.
static std::wstring CMPOUT_After(const CMPDIFF *pDiff, const std::wstring &sOldPrefix)
{
    if (pDiff->iKind == CMP_CHANGED)
        return L"\t" + CMPOUT_Change(pDiff);
    if (pDiff->iKind == CMP_MOVED)
        return L"\t\x2190 " + TEXT_Shown(sOldPrefix + CMPOUT_Wide(pDiff->pOld->sPath));
    return std::wstring();
}

static std::wstring CMPOUT_Summary(const CMPRESULT *pResult)
{
    std::wstring s;
    for (int i = 0; i < CMP_KIND_COUNT; i++)
        s += (i ? L", " : L"") + CMPOUT_Wide(apszKind[i]) + L" " + std::to_wstring(pResult->allCount[i]);
    s += L"; bytes added " + std::to_wstring(pResult->qwBytesAdded) + L", removed " +
         std::to_wstring(pResult->qwBytesRemoved) + L"\r\n";
    if (!pResult->aLeftOut.empty()) {
        s += L"not compared, only one listing holds them:";
        for (const std::string &sName : pResult->aLeftOut)
            s += L" " + CMPOUT_Wide(sName);
        s += L"\r\n";
    }
    return s;
}

// The tree: each difference below the folders that lead to it, which are
// written once, unmarked, as the listing's tree has them.
static std::wstring CMPOUT_Tree(const CMPLISTING *pOld, const CMPLISTING *pNew, const CMPRESULT *pResult)
{
    std::wstring s = L"  " + pNew->sRoot + L"\r\n";
    std::vector<std::string_view> aOpen;   // the folders written above, level by level
    for (const CMPDIFF &d : pResult->aDiff) {
        std::string_view sPath = CMP_Path(&d);
        std::vector<std::string_view> aPart;
        for (size_t i = 0, iEnd;; i = iEnd + 1) {
            iEnd = sPath.find('\\', i);
            aPart.push_back(sPath.substr(i, iEnd == std::string_view::npos ? std::string_view::npos : iEnd - i));
            if (iEnd == std::string_view::npos)
                break;
        }
        size_t iSame = 0;
        while (iSame < aOpen.size() && iSame + 1 < aPart.size() && aOpen[iSame] == aPart[iSame])
            iSame++;
        aOpen.resize(iSame);
        for (; iSame + 1 < aPart.size(); iSame++) {
            s += L"  " + std::wstring((iSame + 1) * 2, L' ') + TEXT_Shown(CMPOUT_Wide(aPart[iSame])) + L"\r\n";
            aOpen.push_back(aPart[iSame]);
        }
        s += std::wstring(1, achMark[d.iKind]) + L" " + std::wstring(aPart.size() * 2, L' ') +
             TEXT_Shown(CMPOUT_Wide(aPart.back())) + ((d.pNew ? d.pNew : d.pOld)->bDir ? L"\\" : L"") +
             CMPOUT_After(&d, CMPOUT_Prefix(pOld)) + L"\r\n";
        if ((d.pNew ? d.pNew : d.pOld)->bDir) {
            aOpen.push_back(aPart.back());
        }
    }
    return s;
}

static std::wstring CMPOUT_Flat(const CMPLISTING *pOld, const CMPLISTING *pNew, const CMPRESULT *pResult)
{
    std::wstring s, sPrefix = CMPOUT_Prefix(pNew);
    for (const CMPDIFF &d : pResult->aDiff) {
        const std::wstring sPrefixHere = d.iKind == CMP_REMOVED ? CMPOUT_Prefix(pOld) : sPrefix;
        s += std::wstring(1, achMark[d.iKind]) + L" " + TEXT_Shown(sPrefixHere + CMPOUT_Wide(CMP_Path(&d))) +
             ((d.pNew ? d.pNew : d.pOld)->bDir ? L"\\" : L"") + CMPOUT_After(&d, CMPOUT_Prefix(pOld)) + L"\r\n";
    }
    return s;
}

// A text that the listings held (UTF-8) as a JSON string, escaped as the
// listing escapes it.
static void CMPOUT_JsonString(std::string &s, std::string_view sUtf8)
{
    JSON_AppendString(s, TEXT_FromUtf8(sUtf8.data(), (int)sUtf8.size()));
}

static void CMPOUT_JsonFields(std::string &s, const CMPENTRY *pEntry)
{
    s += pEntry->bDir ? "\"type\": \"directory\"" : "\"type\": \"file\"";
    if (pEntry->bSize)
        s += ", \"size\": " + std::to_string(pEntry->qwSize);
    if (!pEntry->sTime.empty()) {
        s += ", \"time\": ";
        CMPOUT_JsonString(s, pEntry->sTime);
    }
    if (!pEntry->sHash.empty()) {
        s += ", \"hash\": ";
        CMPOUT_JsonString(s, pEntry->sHash);
    }
    if (!pEntry->sComment.empty()) {
        s += ", \"comment\": ";
        CMPOUT_JsonString(s, pEntry->sComment);
    }
}

static void CMPOUT_JsonSide(std::string &s, const char *pszName, const CMPLISTING *pListing)
{
    s += std::string(", \"") + pszName + "\": {\"root\": ";
    JSON_AppendString(s, pListing->sRoot);
    s += ", \"path\": ";
    JSON_AppendString(s, pListing->sPath);
    s += ", \"made\": ";
    CMPOUT_JsonString(s, pListing->sMade);
    s += ", \"version\": " + std::to_string(pListing->iVersion) + "}";
}

static std::string CMPOUT_Json(const CMPLISTING *pOld, const CMPLISTING *pNew, const CMPRESULT *pResult)
{
    std::string s = "{\"comparison\": {\"program\": \"KESRAN\"";
    CMPOUT_JsonSide(s, "old", pOld);
    CMPOUT_JsonSide(s, "new", pNew);
    s += ", \"left-out\": [";
    for (size_t i = 0; i < pResult->aLeftOut.size(); i++) {
        s += i ? ", " : "";
        CMPOUT_JsonString(s, pResult->aLeftOut[i]);
    }
    s += "]},\r\n\"differences\": [";
    for (size_t i = 0; i < pResult->aDiff.size(); i++) {
        const CMPDIFF &d = pResult->aDiff[i];
        s += i ? ",\r\n  {\"kind\": \"" : "\r\n  {\"kind\": \"";
        s += apszKind[d.iKind];
        s += "\", \"path\": ";
        CMPOUT_JsonString(s, CMP_Path(&d));
        if (d.iKind == CMP_MOVED) {
            s += ", \"from\": ";
            CMPOUT_JsonString(s, d.pOld->sPath);
        }
        if (d.iKind == CMP_CHANGED) {
            s += ", \"old\": {";
            CMPOUT_JsonFields(s, d.pOld);
            s += "}, \"new\": {";
            CMPOUT_JsonFields(s, d.pNew);
            s += "}}";
        } else {
            s += ", ";
            CMPOUT_JsonFields(s, d.pNew ? d.pNew : d.pOld);
            s += "}";
        }
    }
    s += pResult->aDiff.empty() ? "],\r\n\"summary\": {" : "\r\n],\r\n\"summary\": {";
    for (int i = 0; i < CMP_KIND_COUNT; i++)
        s += std::string(i ? ", \"" : "\"") + apszKind[i] + "\": " + std::to_string(pResult->allCount[i]);
    s += ", \"bytes-added\": " + std::to_string(pResult->qwBytesAdded) +
         ", \"bytes-removed\": " + std::to_string(pResult->qwBytesRemoved) + "}}\r\n";
    return s;
}

// A line of the marked lists: the path below the root, then, after two
// blanks, a change's values or a move's "← old place".
typedef struct CMPOUTITEM {
    std::wstring sMark, sPath, sAfter;
} CMPOUTITEM;

static CMPOUTITEM CMPOUT_Item(const CMPDIFF *pDiff)
{
    const std::wstring sSlash = (pDiff->pNew ? pDiff->pNew : pDiff->pOld)->bDir ? L"\\" : L"";
    CMPOUTITEM item = { .sMark = std::wstring(1, achMark[pDiff->iKind]),
                        .sPath = CMPOUT_Wide(CMP_Path(pDiff)) + sSlash, .sAfter = std::wstring() };
    if (pDiff->iKind == CMP_CHANGED)
        item.sAfter = CMPOUT_Change(pDiff);
    else if (pDiff->iKind == CMP_MOVED)
        item.sAfter = L"\x2190 " + CMPOUT_Wide(pDiff->pOld->sPath) + sSlash;
    return item;
}

// The summary's lines, each without its line end.
static std::vector<std::wstring> CMPOUT_SummaryLines(const CMPRESULT *pResult)
{
    std::vector<std::wstring> aLine;
    std::wstring s = CMPOUT_Summary(pResult);
    for (size_t i = 0, iEnd; (iEnd = s.find(L"\r\n", i)) != std::wstring::npos; i = iEnd + 2)
        aLine.push_back(s.substr(i, iEnd - i));
    return aLine;
}

// Markdown: the new root as the heading, one item per difference, its mark
// escaped so that it is read as text, not as a list, an emphasis or a quote;
// the summary's lines as paragraphs.
static std::string CMPOUT_Markdown(const CMPLISTING *pOld, const CMPLISTING *pNew, const CMPRESULT *pResult)
{
    std::string s = "# ";
    MD_AppendEscaped(s, pNew->sRoot);
    s += "\r\n\r\n";
    if (pOld->sRoot != pNew->sRoot) {
        MD_AppendEscaped(s, L"\x2190 " + pOld->sRoot);
        s += "\r\n\r\n";
    }
    for (const CMPDIFF &d : pResult->aDiff) {
        const CMPOUTITEM item = CMPOUT_Item(&d);
        s += "- \\";
        NEST_AppendUtf8(s, item.sMark[0]);
        s += ' ';
        MD_AppendEscaped(s, item.sPath);
        if (!item.sAfter.empty()) {
            s += "  ";
            MD_AppendEscaped(s, item.sAfter);
        }
        s += "\r\n";
    }
    for (const std::wstring &sLine : CMPOUT_SummaryLines(pResult)) {
        s += "\r\n";
        MD_AppendEscaped(s, sLine);
        s += "\r\n";
    }
    return s;
}

static const char szHtmlStyle[] =
    ".mark { display: inline-block; width: 1.5em; font-weight: bold; }\r\n"
    "li.added .mark { color: #070; }\r\n"
    "li.removed .mark { color: #a00; }\r\n"
    ".change, .from { margin-left: 1.5em; color: #555; }\r\n";

static void CMPOUT_HtmlSpan(std::string &s, const char *pszClass, const std::wstring &sText)
{
    s += std::string("<span class=\"") + pszClass + "\">";
    HTML_AppendEscaped(s, sText);
    s += "</span>";
}

// HTML: a page with the new root as title and heading, a list item per
// difference of the class of its kind, and the summary's paragraphs.
static std::string CMPOUT_Html(const CMPLISTING *pOld, const CMPLISTING *pNew, const CMPRESULT *pResult)
{
    std::string sRoot;
    HTML_AppendEscaped(sRoot, pNew->sRoot);
    std::string s = HTML_PageHead(pNew->sRoot, szHtmlStyle);
    s += "<h1>" + sRoot + "</h1>\r\n";
    if (pOld->sRoot != pNew->sRoot) {
        s += "<p class=\"old\">";
        HTML_AppendEscaped(s, L"\x2190 " + pOld->sRoot);
        s += "</p>\r\n";
    }
    if (!pResult->aDiff.empty())
        s += "<ul>\r\n";
    for (const CMPDIFF &d : pResult->aDiff) {
        const CMPOUTITEM item = CMPOUT_Item(&d);
        s += std::string("<li class=\"") + apszKind[d.iKind] + "\">";
        CMPOUT_HtmlSpan(s, "mark", item.sMark);
        CMPOUT_HtmlSpan(s, "name", item.sPath);
        if (!item.sAfter.empty())
            CMPOUT_HtmlSpan(s, d.iKind == CMP_MOVED ? "from" : "change", item.sAfter);
        s += "</li>\r\n";
    }
    if (!pResult->aDiff.empty())
        s += "</ul>\r\n";
    for (const std::wstring &sLine : CMPOUT_SummaryLines(pResult)) {
        s += "<p class=\"summary\">";
        HTML_AppendEscaped(s, sLine);
        s += "</p>\r\n";
    }
    return s + HTML_PageFoot;
}

static void CMPOUT_CsvSide(std::string &s, const CMPENTRY *pEntry, int bComments)
{
    if (!pEntry) {
        s += bComments ? ",,,,," : ",,,,";
        return;
    }
    s += pEntry->bDir ? ",directory," : ",file,";
    if (pEntry->bSize)
        s += std::to_string(pEntry->qwSize);
    s += ',';
    CSV_AppendField(s, CMPOUT_Wide(pEntry->sTime));
    s += ',';
    CSV_AppendField(s, CMPOUT_Wide(pEntry->sHash));
    if (bComments) {
        s += ',';
        CSV_AppendField(s, CMPOUT_Wide(pEntry->sComment));
    }
}

// CSV: a header, then one row per difference with both sides' values (empty
// for the side that has no entry); the comments where both listings hold them.
static std::string CMPOUT_Csv(const CMPRESULT *pResult)
{
    const int bComments = pResult->bComments;
    std::string s = bComments ? "\xEF\xBB\xBFkind,path,from,old_type,old_size,old_time,old_hash,old_comment,"
                                "new_type,new_size,new_time,new_hash,new_comment\r\n"
                              : "\xEF\xBB\xBFkind,path,from,old_type,old_size,old_time,old_hash,new_type,new_size,"
                                "new_time,new_hash\r\n";
    for (const CMPDIFF &d : pResult->aDiff) {
        s += apszKind[d.iKind];
        s += ',';
        CSV_AppendField(s, CMPOUT_Wide(CMP_Path(&d)));
        s += ',';
        if (d.iKind == CMP_MOVED)
            CSV_AppendField(s, CMPOUT_Wide(d.pOld->sPath));
        CMPOUT_CsvSide(s, d.pOld, bComments);
        CMPOUT_CsvSide(s, d.pNew, bComments);
        s += "\r\n";
    }
    return s;
}

std::string CMPOUT_WriteText(const CMPOUTSETUP *pSetup, const CMPLISTING *pOld, const CMPLISTING *pNew,
                             const CMPRESULT *pResult)
{
    std::wstring s = pSetup->bFlat ? CMPOUT_Flat(pOld, pNew, pResult) : CMPOUT_Tree(pOld, pNew, pResult);
    s += CMPOUT_Summary(pResult);
    if (!LIST_Format(pSetup->iFormat)->bUtf8)
        return TEXT_ToCp932(s);
    return "\xEF\xBB\xBF" + TEXT_ToUtf8(s);
}

std::string CMPOUT_WriteJson(const CMPOUTSETUP *, const CMPLISTING *pOld, const CMPLISTING *pNew,
                             const CMPRESULT *pResult)
{
    return CMPOUT_Json(pOld, pNew, pResult);
}

std::string CMPOUT_WriteMarkdown(const CMPOUTSETUP *, const CMPLISTING *pOld, const CMPLISTING *pNew,
                                 const CMPRESULT *pResult)
{
    return CMPOUT_Markdown(pOld, pNew, pResult);
}

std::string CMPOUT_WriteHtml(const CMPOUTSETUP *, const CMPLISTING *pOld, const CMPLISTING *pNew,
                             const CMPRESULT *pResult)
{
    return CMPOUT_Html(pOld, pNew, pResult);
}

std::string CMPOUT_WriteCsv(const CMPOUTSETUP *, const CMPLISTING *, const CMPLISTING *, const CMPRESULT *pResult)
{
    return CMPOUT_Csv(pResult);
}

// Each format names its writer of differences in its row.
std::string CMPOUT_Write(const CMPOUTSETUP *pSetup, const CMPLISTING *pOld, const CMPLISTING *pNew,
                         const CMPRESULT *pResult)
{
    return LIST_Format(pSetup->iFormat)->Compare.pfnWrite(pSetup, pOld, pNew, pResult);
}
