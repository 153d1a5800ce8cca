// Where the main dialog was left and whether it was expanded, kept in
// section "Extra" between starts. A first start has neither: the system
// places the dialog, collapsed.
#pragma once
#include <windows.h>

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
