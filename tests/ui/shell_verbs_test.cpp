// The program in Explorer as the shell would start it: kesran.exe /register
// and /unregister as processes of their own, the keys and the Send To
// shortcut they leave, each registered command line started as the shell
// expands it, a copy started from elsewhere, and what a start with several
// paths does. Wine's shell reads no per-user classes, so the command lines
// are started here with CreateProcessW rather than through the shell.
#include <gtest/gtest.h>
#include "ui_harness.h"
#include "ui/resource.h"
#include "ui/shellreg.h"
#include "engine/version.h"
#include "kesran_release.h"
#include <shlobj.h>
#include <tlhelp32.h>
#include <map>

static std::wstring ProgramDir()
{
    std::wstring ws = SHREG_ProgramPath();
    return ws.substr(0, ws.rfind(L'\\') + 1);
}

static std::wstring ProgramPath()
{
    return ProgramDir() + L"kesran.exe";
}

// A folder whose name holds what a command line may break on.
static const WCHAR szAwkward[] = L"KESRAN 一覧 a&b 100% ^x";

static std::wstring MakeFolder(const std::wstring &wsParent, const std::wstring &wsName)
{
    std::wstring ws = wsParent + wsName;
    CreateDirectoryW(ws.c_str(), NULL);
    return ws;
}

// Ends every process that pid started (the viewer of a listing) and theirs.
static void EndChildren(DWORD dwParent)
{
    HANDLE hSnap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (hSnap == INVALID_HANDLE_VALUE)
        return;
    PROCESSENTRY32W pe = {};
    pe.dwSize = sizeof pe;
    for (BOOL b = Process32FirstW(hSnap, &pe); b; b = Process32NextW(hSnap, &pe)) {
        if (pe.th32ParentProcessID != dwParent || pe.th32ProcessID == dwParent)
            continue;
        EndChildren(pe.th32ProcessID);
        HANDLE hChild = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pe.th32ProcessID);
        if (hChild) {
            TerminateProcess(hChild, 99);
            WaitForSingleObject(hChild, HARNESS_DEADLINE_MS);
            CloseHandle(hChild);
        }
    }
    CloseHandle(hSnap);
}

static bool HasChild(DWORD dwParent)
{
    HANDLE hSnap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (hSnap == INVALID_HANDLE_VALUE)
        return false;
    PROCESSENTRY32W pe = {};
    pe.dwSize = sizeof pe;
    bool bFound = false;
    for (BOOL b = Process32FirstW(hSnap, &pe); b && !bFound; b = Process32NextW(hSnap, &pe))
        bFound = pe.th32ParentProcessID == dwParent && pe.th32ProcessID != dwParent;
    CloseHandle(hSnap);
    return bFound;
}

struct FindData {
    DWORD        dwProcessId;
    const WCHAR *pszCaption;   // null: the main dialog
    HWND         hFound;
};

static BOOL CALLBACK FindDialogProc(HWND hWnd, LPARAM lParam)
{
    FindData *p = (FindData *)lParam;
    DWORD dwProcessId = 0;
    GetWindowThreadProcessId(hWnd, &dwProcessId);
    WCHAR szClass[16] = L"";
    GetClassNameW(hWnd, szClass, ARRAYSIZE(szClass));
    if (dwProcessId != p->dwProcessId || lstrcmpW(szClass, L"#32770") != 0 || !IsWindowVisible(hWnd))
        return TRUE;
    if (p->pszCaption ? HARNESS_TextW(hWnd) != p->pszCaption : !GetDlgItem(hWnd, IDC_TOGGLE))
        return TRUE;
    p->hFound = hWnd;
    return FALSE;
}

// A command line started as the shell starts a verb's: the whole line, the
// program's path in it.
class Started {
public:
    explicit Started(std::wstring wsCmd)
    {
        STARTUPINFOW si = {};
        si.cb = sizeof si;
        bStarted = CreateProcessW(NULL, &wsCmd[0], NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi) != 0;
    }

    ~Started()
    {
        if (!bStarted)
            return;
        EndChildren(pi.dwProcessId);
        if (WaitForSingleObject(pi.hProcess, 0) != WAIT_OBJECT_0) {
            TerminateProcess(pi.hProcess, 99);
            WaitForSingleObject(pi.hProcess, HARNESS_DEADLINE_MS);
        }
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }

    HWND Dialog(const WCHAR *pszCaption = NULL)
    {
        FindData data = { pi.dwProcessId, pszCaption, NULL };
        HARNESS_WaitUntil([&] {
            data.hFound = NULL;
            EnumWindows(FindDialogProc, (LPARAM)&data);
            return data.hFound && (pszCaption || HARNESS_ItemText(data.hFound, IDC_TOGGLE) == ">>");
        });
        return data.hFound;
    }

    // The exit code once the process has ended, or -1.
    int ExitCode() const
    {
        DWORD dwCode = (DWORD)-1;
        if (bStarted && WaitForSingleObject(pi.hProcess, HARNESS_DEADLINE_MS) == WAIT_OBJECT_0)
            GetExitCodeProcess(pi.hProcess, &dwCode);
        return (int)dwCode;
    }

    int Close(HWND hDlg)
    {
        PostMessageW(hDlg, WM_SYSCOMMAND, SC_CLOSE, 0);
        return ExitCode();
    }

    bool bStarted = false;
    PROCESS_INFORMATION pi = {};
};

static int RunToEnd(const std::wstring &wsCmd)
{
    Started run(wsCmd);
    return run.ExitCode();
}

static std::wstring ReadText(HKEY hRoot, const std::wstring &wsKey, const WCHAR *pszName)
{
    WCHAR sz[1024] = L"";
    DWORD cb = sizeof sz;
    if (RegGetValueW(hRoot, wsKey.c_str(), pszName, RRF_RT_REG_SZ, NULL, sz, &cb) != ERROR_SUCCESS)
        return L"<missing>";
    return sz;
}

static bool KeyExists(HKEY hRoot, const std::wstring &wsKey)
{
    HKEY hKey;
    if (RegOpenKeyExW(hRoot, wsKey.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return false;
    RegCloseKey(hKey);
    return true;
}

// HKCU\Software\Classes as reg.exe exports it: each key's block by its name.
static std::map<std::wstring, std::wstring> ExportClasses()
{
    std::wstring wsFile = TS_Wide(TS_TempDir()) + L"kesran-classes.reg";
    DeleteFileW(wsFile.c_str());
    // A new Wine prefix makes the key only when something is written there;
    // Windows always has it.
    HKEY hClasses;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Classes", 0, NULL, 0, KEY_READ, NULL, &hClasses, NULL) ==
        ERROR_SUCCESS)
        RegCloseKey(hClasses);
    EXPECT_EQ(RunToEnd(L"reg.exe export HKEY_CURRENT_USER\\Software\\Classes \"" + wsFile + L"\" /y"), 0);
    HANDLE hFile = CreateFileW(wsFile.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    std::wstring wsText;
    if (hFile != INVALID_HANDLE_VALUE) {
        DWORD cb = GetFileSize(hFile, NULL), cbRead = 0;
        wsText.resize(cb / sizeof(WCHAR));
        ReadFile(hFile, &wsText[0], cb, &cbRead, NULL);
        CloseHandle(hFile);
    }
    DeleteFileW(wsFile.c_str());
    std::map<std::wstring, std::wstring> aBlock;
    std::wstring wsKey;
    for (size_t i = 0; i < wsText.size();) {
        size_t iEnd = wsText.find(L'\n', i);
        std::wstring wsLine = wsText.substr(i, iEnd == std::wstring::npos ? std::wstring::npos : iEnd - i);
        i = iEnd == std::wstring::npos ? wsText.size() : iEnd + 1;
        if (!wsLine.empty() && wsLine.back() == L'\r')
            wsLine.pop_back();
        if (wsLine.size() > 2 && wsLine[0] == L'[' && wsLine.back() == L']') {
            wsKey = wsLine.substr(1, wsLine.size() - 2);
            aBlock[wsKey];
        } else if (!wsKey.empty() && !wsLine.empty()) {
            aBlock[wsKey] += wsLine + L"\n";
        }
    }
    return aBlock;
}

static const struct {
    const WCHAR *pszClass;
    const WCHAR *pszItem;
} aVerb[] = {
    { L"Directory", L"%1" },
    { L"Drive", L"%1" },
    { L"Directory\\Background", L"%V" },
};

static std::wstring VerbKey(int i)
{
    return std::wstring(L"Software\\Classes\\") + aVerb[i].pszClass + L"\\shell\\KESRAN";
}

// The command line as the shell makes it from the registered one.
static std::wstring Expand(std::wstring wsCommand, const WCHAR *pszItem, const std::wstring &wsPath)
{
    size_t i = wsCommand.find(pszItem);
    if (i != std::wstring::npos)
        wsCommand.replace(i, 2, wsPath);
    return wsCommand;
}

static std::wstring ShortcutTarget(const std::wstring &wsLink)
{
    std::wstring wsTarget;
    CoInitializeEx(NULL, COINIT_APARTMENTTHREADED);
    IShellLinkW *pLink = NULL;
    IPersistFile *pFile = NULL;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, IID_IShellLinkW, (void **)&pLink)) &&
        SUCCEEDED(pLink->QueryInterface(IID_IPersistFile, (void **)&pFile)) &&
        SUCCEEDED(pFile->Load(wsLink.c_str(), STGM_READ))) {
        WCHAR sz[MAX_PATH] = L"";
        if (SUCCEEDED(pLink->GetPath(sz, MAX_PATH, NULL, 0)))
            wsTarget = sz;
    }
    if (pFile)
        pFile->Release();
    if (pLink)
        pLink->Release();
    CoUninitialize();
    return wsTarget;
}

class ShellVerbs : public ::testing::Test {
protected:
    void SetUp() override
    {
        wsScratch = TS_Wide(TS_MakeScratch("shellverbs")) + L"\\";
        RunToEnd(L"\"" + ProgramPath() + L"\" /unregister");
    }
    void TearDown() override
    {
        RunToEnd(L"\"" + ProgramPath() + L"\" /unregister");
        TS_RemoveTree(Cp932(wsScratch));
    }
    static std::string Cp932(const std::wstring &ws)
    {
        char sz[MAX_PATH * 2] = "";
        WideCharToMultiByte(932, 0, ws.c_str(), -1, sz, sizeof sz, NULL, NULL);
        return sz;
    }
    TsSettingsFile settings;
    std::wstring wsScratch;
};

TEST_F(ShellVerbs, RegisterStartEachCommandAndUnregisterToTheRegistryAsBefore)
{
    const std::wstring wsExe = ProgramPath();
    const std::wstring wsFolder = MakeFolder(wsScratch, szAwkward);
    std::map<std::wstring, std::wstring> aBefore = ExportClasses();
    ASSERT_FALSE(aBefore.empty());

    ASSERT_EQ(RunToEnd(L"\"" + wsExe + L"\" /register"), 0);
    for (int i = 0; i < (int)ARRAYSIZE(aVerb); i++) {
        SCOPED_TRACE(Cp932(VerbKey(i)));
        EXPECT_EQ(ReadText(HKEY_CURRENT_USER, VerbKey(i), NULL), L"KESRAN で一覧を作成");
        EXPECT_EQ(ReadText(HKEY_CURRENT_USER, VerbKey(i), L"Icon"), L"\"" + wsExe + L"\",0");
        EXPECT_EQ(ReadText(HKEY_CURRENT_USER, VerbKey(i) + L"\\command", NULL),
                  L"\"" + wsExe + L"\" \"" + aVerb[i].pszItem + L"\"");
        EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, VerbKey(i)));
    }
    EXPECT_EQ(lstrcmpiW(ShortcutTarget(SHREG_SendToPath()).c_str(), wsExe.c_str()), 0) << Cp932(wsExe);

    // Only the verbs' keys came, and the keys they needed, and nothing else changed.
    std::map<std::wstring, std::wstring> aRegistered = ExportClasses();
    for (const auto &kv : aBefore) {
        ASSERT_TRUE(aRegistered.count(kv.first)) << Cp932(kv.first);
        EXPECT_EQ(aRegistered[kv.first], kv.second) << Cp932(kv.first);
    }
    int cVerbKeys = 0;
    for (const auto &kv : aRegistered) {
        if (aBefore.count(kv.first))
            continue;
        bool bOurs = false;
        for (int i = 0; i < (int)ARRAYSIZE(aVerb); i++) {
            std::wstring wsVerb = L"HKEY_CURRENT_USER\\" + VerbKey(i);
            cVerbKeys += kv.first == wsVerb || kv.first == wsVerb + L"\\command";
            bOurs |= (wsVerb + L"\\command").compare(0, kv.first.size(), kv.first) == 0;
        }
        EXPECT_TRUE(bOurs) << Cp932(kv.first);
    }
    EXPECT_EQ(cVerbKeys, 6);

    // Each command as the shell expands it: the dialog with the folder, quoted
    // as the command quotes it.
    for (int i = 0; i < (int)ARRAYSIZE(aVerb); i++) {
        SCOPED_TRACE(Cp932(VerbKey(i)));
        std::wstring wsCmd = Expand(ReadText(HKEY_CURRENT_USER, VerbKey(i) + L"\\command", NULL), aVerb[i].pszItem,
                                    wsFolder);
        Started run(wsCmd);
        ASSERT_TRUE(run.bStarted);
        HWND hDlg = run.Dialog();
        ASSERT_TRUE(hDlg);
        EXPECT_EQ(HARNESS_ItemTextW(hDlg, IDC_PATH), L"\"" + wsFolder + L"\"");
        EXPECT_EQ(run.Close(hDlg), 0);
    }
    // A drive's root as the shell passes it: the quote after its backslash
    // stays a quote, and the path box holds the root.
    {
        Started run(Expand(ReadText(HKEY_CURRENT_USER, VerbKey(1) + L"\\command", NULL), L"%1", L"C:\\"));
        HWND hDlg = run.Dialog();
        ASSERT_TRUE(hDlg);
        EXPECT_EQ(HARNESS_ItemTextW(hDlg, IDC_PATH), L"\"C:\\\"");
        EXPECT_EQ(run.Close(hDlg), 0);
    }

    ASSERT_EQ(RunToEnd(L"\"" + wsExe + L"\" /unregister"), 0);
    EXPECT_EQ(ExportClasses(), aBefore);
    EXPECT_EQ(GetFileAttributesW(SHREG_SendToPath().c_str()), INVALID_FILE_ATTRIBUTES);
    // Once more changes nothing and still succeeds.
    EXPECT_EQ(RunToEnd(L"\"" + wsExe + L"\" /unregister"), 0);
    EXPECT_EQ(ExportClasses(), aBefore);
}

// A copy elsewhere finds the box unticked while the verbs name the first
// place, and ticking it points them at the copy.
TEST_F(ShellVerbs, MovedCopyShowsTheBoxUntickedAndTickingRepointsTheVerbs)
{
    const std::wstring wsCopyDir = MakeFolder(wsScratch, L"移した コピー");
    const std::wstring wsCopy = wsCopyDir + L"\\kesran.exe";
    ASSERT_TRUE(CopyFileW(ProgramPath().c_str(), wsCopy.c_str(), FALSE));
    ASSERT_EQ(RunToEnd(L"\"" + ProgramPath() + L"\" /register"), 0);

    static const struct {
        const WCHAR *pszCaption;
        bool bTickedAtStart;
    } aCase[] = {
        { L"the copy", false },
        { L"the copy again", true },
    };
    for (const auto &c : aCase) {
        SCOPED_TRACE(Cp932(c.pszCaption));
        Started run(L"\"" + wsCopy + L"\"");
        HWND hDlg = run.Dialog();
        ASSERT_TRUE(hDlg);
        PostMessageW(GetDlgItem(hDlg, IDC_OPTIONS), BM_CLICK, 0, 0);
        HWND hOptions = run.Dialog(L"詳細設定");
        ASSERT_TRUE(hOptions);
        EXPECT_EQ(HARNESS_IsChecked(hOptions, IDC_SHELLMENU), c.bTickedAtStart);
        if (!c.bTickedAtStart)
            SendMessageW(GetDlgItem(hOptions, IDC_SHELLMENU), BM_CLICK, 0, 0);
        PostMessageW(GetDlgItem(hOptions, IDOK), BM_CLICK, 0, 0);
        HARNESS_WaitUntil([&] { return !IsWindow(hOptions); });
        EXPECT_EQ(run.Close(hDlg), 0);
        EXPECT_EQ(ReadText(HKEY_CURRENT_USER, VerbKey(0) + L"\\command", NULL), L"\"" + wsCopy + L"\" \"%1\"");
        EXPECT_EQ(lstrcmpiW(ShortcutTarget(SHREG_SendToPath()).c_str(), wsCopy.c_str()), 0);
    }
}

// Send To passes every folder sent: they go into the path box joined by
// ";", and with "list at once" kept they are listed at once as several
// roots of one listing, which is then handed to its viewer.
TEST_F(ShellVerbs, SeveralPathsJoinedAndListedAtOnceWhenChosen)
{
    const std::wstring wsFirst = MakeFolder(wsScratch, szAwkward);
    const std::wstring wsSecond = MakeFolder(wsScratch, L"second");
    const std::wstring wsCmd = L"\"" + ProgramPath() + L"\" \"" + wsFirst + L"\" " + wsSecond;
    const std::wstring wsListing = TS_Wide(TS_TempDir()) + L"TreeTemp.txt";

    static const struct {
        const char *pszName;
        const char *pszSettings;
        bool bListed;
    } aCase[] = {
        { "dialog (default)", "", false },
        { "list at once", "[Extra]\r\nPathStart=1\r\n", true },
    };
    for (const auto &c : aCase) {
        SCOPED_TRACE(c.pszName);
        settings.Write(c.pszSettings);
        DeleteFileW(wsListing.c_str());
        Started run(wsCmd);
        HWND hDlg = run.Dialog();
        ASSERT_TRUE(hDlg);
        if (c.bListed) {
            // The listing of both roots, and then its viewer (a process of the program's).
            std::string sListing;
            EXPECT_TRUE(HARNESS_WaitUntil([&] {
                sListing = TS_ReadFile(Cp932(wsListing));
                return sListing.find(Cp932(wsFirst) + "\r\n") != std::string::npos &&
                       sListing.find(Cp932(wsSecond) + "\r\n") != std::string::npos;
            })) << sListing;
            EXPECT_TRUE(HARNESS_WaitUntil([&] { return HasChild(run.pi.dwProcessId); }));
            EXPECT_EQ(HARNESS_ItemTextW(hDlg, IDC_PATH), wsFirst + L";" + wsSecond);
        } else {
            EXPECT_EQ(HARNESS_ItemTextW(hDlg, IDC_PATH), wsFirst + L";" + wsSecond);
            EXPECT_EQ(GetFileAttributesW(wsListing.c_str()), INVALID_FILE_ATTRIBUTES);
        }
        EXPECT_EQ(run.Close(hDlg), 0);
    }
}

// The one version: the version resource of both programs, kesranc --version,
// the dialog's label and the JSON listing's first record.
TEST(Version, EveryPlaceShowsTheOneVersion)
{
    for (const WCHAR *pszProgram : { L"kesran.exe", L"kesranc.exe" }) {
        std::wstring asValue[VER_SLOT_COUNT];
        ASSERT_TRUE(VER_GetStrings((ProgramDir() + pszProgram).c_str(), asValue));
        EXPECT_EQ(asValue[VER_FILEVERSION], KESRAN_VERSION_TEXT);
        EXPECT_EQ(asValue[VER_PRODUCTVERSION], KESRAN_VERSION_TEXT);
        EXPECT_EQ(asValue[VER_PRODUCTNAME], L"KESRAN");
        EXPECT_EQ(asValue[VER_ORIGINALFILENAME], pszProgram);
        EXPECT_FALSE(asValue[VER_FILEDESCRIPTION].empty());
        EXPECT_FALSE(asValue[VER_LEGALCOPYRIGHT].empty());
    }
    TsSettingsFile settings;
    Started run(L"\"" + ProgramPath() + L"\"");
    HWND hDlg = run.Dialog();
    ASSERT_TRUE(hDlg);
    EXPECT_EQ(HARNESS_ItemTextW(hDlg, IDC_VERSIONLABEL), std::wstring(L"Ver. ") + KESRAN_VERSION_TEXT);
    EXPECT_EQ(run.Close(hDlg), 0);
}
