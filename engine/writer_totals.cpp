#include "engine/writer_totals.h"
#include "engine/columns.h"
#include <stddef.h>
#include <string.h>
#include <algorithm>

// The tape: one byte of kind, then the record's fields, then its texts.
//   line:   TAPELINE, name (cch units of its kind), then each column of the
//           table (engine/columns.h) that the line holds, in the table's
//           order: its value's fields as its kind has them
//   enter:  TAPEENTER, directory (cchDir WCHARs)
//   mark:   one int, the LIST_MARK_ value
//   root total: TAPETOTAL
//   leave, read failure, root: the kind byte; the root then its path like enter
enum { TAPE_ROOT, TAPE_LINE, TAPE_ENTER, TAPE_LEAVE, TAPE_FAILURE, TAPE_MARK, TAPE_ROOT_TOTAL };

typedef struct TAPELINE {
    int        iKind;
    int        cch;
    int        bLast;
    int        bDir;
    int        bMore;
    DWORD      dwMoreDirs;
    DWORD      dwMoreFiles;
    int        fHeld;       // bit COL_*: the column is on the line
    int        fEmpty;      // and empty
    DWORD      cbColumns;   // the bytes of the columns after the name
} TAPELINE;

// A line's texts and dates while it is played.
typedef struct TAPEPLAY {
    SYSTEMTIME   ast[COL_COUNT];
    std::wstring asText[COL_COUNT];
    std::string  asWord[COL_COUNT];
} TAPEPLAY;

static void TOT_PutValue(std::string &sTape, const LISTCOLUMN *pColumn, const COLVALUE *pValue)
{
    switch (pColumn->iKind) {
    case COL_KIND_DATE:
        sTape.append((const char *)pValue->pst, sizeof(SYSTEMTIME));
        break;
    case COL_KIND_SIZE:
    case COL_KIND_COUNTS:
    case COL_KIND_NUMBER:
    case COL_KIND_ATTRIBUTES:
        sTape.append((const char *)&pValue->qw, sizeof(pValue->qw));
        sTape.append((const char *)&pValue->qwFiles, sizeof(pValue->qwFiles));
        sTape.append((const char *)&pValue->bIncomplete, sizeof(pValue->bIncomplete));
        break;
    case COL_KIND_TEXT: {
        int cch = lstrlenW(pValue->pszText);
        sTape.append((const char *)&cch, sizeof(cch));
        sTape.append((const char *)pValue->pszText, (size_t)cch * sizeof(WCHAR));
        break;
    }
    case COL_KIND_WORD: {
        int cch = lstrlenA(pValue->pszWord);
        sTape.append((const char *)&cch, sizeof(cch));
        sTape.append(pValue->pszWord, (size_t)cch);
        break;
    }
    }
}

// The value at pch into pValue, its texts and dates kept in pPlay; the position after it.
static const char *TOT_GetValue(const char *pch, const LISTCOLUMN *pColumn, COLVALUE *pValue, TAPEPLAY *pPlay)
{
    int cch = 0;
    switch (pColumn->iKind) {
    case COL_KIND_DATE:
        memcpy(&pPlay->ast[pColumn->iId], pch, sizeof(SYSTEMTIME));
        pValue->pst = &pPlay->ast[pColumn->iId];
        return pch + sizeof(SYSTEMTIME);
    case COL_KIND_SIZE:
    case COL_KIND_COUNTS:
    case COL_KIND_NUMBER:
    case COL_KIND_ATTRIBUTES:
        memcpy(&pValue->qw, pch, sizeof(pValue->qw));
        pch += sizeof(pValue->qw);
        memcpy(&pValue->qwFiles, pch, sizeof(pValue->qwFiles));
        pch += sizeof(pValue->qwFiles);
        memcpy(&pValue->bIncomplete, pch, sizeof(pValue->bIncomplete));
        return pch + sizeof(pValue->bIncomplete);
    case COL_KIND_TEXT:
        memcpy(&cch, pch, sizeof(cch));
        pch += sizeof(cch);
        pPlay->asText[pColumn->iId].assign((const WCHAR *)pch, (size_t)cch);
        pValue->pszText = pPlay->asText[pColumn->iId].c_str();
        return pch + (size_t)cch * sizeof(WCHAR);
    default:
        memcpy(&cch, pch, sizeof(cch));
        pch += sizeof(cch);
        pPlay->asWord[pColumn->iId].assign(pch, (size_t)cch);
        pValue->pszWord = pPlay->asWord[pColumn->iId].c_str();
        return pch + cch;
    }
}

typedef struct TAPEENTER {
    int iStep;
    int bDir;           // 0: no directory (archive entries)
    int cchDir;
} TAPEENTER;

typedef struct TAPETOTAL {
    ULONGLONG qwSize;
    int       bIncomplete;
} TAPETOTAL;

static int TOT_UnitSize(int iKind)
{
    return iKind == LIST_TEXT_WIDE ? (int)sizeof(WCHAR) : 1;
}

static void TOT_Put(TOTALSWRITER *pTotals, const void *pv, size_t cb)
{
    pTotals->sTape.append((const char *)pv, cb);
}

static void TOT_PutKind(TOTALSWRITER *pTotals, char chKind)
{
    pTotals->sTape += chKind;
}

static int TOT_IsHolding(const TOTALSWRITER *pTotals)
{
    return !pTotals->aiHeld.empty() || !pTotals->aGroup.empty();
}

static void TOT_PutWide(TOTALSWRITER *pTotals, char chKind, int iStep, const std::wstring *ps)
{
    TOT_PutKind(pTotals, chKind);
    TAPEENTER enter = { iStep, ps != NULL, ps ? (int)ps->size() : 0 };
    TOT_Put(pTotals, &enter, sizeof(enter));
    if (ps)
        TOT_Put(pTotals, ps->data(), ps->size() * sizeof(WCHAR));
}

// The beginning and the end come before and after every line: nothing waits then.
static void TOT_Begin(void *pCtx, const std::wstring &sRoot)
{
    const LISTWRITER *pNext = ((TOTALSWRITER *)pCtx)->pNext;
    pNext->pfnBegin(pNext->pCtx, sRoot);
}

static void TOT_End(void *pCtx)
{
    const LISTWRITER *pNext = ((TOTALSWRITER *)pCtx)->pNext;
    pNext->pfnEnd(pNext->pCtx);
}

// The summary comes once the walk is done: nothing waits then.
static void TOT_Summary(void *pCtx, const LISTSUMMARY *pSummary)
{
    const LISTWRITER *pNext = ((TOTALSWRITER *)pCtx)->pNext;
    pNext->pfnSummary(pNext->pCtx, pSummary);
}

static void TOT_Root(void *pCtx, const std::wstring &sPath)
{
    TOTALSWRITER *pTotals = (TOTALSWRITER *)pCtx;
    if (!TOT_IsHolding(pTotals))
        pTotals->pNext->pfnRoot(pTotals->pNext->pCtx, sPath);
    else
        TOT_PutWide(pTotals, TAPE_ROOT, 0, &sPath);
}

// The line's record: its fields, its name and its columns.
static void TOT_AppendLine(std::string &sTape, const LISTLINE *pLine)
{
    TAPELINE rec = { .iKind = pLine->Name.iKind, .cch = pLine->Name.cch, .bLast = pLine->bLast, .bDir = pLine->bDir,
                     .bMore = pLine->bMore, .dwMoreDirs = pLine->dwMoreDirs, .dwMoreFiles = pLine->dwMoreFiles,
                     .fHeld = 0, .fEmpty = 0, .cbColumns = 0 };
    const size_t iRec = sTape.size();
    sTape.append((const char *)&rec, sizeof(rec));
    sTape.append((const char *)pLine->Name.pv, (size_t)rec.cch * TOT_UnitSize(rec.iKind));
    const size_t iColumns = sTape.size();
    for (const LISTCOLUMN &column : COL_Columns) {
        COLVALUE value;
        COL_Value(&column, pLine, &value);
        if (value.iState == COL_ABSENT)
            continue;
        rec.fHeld |= 1 << column.iId;
        if (value.iState == COL_EMPTY)
            rec.fEmpty |= 1 << column.iId;
        else
            TOT_PutValue(sTape, &column, &value);
    }
    rec.cbColumns = (DWORD)(sTape.size() - iColumns);
    memcpy(&sTape[iRec], &rec, sizeof(rec));
}

// The line of the record at pch, its texts and dates kept in pPlay; the position after it.
static const char *TOT_ReadLine(const char *pch, LISTLINE *pLine, TAPEPLAY *pPlay)
{
    TAPELINE rec;
    memcpy(&rec, pch, sizeof(rec));
    pch += sizeof(rec);
    *pLine = LISTLINE{};
    pLine->Name.pv = pch;
    pLine->Name.cch = rec.cch;
    pLine->Name.iKind = rec.iKind;
    pch += (size_t)rec.cch * TOT_UnitSize(rec.iKind);
    pLine->bLast = rec.bLast;
    pLine->bDir = rec.bDir;
    pLine->bMore = rec.bMore;
    pLine->dwMoreDirs = rec.dwMoreDirs;
    pLine->dwMoreFiles = rec.dwMoreFiles;
    for (const LISTCOLUMN &column : COL_Columns) {
        if (!(rec.fHeld & (1 << column.iId)))
            continue;
        COLVALUE value = { .iState = COL_VALUE, .pst = NULL, .qw = 0, .qwFiles = 0, .bIncomplete = 0,
                           .pszText = NULL, .pszWord = NULL };
        if (rec.fEmpty & (1 << column.iId))
            value.iState = COL_EMPTY;
        else
            pch = TOT_GetValue(pch, &column, &value, pPlay);
        column.pfnSet(pLine, &value);
    }
    return pch;
}

static void TOT_PutLine(TOTALSWRITER *pTotals, const LISTLINE *pLine)
{
    TOT_PutKind(pTotals, TAPE_LINE);
    if (pLine->bFiguresFollow)
        pTotals->aiHeld.push_back(pTotals->sTape.size());
    TOT_AppendLine(pTotals->sTape, pLine);
}

static void TOT_Line(void *pCtx, const LISTLINE *pLine)
{
    TOTALSWRITER *pTotals = (TOTALSWRITER *)pCtx;
    if (TOT_IsHolding(pTotals) || pLine->bFiguresFollow)
        TOT_PutLine(pTotals, pLine);
    else
        pTotals->pNext->pfnLine(pTotals->pNext->pCtx, pLine);
}

static void TOT_Enter(void *pCtx, int iStep, const std::wstring *psDir)
{
    TOTALSWRITER *pTotals = (TOTALSWRITER *)pCtx;
    pTotals->iDepth++;
    if (TOT_IsHolding(pTotals))
        TOT_PutWide(pTotals, TAPE_ENTER, iStep, psDir);
    else
        pTotals->pNext->pfnEnter(pTotals->pNext->pCtx, iStep, psDir);
}

static void TOT_Leave(void *pCtx)
{
    TOTALSWRITER *pTotals = (TOTALSWRITER *)pCtx;
    pTotals->iDepth--;
    if (TOT_IsHolding(pTotals))
        TOT_PutKind(pTotals, TAPE_LEAVE);
    else
        pTotals->pNext->pfnLeave(pTotals->pNext->pCtx);
}

static void TOT_ReadFailure(void *pCtx)
{
    TOTALSWRITER *pTotals = (TOTALSWRITER *)pCtx;
    if (TOT_IsHolding(pTotals))
        TOT_PutKind(pTotals, TAPE_FAILURE);
    else
        pTotals->pNext->pfnReadFailure(pTotals->pNext->pCtx);
}

static void TOT_Mark(void *pCtx, int iMark)
{
    TOTALSWRITER *pTotals = (TOTALSWRITER *)pCtx;
    if (!TOT_IsHolding(pTotals)) {
        pTotals->pNext->pfnMark(pTotals->pNext->pCtx, iMark);
        return;
    }
    TOT_PutKind(pTotals, TAPE_MARK);
    TOT_Put(pTotals, &iMark, sizeof(iMark));
}

static void TOT_RootTotal(void *pCtx, ULONGLONG qwSize, int bIncomplete)
{
    TOTALSWRITER *pTotals = (TOTALSWRITER *)pCtx;
    if (!TOT_IsHolding(pTotals)) {
        pTotals->pNext->pfnRootTotal(pTotals->pNext->pCtx, qwSize, bIncomplete);
        return;
    }
    TAPETOTAL total = { qwSize, bIncomplete };
    TOT_PutKind(pTotals, TAPE_ROOT_TOTAL);
    TOT_Put(pTotals, &total, sizeof(total));
}

// The length of the line record at iAt (its kind byte included).
static size_t TOT_LineLength(const std::string &sTape, size_t iAt)
{
    TAPELINE rec;
    memcpy(&rec, &sTape[iAt + 1], sizeof(rec));
    return 1 + sizeof(rec) + (size_t)rec.cch * TOT_UnitSize(rec.iKind) + rec.cbColumns;
}

// Plays one line record at pch to the next writer; the position after it.
static const char *TOT_PlayLine(const LISTWRITER *pNext, const char *pch)
{
    LISTLINE line;
    TAPEPLAY play;
    pch = TOT_ReadLine(pch, &line, &play);
    pNext->pfnLine(pNext->pCtx, &line);
    return pch;
}

// Plays an enter or root record; the position after it.
static const char *TOT_PlayWide(const LISTWRITER *pNext, char chKind, const char *pch)
{
    TAPEENTER enter;
    memcpy(&enter, pch, sizeof(enter));
    pch += sizeof(enter);
    std::wstring s((const WCHAR *)pch, enter.cchDir);
    pch += (size_t)enter.cchDir * sizeof(WCHAR);
    if (chKind == TAPE_ROOT)
        pNext->pfnRoot(pNext->pCtx, s);
    else
        pNext->pfnEnter(pNext->pCtx, enter.iStep, enter.bDir ? &s : NULL);
    return pch;
}

static const char *TOT_PlayMark(const LISTWRITER *pNext, const char *pch)
{
    int iMark;
    memcpy(&iMark, pch, sizeof(iMark));
    pNext->pfnMark(pNext->pCtx, iMark);
    return pch + sizeof(iMark);
}

static const char *TOT_PlayRootTotal(const LISTWRITER *pNext, const char *pch)
{
    TAPETOTAL total;
    memcpy(&total, pch, sizeof(total));
    pNext->pfnRootTotal(pNext->pCtx, total.qwSize, total.bIncomplete);
    return pch + sizeof(total);
}

// Plays the tape up to iEnd, a record's beginning, and takes it off.
static void TOT_PlayTo(TOTALSWRITER *pTotals, size_t iEnd)
{
    const LISTWRITER *pNext = pTotals->pNext;
    const char *pch = pTotals->sTape.data(), *pchEnd = pch + iEnd;
    while (pch < pchEnd) {
        char chKind = *pch++;
        if (chKind == TAPE_LINE)
            pch = TOT_PlayLine(pNext, pch);
        else if (chKind == TAPE_ENTER || chKind == TAPE_ROOT)
            pch = TOT_PlayWide(pNext, chKind, pch);
        else if (chKind == TAPE_LEAVE)
            pNext->pfnLeave(pNext->pCtx);
        else if (chKind == TAPE_MARK)
            pch = TOT_PlayMark(pNext, pch);
        else if (chKind == TAPE_ROOT_TOTAL)
            pch = TOT_PlayRootTotal(pNext, pch);
        else
            pNext->pfnReadFailure(pNext->pCtx);
    }
    pTotals->sTape.erase(0, iEnd);
}

static void TOT_Play(TOTALSWRITER *pTotals)
{
    TOT_PlayTo(pTotals, pTotals->sTape.size());
}

// The line held last gets its figures, or is taken off the tape with all
// after it; when nothing else waits, the tape is written out.
static void TOT_DirectoryDone(void *pCtx, const LISTTOTAL *pTotal, int bKept)
{
    TOTALSWRITER *pTotals = (TOTALSWRITER *)pCtx;
    if (pTotals->aiHeld.empty())
        return;
    const size_t iRec = pTotals->aiHeld.back();
    pTotals->aiHeld.pop_back();
    if (bKept) {
        LISTLINE line;
        TAPEPLAY play;
        TOT_ReadLine(&pTotals->sTape[iRec], &line, &play);
        line.qwSize = pTotal->qwSize;
        line.bSizeIncomplete = pTotal->bIncomplete;
        line.qwFiles = pTotal->qwFiles;
        line.qwDirs = pTotal->qwDirs;
        line.qwOnDisk = pTotal->qwOnDisk;
        std::string sRec;
        TOT_AppendLine(sRec, &line);
        pTotals->sTape.replace(iRec, TOT_LineLength(pTotals->sTape, iRec - 1) - 1, sRec);
    } else {
        pTotals->sTape.resize(iRec - 1);
    }
    if (!TOT_IsHolding(pTotals))
        TOT_Play(pTotals);
}

// A part in a group: from iStart to the next part's iStart (or the group's end).
typedef struct TOTALSPART {
    size_t    iStart;
    LISTPART *pPart;
} TOTALSPART;

// 1 when the part at iAt begins with its entry's line.
static int TOT_HasLine(const std::string &sTape, size_t iAt)
{
    return iAt < sTape.size() && sTape[iAt] == TAPE_LINE;
}

// A group kept in the order written: when the part begun last has its line,
// what lies before it is final, and goes to the writer behind when nothing
// but this group waits; only the part begun last may still take the closing
// connector.
static void TOT_ReleaseBeforeLast(TOTALSWRITER *pTotals, TOTALSGROUP *pGroup)
{
    size_t iAt = pGroup->aiStart.back();
    if (!pTotals->aiHeld.empty() || pTotals->aGroup.size() != 1 || iAt == 0 || !TOT_HasLine(pTotals->sTape, iAt))
        return;
    TOT_PlayTo(pTotals, iAt);
    pGroup->cReleased += pGroup->aiStart.size() - 1;
    pGroup->aiStart.assign(1, 0);
}

static void TOT_Part(void *pCtx)
{
    TOTALSWRITER *pTotals = (TOTALSWRITER *)pCtx;
    if (pTotals->aGroup.empty() || pTotals->aGroup.back().iDepth != pTotals->iDepth)
        pTotals->aGroup.push_back(TOTALSGROUP{ .iDepth = pTotals->iDepth, .cReleased = 0, .aiStart = {} });
    TOTALSGROUP *pGroup = &pTotals->aGroup.back();
    if (!pTotals->bOrdered && !pGroup->aiStart.empty())
        TOT_ReleaseBeforeLast(pTotals, pGroup);
    pGroup->aiStart.push_back(pTotals->sTape.size());
}

// A part that begins with its entry's line takes the connector, and the
// level its line opens (a directory's entries, an archive's), marks before
// it passed, the step below it. 1 when the part has a line.
static int TOT_SetLast(std::string &sTape, size_t iAt, size_t iEnd, int bLast)
{
    if (iAt >= iEnd || sTape[iAt] != TAPE_LINE)
        return 0;
    memcpy(&sTape[iAt + 1 + offsetof(TAPELINE, bLast)], &bLast, sizeof(bLast));
    size_t i = iAt + TOT_LineLength(sTape, iAt);
    while (i < iEnd && sTape[i] == TAPE_MARK)
        i += 1 + sizeof(int);
    if (i < iEnd && sTape[i] == TAPE_ENTER) {
        int iStep = bLast ? LIST_STEP_BELOW_LAST : LIST_STEP_BELOW_MID;
        memcpy(&sTape[i + 1 + offsetof(TAPEENTER, iStep)], &iStep, sizeof(iStep));
    }
    return 1;
}

// Orders the parts (in the order written) by group and size, gives the
// closing connector to the last part that has a line and the other to the
// rest. With cKeep, the parts that have a line past the first cKeep in that
// order are taken off the tape and marked bCut, and no part keeps the
// closing connector: the line that tells of them comes next.
static void TOT_Order(std::string &sTape, const std::vector<TOTALSPART> &aPart, size_t cKeep)
{
    const size_t iBegin = aPart.front().iStart, iEnd = sTape.size();
    std::vector<size_t> aiEnd(aPart.size());
    for (size_t i = 0; i < aPart.size(); i++)
        aiEnd[i] = i + 1 < aPart.size() ? aPart[i + 1].iStart : iEnd;
    std::vector<size_t> aiOrder(aPart.size());
    for (size_t i = 0; i < aiOrder.size(); i++)
        aiOrder[i] = i;
    std::stable_sort(aiOrder.begin(), aiOrder.end(), [&aPart](size_t a, size_t b) {
        const LISTPART *pA = aPart[a].pPart, *pB = aPart[b].pPart;
        if (pA->iGroup != pB->iGroup)
            return pA->iGroup < pB->iGroup;
        return pA->qwSize > pB->qwSize;
    });
    std::string sOrdered;
    sOrdered.reserve(iEnd - iBegin);
    std::vector<size_t> aiAt;
    size_t cLines = 0;
    int bCut = 0;
    for (size_t k = 0; k < aiOrder.size(); k++) {
        const TOTALSPART &part = aPart[aiOrder[k]];
        int bLine = part.iStart < aiEnd[aiOrder[k]] && sTape[part.iStart] == TAPE_LINE;
        if (cKeep && bLine && cLines++ >= cKeep) {
            part.pPart->bCut = bCut = 1;
            continue;
        }
        aiAt.push_back(iBegin + sOrdered.size());
        sOrdered.append(sTape, part.iStart, aiEnd[aiOrder[k]] - part.iStart);
    }
    sTape.replace(iBegin, iEnd - iBegin, sOrdered);
    const size_t iOrderedEnd = sTape.size();
    int bLastDone = bCut;
    for (size_t k = aiAt.size(); k-- > 0;) {
        size_t iPartEnd = k + 1 < aiAt.size() ? aiAt[k + 1] : iOrderedEnd;
        if (TOT_SetLast(sTape, aiAt[k], iPartEnd, !bLastDone))
            bLastDone = 1;
    }
}

// The parts not yet written out are aPart's last ones; when nothing else
// waits, the tape is written out.
static void TOT_PartsDone(void *pCtx, LISTPART *aPart, size_t cPart)
{
    TOTALSWRITER *pTotals = (TOTALSWRITER *)pCtx;
    if (pTotals->aGroup.empty())
        return;
    const TOTALSGROUP group = std::move(pTotals->aGroup.back());
    pTotals->aGroup.pop_back();
    std::vector<TOTALSPART> aHeld;
    for (size_t k = 0; k < group.aiStart.size() && group.cReleased + k < cPart; k++)
        aHeld.push_back(TOTALSPART{ .iStart = group.aiStart[k], .pPart = &aPart[group.cReleased + k] });
    if (!aHeld.empty())
        TOT_Order(pTotals->sTape, aHeld, pTotals->cKeep);
    if (!TOT_IsHolding(pTotals))
        TOT_Play(pTotals);
}

LISTWRITER TOT_OpenWriter(TOTALSWRITER *pTotals, const LISTWRITER *pNext, int bOrdered, size_t cKeep)
{
    pTotals->pNext = pNext;
    pTotals->bOrdered = bOrdered;
    pTotals->cKeep = cKeep;
    pTotals->sTape.clear();
    pTotals->aiHeld.clear();
    pTotals->iDepth = 0;
    pTotals->aGroup.clear();
    return LISTWRITER{ .pCtx = pTotals, .pfnBegin = TOT_Begin, .pfnRoot = TOT_Root, .pfnLine = TOT_Line,
                       .pfnEnter = TOT_Enter, .pfnLeave = TOT_Leave, .pfnReadFailure = TOT_ReadFailure,
                       .pfnMark = TOT_Mark, .pfnDirectoryDone = TOT_DirectoryDone, .pfnPart = TOT_Part,
                       .pfnPartsDone = TOT_PartsDone, .pfnRootTotal = TOT_RootTotal,
                       .pfnSummary = TOT_Summary, .pfnEnd = TOT_End,
                       .bNested = pNext->bNested };
}
