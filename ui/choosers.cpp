#include "ui/choosers.h"
#include "ui/lang.h"
#include "ui/resource.h"
#include "engine/formats.h"
#include "engine/file.h"
#include <shlobj.h>
#include <shobjidl.h>
#include <commdlg.h>
#include <algorithm>

// The longest path the system takes, with its NUL.
#define DLG_PATH_MAX 32768

// A buffer filled by the system: its text up to the first NUL.
static std::wstring DLG_TextOf(const std::wstring &wsBuffer)
{
    return std::wstring(wsBuffer.c_str());
}

// COM for the calling thread while it lives, where the thread has none yet.
class DLG_ComScope {
public:
    DLG_ComScope() : hr(CoInitializeEx(NULL, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
    ~DLG_ComScope()
    {
        if (SUCCEEDED(hr))
            CoUninitialize();
    }
    DLG_ComScope(const DLG_ComScope &) = delete;
    DLG_ComScope &operator=(const DLG_ComScope &) = delete;
private:
    HRESULT hr;
};

// The system's folder chooser of today, where a path can be typed, opened on
// pszPath when it names a folder. 1 chosen, 0 cancelled, -1 when the system
// has no such chooser.
static int DLG_PickFolder(HINSTANCE hInstance, HWND hOwner, const WCHAR *pszPath, std::wstring *pwsResult)
{
    DLG_ComScope com;
    IFileOpenDialog *pDialog = NULL;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, NULL, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                (void **)&pDialog)))
        return -1;
    FILEOPENDIALOGOPTIONS fos = 0;
    pDialog->GetOptions(&fos);
    pDialog->SetOptions(fos | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST | FOS_NOCHANGEDIR);
    pDialog->SetTitle(LANG_String(hInstance, IDS_BROWSE_TITLE).c_str());
    IShellItem *pStart = NULL;
    DWORD dwAttributes = pszPath && *pszPath ? GetFileAttributesW(pszPath) : INVALID_FILE_ATTRIBUTES;
    if (dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
        SUCCEEDED(SHCreateItemFromParsingName(FILE_FullPathName(pszPath).c_str(), NULL, IID_IShellItem,
                                              (void **)&pStart))) {
        pDialog->SetFolder(pStart);
        pStart->Release();
    }
    int iChosen = 0;
    IShellItem *pItem = NULL;
    if (SUCCEEDED(pDialog->Show(hOwner)) && SUCCEEDED(pDialog->GetResult(&pItem))) {
        WCHAR *pszChosen = NULL;
        if (SUCCEEDED(pItem->GetDisplayName(SIGDN_FILESYSPATH, &pszChosen))) {
            *pwsResult = pszChosen;
            CoTaskMemFree(pszChosen);
            iChosen = 1;
        }
        pItem->Release();
    }
    pDialog->Release();
    return iChosen;
}

int DLG_BrowseFolder(HINSTANCE hInstance, HWND hOwner, const WCHAR *pszPath, std::wstring *pwsResult)
{
    int iPicked = DLG_PickFolder(hInstance, hOwner, pszPath, pwsResult);
    if (iPicked >= 0)
        return iPicked;
    WCHAR szDisplayName[MAX_PATH] = L"";
    BROWSEINFOW bi = {};
    bi.hwndOwner      = hOwner;
    bi.pszDisplayName = szDisplayName;
    std::wstring wsTitle = LANG_String(hInstance, IDS_BROWSE_TITLE);
    bi.lpszTitle      = wsTitle.c_str();
    bi.ulFlags        = BIF_RETURNONLYFSDIRS;
    bi.lpfn           = DLG_BrowseCallback;
    bi.lParam         = (LPARAM)pszPath;

    LPITEMIDLIST pidl = SHBrowseForFolderW(&bi);
    if (!pidl)
        return 0;
    // The Ex form is not bound to MAX_PATH.
    std::wstring wsPath(DLG_PATH_MAX, L'\0');
    int iChosen = SHGetPathFromIDListEx(pidl, &wsPath[0], DLG_PATH_MAX, GPFIDL_DEFAULT) ? 1 : 0;
    CoTaskMemFree(pidl);
    if (iChosen)
        *pwsResult = DLG_TextOf(wsPath);
    return iChosen;
}

int CALLBACK DLG_BrowseCallback(HWND hWnd, UINT uMsg, LPARAM, LPARAM lpData)
{
    if (uMsg == BFFM_INITIALIZED)
        SendMessageW(hWnd, BFFM_SETSELECTIONW, TRUE, lpData);
    return 0;
}

static void DLG_AddFilter(std::wstring *pwsFilter, const std::wstring &wsDescription, const std::wstring &wsPattern)
{
    pwsFilter->append(wsDescription + L" (" + wsPattern + L")").push_back(L'\0');
    pwsFilter->append(wsPattern).push_back(L'\0');
}

// The format's files, then all files: each description and pattern with
// its NUL, then one more NUL.
static std::wstring DLG_BuildFilter(HINSTANCE hInstance, int iFormat)
{
    const LISTFORMAT *pFormat = LIST_Format(iFormat);
    std::wstring wsFilter;
    DLG_AddFilter(&wsFilter, LANG_String(hInstance, pFormat->uFilter),
                  std::wstring(L"*") + pFormat->pszEnding + pFormat->pszMoreEndings);
    DLG_AddFilter(&wsFilter, LANG_String(hInstance, IDS_FILTER_ALL), L"*.*");
    wsFilter.push_back(L'\0');
    return wsFilter;
}

// Splits wsPath at its last backslash or, failing that, its last slash: the
// folder goes to *pwsFolder, the name to *pwsName. FALSE when there is no
// separator.
static BOOL DLG_SplitPath(const std::wstring &wsPath, std::wstring *pwsFolder, std::wstring *pwsName)
{
    size_t iSep = wsPath.rfind(L'\\');
    if (iSep == std::wstring::npos)
        iSep = wsPath.rfind(L'/');
    if (iSep == std::wstring::npos)
        return FALSE;
    *pwsFolder = wsPath.substr(0, iSep);
    *pwsName   = wsPath.substr(iSep + 1);
    return TRUE;
}

// The system's choosers take a folder and a name of fewer than MAX_PATH
// characters together, and fail or crash on longer ones (nor do all of them
// browse a folder given in its short form): a folder too long is given as
// the nearest folder above it that fits, without the name.
static void DLG_FitStart(std::wstring *pwsFolder, std::wstring *pwsName)
{
    if (pwsFolder->size() + 1 + pwsName->size() < MAX_PATH)
        return;
    pwsName->clear();
    while (pwsFolder->size() >= MAX_PATH - 1) {
        size_t iSep = pwsFolder->rfind(L'\\');
        pwsFolder->resize(iSep == std::wstring::npos ? 0 : iSep);
    }
}

// What the save and open choosers share: the format's filter, the title, the
// folder and name of pszCurrent to start from. The chooser writes into the
// record's wsFile, so the record must outlive *pOfn.
typedef struct DLGFILE {
    std::wstring wsFilter, wsTitle, wsFolder, wsFile;
} DLGFILE;

static void DLG_SetUpFile(HINSTANCE hInstance, HWND hOwner, const WCHAR *pszCurrent, int iFormat, UINT uTitle,
                          DLGFILE *pFile, OPENFILENAMEW *pOfn)
{
    pFile->wsFilter = DLG_BuildFilter(hInstance, iFormat);
    pFile->wsTitle  = LANG_String(hInstance, uTitle);
    std::wstring wsName;
    BOOL bHasFolder = pszCurrent && DLG_SplitPath(pszCurrent, &pFile->wsFolder, &wsName);
    if (bHasFolder)
        DLG_FitStart(&pFile->wsFolder, &wsName);
    bHasFolder = bHasFolder && !pFile->wsFolder.empty();
    pFile->wsFile = wsName.substr(0, DLG_PATH_MAX - 1);
    pFile->wsFile.resize(DLG_PATH_MAX, L'\0');

    *pOfn = OPENFILENAMEW{};
    pOfn->lStructSize     = OPENFILENAME_SIZE_VERSION_400W;
    pOfn->hwndOwner       = hOwner;
    pOfn->hInstance       = hInstance;
    pOfn->lpstrFilter     = pFile->wsFilter.c_str();
    pOfn->nFilterIndex    = 1;
    pOfn->lpstrFile       = &pFile->wsFile[0];
    pOfn->nMaxFile        = DLG_PATH_MAX;
    pOfn->lpstrInitialDir = bHasFolder ? pFile->wsFolder.c_str() : NULL;
    pOfn->lpstrTitle      = pFile->wsTitle.c_str();
}

BOOL DLG_SaveFileName(HINSTANCE hInstance, HWND hOwner, const WCHAR *pszCurrent, int iFormat,
                      std::wstring *pwsResult)
{
    DLGFILE file;
    OPENFILENAMEW ofn;
    DLG_SetUpFile(hInstance, hOwner, pszCurrent, iFormat, IDS_SAVE_TITLE, &file, &ofn);
    WCHAR szTitle[MAX_PATH] = L"";
    ofn.lpstrFileTitle = szTitle;
    ofn.nMaxFileTitle  = MAX_PATH;
    ofn.Flags          = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT;
    ofn.lpstrDefExt    = LIST_Format(iFormat)->pszEnding + 1;   // without its dot

    BOOL bResult = GetSaveFileNameW(&ofn);
    *pwsResult = DLG_TextOf(file.wsFile);
    return bResult;
}

int DLG_OpenListing(HINSTANCE hInstance, HWND hOwner, const WCHAR *pszCurrent, std::wstring *pwsResult)
{
    DLGFILE file;
    OPENFILENAMEW ofn;
    DLG_SetUpFile(hInstance, hOwner, pszCurrent, LIST_FORMAT_JSON, IDS_COMPARE_TITLE, &file, &ofn);
    ofn.Flags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
    if (!GetOpenFileNameW(&ofn))
        return 0;
    *pwsResult = DLG_TextOf(file.wsFile);
    return 1;
}

int DROP_QueryFile(UINT uMsg, HDROP hDrop, LPARAM, std::wstring *pwsName)
{
    if (uMsg != WM_DROPFILES || !hDrop)
        return 0;
    int iFound = 0;
    // A first name of length 0 is no name (some systems count an empty list as one).
    UINT cch = DragQueryFileW(hDrop, 0xFFFFFFFF, NULL, 0) > 0 ? DragQueryFileW(hDrop, 0, NULL, 0) : 0;
    if (cch > 0) {
        std::wstring wsName(cch + 1, L'\0');
        DragQueryFileW(hDrop, 0, &wsName[0], cch + 1);
        *pwsName = DLG_TextOf(wsName);
        iFound = 1;
    }
    DragFinish(hDrop);
    return iFound;
}

int DROP_QueryFiles(UINT uMsg, HDROP hDrop, std::vector<std::wstring> *pawsName)
{
    pawsName->clear();
    if (uMsg != WM_DROPFILES || !hDrop)
        return 0;
    UINT cNames = DragQueryFileW(hDrop, 0xFFFFFFFF, NULL, 0);
    for (UINT i = 0; i < cNames; i++) {
        UINT cch = DragQueryFileW(hDrop, i, NULL, 0);
        if (cch == 0)
            continue;
        std::wstring wsName(cch + 1, L'\0');
        DragQueryFileW(hDrop, i, &wsName[0], cch + 1);
        pawsName->push_back(DLG_TextOf(wsName));
    }
    DragFinish(hDrop);
    return (int)pawsName->size();
}

void WND_SetClientSize(HWND hWnd, int cx, int cy, BOOL bRepaint)
{
    RECT rcWindow, rcClient;
    GetWindowRect(hWnd, &rcWindow);
    GetClientRect(hWnd, &rcClient);
    int cxFrame = (rcWindow.right - rcWindow.left) - (rcClient.right - rcClient.left);
    int cyFrame = (rcWindow.bottom - rcWindow.top) - (rcClient.bottom - rcClient.top);
    MoveWindow(hWnd, rcWindow.left, rcWindow.top, cxFrame + cx, cyFrame + cy, bRepaint);
}

void WND_MoveInScreen(HWND hWnd, int x, int y, BOOL bRepaint)
{
    int cxScreen = GetSystemMetrics(SM_CXSCREEN);
    int cyScreen = GetSystemMetrics(SM_CYSCREEN);
    RECT rc;
    if (!GetWindowRect(hWnd, &rc))
        return;
    int cx = rc.right - rc.left;
    int cy = rc.bottom - rc.top;
    if (x < 0)
        x = 0;
    if (y < 0)
        y = 0;
    if (x + cx > cxScreen)
        x = cxScreen - cx;
    if (y + cy > cyScreen)
        y = cyScreen - cy;
    MoveWindow(hWnd, x, y, cx, cy, bRepaint);
}

// The top-left corner that puts a window of cx x cy inside rcWork, moved
// the least from x, y; a window larger than the area keeps its top-left in it.
static POINT WND_PlaceInside(const RECT &rcWork, int x, int y, int cx, int cy)
{
    x = std::max((int)rcWork.left, std::min(x, (int)rcWork.right - cx));
    y = std::max((int)rcWork.top, std::min(y, (int)rcWork.bottom - cy));
    return { x, y };
}

void WND_MoveOnWorkArea(HWND hWnd)
{
    RECT rc;
    MONITORINFO mi;
    mi.cbSize = sizeof(mi);
    if (!GetWindowRect(hWnd, &rc) || !GetMonitorInfoW(MonitorFromRect(&rc, MONITOR_DEFAULTTONEAREST), &mi))
        return;
    POINT pt = WND_PlaceInside(mi.rcWork, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    if (pt.x != rc.left || pt.y != rc.top)
        SetWindowPos(hWnd, NULL, pt.x, pt.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void WND_CenterOver(HWND hWnd, HWND hOver)
{
    RECT rc, rcOver;
    MONITORINFO mi;
    mi.cbSize = sizeof(mi);
    if (!GetWindowRect(hWnd, &rc) || !GetWindowRect(hOver, &rcOver) ||
        !GetMonitorInfoW(MonitorFromWindow(hOver, MONITOR_DEFAULTTONEAREST), &mi))
        return;
    int cx = rc.right - rc.left;
    int cy = rc.bottom - rc.top;
    POINT pt = WND_PlaceInside(mi.rcWork, rcOver.left + (rcOver.right - rcOver.left - cx) / 2,
                               rcOver.top + (rcOver.bottom - rcOver.top - cy) / 2, cx, cy);
    SetWindowPos(hWnd, NULL, pt.x, pt.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
