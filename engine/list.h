// One listing run: a record that the dialog or kesranc fills and hands to the
// worker, which hands it down to the walk. Nothing of a run lives elsewhere,
// so two runs could go side by side.
#pragma once
#include <windows.h>
#include <string>
#include "engine/options.h"

#define UM_COUNT (WM_USER + 1)   // wParam: signed count delta (engine) or running total (progress dialog)

// How often the dialog and kesranc are sent the running count: each post is
// a server call, and the eye needs no more.
#define LIST_COUNT_INTERVAL_MS 50

typedef struct LISTRUN {
    LISTOPTIONS   Options;
    LISTEXTRA     Extra;
    std::wstring  sPath;        // the directory (or archive) to list, as typed
    std::wstring  sOutput;      // the listing file
    HWND          hOwner;       // owner of the run's message boxes
    HWND          hCountWnd;    // receives UM_COUNT deltas; null: no counts are posted
    volatile LONG bAbort;       // set from any thread to stop the walk
    int           iThreads;     // directories read at once: 1 one after another, 0 what suits the machine
    DWORD         dwAheadBudget;  // entries read ahead that may wait to be written; 0: the default
    DWORD         dwCountMs;    // least time between count posts; 0: every change is posted as it comes
} LISTRUN;

// The file ending of a format's listing (".txt", ".md", ".html", ".json"),
// which the default output file takes so that the default application fits.
const WCHAR *LIST_FormatEnding(int iFormat);

// A run with the default options, no path and no windows, one directory
// read at a time and every count change posted.
void LIST_InitRun(LISTRUN *pRun);

// Writes the listing of pRun->sPath into pRun->sOutput and hands it to the
// default application. 1 when written and shown, 0 otherwise (after a
// message box for what the user can act on).
int LIST_Run(LISTRUN *pRun);

// Runs LIST_Run(pRun) on a new thread whose exit code is its result, and
// posts uDoneMsg to hNotify as the thread's last act (none when hNotify is
// null). The thread's handle, to be closed by the caller; null when no
// thread could be started. pRun must outlive the thread.
HANDLE LIST_StartWorker(LISTRUN *pRun, HWND hNotify, UINT uDoneMsg);
