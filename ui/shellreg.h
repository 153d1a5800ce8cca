// The program in Explorer, for the user alone and reversibly: a verb on the
// menus of folders, drives and a folder's background (keys under
// HKCU\Software\Classes, nothing machine-wide), and a shortcut in the
// user's Send To folder.
#pragma once
#include <windows.h>
#include <string>

// The full path of this program's file.
std::wstring SHREG_ProgramPath(void);

// 1 when every verb's command and the shortcut name sExe (letter case aside).
int SHREG_IsRegistered(const std::wstring &sExe);

// The verbs and the shortcut, pointed at sExe, with sText as the menu's text
// and the shortcut's name; whatever was there before is replaced. 1 when all
// were written.
int SHREG_Register(const std::wstring &sExe, const std::wstring &sText);

// The verbs removed, with the keys they needed that hold nothing else, and
// the shortcut. 1 when nothing of them is left.
int SHREG_Unregister(void);

// The shortcut's path in the user's Send To folder; empty when the folder is unknown.
std::wstring SHREG_SendToPath(void);
