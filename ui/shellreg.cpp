#include "ui/shellreg.h"
#include <shlobj.h>
#include <shobjidl.h>
#include <objbase.h>

#define SHREG_VERB L"KESRAN"

// The verbs: the class they are in and what the shell puts in for the item.
static const struct {
    const WCHAR *pszClass;
    const WCHAR *pszItem;
} aVerb[] = {
    { L"Directory",             L"%1" },
    { L"Drive",                 L"%1" },
    { L"Directory\\Background", L"%V" },   // the folder shown: there is no item
};

// Keys a verb needs that may have been made for it, deepest first: removed
// on unregistering when they hold nothing.
static const WCHAR *const apszParent[] = {
    L"Software\\Classes\\Directory\\Background\\shell", L"Software\\Classes\\Directory\\Background",
    L"Software\\Classes\\Directory\\shell",             L"Software\\Classes\\Directory",
    L"Software\\Classes\\Drive\\shell",                 L"Software\\Classes\\Drive",
};

static std::wstring SHREG_VerbKey(int iVerb)
{
    return std::wstring(L"Software\\Classes\\") + aVerb[iVerb].pszClass + L"\\shell\\" SHREG_VERB;
}

static std::wstring SHREG_Command(const std::wstring &sExe, int iVerb)
{
    return L"\"" + sExe + L"\" \"" + aVerb[iVerb].pszItem + L"\"";
}

std::wstring SHREG_ProgramPath(void)
{
    std::wstring ws(MAX_PATH, L'\0');
    for (;;) {
        DWORD cch = GetModuleFileNameW(NULL, &ws[0], (DWORD)ws.size());
        if (cch == 0)
            return std::wstring();
        if (cch < ws.size()) {
            ws.resize(cch);
            return ws;
        }
        ws.resize(ws.size() * 2);
    }
}

// A text value of a key below HKCU; empty when there is none.
static std::wstring SHREG_ReadText(const std::wstring &sKey, const WCHAR *pszName)
{
    DWORD cb = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, sKey.c_str(), pszName, RRF_RT_REG_SZ, NULL, NULL, &cb) != ERROR_SUCCESS ||
        cb < sizeof(WCHAR))
        return std::wstring();
    std::wstring ws(cb / sizeof(WCHAR), L'\0');
    if (RegGetValueW(HKEY_CURRENT_USER, sKey.c_str(), pszName, RRF_RT_REG_SZ, NULL, &ws[0], &cb) != ERROR_SUCCESS)
        return std::wstring();
    ws.resize(lstrlenW(ws.c_str()));
    return ws;
}


static int SHREG_WriteText(const std::wstring &sKey, const WCHAR *pszName, const std::wstring &sValue)
{
    return RegSetKeyValueW(HKEY_CURRENT_USER, sKey.c_str(), pszName, REG_SZ, sValue.c_str(),
                           (DWORD)((sValue.size() + 1) * sizeof(WCHAR))) == ERROR_SUCCESS;
}

std::wstring SHREG_SendToPath(void)
{
    WCHAR *pszFolder = NULL;
    std::wstring ws;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_SendTo, KF_FLAG_CREATE, NULL, &pszFolder)))
        ws = std::wstring(pszFolder) + L"\\" SHREG_VERB L".lnk";
    CoTaskMemFree(pszFolder);
    return ws;
}

// COM for the shortcut, on whatever terms this thread already has it.
class ShregCom {
public:
    ShregCom() : hr(CoInitializeEx(NULL, COINIT_APARTMENTTHREADED)) {}
    ~ShregCom()
    {
        if (SUCCEEDED(hr))
            CoUninitialize();
    }
private:
    HRESULT hr;
};

// The program the shortcut starts; empty when there is none.
static std::wstring SHREG_ShortcutTarget(const std::wstring &sLink)
{
    ShregCom com;
    IShellLinkW *pLink = NULL;
    IPersistFile *pFile = NULL;
    WCHAR szTarget[MAX_PATH] = L"";
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, IID_IShellLinkW, (void **)&pLink)) &&
        SUCCEEDED(pLink->QueryInterface(IID_IPersistFile, (void **)&pFile)) &&
        SUCCEEDED(pFile->Load(sLink.c_str(), STGM_READ)) &&
        FAILED(pLink->GetPath(szTarget, MAX_PATH, NULL, SLGP_RAWPATH)))
        szTarget[0] = L'\0';
    if (pFile)
        pFile->Release();
    if (pLink)
        pLink->Release();
    return szTarget;
}

int SHREG_IsRegistered(const std::wstring &sExe)
{
    for (int i = 0; i < (int)ARRAYSIZE(aVerb); i++)
        if (lstrcmpiW(SHREG_ReadText(SHREG_VerbKey(i) + L"\\command", NULL).c_str(), SHREG_Command(sExe, i).c_str()) != 0)
            return 0;
    std::wstring sLink = SHREG_SendToPath();
    return !sLink.empty() && GetFileAttributesW(sLink.c_str()) != INVALID_FILE_ATTRIBUTES &&
           lstrcmpiW(SHREG_ShortcutTarget(sLink).c_str(), sExe.c_str()) == 0;
}

static int SHREG_SaveShortcut(const std::wstring &sExe, const std::wstring &sText)
{
    std::wstring sLink = SHREG_SendToPath();
    if (sLink.empty())
        return 0;
    ShregCom com;
    IShellLinkW *pLink = NULL;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, IID_IShellLinkW, (void **)&pLink)))
        return 0;
    IPersistFile *pFile = NULL;
    int bSaved = SUCCEEDED(pLink->SetPath(sExe.c_str())) && SUCCEEDED(pLink->SetDescription(sText.c_str())) &&
                 SUCCEEDED(pLink->SetIconLocation(sExe.c_str(), 0)) &&
                 SUCCEEDED(pLink->QueryInterface(IID_IPersistFile, (void **)&pFile)) &&
                 SUCCEEDED(pFile->Save(sLink.c_str(), TRUE));
    if (pFile)
        pFile->Release();
    pLink->Release();
    return bSaved;
}

int SHREG_Register(const std::wstring &sExe, const std::wstring &sText)
{
    int bWritten = 1;
    for (int i = 0; i < (int)ARRAYSIZE(aVerb); i++) {
        RegDeleteTreeW(HKEY_CURRENT_USER, SHREG_VerbKey(i).c_str());
        bWritten &= SHREG_WriteText(SHREG_VerbKey(i), NULL, sText);
        bWritten &= SHREG_WriteText(SHREG_VerbKey(i), L"Icon", L"\"" + sExe + L"\",0");
        bWritten &= SHREG_WriteText(SHREG_VerbKey(i) + L"\\command", NULL, SHREG_Command(sExe, i));
    }
    bWritten &= SHREG_SaveShortcut(sExe, sText);
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, NULL, NULL);
    return bWritten;
}

static void SHREG_DeleteIfEmpty(const WCHAR *pszKey)
{
    HKEY hKey;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, pszKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return;
    DWORD cSubKeys = 1, cValues = 1;
    LONG lQuery = RegQueryInfoKeyW(hKey, NULL, NULL, NULL, &cSubKeys, NULL, NULL, &cValues, NULL, NULL, NULL, NULL);
    RegCloseKey(hKey);
    if (lQuery == ERROR_SUCCESS && cSubKeys == 0 && cValues == 0)
        RegDeleteKeyW(HKEY_CURRENT_USER, pszKey);
}

static int SHREG_KeyExists(const std::wstring &sKey)
{
    HKEY hKey;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, sKey.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return 0;
    RegCloseKey(hKey);
    return 1;
}

int SHREG_Unregister(void)
{
    int bGone = 1;
    for (int i = 0; i < (int)ARRAYSIZE(aVerb); i++) {
        RegDeleteTreeW(HKEY_CURRENT_USER, SHREG_VerbKey(i).c_str());
        bGone &= !SHREG_KeyExists(SHREG_VerbKey(i));
    }
    for (const WCHAR *pszKey : apszParent)
        SHREG_DeleteIfEmpty(pszKey);
    std::wstring sLink = SHREG_SendToPath();
    if (!sLink.empty() && !DeleteFileW(sLink.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND)
        bGone = 0;
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, NULL, NULL);
    return bGone;
}
