// The options dialog (resource 105): the listing options beyond the main
// dialog's (depth, exclude list, order, folders first, totals, hidden
// entries, clipboard), modal over the main dialog.
#pragma once
#include <windows.h>
#include "engine/list_options.h"

// Shows *pExtra's options; on OK they go back into *pExtra (its format
// untouched). 1 for OK, 0 for Cancel, -1 when the dialog could not be made.
INT_PTR OPTDLG_Run(HINSTANCE hInstance, HWND hOwner, LISTEXTRA *pExtra);
