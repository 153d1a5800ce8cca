// The interface under an English user locale (the test runs with
// KESRAN_LANG=en_US.UTF-8): every dialog and message from the English
// resources, the listing itself unchanged.
#include <gtest/gtest.h>
#include "ui_harness.h"
#include "engine/formats.h"
#include "engine/list.h"
#include "engine/text.h"
#include "ui/lang.h"
#include "ui/main_dlg.h"
#include "ui/present.h"
#include "ui/resource.h"
#include "ui/shell.h"

static HWND Item(int iId)
{
    return GetDlgItem(hMainDlg, iId);
}

static void Close()
{
    PostMessageA(hMainDlg, WM_SYSCOMMAND, SC_CLOSE, 0);
}

class EnglishTest : public ::testing::Test {
protected:
    void SetUp() override { TS_InstallHooks(TS_SHELL_ACCEPT_WITH_PROCESS); }
    void TearDown() override { TS_RemoveHooks(); }

    TsSettingsFile settings;
};

TEST_F(EnglishTest, TheUserLocaleIsEnglish)
{
    ASSERT_EQ(PRIMARYLANGID(GetUserDefaultUILanguage()), LANG_ENGLISH);
    EXPECT_EQ(LANG_Ui(GetModuleHandleA(NULL)), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
}

static const struct {
    int          iId;
    const WCHAR *pszText;
} aMainText[] = {
    { IDC_TREEMODE,    L"&Tree" },
    { IDC_LISTMODE,    L"File &list" },
    { IDC_DIRVIEW,     L"&Directories" },
    { IDC_FILEVIEW,    L"&Files" },
    { IDC_DIRINFO,     L"Dir d&ates" },
    { IDC_FILEINFO,    L"F&ile dates" },
    { IDC_FILESIZE,    L"&Sizes" },
    { IDC_SORT,        L"By &name" },
    { IDC_VERINFO,     L"&Versions" },
    { IDC_EXECUTE,     L"&Execute" },
    { IDC_EXIT,        L"E&xit" },
    { IDC_PATTERNON,   L"&Wildcards" },
    { IDC_LZH,         L"LZ&H (UNLHA32.DLL)" },
    { IDC_ZIP,         L"&ZIP (ZIP32J.DLL)" },
    { IDC_TAR,         L"TA&R (tar32.dll)" },
    { IDC_ARCHIVENOTE, L"Each library is used if present" },
    { IDC_OPTIONS,     L"&Options..." },
};

// The main dialog and the options dialog in English, and a message of the
// history; Alt+letters work as in Japanese.
TEST_F(EnglishTest, DialogsAndMessagesAreEnglish)
{
    settings.Write("[PathList]\r\nNum=2\r\nPATH0=C:\\one\r\n");
    int iExit = HARNESS_RunProgram("", [] {
        ASSERT_TRUE(HARNESS_WaitForMainDialog());
        EXPECT_EQ(HARNESS_TextW(hMainDlg), L"KESRAN");
        for (const auto &t : aMainText)
            EXPECT_EQ(HARNESS_ItemTextW(hMainDlg, t.iId), t.pszText) << t.iId;
        // The format table's rows in order; those of today with their texts.
        static const WCHAR *const apszFormat[] = { L"Text (Shift_JIS)", L"Text (UTF-8)", L"Markdown", L"HTML",
                                                   L"JSON", L"CSV (for spreadsheets)",
                                                   L"Browsable page (HTML, searchable)" };
        const std::vector<std::wstring> awsShown = HARNESS_ComboItems(Item(IDC_FORMAT));
        ASSERT_EQ(awsShown.size(), (size_t)LIST_FormatCount);
        for (int i = 0; i < LIST_FormatCount; i++) {
            EXPECT_EQ(awsShown[i], LANG_String(GetModuleHandleA(NULL), LIST_Formats[i].uLabel)) << i;
            if (i < (int)ARRAYSIZE(apszFormat)) {
                EXPECT_EQ(awsShown[i], apszFormat[i]) << i;
            }
        }
        auto aBoxes = TS_Boxes();
        ASSERT_EQ(aBoxes.size(), 1u);
        EXPECT_EQ(aBoxes[0].wsText, L"Invalid entry in the settings file!?");

        SendMessageA(Item(IDC_TOGGLE), BM_CLICK, 0, 0);
        SendMessageA(hMainDlg, WM_NEXTDLGCTL, (WPARAM)Item(IDC_EXIT), TRUE);
        HARNESS_PostAltKey(Item(IDC_EXIT), 'O');
        HWND hOptions = HARNESS_WaitForModal(hMainDlg);
        ASSERT_TRUE(hOptions);
        EXPECT_EQ(HARNESS_TextW(hOptions), L"Options");
        EXPECT_EQ(HARNESS_ItemTextW(hOptions, IDC_DIRSFIRST), L"Directories &first");
        EXPECT_EQ(HARNESS_ItemTextW(hOptions, IDC_COUNTS), L"&Number of directories and files");
        EXPECT_EQ(HARNESS_ItemTextW(hOptions, IDC_SUMMARYLINE), L"Summary &line");
        EXPECT_EQ(HARNESS_ComboItems(GetDlgItem(hOptions, IDC_SIZEFORMAT)),
                  (std::vector<std::wstring>{ L"Bytes", L"K/M/G (of 1,024)", L"K/M/G (of 1,000)" }));
        EXPECT_EQ(HARNESS_ComboItems(GetDlgItem(hOptions, IDC_DATEFORMAT)),
                  (std::vector<std::wstring>{ L"2008/04/13 (classic)", L"2008-04-13 (ISO)" }));
        EXPECT_EQ(HARNESS_ItemTextW(hOptions, IDC_CREATED), L"C&reated");
        EXPECT_EQ(HARNESS_ItemTextW(hOptions, IDC_ACCESSED), L"Last acc&essed");
        EXPECT_EQ(HARNESS_ItemTextW(hOptions, IDC_ATTRIBUTES), L"Attri&butes");
        EXPECT_EQ(HARNESS_ComboItems(GetDlgItem(hOptions, IDC_HASH)),
                  (std::vector<std::wstring>{ L"None", L"CRC-32", L"MD5", L"SHA-1", L"SHA-256" }));
        EXPECT_EQ(HARNESS_ItemTextW(hOptions, IDCANCEL), L"Cancel");
        EXPECT_EQ(HARNESS_ComboItems(GetDlgItem(hOptions, IDC_SORTBY)),
                  (std::vector<std::wstring>{ L"Name", L"Size (largest first)", L"Date (newest first)" }));
        HARNESS_AnswerModal(hOptions, IDCANCEL);
        Close();
    });
    EXPECT_EQ(iExit, 0);
}

// The listing does not change with the language.
TEST_F(EnglishTest, TheListingIsTheSame)
{
    TsTempDir tree("english"), out("english-out");
    tree.File("a.txt");
    tree.Dir("sub");
    tree.File("sub\\x.c");
    const std::wstring wsOutput = TS_Wide(out.Path()) + L"\\list.txt";
    int iExit = HARNESS_RunProgram("", [&] {
        ASSERT_TRUE(HARNESS_WaitForMainDialog());
        SetDlgItemTextW(hMainDlg, IDC_PATH, TS_Wide(tree.Path()).c_str());
        SetDlgItemTextW(hMainDlg, IDC_OUTPUT, wsOutput.c_str());
        HARNESS_RunListing();
        Close();
    });
    EXPECT_EQ(iExit, 0);
    EXPECT_EQ(TS_ReadFile(TEXT_ToCp932(wsOutput)), TS_Lines({ tree.Path(), "├─a.txt", "└─sub", "    └─x.c" }));
}

// A run's boxes in English: a missing path named, the empty path told.
TEST_F(EnglishTest, RunBoxesAreEnglish)
{
    TsTempDir out("english-boxes");
    const std::string strMissing = out.Path() + "\\nothing here";
    static const struct {
        bool         bMissing;
        const WCHAR *pszText;   // the path follows, in quotes, when the run names one
    } aCase[] = {
        { false, L"No directory path is given.\nDrag the directory from Explorer and drop it here." },
        { true,  L"The path cannot be found.\n\"" },
    };
    for (const auto &c : aCase) {
        SCOPED_TRACE(c.bMissing ? "missing" : "empty");
        TS_ForgetRecords();
        int iExit = HARNESS_RunProgram("", [&] {
            ASSERT_TRUE(HARNESS_WaitForMainDialog());
            SetDlgItemTextW(hMainDlg, IDC_PATH, c.bMissing ? TS_Wide(strMissing).c_str() : L"");
            SetDlgItemTextW(hMainDlg, IDC_OUTPUT, TS_Wide(out.Path() + "\\list.txt").c_str());
            HARNESS_RunListing();
            Close();
        });
        EXPECT_EQ(iExit, 0);
        auto aBoxes = TS_Boxes();
        ASSERT_EQ(aBoxes.size(), 1u);
        std::wstring wsExpected = c.pszText;
        if (c.bMissing)
            wsExpected += PRESENT_WrapPath(TS_Wide(strMissing), 64) + L"\"";
        EXPECT_EQ(aBoxes[0].wsText, wsExpected);
        EXPECT_EQ(aBoxes[0].sCaption, "KESRAN");
        EXPECT_EQ(aBoxes[0].uType, (UINT)(MB_OK | MB_ICONWARNING));
    }
}
