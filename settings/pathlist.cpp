#include "settings/pathlist.h"
#include "settings/ini.h"
#include "engine/sys.h"
#include "ui/shell.h"

static const char szNumKey[]     = "Num";
static const char szPathFormat[] = "PATH%d";

static void PATHLIST_Report(const char *pszText)
{
    SYS_MessageBox(hMainDlg, pszText, NULL, MB_OK);
}

static bool PATHLIST_Refused(int iResult)
{
    return iResult == CB_ERR || iResult == CB_ERRSPACE;
}

// Removes the first item equal to the path, ignoring case.
static void PATHLIST_RemoveFirstCopy(const char *pszPath)
{
    int n = COMBO_GetCount();
    for (int i = 0; i < n; i++) {
        char szItem[260];
        COMBO_GetLBText(i, szItem, sizeof szItem);
        if (lstrcmpiA(szItem, pszPath) == 0) {
            COMBO_DeleteString(i);
            return;
        }
    }
}

// Drops the oldest items until there is room for one more below the limit.
static void PATHLIST_MakeRoom(void)
{
    int n;
    while ((n = COMBO_GetCount()) >= PATHLIST_MAX) {
        if (COMBO_DeleteString(n - 1) == CB_ERR)
            return;
    }
}

void PATHLIST_Add(const char *pszPath)
{
    PATHLIST_RemoveFirstCopy(pszPath);
    PATHLIST_MakeRoom();
    if (PATHLIST_Refused(COMBO_InsertString(pszPath, 0)))
        PATHLIST_Report("COMBO_InsertString");
}

void PATHLIST_Save(void)
{
    INI_WritePathListInt(szNumKey, 0);
    for (int i = 0; i < PATHLIST_MAX; i++)
        INI_WritePathListStringF(szPathFormat, i, "");

    int n = COMBO_GetCount();
    if (n < 0)
        n = 0;
    INI_WritePathListInt(szNumKey, n);
    for (int i = 0; i < n; i++) {
        char szItem[260];
        COMBO_GetLBText(i, szItem, sizeof szItem);
        INI_WritePathListStringF(szPathFormat, i, szItem);
    }
}

void PATHLIST_Load(void)
{
    int iNum = INI_GetPathListInt(szNumKey);
    for (int i = 0; i < iNum; i++) {
        char szPath[260];
        INI_GetPathListStringF(szPathFormat, i, szPath, sizeof szPath);
        if (szPath[0] != '\0') {
            if (PATHLIST_Refused(COMBO_AddString(szPath)))
                PATHLIST_Report("COMBO_AddString");
            continue;
        }
        PATHLIST_Report("INI登録内容不正！？");
        // Every save writes the first PATHLIST_MAX keys; a gap beyond them means
        // Num outruns the file, which must not cost one box per missing index.
        if (i >= PATHLIST_MAX)
            return;
    }
}
