#include "engine/writer_nest.h"
#include "engine/text.h"

void NEST_Init(NESTSTATE *pNest)
{
    pNest->abReal.clear();
    pNest->bItem = 1;
    pNest->bItemDir = 1;
    pNest->iDepth = 0;
}

void NEST_Item(NESTSTATE *pNest, int bDir)
{
    pNest->bItem = 1;
    pNest->bItemDir = bDir;
}

int NEST_Enter(NESTSTATE *pNest, const std::wstring *psDir)
{
    int bReal = pNest->bItem && (pNest->bItemDir || !psDir);
    pNest->abReal.push_back((char)bReal);
    pNest->bItem = 0;
    if (bReal)
        pNest->iDepth++;
    return bReal;
}

int NEST_Leave(NESTSTATE *pNest)
{
    if (pNest->abReal.empty())
        return 0;
    int bReal = pNest->abReal.back();
    pNest->abReal.pop_back();
    if (bReal)
        pNest->iDepth--;
    pNest->bItem = 0;
    return bReal;
}

const std::wstring &NEST_Wide(NESTSTATE *pNest, const LISTTEXT &text)
{
    const char *pch = (const char *)text.pv;
    if (text.iKind == LIST_TEXT_WIDE)
        pNest->wsName.assign((const WCHAR *)text.pv, text.cch);
    else if (text.iKind == LIST_TEXT_UTF8)
        pNest->wsName = TEXT_FromUtf8(pch, text.cch);
    else
        pNest->wsName = TEXT_FromCp932(pch, text.cch);
    return pNest->wsName;
}

UINT NEST_NextCodePoint(const std::wstring &ws, size_t *pi)
{
    UINT u = ws[(*pi)++];
    if (u < 0xD800 || u > 0xDFFF)
        return u;
    if (u <= 0xDBFF && *pi < ws.size() && ws[*pi] >= 0xDC00 && ws[*pi] <= 0xDFFF)
        return 0x10000 + ((u - 0xD800) << 10) + (ws[(*pi)++] - 0xDC00);
    return 0xFFFD;
}

void NEST_AppendUtf8(std::string &s, UINT u)
{
    if (u < 0x80) {
        s += (char)u;
    } else if (u < 0x800) {
        s += (char)(0xC0 | (u >> 6));
        s += (char)(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        s += (char)(0xE0 | (u >> 12));
        s += (char)(0x80 | ((u >> 6) & 0x3F));
        s += (char)(0x80 | (u & 0x3F));
    } else {
        s += (char)(0xF0 | (u >> 18));
        s += (char)(0x80 | ((u >> 12) & 0x3F));
        s += (char)(0x80 | ((u >> 6) & 0x3F));
        s += (char)(0x80 | (u & 0x3F));
    }
}
