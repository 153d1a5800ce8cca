// The path history as the main dialog shows it: the item list of its path box
// (IDC_PATH of hDlg), the most recent path on top. The settings file keeps it
// as values (settings/pathlist.h); this module moves them in and out of the box.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

// Puts a path that has just been listed on top: its first copy (ignoring
// case) goes, the oldest items go until PATHLIST_MAX - 1 are left.
void PATHLIST_Add(HWND hDlg, const std::wstring &wsPath);
// Appends loaded entries; an empty one (missing in the file) is reported
// instead, as is an entry that the box refuses.
void PATHLIST_Show(HWND hDlg, const std::vector<std::wstring> &awsPath);
// The items, top first.
std::vector<std::wstring> PATHLIST_Items(HWND hDlg);
