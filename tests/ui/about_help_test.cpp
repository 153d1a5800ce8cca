// The About box from the system menu and F1 in the main dialog, with the
// message boxes and the hand-over recorded.
#include <gtest/gtest.h>
#include "ui_harness.h"
#include "ui/resource.h"
#include "ui/shell.h"
#include "ui/shellreg.h"
#include "ui/lang.h"
#include <stdlib.h>
#include <string.h>
#include "kesran_release.h"

// Runs the program inside the test through HARNESS_RunProgram, whose callback drives the main
// dialog with posted messages and closes it at the end, so that the exit code comes back to be
// checked. Message boxes and shell hand-overs are recorded by the hooks the fixture installs, and
// the expectations read them from TS_Boxes and TS_HandOvers. The expected words come from one
// table row picked by the environment, so the same tests serve both languages.
class AboutHelp : public ::testing::Test {
protected:
    void SetUp() override { TS_InstallHooks(TS_SHELL_ACCEPT); }
    void TearDown() override { TS_RemoveHooks(); }

    // gtest makes a new fixture for each test, so this is built before SetUp installs the hooks
    // and destroyed after TearDown removes them.
    TsSettingsFile settings;
};

static std::wstring SystemMenuText(HWND hDlg, UINT uId)
{
    WCHAR sz[128] = L"";
    // FALSE gives the window's own copy of the system menu. TRUE would reset it to the default,
    // and the added About item would be gone.
    GetMenuStringW(GetSystemMenu(hDlg, FALSE), uId, sz, ARRAYSIZE(sz), MF_BYCOMMAND);
    return sz;
}

// The texts of the user's language: this test runs in Japanese and, with
// KESRAN_LANG naming it (tools/wine-run's locale), in English.
struct UserTexts {
    const WCHAR *pszAboutMenu;
    const WCHAR *pszAboutTitle;
    const WCHAR *pszVerb;
    const char  *pszSection;
};

static const UserTexts *Texts()
{
    static const UserTexts aText[] = {
        { L"バージョン情報(&A)...", L"バージョン情報", L"KESRAN で一覧を作成", "main-dialog-ja" },
        { L"&About KESRAN...", L"About KESRAN", L"List with KESRAN", "main-dialog-en" },
    };
    const char *pszLang = getenv("KESRAN_LANG");
    // Two letters decide: "en_US.UTF-8" picks row 1, while "ja_JP" or an unset variable picks row
    // 0.
    return &aText[pszLang && strncmp(pszLang, "en", 2) == 0 ? 1 : 0];
}

TEST_F(AboutHelp, TheVerbsTextIsTheUsersLanguages)
{
    EXPECT_EQ(LANG_String(GetModuleHandleW(NULL), IDS_SHELL_VERB), Texts()->pszVerb);
}

TEST_F(AboutHelp, SystemMenuOpensTheAboutBoxWithTheVersion)
{
    int iExit = HARNESS_RunProgram("", [] {
        ASSERT_TRUE(HARNESS_WaitForMainDialog());
        EXPECT_EQ(SystemMenuText(hMainDlg, IDM_ABOUT), Texts()->pszAboutMenu);
        PostMessageW(hMainDlg, WM_SYSCOMMAND, IDM_ABOUT, 0);
        HARNESS_Flush();
        std::vector<TS_BOX> aBox = TS_Boxes();
        ASSERT_EQ(aBox.size(), 1u);
        EXPECT_EQ(aBox[0].wsText,
                  std::wstring(L"KESRAN Ver. ") + KESRAN_VERSION_TEXT + L"\n\n" + SHREG_ProgramPath());
        EXPECT_EQ(TS_Wide(aBox[0].sCaption), Texts()->pszAboutTitle);
        PostMessageA(hMainDlg, WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    EXPECT_EQ(iExit, 0);
}

// F1 from a control of the dialog: the read-me beside the program at the
// dialog's section, or a word that it is missing.
TEST_F(AboutHelp, F1OpensTheReadmesSectionOrSaysItIsMissing)
{
    const std::wstring wsExe = SHREG_ProgramPath();
    // The + 1 keeps the backslash: C:\k\app.exe gives C:\k\README.html.
    const std::wstring wsReadme = wsExe.substr(0, wsExe.rfind(L'\\') + 1) + L"README.html";
    for (bool bReadme : { false, true }) {
        SCOPED_TRACE(bReadme ? "read-me there" : "no read-me");
        // The hooks stay installed for both passes. Without this, the box recorded in the first
        // pass would still be there when the second expects none.
        TS_ForgetRecords();
        DeleteFileW(wsReadme.c_str());
        if (bReadme) {
            HANDLE hFile = CreateFileW(wsReadme.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
            ASSERT_NE(hFile, INVALID_HANDLE_VALUE);
            // The file was opened with no sharing, so nothing else could open it until this handle
            // is closed. It stays empty.
            CloseHandle(hFile);
        }
        int iExit = HARNESS_RunProgram("", [&] {
            ASSERT_TRUE(HARNESS_WaitForMainDialog());
            HARNESS_PostKey(GetDlgItem(hMainDlg, IDC_EXECUTE), VK_F1);
            HARNESS_Flush(2);
            if (bReadme) {
                ASSERT_EQ(TS_HandOvers().size(), 1u);
                const TS_SHELL h = TS_HandOvers()[0];
                EXPECT_EQ(h.sVerb, "open");
                // The closing quote in the searched text makes the section name end there, so a
                // longer name with the same beginning does not match.
                EXPECT_NE(h.sParameters.find(std::string("README.html#") + Texts()->pszSection + "\""),
                          std::string::npos) << h.sParameters;
                // rfind from position 0 can match only at the start, which makes this a prefix
                // test.
                EXPECT_EQ(h.sParameters.rfind("\"file:///", 0), 0u) << h.sParameters;
                EXPECT_TRUE(TS_Boxes().empty());
            } else {
                EXPECT_TRUE(TS_HandOvers().empty());
                ASSERT_EQ(TS_Boxes().size(), 1u);
                EXPECT_NE(TS_Boxes()[0].wsText.find(wsReadme), std::wstring::npos);
            }
            PostMessageA(hMainDlg, WM_SYSCOMMAND, SC_CLOSE, 0);
        });
        EXPECT_EQ(iExit, 0);
    }
    DeleteFileW(wsReadme.c_str());
}
