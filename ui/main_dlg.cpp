#include "ui/main_dlg.h"
#include "ui/arcgroup.h"
#include "ui/choosers.h"
#include "ui/dpi.h"
#include "ui/compare_run.h"
#include "ui/history.h"
#include "ui/lang.h"
#include "ui/options_dlg.h"
#include "ui/progress_dlg.h"
#include "ui/resource.h"
#include "ui/shell.h"
#include "ui/shellreg.h"
#include "archive/arcreg.h"
#include "engine/file.h"
#include "engine/formats.h"
#include "ui/sys.h"
#include "engine/text.h"
#include "settings/options.h"
#include "settings/pathlist.h"
#include "settings/winstate.h"
#include "kesran_release.h"
#include <shlwapi.h>
#include "engine/counts.h"
#include <commctrl.h>

#define MAIN_PATTERN_MAX   258          // CP932 bytes of PatternString taken from its field
#define MAIN_DEFAULT_MAX   259          // characters of the default output path
#define MAIN_COLLAPSED_CX  494
#define MAIN_COLLAPSED_CY  123
#define MAIN_EXPANDED_CX   674
#define MAIN_EXPANDED_CY   174
#define MAIN_SUMMARY_CY    16           // the summary line, when there is one, below either state

// Directories read on as many threads as suit the machine; counts sent at the
// pace the eye follows.
LISTRUN MainRun = {
    .Options = LIST_DEFAULT_OPTIONS,
    .Extra = LIST_DefaultExtra(),
    .sPath = L"",
    .asMorePaths = {},
    .sOutput = L"",
    .sBaseDir = L"",
    .hOutput = NULL,
    .psCopy = NULL,
    .Counts = { .pCtx = NULL, .pfnCount = NULL, .pfnFolder = NULL, .pfnHashed = NULL },
    .bAbort = 0,
    .iThreads = 0,
    .dwAheadBudget = 0,
    .dwCountMs = LIST_COUNT_INTERVAL_MS,
    .qwNestedBytes = 0,
    .sPageDir = L"",
};

static WNDPROC pfnPathComboProc;
static WNDPROC pfnOutputEditProc;
static HICON   hSmallIcon;              // loaded once, kept for the life of the process
static BOOL    bRunAborted;             // the counts shown are those of a run aborted
static POINT   ptSystemPlace;           // where the system put the dialog at this start
static BOOL    bPlaceOnWorkArea;        // a kept place awaits the state's size to be moved in
static WINFOLDERS KeptFolders;          // the folders last chosen in the choosers, kept between starts
static std::wstring wsListedFolder;     // the folder of the JSON listing last written at this start
static int     cyArchiveMore;           // pixels the archive group added to the expanded height, at iDpiMade
static int     iDpiMade;                // the DPI the dialog was made at
static int     iDpiNow;                 // and the DPI of its monitor now
static HFONT   hDpiFont;                // the font made for iDpiNow; null while it is iDpiMade
static HWND    hSummaryTip;             // the summary line's whole text, over the line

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

static void MAIN_OnInitDialog(HWND hDlg);
static BOOL MAIN_OnCommand(HWND hDlg, int iId, int iNotify);
static BOOL MAIN_OnSysCommand(HWND hDlg, WPARAM wParam);
static void MAIN_OnDrop(HWND hDlg, HDROP hDrop, LPARAM lParam);
static void MAIN_OnCount(HWND hDlg, int iTotal);
static void MAIN_OnKeyDown(HWND hDlg, WPARAM wParam);
static void MAIN_OnDestroy(HWND hDlg);
static void MAIN_OnHelp(HWND hDlg);
static void MAIN_OnDpiChanged(HWND hDlg, int iDpi, const RECT *prcSuggested);
static std::wstring MAIN_Summary(const LISTEXTRA *pExtra);
static void MAIN_ShowSummary(HWND hDlg);
static void MAIN_ApplyState(HWND hDlg, BOOL bExpanded);
static BOOL MAIN_IsExpanded(HWND hDlg);

INT_PTR CALLBACK MainDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg) {
    case WM_INITDIALOG:
        MAIN_OnInitDialog(hDlg);
        return TRUE;
    case WM_COMMAND:
        return MAIN_OnCommand(hDlg, LOWORD(wParam), HIWORD(wParam));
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
    case WM_HELP:
        MAIN_OnHelp(hDlg);
        return TRUE;
    case WM_DPICHANGED:
        MAIN_OnDpiChanged(hDlg, HIWORD(wParam), (const RECT *)lParam);
        return TRUE;
    case WM_DESTROY:
        MAIN_OnDestroy(hDlg);
        return FALSE;
    case WM_NCDESTROY:
        if (hDpiFont)
            DeleteObject(hDpiFont);
        hDpiFont = NULL;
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

// The control's text whole.
static std::wstring MAIN_GetText(HWND hDlg, int iId)
{
    HWND hItem = GetDlgItem(hDlg, iId);
    std::wstring ws(GetWindowTextLengthW(hItem) + 1, L'\0');
    ws.resize(GetWindowTextW(hItem, &ws[0], (int)ws.size()));
    return ws;
}

// The pattern field into PatternString: a list that CP932 holds at most
// MAIN_PATTERN_MAX bytes of it, as ever; any other as typed.
static void MAIN_GetPattern(HWND hDlg, WCHAR *pszPattern, size_t cwchPattern)
{
    TEXT_CopyList(pszPattern, cwchPattern, MAIN_GetText(hDlg, IDC_PATTERN), MAIN_PATTERN_MAX);
}

// The items of the format list; an item's index is its row in the format table.
static void MAIN_FillFormats(HWND hDlg)
{
    for (int i = 0; i < LIST_FormatCount; i++)
        SendDlgItemMessageW(hDlg, IDC_FORMAT, CB_ADDSTRING, 0, (LPARAM)LANG_String(hInst, LIST_Formats[i].uLabel).c_str());
}

static int MAIN_GetFormat(HWND hDlg)
{
    return LIST_Format((int)SendDlgItemMessageW(hDlg, IDC_FORMAT, CB_GETCURSEL, 0, 0))->iId;
}

static void MAIN_OptionsToControls(HWND hDlg)
{
    for (const auto &c : aCheckBox)
        MAIN_SetCheck(hDlg, c.iId, MainRun.Options.*c.piField);
    // The flat mode's ﾃﾞｨﾚｸﾄﾘ表示 comes back as it was saved; only a switch
    // of mode by the user clears it.
    BOOL bTree = !MainRun.Options.FileListMode;
    MAIN_SetCheck(hDlg, bTree ? IDC_TREEMODE : IDC_LISTMODE, 1);
    if (bTree)
        MAIN_SetCheck(hDlg, IDC_DIRVIEW, 1);
    EnableWindow(GetDlgItem(hDlg, IDC_DIRVIEW), !bTree);
    MAIN_SetCheck(hDlg, IDC_PATTERNON, MainRun.Options.PatternOn);
    SetDlgItemTextW(hDlg, IDC_PATTERN, MainRun.Options.PatternString);
    MAIN_PostCommand(hDlg, IDC_PATTERNON);
    SetDlgItemTextW(hDlg, IDC_OUTPUT, MainRun.sOutput.c_str());
    SendDlgItemMessageW(hDlg, IDC_FORMAT, CB_SETCURSEL, (WPARAM)MainRun.Extra.iFormat, 0);
}

static void MAIN_ControlsToOptions(HWND hDlg)
{
    for (const auto &c : aCheckBox)
        MainRun.Options.*c.piField = MAIN_IsChecked(hDlg, c.iId) ? 1 : 0;
    MainRun.Options.FileListMode = MAIN_IsChecked(hDlg, IDC_LISTMODE) ? 1 : 0;
    MainRun.Options.PatternOn    = MAIN_IsChecked(hDlg, IDC_PATTERNON) ? 1 : 0;
    MAIN_GetPattern(hDlg, MainRun.Options.PatternString, ARRAYSIZE(MainRun.Options.PatternString));
    MainRun.Options.ArchiveMask = ARCGRP_Mask(hDlg);
    MainRun.sOutput = MAIN_GetText(hDlg, IDC_OUTPUT);
    MainRun.Extra.iFormat = MAIN_GetFormat(hDlg);
}

// Drops on the two controls that accept them go to the dialog, with the
// control's id in lParam.
static LRESULT MAIN_ForwardDrop(WNDPROC pfnPrevious, int iId, HWND hWnd, UINT uMsg,
                                WPARAM wParam, LPARAM lParam)
{
    if (uMsg == WM_DROPFILES)
        return SendMessageW(hMainDlg, WM_DROPFILES, wParam, (LPARAM)iId);
    return CallWindowProcW(pfnPrevious, hWnd, uMsg, wParam, lParam);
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
    return (WNDPROC)SetWindowLongPtrW(GetDlgItem(hDlg, iId), GWLP_WNDPROC, (LONG_PTR)pfnNew);
}

// The default output file of a format, with the format's ending; it keeps
// its classic bound: a long temporary directory cuts it.
static std::wstring MAIN_DefaultOutputPath(int iFormat)
{
    WCHAR szOutput[MAIN_DEFAULT_MAX + 1] = L"";
    GetTempPathW(MAIN_DEFAULT_MAX, szOutput);
    int iLength = lstrlenW(szOutput);
    std::wstring sName = std::wstring(L"TreeTemp") + LIST_Format(iFormat)->pszEnding;
    lstrcpynW(szOutput + iLength, sName.c_str(), MAIN_DEFAULT_MAX + 1 - iLength);
    return szOutput;
}

// The folder part of a path, made full; empty when it has none.
static std::wstring MAIN_FolderOf(const std::wstring &wsPath)
{
    const std::wstring wsFull = FILE_FullPathName(wsPath.c_str());
    const WCHAR *pszName = FILE_NamePart(wsFull.c_str());
    std::wstring wsFolder = wsFull.substr(0, pszName - wsFull.c_str());
    if (wsFolder.size() > 3 && wsFolder.back() == L'\\')
        wsFolder.pop_back();
    return wsFolder;
}

static BOOL MAIN_IsFolder(const std::wstring &wsFolder)
{
    const std::wstring wsLong = FILE_LongPath(FILE_FullPathName(wsFolder.c_str()));
    DWORD dwAttributes = wsFolder.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(wsLong.c_str());
    return dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Where 比較's chooser opens: beside the JSON listing last written, else
// the stored listing last chosen, else the last output chosen; empty: the
// system's choice.
static std::wstring MAIN_ListingStart(void)
{
    for (const std::wstring *pws : { &wsListedFolder, &KeptFolders.sListing, &KeptFolders.sOutput })
        if (MAIN_IsFolder(*pws))
            return FILE_DirectoryPrefix(*pws);
    return std::wstring();
}

// The place where the dialog was left, while a monitor still shows some of
// it (one may have been unplugged since); the state it was left in. Once
// the state has its size, the dialog is moved wholly onto that monitor's
// work area. The posted toggle turns the label's state over: ">>" here
// makes it expand.
static void MAIN_RestoreWindow(HWND hDlg)
{
    RECT rc;
    GetWindowRect(hDlg, &rc);
    ptSystemPlace = { rc.left, rc.top };
    WINSTATE state;
    WINSTATE_Load(&state);
    const RECT rcKept = { state.x, state.y, state.x + rc.right - rc.left, state.y + rc.bottom - rc.top };
    bPlaceOnWorkArea = state.bPlaced && MonitorFromRect(&rcKept, MONITOR_DEFAULTTONULL);
    if (bPlaceOnWorkArea)
        SetWindowPos(hDlg, NULL, state.x, state.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (state.bExpanded)
        SetDlgItemTextA(hDlg, IDC_TOGGLE, ">>");
}

// A place is kept only when it is not the one the system gave at this start.
static void MAIN_SaveWindow(HWND hDlg)
{
    WINDOWPLACEMENT wp;
    wp.length = sizeof(wp);
    RECT rc;
    GetWindowRect(hDlg, &rc);
    if (IsIconic(hDlg) && GetWindowPlacement(hDlg, &wp))
        rc = wp.rcNormalPosition;
    WINSTATE state;
    state.x = rc.left;
    state.y = rc.top;
    state.bPlaced = rc.left != ptSystemPlace.x || rc.top != ptSystemPlace.y;
    state.bExpanded = MAIN_IsExpanded(hDlg);
    WINSTATE_Save(&state);
}

// The summary line's tooltip shows its whole text, which the line itself
// may end with "…" to fit.
static void MAIN_MakeSummaryTip(HWND hDlg)
{
    HWND hSummary = GetDlgItem(hDlg, IDC_SUMMARY);
    SetWindowLongW(hSummary, GWL_STYLE, GetWindowLongW(hSummary, GWL_STYLE) | SS_NOTIFY);
    hSummaryTip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, NULL, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hDlg, NULL, hInst, NULL);
    TTTOOLINFOW ti = {};
    ti.cbSize = sizeof(ti);
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ti.hwnd = hDlg;
    ti.uId = (UINT_PTR)hSummary;
    ti.lpszText = (LPWSTR)L"";
    SendMessageW(hSummaryTip, TTM_ADDTOOLW, 0, (LPARAM)&ti);
    SendMessageW(hSummaryTip, TTM_SETMAXTIPWIDTH, 0, 600);
}

static void MAIN_SetSummaryTip(HWND hDlg, const std::wstring &ws)
{
    TTTOOLINFOW ti = {};
    ti.cbSize = sizeof(ti);
    ti.hwnd = hDlg;
    ti.uId = (UINT_PTR)GetDlgItem(hDlg, IDC_SUMMARY);
    ti.lpszText = (LPWSTR)ws.c_str();
    SendMessageW(hSummaryTip, TTM_UPDATETIPTEXTW, 0, (LPARAM)&ti);
}

// The format list's widest item.
static int MAIN_DroppedWidth(HWND hDlg)
{
    HWND hCombo = GetDlgItem(hDlg, IDC_FORMAT);
    HDC hdc = GetDC(hCombo);
    HGDIOBJ hPrevious = SelectObject(hdc, (HGDIOBJ)SendMessageW(hCombo, WM_GETFONT, 0, 0));
    int cx = 0;
    for (int i = 0; i < LIST_FormatCount; i++) {
        std::wstring ws = LANG_String(hInst, LIST_Formats[i].uLabel);
        SIZE size = { 0, 0 };
        GetTextExtentPoint32W(hdc, ws.c_str(), (int)ws.size(), &size);
        cx = size.cx > cx ? size.cx : cx;
    }
    SelectObject(hdc, hPrevious);
    ReleaseDC(hCombo, hdc);
    return cx + 2 * GetSystemMetrics(SM_CXVSCROLL);
}

static void MAIN_OnInitDialog(HWND hDlg)
{
    SetDlgItemTextW(hDlg, IDC_VERSIONLABEL, (std::wstring(L"Ver. ") + KESRAN_VERSION_TEXT).c_str());
    iDpiMade = iDpiNow = DPI_Of(hDlg);
    DPI_TakeOver(hDlg);
    cyArchiveMore = ARCGRP_Make(hDlg);
    MAIN_MakeSummaryTip(hDlg);
    // The items are wider than the field beside its label.
    SendDlgItemMessageW(hDlg, IDC_FORMAT, CB_SETDROPPEDWIDTH, (WPARAM)MAIN_DroppedWidth(hDlg), 0);

    HMENU hSysMenu = GetSystemMenu(hDlg, FALSE);
    DeleteMenu(hSysMenu, SC_MAXIMIZE, MF_BYCOMMAND);
    DeleteMenu(hSysMenu, SC_SIZE, MF_BYCOMMAND);
    AppendMenuW(hSysMenu, MF_SEPARATOR, 0, NULL);
    AppendMenuW(hSysMenu, MF_STRING, IDM_ABOUT, LANG_String(hInst, IDS_ABOUT_MENU).c_str());

    if (!hSmallIcon)
        hSmallIcon = (HICON)LoadImageA(hInst, MAKEINTRESOURCEA(IDI_KESRAN), IMAGE_ICON, 32, 32, 0);
    SendMessageA(hDlg, WM_SETICON, ICON_SMALL, (LPARAM)hSmallIcon);

    RECT rc;
    GetWindowRect(hMainWnd, &rc);
    WND_MoveInScreen(hDlg, rc.left, rc.top, TRUE);
    MAIN_RestoreWindow(hDlg);

    MAIN_PostCommand(hDlg, IDC_TOGGLE);
    OPTIONS_Load(&MainRun.Options);
    OPTIONS_LoadExtra(&MainRun.Extra);
    WINSTATE_LoadFolders(&KeptFolders);
    MainRun.sOutput = MAIN_DefaultOutputPath(MainRun.Extra.iFormat);
    // A relative path is always taken against the folder the program started in.
    MainRun.sBaseDir = FILE_CurrentDirectory();
    MAIN_FillFormats(hDlg);
    MAIN_OptionsToControls(hDlg);
    SetDlgItemTextW(hDlg, IDC_SUMMARY, MAIN_Summary(&MainRun.Extra).c_str());
    MAIN_SetSummaryTip(hDlg, MAIN_Summary(&MainRun.Extra));
    MAIN_PostCommand(hDlg, IDC_LOADLIST);

    pfnPathComboProc  = MAIN_Subclass(hDlg, IDC_PATH, PathComboSubclassProc);
    pfnOutputEditProc = MAIN_Subclass(hDlg, IDC_OUTPUT, OutputEditSubclassProc);
    hMainDlg = hDlg;
}

static void MAIN_OnCompareExecute(HWND hDlg, const std::wstring &wsPath);

static void MAIN_OnExecute(HWND hDlg)
{
    const std::wstring wsPath = MAIN_GetText(hDlg, IDC_PATH);
    if (MAIN_IsChecked(hDlg, IDC_COMPARE)) {
        MAIN_OnCompareExecute(hDlg, wsPath);
        return;
    }
    MAIN_ControlsToOptions(hDlg);
    HCURSOR hPrevious = SetCursor(LoadCursorA(NULL, IDC_WAIT));
    // Several roots, ";" between them, are listed in turn into one listing.
    std::vector<std::wstring> awsRoot = LIST_SplitRoots(wsPath, MainRun.sBaseDir);
    MainRun.sPath = awsRoot[0];
    MainRun.asMorePaths.assign(awsRoot.begin() + 1, awsRoot.end());
    PROGRESSJOB job = { .pRun = &MainRun, .Result = {}, .bNoHandOver = 0 };
    bRunAborted = FALSE;
    INT_PTR iResult = LANG_DialogBox(hInst, IDD_PROGRESS, hDlg, ProgressDlgProc, (LPARAM)&job);
    SetCursor(hPrevious);
    // Totals still on their way are marked as they arrive.
    if (iResult != -1 && job.Result.iStatus == LIST_ABORTED) {
        bRunAborted = TRUE;
        MAIN_OnCount(hDlg, (int)job.Result.llCount);
    }
    // 1 is a listing written and shown; -1 would be a dialog that never ran.
    if (iResult == 1)
        PATHLIST_Add(hDlg, job.Result.sRoot);
    if (iResult != -1 && job.Result.iStatus == LIST_LISTED && MainRun.Extra.iFormat == LIST_FORMAT_JSON &&
        !job.Result.sOutput.empty())
        wsListedFolder = MAIN_FolderOf(job.Result.sOutput);
    SetDlgItemTextW(hDlg, IDC_PATH, iResult == 1 ? job.Result.sRoot.c_str() : wsPath.c_str());
}

// 実行 with a stored listing chosen: the comparison instead of the listing.
static void MAIN_OnCompareExecute(HWND hDlg, const std::wstring &wsPath)
{
    MAIN_ControlsToOptions(hDlg);
    MainRun.sPath = wsPath;
    std::wstring wsRoot, wsOutput;
    int bDone = CMPRUN_Execute(hDlg, MAIN_GetText(hDlg, IDC_COMPAREFILE), &MainRun,
                               MAIN_DefaultOutputPath(MainRun.Extra.iFormat), &wsOutput, &wsRoot);
    if (!wsOutput.empty() && wsOutput != MainRun.sOutput) {
        MainRun.sOutput = wsOutput;
        SetDlgItemTextW(hDlg, IDC_OUTPUT, wsOutput.c_str());
    }
    if (bDone) {
        PATHLIST_Add(hDlg, wsRoot);
        SetDlgItemTextW(hDlg, IDC_PATH, wsRoot.c_str());
    }
}

// Checking 比較 chooses the stored listing, where the last one is; without
// one chosen it stays off. Unchecking forgets it: each comparison is
// chosen anew.
static void MAIN_OnCompareSwitch(HWND hDlg)
{
    std::wstring wsChosen, wsStart = MAIN_GetText(hDlg, IDC_COMPAREFILE);
    if (wsStart.empty())
        wsStart = MAIN_ListingStart();
    if (MAIN_IsChecked(hDlg, IDC_COMPARE)) {
        if (DLG_OpenListing(hInst, hDlg, wsStart.c_str(), &wsChosen))
            KeptFolders.sListing = MAIN_FolderOf(wsChosen);
        else
            MAIN_SetCheck(hDlg, IDC_COMPARE, 0);
    }
    SetDlgItemTextW(hDlg, IDC_COMPAREFILE, wsChosen.c_str());
}

static void MAIN_OnBrowseFolder(HWND hDlg)
{
    std::wstring wsResult;
    if (DLG_BrowseFolder(hInst, hDlg, MAIN_GetText(hDlg, IDC_PATH).c_str(), &wsResult) == 1)
        SetDlgItemTextW(hDlg, IDC_PATH, wsResult.c_str());
}

static void MAIN_OnChooseOutput(HWND hDlg)
{
    std::wstring wsResult;
    // The chooser starts from the field as it reads now, typed or dropped;
    // the default file is proposed in the folder of the last output chosen.
    const int iFormat = MAIN_GetFormat(hDlg);
    std::wstring wsStart = MAIN_GetText(hDlg, IDC_OUTPUT);
    if (wsStart == MAIN_DefaultOutputPath(iFormat) && MAIN_IsFolder(KeptFolders.sOutput))
        wsStart = FILE_DirectoryPrefix(KeptFolders.sOutput) + FILE_NamePart(wsStart.c_str());
    if (!DLG_SaveFileName(hInst, hDlg, wsStart.c_str(), iFormat, &wsResult))
        return;
    KeptFolders.sOutput = MAIN_FolderOf(wsResult);
    MainRun.sOutput = wsResult;
    SetDlgItemTextW(hDlg, IDC_OUTPUT, wsResult.c_str());
}

// Another format: the default output file follows it; a path the user
// typed stays as typed.
static void MAIN_OnFormatChange(HWND hDlg)
{
    int iFormat = MAIN_GetFormat(hDlg);
    if (MAIN_GetText(hDlg, IDC_OUTPUT) == MAIN_DefaultOutputPath(MainRun.Extra.iFormat)) {
        MainRun.sOutput = MAIN_DefaultOutputPath(iFormat);
        SetDlgItemTextW(hDlg, IDC_OUTPUT, MainRun.sOutput.c_str());
    }
    MainRun.Extra.iFormat = iFormat;
    MAIN_ShowSummary(hDlg);
}

// The Explorer box shows whether the verbs name this program's file (they
// may name a copy elsewhere); they change only when the box does.
static void MAIN_OnOptions(HWND hDlg)
{
    const std::wstring wsExe = SHREG_ProgramPath();
    const int bRegistered = SHREG_IsRegistered(wsExe);
    MainRun.Extra.bShellMenu = bRegistered;
    if (OPTDLG_Run(hInst, hDlg, &MainRun.Extra) != 1)
        return;
    if (MainRun.Extra.bShellMenu != bRegistered) {
        int bDone = MainRun.Extra.bShellMenu ? SHREG_Register(wsExe, LANG_String(hInst, IDS_SHELL_VERB))
                                             : SHREG_Unregister();
        if (!bDone)
            SYS_MessageBoxW(hDlg, LANG_String(hInst, IDS_SHELL_FAILED).c_str(), L"KESRAN", MB_OK | MB_ICONWARNING);
    }
    MAIN_ShowSummary(hDlg);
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
// Dialog units in pixels of the DPI now: the dialog manager's units are
// those of the DPI the dialog was made at.
static void MAIN_MapDialogRect(HWND hDlg, RECT *prc)
{
    MapDialogRect(hDlg, prc);
    prc->left = MulDiv(prc->left, iDpiNow, iDpiMade);
    prc->top = MulDiv(prc->top, iDpiNow, iDpiMade);
    prc->right = MulDiv(prc->right, iDpiNow, iDpiMade);
    prc->bottom = MulDiv(prc->bottom, iDpiNow, iDpiMade);
}

static void MAIN_SetClientSize(HWND hDlg, int cx, int cy, int cyMore)
{
    RECT rc = { 0, 0, 4, 8 };
    if (MapDialogRect(hDlg, &rc) && rc.right > 0 && rc.bottom > 0) {
        cx = MulDiv(cx, rc.right, 7);
        cy = MulDiv(cy, rc.bottom, 12);
    }
    WND_SetClientSize(hDlg, MulDiv(cx, iDpiNow, iDpiMade), MulDiv(cy, iDpiNow, iDpiMade) + cyMore, TRUE);
}

static void MAIN_AddPart(std::wstring *pws, const std::wstring &wsPart)
{
    if (!pws->empty())
        *pws += LANG_String(hInst, IDS_SUMMARY_SEPARATOR);
    *pws += wsPart;
}

// One option's part of the summary line.
static std::wstring MAIN_SummaryPart(const LISTOPTION *pOption, const LISTEXTRA *pExtra)
{
    switch (pOption->iKind) {
    case LIST_OPT_LIST:
        return LANG_Format(hInst, pOption->uSummary, pExtra->*pOption->pszList);
    case LIST_OPT_NUMBER:
        return LANG_Format(hInst, pOption->uSummary, pExtra->*pOption->piValue);
    case LIST_OPT_CHOICE:
        return LANG_Format(hInst, pOption->uSummary,
                           LANG_String(hInst, pOption->pfnItem(pExtra->*pOption->piValue)).c_str());
    default:
        return LANG_String(hInst, pOption->uSummary);
    }
}

// The options that differ from their defaults in a few words; empty when
// every one is at its default.
static std::wstring MAIN_Summary(const LISTEXTRA *pExtra)
{
    std::wstring ws;
    for (int i = 0; i < LIST_ExtraOptionCount; i++)
        if (LIST_ExtraOptions[i].uSummary && !LIST_IsDefaultOption(&LIST_ExtraOptions[i], pExtra))
            MAIN_AddPart(&ws, MAIN_SummaryPart(&LIST_ExtraOptions[i], pExtra));
    return ws;
}

static BOOL MAIN_IsExpanded(HWND hDlg)
{
    WCHAR szLabel[4] = L"";
    GetDlgItemTextW(hDlg, IDC_TOGGLE, szLabel, ARRAYSIZE(szLabel));
    return szLabel[0] == L'<';
}

// The summary line sits below the state's controls, which grows by its
// height; with every option at its default there is none, and the dialog
// keeps its classic sizes.
static void MAIN_ShowSummary(HWND hDlg)
{
    SetDlgItemTextW(hDlg, IDC_SUMMARY, MAIN_Summary(&MainRun.Extra).c_str());
    MAIN_SetSummaryTip(hDlg, MAIN_Summary(&MainRun.Extra));
    MAIN_ApplyState(hDlg, MAIN_IsExpanded(hDlg));
}

// The controls that the state's area does not hold whole are hidden, so that
// none shows in part and Tab and the Alt+letters never reach one the user
// cannot see whole; the summary line below the area is no room for them.
static void MAIN_ShowControlsInside(HWND hDlg, int cySummary)
{
    RECT rcClient;
    GetClientRect(hDlg, &rcClient);
    rcClient.bottom -= cySummary;
    for (HWND hItem = GetWindow(hDlg, GW_CHILD); hItem; hItem = GetWindow(hItem, GW_HWNDNEXT)) {
        int iId = GetDlgCtrlID(hItem);
        if (iId == IDC_LOADLIST)
            continue;
        if (iId == IDC_SUMMARY) {
            ShowWindow(hItem, GetWindowTextLengthW(hItem) > 0 ? SW_SHOWNA : SW_HIDE);
            continue;
        }
        RECT rc;
        GetWindowRect(hItem, &rc);
        MapWindowPoints(NULL, hDlg, (POINT *)&rc, 2);
        BOOL bInside = rc.right <= rcClient.right && rc.bottom <= rcClient.bottom;
        ShowWindow(hItem, bInside ? SW_SHOWNA : SW_HIDE);
    }
}

static void MAIN_ApplyState(HWND hDlg, BOOL bExpanded)
{
    int cy = bExpanded ? MAIN_EXPANDED_CY : MAIN_COLLAPSED_CY;
    HWND hSummary = GetDlgItem(hDlg, IDC_SUMMARY);
    BOOL bSummary = GetWindowTextLengthW(hSummary) > 0;
    const int cyMore = bExpanded ? MulDiv(cyArchiveMore, iDpiNow, iDpiMade) : 0;
    MAIN_SetClientSize(hDlg, bExpanded ? MAIN_EXPANDED_CX : MAIN_COLLAPSED_CX, cy + (bSummary ? MAIN_SUMMARY_CY : 0),
                       cyMore);
    int cySummary = 0;
    if (bSummary) {
        // Just below the state's height, as wide as the client area leaves it.
        RECT rcClient;
        GetClientRect(hDlg, &rcClient);
        RECT rc = { 5, MulDiv(cy, 8, 12), 5, MulDiv(cy, 8, 12) + 9 };
        MAIN_MapDialogRect(hDlg, &rc);
        rc.top += cyMore;
        rc.bottom += cyMore;
        rc.right = rcClient.right - rc.left;
        MoveWindow(hSummary, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, TRUE);
        cySummary = rcClient.bottom - rc.top;
    }
    if (bPlaceOnWorkArea) {
        bPlaceOnWorkArea = FALSE;
        WND_MoveOnWorkArea(hDlg);
    }
    MAIN_ShowControlsInside(hDlg, cySummary);
}

// The label says which way the next press goes: ">>" expands, "<<" collapses.
static void MAIN_OnToggle(HWND hDlg)
{
    char szLabel[256] = "";
    GetDlgItemTextA(hDlg, IDC_TOGGLE, szLabel, 255);
    BOOL bExpand = szLabel[0] == '>';
    SetDlgItemTextA(hDlg, IDC_TOGGLE, bExpand ? "<<" : ">>");
    MAIN_ApplyState(hDlg, bExpand);
}

// Esc closes an open list first, as in any dialog; otherwise it is Exit.
static void MAIN_OnCancel(HWND hDlg)
{
    for (int iId : { IDC_PATH, IDC_FORMAT }) {
        if (SendDlgItemMessageW(hDlg, iId, CB_GETDROPPEDSTATE, 0, 0)) {
            SendDlgItemMessageW(hDlg, iId, CB_SHOWDROPDOWN, FALSE, 0);
            return;
        }
    }
    PostMessageA(hDlg, WM_SYSCOMMAND, SC_CLOSE, 0);
}

static BOOL MAIN_OnCommand(HWND hDlg, int iId, int iNotify)
{
    switch (iId) {
    case IDC_FORMAT:
        if (iNotify != CBN_SELCHANGE)
            return FALSE;
        MAIN_OnFormatChange(hDlg);
        break;
    case IDC_OPTIONS:      MAIN_OnOptions(hDlg); break;
    case IDC_EXECUTE:      MAIN_OnExecute(hDlg); break;
    case IDC_EXIT:         PostMessageA(hDlg, WM_SYSCOMMAND, SC_CLOSE, 0); break;
    case IDCANCEL:         MAIN_OnCancel(hDlg); break;
    case IDC_TREEMODE:     MAIN_OnDisplayMode(hDlg, TRUE); break;
    case IDC_LISTMODE:     MAIN_OnDisplayMode(hDlg, FALSE); break;
    case IDC_LOADLIST:     PATHLIST_Show(hDlg, PATHLIST_Load()); break;
    case IDC_BROWSEPATH:   MAIN_OnBrowseFolder(hDlg); break;
    case IDC_BROWSEOUTPUT: PostMessageA(hDlg, WM_SYSCOMMAND, IDM_CHOOSEOUTPUT, 0); break;
    case IDC_PATTERNON:    MAIN_OnPatternSwitch(hDlg); break;
    case IDC_TOGGLE:       MAIN_OnToggle(hDlg); break;
    case IDC_COMPARE:      MAIN_OnCompareSwitch(hDlg); break;
    default:               return FALSE;
    }
    return TRUE;
}

// The version and where this copy runs from: a moved copy is told apart.
static void MAIN_ShowAbout(HWND hDlg)
{
    std::wstring ws = std::wstring(L"KESRAN Ver. ") + KESRAN_VERSION_TEXT + L"\n\n" + SHREG_ProgramPath();
    SYS_MessageBoxW(hDlg, ws.c_str(), LANG_String(hInst, IDS_ABOUT_TITLE).c_str(), MB_OK | MB_ICONINFORMATION);
}

// The package's README.html: beside the program, or in the folder above
// it, which holds the 32-bit and the 64-bit folders. Empty when neither has it.
static std::wstring MAIN_ReadmePath(const std::wstring &wsExe)
{
    std::wstring wsDir = wsExe.substr(0, wsExe.rfind(L'\\'));
    for (int iUp = 0; iUp < 2 && !wsDir.empty(); iUp++) {
        std::wstring wsReadme = wsDir + L"\\README.html";
        if (GetFileAttributesW(wsReadme.c_str()) != INVALID_FILE_ATTRIBUTES)
            return wsReadme;
        size_t iSlash = wsDir.rfind(L'\\');
        wsDir = iSlash == std::wstring::npos ? std::wstring() : wsDir.substr(0, iSlash);
    }
    return std::wstring();
}

// The read-me at the main dialog's section in the user's language. The
// section goes to the program that shows web pages as an address: the
// shell, given the file, drops "#".
static void MAIN_OnHelp(HWND hDlg)
{
    const std::wstring wsExe = SHREG_ProgramPath();
    const std::wstring wsReadme = MAIN_ReadmePath(wsExe);
    if (wsReadme.empty()) {
        std::wstring wsBeside = wsExe.substr(0, wsExe.rfind(L'\\') + 1) + L"README.html";
        SYS_MessageBoxW(hDlg, LANG_Format(hInst, IDS_NO_README, wsBeside.c_str()).c_str(), L"KESRAN",
                        MB_OK | MB_ICONWARNING);
        return;
    }
    WCHAR szUrl[2084] = L"";   // the longest address the shell takes
    DWORD cchUrl = ARRAYSIZE(szUrl);
    WCHAR szViewer[MAX_PATH] = L"";
    DWORD cchViewer = ARRAYSIZE(szViewer);
    std::wstring wsAddress;
    if (SUCCEEDED(UrlCreateFromPathW(wsReadme.c_str(), szUrl, &cchUrl, 0)))
        wsAddress = L"\"" + std::wstring(szUrl) + L"#" + LANG_String(hInst, IDS_README_SECTION) + L"\"";
    int bViewer = !wsAddress.empty() &&
                  SUCCEEDED(AssocQueryStringW(ASSOCF_NONE, ASSOCSTR_EXECUTABLE, L".html", L"open", szViewer, &cchViewer));
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOASYNC;
    info.hwnd = hDlg;
    info.lpVerb = L"open";
    info.lpFile = bViewer ? szViewer : wsReadme.c_str();
    info.lpParameters = bViewer ? wsAddress.c_str() : NULL;
    info.nShow = SW_SHOWNORMAL;
    SYS_ShellExecuteEx(&info);
}

static BOOL MAIN_OnSysCommand(HWND hDlg, WPARAM wParam)
{
    if ((wParam & 0xFFF0) == IDM_ABOUT) {
        MAIN_ShowAbout(hDlg);
        return TRUE;
    }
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

// lParam is the id of the control dropped on; a drop without a name empties
// it. The path box takes every name, ";" between them, to list them all; the
// output field the first.
static void MAIN_OnDrop(HWND hDlg, HDROP hDrop, LPARAM lParam)
{
    std::wstring wsName;
    if (lParam == IDC_PATH) {
        std::vector<std::wstring> awsName;
        DROP_QueryFiles(WM_DROPFILES, hDrop, &awsName);
        for (size_t i = 0; i < awsName.size(); i++)
            wsName += (i ? L";" : L"") + awsName[i];
    } else {
        DROP_QueryFile(WM_DROPFILES, hDrop, lParam, &wsName);
    }
    SetDlgItemTextW(hDlg, (int)lParam, wsName.c_str());
}

static void MAIN_OnCount(HWND hDlg, int iTotal)
{
    if (bRunAborted) {
        SetDlgItemTextW(hDlg, IDC_COUNT,
                        LANG_Format(hInst, IDS_COUNT_ABORTED, CNT_GroupedText(iTotal).c_str()).c_str());
        return;
    }
    SetDlgItemTextW(hDlg, IDC_COUNT, CNT_GroupedText(iTotal).c_str());
}

static void MAIN_OnKeyDown(HWND hDlg, WPARAM wParam)
{
    SYS_MessageBoxW(hDlg, LANG_Format(hInst, IDS_KEYDOWN, (int)wParam).c_str(), L"KESRAN", MB_OK);
}

// Another monitor's DPI: every control and the font scaled, the state's
// size again, at the place the system suggests.
static void MAIN_OnDpiChanged(HWND hDlg, int iDpi, const RECT *prcSuggested)
{
    if (iDpi <= 0 || iDpi == iDpiNow)
        return;
    HFONT hPrevious = DPI_ScaleFont(hDlg, iDpiNow, iDpi, &hDpiFont);
    if (hPrevious)
        DeleteObject(hPrevious);
    DPI_ScaleControls(hDlg, iDpiNow, iDpi);
    iDpiNow = iDpi;
    SetWindowPos(hDlg, NULL, prcSuggested->left, prcSuggested->top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    MAIN_ApplyState(hDlg, MAIN_IsExpanded(hDlg));
}

static void MAIN_OnDestroy(HWND hDlg)
{
    PATHLIST_Save(PATHLIST_Items(hDlg));
    MAIN_ControlsToOptions(hDlg);
    OPTIONS_Save(&MainRun.Options);
    OPTIONS_SaveExtra(&MainRun.Extra);
    MAIN_SaveWindow(hDlg);
    WINSTATE_SaveFolders(&KeptFolders);
}
