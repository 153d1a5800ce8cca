#include "engine/version.h"

static const WCHAR *const apszValueName[VER_SLOT_COUNT] = {
    L"CompanyName", L"FileDescription", L"FileVersion", L"InternalName",
    L"LegalCopyright", L"OriginalFilename", L"ProductName", L"ProductVersion",
};

static const DWORD VER_DEFAULT_KEY = 0x041103A4;   // Japanese, code page 932

// Language in the high word, code page in the low word, of the first translation.
static DWORD VER_TranslationKey(void *pBlock)
{
    WORD *pw = NULL;
    UINT cb = 0;
    if (!VerQueryValueW(pBlock, L"\\VarFileInfo\\Translation", (void **)&pw, &cb) || !pw || cb < 4)
        return VER_DEFAULT_KEY;
    return ((DWORD)pw[0] << 16) | pw[1];
}

static void VER_ReadValues(void *pBlock, std::wstring *asValue)
{
    WCHAR szPrefix[64];
    wsprintfW(szPrefix, L"\\StringFileInfo\\%08X\\", (unsigned)VER_TranslationKey(pBlock));
    for (int iSlot = 0; iSlot < VER_SLOT_COUNT; iSlot++) {
        std::wstring sKey = std::wstring(szPrefix) + apszValueName[iSlot];
        WCHAR *pszValue = NULL;
        UINT cch = 0;
        if (VerQueryValueW(pBlock, sKey.c_str(), (void **)&pszValue, &cch) && pszValue)
            asValue[iSlot] = pszValue;
    }
}

int VER_GetStrings(const WCHAR *pszFile, std::wstring *asValue)
{
    for (int iSlot = 0; iSlot < VER_SLOT_COUNT; iSlot++)
        asValue[iSlot].clear();
    DWORD dwHandle = 0;
    DWORD cbInfo = GetFileVersionInfoSizeW(pszFile, &dwHandle);
    if (cbInfo == 0)
        return 0;
    HGLOBAL hBlock = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, cbInfo + 2);
    if (!hBlock)
        return 0;
    void *pBlock = (void *)hBlock;
    int bRead = GetFileVersionInfoW(pszFile, 0, cbInfo, pBlock) != 0;
    if (bRead)
        VER_ReadValues(pBlock, asValue);
    SecureZeroMemory(pBlock, cbInfo + 2);
    GlobalFree(hBlock);
    return bRead;
}
