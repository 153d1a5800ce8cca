#include "engine/writer_totals.h"
#include <stddef.h>
#include <string.h>

// The tape: one byte of kind, then the record's fields, then its texts.
//   line:   TAPELINE, name (cch units of its kind), version (cchVersion WCHARs)
//   enter:  TAPEENTER, directory (cchDir WCHARs)
//   leave, read failure, root: the kind byte; the root then its path like enter
enum { TAPE_ROOT, TAPE_LINE, TAPE_ENTER, TAPE_LEAVE, TAPE_FAILURE };

typedef struct TAPELINE {
    int        iKind;
    int        cch;
    int        bLast;
    int        bDir;
    int        bDate;
    SYSTEMTIME stDate;
    int        bSize;
    ULONGLONG  qwSize;
    int        bVersion;
    int        cchVersion;
} TAPELINE;

typedef struct TAPEENTER {
    int iStep;
    int bDir;           // 0: no directory (archive entries)
    int cchDir;
} TAPEENTER;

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
    return !pTotals->aiHeld.empty() || pTotals->bHoldNext;
}

static void TOT_PutWide(TOTALSWRITER *pTotals, char chKind, int iStep, const std::wstring *ps)
{
    TOT_PutKind(pTotals, chKind);
    TAPEENTER enter = { iStep, ps != NULL, ps ? (int)ps->size() : 0 };
    TOT_Put(pTotals, &enter, sizeof(enter));
    if (ps)
        TOT_Put(pTotals, ps->data(), ps->size() * sizeof(WCHAR));
}

static void TOT_Root(void *pCtx, const std::wstring &sPath)
{
    TOTALSWRITER *pTotals = (TOTALSWRITER *)pCtx;
    if (!TOT_IsHolding(pTotals))
        pTotals->pNext->pfnRoot(pTotals->pNext->pCtx, sPath);
    else
        TOT_PutWide(pTotals, TAPE_ROOT, 0, &sPath);
}

static void TOT_PutLine(TOTALSWRITER *pTotals, const LISTLINE *pLine)
{
    const WCHAR *pszVersion = pLine->bVersion && pLine->pszVersion ? pLine->pszVersion : L"";
    TAPELINE rec = {};
    rec.iKind = pLine->Name.iKind;
    rec.cch = pLine->Name.cch;
    rec.bLast = pLine->bLast;
    rec.bDir = pLine->bDir;
    rec.bDate = pLine->pstDate != NULL;
    if (pLine->pstDate)
        rec.stDate = *pLine->pstDate;
    rec.bSize = pLine->bSize;
    rec.qwSize = pLine->qwSize;
    rec.bVersion = pLine->bVersion;
    rec.cchVersion = lstrlenW(pszVersion);
    TOT_PutKind(pTotals, TAPE_LINE);
    if (pTotals->bHoldNext) {
        pTotals->aiHeld.push_back(pTotals->sTape.size() + offsetof(TAPELINE, qwSize));
        pTotals->bHoldNext = 0;
    }
    TOT_Put(pTotals, &rec, sizeof(rec));
    TOT_Put(pTotals, pLine->Name.pv, (size_t)rec.cch * TOT_UnitSize(rec.iKind));
    TOT_Put(pTotals, pszVersion, (size_t)rec.cchVersion * sizeof(WCHAR));
}

static void TOT_Line(void *pCtx, const LISTLINE *pLine)
{
    TOTALSWRITER *pTotals = (TOTALSWRITER *)pCtx;
    if (TOT_IsHolding(pTotals))
        TOT_PutLine(pTotals, pLine);
    else
        pTotals->pNext->pfnLine(pTotals->pNext->pCtx, pLine);
}

static void TOT_Enter(void *pCtx, int iStep, const std::wstring *psDir)
{
    TOTALSWRITER *pTotals = (TOTALSWRITER *)pCtx;
    if (TOT_IsHolding(pTotals))
        TOT_PutWide(pTotals, TAPE_ENTER, iStep, psDir);
    else
        pTotals->pNext->pfnEnter(pTotals->pNext->pCtx, iStep, psDir);
}

static void TOT_Leave(void *pCtx)
{
    TOTALSWRITER *pTotals = (TOTALSWRITER *)pCtx;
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

// Plays one line record at pch to the next writer; the position after it.
static const char *TOT_PlayLine(const LISTWRITER *pNext, const char *pch)
{
    TAPELINE rec;
    memcpy(&rec, pch, sizeof(rec));
    pch += sizeof(rec);
    LISTLINE line = {};
    line.Name.pv = pch;
    line.Name.cch = rec.cch;
    line.Name.iKind = rec.iKind;
    pch += (size_t)rec.cch * TOT_UnitSize(rec.iKind);
    std::wstring sVersion((const WCHAR *)pch, rec.cchVersion);
    pch += (size_t)rec.cchVersion * sizeof(WCHAR);
    line.bLast = rec.bLast;
    line.bDir = rec.bDir;
    line.pstDate = rec.bDate ? &rec.stDate : NULL;
    line.bSize = rec.bSize;
    line.qwSize = rec.qwSize;
    line.bVersion = rec.bVersion;
    line.pszVersion = sVersion.c_str();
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

static void TOT_Play(TOTALSWRITER *pTotals)
{
    const LISTWRITER *pNext = pTotals->pNext;
    const char *pch = pTotals->sTape.data(), *pchEnd = pch + pTotals->sTape.size();
    while (pch < pchEnd) {
        char chKind = *pch++;
        if (chKind == TAPE_LINE)
            pch = TOT_PlayLine(pNext, pch);
        else if (chKind == TAPE_ENTER || chKind == TAPE_ROOT)
            pch = TOT_PlayWide(pNext, chKind, pch);
        else if (chKind == TAPE_LEAVE)
            pNext->pfnLeave(pNext->pCtx);
        else
            pNext->pfnReadFailure(pNext->pCtx);
    }
    pTotals->sTape.clear();
}

LISTWRITER TOT_OpenWriter(TOTALSWRITER *pTotals, const LISTWRITER *pNext)
{
    pTotals->pNext = pNext;
    pTotals->sTape.clear();
    pTotals->aiHeld.clear();
    pTotals->bHoldNext = 0;
    LISTWRITER writer = { pTotals, TOT_Root, TOT_Line, TOT_Enter, TOT_Leave, TOT_ReadFailure, pNext->bNested };
    return writer;
}

void TOT_HoldLine(TOTALSWRITER *pTotals)
{
    pTotals->bHoldNext = 1;
}

void TOT_SetHeldSize(TOTALSWRITER *pTotals, ULONGLONG qwSize)
{
    if (pTotals->aiHeld.empty())
        return;
    memcpy(&pTotals->sTape[pTotals->aiHeld.back()], &qwSize, sizeof(qwSize));
    pTotals->aiHeld.pop_back();
    if (pTotals->aiHeld.empty())
        TOT_Play(pTotals);
}
