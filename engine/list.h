// One listing run: a record that the dialog or kesranc fills and hands to the
// worker, which hands it down to the walk, and a result record that comes
// back. The run presents nothing and changes nothing of the process: what
// the user sees is made of the result by its caller.
#pragma once
#include <windows.h>
#include <string>
#include <vector>
#include "engine/list_options.h"

// The least time between count reports that suits a window: each post is a
// server call, and the eye needs no more.
#define LIST_COUNT_INTERVAL_MS 50

// Where a run's progress goes, called on the run's thread: signed deltas of
// the entry count, and the folder whose entries the walk reads or lists now
// (as the listing shows it, with its backslash; an archive named as the
// path, its full path), told each time the walk enters one or comes back to it;
// with the hash column, the files hashed so far and the bytes read for them.
// A null function takes none.
typedef struct LISTSINK {
    void *pCtx;
    void (*pfnCount)(void *pCtx, LONG lDelta);
    void (*pfnFolder)(void *pCtx, const std::wstring &sFolder);
    void (*pfnHashed)(void *pCtx, ULONGLONG qwFiles, ULONGLONG qwBytes);
} LISTSINK;

typedef struct LISTRUN {
    LISTOPTIONS   Options;
    LISTEXTRA     Extra;
    std::wstring  sPath;        // the directory (or archive) to list, as typed
    std::vector<std::wstring> asMorePaths;  // roots listed after sPath, each in turn, into the same listing
    std::wstring  sOutput;      // the listing file; ignored while hOutput is set
    std::wstring  sBaseDir;     // what a relative path is taken against; empty: the current directory
    HANDLE        hOutput;      // an open stream to write to instead of a file (kesranc's output); null: none
    std::string  *psCopy;       // non-null: the listing's bytes are also kept here (the clipboard's, from a stream)
    LISTSINK      Counts;
    volatile LONG bAbort;       // set from any thread to stop the walk; the run sets it too when it cannot go on
    int           iThreads;     // directories read at once: 1 one after another, 0 what suits the machine
    DWORD         dwAheadBudget;  // entries read ahead that may wait to be written; 0: the default
    DWORD         dwCountMs;    // least time between count reports; 0: every change is reported as it comes
    ULONGLONG     qwNestedBytes;  // bytes decoded for archives inside archives, over every root of the listing
    std::wstring  sPageDir;     // writing to a stream: the folder relative links start from; empty: the current one
} LISTRUN;

// How a run ended.
enum { LIST_LISTED, LIST_ABORTED, LIST_FAILED };

// What failed; the system's error code tells the cause (a folder missing, a
// file locked, a disk full).
enum {
    LIST_FAIL_NONE,
    LIST_FAIL_NO_PATH,             // the path is empty
    LIST_FAIL_ROOT_MISSING,        // the root does not exist
    LIST_FAIL_ROOT_NOT_LISTABLE,   // a file, but no archive of a type the run lists
    LIST_FAIL_ROOT_UNREADABLE,     // a folder whose entries cannot be read
    LIST_FAIL_OUTPUT_OPEN,         // the listing file cannot be opened for writing
    LIST_FAIL_OUTPUT_WRITE,        // writing the listing failed (disk full, a closed pipe)
    LIST_FAIL_OUTPUT_REPLACE,      // the finished listing could not take the output's place
    LIST_FAIL_OUT_OF_MEMORY,
};

typedef struct LISTRESULT {
    int          iStatus;     // LIST_LISTED, LIST_ABORTED, LIST_FAILED
    int          iFailure;    // LIST_FAIL_*
    DWORD        dwError;     // the system's error code of the failure; 0 when it has none
    std::wstring sConcerned;  // the path the failure concerns
    std::wstring sRoot;       // the path as listed: as typed, one pair of quotes removed; several
                              // roots each so, ";" between
    std::wstring sOutput;     // the listing file as written, a full path; empty for a stream
    LONGLONG     llCount;     // the sum of the counts reported
} LISTRESULT;

// A run with the default options, no path, no output and no sink, one
// directory read at a time and every count change reported.
void LIST_InitRun(LISTRUN *pRun);

// The path as the run takes it: one pair of double quotes around it removed.
std::wstring LIST_RootPath(const std::wstring &sTyped);

// The roots that a text typed or dropped names, ";" between them. A name may
// hold ";" itself: each root is the longest run of the pieces between ";"
// that, with its ";", names an existing path (taken against sBaseDir as the
// run takes it); a piece that begins no such run is a root alone (which the
// run then reports missing). Blanks around a piece and one pair of quotes
// are no part of it; empty pieces name nothing. The whole text when it
// names a path itself or holds no ";".
std::vector<std::wstring> LIST_SplitRoots(const std::wstring &sTyped, const std::wstring &sBaseDir);

// Writes the listing of pRun->sPath, then of each of pRun->asMorePaths, into
// pRun->sOutput (or pRun->hOutput); a snapshot with Extra.bAppend adds each
// root to the file as a catalog (engine/snap_catalog.h). Every root is checked before anything
// is written, and the first that cannot be listed fails the run.
// A file is written beside the output and takes its place only when the run
// succeeded, so that an aborted or failed run leaves the previous listing
// as it was. The result's status.
int LIST_Run(LISTRUN *pRun, LISTRESULT *pResult);

// Sets the result to the failure, with the system's error and the path it
// concerns; LIST_FAILED.
int LIST_Fail(LISTRESULT *pResult, int iFailure, DWORD dwError, const std::wstring &sConcerned);

// Writes bytes made whole before (a comparison's differences) to the file
// sOutput as a listing is written: beside it, taking its place only once
// all of them are there. 1 when written; else the result says why, and the
// file is as it was.
int LIST_WriteFile(const std::wstring &sOutput, const std::string &sBytes, LISTRESULT *pResult);

// Runs LIST_Run(pRun, pResult) on a new thread whose exit code is the
// status, and posts uDoneMsg to hNotify as the thread's last act (none when
// hNotify is null). The thread's handle, to be closed by the caller; null
// when no thread could be started. pRun and pResult must outlive the thread.
HANDLE LIST_StartWorker(LISTRUN *pRun, LISTRESULT *pResult, HWND hNotify, UINT uDoneMsg);
