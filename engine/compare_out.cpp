#include "engine/compare_out.h"
#include "engine/text.h"
#include "engine/writer_json.h"

static const char *const apszKind[CMP_KIND_COUNT] = { "added", "removed", "changed", "moved" };
static const WCHAR achMark[CMP_KIND_COUNT] = { L'+', L'-', L'*', L'>' };

static std::wstring CMPOUT_Wide(const std::string &s)
{
    return TEXT_FromUtf8(s.data(), (int)s.size());
}

// The root's path with the backslash its entries follow.
static std::wstring CMPOUT_Prefix(const std::wstring &sRoot)
{
    return sRoot.empty() || sRoot.back() == L'\\' ? sRoot : sRoot + L"\\";
}

// "size 1 → 5, time ... → ...": what differs in a changed entry.
static std::wstring CMPOUT_Change(const CMPDIFF *pDiff)
{
    const CMPENTRY *pOld = pDiff->pOld, *pNew = pDiff->pNew;
    std::wstring s;
    auto add = [&s](const WCHAR *pszWhat, const std::string &sOld, const std::string &sNew) {
        s += s.empty() ? L"" : L", ";
        s += pszWhat + std::wstring(L" ") + CMPOUT_Wide(sOld) + L" \x2192 " + CMPOUT_Wide(sNew);
    };
    if (pDiff->fDiff & CMP_DIFF_TYPE)
        add(L"type", pOld->bDir ? "directory" : "file", pNew->bDir ? "directory" : "file");
    if (pDiff->fDiff & CMP_DIFF_SIZE)
        add(L"size", std::to_string(pOld->qwSize), std::to_string(pNew->qwSize));
    if (pDiff->fDiff & CMP_DIFF_TIME)
        add(L"time", pOld->sTime, pNew->sTime);
    if (pDiff->fDiff & CMP_DIFF_HASH)
        add(L"hash", pOld->sHash, pNew->sHash);
    return s;
}

// What follows a line's name: a change's values, a move's other place.
static std::wstring CMPOUT_After(const CMPDIFF *pDiff, const std::wstring &sOldPrefix)
{
    if (pDiff->iKind == CMP_CHANGED)
        return L"\t" + CMPOUT_Change(pDiff);
    if (pDiff->iKind == CMP_MOVED)
        return L"\t\x2190 " + sOldPrefix + CMPOUT_Wide(pDiff->pOld->sPath);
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
    std::vector<std::string> aOpen;   // the folders written above, level by level
    for (const CMPDIFF &d : pResult->aDiff) {
        const std::string &sPath = CMP_Path(&d);
        std::vector<std::string> aPart;
        for (size_t i = 0, iEnd;; i = iEnd + 1) {
            iEnd = sPath.find('\\', i);
            aPart.push_back(sPath.substr(i, iEnd == std::string::npos ? std::string::npos : iEnd - i));
            if (iEnd == std::string::npos)
                break;
        }
        size_t iSame = 0;
        while (iSame < aOpen.size() && iSame + 1 < aPart.size() && aOpen[iSame] == aPart[iSame])
            iSame++;
        aOpen.resize(iSame);
        for (; iSame + 1 < aPart.size(); iSame++) {
            s += L"  " + std::wstring((iSame + 1) * 2, L' ') + CMPOUT_Wide(aPart[iSame]) + L"\r\n";
            aOpen.push_back(aPart[iSame]);
        }
        s += std::wstring(1, achMark[d.iKind]) + L" " + std::wstring(aPart.size() * 2, L' ') +
             CMPOUT_Wide(aPart.back()) + ((d.pNew ? d.pNew : d.pOld)->bDir ? L"\\" : L"") +
             CMPOUT_After(&d, CMPOUT_Prefix(pOld->sRoot)) + L"\r\n";
        if ((d.pNew ? d.pNew : d.pOld)->bDir) {
            aOpen.push_back(aPart.back());
        }
    }
    return s;
}

static std::wstring CMPOUT_Flat(const CMPLISTING *pOld, const CMPLISTING *pNew, const CMPRESULT *pResult)
{
    std::wstring s, sPrefix = CMPOUT_Prefix(pNew->sRoot);
    for (const CMPDIFF &d : pResult->aDiff) {
        const std::wstring sPrefixHere = d.iKind == CMP_REMOVED ? CMPOUT_Prefix(pOld->sRoot) : sPrefix;
        s += std::wstring(1, achMark[d.iKind]) + L" " + sPrefixHere + CMPOUT_Wide(CMP_Path(&d)) +
             ((d.pNew ? d.pNew : d.pOld)->bDir ? L"\\" : L"") + CMPOUT_After(&d, CMPOUT_Prefix(pOld->sRoot)) + L"\r\n";
    }
    return s;
}

// A text that the listings held (UTF-8) as a JSON string, escaped as the
// listing escapes it.
static void CMPOUT_JsonString(std::string &s, const std::string &sUtf8)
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

std::string CMPOUT_Write(const CMPOUTSETUP *pSetup, const CMPLISTING *pOld, const CMPLISTING *pNew,
                         const CMPRESULT *pResult)
{
    if (pSetup->iFormat == LIST_FORMAT_JSON)
        return CMPOUT_Json(pOld, pNew, pResult);
    std::wstring s = pSetup->bFlat ? CMPOUT_Flat(pOld, pNew, pResult) : CMPOUT_Tree(pOld, pNew, pResult);
    s += CMPOUT_Summary(pResult);
    if (pSetup->iFormat == LIST_FORMAT_TEXT_CP932)
        return TEXT_ToCp932(s);
    return "\xEF\xBB\xBF" + TEXT_ToUtf8(s);
}
