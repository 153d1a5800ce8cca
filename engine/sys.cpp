#include "engine/sys.h"

static PFN_SYS_MESSAGEBOX     pfnMessageBoxHook;
static PFN_SYS_SHELLEXECUTEEX pfnShellExecuteHook;

int SYS_MessageBox(HWND hWnd, const char *pszText, const char *pszCaption, UINT uType)
{
    PFN_SYS_MESSAGEBOX pfn = pfnMessageBoxHook;
    if (pfn)
        return pfn(hWnd, pszText, pszCaption, uType);
    return MessageBoxA(hWnd, pszText, pszCaption, uType);
}

BOOL SYS_ShellExecuteEx(SHELLEXECUTEINFOA *pInfo)
{
    PFN_SYS_SHELLEXECUTEEX pfn = pfnShellExecuteHook;
    if (pfn)
        return pfn(pInfo);
    return ShellExecuteExA(pInfo);
}

void SYS_SetMessageBoxHook(PFN_SYS_MESSAGEBOX pfn)
{
    pfnMessageBoxHook = pfn;
}

void SYS_SetShellExecuteHook(PFN_SYS_SHELLEXECUTEEX pfn)
{
    pfnShellExecuteHook = pfn;
}
