// The path history: the item list of control 1000 of hMainDlg, kept in
// section "PathList" of the settings file.
#pragma once

#define PATHLIST_MAX 9

void PATHLIST_Add(const char *pszPath);
void PATHLIST_Save(void);
void PATHLIST_Load(void);

int COMBO_AddString(const char *pszText);
int COMBO_InsertString(const char *pszText, int iIndex);
int COMBO_DeleteString(int iIndex);
int COMBO_GetCount(void);
int COMBO_GetLBTextLen(int iIndex);
int COMBO_GetLBText(int iIndex, char *pszBuf, int cbBuf);
