// The options dialog as the user meets it: opened from the main dialog,
// filled and confirmed or cancelled by a driver thread; its options reach
// the run's listing and the settings file. And the default output file that
// follows the format list.
#include <gtest/gtest.h>
#include "ui_harness.h"
#include "engine/list.h"
#include "engine/text.h"
#include "ui/main_dlg.h"
#include "ui/progress_dlg.h"
#include "ui/resource.h"
#include "ui/shell.h"

// Runs the whole program once per call of HARNESS_RunProgram while a lambda works its windows
// through messages, then checks what the run left behind. Each test writes the settings file
// before the run, because the dialogs take their starting values from it, and checks the exit code
// afterwards. Inside the lambda the order matters: wait for the main dialog, answer any options
// dialog with OK or Cancel, and call Close() last. The checks share hMainDlg and MainRun, the
// program's own state, and the listing file where a test makes one. A failed ASSERT_ in a lambda
// leaves only that lambda, so the checks after the run still take place.
static HWND Item(int iId)
{
    return GetDlgItem(hMainDlg, iId);
}

// Posted, not sent, so the driver does not wait inside the main dialog's closing. SC_CLOSE goes
// the way of the system menu's close command.
static void Close()
{
    PostMessageA(hMainDlg, WM_SYSCOMMAND, SC_CLOSE, 0);
}

// Clicks the button and waits for the modal dialog it brings up. Callers assert the handle before
// they use it, since every later step addresses controls through it.
static HWND OpenOptions()
{
    HARNESS_ClickLater(hMainDlg, IDC_OPTIONS);
    return HARNESS_WaitForModal(hMainDlg);
}


// BM_SETCHECK sets the state without a BN_CLICKED notification, so the dialog learns of the change
// only when it reads the box. It serves boxes of the options dialog and of the main dialog alike.
static void Check(HWND hDlg, int iId, bool bOn)
{
    SendDlgItemMessageA(hDlg, iId, BM_SETCHECK, bOn ? BST_CHECKED : BST_UNCHECKED, 0);
}

// What the dialog shows, in one comparable record.
typedef struct SHOWN {
    std::string sDepth, sExclude;
    // Index of the selected entry, which is also the number stored as SortBy; CB_GETCURSEL gives
    // -1 when nothing is selected.
    int iSortBy;
    bool bDirsFirst, bTotals, bSkipHidden, bClipboard;
    // Compares every field, so a field added to SHOWN has to be added here as well or a difference
    // in it goes unseen.
    bool operator==(const SHOWN &o) const
    {
        return sDepth == o.sDepth && sExclude == o.sExclude && iSortBy == o.iSortBy && bDirsFirst == o.bDirsFirst &&
               bTotals == o.bTotals && bSkipHidden == o.bSkipHidden && bClipboard == o.bClipboard;
    }
} SHOWN;

// The initialiser fills SHOWN by position, so its order must stay that of the declarations: the
// two texts, the sort index, then the four boxes.
static SHOWN Shown(HWND hDlg)
{
    return { HARNESS_ItemText(hDlg, IDC_DEPTH), HARNESS_ItemText(hDlg, IDC_EXCLUDE),
             (int)SendDlgItemMessageW(hDlg, IDC_SORTBY, CB_GETCURSEL, 0, 0), HARNESS_IsChecked(hDlg, IDC_DIRSFIRST),
             HARNESS_IsChecked(hDlg, IDC_TOTALS), HARNESS_IsChecked(hDlg, IDC_SKIPHIDDEN),
             HARNESS_IsChecked(hDlg, IDC_CLIPBOARD) };
}

class OptionsDialogTest : public ::testing::Test {
protected:
    // The hooks are in place before the test body starts a run and go after it has ended. Later
    // tests count recorded message boxes through them.
    void SetUp() override { TS_InstallHooks(TS_SHELL_ACCEPT_WITH_PROCESS); }
    void TearDown() override { TS_RemoveHooks(); }

    // A member, so it is constructed before SetUp() and destroyed after TearDown(), and each test
    // gets its own.
    TsSettingsFile settings;
};

// Its controls: the order list in LIST_SORT_ order, keyboard access on every
// label, the main dialog's font; it starts from [Extra].
TEST_F(OptionsDialogTest, ShowsTheSavedOptions)
{
    // Three starts: nothing saved, everything set, and values out of range. In the last, Depth=x
    // is no number, SortBy=7 lies past the three entries 0 to 2, and Totals=2 is neither 0 nor 1;
    // each is expected to fall back to its default, exactly as on a first start. The second byte
    // of 表 in CP932 is 0x5C, the backslash, which makes it a telling character for code that walks
    // such text by bytes.
    static const struct {
        const char *pszName;
        const char *pszSettings;
        SHOWN       shown;
    } aCase[] = {
        { "first start", "", { "0", "", 0, false, false, false, false } },
        { "all on", "[Extra]\r\nFormat=0\r\nDepth=3\r\nDirsFirst=1\r\nSortBy=2\r\nTotals=1\r\nSkipHidden=1\r\n"
                    "Clipboard=1\r\nExclude=*.obj;表*\r\n",
          { "3", "*.obj;表*", 2, true, true, true, true } },
        { "bad values", "[Extra]\r\nDepth=x\r\nSortBy=7\r\nTotals=2\r\n", { "0", "", 0, false, false, false, false } },
    };
    for (const auto &c : aCase) {
        SCOPED_TRACE(c.pszName);
        // Rewritten for every case, ahead of a new run, so no case inherits the options of the one
        // before.
        settings.Write(c.pszSettings);
        int iExit = HARNESS_RunProgram("", [&] {
            ASSERT_TRUE(HARNESS_WaitForMainDialog());
            HWND hDlg = OpenOptions();
            ASSERT_TRUE(hDlg);
            EXPECT_EQ(HARNESS_Text(hDlg), "詳細設定");
            EXPECT_EQ(HARNESS_ComboItems(GetDlgItem(hDlg, IDC_SORTBY)),
                      (std::vector<std::wstring>{ L"名前", L"サイズ (大きい順)", L"日付 (新しい順)" }));
            EXPECT_TRUE(Shown(hDlg) == c.shown);
            // The text "(&" is how a Japanese label carries its access key, as in "(&P)"; the id
            // is printed to tell which box lacks it.
            for (int iId : { IDC_DIRSFIRST, IDC_TOTALS, IDC_SKIPHIDDEN, IDC_CLIPBOARD })
                EXPECT_NE(HARNESS_ItemText(hDlg, iId).find("(&"), std::string::npos) << iId;
            // The modal dialog is answered before the main dialog is asked to close, so the run
            // ends from the main dialog with nothing open above it.
            HARNESS_AnswerModal(hDlg, IDCANCEL);
            Close();
        });
        EXPECT_EQ(iExit, 0);
    }
}

// OK takes every field into the run: the listing shows the options, and the
// settings file keeps them. Cancel changes nothing.
TEST_F(OptionsDialogTest, OkReachesTheRunAndTheSettingsCancelDoesNot)
{
    // Sizes are 1, 5, 2, 3 and 4 bytes, all different, so both the order by size and the folder
    // totals can be told from the result. far.txt lies on the third level, one below the depth of
    // 2 chosen later.
    TsTempDir tree("options"), out("options-out");
    tree.File("small.txt", "x");
    tree.File("big.txt", "xxxxx");
    tree.File("skip.obj", "xx");
    tree.Dir("sub");
    tree.File("sub\\in.txt", "xxx");
    tree.Dir("sub\\deep");
    tree.File("sub\\deep\\far.txt", "xxxx");
    const std::string strOutput = out.Path() + "\\list.txt";
    settings.Write("");
    int iExit = HARNESS_RunProgram("", [&] {
        ASSERT_TRUE(HARNESS_WaitForMainDialog());
        HWND hDlg = OpenOptions();
        ASSERT_TRUE(hDlg);
        // The first round changes two fields and cancels. Both must still be at 0 in MainRun,
        // which shows that the dialog does not write into the run while it is being edited.
        SetDlgItemTextA(hDlg, IDC_DEPTH, "1");
        Check(hDlg, IDC_TOTALS, true);
        HARNESS_AnswerModal(hDlg, IDCANCEL);
        EXPECT_EQ(MainRun.Extra.iDepth, 0);
        EXPECT_EQ(MainRun.Extra.bTotals, 0);

        hDlg = OpenOptions();
        ASSERT_TRUE(hDlg);
        SetDlgItemTextA(hDlg, IDC_DEPTH, "2");
        // Upper case on purpose against the file skip.obj: the pattern has to match without regard
        // to case, yet be saved as it was typed.
        SetDlgItemTextA(hDlg, IDC_EXCLUDE, "*.OBJ");
        SendDlgItemMessageW(hDlg, IDC_SORTBY, CB_SETCURSEL, LIST_SORT_SIZE, 0);
        Check(hDlg, IDC_DIRSFIRST, true);
        Check(hDlg, IDC_TOTALS, true);
        Check(hDlg, IDC_SKIPHIDDEN, true);
        HARNESS_AnswerModal(hDlg, IDOK);
        // The paths belong to the main dialog and are filled in once the options dialog is gone;
        // the listing then combines both.
        SetDlgItemTextA(hMainDlg, IDC_PATH, tree.Path().c_str());
        SetDlgItemTextA(hMainDlg, IDC_OUTPUT, strOutput.c_str());
        HARNESS_RunListing();
        Close();
    });
    EXPECT_EQ(iExit, 0);
    // The folder sub comes first because of DirsFirst, then big.txt (5 bytes) before small.txt (1
    // byte), and skip.obj is excluded. The depth of 2 hides far.txt, but its 4 bytes still count:
    // deep shows 4, and sub shows 3 + 4 = 7.
    EXPECT_EQ(TS_ReadFile(strOutput), TS_Lines({ tree.Path(), "├─sub\t7", "│  ├─deep\t4", "│  └─in.txt",
                                                 "├─big.txt", "└─small.txt" }));
    // Clipboard was left off and has no key here, while Format is written even though it is 0.
    EXPECT_EQ(settings.Section("Extra"), "Format=0\nDepth=2\nDirsFirst=1\nSortBy=1\nTotals=1\nSkipHidden=1\n"
                                         "Exclude=*.OBJ\n");
}

// An exclude list that CP932 cannot hold goes into the run as typed, is saved
// whole (marked, as the history marks such paths) and shows again at the
// next start.
TEST_F(OptionsDialogTest, ExcludeListOutsideCp932IsKeptWhole)
{
    // The Hangul character U+D55C is the one CP932 lacks. The 200 trailing letters bring the list
    // to 209 characters, so a short buffer anywhere on the way would cut it and fail the
    // comparison.
    const std::wstring wsList = L"*.obj;\uD55C*;" + std::wstring(200, L'x');
    settings.Write("");
    int iExit = HARNESS_RunProgram("", [&] {
        ASSERT_TRUE(HARNESS_WaitForMainDialog());
        HWND hDlg = OpenOptions();
        ASSERT_TRUE(hDlg);
        SetDlgItemTextW(hDlg, IDC_EXCLUDE, wsList.c_str());
        HARNESS_AnswerModal(hDlg, IDOK);
        // Compared as wide text: at this point the list has not yet gone through the settings
        // file.
        EXPECT_EQ(std::wstring(MainRun.Extra.szExclude), wsList);
        Close();
    });
    EXPECT_EQ(iExit, 0);
    // U+D55C is ED 95 9C in UTF-8, and each of these bytes is written as a percent sign and two
    // hex digits. The ASCII around it stays readable, so the whole value is plain ASCII behind its
    // <UTF-8> mark.
    EXPECT_EQ(settings.GetString("Extra", "Exclude"), "<UTF-8>*.obj;%ED%95%9C*;" + std::string(200, 'x'));
    // The second run starts from what the first one saved; the settings must not be rewritten in
    // between, or the round trip is no longer tested.
    iExit = HARNESS_RunProgram("", [&] {
        ASSERT_TRUE(HARNESS_WaitForMainDialog());
        HWND hDlg = OpenOptions();
        ASSERT_TRUE(hDlg);
        EXPECT_EQ(HARNESS_ItemTextW(hDlg, IDC_EXCLUDE), wsList);
        HARNESS_AnswerModal(hDlg, IDCANCEL);
        Close();
    });
    EXPECT_EQ(iExit, 0);
}

// The default output file takes the chosen format's ending; a path the user
// typed stays as typed.
TEST_F(OptionsDialogTest, DefaultOutputFileFollowsTheFormat)
{
    // Format=3 is the HTML entry, so the first check covers the ending at start-up, before any
    // change of the list.
    settings.Write("[Extra]\r\nFormat=3\r\n");
    const std::string strTemp = TS_TempDir();
    int iExit = HARNESS_RunProgram("", [&] {
        ASSERT_TRUE(HARNESS_WaitForMainDialog());
        EXPECT_EQ(HARNESS_ItemText(hMainDlg, IDC_OUTPUT), strTemp + "TreeTemp.html");
        // The two text formats follow each other, which checks that a change between formats with
        // the same ending leaves the name whole.
        static const struct { int iFormat; const char *pszEnding; } aStep[] = {
            { LIST_FORMAT_JSON, ".json" }, { LIST_FORMAT_MARKDOWN, ".md" }, { LIST_FORMAT_TEXT_UTF8, ".txt" },
            { LIST_FORMAT_TEXT_CP932, ".txt" }, { LIST_FORMAT_HTML, ".html" },
        };
        for (const auto &step : aStep) {
            SendMessageW(Item(IDC_FORMAT), CB_SETCURSEL, step.iFormat, 0);
            // CB_SETCURSEL does not notify the parent, so the CBN_SELCHANGE a user's choice would
            // cause is sent by hand. Without it the main dialog would not hear of the new format.
            SendMessageW(hMainDlg, WM_COMMAND, MAKEWPARAM(IDC_FORMAT, CBN_SELCHANGE), (LPARAM)Item(IDC_FORMAT));
            EXPECT_EQ(HARNESS_ItemText(hMainDlg, IDC_OUTPUT), strTemp + "TreeTemp" + step.pszEnding);
        }
        // The list stands at HTML after the loop, so choosing JSON is a real change. The .txt
        // ending must survive it, because this path is no longer the default one.
        SetDlgItemTextA(hMainDlg, IDC_OUTPUT, "C:\\mine.txt");
        SendMessageW(Item(IDC_FORMAT), CB_SETCURSEL, LIST_FORMAT_JSON, 0);
        SendMessageW(hMainDlg, WM_COMMAND, MAKEWPARAM(IDC_FORMAT, CBN_SELCHANGE), (LPARAM)Item(IDC_FORMAT));
        EXPECT_EQ(HARNESS_ItemText(hMainDlg, IDC_OUTPUT), "C:\\mine.txt");
        Close();
    });
    EXPECT_EQ(iExit, 0);
}

// Places the text on the clipboard as CF_UNICODETEXT for the paste checks. The ASSERT_ leaves only
// this helper when the clipboard cannot be opened; the caller carries on.
static void PutOnClipboard(const std::wstring &ws)
{
    ASSERT_TRUE(OpenClipboard(NULL));
    // Needed before SetClipboardData, and it also clears other formats that a previous owner left.
    EmptyClipboard();
    // SetClipboardData requires movable memory, and the text must end in a zero, hence size() + 1.
    // An empty string still takes one WCHAR.
    HGLOBAL hMem = GlobalAlloc(GMEM_MOVEABLE, (ws.size() + 1) * sizeof(WCHAR));
    CopyMemory(GlobalLock(hMem), ws.c_str(), (ws.size() + 1) * sizeof(WCHAR));
    GlobalUnlock(hMem);
    // On success the system owns the block from here on, so it must not be freed.
    SetClipboardData(CF_UNICODETEXT, hMem);
    CloseClipboard();
}

// The depth field takes digits only, typed or pasted; OK with anything else
// in it says why and keeps the dialog, and a good value then goes through.
TEST_F(OptionsDialogTest, DepthTakesDigitsOnly)
{
    settings.Write("");
    int iExit = HARNESS_RunProgram("", [&] {
        ASSERT_TRUE(HARNESS_WaitForMainDialog());
        HWND hDlg = OpenOptions();
        ASSERT_TRUE(hDlg);
        HWND hDepth = GetDlgItem(hDlg, IDC_DEPTH);
        SetWindowTextA(hDepth, "");
        // The letter must be dropped and the digit kept, so "4" alone remains. The keys are
        // posted, and the flush lets the dialog handle them before the text is read.
        HARNESS_PostKey(hDepth, 'A');
        HARNESS_PostKey(hDepth, '4');
        HARNESS_Flush(2);
        EXPECT_EQ(HARNESS_Text(hDepth), "4");
        // A paste is taken whole or not at all: "1a" must not leave its digit behind, so the field
        // stays at "4" and does not gain a 1. The minus sign counts as a non-digit, and an empty
        // paste changes nothing.
        for (const WCHAR *pszPasted : { L"abc", L"1a", L"-2", L"" }) {
            PutOnClipboard(pszPasted);
            SendMessageW(hDepth, WM_PASTE, 0, 0);
            EXPECT_EQ(HARNESS_Text(hDepth), "4") << TEXT_ToUtf8(pszPasted);
        }
        PutOnClipboard(L"12");
        // Selects everything, so the pasted 12 replaces the 4. With a bare caret the two would be
        // joined.
        SendMessageW(hDepth, EM_SETSEL, 0, -1);
        SendMessageW(hDepth, WM_PASTE, 0, 0);
        EXPECT_EQ(HARNESS_Text(hDepth), "12");

        for (const char *pszBad : { "", "abc", "1x" }) {
            SCOPED_TRACE(pszBad);
            // Clears the boxes of earlier rounds; otherwise the count of exactly one below would
            // only hold for the first.
            TS_ForgetRecords();
            // Setting the text directly goes past the filter on keys and pastes, which is how
            // "abc" and "1x" get in and OK's own check is reached.
            SetWindowTextA(hDepth, pszBad);
            // OK is posted here, since HARNESS_AnswerModal is used where the dialog is meant to go
            // away, and this one has to stay.
            PostMessageA(hDlg, WM_COMMAND, IDOK, 0);
            HARNESS_Flush(2);
            EXPECT_TRUE(IsWindow(hDlg));
            auto aBoxes = TS_Boxes();
            ASSERT_EQ(aBoxes.size(), 1u);
            EXPECT_EQ(aBoxes[0].sText, "階層の深さは 0 (制限なし) から 999 までの数で指定してください。");
            EXPECT_EQ(aBoxes[0].hOwner, hDlg);
            EXPECT_EQ(aBoxes[0].uType, (UINT)(MB_OK | MB_ICONWARNING));
        }
        SetWindowTextA(hDepth, "7");
        HARNESS_AnswerModal(hDlg, IDOK);
        EXPECT_EQ(MainRun.Extra.iDepth, 7);
        Close();
    });
    EXPECT_EQ(iExit, 0);
    // The fallback of -1 is no valid depth, so a missing key cannot pass for a saved one.
    EXPECT_EQ(settings.GetInt("Extra", "Depth", -1), 7);
}

// The size and date bounds: a text that is no size or no date says so and
// keeps the dialog open; good ones reach the run and the settings file as
// typed, and an empty field is no bound. Pruning is a check box, the file
// limit a number field.
TEST_F(OptionsDialogTest, BoundsPruningAndFileLimitAreCheckedAndKept)
{
    // A saved upper bound, there to be cleared: it shows in the field at first, and must be gone
    // from the file at the end.
    settings.Write("[Extra]\r\nMaxSize=9M\r\n");
    int iExit = HARNESS_RunProgram("", [&] {
        ASSERT_TRUE(HARNESS_WaitForMainDialog());
        HWND hDlg = OpenOptions();
        ASSERT_TRUE(hDlg);
        EXPECT_EQ(HARNESS_ItemText(hDlg, IDC_MAXSIZE), "9M");
        // Each text is wrong by a little. "1KB" has a letter after its unit, 30 February exists in
        // no year, and "2024/01/31 9" has an hour without minutes. 17179869184G is 2^34 times
        // 2^30, which is 2^64, one more than an unsigned 64-bit number can hold, so the overflow
        // must be refused and not wrap to 0.
        static const struct { int iId; const char *pszBad; const char *pszBox; } aBad[] = {
            { IDC_MINSIZE, "1KB", "サイズは 500、64K、2M、1G のように数 (K、M、G は 1,024 倍ずつ) で指定してください。" },
            { IDC_MAXSIZE, "x", "サイズは 500、64K、2M、1G のように数 (K、M、G は 1,024 倍ずつ) で指定してください。" },
            { IDC_MAXSIZE, "17179869184G", "サイズは 500、64K、2M、1G のように数 (K、M、G は 1,024 倍ずつ) で指定してください。" },
            { IDC_NEWER, "2024-02-30", "日付は 2024-01-31、2024/01/31、2024/01/31 9:00 または 30d (30 日前) のように指定してください。" },
            { IDC_OLDER, "2024/01/31 9", "日付は 2024-01-31、2024/01/31、2024/01/31 9:00 または 30d (30 日前) のように指定してください。" },
        };
        for (const auto &c : aBad) {
            SCOPED_TRACE(c.pszBad);
            TS_ForgetRecords();
            SetDlgItemTextA(hDlg, c.iId, c.pszBad);
            PostMessageA(hDlg, WM_COMMAND, IDOK, 0);
            HARNESS_Flush(2);
            EXPECT_TRUE(IsWindow(hDlg));
            auto aBoxes = TS_Boxes();
            ASSERT_EQ(aBoxes.size(), 1u);
            EXPECT_EQ(aBoxes[0].sText, c.pszBox);
            EXPECT_EQ(aBoxes[0].hOwner, hDlg);
            // GetFocus() only knows the calling thread's windows, so the driver asks for the focus
            // of the dialog's thread. GetGUIThreadInfo fails unless cbSize is set first.
            GUITHREADINFO gti = {};
            gti.cbSize = sizeof(gti);
            ASSERT_TRUE(GetGUIThreadInfo(GetWindowThreadProcessId(hDlg, NULL), &gti));
            // The focus has to land on the field that was refused, which also tells apart the two
            // size fields and the two date fields, whose messages are the same.
            EXPECT_EQ(gti.hwndFocus, GetDlgItem(hDlg, c.iId));
            // Empties the field again, or its bad text would still be there to be refused when the
            // next case presses OK. This also removes the saved 9M.
            SetDlgItemTextA(hDlg, c.iId, "");
        }
        SetDlgItemTextA(hDlg, IDC_MINSIZE, "2K");
        SetDlgItemTextA(hDlg, IDC_NEWER, "2024-01-31 09:00");
        SetDlgItemTextA(hDlg, IDC_OLDER, "30d");
        EXPECT_FALSE(HARNESS_IsChecked(hDlg, IDC_PRUNE));
        EXPECT_NE(HARNESS_ItemText(hDlg, IDC_PRUNE).find("(&P)"), std::string::npos);
        Check(hDlg, IDC_PRUNE, true);
        EXPECT_EQ(HARNESS_ItemText(hDlg, IDC_FILELIMIT), "0");
        TS_ForgetRecords();
        // One above the highest value the message names, 999999.
        SetDlgItemTextA(hDlg, IDC_FILELIMIT, "1000000");
        PostMessageA(hDlg, WM_COMMAND, IDOK, 0);
        HARNESS_Flush(2);
        EXPECT_TRUE(IsWindow(hDlg));
        auto aBoxes = TS_Boxes();
        ASSERT_EQ(aBoxes.size(), 1u);
        EXPECT_EQ(aBoxes[0].sText, "表示する数は 0 (制限なし) から 999999 までの数で指定してください。");
        SetDlgItemTextA(hDlg, IDC_FILELIMIT, "40");
        EXPECT_NE(HARNESS_ItemText(hDlg, IDC_GITIGNORE).find("(&G)"), std::string::npos);
        Check(hDlg, IDC_GITIGNORE, true);
        // The character list is addressed by index from here on, so its entries must stand in the
        // order of the LIST_CHARSET_ values.
        EXPECT_EQ(HARNESS_ComboItems(GetDlgItem(hDlg, IDC_CHARSET)), (std::vector<std::wstring>{ L"罫線文字", L"ASCII" }));
        EXPECT_EQ(SendDlgItemMessageW(hDlg, IDC_CHARSET, CB_GETCURSEL, 0, 0), LIST_CHARSET_BOX);
        SendDlgItemMessageW(hDlg, IDC_CHARSET, CB_SETCURSEL, LIST_CHARSET_ASCII, 0);
        HARNESS_AnswerModal(hDlg, IDOK);
        EXPECT_EQ(MainRun.Extra.iCharset, LIST_CHARSET_ASCII);
        EXPECT_EQ(MainRun.Extra.bGitignore, 1);
        EXPECT_EQ(MainRun.Extra.bPrune, 1);
        EXPECT_EQ(MainRun.Extra.iFileLimit, 40);
        // Bounds travel as text: 2K is not turned into 2048, nor 30d into a fixed date, so the
        // dialog can show them again as they were typed.
        EXPECT_STREQ(MainRun.Extra.szMinSize, L"2K");
        EXPECT_STREQ(MainRun.Extra.szMaxSize, L"");
        EXPECT_STREQ(MainRun.Extra.szNewer, L"2024-01-31 09:00");
        EXPECT_STREQ(MainRun.Extra.szOlder, L"30d");
        Close();
    });
    EXPECT_EQ(iExit, 0);
    EXPECT_EQ(settings.GetString("Extra", "MinSize"), "2K");
    // An empty field removes its key. The file began with MaxSize=9M, so this shows that the old
    // line is taken out, not just left unwritten.
    EXPECT_EQ(settings.GetString("Extra", "MaxSize"), "<missing>");
    EXPECT_EQ(settings.GetString("Extra", "Newer"), "2024-01-31 09:00");
    EXPECT_EQ(settings.GetString("Extra", "Older"), "30d");
    EXPECT_EQ(settings.GetInt("Extra", "Prune", -1), 1);
    EXPECT_EQ(settings.GetInt("Extra", "FileLimit", -1), 40);
    EXPECT_EQ(settings.GetInt("Extra", "Gitignore", -1), 1);
    EXPECT_EQ(settings.GetInt("Extra", "Charset", -1), LIST_CHARSET_ASCII);
}

// Options off their defaults, carried over from the last session, show in a
// line below the collapsed (and the expanded) dialog; back at their defaults
// the line goes and the dialog has its classic size.
TEST_F(OptionsDialogTest, SummaryShowsTheOptionsCarriedOver)
{
    settings.Write("[Extra]\r\nFormat=2\r\nDepth=2\r\nExclude=*.h;*.zip\r\n");
    int iExit = HARNESS_RunProgram("", [&] {
        ASSERT_TRUE(HARNESS_WaitForMainDialog());
        HWND hSummary = Item(IDC_SUMMARY);
        // Eight vertical dialog units are one base height of the dialog's font, so after
        // MapDialogRect the bottom of rcUnits is that height in pixels.
        RECT rcUnits = { 0, 0, 4, 8 }, rcClient, rcLine;
        MapDialogRect(hMainDlg, &rcUnits);
        // Scales a height given for a base height of 12 pixels to the actual font. At 12 pixels
        // 139 stays 139; at 24 it becomes 278. MulDiv rounds to the nearest pixel.
        auto StateHeight = [&](int cy) { return MulDiv(cy, rcUnits.bottom, 12); };
        // Tells whether the summary line lies within the client area, after moving its screen
        // rectangle into client coordinates. It also refills rcClient, which the height checks
        // after it rely on, so it must run again after each change of size.
        auto Inside = [&] {
            GetClientRect(hMainDlg, &rcClient);
            GetWindowRect(hSummary, &rcLine);
            MapWindowPoints(NULL, hMainDlg, (POINT *)&rcLine, 2);
            return rcLine.top >= 0 && rcLine.bottom <= rcClient.bottom && rcLine.right <= rcClient.right;
        };
        EXPECT_TRUE(IsWindowVisible(hSummary));
        EXPECT_EQ(HARNESS_ItemText(hMainDlg, IDC_SUMMARY), "出力形式 Markdown、階層の深さ 2、除外 *.h;*.zip");
        EXPECT_TRUE(Inside());
        // 123 is the collapsed height and 16 the share of the summary line; both go through the
        // same scaling.
        EXPECT_EQ(rcClient.bottom, StateHeight(123 + 16));

        SendMessageA(Item(IDC_TOGGLE), BM_CLICK, 0, 0);
        EXPECT_TRUE(IsWindowVisible(hSummary));
        EXPECT_TRUE(Inside());
        // Taller by what the archive group grows past its classic 70 units.
        RECT rcClassic = { 0, 0, 0, 75 }, rcFrame;
        // At a base height of 16 pixels, 75 units map to 75 * 16 / 8 = 150. A group frame ending
        // at 170 then adds 20 pixels, and one ending at 150 or above adds none.
        MapDialogRect(hMainDlg, &rcClassic);
        GetWindowRect(Item(IDC_ARCHIVEGROUP), &rcFrame);
        MapWindowPoints(NULL, hMainDlg, (POINT *)&rcFrame, 2);
        int cyArchives = rcFrame.bottom > rcClassic.bottom ? rcFrame.bottom - rcClassic.bottom : 0;
        EXPECT_EQ(rcClient.bottom, StateHeight(174 + 16) + cyArchives);

        HWND hDlg = OpenOptions();
        ASSERT_TRUE(hDlg);
        // Depth and exclude list go back to their defaults and drop out of the line, while the
        // totals come in. The format stays, as it is chosen in the main dialog.
        SetDlgItemTextA(hDlg, IDC_DEPTH, "0");
        SetDlgItemTextA(hDlg, IDC_EXCLUDE, "");
        Check(hDlg, IDC_TOTALS, true);
        HARNESS_AnswerModal(hDlg, IDOK);
        EXPECT_EQ(HARNESS_ItemText(hMainDlg, IDC_SUMMARY), "出力形式 Markdown、合計サイズ");

        hDlg = OpenOptions();
        ASSERT_TRUE(hDlg);
        Check(hDlg, IDC_TOTALS, false);
        HARNESS_AnswerModal(hDlg, IDOK);
        // The format is the last setting off its default. The summary can only disappear once this
        // is reset too, with the notification sent by hand as the list does not send it itself.
        SendMessageW(Item(IDC_FORMAT), CB_SETCURSEL, LIST_FORMAT_TEXT_CP932, 0);
        SendMessageW(hMainDlg, WM_COMMAND, MAKEWPARAM(IDC_FORMAT, CBN_SELCHANGE), (LPARAM)Item(IDC_FORMAT));
        EXPECT_FALSE(IsWindowVisible(hSummary));
        // Collapses the dialog again. rcClient is fetched anew, because Inside() is not called
        // after this change.
        SendMessageA(Item(IDC_TOGGLE), BM_CLICK, 0, 0);
        GetClientRect(hMainDlg, &rcClient);
        EXPECT_EQ(rcClient.bottom, StateHeight(123));
        Close();
    });
    EXPECT_EQ(iExit, 0);
}

// The counting group: its boxes start from [Extra], have their keyboard
// access, and OK takes them into the run's listing and the settings file,
// where they are kept only while on.
TEST_F(OptionsDialogTest, CountingGroupReachesTheRunAndTheSettings)
{
    TsTempDir tree("counting"), out("counting-out");
    tree.File("a.txt", "xx");
    tree.Dir("sub");
    tree.File("sub\\in.txt", "xxx");
    const std::string strOutput = out.Path() + "\\list.txt";
    // One box starts on and the other off, so the test sees both a saved value and a default.
    settings.Write("[Extra]\r\nCounts=1\r\n");
    int iExit = HARNESS_RunProgram("", [&] {
        ASSERT_TRUE(HARNESS_WaitForMainDialog());
        HWND hDlg = OpenOptions();
        ASSERT_TRUE(hDlg);
        EXPECT_TRUE(HARNESS_IsChecked(hDlg, IDC_COUNTS));
        EXPECT_FALSE(HARNESS_IsChecked(hDlg, IDC_SUMMARYLINE));
        EXPECT_EQ(HARNESS_ItemText(hDlg, IDC_COUNTS), "ﾌｧｲﾙ数とﾃﾞｨﾚｸﾄﾘ数(&N)");
        EXPECT_EQ(HARNESS_ItemText(hDlg, IDC_SUMMARYLINE), "集計行(&L)");
        Check(hDlg, IDC_SUMMARYLINE, true);
        HARNESS_AnswerModal(hDlg, IDOK);
        SetDlgItemTextA(hMainDlg, IDC_PATH, tree.Path().c_str());
        SetDlgItemTextA(hMainDlg, IDC_OUTPUT, strOutput.c_str());
        HARNESS_RunListing();
        EXPECT_EQ(HARNESS_ItemText(hMainDlg, IDC_SUMMARY), "ファイル数とディレクトリ数、集計行");

        // The second visit comes after the listing has been written. It switches the counts off
        // for the settings only, so the file still shows them while the saved section no longer
        // has Counts.
        hDlg = OpenOptions();
        ASSERT_TRUE(hDlg);
        Check(hDlg, IDC_COUNTS, false);
        HARNESS_AnswerModal(hDlg, IDOK);
        Close();
    });
    EXPECT_EQ(iExit, 0);
    // The folder sub holds one file and no folder. The closing line counts the tree below the
    // root: one folder, two files and 2 + 3 = 5 bytes, with the singular used for one.
    EXPECT_EQ(TS_ReadFile(strOutput), TS_Lines({ tree.Path(), "├─a.txt", "└─sub\t0 directories, 1 file", "    └─in.txt",
                                                 "", "1 directory, 2 files, 5 bytes" }));
    EXPECT_EQ(settings.Section("Extra"), "Format=0\nSummary=1\n");
}

// The format of the columns: its lists start from [Extra], and OK takes
// them into the run's listing, the summary and the settings file, where
// they are kept only while not the default.
TEST_F(OptionsDialogTest, ColumnFormsReachTheRunAndTheSettings)
{
    TsTempDir tree("forms"), out("forms-out");
    // 1536 bytes are 1.5 times 1024, which gives the short form 1.5K.
    tree.File("a.txt", std::string(1536, 'x'));
    const std::string strOutput = out.Path() + "\\list.txt";
    settings.Write("[Extra]\r\nFormat=0\r\nSizeFormat=2\r\n");
    int iExit = HARNESS_RunProgram("", [&] {
        ASSERT_TRUE(HARNESS_WaitForMainDialog());
        HWND hDlg = OpenOptions();
        ASSERT_TRUE(hDlg);
        EXPECT_EQ(HARNESS_ComboItems(GetDlgItem(hDlg, IDC_SIZEFORMAT)),
                  (std::vector<std::wstring>{ L"バイト数", L"K/M/G (1024 単位)", L"K/M/G (1000 単位)" }));
        EXPECT_EQ(HARNESS_ComboItems(GetDlgItem(hDlg, IDC_DATEFORMAT)),
                  (std::vector<std::wstring>{ L"2008/04/13 (従来)", L"2008-04-13 (ISO)" }));
        EXPECT_EQ(SendDlgItemMessageW(hDlg, IDC_SIZEFORMAT, CB_GETCURSEL, 0, 0), LIST_SIZE_SI);
        EXPECT_EQ(SendDlgItemMessageW(hDlg, IDC_DATEFORMAT, CB_GETCURSEL, 0, 0), LIST_DATE_CLASSIC);
        SendDlgItemMessageW(hDlg, IDC_SIZEFORMAT, CB_SETCURSEL, LIST_SIZE_HUMAN, 0);
        SendDlgItemMessageW(hDlg, IDC_DATEFORMAT, CB_SETCURSEL, LIST_DATE_ISO, 0);
        HARNESS_AnswerModal(hDlg, IDOK);
        // The formats chosen above only show in columns that are switched on, and the date and
        // size columns are boxes of the main dialog.
        Check(hMainDlg, IDC_FILEINFO, true);
        Check(hMainDlg, IDC_FILESIZE, true);
        SetDlgItemTextA(hMainDlg, IDC_PATH, tree.Path().c_str());
        SetDlgItemTextA(hMainDlg, IDC_OUTPUT, strOutput.c_str());
        HARNESS_RunListing();
        EXPECT_EQ(HARNESS_ItemText(hMainDlg, IDC_SUMMARY), "サイズ表記 K/M/G (1024 単位)、日付の形式 2008-04-13 (ISO)");
        Close();
    });
    EXPECT_EQ(iExit, 0);
    // "└─a.txt\tYYYY-MM-DD hh:mm:ss\t1.5K" below the root line.
    const std::string sList = TS_ReadFile(strOutput);
    // TS_Lines ends the last line with CR LF, which the file does not have at this place; the "-
    // 2" below leaves it out of the comparison.
    const std::string sHead = TS_Lines({ tree.Path(), "└─a.txt\t" });
    // Stops the test when the start differs, so the substr() below never begins past the end of a
    // shorter file.
    ASSERT_EQ(sList.compare(0, sHead.size() - 2, sHead, 0, sHead.size() - 2), 0) << sList;
    const std::string sRest = sList.substr(sHead.size() - 2);
    // The time of the new file is not known beforehand, so only its shape is checked: 19
    // characters of date and time, then a tab, 1.5K and CR LF, which are 7. Positions 4 and 7 hold
    // the dashes and 13 the first colon.
    EXPECT_EQ(sRest.size(), 19u + 7u) << sRest;
    EXPECT_EQ(sRest.substr(4, 1) + sRest.substr(7, 1) + sRest.substr(13, 1), "--:") << sRest;
    EXPECT_EQ(sRest.substr(19), "\t1.5K\r\n");
    EXPECT_EQ(settings.Section("Extra"), "Format=0\nSizeFormat=1\nDateFormat=1\n");
}

// The extra columns' boxes start from [Extra], have their keyboard access,
// and OK takes them into the run's listing and the settings file.
TEST_F(OptionsDialogTest, ExtraColumnsReachTheRunAndTheSettings)
{
    TsTempDir tree("extra-columns"), out("extra-columns-out");
    tree.File("a.txt", "x");
    // Hidden files are listed here because SkipHidden is off in the settings written below. The
    // letters are read back after this call, so they match what the file system really kept.
    SetFileAttributesA((tree.Path() + "\\a.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
    // The file system may keep the archive attribute beside it.
    const std::string sLetters =
        GetFileAttributesA((tree.Path() + "\\a.txt").c_str()) & FILE_ATTRIBUTE_ARCHIVE ? "HA" : "H";
    const std::string strOutput = out.Path() + "\\list.txt";
    settings.Write("[Extra]\r\nFormat=0\r\nCreated=1\r\n");
    int iExit = HARNESS_RunProgram("", [&] {
        ASSERT_TRUE(HARNESS_WaitForMainDialog());
        HWND hDlg = OpenOptions();
        ASSERT_TRUE(hDlg);
        EXPECT_TRUE(HARNESS_IsChecked(hDlg, IDC_CREATED));
        EXPECT_FALSE(HARNESS_IsChecked(hDlg, IDC_ACCESSED));
        EXPECT_FALSE(HARNESS_IsChecked(hDlg, IDC_ATTRIBUTES));
        EXPECT_EQ(HARNESS_ItemText(hDlg, IDC_CREATED), "作成日時(&R)");
        EXPECT_EQ(HARNESS_ItemText(hDlg, IDC_ACCESSED), "最終ｱｸｾｽ日時(&E)");
        EXPECT_EQ(HARNESS_ItemText(hDlg, IDC_ATTRIBUTES), "属性(&B)");
        // One column goes off and another comes on, so the saved section must lose Created and
        // gain Attributes.
        Check(hDlg, IDC_CREATED, false);
        Check(hDlg, IDC_ATTRIBUTES, true);
        HARNESS_AnswerModal(hDlg, IDOK);
        SetDlgItemTextA(hMainDlg, IDC_PATH, tree.Path().c_str());
        SetDlgItemTextA(hMainDlg, IDC_OUTPUT, strOutput.c_str());
        HARNESS_RunListing();
        EXPECT_EQ(HARNESS_ItemText(hMainDlg, IDC_SUMMARY), "属性");
        Close();
    });
    EXPECT_EQ(iExit, 0);
    // Taken back only after the run, which needs the attribute for its listing, and before the
    // temporary tree goes out of scope.
    SetFileAttributesA((tree.Path() + "\\a.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(TS_ReadFile(strOutput), TS_Lines({ tree.Path(), "└─a.txt\t" + sLetters }));
    EXPECT_EQ(settings.Section("Extra"), "Format=0\nAttributes=1\n");
}

// The comment, link-count and on-disk boxes of the column group start from
// [Extra], and OK takes them into the run's listing, the summary line and
// the settings; the folder's descript.ion gives the comment and is not listed.
TEST_F(OptionsDialogTest, CommentLinksAndOnDiskReachTheRunAndTheSettings)
{
    TsTempDir tree("comment-columns"), out("comment-columns-out");
    tree.File("a.txt", "xyz");
    // A line of this file is a name, a space and the comment. The bytes are given as escapes so
    // that they do not depend on the encoding of the source.
    tree.File("descript.ion", "a.txt \x83\x81\x83\x82\r\n");  // メモ in CP932
    const std::string strOutput = out.Path() + "\\list.txt";
    settings.Write("[Extra]\r\nFormat=0\r\nLinkCount=1\r\n");
    int iExit = HARNESS_RunProgram("", [&] {
        ASSERT_TRUE(HARNESS_WaitForMainDialog());
        HWND hDlg = OpenOptions();
        ASSERT_TRUE(hDlg);
        EXPECT_TRUE(HARNESS_IsChecked(hDlg, IDC_LINKCOUNT));
        EXPECT_FALSE(HARNESS_IsChecked(hDlg, IDC_ONDISK));
        EXPECT_FALSE(HARNESS_IsChecked(hDlg, IDC_COMMENTS));
        EXPECT_EQ(HARNESS_ItemText(hDlg, IDC_COMMENTS), "コメント(&Q)");
        EXPECT_EQ(HARNESS_ItemText(hDlg, IDC_LINKCOUNT), "ﾘﾝｸ数(&1)");
        EXPECT_EQ(HARNESS_ItemText(hDlg, IDC_ONDISK), "ディスク上のサイズ(&2)");
        Check(hDlg, IDC_ONDISK, true);
        Check(hDlg, IDC_COMMENTS, true);
        HARNESS_AnswerModal(hDlg, IDOK);
        SetDlgItemTextA(hMainDlg, IDC_PATH, tree.Path().c_str());
        SetDlgItemTextA(hMainDlg, IDC_OUTPUT, strOutput.c_str());
        HARNESS_RunListing();
        EXPECT_EQ(HARNESS_ItemText(hMainDlg, IDC_SUMMARY), "ﾘﾝｸ数、ディスク上のサイズ、コメント");
        Close();
    });
    EXPECT_EQ(iExit, 0);
    // The columns stand in a fixed order: one link, 3 bytes on disk, then the comment, in the same
    // CP932 bytes as in descript.ion. descript.ion itself has no line.
    EXPECT_EQ(TS_ReadFile(strOutput), TS_Lines({ tree.Path(), "└─a.txt\t1\t3\t\x83\x81\x83\x82" }));
    EXPECT_EQ(settings.Section("Extra"), "Format=0\nLinkCount=1\nOnDisk=1\nComments=1\n");
}

// The hash list starts from [Extra], holds the digests by name, and OK takes
// the one chosen into the run's listing, the summary line and the settings.
TEST_F(OptionsDialogTest, HashReachesTheRunAndTheSettings)
{
    TsTempDir tree("hash"), out("hash-out");
    tree.File("a.txt", "abc");
    const std::string strOutput = out.Path() + "\\list.txt";
    settings.Write("[Extra]\r\nFormat=0\r\nHash=2\r\n");
    int iExit = HARNESS_RunProgram("", [&] {
        ASSERT_TRUE(HARNESS_WaitForMainDialog());
        // Read before the options dialog is opened, so the saved choice must already be in the
        // summary at start-up.
        EXPECT_EQ(HARNESS_ItemText(hMainDlg, IDC_SUMMARY), "ハッシュ MD5");
        HWND hDlg = OpenOptions();
        ASSERT_TRUE(hDlg);
        // The position in the list is the number saved as Hash: 2 selects MD5, and choosing SHA-1
        // saves 3. A new digest put in the middle would change the meaning of saved settings.
        EXPECT_EQ(HARNESS_ComboItems(GetDlgItem(hDlg, IDC_HASH)),
                  (std::vector<std::wstring>{ L"なし", L"CRC-32", L"MD5", L"SHA-1", L"SHA-256" }));
        EXPECT_EQ(SendDlgItemMessageW(hDlg, IDC_HASH, CB_GETCURSEL, 0, 0), LIST_HASH_MD5);
        SendDlgItemMessageW(hDlg, IDC_HASH, CB_SETCURSEL, LIST_HASH_SHA1, 0);
        HARNESS_AnswerModal(hDlg, IDOK);
        SetDlgItemTextA(hMainDlg, IDC_PATH, tree.Path().c_str());
        SetDlgItemTextA(hMainDlg, IDC_OUTPUT, strOutput.c_str());
        HARNESS_RunListing();
        EXPECT_EQ(HARNESS_ItemText(hMainDlg, IDC_SUMMARY), "ハッシュ SHA-1");
        Close();
    });
    EXPECT_EQ(iExit, 0);
    // SHA-1 of "abc".
    EXPECT_EQ(TS_ReadFile(strOutput), TS_Lines({ tree.Path(), "└─a.txt\ta9993e364706816aba3e25717850c26c9cd0d89d" }));
    EXPECT_EQ(settings.Section("Extra"), "Format=0\nHash=3\n");
}
