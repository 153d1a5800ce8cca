#include "engine/writer_text.h"
#include "engine/columns.h"
#include "engine/connectors.h"
#include "engine/counts.h"
#include "engine/ftime.h"
#include "engine/text.h"

static const LISTCONNECTORS *TXT_Connectors(const TEXTWRITER *pText)
{
    if (pText->bAscii)
        return pText->bUtf8 ? &LIST_CONNECTORS_ASCII_UTF8 : &LIST_CONNECTORS_ASCII_CP932;
    return pText->bUtf8 ? &LIST_CONNECTORS_UTF8 : &LIST_CONNECTORS_CP932;
}

// ASCII is the same in both encodings and in UTF-16: most names take this way.
static int TXT_AppendAscii(std::string &s, const WCHAR *pwch, int cwch)
{
    for (int i = 0; i < cwch; i++)
        if (pwch[i] >= 0x80)
            return 0;
    size_t cbOld = s.size();
    s.resize(cbOld + cwch);
    for (int i = 0; i < cwch; i++)
        s[cbOld + i] = (char)pwch[i];
    return 1;
}

static void TXT_AppendWide(const TEXTWRITER *pText, std::string &s, const WCHAR *pwch, int cwch)
{
    if (cwch <= 0 || TXT_AppendAscii(s, pwch, cwch))
        return;
    if (pText->bUtf8)
        TEXT_AppendUtf8(s, pwch, cwch);
    else
        s += TEXT_ToCp932(pwch, cwch);
}

static std::wstring TXT_Wide(const LISTTEXT &text)
{
    if (text.iKind == LIST_TEXT_WIDE)
        return std::wstring((const WCHAR *)text.pv, (size_t)text.cch);
    if (text.iKind == LIST_TEXT_CP932)
        return TEXT_FromCp932((const char *)text.pv, text.cch);
    return TEXT_FromUtf8((const char *)text.pv, text.cch);
}

static int TXT_NeedsQuoting(const LISTTEXT &text)
{
    if (text.iKind == LIST_TEXT_WIDE)
        return TEXT_NeedsQuoting((const WCHAR *)text.pv, text.cch);
    return TEXT_BytesNeedQuoting((const char *)text.pv, text.cch);
}

static void TXT_AppendQuoted(TEXTWRITER *pText, std::string &s, const std::wstring &ws)
{
    std::wstring wsQuoted = TEXT_Quoted(ws.data(), (int)ws.size());
    TXT_AppendWide(pText, s, wsQuoted.data(), (int)wsQuoted.size());
}

static void TXT_AppendText(TEXTWRITER *pText, std::string &s, const LISTTEXT &text)
{
    const char *pch = (const char *)text.pv;
    switch (text.iKind) {
    case LIST_TEXT_WIDE:
        TXT_AppendWide(pText, s, (const WCHAR *)text.pv, text.cch);
        break;
    case LIST_TEXT_CP932:
        if (!pText->bUtf8) {
            s.append(pch, text.cch);
        } else {
            pText->wsScratch = TEXT_FromCp932(pch, text.cch);
            TEXT_AppendUtf8(s, pText->wsScratch.data(), (int)pText->wsScratch.size());
        }
        break;
    case LIST_TEXT_UTF8:
        if (pText->bUtf8) {
            s.append(pch, text.cch);
        } else {
            pText->wsScratch = TEXT_FromUtf8(pch, text.cch);
            s += TEXT_ToCp932(pText->wsScratch);
        }
        break;
    }
}

// A text column in the CP932 listing keeps to the row's bytes, never
// splitting a double-byte character.
static void TXT_AppendColumnText(TEXTWRITER *pText, const LISTCOLUMN *pColumn, const WCHAR *psz)
{
    std::wstring wsQuoted;
    for (const WCHAR *pwch = psz; *pwch; pwch++)
        if (*pwch < 0x20 || *pwch == 0x7F) {
            wsQuoted = TEXT_Quoted(psz, lstrlenW(psz));
            psz = wsQuoted.c_str();
            break;
        }
    if (pText->bUtf8 || !pColumn->cbCp932Max) {
        TXT_AppendWide(pText, pText->sLine, psz, lstrlenW(psz));
        return;
    }
    std::string s = TEXT_ToCp932(psz);
    pText->sLine.append(s, 0, TEXT_Cp932Head(s, pColumn->cbCp932Max));
}

// The text writer adds to its line itself, which is s.
static void TXT_ColumnText(std::string &, const LISTCOLUMN *pColumn, const WCHAR *pszText, void *pContext)
{
    TXT_AppendColumnText((TEXTWRITER *)pContext, pColumn, pszText);
}

// Each column after a tab; an empty one keeps its tab.
static void TXT_Columns(TEXTWRITER *pText, const LISTLINE *pLine)
{
    for (const LISTCOLUMN &column : COL_Columns) {
        COLVALUE value;
        COL_Value(&column, pLine, &value);
        if (value.iState == COL_ABSENT)
            continue;
        pText->sLine += '\t';
        if (value.iState == COL_VALUE)
            COL_AppendShown(pText->sLine, &column, &value, pText->iDateFormat, pText->iSizeFormat, TXT_ColumnText,
                            pText);
    }
}

static void TXT_EndLine(TEXTWRITER *pText)
{
    pText->sLine += "\r\n";
    OUT_Write(pText->pOut, pText->sLine);
}

// UTF-8 text begins with its byte-order mark; several roots follow one
// another in one text.
static void TXT_Begin(void *pCtx, const std::wstring &)
{
    TEXTWRITER *pText = (TEXTWRITER *)pCtx;
    if (pText->bUtf8 && !pText->bLaterRoot)
        OUT_Write(pText->pOut, "\xEF\xBB\xBF", 3);
}

static void TXT_End(void *)
{
}

static void TXT_Root(void *pCtx, const std::wstring &sPath)
{
    TEXTWRITER *pText = (TEXTWRITER *)pCtx;
    pText->sLine.clear();
    TXT_AppendWide(pText, pText->sLine, sPath.data(), (int)sPath.size());
    TXT_EndLine(pText);
}

static void TXT_Line(void *pCtx, const LISTLINE *pLine)
{
    TEXTWRITER *pText = (TEXTWRITER *)pCtx;
    std::string &s = pText->sLine;
    const int bQuoted = TXT_NeedsQuoting(pLine->Name);
    if (pText->bFlat && (bQuoted || (!pText->abDirQuoted.empty() && pText->abDirQuoted.back()))) {
        s.clear();
        TXT_AppendQuoted(pText, s, (pText->asDirWide.empty() ? std::wstring() : pText->asDirWide.back()) +
                                       TXT_Wide(pLine->Name));
    } else if (pText->bFlat) {
        s.assign(pText->asDir.empty() ? std::string() : pText->asDir.back());
        TXT_AppendText(pText, s, pLine->Name);
    } else {
        const LISTCONNECTORS *pConn = TXT_Connectors(pText);
        s.assign(pText->sPrefix);
        s += pLine->bLast ? pConn->pszConnectLast : pConn->pszConnectMid;
        if (bQuoted)
            TXT_AppendQuoted(pText, s, TXT_Wide(pLine->Name));
        else
            TXT_AppendText(pText, s, pLine->Name);
    }
    TXT_Columns(pText, pLine);
    TXT_EndLine(pText);
    pText->bLineLast = pLine->bLast;
}

static void TXT_Enter(void *pCtx, int iStep, const std::wstring *psDir)
{
    TEXTWRITER *pText = (TEXTWRITER *)pCtx;
    if (pText->bFlat) {
        std::string sDir;
        if (psDir)
            TXT_AppendWide(pText, sDir, psDir->data(), (int)psDir->size());
        pText->asDir.push_back(sDir);
        pText->asDirWide.push_back(psDir ? *psDir : std::wstring());
        pText->abDirQuoted.push_back(psDir && TEXT_NeedsQuoting(psDir->data(), (int)psDir->size()));
        return;
    }
    pText->acbPrefix.push_back(pText->sPrefix.size());
    const LISTCONNECTORS *pConn = TXT_Connectors(pText);
    if (iStep == LIST_STEP_BELOW_MID)
        pText->sPrefix += pConn->pszStepMid;
    else if (iStep == LIST_STEP_BELOW_LAST)
        pText->sPrefix += pConn->pszStepLast;
}

static void TXT_Leave(void *pCtx)
{
    TEXTWRITER *pText = (TEXTWRITER *)pCtx;
    if (pText->bFlat) {
        if (!pText->asDir.empty()) {
            pText->asDir.pop_back();
            pText->asDirWide.pop_back();
            pText->abDirQuoted.pop_back();
        }
        return;
    }
    if (!pText->acbPrefix.empty()) {
        pText->sPrefix.resize(pText->acbPrefix.back());
        pText->acbPrefix.pop_back();
    }
}

static void TXT_ReadFailure(void *pCtx)
{
    TEXTWRITER *pText = (TEXTWRITER *)pCtx;
    pText->sLine.assign(TXT_Connectors(pText)->pszReadFailure);
    TXT_EndLine(pText);
}

// The text keeps its classic lines: what is not shown below a line has no
// mark, except an archive whose headers are encrypted, which would
// otherwise look empty, and an archive inside an archive that was not
// opened: a line where its entries would hang (in the flat
// list at the start of the line, as its entries' paths are).
static void TXT_Mark(void *pCtx, int iMark)
{
    TEXTWRITER *pText = (TEXTWRITER *)pCtx;
    if (iMark != LIST_MARK_ARCHIVE_ENCRYPTED && !LIST_IsNestedMark(iMark))
        return;
    const LISTCONNECTORS *pConn = TXT_Connectors(pText);
    pText->sLine.clear();
    if (!pText->bFlat) {
        pText->sLine = pText->sPrefix;
        pText->sLine += pText->bLineLast ? pConn->pszStepLast : pConn->pszStepMid;
    }
    pText->sLine += iMark == LIST_MARK_ARCHIVE_ENCRYPTED
                        ? pConn->pszEncrypted
                        : LIST_NestedText(iMark - LIST_MARK_NESTED_TOO_LARGE, pText->bUtf8);
    TXT_EndLine(pText);
}

// The root line carries no column.
static void TXT_RootTotal(void *, ULONGLONG, int)
{
}

// After an empty line, as Unix tree writes its report.
static void TXT_Summary(void *pCtx, const LISTSUMMARY *pSummary)
{
    TEXTWRITER *pText = (TEXTWRITER *)pCtx;
    pText->sLine = "\r\n";
    CNT_AppendSummary(pText->sLine, pSummary);
    TXT_EndLine(pText);
}

LISTWRITER TXT_OpenWriter(TEXTWRITER *pText, LISTOUTPUT *pOut, const LISTSETUP *pSetup)
{
    pText->pOut = pOut;
    pText->bUtf8 = pSetup->bUtf8;
    pText->bFlat = pSetup->bFlat;
    pText->bLaterRoot = LIST_IsLaterRoot(pSetup);
    pText->bAscii = pSetup->pExtra && pSetup->pExtra->iCharset == LIST_CHARSET_ASCII;
    pText->iSizeFormat = pSetup->pExtra ? pSetup->pExtra->iSizeFormat : LIST_SIZE_BYTES;
    pText->iDateFormat = pSetup->pExtra ? pSetup->pExtra->iDateFormat : LIST_DATE_CLASSIC;
    return LISTWRITER{ .pCtx = pText, .pfnBegin = TXT_Begin, .pfnRoot = TXT_Root, .pfnLine = TXT_Line,
                       .pfnEnter = TXT_Enter, .pfnLeave = TXT_Leave, .pfnReadFailure = TXT_ReadFailure,
                       .pfnMark = TXT_Mark, .pfnDirectoryDone = NULL,
                       .pfnPart = NULL, .pfnPartsDone = NULL, .pfnRootTotal = TXT_RootTotal,
                       .pfnSummary = TXT_Summary, .pfnEnd = TXT_End, .bNested = 0 };
}
