// One listing run, and the state it shares with the interface thread.
#pragma once
#include <windows.h>

#define UM_COUNT (WM_USER + 1)   // wParam: signed count delta (engine) or running total (progress dialog)

typedef struct LISTOPTIONS {
    int  FileListMode;      // 0 tree, non-zero flat list of full paths
    int  FileView;
    int  DirView;
    int  FileInfo;
    int  DirInfo;
    int  VerInfo;
    int  Sort;
    int  FileSize;
    int  PatternOn;
    char PatternString[260];
    int  ArchiveMask;       // 1 LZH, 2 ZIP, 4 TAR
} LISTOPTIONS;

extern LISTOPTIONS   ListOptions;
extern char          szTargetPath[260];
extern char          szOutputPath[260];
extern volatile LONG bAbort;
extern HWND          hProgressDlg;      // where the engine posts UM_COUNT

// Writes the listing of pszPath into pszOutput and hands it to the default
// application. 1 when written and shown, 0 otherwise (after a message box).
int LIST_Run(HWND hOwner, const char *pszPath, const char *pszOutput);
