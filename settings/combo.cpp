#include "settings/pathlist.h"
#include "ui/shell.h"

// The path box of the main dialog.
#define COMBO_ID 1000

static LRESULT COMBO_Send(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    return SendDlgItemMessageA(hMainDlg, COMBO_ID, uMsg, wParam, lParam);
}

int COMBO_AddString(const char *pszText)
{
    return (int)COMBO_Send(CB_ADDSTRING, 0, (LPARAM)pszText);
}

int COMBO_InsertString(const char *pszText, int iIndex)
{
    return (int)COMBO_Send(CB_INSERTSTRING, (WPARAM)iIndex, (LPARAM)pszText);
}

int COMBO_DeleteString(int iIndex)
{
    return (int)COMBO_Send(CB_DELETESTRING, (WPARAM)iIndex, 0);
}

int COMBO_GetCount(void)
{
    return (int)COMBO_Send(CB_GETCOUNT, 0, 0);
}

int COMBO_GetLBTextLen(int iIndex)
{
    return (int)COMBO_Send(CB_GETLBTEXTLEN, (WPARAM)iIndex, 0);
}

// CB_GETLBTEXT knows no buffer size: the length is checked first, and a text
// that does not fit leaves the buffer empty.
int COMBO_GetLBText(int iIndex, char *pszBuf, int cbBuf)
{
    if (cbBuf <= 0)
        return -1;
    ZeroMemory(pszBuf, cbBuf);
    int iLen = COMBO_GetLBTextLen(iIndex);
    if (iLen == CB_ERR || iLen > cbBuf - 1)
        return -1;
    return (int)COMBO_Send(CB_GETLBTEXT, (WPARAM)iIndex, (LPARAM)pszBuf);
}
