#include "ui/main_dlg.h"
#include "ui/choosers.h"
#include "ui/progress_dlg.h"
#include "ui/resource.h"
#include "ui/shell.h"
#include "engine/list.h"
#include "engine/sys.h"
#include "engine/text.h"
#include "settings/options.h"
#include "settings/pathlist.h"

#define MAIN_BUFFER        260          // szTargetPath, szOutputPath, PatternString
#define MAIN_TEXT_MAX      259          // WM_GETTEXT length: at most 258 bytes of text
#define MAIN_COLLAPSED_CX  494
#define MAIN_COLLAPSED_CY  123
#define MAIN_EXPANDED_CX   674
#define MAIN_EXPANDED_CY   160

LISTRUN MainRun = { LIST_DEFAULT_OPTIONS, LIST_DEFAULT_EXTRA, L"", L"", NULL, NULL, 0 };

static char    szTargetPath[MAIN_BUFFER];
static WNDPROC pfnPathComboProc;
static WNDPROC pfnOutputEditProc;
static HICON   hSmallIcon;              // loaded once, kept for the life of the process

static const struct {
    int iId;
    int LISTOPTIONS::*piField;
} aCheckBox[] = {                       // in the order the controls are set
    { IDC_FILEVIEW, &LISTOPTIONS::FileView },
    { IDC_DIRVIEW,  &LISTOPTIONS::DirView },
    { IDC_SORT,     &LISTOPTIONS::Sort },
    { IDC_FILEINFO, &LISTOPTIONS::FileInfo },
    { IDC_FILESIZE, &LISTOPTIONS::FileSize },
    { IDC_DIRINFO,  &LISTOPTIONS::DirInfo },
    { IDC_VERINFO,  &LISTOPTIONS::VerInfo },
};

static const struct {
    int iId;
    int iBit;
} aArchiveBox[] = {
    { IDC_LZH, 1 },
    { IDC_ZIP, 2 },
    { IDC_TAR, 4 },
};

static void MAIN_OnInitDialog(HWND hDlg);
static BOOL MAIN_OnCommand(HWND hDlg, int iId);
static BOOL MAIN_OnSysCommand(HWND hDlg, WPARAM wParam);
static void MAIN_OnDrop(HWND hDlg, HDROP hDrop, LPARAM lParam);
static void MAIN_OnCount(HWND hDlg, int iTotal);
static void MAIN_OnKeyDown(HWND hDlg, WPARAM wParam);
static void MAIN_OnDestroy(HWND hDlg);

INT_PTR CALLBACK MainDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg) {
    case WM_INITDIALOG:
        MAIN_OnInitDialog(hDlg);
        return TRUE;
    case WM_COMMAND:
        return MAIN_OnCommand(hDlg, LOWORD(wParam));
    case WM_SYSCOMMAND:
        return MAIN_OnSysCommand(hDlg, wParam);
    case WM_DROPFILES:
        MAIN_OnDrop(hDlg, (HDROP)wParam, lParam);
        return TRUE;
    case UM_COUNT:
        MAIN_OnCount(hDlg, (int)(INT_PTR)wParam);
        return TRUE;
    case WM_KEYDOWN:
        MAIN_OnKeyDown(hDlg, wParam);
        return TRUE;
    case WM_DESTROY:
        MAIN_OnDestroy(hDlg);
        return FALSE;
    }
    return FALSE;
}

static BOOL MAIN_IsChecked(HWND hDlg, int iId)
{
    return SendDlgItemMessageA(hDlg, iId, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

static void MAIN_SetCheck(HWND hDlg, int iId, int iFlag)
{
    SendDlgItemMessageA(hDlg, iId, BM_SETCHECK, iFlag ? BST_CHECKED : BST_UNCHECKED, 0);
}

static void MAIN_PostCommand(HWND hDlg, int iId)
{
    PostMessageA(hDlg, WM_COMMAND, (WPARAM)iId, 0);
}

// Clears pszBuf (MAIN_BUFFER bytes) and fills it with the control's text.
static void MAIN_GetText(HWND hDlg, int iId, char *pszBuf)
{
    ZeroMemory(pszBuf, MAIN_BUFFER);
    SendDlgItemMessageA(hDlg, iId, WM_GETTEXT, MAIN_TEXT_MAX, (LPARAM)pszBuf);
}

static void MAIN_OptionsToControls(HWND hDlg)
{
    for (const auto &c : aCheckBox)
        MAIN_SetCheck(hDlg, c.iId, MainRun.Options.*c.piField);
    int iModeId = MainRun.Options.FileListMode ? IDC_LISTMODE : IDC_TREEMODE;
    MAIN_SetCheck(hDlg, iModeId, 1);
    MAIN_PostCommand(hDlg, iModeId);
    MAIN_SetCheck(hDlg, IDC_PATTERNON, MainRun.Options.PatternOn);
    SetDlgItemTextA(hDlg, IDC_PATTERN, MainRun.Options.PatternString);
    MAIN_PostCommand(hDlg, IDC_PATTERNON);
    SetDlgItemTextA(hDlg, IDC_OUTPUT, TEXT_ToCp932(MainRun.sOutput).c_str());
}

static void MAIN_ControlsToOptions(HWND hDlg)
{
    for (const auto &c : aCheckBox)
        MainRun.Options.*c.piField = MAIN_IsChecked(hDlg, c.iId) ? 1 : 0;
    MainRun.Options.FileListMode = MAIN_IsChecked(hDlg, IDC_LISTMODE) ? 1 : 0;
    MainRun.Options.PatternOn    = MAIN_IsChecked(hDlg, IDC_PATTERNON) ? 1 : 0;
    MAIN_GetText(hDlg, IDC_PATTERN, MainRun.Options.PatternString);
    MainRun.Options.ArchiveMask = 0;
    for (const auto &a : aArchiveBox) {
        if (MAIN_IsChecked(hDlg, a.iId))
            MainRun.Options.ArchiveMask += a.iBit;
    }
    char szOutput[MAIN_BUFFER];
    MAIN_GetText(hDlg, IDC_OUTPUT, szOutput);
    MainRun.sOutput = TEXT_FromCp932(szOutput);
}

// Drops on the two controls that accept them go to the dialog, with the
// control's id in lParam.
static LRESULT MAIN_ForwardDrop(WNDPROC pfnPrevious, int iId, HWND hWnd, UINT uMsg,
                                WPARAM wParam, LPARAM lParam)
{
    if (uMsg == WM_DROPFILES)
        return SendMessageA(hMainDlg, WM_DROPFILES, wParam, (LPARAM)iId);
    return CallWindowProcA(pfnPrevious, hWnd, uMsg, wParam, lParam);
}

static LRESULT CALLBACK PathComboSubclassProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    return MAIN_ForwardDrop(pfnPathComboProc, IDC_PATH, hWnd, uMsg, wParam, lParam);
}

static LRESULT CALLBACK OutputEditSubclassProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    return MAIN_ForwardDrop(pfnOutputEditProc, IDC_OUTPUT, hWnd, uMsg, wParam, lParam);
}

static WNDPROC MAIN_Subclass(HWND hDlg, int iId, WNDPROC pfnNew)
{
    return (WNDPROC)SetWindowLongPtrA(GetDlgItem(hDlg, iId), GWLP_WNDPROC, (LONG_PTR)pfnNew);
}

static void MAIN_SetDefaultOutputPath(void)
{
    char szOutput[MAIN_BUFFER] = "";
    GetTempPathA(MAIN_TEXT_MAX, szOutput);
    int iLength = lstrlenA(szOutput);
    lstrcpynA(szOutput + iLength, "TreeTemp.txt", (int)sizeof szOutput - iLength);
    MainRun.sOutput = TEXT_FromCp932(szOutput);
}

static void MAIN_OnInitDialog(HWND hDlg)
{
    MAIN_SetDefaultOutputPath();

    HMENU hSysMenu = GetSystemMenu(hDlg, FALSE);
    DeleteMenu(hSysMenu, SC_MAXIMIZE, MF_BYCOMMAND);
    DeleteMenu(hSysMenu, SC_SIZE, MF_BYCOMMAND);

    if (!hSmallIcon)
        hSmallIcon = (HICON)LoadImageA(hInst, MAKEINTRESOURCEA(IDI_KESRAN), IMAGE_ICON, 32, 32, 0);
    SendMessageA(hDlg, WM_SETICON, ICON_SMALL, (LPARAM)hSmallIcon);

    RECT rc;
    GetWindowRect(hMainWnd, &rc);
    WND_MoveInScreen(hDlg, rc.left, rc.top, TRUE);

    MAIN_PostCommand(hDlg, IDC_TOGGLE);
    OPTIONS_Load(&MainRun.Options);
    MAIN_OptionsToControls(hDlg);
    MAIN_PostCommand(hDlg, IDC_LOADLIST);

    pfnPathComboProc  = MAIN_Subclass(hDlg, IDC_PATH, PathComboSubclassProc);
    pfnOutputEditProc = MAIN_Subclass(hDlg, IDC_OUTPUT, OutputEditSubclassProc);
    hMainDlg = hDlg;
}

static void MAIN_OnExecute(HWND hDlg)
{
    MAIN_GetText(hDlg, IDC_PATH, szTargetPath);
    MAIN_ControlsToOptions(hDlg);
    HCURSOR hPrevious = SetCursor(LoadCursorA(NULL, IDC_WAIT));
    MainRun.sPath = TEXT_FromCp932(szTargetPath);
    INT_PTR iResult = DialogBoxParamA(hInst, MAKEINTRESOURCEA(IDD_PROGRESS), hDlg, ProgressDlgProc,
                                      (LPARAM)&MainRun);
    SetCursor(hPrevious);
    // 1 is a listing written and shown; -1 would be a dialog that never ran.
    if (iResult == 1)
        PATHLIST_Add(szTargetPath);
    SetDlgItemTextA(hDlg, IDC_PATH, szTargetPath);
}

static void MAIN_OnBrowseFolder(HWND hDlg)
{
    char szResult[MAIN_BUFFER] = "";
    MAIN_GetText(hDlg, IDC_PATH, szTargetPath);
    if (DLG_BrowseFolder(hInst, hDlg, szTargetPath, szResult) == 1)
        SetDlgItemTextA(hDlg, IDC_PATH, szResult);
}

static void MAIN_OnChooseOutput(HWND hDlg)
{
    char szResult[MAIN_BUFFER] = "";
    if (!DLG_SaveFileName(hInst, hDlg, TEXT_ToCp932(MainRun.sOutput).c_str(), szResult))
        return;
    MainRun.sOutput = TEXT_FromCp932(szResult);
    SetDlgItemTextA(hDlg, IDC_OUTPUT, szResult);
}

static void MAIN_OnDisplayMode(HWND hDlg, BOOL bTree)
{
    MAIN_SetCheck(hDlg, IDC_DIRVIEW, bTree);
    EnableWindow(GetDlgItem(hDlg, IDC_DIRVIEW), !bTree);
}

static void MAIN_OnPatternSwitch(HWND hDlg)
{
    EnableWindow(GetDlgItem(hDlg, IDC_PATTERN), MAIN_IsChecked(hDlg, IDC_PATTERNON));
}

// The two sizes are pixels for the dialog font at 7 x 12 pixels per 4 x 8
// dialog units; with other metrics (another font or resolution) they scale
// along, so that each state still shows the same controls.
static void MAIN_SetClientSize(HWND hDlg, int cx, int cy)
{
    RECT rc = { 0, 0, 4, 8 };
    if (MapDialogRect(hDlg, &rc) && rc.right > 0 && rc.bottom > 0) {
        cx = MulDiv(cx, rc.right, 7);
        cy = MulDiv(cy, rc.bottom, 12);
    }
    WND_SetClientSize(hDlg, cx, cy, TRUE);
}

// The label says which way the next press goes: ">>" expands, "<<" collapses.
static void MAIN_OnToggle(HWND hDlg)
{
    char szLabel[256] = "";
    GetDlgItemTextA(hDlg, IDC_TOGGLE, szLabel, 255);
    if (szLabel[0] == '>') {
        MAIN_SetClientSize(hDlg, MAIN_EXPANDED_CX, MAIN_EXPANDED_CY);
        SetDlgItemTextA(hDlg, IDC_TOGGLE, "<<");
    } else {
        MAIN_SetClientSize(hDlg, MAIN_COLLAPSED_CX, MAIN_COLLAPSED_CY);
        SetDlgItemTextA(hDlg, IDC_TOGGLE, ">>");
    }
}

static BOOL MAIN_OnCommand(HWND hDlg, int iId)
{
    switch (iId) {
    case IDC_EXECUTE:      MAIN_OnExecute(hDlg); break;
    case IDC_EXIT:         PostMessageA(hDlg, WM_SYSCOMMAND, SC_CLOSE, 0); break;
    case IDC_TREEMODE:     MAIN_OnDisplayMode(hDlg, TRUE); break;
    case IDC_LISTMODE:     MAIN_OnDisplayMode(hDlg, FALSE); break;
    case IDC_LOADLIST:     PATHLIST_Load(); break;
    case IDC_BROWSEPATH:   MAIN_OnBrowseFolder(hDlg); break;
    case IDC_BROWSEOUTPUT: PostMessageA(hDlg, WM_SYSCOMMAND, IDM_CHOOSEOUTPUT, 0); break;
    case IDC_PATTERNON:    MAIN_OnPatternSwitch(hDlg); break;
    case IDC_TOGGLE:       MAIN_OnToggle(hDlg); break;
    default:               return FALSE;
    }
    return TRUE;
}

static BOOL MAIN_OnSysCommand(HWND hDlg, WPARAM wParam)
{
    if (wParam == IDM_CHOOSEOUTPUT) {
        MAIN_OnChooseOutput(hDlg);
        return TRUE;
    }
    if (wParam == SC_CLOSE) {
        DestroyWindow(hMainWnd);
        return TRUE;
    }
    return FALSE;
}

// lParam is the id of the control dropped on; a drop without a name empties it.
static void MAIN_OnDrop(HWND hDlg, HDROP hDrop, LPARAM lParam)
{
    ZeroMemory(szTargetPath, sizeof szTargetPath);
    DROP_QueryFile(WM_DROPFILES, hDrop, lParam, szTargetPath);
    SetDlgItemTextA(hDlg, (int)lParam, szTargetPath);
}

static void MAIN_OnCount(HWND hDlg, int iTotal)
{
    char szTotal[16];
    wsprintfA(szTotal, "%d", iTotal);
    SetDlgItemTextA(hDlg, IDC_COUNT, szTotal);
}

static void MAIN_OnKeyDown(HWND hDlg, WPARAM wParam)
{
    char szText[64];
    wsprintfA(szText, "WM_KEYDOWN wParam=%d", (int)wParam);
    SYS_MessageBox(hDlg, szText, "KESRAN", MB_OK);
}

static void MAIN_OnDestroy(HWND hDlg)
{
    PATHLIST_Save();
    MAIN_ControlsToOptions(hDlg);
    OPTIONS_Save(&MainRun.Options);
}
