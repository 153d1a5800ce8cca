#include "archive/arcenum.h"
#include <string.h>
#include "archive/reader_util.h"

void ARCLIBS_Init(ARCLIBS *pLibs)
{
    ZeroMemory(pLibs, sizeof(*pLibs));
}

static ARCLIB *ARCLIBS_Slot(ARCLIBS *pLibs, int iArcType)
{
    if (!ARCREG_Type(iArcType) || iArcType > (int)(sizeof(pLibs->aLib) / sizeof(pLibs->aLib[0])))
        return NULL;
    ARCLIB *pLib = &pLibs->aLib[iArcType - 1];
    if (pLib->iState == ARCLIB_UNKNOWN)
        pLib->iState = ARCDLL_FindLibrary(iArcType, pLib->szPath) ? ARCLIB_FOUND : ARCLIB_NONE;
    return pLib;
}

int ARCLIBS_Has(ARCLIBS *pLibs, int iArcType)
{
    ARCLIB *pLib = ARCLIBS_Slot(pLibs, iArcType);
    return pLib && pLib->iState != ARCLIB_NONE;
}

// The type's bound library; null when it has none or it does not load (then
// not tried again).
static const ARCBINDING *ARCLIBS_Bind(ARCLIBS *pLibs, int iArcType)
{
    ARCLIB *pLib = ARCLIBS_Slot(pLibs, iArcType);
    if (pLib && pLib->iState == ARCLIB_FOUND)
        pLib->iState = ARCDLL_LoadFound(iArcType, pLib->szPath, &pLib->Bind) ? ARCLIB_BOUND : ARCLIB_BROKEN;
    return (pLib && pLib->iState == ARCLIB_BOUND) ? &pLib->Bind : NULL;
}

void ARCLIBS_Free(ARCLIBS *pLibs)
{
    for (ARCLIB &lib : pLibs->aLib)
        ARCDLL_Unload(&lib.Bind);
    ZeroMemory(pLibs, sizeof(*pLibs));
}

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

// A library takes a plain CP932 path; the program's own reader opens any
// name at any depth by its long path, and reads what a library cannot be given.
static int ARCENUM_LibraryTakes(const std::string &sCp932, int bWhole)
{
    return bWhole && sCp932.size() < MAX_PATH && !ARCENUM_IsDeviceName(sCp932);
}

static void ARCENUM_OpenOwn(ARCENUM *pEnum, const std::wstring &sOpenPath, const std::string &sCp932,
                            BYTEMETER *pMeter)
{
    pEnum->pBind = NULL;
    pEnum->pBuiltin = BUILTIN_Open(pEnum->pType, sOpenPath.c_str(), sCp932.c_str(), pMeter);
}

int ARCENUM_IsOpen(const ARCENUM *pEnum)
{
    return pEnum->hArc != NULL || pEnum->pBuiltin != NULL;
}

int ARCENUM_Open(ARCENUM *pEnum, ARCLIBS *pLibs, int iArcType, const std::wstring &sPath,
                 const std::wstring &sOpenPath, BYTEMETER *pMeter)
{
    ZeroMemory(pEnum, sizeof(*pEnum));
    pEnum->pType = ARCREG_Type(iArcType);
    if (!pEnum->pType)
        return 0;
    std::string sCp932;
    int bWhole = ARCENUM_Cp932Path(sPath, &sCp932);
    int bHasLibrary;
    if (pLibs) {
        bHasLibrary = ARCLIBS_Has(pLibs, iArcType);
        if (bHasLibrary && ARCENUM_LibraryTakes(sCp932, bWhole))
            pEnum->pBind = ARCLIBS_Bind(pLibs, iArcType);
    } else {
        char szPath[MAX_PATH];
        bHasLibrary = ARCDLL_FindLibrary(iArcType, szPath);
        if (bHasLibrary && ARCENUM_LibraryTakes(sCp932, bWhole) && ARCDLL_LoadFound(iArcType, szPath, &pEnum->OwnBind))
            pEnum->pBind = &pEnum->OwnBind;
    }
    if (!bHasLibrary || !ARCENUM_LibraryTakes(sCp932, bWhole)) {
        ARCENUM_OpenOwn(pEnum, sOpenPath, sCp932, pMeter);
        return 1;
    }
    // An installed library that does not load reads nothing: what it would
    // list is not for the program's own reader to guess.
    if (!pEnum->pBind)
        return 0;
    pEnum->hArc = pEnum->pBind->pfnOpenArchive(NULL, sCp932.c_str(), 0);
    return 1;
}

int ARCENUM_OpenBuiltin(ARCENUM *pEnum, int iArcType, const std::wstring &sPath, const std::wstring &sOpenPath,
                        BYTEMETER *pMeter)
{
    ZeroMemory(pEnum, sizeof(*pEnum));
    pEnum->pType = ARCREG_Type(iArcType);
    if (!pEnum->pType)
        return 0;
    std::string sCp932;
    ARCENUM_Cp932Path(sPath, &sCp932);
    ARCENUM_OpenOwn(pEnum, sOpenPath, sCp932, pMeter);
    return 1;
}

int ARCENUM_OpenMemory(ARCENUM *pEnum, int iArcType, const uint8_t *pb, size_t cb, const char *pszName,
                       BYTEMETER *pMeter)
{
    ZeroMemory(pEnum, sizeof(*pEnum));
    pEnum->pType = ARCREG_Type(iArcType);
    if (!pEnum->pType)
        return 0;
    pEnum->pBuiltin = BUILTIN_OpenMemory(pEnum->pType, pb, cb, pszName, pMeter);
    return 1;
}

int ARCENUM_Data(ARCENUM *pEnum, uint8_t *pBuf, size_t cbBuf)
{
    if (!pEnum->pBuiltin || pEnum->iLast != ARC_NEXT_ENTRY)
        return ARC_DATA_UNREACHABLE;
    return BUILTIN_Data(pEnum->pBuiltin, pBuf, cbBuf);
}

uint64_t ARCENUM_DataPassed(const ARCENUM *pEnum)
{
    return pEnum->pBuiltin ? BUILTIN_Passed(pEnum->pBuiltin) : 0;
}

// The library's record as a native entry: its CP932 path as the record cuts
// it, the low 32 bits of the size, its local DOS date and time.
static void ARCENUM_FromRecord(ArchiveEntryInfo *pInfo, ARCENTRY *pEntry)
{
    RDR_ClearEntry(pEntry);
    // A library may leave the path unterminated: it ends with the record.
    pInfo->szEntryPath[sizeof(pInfo->szEntryPath) - 1] = '\0';
    size_t cb = strlen(pInfo->szEntryPath);
    memcpy(pEntry->szPath, pInfo->szEntryPath, cb + 1);
    pEntry->iNameKind = ARC_NAME_CP932;
    pEntry->bDirectory = cb > 0 && pInfo->szEntryPath[cb - 1] == '/';
    pEntry->qwSize = pInfo->dwFileSize;
    RDR_SetDosTime(pEntry, pInfo->wDosDate, pInfo->wDosTime);
    if (pEntry->iTimeKind == ARC_TIME_NONE)
        pEntry->iTimeKind = ARC_TIME_INVALID;
}

const ARCENTRY *ARCENUM_Next(ARCENUM *pEnum)
{
    if (pEnum->pBuiltin) {
        pEnum->iLast = BUILTIN_Next(pEnum->pBuiltin, &pEnum->Entry);
        return pEnum->iLast == ARC_NEXT_ENTRY ? &pEnum->Entry : NULL;
    }
    if (!pEnum->hArc)
        return NULL;
    ArchiveEntryInfo *pInfo = &pEnum->Info;
    int iResult = pEnum->bStarted ? pEnum->pBind->pfnFindNext(pEnum->hArc, pInfo)
                                  : pEnum->pBind->pfnFindFirst(pEnum->hArc, "*.*", pInfo);
    pEnum->bStarted = 1;
    if (iResult != 0)
        return NULL;
    ARCENUM_FromRecord(pInfo, &pEnum->Entry);
    return &pEnum->Entry;
}

int ARCENUM_IsDamaged(const ARCENUM *pEnum)
{
    return pEnum->iLast == ARC_NEXT_DAMAGED;
}

int ARCENUM_IsEncrypted(const ARCENUM *pEnum)
{
    return pEnum->iLast == ARC_NEXT_ENCRYPTED;
}

void ARCENUM_Close(ARCENUM *pEnum)
{
    if (pEnum->hArc)
        pEnum->pBind->pfnCloseArchive(pEnum->hArc);
    pEnum->hArc = NULL;
    BUILTIN_Close(pEnum->pBuiltin);
    pEnum->pBuiltin = NULL;
    ARCDLL_Unload(&pEnum->OwnBind);
    pEnum->pBind = NULL;
}

int ARCENUM_LocalTime(const ARCENTRY *pEntry, FILETIME *pft)
{
    FILETIME ft;
    ft.dwLowDateTime = (DWORD)pEntry->qwTime;
    ft.dwHighDateTime = (DWORD)(pEntry->qwTime >> 32);
    switch (pEntry->iTimeKind) {
    case ARC_TIME_LOCAL:
        *pft = ft;
        return 1;
    case ARC_TIME_UTC:
        return FileTimeToLocalFileTime(&ft, pft);
    default:
        return 0;
    }
}
