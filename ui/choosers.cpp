#include "ui/choosers.h"
#include <shlobj.h>
#include <commdlg.h>

#define DLG_CODEPAGE 932

static const char szBrowseTitle[] = "ディレクトリを選択してください";
static const char szSaveTitle[]   = "保存ファイル名を指定してください";

static const struct {
    char szDescription[16];
    char szPattern[16];
} aSaveFilter[] = {
    { "*.txt", "*.txt" },
    { "*.*",   "*.*" },
};

int DLG_BrowseFolder(HINSTANCE, HWND hOwner, const char *pszPath, char *pszResult)
{
    char szDisplayName[MAX_PATH] = "";
    BROWSEINFOA bi = {};
    bi.hwndOwner      = hOwner;
    bi.pszDisplayName = szDisplayName;
    bi.lpszTitle      = szBrowseTitle;
    bi.ulFlags        = BIF_RETURNONLYFSDIRS;
    bi.lpfn           = DLG_BrowseCallback;
    bi.lParam         = (LPARAM)pszPath;

    LPITEMIDLIST pidl = SHBrowseForFolderA(&bi);
    if (!pidl)
        return 0;
    char szPath[MAX_PATH] = "";
    int iChosen = SHGetPathFromIDListA(pidl, szPath) ? 1 : 0;
    CoTaskMemFree(pidl);
    if (iChosen)
        lstrcpynA(pszResult, szPath, MAX_PATH);
    return iChosen;
}

int CALLBACK DLG_BrowseCallback(HWND hWnd, UINT uMsg, LPARAM, LPARAM lpData)
{
    if (uMsg == BFFM_INITIALIZED)
        SendMessageA(hWnd, BFFM_SETSELECTIONA, TRUE, lpData);
    return 0;
}

static int DLG_AppendWithZero(char *pszFilter, int iPos, const char *psz)
{
    int cb = lstrlenA(psz) + 1;
    CopyMemory(pszFilter + iPos, psz, cb);
    return iPos + cb;
}

// Each description and pattern with its zero byte, then one more zero byte.
// pszFilter holds sizeof aSaveFilter + 1 bytes, which every entry fits.
static void DLG_BuildFilter(char *pszFilter)
{
    int iPos = 0;
    for (const auto &f : aSaveFilter) {
        iPos = DLG_AppendWithZero(pszFilter, iPos, f.szDescription);
        iPos = DLG_AppendWithZero(pszFilter, iPos, f.szPattern);
    }
    pszFilter[iPos] = '\0';
}

// The last ch in a code-page-932 text, never the second byte of a double-byte character.
static char *DLG_FindLast(char *psz, char ch)
{
    char *pLast = NULL;
    while (*psz) {
        if (*psz == ch)
            pLast = psz;
        if (IsDBCSLeadByteEx(DLG_CODEPAGE, (BYTE)*psz) && psz[1])
            psz++;
        psz++;
    }
    return pLast;
}

// Splits a copy of pszPath at its last backslash or, failing that, its last
// slash: the folder stays in pszFolder, the name goes to pszName. FALSE when
// there is no separator.
static BOOL DLG_SplitPath(const char *pszPath, char *pszFolder, char *pszName)
{
    lstrcpynA(pszFolder, pszPath, MAX_PATH);
    char *pSep = DLG_FindLast(pszFolder, '\\');
    if (!pSep)
        pSep = DLG_FindLast(pszFolder, '/');
    if (!pSep)
        return FALSE;
    *pSep = '\0';
    lstrcpynA(pszName, pSep + 1, MAX_PATH);
    return TRUE;
}

BOOL DLG_SaveFileName(HINSTANCE hInstance, HWND hOwner, const char *pszCurrent, char *pszResult)
{
    char szFilter[sizeof aSaveFilter + 1];
    char szFile[MAX_PATH] = "";
    char szTitle[MAX_PATH] = "";
    char szFolder[MAX_PATH] = "";
    BOOL bHasFolder = FALSE;

    DLG_BuildFilter(szFilter);
    if (pszCurrent)
        bHasFolder = DLG_SplitPath(pszCurrent, szFolder, szFile);

    OPENFILENAMEA ofn = {};
    ofn.lStructSize     = OPENFILENAME_SIZE_VERSION_400A;
    ofn.hwndOwner       = hOwner;
    ofn.hInstance       = hInstance;
    ofn.lpstrFilter     = szFilter;
    ofn.nFilterIndex    = 1;
    ofn.lpstrFile       = szFile;
    ofn.nMaxFile        = sizeof szFile;
    ofn.lpstrFileTitle  = szTitle;
    ofn.nMaxFileTitle   = sizeof szTitle;
    ofn.lpstrInitialDir = bHasFolder ? szFolder : NULL;
    ofn.lpstrTitle      = szSaveTitle;
    ofn.Flags           = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    ofn.lpstrDefExt     = "txt";

    BOOL bResult = GetSaveFileNameA(&ofn);
    lstrcpynA(pszResult, szFile, MAX_PATH);
    return bResult;
}

int DROP_QueryFile(UINT uMsg, HDROP hDrop, LPARAM, char *pszBuf)
{
    if (uMsg != WM_DROPFILES || !hDrop)
        return 0;
    int iFound = 0;
    // A first name of length 0 is no name (some systems count an empty list as one).
    if (DragQueryFileA(hDrop, 0xFFFFFFFF, NULL, 0) > 0 && DragQueryFileA(hDrop, 0, NULL, 0) > 0) {
        DragQueryFileA(hDrop, 0, pszBuf, MAX_PATH);
        iFound = 1;
    }
    DragFinish(hDrop);
    return iFound;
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
