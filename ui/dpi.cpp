/*
 * Lets a dialog do its own scaling when its DPI changes: the system's handling is switched off,
 * the DPI is read, and font and controls are scaled from the old value to the new. The two scaling
 * functions work from the present state, so each change must be applied once, with iOld the DPI
 * now in effect.
 */
#include "ui/dpi.h"

typedef BOOL(WINAPI *PFNSETDIALOGDPICHANGEBEHAVIOR)(HWND, DIALOG_DPI_CHANGE_BEHAVIORS, DIALOG_DPI_CHANGE_BEHAVIORS);
typedef UINT(WINAPI *PFNGETDPIFORWINDOW)(HWND);

// Both are of Windows 10 (1607 and 1703): looked up, not imported.
void DPI_TakeOver(HWND hDlg)
{
    PFNSETDIALOGDPICHANGEBEHAVIOR pfn = (PFNSETDIALOGDPICHANGEBEHAVIOR)(void *)GetProcAddress(
        GetModuleHandleW(L"user32.dll"), "SetDialogDpiChangeBehavior");
    if (pfn)
        pfn(hDlg, DDC_DISABLE_ALL, DDC_DISABLE_ALL);
}

int DPI_Of(HWND hDlg)
{
    PFNGETDPIFORWINDOW pfn =
        (PFNGETDPIFORWINDOW)(void *)GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow");
    if (pfn) {
        UINT uDpi = pfn(hDlg);
        if (uDpi)
            return (int)uDpi;
    }
    // Reached where GetDpiForWindow is missing or gives 0.
    HDC hdc = GetDC(hDlg);
    int iDpi = GetDeviceCaps(hdc, LOGPIXELSY);
    ReleaseDC(hDlg, hdc);
    return iDpi;
}

// Returns the font replaced, for the caller to release, or NULL when that was the dialog's own or
// when scaling failed; *phFont changes only on success.
HFONT DPI_ScaleFont(HWND hDlg, int iOld, int iNew, HFONT *phFont)
{
    LOGFONTW lf;
    // The dialog keeps the font it was made with as its own.
    HFONT hNow = *phFont ? *phFont : (HFONT)SendMessageW(hDlg, WM_GETFONT, 0, 0);
    if (!GetObjectW(hNow, sizeof(lf), &lf))
        return NULL;
    // The sign survives: -12 from 96 to 144 DPI becomes -18.
    lf.lfHeight = MulDiv(lf.lfHeight, iNew, iOld);
    HFONT hFont = CreateFontIndirectW(&lf);
    if (!hFont)
        return NULL;
    SendMessageW(hDlg, WM_SETFONT, (WPARAM)hFont, FALSE);
    for (HWND hItem = GetWindow(hDlg, GW_CHILD); hItem; hItem = GetWindow(hItem, GW_HWNDNEXT))
        SendMessageW(hItem, WM_SETFONT, (WPARAM)hFont, TRUE);
    HFONT hPrevious = *phFont;
    *phFont = hFont;
    return hPrevious;
}

void DPI_ScaleControls(HWND hDlg, int iOld, int iNew)
{
    for (HWND hItem = GetWindow(hDlg, GW_CHILD); hItem; hItem = GetWindow(hItem, GW_HWNDNEXT)) {
        RECT rc;
        GetWindowRect(hItem, &rc);
        // A combo box's height is that of its list open.
        WCHAR szClass[16] = L"";
        GetClassNameW(hItem, szClass, ARRAYSIZE(szClass));
        // GetWindowRect gives the closed height, but SetWindowPos takes the open one; without this
        // the list would shrink to nothing.
        if (lstrcmpiW(szClass, L"ComboBox") == 0) {
            RECT rcOpen;
            if (SendMessageW(hItem, CB_GETDROPPEDCONTROLRECT, 0, (LPARAM)&rcOpen))
                rc.bottom = rc.top + (rcOpen.bottom - rcOpen.top);
        }
        MapWindowPoints(NULL, hDlg, (POINT *)&rc, 2);
        // MulDiv rounds to nearest: from 96 to 144, a width of 75 becomes 113.
        SetWindowPos(hItem, NULL, MulDiv(rc.left, iNew, iOld), MulDiv(rc.top, iNew, iOld),
                     MulDiv(rc.right - rc.left, iNew, iOld), MulDiv(rc.bottom - rc.top, iNew, iOld),
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
}
