// The progress dialog (resource 104), centred over its owner: runs one
// listing on a worker thread, shows its count, the folder being read and
// the time since its start, and presents its result. Run it modally owned by the main dialog, with a
// PROGRESSJOB as the parameter; its result is 1 when the listing was written
// and shown, else 0. The dialog owns the run's sink and abort flag while it
// lives.
#pragma once
#include <windows.h>
#include "engine/list.h"

#define UM_COUNT (WM_USER + 1)   // wParam: a signed count delta (to this dialog) or the running total (to the main dialog)

typedef struct PROGRESSJOB {
    LISTRUN   *pRun;
    LISTRESULT Result;      // what the run did, once the dialog has ended
    int        bNoHandOver; // the listing written is not handed to the default application
} PROGRESSJOB;

INT_PTR CALLBACK ProgressDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

extern HWND hProgressDlg;   // the progress dialog of the running listing
