#include "ui/progress_dlg.h"
#include "ui/choosers.h"
#include "ui/dpi.h"
#include "ui/lang.h"
#include "ui/present.h"
#include "ui/resource.h"
#include "ui/shell.h"
#include "engine/counts.h"
#include <mutex>

#define IDT_MARQUEE   1
#define MARQUEE_MS    100
#define MARQUEE_STEP  2
// Posted by the worker when LIST_Run has returned; needed only when no timer runs.
#define UM_LISTDONE   (WM_APP + 1)     // clear of the dialog manager's DM_ messages

static char   szMarquee[64];
static int    iMarqueeLength;
static int    iMarqueeOffset;
static int    iRunningTotal;
static HANDLE hListThread;
static BOOL   bTimerRunning;
static PROGRESSJOB *pProgressJob;      // the run this dialog shows
static BOOL   bEnding;                  // the result is being presented: the worker's end is seen
static DWORD  dwStartTick;              // when the run began
static int    iElapsedShown;            // the seconds shown; -1: none yet

// The folder the walk told last, kept for the next tick: the walk never
// waits for the dialog, and the dialog shows it at the ticks' pace.
static std::mutex   mtxFolder;
static std::wstring sFolderTold;
static BOOL         bFolderNew;
// The files hashed and their bytes as told last, shown beside the time.
static ULONGLONG    qwHashedFiles;
static ULONGLONG    qwHashedBytes;
static BOOL         bHashedNew;

// The DPI of the dialog's monitor, and the font made for it when it is not
// the one the dialog was made at.
static int    iProgressDpi;
static HFONT  hProgressFont;

HWND hProgressDlg;

static void PROGRESS_Start(HWND hDlg, PROGRESSJOB *pJob);
static void PROGRESS_Tick(HWND hDlg);
static void PROGRESS_Count(HWND hDlg, int iDelta);
static void PROGRESS_ListDone(HWND hDlg);
static void PROGRESS_OnDpiChanged(HWND hDlg, int iDpi, const RECT *prcSuggested);

INT_PTR CALLBACK ProgressDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg) {
    case WM_INITDIALOG:
        PROGRESS_Start(hDlg, (PROGRESSJOB *)lParam);
        return TRUE;
    case WM_TIMER:
        if (wParam == IDT_MARQUEE)
            PROGRESS_Tick(hDlg);
        return TRUE;
    case WM_COMMAND:
        // Esc is Abort; Enter and Alt+F4 close nothing.
        if (LOWORD(wParam) != IDC_ABORT && LOWORD(wParam) != IDCANCEL)
            return FALSE;
        InterlockedExchange(&pProgressJob->pRun->bAbort, 1);
        return TRUE;
    case WM_CLOSE:
        return TRUE;
    case UM_COUNT:
        PROGRESS_Count(hDlg, (int)(INT_PTR)wParam);
        return TRUE;
    case UM_LISTDONE:
        PROGRESS_ListDone(hDlg);
        return TRUE;
    case WM_DPICHANGED:
        PROGRESS_OnDpiChanged(hDlg, HIWORD(wParam), (const RECT *)lParam);
        return TRUE;
    case WM_NCDESTROY:
        if (hProgressFont)
            DeleteObject(hProgressFont);
        hProgressFont = NULL;
        return FALSE;
    }
    return FALSE;
}

// Another monitor's DPI: the font and every control scaled, and the size and
// place the system suggests.
static void PROGRESS_OnDpiChanged(HWND hDlg, int iDpi, const RECT *prcSuggested)
{
    if (iDpi <= 0 || iDpi == iProgressDpi)
        return;
    HFONT hPrevious = DPI_ScaleFont(hDlg, iProgressDpi, iDpi, &hProgressFont);
    if (hPrevious)
        DeleteObject(hPrevious);
    DPI_ScaleControls(hDlg, iProgressDpi, iDpi);
    iProgressDpi = iDpi;
    SetWindowPos(hDlg, NULL, prcSuggested->left, prcSuggested->top, prcSuggested->right - prcSuggested->left,
                 prcSuggested->bottom - prcSuggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The run's counts, posted to the dialog so that the worker never waits for it.
static void PROGRESS_PostCount(void *pCtx, LONG lDelta)
{
    PostMessageA((HWND)pCtx, UM_COUNT, (WPARAM)(INT_PTR)lDelta, 0);
}

static void PROGRESS_TellFolder(void *, const std::wstring &sFolder)
{
    std::lock_guard<std::mutex> lock(mtxFolder);
    sFolderTold = sFolder;
    bFolderNew  = TRUE;
}

static void PROGRESS_ShowFolder(HWND hDlg)
{
    std::wstring sFolder;
    {
        std::lock_guard<std::mutex> lock(mtxFolder);
        if (!bFolderNew)
            return;
        sFolder.swap(sFolderTold);
        bFolderNew = FALSE;
    }
    SetDlgItemTextW(hDlg, IDC_FOLDER, sFolder.c_str());
}

static void PROGRESS_TellHashed(void *, ULONGLONG qwFiles, ULONGLONG qwBytes)
{
    std::lock_guard<std::mutex> lock(mtxFolder);
    qwHashedFiles = qwFiles;
    qwHashedBytes = qwBytes;
    bHashedNew    = TRUE;
}

// The time since the start, and while files are hashed how many and how much.
static void PROGRESS_ShowElapsed(HWND hDlg)
{
    int iSeconds = (int)((GetTickCount() - dwStartTick) / 1000);
    ULONGLONG qwFiles, qwBytes;
    {
        std::lock_guard<std::mutex> lock(mtxFolder);
        if (iSeconds == iElapsedShown && !bHashedNew)
            return;
        qwFiles = qwHashedFiles;
        qwBytes = qwHashedBytes;
        bHashedNew = FALSE;
    }
    iElapsedShown = iSeconds;
    std::wstring ws = LANG_Format(hInst, IDS_ELAPSED, iSeconds / 60, iSeconds % 60);
    if (qwFiles) {
        std::string sBytes;
        CNT_AppendSize(sBytes, qwBytes, LIST_SIZE_HUMAN);
        ws = LANG_Format(hInst, IDS_HASHING, iSeconds / 60, iSeconds % 60, std::to_wstring(qwFiles).c_str(),
                         std::wstring(sBytes.begin(), sBytes.end()).c_str());
    }
    SetDlgItemTextW(hDlg, IDC_ELAPSED, ws.c_str());
}

static void PROGRESS_Start(HWND hDlg, PROGRESSJOB *pJob)
{
    LISTRUN *pRun = pJob->pRun;
    wsprintfA(szMarquee, "               %s", "Searching...");
    iMarqueeLength = lstrlenA(szMarquee);
    iMarqueeOffset = 0;
    iRunningTotal  = 0;
    hProgressDlg   = hDlg;
    pProgressJob   = pJob;
    iProgressDpi   = DPI_Of(hDlg);
    DPI_TakeOver(hDlg);
    bEnding        = FALSE;
    dwStartTick    = GetTickCount();
    iElapsedShown  = -1;
    {
        std::lock_guard<std::mutex> lock(mtxFolder);
        sFolderTold.clear();
        bFolderNew = FALSE;
        qwHashedFiles = qwHashedBytes = 0;
        bHashedNew = FALSE;
    }
    HWND hOwner = GetWindow(hDlg, GW_OWNER);
    if (hOwner)
        WND_CenterOver(hDlg, hOwner);
    pRun->Counts   = LISTSINK{ .pCtx = hDlg, .pfnCount = PROGRESS_PostCount, .pfnFolder = PROGRESS_TellFolder,
                               .pfnHashed = PROGRESS_TellHashed };
    pRun->bAbort   = 0;
    pJob->Result.iStatus  = LIST_FAILED;
    pJob->Result.iFailure = LIST_FAIL_OUT_OF_MEMORY;
    pJob->Result.dwError  = 0;
    hListThread    = LIST_StartWorker(pRun, &pJob->Result, hDlg, UM_LISTDONE);
    bTimerRunning  = SetTimer(hDlg, IDT_MARQUEE, MARQUEE_MS, NULL) != 0;
    // Without timer and worker nothing would ever post the end.
    if (!bTimerRunning && !hListThread)
        PostMessageA(hDlg, UM_LISTDONE, 0, 0);
}

// Presents the result and ends the dialog once the worker has ended (or
// cannot be waited for); FALSE while it still runs.
static BOOL PROGRESS_EndIfWorkerDone(HWND hDlg)
{
    // The boxes and the hand-over run message loops of their own, which may
    // bring the worker's last message here again.
    if (bEnding)
        return TRUE;
    if (WaitForSingleObject(hListThread, 1) == WAIT_TIMEOUT)
        return FALSE;
    bEnding = TRUE;
    KillTimer(hDlg, IDT_MARQUEE);
    bTimerRunning = FALSE;
    // The worker's last counts may still wait behind the tick that saw its end.
    MSG msg;
    while (PeekMessageW(&msg, hDlg, UM_COUNT, UM_COUNT, PM_REMOVE))
        PROGRESS_Count(hDlg, (int)(INT_PTR)msg.wParam);
    // A worker that never started has nothing to show.
    if (!hListThread) {
        EndDialog(hDlg, 0);
        return TRUE;
    }
    CloseHandle(hListThread);
    hListThread = NULL;
    const PRESENTER presenter = { PRESENT_DIALOG, hDlg, !pProgressJob->bNoHandOver };
    EndDialog(hDlg, PRESENT_Result(&presenter, pProgressJob->pRun, &pProgressJob->Result, NULL));
    return TRUE;
}

static void PROGRESS_Tick(HWND hDlg)
{
    SetWindowTextA(hDlg, szMarquee + iMarqueeOffset);
    iMarqueeOffset += MARQUEE_STEP;
    if (iMarqueeOffset >= iMarqueeLength)
        iMarqueeOffset = 0;
    PROGRESS_ShowFolder(hDlg);
    PROGRESS_ShowElapsed(hDlg);
    PROGRESS_EndIfWorkerDone(hDlg);
}

static void PROGRESS_Count(HWND hDlg, int iDelta)
{
    iRunningTotal += iDelta;
    SetDlgItemTextW(hDlg, IDC_COUNT, CNT_GroupedText(iRunningTotal).c_str());
    PostMessageA(hMainDlg, UM_COUNT, (WPARAM)(INT_PTR)iRunningTotal, 0);
}

// The timer sees the worker's end by itself. Without one, this message is the
// worker's last act, so its end follows at once: ask again until it is seen.
static void PROGRESS_ListDone(HWND hDlg)
{
    if (bTimerRunning)
        return;
    if (!PROGRESS_EndIfWorkerDone(hDlg))
        PostMessageA(hDlg, UM_LISTDONE, 0, 0);
}
