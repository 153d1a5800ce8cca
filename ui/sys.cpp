#include "ui/sys.h"
#include "engine/text.h"

static PFN_SYS_MESSAGEBOX     pfnMessageBoxHook;
static PFN_SYS_SHELLEXECUTEEX pfnShellExecuteHook;

int SYS_MessageBoxW(HWND hWnd, const WCHAR *pszText, const WCHAR *pszCaption, UINT uType)
{
    PFN_SYS_MESSAGEBOX pfn = pfnMessageBoxHook;
    if (pfn)
        return pfn(hWnd, pszText, pszCaption, uType);
    return MessageBoxW(hWnd, pszText, pszCaption, uType);
}

int SYS_MessageBox(HWND hWnd, const char *pszText, const char *pszCaption, UINT uType)
{
    std::wstring wsText = TEXT_FromCp932(pszText);
    std::wstring wsCaption = pszCaption ? TEXT_FromCp932(pszCaption) : std::wstring();
    return SYS_MessageBoxW(hWnd, wsText.c_str(), pszCaption ? wsCaption.c_str() : NULL, uType);
}

BOOL SYS_ShellExecuteEx(SHELLEXECUTEINFOW *pInfo)
{
    PFN_SYS_SHELLEXECUTEEX pfn = pfnShellExecuteHook;
    if (pfn)
        return pfn(pInfo);
    return ShellExecuteExW(pInfo);
}

void SYS_SetMessageBoxHook(PFN_SYS_MESSAGEBOX pfn)
{
    pfnMessageBoxHook = pfn;
}

void SYS_SetShellExecuteHook(PFN_SYS_SHELLEXECUTEEX pfn)
{
    pfnShellExecuteHook = pfn;
}
