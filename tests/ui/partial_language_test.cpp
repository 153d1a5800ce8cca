// A language whose string table lacks most strings (tests/ui/partial_language.rc
// in place of the program's resources, under the Japanese locale of the
// tests): what it has is taken, everything else comes from English, and the
// dialogs open whole.
#include <gtest/gtest.h>
#include "ui_harness.h"
#include "engine/formats.h"
#include "engine/list.h"
#include "ui/lang.h"
#include "ui/main_dlg.h"
#include "ui/resource.h"
#include "ui/shell.h"

// Checks string lookup at two levels. One test calls the lookup functions directly; the other
// starts the program and reads the same mix of Japanese and English off its live dialogs. The
// fixture keeps the shell hooks installed around each test, and the settings file carries values
// into the program run and back out of it.
class PartialLanguageTest : public ::testing::Test {
protected:
    void SetUp() override { TS_InstallHooks(TS_SHELL_ACCEPT_WITH_PROCESS); }
    void TearDown() override { TS_RemoveHooks(); }

    TsSettingsFile settings;
};

TEST_F(PartialLanguageTest, MissingStringsComeFromEnglish)
{
    HINSTANCE hInstance = GetModuleHandleA(NULL);
    ASSERT_EQ(PRIMARYLANGID(LANG_Ui(hInstance)), LANG_JAPANESE);
    EXPECT_EQ(LANG_String(hInstance, LANG_TEXT_OF(IDD_OPTIONS, 0)), L"詳細設定");
    EXPECT_EQ(LANG_String(hInstance, LANG_TEXT_OF(IDD_OPTIONS, IDC_TOTALS)), L"&Total size of each directory");
    EXPECT_EQ(LANG_String(hInstance, IDS_FORMAT_CSV), L"CSV (for spreadsheets)");
    // Asked for the Japanese table alone, the lookup gives an empty string, which shows that the
    // English text above came from the fallback.
    EXPECT_TRUE(LANG_StringOf(hInstance, LANG_Ui(hInstance), IDS_FORMAT_CSV).empty());
}

TEST_F(PartialLanguageTest, DialogsOpenWhole)
{
    // Written before the program starts, so that the main dialog opens with entry 5, counted from
    // zero, selected.
    settings.Write("[Extra]\r\nFormat=5\r\n");
    int iExit = HARNESS_RunProgram("", [] {
        ASSERT_TRUE(HARNESS_WaitForMainDialog());
        EXPECT_EQ(HARNESS_ItemTextW(hMainDlg, IDC_EXECUTE), L"&Execute");
        EXPECT_EQ(HARNESS_ComboItems(GetDlgItem(hMainDlg, IDC_FORMAT)).size(), (size_t)LIST_FormatCount);
        EXPECT_EQ(SendDlgItemMessageW(hMainDlg, IDC_FORMAT, CB_GETCURSEL, 0, 0), 5);
        HARNESS_ClickLater(hMainDlg, IDC_OPTIONS);
        HWND hDlg = HARNESS_WaitForModal(hMainDlg);
        ASSERT_TRUE(hDlg);
        EXPECT_EQ(HARNESS_TextW(hDlg), L"詳細設定");
        // The label is reached as the window just before the field in z-order.
        EXPECT_EQ(HARNESS_TextW(GetWindow(GetDlgItem(hDlg, IDC_DEPTH), GW_HWNDPREV)), L"階層の深さ(&D)");
        EXPECT_EQ(HARNESS_ItemTextW(hDlg, IDC_TOTALS), L"&Total size of each directory");
        EXPECT_EQ(HARNESS_ItemTextW(hDlg, IDCANCEL), L"Cancel");
        // Letters from both languages meet in this dialog, such as D from the Japanese label and T
        // from the English one.
        EXPECT_EQ(HARNESS_AltLetterFaults(hDlg), std::vector<std::wstring>());
        // Entries whose iControl is 0 are skipped.
        for (int i = 0; i < LIST_ExtraOptionCount; i++)
            if (LIST_ExtraOptions[i].iControl) {
                EXPECT_TRUE(GetDlgItem(hDlg, LIST_ExtraOptions[i].iControl)) << LIST_ExtraOptions[i].pszKey;
            }
        CheckDlgButton(hDlg, IDC_TOTALS, BST_CHECKED);
        HARNESS_AnswerModal(hDlg, IDOK);
        PostMessageA(hMainDlg, WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    EXPECT_EQ(iExit, 0);
    // Read only after the program has ended; the ticked box, accepted with IDOK, must have reached
    // the file as 1.
    EXPECT_EQ(settings.GetString("Extra", "Totals"), "1");
}
