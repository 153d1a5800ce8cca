// Listings of real trees through LIST_Run: lines byte for byte, UM_COUNT
// deltas, messages and the hand-over.
#include "tests/engine/engine_support.h"
#include "engine/text.h"
#include <algorithm>

static const char szMsgNoPath[] =
    "ディレクトリパスが指定されていません。\nエクスプローラから指定ディレクトリをドラッグ＆ドロップしてください。";

class Walker : public ::testing::Test {
protected:
    std::string sScratch, sData, sOut;
    void SetUp() override
    {
        sScratch = TS_MakeScratch("walker");
        sData = sScratch + "\\data";
        sOut = sScratch + "\\out.txt";
        T_MakeTree(sData, { "a.txt", "sub\\", "sub\\x.c", "z.txt" });
    }
    void TearDown() override
    {
        SetCurrentDirectoryA("C:\\");
        TS_RemoveTree(sScratch);
    }
    void ExpectShown(const TRUN &run)
    {
        EXPECT_EQ(run.iResult, 1);
        EXPECT_TRUE(run.aBox.empty());
        ASSERT_EQ(run.aShell.size(), 1u);
        EXPECT_EQ(run.aShell[0].sFile, sOut);
        EXPECT_EQ(run.aShell[0].sVerb, "open");
        EXPECT_EQ(run.aShell[0].fMask, (ULONG)(SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI));
        EXPECT_EQ(run.aShell[0].nShow, SW_SHOWDEFAULT);
        EXPECT_EQ(run.aShell[0].hWnd, (HWND)NULL);
    }
};

// The example tree (a.txt, sub\x.c, z.txt) in every display mode.
TEST_F(Walker, ExampleTreeInEveryMode)
{
    const std::string r = sData;
    static const struct {
        const char *pszName;
        int iFlat, iFileView, iDirView;
        std::vector<std::string> aLine;   // after the root line, which "" leaves out
        std::vector<LONG> aDelta;
        bool bRootLine;
    } aCase[] = {
        { "tree", 0, 1, 1, { "├─a.txt", "├─sub", "│  └─x.c", "└─z.txt" }, { 5, -1, -1, 3, -1, -1 }, true },
        { "flat", 1, 1, 1, { "\\a.txt", "\\sub", "\\sub\\x.c", "\\z.txt" }, { 5, -1, -1, 3, -1, -1 }, true },
        { "no files", 0, 0, 1, { "└─sub" }, { 3, -1, -1, 2, -1, -1 }, true },
        { "no dirs, flat", 1, 1, 0, { "\\a.txt", "\\sub\\x.c", "\\z.txt" }, { 5, -1, -1, -1, 3, -1, -1 }, false },
        { "no dirs, tree", 0, 1, 0, { "├─a.txt", "│  └─x.c", "└─z.txt" }, { 5, -1, -1, -1, 3, -1, -1 }, false },
    };
    for (const auto &c : aCase) {
        SCOPED_TRACE(c.pszName);
        LISTOPTIONS opt = T_DefaultOptions();
        opt.FileListMode = c.iFlat;
        opt.FileView = c.iFileView;
        opt.DirView = c.iDirView;
        TRUN run = T_Run(r, sOut, opt);
        std::vector<std::string> aExpected;
        if (c.bRootLine)
            aExpected.push_back(r);
        for (const std::string &s : c.aLine)
            aExpected.push_back(c.iFlat ? r + s : s);
        EXPECT_EQ(run.sOutput, TS_Lines(aExpected));
        EXPECT_EQ(run.aDelta, c.aDelta);
        EXPECT_EQ(T_Sum(run.aDelta), (LONG)c.aLine.size());
        ExpectShown(run);
    }
}

TEST_F(Walker, LastDirectoryGetsBlankStepAndEmptyDirectoryItsOwnLine)
{
    T_MakeTree(sScratch + "\\two", { "a\\", "a\\x.c", "b\\", "b\\empty\\" });
    TRUN run = T_Run(sScratch + "\\two", sOut, T_DefaultOptions());
    EXPECT_EQ(run.sOutput, TS_Lines({ sScratch + "\\two", "├─a", "│  └─x.c", "└─b", "    └─empty" }));
    EXPECT_EQ(run.aDelta, (std::vector<LONG>{ 4, -1, -1, 3, -1, -1, 3, -1, -1, 2, -1, -1 }));
}

TEST_F(Walker, TrailingBackslashStaysOnRootLineOnly)
{
    LISTOPTIONS opt = T_DefaultOptions();
    opt.FileListMode = 1;
    TRUN run = T_Run(sData + "\\", sOut, opt);
    EXPECT_EQ(run.sOutput, TS_Lines({ sData + "\\", sData + "\\a.txt", sData + "\\sub", sData + "\\sub\\x.c",
                                     sData + "\\z.txt" }));
}

// A relative path is taken against the run's base directory (the folder the
// program started in), every time; a relative output lands in the listed
// folder; the process's current directory is never changed.
TEST_F(Walker, RelativePathsResolveAgainstTheBaseAndChangeNothing)
{
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
    LISTOPTIONS opt = T_DefaultOptions();
    opt.FileListMode = 1;
    for (int i = 0; i < 2; i++) {
        SCOPED_TRACE(i);
        LISTRUN listRun;
        T_FillRun(&listRun, "data", "rel.txt", opt);
        listRun.sBaseDir = TS_Wide(sScratch);
        TRUN run = T_RunRecord(&listRun, sData + "\\rel.txt");
        EXPECT_EQ(run.iResult, 1);
        EXPECT_EQ(run.sOutput, TS_Lines({ "data", sData + "\\a.txt", sData + "\\rel.txt", sData + "\\sub",
                                         sData + "\\sub\\x.c", sData + "\\z.txt" }));
        char szCurrent[MAX_PATH];
        GetCurrentDirectoryA(sizeof(szCurrent), szCurrent);
        EXPECT_STREQ(szCurrent, "C:\\");
    }
}

// One pair of quotes around the root is the path inside them.
TEST_F(Walker, QuotedRootIsListedWithoutItsQuotes)
{
    TRUN run = T_Run("\"" + sData + "\"", sOut, T_DefaultOptions());
    EXPECT_EQ(run.sOutput, TS_Lines({ sData, "├─a.txt", "├─sub", "│  └─x.c", "└─z.txt" }));
    EXPECT_EQ(run.Result.sRoot, TS_Wide(sData));
    ExpectShown(run);
}

// A folder past MAX_PATH is listed and handed over, the current directory untouched.
TEST_F(Walker, RootPastMaxPathIsListedAndHandedOver)
{
    std::string sLong = sScratch;
    while (sLong.size() < 300)
        sLong += "\\" + std::string(40, 'd');
    const std::wstring wsOpen = L"\\\\?\\" + TS_Wide(sScratch);
    std::wstring wsDir = wsOpen;
    for (size_t i = sScratch.size(); i < sLong.size(); i += 41) {
        wsDir += L"\\" + std::wstring(40, L'd');
        ASSERT_TRUE(CreateDirectoryW(wsDir.c_str(), NULL));
    }
    ASSERT_TRUE(CreateDirectoryW((wsDir + L"\\in").c_str(), NULL));
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
    TRUN run = T_Run(sLong, sOut, T_DefaultOptions());
    EXPECT_EQ(run.sOutput, TS_Lines({ sLong, "└─in" }));
    ExpectShown(run);
    char szCurrent[MAX_PATH];
    GetCurrentDirectoryA(sizeof(szCurrent), szCurrent);
    EXPECT_STREQ(szCurrent, "C:\\");
}

TEST_F(Walker, OutputInsideTheTreeIsListed)
{
    TRUN run = T_Run(sData, sData + "\\out.txt", T_DefaultOptions());
    EXPECT_EQ(run.sOutput, TS_Lines({ sData, "├─a.txt", "├─out.txt", "├─sub", "│  └─x.c", "└─z.txt" }));
    EXPECT_EQ(run.aDelta.front(), 6);
}

// A root that is not there, or a file of no type the run lists, is named in
// a message; nothing is written or handed over, the old listing stays.
TEST_F(Walker, MissingOrUnlistableRootIsNamedAndNothingWritten)
{
    TS_WriteFile(sScratch + "\\notes.txt", "x");
    static const struct {
        const char *pszName;
        int         iFailure;
        const char *pszBox;
    } aCase[] = {
        { "nothing here", LIST_FAIL_ROOT_MISSING, "指定されたパスが見つかりません。\n\"" },
        { "notes.txt", LIST_FAIL_ROOT_NOT_LISTABLE,
          "指定されたパスはディレクトリではなく、一覧する種類の書庫でもありません。\n\"" },
    };
    for (const auto &c : aCase) {
        SCOPED_TRACE(c.pszName);
        TS_WriteFile(sOut, "old");
        const std::string sRoot = sScratch + "\\" + c.pszName;
        TRUN run = T_Run(sRoot, sOut, T_DefaultOptions());
        EXPECT_EQ(run.iResult, 0);
        EXPECT_EQ(run.Result.iFailure, c.iFailure);
        EXPECT_EQ(run.sOutput, "old");
        EXPECT_TRUE(run.aDelta.empty());
        EXPECT_TRUE(run.aShell.empty());
        ASSERT_EQ(run.aBox.size(), 1u);
        EXPECT_EQ(run.aBox[0].sText, c.pszBox + sRoot + "\"");
        EXPECT_EQ(run.aBox[0].uType, (UINT)(MB_OK | MB_ICONWARNING));
    }
}

TEST_F(Walker, EmptyPathWarnsAndLeavesOutputAlone)
{
    TS_WriteFile(sOut, "old");
    TRUN run = T_Run("", sOut, T_DefaultOptions());
    EXPECT_EQ(run.iResult, 0);
    EXPECT_EQ(run.sOutput, "old");
    ASSERT_EQ(run.aBox.size(), 1u);
    EXPECT_EQ(run.aBox[0].sText, szMsgNoPath);
    EXPECT_EQ(run.aBox[0].sCaption, "KESRAN");
    EXPECT_EQ(run.aBox[0].uType, (UINT)(MB_OK | MB_ICONWARNING));
    EXPECT_NE(run.aBox[0].hOwner, (HWND)NULL);
    EXPECT_TRUE(run.aShell.empty());
}

// An output that cannot be opened is named with the field it came from and
// why: its folder missing, a folder named as the file, or the system's words
// (a file that another program holds locked).
TEST_F(Walker, UnopenableOutputNamesItAndSkipsTheWalk)
{
    const std::string sLocked = sScratch + "\\locked.txt";
    HANDLE hLock = CreateFileA(sLocked.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    ASSERT_NE(hLock, INVALID_HANDLE_VALUE);
    char szCause[512] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, ERROR_SHARING_VIOLATION, 0,
                   szCause, sizeof szCause, NULL);
    std::string sCause = szCause;
    while (!sCause.empty() && strchr("\r\n .", sCause.back()))
        sCause.pop_back();
    ASSERT_FALSE(sCause.empty());
    const struct {
        std::string sOutput;
        std::string sBox;
        std::string sAfter;  // below the path
    } aCase[] = {
        { sScratch + "\\no such dir\\out.txt", "出力ファイル (Output) のフォルダがありません。", "" },
        { sScratch + "\\data", "出力ファイル (Output) にフォルダが指定されています。ファイル名を指定してください。", "" },
        // The classic text first, then the field and the system's words.
        { sLocked, "ファイルの書き込みオープンに失敗", "\n出力ファイル (Output) を確認してください。\n" + sCause },
    };
    for (const auto &c : aCase) {
        SCOPED_TRACE(c.sOutput);
        TRUN run = T_Run(sData, c.sOutput, T_DefaultOptions());
        EXPECT_EQ(run.iResult, 0);
        EXPECT_TRUE(run.aDelta.empty());
        EXPECT_TRUE(run.aShell.empty());
        ASSERT_EQ(run.aBox.size(), 1u);
        EXPECT_EQ(run.aBox[0].sText, c.sBox + "\n\"" + c.sOutput + "\"" + c.sAfter);
        EXPECT_EQ(run.aBox[0].sCaption, "KESRAN");
        EXPECT_EQ(run.aBox[0].uType, (UINT)(MB_OK | MB_ICONERROR));
    }
    CloseHandle(hLock);
}

// Accepted hand-overs count as shown with or without a new process; only a
// refusal gives the message, which names the listing file. Where no
// application is associated with the ending, Notepad takes the listing.
TEST_F(Walker, HandOverResult)
{
    TRUN run = T_Run(sData, sOut, T_DefaultOptions(), TS_SHELL_ACCEPT);
    ExpectShown(run);
    run = T_Run(sData, sOut, T_DefaultOptions(), TS_SHELL_ACCEPT_WITH_PROCESS);
    ExpectShown(run);
    DWORD dwFlags;
    EXPECT_FALSE(GetHandleInformation(run.aShell[0].hProcess, &dwFlags)) << "process handle left open";
    run = T_Run(sData, sOut, T_DefaultOptions(), TS_SHELL_REFUSE);
    EXPECT_EQ(run.iResult, 0);
    ASSERT_EQ(run.aBox.size(), 1u);
    EXPECT_EQ(run.aBox[0].sText, "出力結果を表示できません。 - \"" + sOut +
                                     "\"\nデフォルトテキストエディタの起動に失敗しました。");
    EXPECT_EQ(run.aBox[0].sCaption, "KESRAN");
    EXPECT_EQ(run.aBox[0].uType, (UINT)(MB_OK | MB_ICONERROR));
    run = T_Run(sData, sOut, T_DefaultOptions(), TS_SHELL_NO_ASSOCIATION);
    EXPECT_EQ(run.iResult, 1);
    EXPECT_TRUE(run.aBox.empty());
    ASSERT_EQ(run.aShell.size(), 2u);
    EXPECT_EQ(run.aShell[0].sFile, sOut);
    EXPECT_EQ(run.aShell[1].sFile, "notepad.exe");
    EXPECT_EQ(run.aShell[1].sParameters, "\"" + sOut + "\"");
}

// An aborted run, like a failed one, leaves the previous listing as it was.
TEST_F(Walker, AbortedRunLeavesThePreviousListing)
{
    TS_WriteFile(sOut, "previous");
    LISTRUN listRun;
    T_FillRun(&listRun, sData, sOut, T_DefaultOptions());
    listRun.bAbort = 1;
    TRUN run = T_RunRecord(&listRun, sOut);
    EXPECT_EQ(run.Result.iStatus, LIST_ABORTED);
    EXPECT_EQ(run.iResult, 0);
    EXPECT_EQ(run.sOutput, "previous");
    EXPECT_TRUE(run.aBox.empty());
    EXPECT_TRUE(run.aShell.empty());
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((sScratch + "\\~*").c_str(), &fd);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE) << "a file beside the output was left: " << fd.cFileName;
    if (h != INVALID_HANDLE_VALUE)
        FindClose(h);
}

static void T_SetWriteTime(const std::string &sPath, WORD wYear, WORD wMonth, WORD wDay, WORD wHour,
                           WORD wMinute, WORD wSecond)
{
    SYSTEMTIME st = { wYear, wMonth, 0, wDay, wHour, wMinute, wSecond, 0 };
    FILETIME ft;
    SystemTimeToFileTime(&st, &ft);
    HANDLE h = CreateFileA(sPath.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << sPath;
    SetFileTime(h, NULL, NULL, &ft);
    CloseHandle(h);
}

// Columns in their order: date, size (all 64 bits), version; dates in the
// local time of the test's zone (UTC+9).
TEST_F(Walker, Columns)
{
    T_MakeTree(sScratch + "\\col", { "a.txt", "sub\\" });
    std::string sBig = sScratch + "\\col\\big.bin";
    HANDLE h = CreateFileA(sBig.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    LARGE_INTEGER li;
    li.QuadPart = 4294967296LL + 10;
    SetFilePointerEx(h, li, NULL, FILE_BEGIN);
    SetEndOfFile(h);
    CloseHandle(h);
    T_SetWriteTime(sScratch + "\\col\\a.txt", 2008, 4, 13, 1, 20, 30);
    T_SetWriteTime(sScratch + "\\col\\sub", 1999, 12, 31, 15, 0, 0);
    T_SetWriteTime(sBig, 2008, 1, 1, 3, 0, 0);
    static const struct {
        const char *pszName;
        int iFileInfo, iDirInfo, iFileSize, iVerInfo;
        std::vector<std::string> aLine;
    } aCase[] = {
        { "file dates", 1, 0, 0, 0, { "├─a.txt\t2008/04/13 10:20:30", "├─big.bin\t2008/01/01 12:00:00", "└─sub" } },
        { "dir dates", 0, 1, 0, 0, { "├─a.txt", "├─big.bin", "└─sub\t2000/01/01 00:00:00" } },
        { "sizes", 0, 0, 1, 0, { "├─a.txt\t1", "├─big.bin\t4294967306", "└─sub" } },
        { "versions", 0, 0, 0, 1, { "├─a.txt\t", "├─big.bin\t", "└─sub" } },
        { "all", 1, 1, 1, 1,
          { "├─a.txt\t2008/04/13 10:20:30\t1\t", "├─big.bin\t2008/01/01 12:00:00\t4294967306\t",
            "└─sub\t2000/01/01 00:00:00" } },
    };
    for (const auto &c : aCase) {
        SCOPED_TRACE(c.pszName);
        LISTOPTIONS opt = T_DefaultOptions();
        opt.FileInfo = c.iFileInfo;
        opt.DirInfo = c.iDirInfo;
        opt.FileSize = c.iFileSize;
        opt.VerInfo = c.iVerInfo;
        std::vector<std::string> aExpected = { sScratch + "\\col" };
        aExpected.insert(aExpected.end(), c.aLine.begin(), c.aLine.end());
        EXPECT_EQ(T_Run(sScratch + "\\col", sOut, opt).sOutput, TS_Lines(aExpected));
    }
}

// 表 (95 5C), ソ (83 5C) and 能 (94 5C) end in the byte of a backslash; the
// paths built from them, the one handed to the archive lister included, must
// not lose or gain a separator.
TEST_F(Walker, DoubleByteNamesEndingIn5C)
{
    const std::string sRoot = sScratch + "\\表";
    T_MakeTree(sRoot, { "ソ\\", "ソ\\能.txt", "表.c" });
    T_WriteTinyZip(sRoot + "\\ソ\\能.zip");
    LISTOPTIONS opt = T_DefaultOptions();
    opt.ArchiveMask = 2;
    EXPECT_EQ(T_Run(sRoot, sOut, opt).sOutput,
              TS_Lines({ sRoot, "├─ソ", "│  ├─能.txt", "│  └─能.zip", "│      └─in.txt", "└─表.c" }));
    opt.FileListMode = 1;
    EXPECT_EQ(T_Run(sRoot, sOut, opt).sOutput,
              TS_Lines({ sRoot, sRoot + "\\ソ", sRoot + "\\ソ\\能.txt", sRoot + "\\ソ\\能.zip", "in.txt",
                        sRoot + "\\表.c" }));
}

// Every level gets its whole prefix, however deep.
TEST_F(Walker, DeepTreeKeepsFullPrefix)
{
    const int cLevels = 40;
    std::string sDir = sScratch + "\\deep";
    std::vector<std::string> aExpected = { sDir };
    std::vector<std::string> aTail;
    std::string sPrefix;
    CreateDirectoryA(sDir.c_str(), NULL);
    for (int i = 0; i < cLevels; i++) {
        TS_WriteFile(sDir + "\\f.txt", "x");
        sDir += "\\d";
        ASSERT_TRUE(CreateDirectoryA(sDir.c_str(), NULL));
        aExpected.push_back(sPrefix + "├─d");
        aTail.push_back(sPrefix + "└─f.txt");
        sPrefix += "│  ";
    }
    TS_WriteFile(sDir + "\\f.txt", "x");
    aExpected.push_back(sPrefix + "└─f.txt");
    aExpected.insert(aExpected.end(), aTail.rbegin(), aTail.rend());
    TRUN run = T_Run(sScratch + "\\deep", sOut, T_DefaultOptions());
    EXPECT_EQ(run.sOutput, TS_Lines(aExpected));
    EXPECT_EQ(T_Sum(run.aDelta), (LONG)aExpected.size() - 1);
}

// Full paths beyond MAX_PATH are written whole, and directories that deep
// are read like any other.
TEST_F(Walker, PathsBeyondMaxPath)
{
    const std::string sName60(60, 'n');
    std::string sDir = sScratch + "\\long";
    CreateDirectoryA(sDir.c_str(), NULL);
    while (sDir.size() < 200) {
        sDir += "\\" + sName60;
        ASSERT_TRUE(CreateDirectoryA(sDir.c_str(), NULL));
    }
    const std::string sFile = sDir + "\\" + std::string(100, 'f') + ".txt";
    const std::string sTooDeep = sDir + "\\" + std::string(80, 'd');
    ASSERT_GT(sFile.size(), (size_t)MAX_PATH);
    HANDLE h = CreateFileW((L"\\\\?\\" + TS_Wide(sFile)).c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + TS_Wide(sTooDeep)).c_str(), NULL));
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + TS_Wide(sTooDeep + "\\hidden")).c_str(), NULL));
    LISTOPTIONS opt = T_DefaultOptions();
    opt.FileListMode = 1;
    TRUN run = T_Run(sScratch + "\\long", sOut, opt);
    std::string sLines = run.sOutput;
    EXPECT_NE(sLines.find("\r\n" + sTooDeep + "\r\n"), std::string::npos);
    EXPECT_NE(sLines.find("\r\n" + sFile + "\r\n"), std::string::npos);
    EXPECT_NE(sLines.find("\r\n" + sTooDeep + "\\hidden\r\n"), std::string::npos);
    EXPECT_EQ(sLines.find("FindFirstFile"), std::string::npos);
    EXPECT_EQ(run.iResult, 1);
}

// Names that begin with a device name are files like any other: with the
// version column and the archive lister on, the run ends with every line.
TEST_F(Walker, DeviceNamesAreOpenedAsFiles)
{
    const std::wstring sDir = L"\\\\?\\" + TS_Wide(sData);
    for (const wchar_t *pszName : { L"com1.exe", L"aux.c", L"COM1.dll", L"com1", L"lpt1.zip" }) {
        HANDLE h = CreateFileW((sDir + L"\\" + pszName).c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        CloseHandle(h);
    }
    ASSERT_TRUE(CopyFileW(TS_Wide(TS_BinaryDir("bin/ver_translation.dll")).c_str(), (sDir + L"\\com1.exe").c_str(),
                          FALSE));
    T_WriteTinyZip(sData + "\\tiny.zip");
    ASSERT_TRUE(CopyFileW((sDir + L"\\tiny.zip").c_str(), (sDir + L"\\lpt1.zip").c_str(), FALSE));
    LISTOPTIONS opt = T_DefaultOptions();
    opt.VerInfo = 1;
    opt.ArchiveMask = 7;
    TRUN run = T_Run(sData, sOut, opt);
    EXPECT_EQ(run.iResult, 1);
    EXPECT_EQ(run.sOutput, TS_Lines({ sData, "├─a.txt\t", "├─aux.c\t", "├─com1\t", "├─COM1.dll\t",
                                      "├─com1.exe\t1.2.3 (040904B0)", "├─lpt1.zip\t", "│  └─in.txt",
                                      "├─sub", "│  └─x.c\t", "├─tiny.zip\t", "│  └─in.txt", "└─z.txt\t" }));
}

static void T_TellFolder(void *pCtx, const std::wstring &sFolder)
{
    ((std::vector<std::string> *)pCtx)->push_back(TEXT_ToCp932(sFolder));
}

// The sink hears of each folder as the walk enters it and comes back to it,
// and of an archive named as the path; files are not told.
TEST_F(Walker, FolderSinkFollowsTheWalk)
{
    T_MakeTree(sData, { "sub\\deeper\\", "sub\\deeper\\y.c", "w\\" });
    T_WriteTinyZip(sScratch + "\\one.zip");
    const std::string d = sData + "\\";
    static const struct {
        const char *pszName;
        bool        bArchive;
    } aCase[] = { { "folder", false }, { "archive", true } };
    for (const auto &c : aCase) {
        SCOPED_TRACE(c.pszName);
        std::vector<std::string> aFolder;
        LISTRUN listRun;
        T_FillRun(&listRun, c.bArchive ? sScratch + "\\one.zip" : sData, sOut, T_DefaultOptions());
        listRun.Options.ArchiveMask = c.bArchive ? 2 : 0;
        listRun.Counts = LISTSINK{ &aFolder, NULL, T_TellFolder, NULL };
        LISTRESULT result;
        LIST_Run(&listRun, &result);
        EXPECT_EQ(result.iStatus, LIST_LISTED);
        if (c.bArchive)
            EXPECT_EQ(aFolder, (std::vector<std::string>{ sScratch + "\\one.zip" }));
        else
            EXPECT_EQ(aFolder, (std::vector<std::string>{ d, d + "sub\\", d + "sub\\deeper\\", d + "sub\\", d,
                                                          d + "w\\", d }));
    }
}

static bool T_WriteWide(const std::wstring &sPath, const std::string &sBytes)
{
    HANDLE h = CreateFileW((L"\\\\?\\" + sPath).c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD cb = 0;
    BOOL bOk = WriteFile(h, sBytes.data(), (DWORD)sBytes.size(), &cb, NULL);
    CloseHandle(h);
    return bOk && cb == sBytes.size();
}

static std::string T_ReadWide(const std::wstring &sPath)
{
    HANDLE h = CreateFileW((L"\\\\?\\" + sPath).c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return std::string();
    std::string s;
    char ab[4096];
    DWORD cb;
    while (ReadFile(h, ab, sizeof(ab), &cb, NULL) && cb > 0)
        s.append(ab, cb);
    CloseHandle(h);
    return s;
}

// The names in sDir that begin with "~".
static std::vector<std::string> T_TildeNames(const std::string &sDir)
{
    std::vector<std::string> aName;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((sDir + "\\~*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return aName;
    do
        aName.push_back(fd.cFileName);
    while (FindNextFileA(h, &fd));
    FindClose(h);
    std::sort(aName.begin(), aName.end());
    return aName;
}

// An output name too long for "~NAME.….tmp" beside it (245 characters and
// more) is still written beside, under a short name, and takes the output's
// place only at the end: an aborted run leaves the previous listing whole.
TEST_F(Walker, LongOutputNameIsNeverWrittenInPlace)
{
    const std::string sExpected = T_Run(sData, sOut, T_DefaultOptions()).sOutput;
    ASSERT_FALSE(sExpected.empty());
    for (size_t cchName : { (size_t)245, (size_t)250, (size_t)255 }) {
        SCOPED_TRACE(cchName);
        const std::wstring sLong = TS_Wide(sScratch) + L"\\" + std::wstring(cchName - 4, L'n') + L".txt";
        ASSERT_TRUE(T_WriteWide(sLong, "previous"));
        for (int bAbort : { 1, 0 }) {
            LISTRUN listRun;
            T_FillRun(&listRun, sData, sOut, T_DefaultOptions());
            listRun.sOutput = sLong;
            listRun.bAbort = bAbort;
            LISTRESULT result;
            LIST_Run(&listRun, &result);
            EXPECT_EQ(result.iStatus, bAbort ? LIST_ABORTED : LIST_LISTED);
            EXPECT_EQ(T_ReadWide(sLong), bAbort ? std::string("previous") : sExpected);
            EXPECT_TRUE(T_TildeNames(sScratch).empty());
        }
        DeleteFileW((L"\\\\?\\" + sLong).c_str());
    }
}

// What a killed run left beside its output (its temporary file, named after
// a process that no longer runs) is removed by the next run there, and no
// such file is ever listed; a live run's file and a name of another form stay.
TEST_F(Walker, LeftoversOfKilledRunsAreRemovedAndNeverListed)
{
    char szLive[64];
    wsprintfA(szLive, "~x.txt.kesran-%lx-99.tmp", GetCurrentProcessId());
    const std::vector<std::string> aDead = { "~out.txt.kesran-fffffff0-1.tmp", "~kesran-fffffff0-2.tmp" };
    for (const std::string &s : aDead)
        ASSERT_TRUE(TS_WriteFile(sData + "\\" + s, std::string(1000, 'x')));
    ASSERT_TRUE(TS_WriteFile(sData + "\\" + szLive, "live"));
    ASSERT_TRUE(TS_WriteFile(sData + "\\~plain.tmp", "mine"));
    ASSERT_TRUE(TS_WriteFile(sData + "\\sub\\~kesran-fffffff0-3.tmp", "elsewhere"));
    const std::string sInner = sData + "\\out.txt";
    TRUN run = T_Run(sData, sInner, T_DefaultOptions());
    EXPECT_EQ(run.Result.iStatus, LIST_LISTED);
    for (const std::string &s : { aDead[0], aDead[1], std::string(szLive), std::string("~kesran-fffffff0-3.tmp") })
        EXPECT_EQ(run.sOutput.find(s), std::string::npos) << s;
    EXPECT_NE(run.sOutput.find("~plain.tmp"), std::string::npos) << run.sOutput;
    EXPECT_EQ(T_TildeNames(sData), (std::vector<std::string>{ "~plain.tmp", szLive }));
    // A folder the run does not write to is listed without them but left as it is.
    EXPECT_EQ(T_TildeNames(sData + "\\sub"), (std::vector<std::string>{ "~kesran-fffffff0-3.tmp" }));
}
