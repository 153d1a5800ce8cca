// The progress dialog run on its own, as Execute runs it, with a real worker:
// an archive whose stand-in library waits holds the worker in the walk for
// as long as a test needs, and a real directory gives a real listing.
#include <gtest/gtest.h>
#include <mutex>
#include "ui_harness.h"
#include "engine/list.h"
#include "ui/main_dlg.h"
#include "ui/progress_dlg.h"
#include "ui/lang.h"
#include "ui/resource.h"
#include "ui/shell.h"

static const char szNoPathBox[] = "ディレクトリパスが指定されていません。";
static const char szTemplateCaption[] = "実行中．．．";
static const std::string strMarquee = std::string(15, ' ') + "Searching...";

// What a tick shows: the marquee from an even offset on.
static bool IsMarqueeTail(const std::string &str)
{
    if (str.empty() || str.size() > strMarquee.size())
        return false;
    size_t ich = strMarquee.size() - str.size();
    return ich % 2 == 0 && strMarquee.compare(ich, std::string::npos, str) == 0;
}

// Stands in for the main dialog: records the totals the progress dialog forwards.
static LISTRUN          TestRun;   // the run each dialog of these tests shows
static PROGRESSJOB      TestJob = { &TestRun, {}, 0 };
static std::mutex       mtxTotals;
static std::vector<int> aiTotals;

static LRESULT CALLBACK ObserverProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg != UM_COUNT)
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    std::lock_guard<std::mutex> lock(mtxTotals);
    aiTotals.push_back((int)(INT_PTR)wParam);
    return 0;
}

// Holds the worker inside the walk while it lives, or until released: the
// run lists an archive whose stand-in library waits for an event in its open;
// bInFolder: the folder that holds it, the archive being its one entry.
class WorkerHold {
public:
    explicit WorkerHold(bool bInFolder = false)
        : m_dir("progress-hold"), m_strEvent("kesran-progress-hold-" + std::to_string(GetCurrentProcessId()))
    {
        m_hEvent = CreateEventA(NULL, TRUE, FALSE, m_strEvent.c_str());
        char szOld[32768];
        DWORD cch = GetEnvironmentVariableA("PATH", szOld, sizeof(szOld));
        m_strPath.assign(szOld, cch < sizeof(szOld) ? cch : 0);
        SetEnvironmentVariableA("PATH", (TS_BinaryDir("tests\\archive\\dll\\path") + ";" + m_strPath).c_str());
        std::string strArchive = m_dir.At("hold.zip");
        TS_WriteFile(strArchive, "!wait " + m_strEvent + "\n");
        TestRun.sPath = TS_Wide(bInFolder ? m_dir.Path() : strArchive);
        TestRun.Options.ArchiveMask = 2;
    }
    ~WorkerHold()
    {
        Release();
        CloseHandle(m_hEvent);
        SetEnvironmentVariableA("PATH", m_strPath.c_str());
    }
    void Release() { SetEvent(m_hEvent); }
    std::string Folder() const { return m_dir.Path(); }
    std::string Archive() const { return m_dir.At("hold.zip"); }
private:
    TsTempDir   m_dir;
    std::string m_strEvent;
    std::string m_strPath;
    HANDLE      m_hEvent;
};

class ProgressTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TS_InstallHooks(TS_SHELL_ACCEPT_WITH_PROCESS);
        WNDCLASSA wc = {};
        wc.lpfnWndProc   = ObserverProc;
        wc.hInstance     = GetModuleHandleA(NULL);
        wc.lpszClassName = "KesranTestObserver";
        RegisterClassA(&wc);
        hMainDlg = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL,
                                   wc.hInstance, NULL);
        aiTotals.clear();
        LIST_InitRun(&TestRun);
        hProgressDlg = NULL;
        TestRun.sOutput = TS_Wide(TS_TempDir() + "kesran-ui-progress.txt");
    }

    void TearDown() override
    {
        TS_RemoveHooks();
        DestroyWindow(hMainDlg);
        hMainDlg = NULL;
        DeleteFileW(TestRun.sOutput.c_str());
    }

    // prcOwner: the dialog is owned by a window of this place on the screen.
    static INT_PTR Run(const std::function<void()> &pfnDriver, const RECT *prcOwner = NULL)
    {
        INT_PTR iResult = -2;
        HARNESS_RunOnUiThread([&] {
            HWND hOwner = NULL;
            if (prcOwner)
                hOwner = CreateWindowExA(0, "KesranTestObserver", "owner", WS_POPUP | WS_VISIBLE, prcOwner->left,
                                         prcOwner->top, prcOwner->right - prcOwner->left,
                                         prcOwner->bottom - prcOwner->top, NULL, NULL, GetModuleHandleA(NULL), NULL);
            iResult = LANG_DialogBox(GetModuleHandleA(NULL), IDD_PROGRESS, hOwner, ProgressDlgProc,
                                     (LPARAM)&TestJob);
            if (hOwner)
                DestroyWindow(hOwner);
            return 0;
        }, pfnDriver);
        return iResult;
    }

    static bool WaitForDialog()
    {
        if (!HARNESS_WaitUntil([] { return hProgressDlg && IsWindowVisible(hProgressDlg); }))
            return false;
        HARNESS_Flush();
        return true;
    }

    static std::vector<int> Totals()
    {
        std::lock_guard<std::mutex> lock(mtxTotals);
        return aiTotals;
    }
};

// The template's caption is read with the marquee's ticks held, after one has
// come; once they pass, the marquee takes the caption over.
TEST_F(ProgressTest, DialogMatchesItsTemplate)
{
    WorkerHold worker;
    TsTimerHold hold;
    Run([&] {
        ASSERT_TRUE(WaitForDialog());
        EXPECT_TRUE(HARNESS_WaitUntil([&] { return hold.Held() > 0; })) << "no tick came";
        LONG lStyle = GetWindowLongA(hProgressDlg, GWL_STYLE);
        EXPECT_TRUE(lStyle & WS_CAPTION);
        EXPECT_FALSE(lStyle & WS_SYSMENU) << "no close box";
        EXPECT_EQ(HARNESS_Text(hProgressDlg), szTemplateCaption);
        EXPECT_EQ(HARNESS_ItemText(hProgressDlg, IDC_ABORT), "中断");
        EXPECT_EQ(HARNESS_ItemText(hProgressDlg, IDC_COUNT), "");
        EXPECT_EQ(HARNESS_ItemText(hProgressDlg, IDC_FOLDER), "");
        EXPECT_EQ(HARNESS_ItemText(hProgressDlg, IDC_ELAPSED), "");
        auto ahFocus = HARNESS_FocusTargets();
        ASSERT_FALSE(ahFocus.empty());
        EXPECT_EQ(ahFocus[0], GetDlgItem(hProgressDlg, IDC_ABORT));

        hold.Release();
        std::string strCaption;
        EXPECT_TRUE(HARNESS_WaitUntil([&] {
            return (strCaption = HARNESS_Text(hProgressDlg)) != szTemplateCaption;
        }));
        EXPECT_TRUE(IsMarqueeTail(strCaption)) << strCaption;
        worker.Release();
    });
}

// A monitor of another DPI: the dialog scales its controls and font and
// takes the size the system suggests.
TEST_F(ProgressTest, DpiChangeRescales)
{
    WorkerHold worker;
    Run([&] {
        ASSERT_TRUE(WaitForDialog());
        HDC hdc = GetDC(NULL);
        const int iDpi = GetDeviceCaps(hdc, LOGPIXELSY), iMore = iDpi * 5 / 4;
        ReleaseDC(NULL, hdc);
        HWND hAbort = GetDlgItem(hProgressDlg, IDC_ABORT);
        RECT rcAbort, rcWindow;
        GetWindowRect(hAbort, &rcAbort);
        GetWindowRect(hProgressDlg, &rcWindow);
        LOGFONTW lf = {}, lfMore = {};
        GetObjectW((HFONT)SendMessageW(hAbort, WM_GETFONT, 0, 0), sizeof(lf), &lf);
        RECT rcSuggested = { rcWindow.left, rcWindow.top, rcWindow.left + MulDiv(rcWindow.right - rcWindow.left, 5, 4),
                             rcWindow.top + MulDiv(rcWindow.bottom - rcWindow.top, 5, 4) };
        SendMessageW(hProgressDlg, WM_DPICHANGED, MAKEWPARAM(iMore, iMore), (LPARAM)&rcSuggested);
        RECT rcAbortMore, rcWindowMore;
        GetWindowRect(hAbort, &rcAbortMore);
        GetWindowRect(hProgressDlg, &rcWindowMore);
        GetObjectW((HFONT)SendMessageW(hAbort, WM_GETFONT, 0, 0), sizeof(lfMore), &lfMore);
        EXPECT_NEAR(rcAbortMore.right - rcAbortMore.left, MulDiv(rcAbort.right - rcAbort.left, 5, 4), 2);
        EXPECT_NEAR(abs(lfMore.lfHeight), MulDiv(abs(lf.lfHeight), 5, 4), 1);
        EXPECT_EQ(rcWindowMore.right - rcWindowMore.left, rcSuggested.right - rcSuggested.left);
        worker.Release();
    });
}

// Each delta changes the shown total at once, its digits grouped, and goes
// on to the main dialog.
TEST_F(ProgressTest, CountsAreSummedShownAndForwarded)
{
    static const struct {
        int         iDelta;
        const char *pszShown;
    } aStep[] = { { 5, "5" }, { -7, "-2" }, { 3, "1" }, { 0, "1" }, { 107244, "107,245" }, { 999999, "1,107,244" },
                  { -1107244, "0" } };

    WorkerHold worker;
    INT_PTR iResult = Run([&] {
        ASSERT_TRUE(WaitForDialog());
        for (const auto &s : aStep) {
            PostMessageA(hProgressDlg, UM_COUNT, (WPARAM)(INT_PTR)s.iDelta, 0);
            HARNESS_Flush(2);
            EXPECT_EQ(HARNESS_ItemText(hProgressDlg, IDC_COUNT), s.pszShown) << s.iDelta;
        }
        worker.Release();
    });
    EXPECT_EQ(iResult, 1);
    // The archive's own count (no lines) comes last, once the worker goes on.
    EXPECT_EQ(Totals(), (std::vector<int>{ 5, -2, 1, 1, 107245, 1107244, 0, 0 }));
    EXPECT_TRUE(TS_Boxes().empty());
}

// Alt+F4 and Enter close nothing; Esc, Space on the focused Abort and Abort
// pressed twice only set the flag. The dialog waits for the worker.
TEST_F(ProgressTest, KeysAndAbortLeaveTheDialogOpen)
{
    WorkerHold worker;
    INT_PTR iResult = Run([&] {
        ASSERT_TRUE(WaitForDialog());
        HWND hAbort = GetDlgItem(hProgressDlg, IDC_ABORT);

        HARNESS_PostAltF4(hAbort);
        HARNESS_Flush(3);
        EXPECT_TRUE(IsWindow(hProgressDlg));
        EXPECT_EQ(TestRun.bAbort, 0);

        HARNESS_PostKey(hAbort, VK_RETURN);
        HARNESS_Flush(2);
        EXPECT_TRUE(IsWindow(hProgressDlg));

        TestRun.bAbort = 0;
        HARNESS_PostKey(hAbort, VK_ESCAPE);    // Esc is Abort
        HARNESS_Flush(2);
        EXPECT_EQ(TestRun.bAbort, 1);
        EXPECT_TRUE(IsWindow(hProgressDlg));

        TestRun.bAbort = 0;

        HARNESS_PostKey(hAbort, VK_SPACE);     // Space on the focused button presses it
        HARNESS_Flush(2);
        EXPECT_EQ(TestRun.bAbort, 1);
        EXPECT_TRUE(IsWindow(hProgressDlg));

        TestRun.bAbort = 0;
        SendMessageA(hAbort, BM_CLICK, 0, 0);
        SendMessageA(hAbort, BM_CLICK, 0, 0);
        HARNESS_Flush(2);
        EXPECT_EQ(TestRun.bAbort, 1);
        EXPECT_TRUE(IsWindow(hProgressDlg));
        EXPECT_TRUE(IsWindowEnabled(hAbort));
        EXPECT_EQ(HARNESS_Text(hAbort), "中断");
        worker.Release();
    });
    // Aborted: nothing is shown.
    EXPECT_EQ(iResult, 0);
    EXPECT_TRUE(TS_Boxes().empty());
    EXPECT_TRUE(TS_HandedOverFiles().empty());
}

struct RunCase {
    const char *pszName;
    bool        bRealPath;
    bool        bRefuseHandOver;
    INT_PTR     iResult;
    size_t      cBoxes;
};

static const RunCase aRunCase[] = {
    { "empty path",           false, false, 0, 1 },
    { "listing shown",        true,  false, 1, 0 },
    { "listing not shown",    true,  true,  0, 1 },
};

// The dialog closes by itself once the worker has ended, with what the
// presenter made of the result; its boxes are the dialog's.
TEST_F(ProgressTest, ClosesWithTheWorkersResult)
{
    TsTempDir tree("progress");
    tree.File("a.txt");
    for (const auto &c : aRunCase) {
        SCOPED_TRACE(c.pszName);
        TS_InstallHooks(c.bRefuseHandOver ? TS_SHELL_REFUSE : TS_SHELL_ACCEPT_WITH_PROCESS);
        TestRun.sPath = c.bRealPath ? TS_Wide(tree.Path()) : L"";
        EXPECT_EQ(Run([] {}), c.iResult);
        auto aBoxes = TS_Boxes();
        EXPECT_EQ(aBoxes.size(), c.cBoxes);
        for (const TS_BOX &box : aBoxes)
            EXPECT_EQ(box.hOwner, hProgressDlg);
        if (!c.bRealPath && !aBoxes.empty()) {
            EXPECT_EQ(aBoxes[0].sText.find(szNoPathBox), 0u) << aBoxes[0].sText;
        }
    }
}

// Without timer 1 the worker's end still closes the dialog, with its result;
// the caption then moves only with the ticks given here.
TEST_F(ProgressTest, WithoutTimerTheWorkersEndStillClosesTheDialog)
{
    TsTempDir tree("notimer");
    tree.File("a.txt");
    auto pPatch = HARNESS_FailSetTimer();

    INT_PTR iResult;
    {
        WorkerHold worker;
        iResult = Run([&] {
            ASSERT_TRUE(WaitForDialog());
            for (int i = 0; i < 15; i++) {
                SendMessageA(hProgressDlg, WM_TIMER, 1, 0);
                EXPECT_EQ(HARNESS_Text(hProgressDlg), strMarquee.substr(2 * i % 28)) << "tick " << i;
            }
            SendMessageA(hProgressDlg, WM_TIMER, 2, 0);
            EXPECT_EQ(HARNESS_Text(hProgressDlg), strMarquee) << "another timer moves nothing";
            worker.Release();
        });
    }
    EXPECT_EQ(iResult, 1);

    TS_InstallHooks(TS_SHELL_ACCEPT_WITH_PROCESS);
    TestRun.sPath = TS_Wide(tree.Path());
    EXPECT_EQ(Run([] {}), 1);
    EXPECT_EQ(TS_HandedOverFiles().size(), 1u);
}

TEST_F(ProgressTest, WorkerThatCannotStartEndsTheRunWithZero)
{
    auto pPatch = HARNESS_FailCreateThread();
    EXPECT_EQ(Run([] {}), 0);
    EXPECT_TRUE(TS_Boxes().empty());
    EXPECT_TRUE(TS_HandedOverFiles().empty());
}

// Centred over its owner; the folder being read and the time since the start
// come with the ticks, in the marquee's company.
TEST_F(ProgressTest, CentredShowsTheFolderAndTheTime)
{
    WorkerHold worker(true);
    const RECT rcOwner = { 300, 200, 900, 500 };
    INT_PTR iResult = Run([&] {
        ASSERT_TRUE(WaitForDialog());
        RECT rc;
        GetWindowRect(hProgressDlg, &rc);
        EXPECT_NEAR((rc.left + rc.right) / 2, 600, 1);
        EXPECT_NEAR((rc.top + rc.bottom) / 2, 350, 1);
        const std::string strFolder = worker.Folder() + "\\";
        EXPECT_TRUE(HARNESS_WaitUntil([&] { return HARNESS_ItemText(hProgressDlg, IDC_FOLDER) == strFolder; }))
            << HARNESS_ItemText(hProgressDlg, IDC_FOLDER);
        std::string strElapsed = HARNESS_ItemText(hProgressDlg, IDC_ELAPSED);
        EXPECT_EQ(strElapsed.find("経過時間 "), 0u) << strElapsed;
        size_t iColon = strElapsed.find(':');
        ASSERT_NE(iColon, std::string::npos) << strElapsed;
        EXPECT_EQ(strElapsed.size() - iColon, 3u) << strElapsed;   // two digits of seconds
        EXPECT_TRUE(HARNESS_WaitUntil([&] { return HARNESS_Text(hProgressDlg) != szTemplateCaption; }));
        EXPECT_TRUE(IsMarqueeTail(HARNESS_Text(hProgressDlg)));
        worker.Release();
    }, &rcOwner);
    EXPECT_EQ(iResult, 1);
}

// With the hash column, the time's line tells the files hashed and their
// bytes: a.txt ("abc") and the archive the walk then waits in.
TEST_F(ProgressTest, HashingIsShownBesideTheTime)
{
    WorkerHold worker(true);
    TS_WriteFile(worker.Folder() + "\\a.txt", "abc");
    const std::string strBytes = std::to_string(3 + TS_ReadFile(worker.Archive()).size());
    TestRun.Extra.iHash = LIST_HASH_MD5;
    TestRun.dwCountMs = 0;
    INT_PTR iResult = Run([&] {
        ASSERT_TRUE(WaitForDialog());
        EXPECT_TRUE(HARNESS_WaitUntil([&] {
            return HARNESS_ItemText(hProgressDlg, IDC_ELAPSED).find("  ﾊｯｼｭ 2件 " + strBytes + "B") != std::string::npos;
        })) << HARNESS_ItemText(hProgressDlg, IDC_ELAPSED);
        EXPECT_EQ(HARNESS_ItemText(hProgressDlg, IDC_ELAPSED).find("経過 "), 0u);
        worker.Release();
    });
    EXPECT_EQ(iResult, 1);
}

// Counts gathered for their interval go out before the walk opens an archive
// itself: the dialog shows the folder's count while the archive takes long.
TEST_F(ProgressTest, CountBeforeASlowArchiveIsShown)
{
    WorkerHold worker(true);
    TestRun.dwCountMs = 60000;
    INT_PTR iResult = Run([&] {
        ASSERT_TRUE(WaitForDialog());
        EXPECT_TRUE(HARNESS_WaitUntil([] { return HARNESS_ItemText(hProgressDlg, IDC_COUNT) == "1"; }))
            << HARNESS_ItemText(hProgressDlg, IDC_COUNT);
        worker.Release();
    });
    EXPECT_EQ(iResult, 1);
}

// The program's own run: the progress dialog centred over the main dialog,
// which, after Esc, shows the count of the run aborted with its mark, until
// the next run counts afresh.
class ProgressInProgramTest : public ::testing::Test {
protected:
    void SetUp() override { TS_InstallHooks(TS_SHELL_ACCEPT_WITH_PROCESS); }
    void TearDown() override { TS_RemoveHooks(); }

    TsSettingsFile settings;
};

TEST_F(ProgressInProgramTest, AbortIsShownInTheMainDialog)
{
    WorkerHold worker;
    TsTempDir tree("progress-program"), out("progress-program-out");
    tree.File("a.txt");
    int iExit = HARNESS_RunProgram("", [&] {
        ASSERT_TRUE(HARNESS_WaitForMainDialog());
        SetDlgItemTextW(hMainDlg, IDC_PATH, TS_Wide(worker.Archive()).c_str());
        SetDlgItemTextW(hMainDlg, IDC_OUTPUT, TS_Wide(out.Path() + "\\list.txt").c_str());
        SendDlgItemMessageA(hMainDlg, IDC_ZIP, BM_SETCHECK, BST_CHECKED, 0);
        hProgressDlg = NULL;
        HARNESS_ClickLater(hMainDlg, IDC_EXECUTE);
        ASSERT_TRUE(HARNESS_WaitUntil([] { return hProgressDlg && IsWindowVisible(hProgressDlg); }));
        HWND hProgress = hProgressDlg;
        RECT rcMain, rc;
        GetWindowRect(hMainDlg, &rcMain);
        GetWindowRect(hProgress, &rc);
        EXPECT_NEAR(rc.left + rc.right, rcMain.left + rcMain.right, 2);
        EXPECT_NEAR(rc.top + rc.bottom, rcMain.top + rcMain.bottom, 2);
        EXPECT_TRUE(HARNESS_WaitUntil([&] { return HARNESS_ItemText(hProgress, IDC_FOLDER) == worker.Archive(); }));

        HARNESS_PostKey(GetDlgItem(hProgress, IDC_ABORT), VK_ESCAPE);
        EXPECT_TRUE(HARNESS_WaitUntil([] { return MainRun.bAbort == 1; }));
        worker.Release();
        EXPECT_TRUE(HARNESS_WaitUntil([&] { return !IsWindow(hProgress); }));
        HARNESS_Flush(2);
        EXPECT_EQ(HARNESS_ItemText(hMainDlg, IDC_COUNT), "0 (中断)");
        EXPECT_TRUE(HARNESS_ComboItems(GetDlgItem(hMainDlg, IDC_PATH)).empty()) << "an aborted path joins no history";

        SetDlgItemTextW(hMainDlg, IDC_PATH, TS_Wide(tree.Path()).c_str());
        HARNESS_RunListing();
        EXPECT_EQ(HARNESS_ItemText(hMainDlg, IDC_COUNT), "1");
        PostMessageA(hMainDlg, WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    EXPECT_EQ(iExit, 0);
    EXPECT_TRUE(TS_Boxes().empty());
}
