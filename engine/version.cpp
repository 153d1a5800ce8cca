#include "engine/version.h"
#include <windows.h>

static const char *const apszValueName[VER_SLOT_COUNT] = {
    "CompanyName", "FileDescription", "FileVersion", "InternalName",
    "LegalCopyright", "OriginalFilename", "ProductName", "ProductVersion",
};

static const DWORD VER_DEFAULT_KEY = 0x041103A4;   // Japanese, code page 932

// Copies a value into its slot, cut so that no double-byte character is split.
static void VER_CopyValue(char *pszSlot, const char *pszValue)
{
    int i = 0;
    while (pszValue[i]) {
        int cb = IsDBCSLeadByte((BYTE)pszValue[i]) && pszValue[i + 1] ? 2 : 1;
        if (i + cb > VER_SLOT_BYTES - 1)
            break;
        i += cb;
    }
    memcpy(pszSlot, pszValue, i);
    pszSlot[i] = '\0';
}

// Language in the high word, code page in the low word, of the first translation.
static DWORD VER_TranslationKey(void *pBlock)
{
    WORD *pw = NULL;
    UINT cb = 0;
    if (!VerQueryValueA(pBlock, "\\VarFileInfo\\Translation", (void **)&pw, &cb) || !pw || cb < 4)
        return VER_DEFAULT_KEY;
    return ((DWORD)pw[0] << 16) | pw[1];
}

static void VER_ReadValues(void *pBlock, char *pszArea)
{
    char szPrefix[64];
    wsprintfA(szPrefix, "\\StringFileInfo\\%08X\\", (unsigned)VER_TranslationKey(pBlock));
    for (int iSlot = 0; iSlot < VER_SLOT_COUNT; iSlot++) {
        char szKey[260];
        lstrcpynA(szKey, szPrefix, sizeof(szKey));
        lstrcpynA(szKey + lstrlenA(szKey), apszValueName[iSlot], (int)sizeof(szKey) - lstrlenA(szKey));
        char *pszValue = NULL;
        UINT cch = 0;
        if (VerQueryValueA(pBlock, szKey, (void **)&pszValue, &cch) && pszValue)
            VER_CopyValue(pszArea + iSlot * VER_SLOT_BYTES, pszValue);
    }
}

int VER_GetStrings(const char *pszFile, char *pszArea)
{
    ZeroMemory(pszArea, VER_AREA_BYTES);
    DWORD dwHandle = 0;
    DWORD cbInfo = GetFileVersionInfoSizeA(pszFile, &dwHandle);
    if (cbInfo == 0)
        return 0;
    HGLOBAL hBlock = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, cbInfo + 1);
    if (!hBlock)
        return 0;
    void *pBlock = (void *)hBlock;
    int bRead = GetFileVersionInfoA(pszFile, 0, cbInfo, pBlock) != 0;
    if (bRead)
        VER_ReadValues(pBlock, pszArea);
    SecureZeroMemory(pBlock, cbInfo + 1);
    GlobalFree(hBlock);
    return bRead;
}
