// Where the main dialog was left and whether it was expanded, kept in
// section "Extra" between starts. A first start has neither: the system
// places the dialog, collapsed.
#pragma once
#include <windows.h>
#include <string>

typedef struct WINSTATE {
    int bPlaced;     // x and y hold where the dialog was left; 0: where the system puts it
    int x, y;        // its top-left corner on the screen
    int bExpanded;
} WINSTATE;

// The keys into *pState; a position counts only when both of its keys are
// whole numbers, and anything but 1 is collapsed.
void WINSTATE_Load(WINSTATE *pState);
// The position while bPlaced, Expanded while it is 1; a key of a default
// value is removed.
void WINSTATE_Save(const WINSTATE *pState);

// The folders the choosers open in when the dialog names none: that of the
// output last chosen and that of the stored listing last chosen. Empty: none
// kept.
typedef struct WINFOLDERS {
    std::wstring sOutput;
    std::wstring sListing;
} WINFOLDERS;

// Keys OutputFolder and ListingFolder, of any characters and length.
void WINSTATE_LoadFolders(WINFOLDERS *pFolders);
// An empty folder's key is removed.
void WINSTATE_SaveFolders(const WINFOLDERS *pFolders);
