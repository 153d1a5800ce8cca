// The choosers, the drop query and the two geometry operations on real
// windows, real files and the real common dialogs, which a driver thread
// finds and answers.
#include <gtest/gtest.h>
#include "ui_harness.h"
#include <dlgs.h>
#include "ui/choosers.h"
#include "engine/list.h"
#include "engine/text.h"

static const char szSaveTitle[]   = "保存ファイル名を指定してください";
static const char szBrowseTitle[] = "ディレクトリを選択してください";

static HWND MakeWindow(DWORD dwStyle, int cx, int cy)
{
    return CreateWindowExA(0, "STATIC", "", dwStyle, 0, 0, cx, cy, NULL, NULL, NULL, NULL);
}

static RECT WindowRect(HWND hWnd)
{
    RECT rc = {};
    GetWindowRect(hWnd, &rc);
    return rc;
}

TEST(WindowGeometry, MoveInScreenKeepsTheWindowOnTheScreen)
{
    const int cxScreen = GetSystemMetrics(SM_CXSCREEN), cyScreen = GetSystemMetrics(SM_CYSCREEN);
    static const struct {
        int cx, cy;          // window size; 0 means the screen's plus 100
        int x, y;
        int xExpected, yExpected;   // negative: that far from the far edge
    } aCase[] = {
        { 500, 100, -20, 10, 0, 10 },
        { 500, 100, 30, 40, 30, 40 },
        { 500, 100, 100, -5, 100, 0 },
        { 500, 100, 99999, 20, -500, 20 },
        { 500, 100, 20, 99999, 20, -100 },
        { 0, 100, 10, 10, -1, 10 },
    };
    for (const auto &c : aCase) {
        int cx = c.cx ? c.cx : cxScreen + 100;
        HWND hWnd = MakeWindow(WS_POPUP, cx, c.cy);
        WND_MoveInScreen(hWnd, c.x, c.y, FALSE);
        RECT rc = WindowRect(hWnd);
        int xExpected = c.xExpected >= 0 ? c.xExpected : c.xExpected == -1 ? cxScreen - cx : cxScreen + c.xExpected;
        int yExpected = c.yExpected >= 0 ? c.yExpected : cyScreen + c.yExpected;
        EXPECT_EQ(rc.left, xExpected) << "x " << c.x << ", width " << cx;
        EXPECT_EQ(rc.top, yExpected) << "y " << c.y;
        EXPECT_EQ(rc.right - rc.left, cx);
        EXPECT_EQ(rc.bottom - rc.top, c.cy);
        DestroyWindow(hWnd);
    }
}

TEST(WindowGeometry, SetClientSizeGivesTheExactClientArea)
{
    HWND hWnd = MakeWindow(WS_OVERLAPPEDWINDOW, 300, 300);
    SetWindowPos(hWnd, NULL, 40, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    RECT rcBefore = WindowRect(hWnd), rcClient;
    GetClientRect(hWnd, &rcClient);
    int cxFrame = (rcBefore.right - rcBefore.left) - rcClient.right;
    int cyFrame = (rcBefore.bottom - rcBefore.top) - rcClient.bottom;

    WND_SetClientSize(hWnd, 494, 123, FALSE);
    GetClientRect(hWnd, &rcClient);
    RECT rcAfter = WindowRect(hWnd);
    EXPECT_EQ(rcClient.right, 494);
    EXPECT_EQ(rcClient.bottom, 123);
    EXPECT_EQ(rcAfter.right - rcAfter.left, 494 + cxFrame);
    EXPECT_EQ(rcAfter.bottom - rcAfter.top, 123 + cyFrame);
    EXPECT_EQ(rcAfter.left, rcBefore.left);
    EXPECT_EQ(rcAfter.top, rcBefore.top);
    DestroyWindow(hWnd);
}

TEST(DropQuery, TakesTheFirstNameOnly)
{
    TsTempDir tree("dropquery");
    std::vector<std::string> astr = { tree.File("one.txt"), tree.Dir("two"), tree.File("表.txt") };
    std::wstring wsName;
    EXPECT_EQ(DROP_QueryFile(WM_DROPFILES, HARNESS_MakeDrop(astr), 0, &wsName), 1);
    EXPECT_EQ(TEXT_ToCp932(wsName), astr[0]);
    EXPECT_EQ(DROP_QueryFile(WM_DROPFILES, HARNESS_MakeDrop({ astr[2] }), 0, &wsName), 1);
    EXPECT_EQ(TEXT_ToCp932(wsName), astr[2]);
}

// Names from a Unicode drop come whole, whatever CP932 holds and however long.
TEST(DropQuery, TakesAnyNameWhole)
{
    const std::wstring wsRoot = TS_Wide(TS_TempDir());
    const std::wstring awsName[] = {
        wsRoot + L"Café", wsRoot + L"한글\\简体.txt", wsRoot + L"emoji😀", wsRoot + L"Cafe\u0301",
        L"\\\\?\\" + wsRoot + std::wstring(400, L'd') + L"\\a.txt",
    };
    for (const std::wstring &ws : awsName) {
        SCOPED_TRACE(TEXT_ToUtf8(ws));
        std::wstring wsName = L"old";
        EXPECT_EQ(DROP_QueryFile(WM_DROPFILES, HARNESS_MakeDropW({ ws, L"C:\\second" }), 0, &wsName), 1);
        EXPECT_EQ(wsName, ws);
    }
}

TEST(DropQuery, NothingToTakeLeavesTheName)
{
    std::wstring wsName = L"untouched";
    EXPECT_EQ(DROP_QueryFile(WM_DROPFILES, HARNESS_MakeDrop({}), 0, &wsName), 0);
    EXPECT_EQ(DROP_QueryFile(WM_DROPFILES, HARNESS_MakeDropW({}), 0, &wsName), 0);
    EXPECT_EQ(DROP_QueryFile(WM_DROPFILES, NULL, 0, &wsName), 0);
    HDROP hDrop = HARNESS_MakeDrop({ "C:\\x.txt" });
    EXPECT_EQ(DROP_QueryFile(WM_COMMAND, hDrop, 0, &wsName), 0);
    DragFinish(hDrop);
    EXPECT_EQ(wsName, L"untouched");
}

// The name field of the save-as chooser: the edit inside its name combo box.
static HWND SaveNameField(HWND hChooser)
{
    HWND hBox = GetDlgItem(hChooser, cmb13);
    HWND hCombo = FindWindowExA(hBox, NULL, "ComboBox", NULL);
    return FindWindowExA(hCombo ? hCombo : hBox, NULL, "Edit", NULL);
}

// Splitting the current output path into folder and name, seen from the
// dialog: the name it proposes, and the file that OK confirms in that folder.
TEST(SaveChooser, StartsInTheFolderOfTheCurrentPathWithItsName)
{
    TsTempDir tree("save");
    tree.File("TreeTemp.txt");
    tree.File("表.txt");
    tree.File("x.txt");
    const std::wstring wsTree = TS_Wide(tree.Path());
    CreateDirectoryW((wsTree + L"\\Café 한글").c_str(), NULL);
    TS_WriteFile(tree.Path() + "\\emoji.txt", "x");
    MoveFileW((wsTree + L"\\emoji.txt").c_str(), (wsTree + L"\\Café 한글\\😀.txt").c_str());
    std::wstring wsSlashed = wsTree + L"\\x.txt";
    for (WCHAR &ch : wsSlashed)
        ch = ch == L'\\' ? L'/' : ch;

    const struct {
        const char  *pszName;
        std::wstring wsCurrent;
        std::wstring wsProposed;
        int          iButton;
        bool         bConfirmed;
        std::wstring wsResult;
    } aCase[] = {
        { "backslashes", wsTree + L"\\TreeTemp.txt", L"TreeTemp.txt", IDOK, true, wsTree + L"\\TreeTemp.txt" },
        { "5C as a second byte", wsTree + TS_Wide("\\表.txt"), TS_Wide("表.txt"), IDOK, true, wsTree + TS_Wide("\\表.txt") },
        { "slashes only", wsSlashed, L"x.txt", IDOK, true, wsTree + L"\\x.txt" },
        { "outside CP932", wsTree + L"\\Café 한글\\😀.txt", L"😀.txt", IDOK, true, wsTree + L"\\Café 한글\\😀.txt" },
        { "cancelled", wsTree + L"\\TreeTemp.txt", L"TreeTemp.txt", IDCANCEL, false, L"TreeTemp.txt" },
        { "no separator", L"TreeTemp.txt", L"", IDCANCEL, false, L"" },
    };
    for (const auto &c : aCase) {
        SCOPED_TRACE(c.pszName);
        std::wstring wsResult = L"old";
        int iResult = HARNESS_RunOnUiThread([&] {
            return (int)DLG_SaveFileName(GetModuleHandleA(NULL), NULL, c.wsCurrent.c_str(), LIST_FORMAT_TEXT_CP932,
                                         &wsResult);
        }, [&] {
            HWND hChooser = HARNESS_WaitForModal(NULL);
            EXPECT_EQ(HARNESS_Text(hChooser), szSaveTitle);
            EXPECT_EQ(HARNESS_TextW(SaveNameField(hChooser)), c.wsProposed);
            HWND hTypes = GetDlgItem(hChooser, cmb1);
            EXPECT_EQ(HARNESS_ComboItems(hTypes),
                      (std::vector<std::wstring>{ L"テキスト (*.txt)", L"すべてのファイル (*.*)" }));
            PostMessageA(hChooser, WM_COMMAND, c.iButton, 0);
            if (c.iButton == IDOK)   // every file confirmed here exists
                PostMessageA(HARNESS_WaitForModal(hChooser), WM_COMMAND, IDYES, 0);
        });
        EXPECT_EQ(iResult != 0, c.bConfirmed);
        EXPECT_EQ(wsResult, c.wsResult);
    }
}

// The chooser of today: it opens on the given folder (a name typed there is
// taken in it), takes a full path typed, and Cancel leaves the result alone.
TEST(FolderChooser, OpensOnTheGivenFolderAndTakesATypedPath)
{
    static const char szFolder[] = "C:\\Program Files\\Common Files";
    static const struct {
        const WCHAR *pszTyped;     // null: cancelled
        int          iResult;
        const WCHAR *pszResult;
    } aCase[] = {
        { L"Microsoft Shared", 1, L"C:\\Program Files\\Common Files\\Microsoft Shared" },
        { L"C:\\windows\\system32", 1, L"C:\\windows\\system32" },
        { NULL, 0, L"untouched" },
    };
    for (const auto &c : aCase) {
        SCOPED_TRACE(c.pszTyped ? TEXT_ToCp932(c.pszTyped) : "cancelled");
        std::wstring wsResult = L"untouched";
        int iResult = HARNESS_RunOnUiThread([&] {
            return DLG_BrowseFolder(GetModuleHandleA(NULL), NULL, TS_Wide(szFolder).c_str(), &wsResult);
        }, [&] {
            HWND hChooser = HARNESS_WaitForModal(NULL);
            EXPECT_EQ(HARNESS_Text(hChooser), szBrowseTitle);
            EXPECT_TRUE(IsWindowVisible(GetDlgItem(hChooser, edt1)));
            if (c.pszTyped)
                SetWindowTextW(GetDlgItem(hChooser, edt1), c.pszTyped);
            PostMessageA(hChooser, WM_COMMAND, c.pszTyped ? IDOK : IDCANCEL, 0);
        });
        EXPECT_EQ(iResult, c.iResult);
        EXPECT_EQ(lstrcmpiW(wsResult.c_str(), c.pszResult), 0) << TEXT_ToCp932(wsResult);
    }
}

// Each format's files are offered first, and a name typed without an ending
// gets the format's.
TEST(SaveChooser, FilterAndEndingFollowTheFormat)
{
    TsTempDir tree("save-format");
    const std::wstring wsTree = TS_Wide(tree.Path());
    static const struct {
        int          iFormat;
        const WCHAR *pszFilter;
        const WCHAR *pszEnding;
    } aCase[] = {
        { LIST_FORMAT_TEXT_CP932, L"テキスト (*.txt)",        L".txt" },
        { LIST_FORMAT_TEXT_UTF8,  L"テキスト (*.txt)",        L".txt" },
        { LIST_FORMAT_MARKDOWN,   L"Markdown (*.md)",         L".md" },
        { LIST_FORMAT_HTML,       L"HTML (*.html;*.htm)",     L".html" },
        { LIST_FORMAT_JSON,       L"JSON (*.json)",           L".json" },
        { LIST_FORMAT_CSV,        L"CSV (*.csv)",             L".csv" },
        { LIST_FORMAT_SNAPSHOT,   L"一覧ページ (HTML) (*.html;*.htm)", L".html" },
    };
    static_assert(ARRAYSIZE(aCase) == LIST_FORMAT_COUNT, "every format");
    for (const auto &c : aCase) {
        SCOPED_TRACE(c.iFormat);
        std::wstring wsResult;
        const std::wstring wsCurrent = wsTree + L"\\TreeTemp" + c.pszEnding;
        int iResult = HARNESS_RunOnUiThread([&] {
            return (int)DLG_SaveFileName(GetModuleHandleA(NULL), NULL, wsCurrent.c_str(), c.iFormat, &wsResult);
        }, [&] {
            HWND hChooser = HARNESS_WaitForModal(NULL);
            EXPECT_EQ(HARNESS_ComboItems(GetDlgItem(hChooser, cmb1)),
                      (std::vector<std::wstring>{ c.pszFilter, L"すべてのファイル (*.*)" }));
            SetWindowTextA(SaveNameField(hChooser), "mylist");
            PostMessageA(hChooser, WM_COMMAND, IDOK, 0);
        });
        EXPECT_NE(iResult, 0);
        EXPECT_EQ(wsResult, wsTree + L"\\mylist" + c.pszEnding);
    }
}

// A new name is taken as it is; an existing file is replaced only after the
// chooser's question is answered yes.
TEST(SaveChooser, AsksBeforeReplacingAFile)
{
    TsTempDir tree("save-overwrite");
    const std::wstring wsExisting = TS_Wide(tree.File("old.md"));
    const std::wstring wsTree = TS_Wide(tree.Path());
    static const struct {
        const char *pszName;
        const char *pszTyped;
        int         iAnswer;    // 0: no question expected
        bool        bConfirmed;
    } aCase[] = {
        { "new file", "new.md", 0, true },
        { "existing file, yes", "old.md", IDYES, true },
        { "existing file, no", "old.md", IDNO, false },
    };
    for (const auto &c : aCase) {
        SCOPED_TRACE(c.pszName);
        std::wstring wsResult;
        int iResult = HARNESS_RunOnUiThread([&] {
            return (int)DLG_SaveFileName(GetModuleHandleA(NULL), NULL, wsExisting.c_str(), LIST_FORMAT_MARKDOWN,
                                         &wsResult);
        }, [&] {
            HWND hChooser = HARNESS_WaitForModal(NULL);
            SetWindowTextA(SaveNameField(hChooser), c.pszTyped);
            PostMessageA(hChooser, WM_COMMAND, IDOK, 0);
            if (c.iAnswer) {
                // The question bears the chooser's title, with the chooser disabled below it.
                HWND hQuestion = HARNESS_WaitForModal(hChooser);
                ASSERT_TRUE(hQuestion);
                EXPECT_FALSE(IsWindowEnabled(hChooser));
                PostMessageA(hQuestion, WM_COMMAND, c.iAnswer, 0);
                EXPECT_TRUE(HARNESS_WaitUntil([&] { return !IsWindow(hQuestion); }));
            }
            if (!c.bConfirmed) {
                EXPECT_TRUE(IsWindow(hChooser));
                PostMessageA(hChooser, WM_COMMAND, IDCANCEL, 0);
            }
        });
        EXPECT_EQ(iResult != 0, c.bConfirmed);
        if (c.bConfirmed) {
            EXPECT_EQ(wsResult, wsTree + L"\\" + TS_Wide(c.pszTyped));
        }
    }
}
