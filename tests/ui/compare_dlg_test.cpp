// 比較 in the main dialog as the user meets it: the stored listing chosen in
// the open chooser, 実行 writing the differences instead of the listing, the
// offer to keep the new listing, and the questions and refusals on the way.
#include <gtest/gtest.h>
#include "ui_harness.h"
#include <commdlg.h>
#include <dlgs.h>
#include "engine/list.h"
#include "engine/text.h"
#include "ui/compare_run.h"
#include "ui/main_dlg.h"
#include "ui/resource.h"
#include "ui/shell.h"

static HWND Item(int iId)
{
    return GetDlgItem(hMainDlg, iId);
}

static void SetText(int iId, const std::string &str)
{
    SetDlgItemTextA(hMainDlg, iId, str.c_str());
}

static std::string Text(int iId)
{
    return HARNESS_ItemText(hMainDlg, iId);
}

// A JSON listing of sPath with sizes and file dates, as a run of the program makes it.
static void ListJson(const std::string &sPath, const std::string &sOutput)
{
    LISTRUN run;
    LIST_InitRun(&run);
    run.Options.FileSize = 1;
    run.Options.FileInfo = 1;
    run.Extra.iFormat = LIST_FORMAT_JSON;
    run.sPath = TS_Wide(sPath);
    run.sOutput = TS_Wide(sOutput);
    LISTRESULT result;
    ASSERT_EQ(LIST_Run(&run, &result), LIST_LISTED);
}

// The expanded part shows 比較; checking it opens the chooser, whose file is
// then shown beside it.
static void ChooseStored(const std::string &sStored)
{
    if (Text(IDC_TOGGLE) == ">>") {
        SendMessageA(Item(IDC_TOGGLE), BM_CLICK, 0, 0);
    }
    ASSERT_TRUE(IsWindowVisible(Item(IDC_COMPARE)));
    HARNESS_ClickLater(hMainDlg, IDC_COMPARE);
    HWND hChooser = HARNESS_WaitForModal(hMainDlg);
    ASSERT_TRUE(hChooser);
    HWND hBox = GetDlgItem(hChooser, cmb13);
    HWND hCombo = FindWindowExA(hBox, NULL, "ComboBox", NULL);
    HWND hName = hBox ? FindWindowExA(hCombo ? hCombo : hBox, NULL, "Edit", NULL) : GetDlgItem(hChooser, edt1);
    SetWindowTextA(hName ? hName : hBox, sStored.c_str());
    PostMessageA(hChooser, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(HARNESS_WaitUntil([&] { return !IsWindow(hChooser); }));
    HARNESS_Flush(2);
    EXPECT_TRUE(HARNESS_IsChecked(hMainDlg, IDC_COMPARE));
    EXPECT_EQ(Text(IDC_COMPAREFILE), sStored);
}

// A box's text with its paths whole again: boxes cut long paths into lines.
static std::wstring Unwrapped(const TS_BOX &box)
{
    std::wstring s;
    for (WCHAR c : box.wsText)
        if (c != L'\n')
            s += c;
    return s;
}

static std::vector<TS_BOX> YesNoBoxes()
{
    std::vector<TS_BOX> aAsked;
    for (const TS_BOX &box : TS_Boxes())
        if ((box.uType & MB_TYPEMASK) == MB_YESNO)
            aAsked.push_back(box);
    return aAsked;
}

class CompareDialogTest : public ::testing::Test {
protected:
    void SetUp() override { TS_InstallHooks(TS_SHELL_ACCEPT_WITH_PROCESS); }
    void TearDown() override { TS_RemoveHooks(); }

    TsSettingsFile settings;
};

// 実行 lists the path again and writes what changed since the stored listing,
// in the dialog's format, hands it over, and keeps the new listing under its
// dated name beside the stored one when the user says so.
TEST_F(CompareDialogTest, ExecuteWritesTheDifferencesAndKeepsTheNewListing)
{
    TsTempDir tree("compare-dlg"), out("compare-dlg-out");
    const std::string sData = tree.Dir("data");
    tree.File("data\\a.txt");
    tree.File("data\\grow.txt", "1");
    const std::string sStored = out.Path() + "\\disk.json";
    ListJson(sData, sStored);
    ASSERT_TRUE(DeleteFileA((sData + "\\a.txt").c_str()));
    tree.File("data\\new.txt", "abc");
    tree.File("data\\grow.txt", "1234");
    const std::string sOutput = out.Path() + "\\changes.txt";

    int iExit = HARNESS_RunProgram("", [&] {
        ASSERT_TRUE(HARNESS_WaitForMainDialog());
        ChooseStored(sStored);
        SetText(IDC_PATH, sData);
        SetText(IDC_OUTPUT, sOutput);
        SendMessageA(Item(IDC_LISTMODE), BM_CLICK, 0, 0);
        TS_AnswerYesNo(IDYES);
        HARNESS_RunListing();
        EXPECT_EQ(Text(IDC_PATH), sData);
        PostMessageA(hMainDlg, WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    EXPECT_EQ(iExit, 0);
    const std::string sGot = TS_ReadFile(sOutput);
    EXPECT_NE(sGot.find("- " + sData + "\\a.txt\r\n"), std::string::npos) << sGot;
    EXPECT_NE(sGot.find("+ " + sData + "\\new.txt\r\n"), std::string::npos) << sGot;
    EXPECT_NE(sGot.find("* " + sData + "\\grow.txt\tsize 1 "), std::string::npos) << sGot;
    EXPECT_NE(sGot.find("added 1, removed 1, changed 1, moved 0"), std::string::npos) << sGot;
    EXPECT_EQ(TS_HandedOverFiles(), (std::vector<std::string>{ sOutput }));

    // Asked once, to keep the new listing, which is then the tree as it is now.
    ASSERT_EQ(YesNoBoxes().size(), 1u);
    SYSTEMTIME st;
    GetLocalTime(&st);
    const std::wstring sKept = CMPRUN_KeptName(TS_Wide(sStored), &st);
    EXPECT_NE(Unwrapped(YesNoBoxes()[0]).find(sKept), std::wstring::npos);
    const std::string sNew = TS_ReadFile(TEXT_ToCp932(sKept));
    EXPECT_NE(sNew.find("\"name\": \"new.txt\""), std::string::npos) << sNew;
    EXPECT_EQ(sNew.find("\"name\": \"a.txt\""), std::string::npos);
    // The choice of a stored listing lasts for the session only.
    TsSettingsFile::FlushCache();
    EXPECT_EQ(TS_ReadFile(TsSettingsFile::Path()).find("disk.json"), std::string::npos);
}

// A stored listing of another folder is compared only when the user says
// yes; one that is damaged is refused with where reading stopped, and
// nothing is listed.
TEST_F(CompareDialogTest, AnotherRootAsksAndADamagedListingIsRefused)
{
    TsTempDir tree("compare-root"), out("compare-root-out");
    const std::string sData = tree.Dir("data");
    tree.Dir("data\\sub");
    tree.File("data\\sub\\s.txt");
    tree.File("data\\a.txt");
    const std::string sStored = out.Path() + "\\sub.json";
    ListJson(sData + "\\sub", sStored);
    const std::string sCut = out.Path() + "\\cut.json";
    TS_WriteFile(sCut, TS_ReadFile(sStored).substr(0, 60));
    const std::string sOutput = out.Path() + "\\changes.txt";

    int iExit = HARNESS_RunProgram("", [&] {
        ASSERT_TRUE(HARNESS_WaitForMainDialog());
        ChooseStored(sStored);
        SetText(IDC_PATH, sData);
        SetText(IDC_OUTPUT, sOutput);
        HARNESS_RunListing();   // answered no
        ASSERT_EQ(YesNoBoxes().size(), 1u);
        EXPECT_NE(Unwrapped(YesNoBoxes()[0]).find(TS_Wide(sData + "\\sub")), std::wstring::npos);
        EXPECT_EQ(GetFileAttributesA(sOutput.c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_TRUE(TS_HandedOverFiles().empty());

        TS_ForgetRecords();
        TS_AnswerYesNo(IDYES);
        HARNESS_RunListing();   // compared all the same; the new listing kept
        EXPECT_EQ(YesNoBoxes().size(), 2u);
        EXPECT_EQ(TS_HandedOverFiles(), (std::vector<std::string>{ sOutput }));

        // Unchecked, the stored listing is forgotten; another is chosen.
        SendMessageA(Item(IDC_COMPARE), BM_CLICK, 0, 0);
        EXPECT_EQ(Text(IDC_COMPAREFILE), "");
        ChooseStored(sCut);
        TS_ForgetRecords();
        HARNESS_ClickLater(hMainDlg, IDC_EXECUTE);
        EXPECT_TRUE(HARNESS_WaitUntil([] { return !TS_Boxes().empty(); }));
        HARNESS_Flush(2);
        PostMessageA(hMainDlg, WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    EXPECT_EQ(iExit, 0);
    ASSERT_EQ(TS_Boxes().size(), 1u);
    const std::wstring sText = TS_Boxes()[0].wsText;
    EXPECT_NE(sText.find(L"cut.json"), std::wstring::npos) << TEXT_ToCp932(sText);
    EXPECT_NE(sText.find(L"\n60 "), std::wstring::npos) << TEXT_ToCp932(sText);
    EXPECT_TRUE(TS_HandedOverFiles().empty());
    EXPECT_TRUE(YesNoBoxes().empty());
}

// The question whether to keep the new listing comes before the
// differences go to their application, whose window would hide it; the
// main dialog waits for no editor.
TEST_F(CompareDialogTest, KeepingIsAskedBeforeTheHandOver)
{
    TsTempDir tree("compare-order"), out("compare-order-out");
    const std::string sData = tree.Dir("data");
    tree.File("data\\a.txt");
    const std::string sStored = out.Path() + "\\order.json";
    ListJson(sData, sStored);
    tree.File("data\\new.txt");
    const std::string sOutput = out.Path() + "\\changes.txt";

    int iExit = HARNESS_RunProgram("", [&] {
        ASSERT_TRUE(HARNESS_WaitForMainDialog());
        ChooseStored(sStored);
        SetText(IDC_PATH, sData);
        SetText(IDC_OUTPUT, sOutput);
        TS_AnswerYesNo(IDNO);
        TS_HoldBoxes(true);
        HARNESS_ClickLater(hMainDlg, IDC_EXECUTE);
        EXPECT_TRUE(HARNESS_WaitUntil([] { return !YesNoBoxes().empty(); }));
        EXPECT_TRUE(TS_HandedOverFiles().empty());
        // The differences are written before the question.
        EXPECT_NE(TS_ReadFile(sOutput).find("new.txt"), std::string::npos);
        TS_HoldBoxes(false);
        EXPECT_TRUE(HARNESS_WaitUntil([] { return !TS_HandedOverFiles().empty(); }));
        HARNESS_Flush(2);
        EXPECT_TRUE(IsWindowEnabled(hMainDlg));
        PostMessageA(hMainDlg, WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    EXPECT_EQ(iExit, 0);
    EXPECT_EQ(YesNoBoxes().size(), 1u);
    EXPECT_EQ(TS_HandedOverFiles(), (std::vector<std::string>{ sOutput }));
}

// An output named as the new listing would be kept keeps the differences:
// the new listing is not offered in its place.
TEST_F(CompareDialogTest, TheDifferencesAreNeverTheKeptListing)
{
    TsTempDir tree("compare-kept"), out("compare-kept-out");
    const std::string sData = tree.Dir("data");
    tree.File("data\\a.txt");
    const std::string sStored = out.Path() + "\\kept.json";
    ListJson(sData, sStored);
    tree.File("data\\new.txt");
    SYSTEMTIME st;
    GetLocalTime(&st);
    const std::string sOutput = TEXT_ToCp932(CMPRUN_KeptName(TS_Wide(sStored), &st));

    int iExit = HARNESS_RunProgram("", [&] {
        ASSERT_TRUE(HARNESS_WaitForMainDialog());
        ChooseStored(sStored);
        SetText(IDC_PATH, sData);
        SetText(IDC_OUTPUT, sOutput);
        TS_AnswerYesNo(IDYES);
        HARNESS_RunListing();
        EXPECT_TRUE(HARNESS_WaitUntil([] { return !TS_HandedOverFiles().empty(); }));
        PostMessageA(hMainDlg, WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    EXPECT_EQ(iExit, 0);
    EXPECT_TRUE(YesNoBoxes().empty());
    EXPECT_NE(TS_ReadFile(sOutput).find("+   new.txt\r\n"), std::string::npos) << TS_ReadFile(sOutput);
    EXPECT_EQ(TS_HandedOverFiles(), (std::vector<std::string>{ sOutput }));
}

// The natural flow: a JSON listing written, then chosen as the stored
// listing while the output field still names it. The stored listing is
// never overwritten: the default output is offered instead, and taken or not.
TEST_F(CompareDialogTest, TheStoredListingIsNeverTheOutput)
{
    TsTempDir tree("compare-self"), out("compare-self-out");
    const std::string sData = tree.Dir("data");
    tree.File("data\\a.txt");
    const std::string sStored = out.Path() + "\\base.json";
    const std::string sDefault = TS_TempDir() + "TreeTemp.json";
    DeleteFileA(sDefault.c_str());
    settings.Write("[Extra]\r\nFormat=4\r\n");
    std::string sStoredBytes;
    for (int iAnswer : { IDNO, IDYES }) {
        SCOPED_TRACE(iAnswer == IDYES ? "yes" : "no");
        TS_ForgetRecords();
        int iExit = HARNESS_RunProgram("", [&] {
            ASSERT_TRUE(HARNESS_WaitForMainDialog());
            ASSERT_EQ(Text(IDC_OUTPUT), sDefault);
            SetText(IDC_PATH, sData);
            SetText(IDC_OUTPUT, sStored);
            HARNESS_RunListing();
            sStoredBytes = TS_ReadFile(sStored);
            ASSERT_NE(sStoredBytes.find("\"a.txt\""), std::string::npos) << sStoredBytes;
            tree.File("data\\b.txt");
            ChooseStored(sStored);
            TS_ForgetRecords();
            TS_AnswerYesNo(iAnswer);
            HARNESS_ClickLater(hMainDlg, IDC_EXECUTE);
            EXPECT_TRUE(HARNESS_WaitUntil([] { return !YesNoBoxes().empty(); }));
            HARNESS_Flush(2);
            if (iAnswer == IDYES) {
                EXPECT_TRUE(HARNESS_WaitUntil([] { return !TS_HandedOverFiles().empty(); }));
            }
            EXPECT_EQ(Text(IDC_OUTPUT), iAnswer == IDYES ? sDefault : sStored);
            PostMessageA(hMainDlg, WM_SYSCOMMAND, SC_CLOSE, 0);
        });
        EXPECT_EQ(iExit, 0);
        EXPECT_EQ(TS_ReadFile(sStored), sStoredBytes);
        const std::wstring sAsked = Unwrapped(YesNoBoxes()[0]);
        EXPECT_NE(sAsked.find(TS_Wide(sStored)), std::wstring::npos) << TEXT_ToCp932(sAsked);
        EXPECT_NE(sAsked.find(TS_Wide(sDefault)), std::wstring::npos) << TEXT_ToCp932(sAsked);
        if (iAnswer == IDYES) {
            EXPECT_NE(TS_ReadFile(sDefault).find("b.txt"), std::string::npos);
            EXPECT_EQ(TS_HandedOverFiles(), (std::vector<std::string>{ sDefault }));
            EXPECT_EQ(YesNoBoxes().size(), 2u);   // and then whether to keep the new listing
        } else {
            EXPECT_EQ(GetFileAttributesA(sDefault.c_str()), INVALID_FILE_ATTRIBUTES);
            EXPECT_TRUE(TS_HandedOverFiles().empty());
            EXPECT_EQ(YesNoBoxes().size(), 1u);
        }
        DeleteFileA((sData + "\\b.txt").c_str());
    }
    DeleteFileA(sDefault.c_str());
    SYSTEMTIME st;
    GetLocalTime(&st);
    DeleteFileW(CMPRUN_KeptName(TS_Wide(sStored), &st).c_str());
}

// The chooser of the stored listing opens where the last one is: beside
// the JSON listing written last at this start, and the folder of the
// listing last chosen from one start to the next.
TEST_F(CompareDialogTest, TheChooserOpensWhereTheLastStoredListingIs)
{
    TsTempDir tree("compare-where"), out("compare-where-out");
    const std::string sData = tree.Dir("data");
    tree.File("data\\a.txt");
    settings.Write("[Extra]\r\nFormat=4\r\n");
    // The chooser as 比較 opens it, with the folder it shows.
    auto OpenChooser = [] {
        if (Text(IDC_TOGGLE) == ">>") {
            SendMessageA(Item(IDC_TOGGLE), BM_CLICK, 0, 0);
        }
        HARNESS_ClickLater(hMainDlg, IDC_COMPARE);
        HWND hChooser = HARNESS_WaitForModal(hMainDlg);
        WCHAR szFolder[MAX_PATH] = L"";
        if (hChooser)
            SendMessageW(hChooser, CDM_GETFOLDERPATH, MAX_PATH, (LPARAM)szFolder);
        return std::make_pair(hChooser, std::wstring(szFolder));
    };
    int iExit = HARNESS_RunProgram("", [&] {
        ASSERT_TRUE(HARNESS_WaitForMainDialog());
        SetText(IDC_PATH, sData);
        SetText(IDC_OUTPUT, out.Path() + "\\base.json");
        HARNESS_RunListing();
        auto chooser = OpenChooser();
        ASSERT_TRUE(chooser.first);
        EXPECT_EQ(chooser.second, TS_Wide(out.Path()));
        HWND hBox = GetDlgItem(chooser.first, cmb13);
        HWND hCombo = FindWindowExA(hBox, NULL, "ComboBox", NULL);
        HWND hName = hBox ? FindWindowExA(hCombo ? hCombo : hBox, NULL, "Edit", NULL) : GetDlgItem(chooser.first, edt1);
        SetWindowTextA(hName ? hName : hBox, "base.json");
        HARNESS_AnswerModal(chooser.first, IDOK);
        EXPECT_EQ(Text(IDC_COMPAREFILE), out.Path() + "\\base.json");
        PostMessageA(hMainDlg, WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    EXPECT_EQ(iExit, 0);
    EXPECT_EQ(settings.GetString("Extra", "ListingFolder"), out.Path());
    iExit = HARNESS_RunProgram("", [&] {
        ASSERT_TRUE(HARNESS_WaitForMainDialog());
        auto chooser = OpenChooser();
        ASSERT_TRUE(chooser.first);
        EXPECT_EQ(chooser.second, TS_Wide(out.Path()));
        HARNESS_AnswerModal(chooser.first, IDCANCEL);
        EXPECT_FALSE(HARNESS_IsChecked(hMainDlg, IDC_COMPARE));
        PostMessageA(hMainDlg, WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    EXPECT_EQ(iExit, 0);
}
