// A dialog moved to a monitor of another DPI (WM_DPICHANGED): the program
// scales its dialogs itself, the same way on every system, in place of the
// dialog manager's own scaling where the system has one.
#pragma once
#include <windows.h>

// Leaves the scaling of hDlg to the program; called once at its start.
void DPI_TakeOver(HWND hDlg);
// The dialog's font at iNew DPI, made from its font now at iOld (*phFont,
// or the dialog's own while that is null), given to the dialog and every
// control and kept in *phFont. Returns the one before to be deleted (null
// for the dialog's own); the caller deletes the last at the end.
HFONT DPI_ScaleFont(HWND hDlg, int iOld, int iNew, HFONT *phFont);
// Each control's place and size times iNew / iOld.
void DPI_ScaleControls(HWND hDlg, int iOld, int iNew);
// The pixels per inch of the dialog's display now.
int DPI_Of(HWND hDlg);
