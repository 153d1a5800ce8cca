// The presenter of a run's result: what the user sees of a listing run, for
// the dialog (message boxes) and for kesranc (a line on standard error and
// an exit status), and the two things a listing written leads to: the
// clipboard and the hand-over to the default application.
#pragma once
#include <windows.h>
#include <string>
#include "engine/list.h"

enum { PRESENT_DIALOG, PRESENT_CONSOLE };

typedef struct PRESENTER {
    int  iMode;       // PRESENT_DIALOG: boxes owned by hOwner; PRESENT_CONSOLE: lines on standard error
    HWND hOwner;
    int  bHandOver;   // a listing written is handed to the default application
} PRESENTER;

// Shows what went wrong, if anything; for a listing written, puts it on the
// clipboard when the run asks (psListing: its bytes when it went to a
// stream; null: read back from the file) and hands it over. 1 when the
// listing was written and, when asked, handed over; else 0.
int PRESENT_Result(const PRESENTER *pPresenter, const LISTRUN *pRun, const LISTRESULT *pResult,
                   const std::string *psListing);

// Hands a listing written over, or says why it cannot be shown. 1 when the
// system took it.
int PRESENT_Show(const PRESENTER *pPresenter, const std::wstring &sFile);

// Opens the file with the default application of its type; where no
// application is associated with its ending, with Notepad (every listing is
// text). 1 when the system took it; 0 with the system's error.
int PRESENT_HandOver(const std::wstring &sFile);

// A path cut into lines of at most cchLine characters, after a backslash
// where one falls in the line, so that a message box fits the screen.
std::wstring PRESENT_WrapPath(const std::wstring &sPath, size_t cchLine);
