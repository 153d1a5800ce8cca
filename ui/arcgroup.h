// The main dialog's archive group: a check box for every row of the archive
// registry, with its label from the string table, and the note below them.
#pragma once
#include <windows.h>

// Makes the boxes and the note in the group's frame, after it in the Tab
// order, each label with an Alt letter no other control of the dialog has.
// Where the rows need more room than the frame has, the frame grows and the
// controls below it in its column move down: returns the pixels added to the
// dialog's height, 0 when the rows fit.
int ARCGRP_Make(HWND hDlg);
// The box of the registry's row iRow.
int ARCGRP_BoxId(int iRow);
// The ArchiveMask of the boxes checked.
int ARCGRP_Mask(HWND hDlg);
