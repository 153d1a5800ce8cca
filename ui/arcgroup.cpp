/*
 * Creates the archive check boxes and their note at run time, one box per registry row, and reads
 * the checked ones back as a bit mask. Making and reading share one row-to-id mapping, so both
 * must go through it. Places are worked out in dialog units and become pixels only when a control
 * is made or the frame is compared.
 */
#include "ui/arcgroup.h"
#include "ui/lang.h"
#include "ui/mnemonic.h"
#include "ui/resource.h"
#include "archive/arcreg.h"
#include <string.h>
#include <string>

// In dialog units: the first three rows, the dialog's own boxes, one to a
// line; the others two to a line below them; then the note.
#define ARCGRP_LEFT      290
#define ARCGRP_TOP       14
#define ARCGRP_LINE      10
#define ARCGRP_WIDE      88
#define ARCGRP_HALF      44
#define ARCGRP_OWN_BOXES 3
#define ARCGRP_FOOT      1     // below the note, inside the frame

static const int aiOwnBox[ARCGRP_OWN_BOXES] = { IDC_LZH, IDC_ZIP, IDC_TAR };

// Row 2 gives IDC_TAR and row 3 gives IDC_ARCTYPE_FIRST + 3: the offset is the registry row
// itself, not a count from the first added box.
int ARCGRP_BoxId(int iRow)
{
    return iRow < ARCGRP_OWN_BOXES ? aiOwnBox[iRow] : IDC_ARCTYPE_FIRST + iRow;
}

int ARCGRP_Mask(HWND hDlg)
{
    int iMask = 0;
    // The bit comes from the registry entry, so the mask does not depend on the order of the rows.
    for (int i = 0; i < ARCREG_TypeCount; i++)
        if (IsDlgButtonChecked(hDlg, ARCGRP_BoxId(i)) == BST_CHECKED)
            iMask |= ARCREG_Bit(&ARCREG_Types[i]);
    return iMask;
}

// Right and bottom first hold width and height and become edges at the end. Row 4 has k = 1: left
// 290 + 44 = 334, top 14 + 3 * 10 = 44, right 376, bottom 54.
static RECT ARCGRP_BoxPlace(int iRow)
{
    RECT rc;
    if (iRow < ARCGRP_OWN_BOXES) {
        rc = { ARCGRP_LEFT, ARCGRP_TOP + iRow * ARCGRP_LINE, ARCGRP_WIDE, ARCGRP_LINE };
    } else {
        int k = iRow - ARCGRP_OWN_BOXES;
        rc = { ARCGRP_LEFT + (k % 2) * ARCGRP_HALF, ARCGRP_TOP + (ARCGRP_OWN_BOXES + k / 2) * ARCGRP_LINE,
               ARCGRP_HALF - 2, ARCGRP_LINE };
    }
    rc.right += rc.left;
    rc.bottom += rc.top;
    return rc;
}

static HWND ARCGRP_Make(HWND hDlg, HWND hAfter, const WCHAR *pszClass, const std::wstring &ws, DWORD dwStyle,
                        int iId, RECT rc)
{
    MapDialogRect(hDlg, &rc);
    HWND hWnd = CreateWindowExW(0, pszClass, ws.c_str(), WS_CHILD | WS_VISIBLE | dwStyle, rc.left, rc.top,
                                rc.right - rc.left, rc.bottom - rc.top, hDlg, (HMENU)(INT_PTR)iId,
                                (HINSTANCE)GetWindowLongPtrW(hDlg, GWLP_HINSTANCE), NULL);
    // A control that could not be made is passed over: the next one still follows hAfter in the
    // Tab order.
    if (!hWnd)
        return hAfter;
    // Only controls from the dialog template get the dialog's font by themselves.
    SendMessageW(hWnd, WM_SETFONT, SendMessageW(hDlg, WM_GETFONT, 0, 0), FALSE);
    SetWindowPos(hWnd, hAfter, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return hWnd;
}

static RECT ARCGRP_Rect(HWND hDlg, HWND hItem)
{
    RECT rc;
    GetWindowRect(hItem, &rc);
    MapWindowPoints(NULL, hDlg, (POINT *)&rc, 2);
    return rc;
}

int ARCGRP_Make(HWND hDlg)
{
    HINSTANCE hInstance = (HINSTANCE)GetWindowLongPtrW(hDlg, GWLP_HINSTANCE);
    HWND hFrame = GetDlgItem(hDlg, IDC_ARCHIVEGROUP);
    std::wstring wsTaken = MNEM_Taken(hDlg);
    HWND hPrevious = hFrame;
    for (int i = 0; i < ARCREG_TypeCount; i++) {
        const char *pszName = ARCREG_Types[i].pszName;
        std::wstring wsLabel = LANG_String(hInstance, IDS_ARCTYPE_FIRST + i);
        if (wsLabel.empty())
            wsLabel.assign(pszName, pszName + strlen(pszName));
        wsLabel = MNEM_Assign(wsLabel, pszName, &wsTaken);
        hPrevious = ARCGRP_Make(hDlg, hPrevious, L"Button", wsLabel, BS_AUTOCHECKBOX | WS_TABSTOP | (i == 0 ? WS_GROUP : 0),
                                ARCGRP_BoxId(i), ARCGRP_BoxPlace(i));
    }
    // The + 1 gives an odd last box its own line: 8 rows take 3 + (5 + 1) / 2 = 6 lines, so the
    // note starts at 14 + 60 = 74.
    int cLines = ARCGRP_OWN_BOXES + (ARCREG_TypeCount - ARCGRP_OWN_BOXES + 1) / 2;
    RECT rcNote = { ARCGRP_LEFT, ARCGRP_TOP + cLines * ARCGRP_LINE, ARCGRP_LEFT + ARCGRP_WIDE,
                    ARCGRP_TOP + (cLines + 1) * ARCGRP_LINE };
    ARCGRP_Make(hDlg, hPrevious, L"Static", LANG_String(hInstance, IDS_ARCHIVE_NOTE), SS_LEFT | SS_NOPREFIX,
                IDC_ARCHIVENOTE, rcNote);

    // The frame reaches below the note; what stands below the frame in its
    // column keeps its distance from it.
    RECT rcFrame = ARCGRP_Rect(hDlg, hFrame);
    RECT rcFoot = { 0, 0, 0, rcNote.bottom + ARCGRP_FOOT };
    MapDialogRect(hDlg, &rcFoot);
    // The dialog itself is not resized here; the caller has to add the returned pixels.
    int cyMore = rcFoot.bottom > rcFrame.bottom ? rcFoot.bottom - rcFrame.bottom : 0;
    if (cyMore == 0)
        return 0;
    for (HWND hItem = GetWindow(hDlg, GW_CHILD); hItem; hItem = GetWindow(hItem, GW_HWNDNEXT)) {
        RECT rc = ARCGRP_Rect(hDlg, hItem);
        if (rc.left >= rcFrame.left && rc.top >= rcFrame.bottom)
            SetWindowPos(hItem, NULL, rc.left, rc.top + cyMore, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    SetWindowPos(hFrame, NULL, 0, 0, rcFrame.right - rcFrame.left, rcFoot.bottom - rcFrame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return cyMore;
}
