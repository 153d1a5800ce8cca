#include "ui/options_dlg.h"
#include "ui/dpi.h"
#include "ui/lang.h"
#include "ui/mnemonic.h"
#include "ui/resource.h"
#include "ui/sys.h"
#include "engine/text.h"
#include <string>
#include <vector>

#define OPT_LIST_MAX 258     // CP932 bytes of a pattern list taken from its field, as the pattern field

// The dialog is made from the option table: every row that names a control
// gets one of its kind (a check box, a field of digits, a list, a text
// field) in its group's place, with its label and note from the string
// table. The groups stand in columns, as many as keep the dialog inside the
// screen and in proportion to it; everything is measured in the dialog's font.

// Places in dialog units of the dialog's font.
#define OPT_MARGIN      7
#define OPT_GAP         4    // between a label, its field and its note; between groups
#define OPT_COLUMN_GAP  10
#define OPT_CHECK_CY    10
#define OPT_CHECK_PITCH 13
#define OPT_FIELD_CY    12
#define OPT_FIELD_PITCH 15
#define OPT_NOTE_CY     8
#define OPT_FRAME_TOP   12   // a framed group's title
#define OPT_FRAME_SIDE  6
#define OPT_FRAME_FOOT  5
#define OPT_BUTTON_CX   50
#define OPT_BUTTON_CY   14
#define OPT_CHECK_BOX   14   // the box and the space before its text
#define OPT_COMBO_ARROW 20
#define OPT_TEXT_CX     75   // a field whose text is a checked value
#define OPT_LIST_CX     120  // a field of a pattern list
#define OPT_LIST_ROWS   8    // a drop-down list's height in items
#define OPT_LABEL_ID(c) ((c) + 1000)   // a field's label

// At 96 DPI the dialog fits in 800 x 600 pixels, and in proportion at others.
#define OPT_MAX_CX 800
#define OPT_MAX_CY 600

typedef struct OPTCONTROL {
    const LISTOPTION *pOption;
    HWND hLabel;         // a field's label; null for a check box
    HWND hControl;
    HWND hNote;          // after the field; null when the language has none
} OPTCONTROL;

typedef struct OPTGROUP {
    HWND hFrame;         // null for a group without a title
    HWND hNote;          // below its rows; null when none
    std::vector<OPTCONTROL> aControl;
    SIZE size;           // in pixels, as laid out
} OPTGROUP;

typedef struct OPTDIALOG {
    LISTEXTRA *pExtra;
    std::vector<OPTGROUP> aGroup;
    HFONT hFont;         // the font made for another DPI; null: the dialog's own
    int   iDpi;
} OPTDIALOG;

static WNDPROC pfnNumberEditProc;

static void OPT_OnInitDialog(HWND hDlg, OPTDIALOG *pDialog);
static void OPT_OnOk(HWND hDlg);
static void OPT_OnDpiChanged(HWND hDlg, int iDpi, const RECT *prcSuggested);

static OPTDIALOG *OPT_Dialog(HWND hDlg)
{
    return (OPTDIALOG *)GetWindowLongPtrW(hDlg, DWLP_USER);
}

static INT_PTR CALLBACK OptionsDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg) {
    case WM_INITDIALOG:
        OPT_OnInitDialog(hDlg, (OPTDIALOG *)lParam);
        return TRUE;
    case WM_DPICHANGED:
        OPT_OnDpiChanged(hDlg, HIWORD(wParam), (const RECT *)lParam);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            OPT_OnOk(hDlg);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(hDlg, 0);
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

static bool OPT_IsNumber(const std::wstring &ws)
{
    return !ws.empty() && ws.find_first_not_of(L"0123456789") == std::wstring::npos;
}

static bool OPT_ClipboardIsNumber(HWND hWnd)
{
    if (!OpenClipboard(hWnd))
        return false;
    HANDLE hData = GetClipboardData(CF_UNICODETEXT);
    const WCHAR *psz = hData ? (const WCHAR *)GlobalLock(hData) : NULL;
    bool bNumber = psz && OPT_IsNumber(psz);
    if (psz)
        GlobalUnlock(hData);
    CloseClipboard();
    return bNumber;
}

// ES_NUMBER refuses typed characters only: a paste is let through when it
// is digits alone. A number field takes every digit typed or pasted; OK
// refuses a value past the row's limit.
static LRESULT CALLBACK NumberEditSubclassProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == WM_PASTE && !OPT_ClipboardIsNumber(hWnd)) {
        MessageBeep(MB_OK);
        return 0;
    }
    return CallWindowProcW(pfnNumberEditProc, hWnd, uMsg, wParam, lParam);
}

// The digits of the largest value a number field takes.
static int OPT_Digits(int iLimit)
{
    int cDigits = 1;
    for (int i = iLimit - 1; i >= 10; i /= 10)
        cDigits++;
    return cDigits;
}

// ---- making the controls ----

static HINSTANCE OPT_Instance(HWND hDlg)
{
    return (HINSTANCE)GetWindowLongPtrW(hDlg, GWLP_HINSTANCE);
}

static HWND OPT_Make(HWND hDlg, const WCHAR *pszClass, const std::wstring &wsText, DWORD dwStyle, int iId,
                     int cyList = 0)
{
    HWND hWnd = CreateWindowExW(lstrcmpW(pszClass, L"Edit") == 0 ? WS_EX_CLIENTEDGE : 0, pszClass, wsText.c_str(),
                                WS_CHILD | WS_VISIBLE | dwStyle, 0, 0, 10, 10 + cyList, hDlg,
                                (HMENU)(INT_PTR)iId, OPT_Instance(hDlg), NULL);
    SendMessageW(hWnd, WM_SETFONT, SendMessageW(hDlg, WM_GETFONT, 0, 0), FALSE);
    return hWnd;
}

static HWND OPT_MakeText(HWND hDlg, UINT uId, int iId = IDC_STATIC)
{
    std::wstring ws = LANG_String(OPT_Instance(hDlg), uId);
    return ws.empty() ? NULL : OPT_Make(hDlg, L"Static", ws, SS_LEFT | SS_NOPREFIX, iId);
}

static void OPT_MakeControl(HWND hDlg, OPTCONTROL *pControl, const std::wstring &wsLabel)
{
    const LISTOPTION *p = pControl->pOption;
    switch (p->iKind) {
    case LIST_OPT_FLAG:
        pControl->hControl = OPT_Make(hDlg, L"Button", wsLabel, BS_AUTOCHECKBOX | WS_TABSTOP, p->iControl);
        return;
    case LIST_OPT_NUMBER:
        pControl->hControl = OPT_Make(hDlg, L"Edit", L"", ES_LEFT | ES_NUMBER | ES_AUTOHSCROLL | WS_TABSTOP,
                                      p->iControl);
        pfnNumberEditProc = (WNDPROC)SetWindowLongPtrW(pControl->hControl, GWLP_WNDPROC,
                                                       (LONG_PTR)NumberEditSubclassProc);
        break;
    case LIST_OPT_CHOICE:
        pControl->hControl = OPT_Make(hDlg, L"ComboBox", L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP,
                                      p->iControl);
        break;
    case LIST_OPT_LIST:
        pControl->hControl = OPT_Make(hDlg, L"Edit", L"", ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP, p->iControl);
        break;
    }
}

// The labels of every row, each with a letter of its own: the string
// table's where no row before has taken it (the letters first, so that a
// row's own letter is kept wherever it can be), a free one otherwise.
static std::vector<std::wstring> OPT_Labels(HWND hDlg, const std::vector<const LISTOPTION *> &apOption)
{
    std::vector<std::wstring> aws;
    std::wstring wsTaken;
    std::vector<bool> abOwn;
    for (const LISTOPTION *p : apOption) {
        aws.push_back(LANG_String(OPT_Instance(hDlg), LANG_TEXT_OF(IDD_OPTIONS, p->iControl)));
        if (aws.back().empty())
            aws.back() = TEXT_FromCp932(p->pszKey);
        WCHAR ch = MNEM_Letter(aws.back());
        abOwn.push_back(ch && wsTaken.find(ch) == std::wstring::npos);
        if (abOwn.back())
            wsTaken += ch;
    }
    for (size_t i = 0; i < aws.size(); i++)
        if (!abOwn[i])
            aws[i] = MNEM_Assign(MNEM_Strip(aws[i]), apOption[i]->pszKey, &wsTaken);
    return aws;
}

// The rows of the table that have a control, by group in LIST_GROUP_ order
// and in the table's order within a group.
static std::vector<const LISTOPTION *> OPT_Rows(void)
{
    std::vector<const LISTOPTION *> ap;
    for (int g = 0; g < LIST_GROUP_COUNT; g++)
        for (int i = 0; i < LIST_ExtraOptionCount; i++)
            if (LIST_ExtraOptions[i].iControl && LIST_ExtraOptions[i].iGroup == g)
                ap.push_back(&LIST_ExtraOptions[i]);
    return ap;
}

// In the Tab order: each group's frame, its rows (label, field, note), its note.
static void OPT_MakeControls(HWND hDlg, OPTDIALOG *pDialog)
{
    HINSTANCE hInstance = OPT_Instance(hDlg);
    const std::vector<const LISTOPTION *> apRow = OPT_Rows();
    const std::vector<std::wstring> awsLabel = OPT_Labels(hDlg, apRow);
    size_t iRow = 0;
    for (int g = 0; g < LIST_GROUP_COUNT; g++) {
        OPTGROUP group = { .hFrame = NULL, .hNote = NULL, .aControl = {}, .size = { 0, 0 } };
        std::wstring wsTitle = LANG_String(hInstance, IDS_GROUP_FIRST + g);
        if (!wsTitle.empty())
            group.hFrame = OPT_Make(hDlg, L"Button", wsTitle, BS_GROUPBOX, IDC_STATIC);
        for (; iRow < apRow.size() && apRow[iRow]->iGroup == g; iRow++) {
            OPTCONTROL control = { .pOption = apRow[iRow], .hLabel = NULL, .hControl = NULL, .hNote = NULL };
            if (control.pOption->iKind != LIST_OPT_FLAG)
                control.hLabel = OPT_Make(hDlg, L"Static", awsLabel[iRow], SS_LEFT,
                                          OPT_LABEL_ID(control.pOption->iControl));
            OPT_MakeControl(hDlg, &control, awsLabel[iRow]);
            if (control.pOption->iKind != LIST_OPT_FLAG)
                control.hNote = OPT_MakeText(hDlg, IDS_OPTION_NOTE(control.pOption->iControl));
            group.aControl.push_back(control);
        }
        group.hNote = OPT_MakeText(hDlg, IDS_GROUP_NOTE_FIRST + g);
        if (!group.aControl.empty())
            pDialog->aGroup.push_back(group);
        else {
            if (group.hFrame)
                DestroyWindow(group.hFrame);
            if (group.hNote)
                DestroyWindow(group.hNote);
        }
    }
    OPT_Make(hDlg, L"Button", LANG_String(hInstance, LANG_TEXT_OF(IDD_OPTIONS, IDOK)), BS_DEFPUSHBUTTON | WS_TABSTOP,
             IDOK);
    OPT_Make(hDlg, L"Button", LANG_String(hInstance, LANG_TEXT_OF(IDD_OPTIONS, IDCANCEL)), BS_PUSHBUTTON | WS_TABSTOP,
             IDCANCEL);
    SendMessageW(hDlg, DM_SETDEFID, IDOK, 0);
}

// ---- laying them out ----

// The dialog's font's units, as the dialog manager reckons them: the average
// width of the alphabet over 4 and the height over 8.
typedef struct OPTUNITS {
    HDC hdc;
    int cxBase, cyBase;
} OPTUNITS;

static int OPT_X(const OPTUNITS *pu, int iDu)
{
    return MulDiv(iDu, pu->cxBase, 4);
}

static int OPT_Y(const OPTUNITS *pu, int iDu)
{
    return MulDiv(iDu, pu->cyBase, 8);
}

static int OPT_TextWidth(const OPTUNITS *pu, HWND hWnd)
{
    if (!hWnd)
        return 0;
    std::wstring ws(GetWindowTextLengthW(hWnd) + 1, L'\0');
    ws.resize(GetWindowTextW(hWnd, &ws[0], (int)ws.size()));
    RECT rc = { 0, 0, 0, 0 };
    UINT uFormat = DT_CALCRECT | DT_SINGLELINE | ((GetWindowLongW(hWnd, GWL_STYLE) & SS_NOPREFIX) ? DT_NOPREFIX : 0);
    DrawTextW(pu->hdc, ws.c_str(), -1, &rc, uFormat);
    return rc.right;
}

static int OPT_FieldWidth(const OPTUNITS *pu, const OPTCONTROL *pControl)
{
    const LISTOPTION *p = pControl->pOption;
    switch (p->iKind) {
    case LIST_OPT_NUMBER: {
        SIZE size = { 0, 0 };
        std::wstring ws(OPT_Digits(p->iLimit) + 1, L'0');
        GetTextExtentPoint32W(pu->hdc, ws.c_str(), (int)ws.size(), &size);
        return size.cx + OPT_X(pu, 8);
    }
    case LIST_OPT_CHOICE: {
        int cx = 0;
        HWND h = pControl->hControl;
        int cItems = (int)SendMessageW(h, CB_GETCOUNT, 0, 0);
        for (int i = 0; i < cItems; i++) {
            std::wstring ws((size_t)SendMessageW(h, CB_GETLBTEXTLEN, i, 0) + 1, L'\0');
            ws.resize((size_t)SendMessageW(h, CB_GETLBTEXT, i, (LPARAM)&ws[0]));
            SIZE size = { 0, 0 };
            GetTextExtentPoint32W(pu->hdc, ws.c_str(), (int)ws.size(), &size);
            cx = size.cx > cx ? size.cx : cx;
        }
        return cx + OPT_X(pu, OPT_COMBO_ARROW);
    }
    default:
        return OPT_X(pu, p->pfnCheck ? OPT_TEXT_CX : OPT_LIST_CX);
    }
}

static void OPT_Place(HWND hWnd, int x, int y, int cx, int cy)
{
    if (hWnd)
        SetWindowPos(hWnd, NULL, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

// A group's rows from (x, y); bPlace 0 only measures. Its size in pSize.
static void OPT_LayGroup(const OPTUNITS *pu, const OPTGROUP *pGroup, int x, int y, int bPlace, SIZE *pSize)
{
    int xIn = x + (pGroup->hFrame ? OPT_X(pu, OPT_FRAME_SIDE) : 0);
    int yIn = y + (pGroup->hFrame ? OPT_Y(pu, OPT_FRAME_TOP) : 0);
    int cxLabel = 0;
    for (const OPTCONTROL &c : pGroup->aControl)
        if (c.hLabel && OPT_TextWidth(pu, c.hLabel) > cxLabel)
            cxLabel = OPT_TextWidth(pu, c.hLabel);
    int cxRows = pGroup->hFrame ? OPT_TextWidth(pu, pGroup->hFrame) + OPT_X(pu, 2 * OPT_FRAME_SIDE) : 0;
    int yRow = yIn;
    for (const OPTCONTROL &c : pGroup->aControl) {
        int cxRow;
        if (!c.hLabel) {
            cxRow = OPT_TextWidth(pu, c.hControl) + OPT_X(pu, OPT_CHECK_BOX);
            if (bPlace)
                OPT_Place(c.hControl, xIn, yRow, cxRow, OPT_Y(pu, OPT_CHECK_CY));
            yRow += OPT_Y(pu, OPT_CHECK_PITCH);
        } else {
            int xField = xIn + cxLabel + OPT_X(pu, OPT_GAP);
            int cxField = OPT_FieldWidth(pu, &c);
            int cxNote = OPT_TextWidth(pu, c.hNote);
            cxRow = xField - xIn + cxField + (c.hNote ? OPT_X(pu, OPT_GAP) + cxNote : 0);
            if (bPlace) {
                int yText = yRow + (OPT_Y(pu, OPT_FIELD_CY) - OPT_Y(pu, OPT_NOTE_CY)) / 2;
                int cyList = c.pOption->iKind == LIST_OPT_CHOICE ? OPT_Y(pu, OPT_NOTE_CY) * OPT_LIST_ROWS : 0;
                OPT_Place(c.hLabel, xIn, yText, cxLabel, OPT_Y(pu, OPT_NOTE_CY + 2));
                OPT_Place(c.hControl, xField, yRow, cxField, OPT_Y(pu, OPT_FIELD_CY) + cyList);
                OPT_Place(c.hNote, xField + cxField + OPT_X(pu, OPT_GAP), yText, cxNote, OPT_Y(pu, OPT_NOTE_CY + 2));
            }
            yRow += OPT_Y(pu, OPT_FIELD_PITCH);
        }
        cxRows = cxRow > cxRows ? cxRow : cxRows;
    }
    if (pGroup->hNote) {
        int cxNote = OPT_TextWidth(pu, pGroup->hNote);
        if (bPlace)
            OPT_Place(pGroup->hNote, xIn, yRow, cxNote, OPT_Y(pu, OPT_NOTE_CY + 2));
        yRow += OPT_Y(pu, OPT_NOTE_CY + 4);
        cxRows = cxNote > cxRows ? cxNote : cxRows;
    }
    pSize->cx = xIn - x + cxRows + (pGroup->hFrame ? OPT_X(pu, OPT_FRAME_SIDE) : 0);
    pSize->cy = yRow - y + (pGroup->hFrame ? OPT_Y(pu, OPT_FRAME_FOOT) : 0);
}

typedef struct OPTCOLUMNS {
    std::vector<int> aiFirst;   // each column's first group
    SIZE size;                  // the columns' whole size in pixels
} OPTCOLUMNS;

// The groups in order into columns of at most cyCap each (a taller group
// stands alone).
static OPTCOLUMNS OPT_Flow(const OPTUNITS *pu, const OPTDIALOG *pDialog, int cyCap)
{
    OPTCOLUMNS cols = { .aiFirst = {}, .size = { 0, 0 } };
    int cxColumn = 0, cyColumn = 0;
    for (int i = 0; i < (int)pDialog->aGroup.size(); i++) {
        const SIZE &s = pDialog->aGroup[i].size;
        int cyMore = cyColumn ? OPT_Y(pu, OPT_GAP) + s.cy : s.cy;
        if (cols.aiFirst.empty() || cyColumn + cyMore > cyCap) {
            if (!cols.aiFirst.empty())
                cols.size.cx += cxColumn + OPT_X(pu, OPT_COLUMN_GAP);
            cols.aiFirst.push_back(i);
            cxColumn = 0;
            cyColumn = 0;
            cyMore = s.cy;
        }
        cyColumn += cyMore;
        cxColumn = s.cx > cxColumn ? s.cx : cxColumn;
        cols.size.cy = cyColumn > cols.size.cy ? cyColumn : cols.size.cy;
    }
    cols.size.cx += cxColumn;
    return cols;
}

// The bounds of the dialog's client area: the work area of its monitor less
// its frame, and 800 x 600 at 96 DPI.
static SIZE OPT_Bounds(HWND hDlg, int iDpi)
{
    MONITORINFO mi;
    mi.cbSize = sizeof(mi);
    HWND hOwner = GetWindow(hDlg, GW_OWNER);
    GetMonitorInfoW(MonitorFromWindow(hOwner ? hOwner : hDlg, MONITOR_DEFAULTTONEAREST), &mi);
    RECT rcFrame = { 0, 0, 0, 0 };
    AdjustWindowRectEx(&rcFrame, GetWindowLongW(hDlg, GWL_STYLE), FALSE, GetWindowLongW(hDlg, GWL_EXSTYLE));
    int cxFrame = rcFrame.right - rcFrame.left, cyFrame = rcFrame.bottom - rcFrame.top;
    SIZE size = { mi.rcWork.right - mi.rcWork.left - cxFrame, mi.rcWork.bottom - mi.rcWork.top - cyFrame };
    SIZE sizeMax = { MulDiv(OPT_MAX_CX, iDpi, 96) - cxFrame, MulDiv(OPT_MAX_CY, iDpi, 96) - cyFrame };
    size.cx = size.cx < sizeMax.cx ? size.cx : sizeMax.cx;
    size.cy = size.cy < sizeMax.cy ? size.cy : sizeMax.cy;
    return size;
}

// Of the layouts with one column more each, the one that keeps best inside
// the bounds in both directions.
static OPTCOLUMNS OPT_Columns(const OPTUNITS *pu, const OPTDIALOG *pDialog, SIZE bounds, int cyFoot)
{
    int cyTotal = 0, cyTallest = 0;
    for (const OPTGROUP &g : pDialog->aGroup) {
        cyTotal += g.size.cy + OPT_Y(pu, OPT_GAP);
        cyTallest = g.size.cy > cyTallest ? g.size.cy : cyTallest;
    }
    OPTCOLUMNS best = OPT_Flow(pu, pDialog, cyTotal);
    double dBest = 1e9;
    for (int n = 1; n <= (int)pDialog->aGroup.size(); n++) {
        int cyCap = cyTotal / n > cyTallest ? cyTotal / n : cyTallest;
        OPTCOLUMNS cols = OPT_Flow(pu, pDialog, cyCap);
        while ((int)cols.aiFirst.size() > n)
            cols = OPT_Flow(pu, pDialog, cyCap += OPT_Y(pu, OPT_FIELD_PITCH));
        double dx = (double)(cols.size.cx + 2 * OPT_X(pu, OPT_MARGIN)) / bounds.cx;
        double dy = (double)(cols.size.cy + cyFoot) / bounds.cy;
        double d = dx > dy ? dx : dy;
        if (d < dBest - 1e-9) {
            dBest = d;
            best = cols;
        }
    }
    return best;
}

static void OPT_Layout(HWND hDlg, OPTDIALOG *pDialog)
{
    OPTUNITS u = { .hdc = GetDC(hDlg), .cxBase = 0, .cyBase = 0 };
    HFONT hFont = pDialog->hFont ? pDialog->hFont : (HFONT)SendMessageW(hDlg, WM_GETFONT, 0, 0);
    HGDIOBJ hPrevious = SelectObject(u.hdc, hFont);
    TEXTMETRICW tm;
    GetTextMetricsW(u.hdc, &tm);
    SIZE sizeAlphabet;
    GetTextExtentPoint32W(u.hdc, L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &sizeAlphabet);
    u.cxBase = (sizeAlphabet.cx / 26 + 1) / 2;
    u.cyBase = tm.tmHeight;
    const OPTUNITS *pu = &u;

    for (OPTGROUP &g : pDialog->aGroup)
        OPT_LayGroup(pu, &g, 0, 0, 0, &g.size);
    const int cyFoot = OPT_Y(pu, OPT_GAP + OPT_BUTTON_CY + 2 * OPT_MARGIN);
    const SIZE bounds = OPT_Bounds(hDlg, pDialog->iDpi);
    const OPTCOLUMNS cols = OPT_Columns(pu, pDialog, bounds, cyFoot);

    // Each column as wide as its widest group; a frame as wide as its column.
    int x = OPT_X(pu, OPT_MARGIN);
    for (size_t c = 0; c < cols.aiFirst.size(); c++) {
        int iEnd = c + 1 < cols.aiFirst.size() ? cols.aiFirst[c + 1] : (int)pDialog->aGroup.size();
        int cxColumn = 0;
        for (int i = cols.aiFirst[c]; i < iEnd; i++)
            cxColumn = pDialog->aGroup[i].size.cx > cxColumn ? pDialog->aGroup[i].size.cx : cxColumn;
        int y = OPT_Y(pu, OPT_MARGIN);
        for (int i = cols.aiFirst[c]; i < iEnd; i++) {
            OPTGROUP &g = pDialog->aGroup[i];
            OPT_LayGroup(pu, &g, x, y, 1, &g.size);
            OPT_Place(g.hFrame, x, y, cxColumn, g.size.cy - OPT_Y(pu, OPT_GAP) / 2);
            y += g.size.cy + OPT_Y(pu, OPT_GAP);
        }
        x += cxColumn + OPT_X(pu, OPT_COLUMN_GAP);
    }
    const int cxButtons = 2 * OPT_X(pu, OPT_BUTTON_CX) + OPT_X(pu, OPT_GAP);
    int cxClient = cols.size.cx + 2 * OPT_X(pu, OPT_MARGIN);
    cxClient = cxClient > cxButtons + 2 * OPT_X(pu, OPT_MARGIN) ? cxClient : cxButtons + 2 * OPT_X(pu, OPT_MARGIN);
    const int cyClient = OPT_Y(pu, OPT_MARGIN) + cols.size.cy + cyFoot - OPT_Y(pu, OPT_MARGIN);
    const int yButtons = cyClient - OPT_Y(pu, OPT_MARGIN + OPT_BUTTON_CY);
    const int xCancel = cxClient - OPT_X(pu, OPT_MARGIN + OPT_BUTTON_CX);
    OPT_Place(GetDlgItem(hDlg, IDCANCEL), xCancel, yButtons, OPT_X(pu, OPT_BUTTON_CX), OPT_Y(pu, OPT_BUTTON_CY));
    OPT_Place(GetDlgItem(hDlg, IDOK), xCancel - OPT_X(pu, OPT_GAP + OPT_BUTTON_CX), yButtons,
              OPT_X(pu, OPT_BUTTON_CX), OPT_Y(pu, OPT_BUTTON_CY));
    SelectObject(u.hdc, hPrevious);
    ReleaseDC(hDlg, u.hdc);

    RECT rc = { 0, 0, cxClient, cyClient };
    AdjustWindowRectEx(&rc, GetWindowLongW(hDlg, GWL_STYLE), FALSE, GetWindowLongW(hDlg, GWL_EXSTYLE));
    SetWindowPos(hDlg, NULL, 0, 0, rc.right - rc.left, rc.bottom - rc.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Over the owner's middle, moved inside the work area of its monitor.
static void OPT_Centre(HWND hDlg, int x, int y)
{
    RECT rc;
    GetWindowRect(hDlg, &rc);
    int cx = rc.right - rc.left, cy = rc.bottom - rc.top;
    MONITORINFO mi;
    mi.cbSize = sizeof(mi);
    GetMonitorInfoW(MonitorFromPoint({ x, y }, MONITOR_DEFAULTTONEAREST), &mi);
    int xLeft = x - cx / 2, yTop = y - cy / 2;
    xLeft = xLeft + cx > mi.rcWork.right ? mi.rcWork.right - cx : xLeft;
    yTop = yTop + cy > mi.rcWork.bottom ? mi.rcWork.bottom - cy : yTop;
    xLeft = xLeft < mi.rcWork.left ? mi.rcWork.left : xLeft;
    yTop = yTop < mi.rcWork.top ? mi.rcWork.top : yTop;
    SetWindowPos(hDlg, NULL, xLeft, yTop, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- values ----

static void OPT_SetControl(HWND hDlg, const LISTOPTION *p, const LISTEXTRA *pExtra)
{
    switch (p->iKind) {
    case LIST_OPT_FLAG:
        CheckDlgButton(hDlg, p->iControl, pExtra->*p->piValue ? BST_CHECKED : BST_UNCHECKED);
        break;
    case LIST_OPT_NUMBER:
        SetDlgItemInt(hDlg, p->iControl, (UINT)(pExtra->*p->piValue), FALSE);
        break;
    case LIST_OPT_CHOICE:
        // An item's index is its value.
        for (int i = 0; i < p->iLimit; i++)
            SendDlgItemMessageW(hDlg, p->iControl, CB_ADDSTRING, 0,
                                (LPARAM)LANG_String(OPT_Instance(hDlg), p->pfnItem(i)).c_str());
        SendDlgItemMessageW(hDlg, p->iControl, CB_SETCURSEL, (WPARAM)(pExtra->*p->piValue), 0);
        break;
    case LIST_OPT_LIST:
        SetDlgItemTextW(hDlg, p->iControl, pExtra->*p->pszList);
        break;
    }
}

static void OPT_OnInitDialog(HWND hDlg, OPTDIALOG *pDialog)
{
    SetWindowLongPtrW(hDlg, DWLP_USER, (LONG_PTR)pDialog);
    pDialog->iDpi = DPI_Of(hDlg);
    DPI_TakeOver(hDlg);
    OPT_MakeControls(hDlg, pDialog);
    for (const OPTGROUP &g : pDialog->aGroup)
        for (const OPTCONTROL &c : g.aControl)
            OPT_SetControl(hDlg, c.pOption, pDialog->pExtra);
    OPT_Layout(hDlg, pDialog);
    RECT rcOwner;
    HWND hOwner = GetWindow(hDlg, GW_OWNER);
    if (!hOwner || !GetWindowRect(hOwner, &rcOwner))
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &rcOwner, 0);
    OPT_Centre(hDlg, (rcOwner.left + rcOwner.right) / 2, (rcOwner.top + rcOwner.bottom) / 2);
}

// Another monitor's DPI: the font at the new size for every control, the
// layout again, and the place the system suggests.
static void OPT_OnDpiChanged(HWND hDlg, int iDpi, const RECT *prcSuggested)
{
    OPTDIALOG *pDialog = OPT_Dialog(hDlg);
    if (iDpi <= 0 || iDpi == pDialog->iDpi)
        return;
    HFONT hPrevious = DPI_ScaleFont(hDlg, pDialog->iDpi, iDpi, &pDialog->hFont);
    if (hPrevious)
        DeleteObject(hPrevious);
    pDialog->iDpi = iDpi;
    OPT_Layout(hDlg, pDialog);
    SetWindowPos(hDlg, NULL, prcSuggested->left, prcSuggested->top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

static std::wstring OPT_GetText(HWND hDlg, int iId)
{
    HWND hItem = GetDlgItem(hDlg, iId);
    std::wstring ws(GetWindowTextLengthW(hItem) + 1, L'\0');
    ws.resize(GetWindowTextW(hItem, &ws[0], (int)ws.size()));
    return ws;
}

// A number field's value; -1 when it holds anything else or too much.
static int OPT_GetNumber(HWND hDlg, const LISTOPTION *p)
{
    std::wstring ws = OPT_GetText(hDlg, p->iControl);
    if (!OPT_IsNumber(ws) || (int)ws.size() > OPT_Digits(p->iLimit))
        return -1;
    int iValue = _wtoi(ws.c_str());
    return iValue < p->iLimit ? iValue : -1;
}

// A bad value says why, and the dialog stays with the field selected.
static void OPT_Refuse(HWND hDlg, const LISTOPTION *p)
{
    SYS_MessageBoxW(hDlg, LANG_String(OPT_Instance(hDlg), p->uRefusal).c_str(), L"KESRAN", MB_OK | MB_ICONWARNING);
    SendMessageW(hDlg, WM_NEXTDLGCTL, (WPARAM)GetDlgItem(hDlg, p->iControl), TRUE);
}

// The control's value into pExtra; 0 when it is refused.
static int OPT_GetControl(HWND hDlg, const LISTOPTION *p, LISTEXTRA *pExtra)
{
    int iValue;
    switch (p->iKind) {
    case LIST_OPT_FLAG:
        pExtra->*p->piValue = IsDlgButtonChecked(hDlg, p->iControl) == BST_CHECKED;
        return 1;
    case LIST_OPT_NUMBER:
        iValue = OPT_GetNumber(hDlg, p);
        if (iValue < 0)
            return 0;
        pExtra->*p->piValue = iValue;
        return 1;
    case LIST_OPT_CHOICE:
        iValue = (int)SendDlgItemMessageW(hDlg, p->iControl, CB_GETCURSEL, 0, 0);
        pExtra->*p->piValue = iValue >= 0 && iValue < p->iLimit ? iValue : p->iDefault;
        return 1;
    case LIST_OPT_LIST:
        if (p->pfnCheck && !p->pfnCheck(OPT_GetText(hDlg, p->iControl).c_str()))
            return 0;
        // A list that CP932 holds at most OPT_LIST_MAX bytes of it, as the
        // pattern field; any other as typed.
        TEXT_CopyList(pExtra->*p->pszList, ARRAYSIZE(pExtra->*p->pszList), OPT_GetText(hDlg, p->iControl),
                      OPT_LIST_MAX);
        return 1;
    }
    return 1;
}

// Every value is taken, or none: the first refused keeps the dialog open.
static void OPT_OnOk(HWND hDlg)
{
    OPTDIALOG *pDialog = OPT_Dialog(hDlg);
    LISTEXTRA extra = *pDialog->pExtra;
    for (const OPTGROUP &g : pDialog->aGroup) {
        for (const OPTCONTROL &c : g.aControl) {
            if (!OPT_GetControl(hDlg, c.pOption, &extra)) {
                OPT_Refuse(hDlg, c.pOption);
                return;
            }
        }
    }
    *pDialog->pExtra = extra;
    EndDialog(hDlg, 1);
}

INT_PTR OPTDLG_Run(HINSTANCE hInstance, HWND hOwner, LISTEXTRA *pExtra)
{
    std::vector<BYTE> abTemplate =
        LANG_EmptyTemplate(hInstance, IDD_OPTIONS, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU);
    OPTDIALOG dialog = { .pExtra = pExtra, .aGroup = {}, .hFont = NULL, .iDpi = 96 };
    INT_PTR iResult = DialogBoxIndirectParamW(hInstance, (LPCDLGTEMPLATEW)abTemplate.data(), hOwner,
                                              OptionsDlgProc, (LPARAM)&dialog);
    if (dialog.hFont)
        DeleteObject(dialog.hFont);
    return iResult;
}
