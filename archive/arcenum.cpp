#include "archive/arcenum.h"
#include "archive/builtin.h"
#include <string.h>


// The libraries take the archive's name in CP932: a name that CP932 holds
// only with loss would open nothing or another file.
static int ARCENUM_Cp932Path(const std::wstring &sPath, std::string *psPath)
{
    psPath->clear();
    if (sPath.empty())
        return 0;
    int cb = WideCharToMultiByte(932, 0, sPath.c_str(), (int)sPath.size(), NULL, 0, NULL, NULL);
    if (cb <= 0)
        return 0;
    psPath->resize(cb);
    BOOL bLost = FALSE;
    WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, sPath.c_str(), (int)sPath.size(), &(*psPath)[0], cb, NULL,
                        &bLost);
    return !bLost;
}

// CON, PRN, AUX, NUL, COM1..9, LPT1..9, alone or before an ending: by its
// plain path such a name opens the device, whose reads could wait for ever.
static int ARCENUM_IsDeviceName(const std::string &sPath)
{
    size_t iName = sPath.find_last_of("\\/:");
    std::string sBase = sPath.substr(iName == std::string::npos ? 0 : iName + 1);
    sBase = sBase.substr(0, sBase.find('.'));
    while (!sBase.empty() && sBase.back() == ' ')
        sBase.pop_back();
    for (char &c : sBase)
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
    if (sBase == "CON" || sBase == "PRN" || sBase == "AUX" || sBase == "NUL")
        return 1;
    return sBase.size() == 4 && (sBase.compare(0, 3, "COM") == 0 || sBase.compare(0, 3, "LPT") == 0) &&
           sBase[3] >= '1' && sBase[3] <= '9';
}

// Binds a reader of the type with pfnLoad (ARCDLL_Load or ARCDLL_LoadBuiltin)
// and opens the archive with it.
static int ARCENUM_BindAndOpen(ARCENUM *pEnum, int iArcType, const std::wstring &sPath, const std::wstring &sOpenPath,
                               int (*pfnLoad)(int, ARCBINDING *))
{
    ZeroMemory(pEnum, sizeof(*pEnum));
    if (!pfnLoad(iArcType, &pEnum->Bind))
        return 0;
    pEnum->iArcType = iArcType;
    std::string sCp932;
    int bWhole = ARCENUM_Cp932Path(sPath, &sCp932);
    // A library takes a plain CP932 path; the program's own reader opens any
    // name at any depth by its long path, and reads what a library cannot be given.
    if (!ARCDLL_IsBuiltinBound(&pEnum->Bind) &&
        (!bWhole || sCp932.size() >= MAX_PATH || ARCENUM_IsDeviceName(sCp932)) &&
        !ARCDLL_LoadBuiltin(iArcType, &pEnum->Bind))
        return 0;
    if (ARCDLL_IsBuiltinBound(&pEnum->Bind))
        pEnum->hArc = BUILTIN_OpenWide(iArcType, sOpenPath.c_str(), sCp932.c_str());
    else
        pEnum->hArc = pEnum->Bind.pfnOpenArchive(NULL, sCp932.c_str(), 0);
    return 1;
}

int ARCENUM_Open(ARCENUM *pEnum, int iArcType, const std::wstring &sPath, const std::wstring &sOpenPath)
{
    return ARCENUM_BindAndOpen(pEnum, iArcType, sPath, sOpenPath, ARCDLL_Load);
}

int ARCENUM_OpenBuiltin(ARCENUM *pEnum, int iArcType, const std::wstring &sPath, const std::wstring &sOpenPath)
{
    return ARCENUM_BindAndOpen(pEnum, iArcType, sPath, sOpenPath, ARCDLL_LoadBuiltin);
}

int ARCENUM_Next(ARCENUM *pEnum, ARCENTRY *pEntry)
{
    if (!pEnum->hArc)
        return 0;
    ArchiveEntryInfo *pInfo = &pEnum->Info;
    int iResult = pEnum->bStarted ? pEnum->Bind.pfnFindNext(pEnum->hArc, pInfo)
                                  : pEnum->Bind.pfnFindFirst(pEnum->hArc, "*.*", pInfo);
    pEnum->bStarted = 1;
    if (iResult != 0)
        return 0;
    // A library may leave the path unterminated: it ends with the record.
    pInfo->szEntryPath[sizeof(pInfo->szEntryPath) - 1] = '\0';
    const READERENTRY *pWhole = ARCDLL_IsBuiltinBound(&pEnum->Bind) ? BUILTIN_LastEntry(pEnum->hArc) : NULL;
    pEntry->bUtf8 = pWhole && pWhole->szUtf8Path[0];
    pEntry->pchPath = pEntry->bUtf8 ? pWhole->szUtf8Path : pInfo->szEntryPath;
    pEntry->cbPath = (int)strlen(pEntry->pchPath);
    pEntry->qwSize = pWhole ? pWhole->qwFileSize : pInfo->dwFileSize;
    pEntry->wDosDate = pInfo->wDosDate;
    pEntry->wDosTime = pInfo->wDosTime;
    return 1;
}

void ARCENUM_Close(ARCENUM *pEnum)
{
    if (pEnum->hArc)
        pEnum->Bind.pfnCloseArchive(pEnum->hArc);
    pEnum->hArc = NULL;
    ARCDLL_Unload(&pEnum->Bind);
}
