// The console companion as a program: its options, streams and exit status.
#include "tests/engine/engine_support.h"
#include "archive/arcreg.h"
#include "engine/formats.h"
#include "engine/text.h"
#include "kesran_release.h"
#include <ctype.h>
#include <string.h>
#include <algorithm>
#include <regex>

// Runs the built kesranc.exe as a child process and checks its exit status, standard output and
// standard error. T_Kesranc widens its arguments for T_KesrancW, which sends the child's streams
// to files, waits for its end and hands all three results back in a TPROC. The fixture gives each
// test its own scratch folder with a small tree in data. The option tests list that same tree
// through the engine inside the test process and compare the texts. The pipe test starts the child
// itself, because it has to read while the child is still writing.
typedef struct TPROC {
    DWORD       dwExit;
    std::string sOut;
    std::string sErr;
} TPROC;

// The handle is made inheritable, since a child can use it as a standard stream only if it
// inherits it. CREATE_ALWAYS empties whatever an earlier run left under the same name.
static HANDLE T_InheritableFile(const std::string &sPath)
{
    SECURITY_ATTRIBUTES sa = { sizeof(sa), NULL, TRUE };
    return CreateFileA(sPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, NULL);
}

// Runs kesranc with the arguments in sDir; standard streams go to files.
static TPROC T_KesrancW(const std::vector<std::wstring> &aArg, const std::string &sDir)
{
    std::wstring sCommand = L"\"" + TS_Wide(TS_BinaryDir("bin/kesranc.exe")) + L"\"";
    // The quotes keep an argument with spaces in one piece and let an empty one still arrive as an
    // argument, which the empty path and empty value cases depend on.
    for (const std::wstring &s : aArg)
        sCommand += L" \"" + s + L"\"";
    const std::string sOutFile = sDir + "\\stdout.bin", sErrFile = sDir + "\\stderr.bin";
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    // Without this flag the three handles below would be ignored.
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = T_InheritableFile(sOutFile);
    si.hStdError = T_InheritableFile(sErrFile);
    PROCESS_INFORMATION pi = {};
    // None of the tests expects 99, so a child that could not be started fails the status check
    // instead of passing for a real exit.
    TPROC proc = { 99, "", "" };
    // CreateProcessW may write into its command line, so it gets a writable copy with its own
    // terminating null.
    std::vector<WCHAR> achCommand(sCommand.begin(), sCommand.end());
    achCommand.push_back(L'\0');
    // The child starts in sDir, so relative arguments such as "data" or "listing.txt" are resolved
    // there and not in the test's own folder. TRUE lets it inherit the stream handles.
    if (CreateProcessW(NULL, achCommand.data(), NULL, NULL, TRUE, 0, NULL, TS_Wide(sDir).c_str(), &si, &pi)) {
        // The exit code is final only once the process has ended; asked earlier, it would be
        // STILL_ACTIVE.
        WaitForSingleObject(pi.hProcess, INFINITE);
        GetExitCodeProcess(pi.hProcess, &proc.dwExit);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
    }
    // The child's end closes only its own copies of the handles. These have to go too before the
    // files are read and deleted: they were opened without delete sharing, so DeleteFileA would
    // fail while they are open.
    CloseHandle(si.hStdOutput);
    CloseHandle(si.hStdError);
    proc.sOut = TS_ReadFile(sOutFile);
    proc.sErr = TS_ReadFile(sErrFile);
    DeleteFileA(sOutFile.c_str());
    DeleteFileA(sErrFile.c_str());
    return proc;
}

// For arguments that the narrow strings of the tests can hold. Others, such as the Hangul list
// below, go to T_KesrancW directly.
static TPROC T_Kesranc(const std::vector<std::string> &aArg, const std::string &sDir)
{
    std::vector<std::wstring> aWide;
    for (const std::string &s : aArg)
        aWide.push_back(TS_Wide(s));
    return T_KesrancW(aWide, sDir);
}

// Below data lie a.txt, z.txt, p.zip and the folder sub with b.h and x.c: six entries, which is
// the number the count tests expect. A change to this tree changes the literal listings and counts
// in the tests as well.
class Kesranc : public ::testing::Test {
protected:
    std::string sScratch, sData;
    void SetUp() override
    {
        sScratch = TS_MakeScratch("kesranc");
        sData = sScratch + "\\data";
        T_MakeTree(sData, { "a.txt", "sub\\", "sub\\x.c", "z.txt", "sub\\b.h" });
        T_WriteTinyZip(sData + "\\p.zip");
    }
    void TearDown() override
    {
        // Windows does not remove a folder that is some process's current directory, so the test
        // process steps out of the scratch folder first.
        SetCurrentDirectoryA("C:\\");
        TS_RemoveTree(sScratch);
    }
};

// Each option sets its field: the program's standard output is the listing
// that the engine writes with those options, and differs from the default one.
TEST_F(Kesranc, OptionsSetTheirFields)
{
    // Pairs the switches with the change they should make to the default options. The arguments go
    // to the program and pfnSet to the engine's options, so a switch that sets the wrong field
    // shows as a difference between the two outputs.
    static const struct {
        std::vector<std::string> aArg;
        void (*pfnSet)(LISTOPTIONS *);
    } aCase[] = {
        { {}, [](LISTOPTIONS *) {} },
        { { "--flat" }, [](LISTOPTIONS *p) { p->FileListMode = 1; } },
        { { "--no-files" }, [](LISTOPTIONS *p) { p->FileView = 0; } },
        { { "--no-dirs" }, [](LISTOPTIONS *p) { p->DirView = 0; } },
        { { "--file-dates" }, [](LISTOPTIONS *p) { p->FileInfo = 1; } },
        { { "--dir-dates" }, [](LISTOPTIONS *p) { p->DirInfo = 1; } },
        { { "--sizes" }, [](LISTOPTIONS *p) { p->FileSize = 1; } },
        { { "--versions" }, [](LISTOPTIONS *p) { p->VerInfo = 1; } },
        { { "--no-sort", "--pattern", "*.h;*.c" }, [](LISTOPTIONS *p) {
              // This case covers two switches, and --pattern has to set two fields: the one that
              // turns matching on and the list itself.
              p->Sort = 0;
              p->PatternOn = 1;
              lstrcpynW(p->PatternString, L"*.h;*.c", ARRAYSIZE(p->PatternString));
          } },
        { { "--archives", "zip,lzh" }, [](LISTOPTIONS *p) { p->ArchiveMask = 3; } },
    };
    // Filled by the case without options, which therefore has to stay first in the table: against
    // an empty string the later EXPECT_NE would pass for any output.
    std::string sDefault;
    for (const auto &c : aCase) {
        std::vector<std::string> aArg = c.aArg;
        SCOPED_TRACE(aArg.empty() ? "no options" : aArg[0]);
        aArg.push_back(sData);
        TPROC proc = T_Kesranc(aArg, sScratch);
        LISTOPTIONS opt = T_DefaultOptions();
        c.pfnSet(&opt);
        // The expected listing is written beside data, not in it, so that it does not become an
        // entry of the tree being listed.
        TRUN run = T_Run(sData, sScratch + "\\expected.txt", opt);
        EXPECT_EQ(proc.dwExit, 0u);
        EXPECT_EQ(proc.sErr, "");
        EXPECT_EQ(proc.sOut, run.sOutput);
        // A switch that the program ignored would go unnoticed if the tree gave the same listing
        // with and without it, so each case must also differ from the default.
        if (c.aArg.empty())
            sDefault = proc.sOut;
        else
            EXPECT_NE(proc.sOut, sDefault);
    }
}

// With -o the listing goes to the file and standard output stays empty, while the count goes to
// standard error. The root line shows the path as it was typed, here the relative "data".
TEST_F(Kesranc, CountAndOutputFile)
{
    TPROC proc = T_Kesranc({ "--count", "-o", "listing.txt", "data" }, sScratch);
    EXPECT_EQ(proc.dwExit, 0u);
    EXPECT_EQ(proc.sOut, "");
    // Five files and the folder sub make 6; the root itself is not counted.
    EXPECT_EQ(proc.sErr, "count: 6\n");
    EXPECT_EQ(TS_ReadFile(sScratch + "\\listing.txt"),
              TS_Lines({ "data", "├─a.txt", "├─p.zip", "├─sub", "│  ├─b.h", "│  └─x.c", "└─z.txt" }));
}

// Any number of threads gives the listing and the count of one.
TEST_F(Kesranc, ThreadsKeepListingAndCount)
{
    TPROC one = T_Kesranc({ "--threads", "1", "--count", sData }, sScratch);
    EXPECT_EQ(one.dwExit, 0u);
    EXPECT_EQ(one.sErr, "count: 6\n");
    // 64 is the highest number accepted: 65 is among the usage errors below.
    for (const char *pszThreads : { "2", "64" }) {
        TPROC proc = T_Kesranc({ "--threads", pszThreads, "--count", sData }, sScratch);
        EXPECT_EQ(proc.dwExit, 0u) << pszThreads;
        EXPECT_EQ(proc.sErr, one.sErr) << pszThreads;
        EXPECT_EQ(proc.sOut, one.sOut) << pszThreads;
    }
}

// Status 1 stands for a command line that was understood but whose run failed; one that is itself
// wrong gives 2, tested further down.
TEST_F(Kesranc, FailuresExitWithOne)
{
    TPROC proc = T_Kesranc({ "" }, sScratch);
    EXPECT_EQ(proc.dwExit, 1u);
    EXPECT_EQ(proc.sOut, "");
    EXPECT_EQ(proc.sErr, "kesranc: the path is empty\n");
    const std::string sBad = sScratch + "\\missing\\out.txt";
    proc = T_Kesranc({ "-o", sBad, sData }, sScratch);
    EXPECT_EQ(proc.dwExit, 1u);
    // A position of 0 means the message starts with this text. What follows the last colon is left
    // out of the comparison and only printed on failure.
    EXPECT_EQ(proc.sErr.find("kesranc: cannot open " + sBad + " for writing: "), 0u) << proc.sErr;
    // A root that is not there, a file of no listed type, and a quoted root.
    proc = T_Kesranc({ sScratch + "\\nosuch" }, sScratch);
    EXPECT_EQ(proc.dwExit, 1u);
    EXPECT_EQ(proc.sOut, "");
    EXPECT_EQ(proc.sErr.find("kesranc: no such folder or file: " + sScratch + "\\nosuch: "), 0u) << proc.sErr;
    TS_WriteFile(sScratch + "\\plain.zip", "not listed");
    proc = T_Kesranc({ sScratch + "\\plain.zip" }, sScratch);
    EXPECT_EQ(proc.dwExit, 1u);
    EXPECT_EQ(proc.sErr, "kesranc: not a folder, nor an archive of a type listed (--archives): " + sScratch +
                             "\\plain.zip\n");
    proc = T_Kesranc({ "\"" + sData + "\"" }, sScratch);
    EXPECT_EQ(proc.dwExit, 0u);
    // The root line carries the path without the quotes put around it.
    EXPECT_EQ(proc.sOut.find(sData + "\r\n"), 0u) << proc.sOut;
}

// Several PATHs are listed in turn into one listing, whatever the threads; a
// missing one fails the run, named, before anything is written.
TEST_F(Kesranc, SeveralPathsAreListedInTurn)
{
    T_MakeTree(sScratch + "\\more", { "m.txt" });
    TPROC one = T_Kesranc({ "--threads", "1", "--count", "data", "more" }, sScratch);
    EXPECT_EQ(one.dwExit, 0u);
    // The six entries of data and m.txt make 7; neither root is counted.
    EXPECT_EQ(one.sErr, "count: 7\n");
    EXPECT_EQ(one.sOut, TS_Lines({ "data", "├─a.txt", "├─p.zip", "├─sub", "│  ├─b.h", "│  └─x.c", "└─z.txt",
                                   "more", "└─m.txt" }));
    TPROC eight = T_Kesranc({ "--threads", "8", "--count", "data", "more" }, sScratch);
    EXPECT_EQ(eight.sOut, one.sOut);
    EXPECT_EQ(eight.sErr, one.sErr);
    // The missing path stands between two good ones, so the empty output shows that not even the
    // root before it was written.
    TPROC missing = T_Kesranc({ "data", "nosuch", "more" }, sScratch);
    EXPECT_EQ(missing.dwExit, 1u);
    EXPECT_EQ(missing.sOut, "");
    EXPECT_EQ(missing.sErr.find("kesranc: no such folder or file: " + sScratch + "\\nosuch: "), 0u) << missing.sErr;
}

TEST_F(Kesranc, UsageErrorsExitWithTwo)
{
    static const std::vector<std::string> aaArg[] = {
        {},
        { "--bogus", "x" },
        { "--compare", "old.json", "x", "y" },
        { "-o" },
        { "--archives", "zip,arj", "x" },
        { "--archives", "", "x" },
        { "--pattern", std::string(260, '*'), "x" },
        { "--encoding", "latin1", "x" },
        { "--format", "xml", "x" },
        { "--format", "json", "--encoding", "utf-8", "x" },
        { "--depth", "-1", "x" },
        { "--depth", "1000", "x" },
        { "--depth", "2x", "x" },
        { "--depth", "", "x" },
        { "--sort-by", "age", "x" },
        { "--exclude", std::string(260, 'a'), "x" },
        { "--exclude" },
        { "--threads", "0", "x" },
        { "--threads", "65", "x" },
        { "--threads", "4x", "x" },
        { "--threads", "", "x" },
        { "--min-size", "1KB", "x" },
        { "--max-size", "-1", "x" },
        { "--max-size", "17179869184G", "x" },
        { "--min-size", "17179869185G", "x" },
        { "--newer", "2024-02-30", "x" },
        { "--older", "30", "x" },
        { "--older" },
        { "--file-limit", "1000000", "x" },
        { "--file-limit", "-1", "x" },
        { "--charset", "utf-8", "x" },
    };
    for (const auto &aArg : aaArg) {
        TPROC proc = T_Kesranc(aArg, sScratch);
        EXPECT_EQ(proc.dwExit, 2u) << (aArg.empty() ? "" : aArg[0]);
        EXPECT_NE(proc.sErr.find("usage: kesranc"), std::string::npos);
        EXPECT_EQ(proc.sOut, "");
    }
}

// The switches of the listing options and formats set their fields: the
// program's output is the listing the engine writes with them.
TEST_F(Kesranc, ListingOptionSwitchesSetTheirFields)
{
    // Same scheme as the table above, for the fields of LISTEXTRA. Since pfnSet gets only that
    // structure, the one case with --archives has its LISTOPTIONS field set in the loop.
    static const struct {
        std::vector<std::string> aArg;
        void (*pfnSet)(LISTEXTRA *);
    } aCase[] = {
        { { "--depth", "1" }, [](LISTEXTRA *p) { p->iDepth = 1; } },
        { { "--depth", "0" }, [](LISTEXTRA *p) { p->iDepth = 0; } },
        { { "--exclude", "*.C;Z*" }, [](LISTEXTRA *p) { lstrcpyW(p->szExclude, L"*.C;Z*"); } },
        { { "--dirs-first" }, [](LISTEXTRA *p) { p->bDirsFirst = 1; } },
        { { "--sort-by", "size" }, [](LISTEXTRA *p) { p->iSortBy = LIST_SORT_SIZE; } },
        { { "--sort-by", "DATE" }, [](LISTEXTRA *p) { p->iSortBy = LIST_SORT_DATE; } },
        { { "--sort-by", "name" }, [](LISTEXTRA *p) { p->iSortBy = LIST_SORT_NAME; } },
        { { "--totals" }, [](LISTEXTRA *p) { p->bTotals = 1; } },
        { { "--skip-hidden" }, [](LISTEXTRA *p) { p->bSkipHidden = 1; } },
        { { "--format", "text" }, [](LISTEXTRA *) {} },
        { { "--format", "text", "--encoding", "utf-8" }, [](LISTEXTRA *p) { p->iFormat = LIST_FORMAT_TEXT_UTF8; } },
        { { "--format", "markdown" }, [](LISTEXTRA *p) { p->iFormat = LIST_FORMAT_MARKDOWN; } },
        { { "--format", "html" }, [](LISTEXTRA *p) { p->iFormat = LIST_FORMAT_HTML; } },
        { { "--format", "json", "--archives", "zip" }, [](LISTEXTRA *p) { p->iFormat = LIST_FORMAT_JSON; } },
        { { "--format", "csv" }, [](LISTEXTRA *p) { p->iFormat = LIST_FORMAT_CSV; } },
        { { "--min-size", "2" }, [](LISTEXTRA *p) { lstrcpyW(p->szMinSize, L"2"); } },
        { { "--max-size", "1k" }, [](LISTEXTRA *p) { lstrcpyW(p->szMaxSize, L"1k"); } },
        { { "--newer", "30d" }, [](LISTEXTRA *p) { lstrcpyW(p->szNewer, L"30d"); } },
        { { "--older", "2001-01-02" }, [](LISTEXTRA *p) { lstrcpyW(p->szOlder, L"2001-01-02"); } },
        { { "--prune", "--exclude", "*.c;*.h" }, [](LISTEXTRA *p) { p->bPrune = 1; lstrcpyW(p->szExclude, L"*.c;*.h"); } },
        { { "--file-limit", "2" }, [](LISTEXTRA *p) { p->iFileLimit = 2; } },
        { { "--gitignore" }, [](LISTEXTRA *p) { p->bGitignore = 1; } },
        { { "--charset", "ASCII" }, [](LISTEXTRA *p) { p->iCharset = LIST_CHARSET_ASCII; } },
    };
    // A third file in sub, so that a limit of 2 files has a folder that exceeds it, and a known
    // size of 100 bytes for the size options.
    TS_WriteFile(sData + "\\sub\\big.bin", std::string(100, 'x'));
    // Matches sub\b.h; without such a file --gitignore would have nothing to act on.
    TS_WriteFile(sData + "\\.gitignore", "*.h\n");
    for (const auto &c : aCase) {
        std::vector<std::string> aArg = c.aArg;
        SCOPED_TRACE(aArg[0] + " " + (aArg.size() > 1 ? aArg[1] : ""));
        aArg.push_back(sData);
        TPROC proc = T_Kesranc(aArg, sScratch);
        LISTOPTIONS opt = T_DefaultOptions();
        // zip alone is 2; the earlier "zip,lzh" case expects 3, that is 2 with 1 added for lzh.
        for (const std::string &s : c.aArg)
            if (s == "--archives")
                opt.ArchiveMask = 2;
        LISTEXTRA extra = LIST_DefaultExtra();
        c.pfnSet(&extra);
        TRUN run = T_RunWith(sData, sScratch + "\\expected.txt", opt, extra);
        EXPECT_EQ(proc.dwExit, 0u);
        EXPECT_EQ(proc.sErr, "");
        // The two listings are made at different moments, so both pass through T_Timeless before
        // they are compared.
        EXPECT_EQ(T_Timeless(proc.sOut), T_Timeless(run.sOutput));
    }
}

// --clipboard: the listing's text, decoded, is on the clipboard afterwards,
// in every format; the file is what it would be without it.
// A list holding a character that CP932 lacks reaches the walk as typed: the
// exclude list leaves out only what it names, the pattern list keeps it.
TEST_F(Kesranc, ListsOutsideCp932ReachTheWalkWhole)
{
    // Created with the wide call, because a narrow CP932 path could not hold this name.
    const std::wstring wsHangul = L"\uD55C.txt";
    HANDLE h = CreateFileW((TS_Wide(sData) + L"\\" + wsHangul).c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    // The two options must give opposite results for the same list. Were the character turned into
    // a question mark on the way, the list would read "?*", which as a wildcard fits any name:
    // --exclude would then drop a.txt and --pattern would keep it.
    static const struct {
        const wchar_t *pszOption;
        bool bHangul, bOthers;
    } aCase[] = {
        { L"--exclude", false, true },
        { L"--pattern", true, false },
    };
    for (const auto &c : aCase) {
        SCOPED_TRACE(TEXT_ToUtf8(c.pszOption));
        // The listing has to be UTF-8 for the name to appear in it at all.
        TPROC proc = T_KesrancW({ L"--encoding", L"utf-8", c.pszOption, L"\uD55C*", TS_Wide(sData) }, sScratch);
        EXPECT_EQ(proc.dwExit, 0u);
        // These three bytes are U+D55C in UTF-8.
        EXPECT_EQ(proc.sOut.find("\xED\x95\x9C.txt") != std::string::npos, c.bHangul) << proc.sOut;
        EXPECT_EQ(proc.sOut.find("a.txt") != std::string::npos, c.bOthers) << proc.sOut;
        // The folder is listed in both cases, even where the pattern fits neither its name nor its
        // files.
        EXPECT_NE(proc.sOut.find("sub"), std::string::npos) << proc.sOut;
    }
}

// Runs the same command without and then with --clipboard. The clipboard is shared by the whole
// desktop session, so this replaces what was on it, and another program that copies something
// between the run and the check makes the test fail.
TEST_F(Kesranc, ClipboardHoldsTheListingsText)
{
    // A NULL encoding leaves --encoding off the command line.
    static const struct {
        const char *pszFormat;
        const char *pszEncoding;
    } aCase[] = {
        { "text", "cp932" }, { "text", "utf-8" }, { "json", NULL }, { "markdown", NULL },
    };
    for (const auto &c : aCase) {
        SCOPED_TRACE(std::string(c.pszFormat) + (c.pszEncoding ? c.pszEncoding : ""));
        std::vector<std::string> aArg = { "--format", c.pszFormat, "-o", "listing.out" };
        if (c.pszEncoding) {
            aArg.push_back("--encoding");
            aArg.push_back(c.pszEncoding);
        }
        aArg.push_back("data");
        TPROC plain = T_Kesranc(aArg, sScratch);
        std::string sPlain = TS_ReadFile(sScratch + "\\listing.out");
        aArg.insert(aArg.begin(), "--clipboard");
        TPROC proc = T_Kesranc(aArg, sScratch);
        EXPECT_EQ(plain.dwExit, 0u);
        EXPECT_EQ(proc.dwExit, 0u);
        EXPECT_EQ(proc.sErr, "");
        std::string sFile = TS_ReadFile(sScratch + "\\listing.out");
        EXPECT_EQ(T_Timeless(sFile), T_Timeless(sPlain));
        // The expected text is decoded from the file just written. CP932 goes through TS_Wide and
        // the rest is read as UTF-8. Text with --encoding utf-8 skips its first 3 bytes, the
        // length of a UTF-8 byte order mark, which must not reach the clipboard; json and markdown
        // are decoded from byte 0.
        std::wstring wsExpected = c.pszEncoding && strcmp(c.pszEncoding, "cp932") == 0
                                      ? TS_Wide(sFile)
                                      : TEXT_FromUtf8(sFile.data() + (c.pszEncoding ? 3 : 0));
        std::wstring wsClip;
        ASSERT_TRUE(OpenClipboard(NULL));
        // The handle stays the clipboard's property: the text is copied out before CloseClipboard
        // and the handle is not freed. If there is no Unicode text, wsClip stays empty and the
        // comparison fails.
        HANDLE hData = GetClipboardData(CF_UNICODETEXT);
        if (hData) {
            wsClip = (const WCHAR *)GlobalLock(hData);
            GlobalUnlock(hData);
        }
        CloseClipboard();
        EXPECT_EQ(wsClip, wsExpected);
        // Guards against two empty texts counting as equal.
        EXPECT_NE(wsClip.find(L"data"), std::wstring::npos);
    }
}

// kesranc into a pipe: read whole, the stream is the listing as a file gets
// it; closed after its first bytes, the run ends at once with 1 and no word.
TEST(KesrancPipe, StreamsAndStopsWhenTheReaderCloses)
{
    const std::string sTree = T_FixturePath("big");
    TsTempDir scratch("kesranc-pipe");
    for (bool bWhole : { true, false }) {
        SCOPED_TRACE(bWhole ? "read whole" : "closed early");
        SECURITY_ATTRIBUTES sa = { sizeof(sa), NULL, TRUE };
        HANDLE hRead = NULL, hWrite = NULL;
        // The buffer is tiny beside a listing of over 100000 bytes, so the child is still writing
        // when the early close comes.
        ASSERT_TRUE(CreatePipe(&hRead, &hWrite, &sa, 4096));
        // The child must not inherit the read end. With a copy of its own the pipe would keep a
        // reader after the close below, and the child would block on a full pipe instead of
        // getting a write error.
        SetHandleInformation(hRead, HANDLE_FLAG_INHERIT, 0);
        const std::string sErrFile = scratch.At("stderr.bin");
        STARTUPINFOW si = {};
        si.cb = sizeof(si);
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        si.hStdOutput = hWrite;
        si.hStdError = T_InheritableFile(sErrFile);
        std::wstring sCommand = L"\"" + TS_Wide(TS_BinaryDir("bin/kesranc.exe")) + L"\" --flat \"" + TS_Wide(sTree) + L"\"";
        std::vector<WCHAR> achCommand(sCommand.begin(), sCommand.end());
        achCommand.push_back(L'\0');
        PROCESS_INFORMATION pi = {};
        ASSERT_TRUE(CreateProcessW(NULL, achCommand.data(), NULL, NULL, TRUE, 0, NULL, NULL, &si, &pi));
        // As long as this process holds a write end, the pipe never ends and the read loop would
        // wait forever after the child is done.
        CloseHandle(hWrite);
        CloseHandle(si.hStdError);
        std::string sGot;
        char ach[4096];
        DWORD cb;
        // ReadFile fails with a broken pipe once the last write end is closed, which is the normal
        // way out when reading whole. The other case leaves after one read of at most 4096 bytes.
        while (ReadFile(hRead, ach, sizeof(ach), &cb, NULL) && cb > 0) {
            sGot.append(ach, cb);
            if (!bWhole)
                break;
        }
        // Closed before the wait: in the early case the child may be blocked on the full pipe and
        // can only end once its write fails.
        CloseHandle(hRead);
        WaitForSingleObject(pi.hProcess, INFINITE);
        DWORD dwExit = 99;
        GetExitCodeProcess(pi.hProcess, &dwExit);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
        // Checked for both cases: the early close gives status 1 but no message.
        EXPECT_EQ(TS_ReadFile(sErrFile), "");
        if (bWhole) {
            EXPECT_EQ(dwExit, 0u);
            TPROC file = T_Kesranc({ "--flat", "-o", scratch.At("list.txt"), sTree }, scratch.Path());
            EXPECT_EQ(sGot, TS_ReadFile(scratch.At("list.txt")));
            // Keeps the fixture large enough for the early close to fall in the middle of the
            // stream.
            EXPECT_GT(sGot.size(), 100000u);
        } else {
            EXPECT_EQ(dwExit, 1u);
        }
    }
}

// Comparing: 0 when the tree is as its stored listing says, 3 when it
// differs, 1 when the stored listing cannot be read or is of another root.
TEST_F(Kesranc, CompareExitStatuses)
{
    ASSERT_EQ(T_Kesranc({ "--format", "json", "--sizes", "-o", "old.json", "data" }, sScratch).dwExit, 0u);
    TPROC same = T_Kesranc({ "--compare", "old.json" }, sScratch);
    EXPECT_EQ(same.dwExit, 0u) << same.sOut << same.sErr;
    TS_WriteFile(sData + "\\new.txt", "abc");
    TPROC differ = T_Kesranc({ "--compare", "old.json", "--flat", "data" }, sScratch);
    EXPECT_EQ(differ.dwExit, 3u) << differ.sErr;
    EXPECT_NE(differ.sOut.find("+ data\\new.txt\r\n"), std::string::npos) << differ.sOut;
    TS_WriteFile(sScratch + "\\cut.json", TS_ReadFile(sScratch + "\\old.json").substr(0, 50));
    TPROC cut = T_Kesranc({ "--compare", "cut.json" }, sScratch);
    EXPECT_EQ(cut.dwExit, 1u);
    EXPECT_NE(cut.sErr.find("stopped at byte"), std::string::npos) << cut.sErr;
    EXPECT_EQ(T_Kesranc({ "--compare", "old.json", "old.json" }, sScratch).dwExit, 0u);
    TPROC cutNew = T_Kesranc({ "--compare", "old.json", "cut.json" }, sScratch);
    EXPECT_EQ(cutNew.dwExit, 1u);
    EXPECT_NE(cutNew.sErr.find("cut.json: "), std::string::npos) << cutNew.sErr;
    TPROC other = T_Kesranc({ "--compare", "old.json", "data\\sub" }, sScratch);
    EXPECT_EQ(other.dwExit, 1u);
    EXPECT_NE(other.sErr.find("--force"), std::string::npos) << other.sErr;
    EXPECT_EQ(T_Kesranc({ "--compare", "old.json", "--force", "data\\sub" }, sScratch).dwExit, 3u);

    // A stored listing is never the output, by any of its names; its bytes stay.
    const std::string sStored = TS_ReadFile(sScratch + "\\old.json");
    ASSERT_TRUE(CreateHardLinkA((sScratch + "\\link.json").c_str(), (sScratch + "\\old.json").c_str(), NULL));
    static const std::vector<std::string> aaOver[] = {
        { "--compare", "old.json", "-o", "old.json" },
        { "--compare", "old.json", "-o", "OLD.JSON", "data" },
        { "--compare", "old.json", "--format", "json", "-o", ".\\data\\..\\old.json" },
        { "--compare", "old.json", "-o", "link.json" },
        { "--compare", "cut.json", "old.json", "-o", "old.json" },
    };
    // An output that cannot be written is named, with why.
    TPROC folder = T_Kesranc({ "--compare", "old.json", "-o", "data" }, sScratch);
    EXPECT_EQ(folder.dwExit, 1u);
    EXPECT_EQ(folder.sErr, "kesranc: the output " + sData + " is a folder\n");
    TPROC missing = T_Kesranc({ "--compare", "old.json", "-o", "nowhere\\d.txt" }, sScratch);
    EXPECT_EQ(missing.dwExit, 1u);
    EXPECT_EQ(missing.sErr.find("kesranc: cannot open " + sScratch + "\\nowhere\\d.txt for writing: "), 0u)
        << missing.sErr;
    for (const auto &aArg : aaOver) {
        SCOPED_TRACE(aArg[aArg.size() - 1]);
        TPROC over = T_Kesranc(aArg, sScratch);
        EXPECT_EQ(over.dwExit, 2u) << over.sErr;
        EXPECT_NE(over.sErr.find("stored listing"), std::string::npos) << over.sErr;
        EXPECT_EQ(TS_ReadFile(sScratch + "\\old.json"), sStored);
    }

    // A listing without its first record tells its root by its name when
    // that is a full path; a relative name tells none.
    const struct {
        const char *pszName;
        std::string sRoot;
    } aListing[] = { { "full", sData }, { "relative", "data" } };
    for (const auto &l : aListing) {
        std::string sFile = std::string(l.pszName) + ".json";
        ASSERT_EQ(T_Kesranc({ "--format", "json", "--sizes", "-o", sFile, l.sRoot }, sScratch).dwExit, 0u);
        std::string s = TS_ReadFile(sScratch + "\\" + sFile);
        TS_WriteFile(sScratch + "\\v0.json", "{" + s.substr(s.find("\r\n") + 2));
        SCOPED_TRACE(l.pszName);
        TPROC v0 = T_Kesranc({ "--compare", "v0.json" }, sScratch);
        EXPECT_EQ(v0.dwExit, 0u) << v0.sErr;
        EXPECT_EQ(T_Kesranc({ "--compare", "v0.json", ".\\data" }, sScratch).dwExit, 0u);
        TPROC v0Other = T_Kesranc({ "--compare", "v0.json", "data\\sub" }, sScratch);
        EXPECT_EQ(v0Other.dwExit, l.sRoot == sData ? 1u : 3u) << v0Other.sErr;
        EXPECT_EQ(T_Kesranc({ "--compare", "v0.json", "--force", "data\\sub" }, sScratch).dwExit, 3u);
    }
}

// A listing of several roots is compared root by root: with a second
// listing of them in another order, and with the disk, where each root is
// listed again; with its summary as without.
TEST_F(Kesranc, CompareSeveralRoots)
{
    const std::string sSub = sData + "\\sub";
    T_MakeTree(sScratch + "\\other", { "o.txt" });
    const std::string sOther = sScratch + "\\other";
    ASSERT_EQ(T_Kesranc({ "--format", "json", "--sizes", "-o", "old.json", sSub, sOther }, sScratch).dwExit, 0u);
    ASSERT_EQ(T_Kesranc({ "--format", "json", "--sizes", "--summary", "-o", "summary.json", sSub, sOther }, sScratch)
                  .dwExit,
              0u);
    for (const char *pszOld : { "old.json", "summary.json" }) {
        SCOPED_TRACE(pszOld);
        TPROC same = T_Kesranc({ "--compare", pszOld }, sScratch);
        EXPECT_EQ(same.dwExit, 0u) << same.sOut << same.sErr;
    }
    TS_WriteFile(sOther + "\\o.txt", "grown");
    ASSERT_EQ(T_Kesranc({ "--format", "json", "--sizes", "-o", "new.json", sOther, sSub }, sScratch).dwExit, 0u);
    for (const char *pszOld : { "old.json", "summary.json" }) {
        SCOPED_TRACE(pszOld);
        for (const std::vector<std::string> &aMore : { std::vector<std::string>{}, { "new.json" } }) {
            std::vector<std::string> aArg = { "--compare", pszOld, "--flat" };
            aArg.insert(aArg.end(), aMore.begin(), aMore.end());
            TPROC differ = T_Kesranc(aArg, sScratch);
            EXPECT_EQ(differ.dwExit, 3u) << differ.sErr;
            EXPECT_NE(differ.sOut.find("* " + sOther + "\\o.txt\tsize 1 "), std::string::npos) << differ.sOut;
            EXPECT_NE(differ.sOut.find("added 0, removed 0, changed 1, moved 0"), std::string::npos) << differ.sOut;
        }
    }
}

// One root in its long form and as typed is one root, without --force.
TEST_F(Kesranc, CompareLongFormOfTheRoot)
{
    ASSERT_EQ(T_Kesranc({ "--format", "json", "-o", "old.json", sData }, sScratch).dwExit, 0u);
    std::string s = TS_ReadFile(sScratch + "\\old.json");
    size_t iPath = s.find("\"path\": \"");
    ASSERT_NE(iPath, std::string::npos);
    s.insert(iPath + 9, "\\\\\\\\?\\\\");
    TS_WriteFile(sScratch + "\\long.json", s);
    TPROC same = T_Kesranc({ "--compare", "long.json", "old.json" }, sScratch);
    EXPECT_EQ(same.dwExit, 0u) << same.sErr;
    EXPECT_EQ(T_Kesranc({ "--compare", "old.json", "long.json" }, sScratch).dwExit, 0u);
}

// Comparing with the disk leaves out the run's own files: the stored
// listing in the tree it lists, and the new listing's temporary file when
// the temporary folder lies in the tree.
TEST_F(Kesranc, CompareLeavesOutItsOwnFiles)
{
    ASSERT_EQ(T_Kesranc({ "--format", "json", "--sizes", "-o", "data\\stored.json", "data" }, sScratch).dwExit, 0u);
    const std::string sTemp = sData + "\\tmp";
    ASSERT_TRUE(CreateDirectoryA(sTemp.c_str(), NULL));
    ASSERT_EQ(T_Kesranc({ "--format", "json", "--sizes", "-o", "data\\stored.json", "data" }, sScratch).dwExit, 0u);
    char szTmp[MAX_PATH] = "", szTemp[MAX_PATH] = "";
    GetEnvironmentVariableA("TMP", szTmp, MAX_PATH);
    GetEnvironmentVariableA("TEMP", szTemp, MAX_PATH);
    SetEnvironmentVariableA("TMP", sTemp.c_str());
    SetEnvironmentVariableA("TEMP", sTemp.c_str());
    TPROC same = T_Kesranc({ "--compare", "data\\stored.json", "--flat" }, sScratch);
    SetEnvironmentVariableA("TMP", szTmp);
    SetEnvironmentVariableA("TEMP", szTemp);
    EXPECT_EQ(same.dwExit, 0u) << same.sOut << same.sErr;
    EXPECT_NE(same.sOut.find("added 0, removed 0, changed 0, moved 0"), std::string::npos) << same.sOut;

    // Two listings stored in the tree: neither is a difference of it.
    ASSERT_EQ(T_Kesranc({ "--format", "json", "--sizes", "-o", "data\\later.json", "data" }, sScratch).dwExit, 0u);
    TPROC stored = T_Kesranc({ "--compare", "data\\stored.json", "data\\later.json", "--flat" }, sScratch);
    EXPECT_EQ(stored.dwExit, 0u) << stored.sOut << stored.sErr;
}

// The differences go to -o's file as a listing does: written beside it, and
// put in its place only when whole, so that a write that fails leaves the
// previous differences as they were.
TEST_F(Kesranc, CompareOutputReplacedWhole)
{
    ASSERT_EQ(T_Kesranc({ "--format", "json", "--sizes", "-o", "old.json", "data" }, sScratch).dwExit, 0u);
    TS_WriteFile(sData + "\\new.txt", "abc");
    TS_WriteFile(sScratch + "\\diff.txt", "previous");
    // A reader that keeps the file open and lets it be neither deleted nor replaced.
    HANDLE h = CreateFileA((sScratch + "\\diff.txt").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                           OPEN_EXISTING, 0, NULL);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    TPROC held = T_Kesranc({ "--compare", "old.json", "data", "-o", "diff.txt" }, sScratch);
    CloseHandle(h);
    EXPECT_EQ(held.dwExit, 1u) << held.sErr;
    EXPECT_EQ(TS_ReadFile(sScratch + "\\diff.txt"), "previous");
    WIN32_FIND_DATAA fd;
    HANDLE hFind = FindFirstFileA((sScratch + "\\~diff.txt*").c_str(), &fd);
    EXPECT_EQ(hFind, INVALID_HANDLE_VALUE) << fd.cFileName;
    if (hFind != INVALID_HANDLE_VALUE)
        FindClose(hFind);
    TPROC written = T_Kesranc({ "--compare", "old.json", "data", "--flat", "-o", "diff.txt" }, sScratch);
    EXPECT_EQ(written.dwExit, 3u) << written.sErr;
    EXPECT_NE(TS_ReadFile(sScratch + "\\diff.txt").find("+ data\\new.txt\r\n"), std::string::npos);
}

// The one version, as --version writes it and as the JSON listing's first record holds it.
TEST_F(Kesranc, VersionAndTheJsonRecordsProgramVersion)
{
    const std::string sVersion = TEXT_ToUtf8(KESRAN_VERSION_TEXT);
    TPROC version = T_Kesranc({ "--version" }, sScratch);
    EXPECT_EQ(version.dwExit, 0u);
    EXPECT_EQ(version.sOut, "KESRAN " + sVersion + "\n");
    TPROC json = T_Kesranc({ "--format", "json", sData }, sScratch);
    EXPECT_EQ(json.dwExit, 0u);
    EXPECT_EQ(json.sOut.rfind("{\"listing\": {\"program\": \"KESRAN\", \"version\": 1, \"program_version\": \"" + sVersion + "\", ", 0),
              0u) << json.sOut.substr(0, 200);
}

// A top-level window of the class whose title holds the part; null when none.
typedef struct TFIND {
    const WCHAR        *pszClass;
    const std::wstring *psPart;
    HWND                hFound;
} TFIND;

static BOOL CALLBACK T_FindProc(HWND hWnd, LPARAM lParam)
{
    TFIND *pFind = (TFIND *)lParam;
    WCHAR szClass[64] = L"", szTitle[512] = L"";
    GetClassNameW(hWnd, szClass, ARRAYSIZE(szClass));
    GetWindowTextW(hWnd, szTitle, ARRAYSIZE(szTitle));
    if (lstrcmpiW(szClass, pFind->pszClass) == 0 && std::wstring(szTitle).find(*pFind->psPart) != std::wstring::npos)
        pFind->hFound = hWnd;
    return pFind->hFound == NULL;
}

static HWND T_FindWindow(const WCHAR *pszClass, const std::wstring &sTitlePart)
{
    TFIND find = { .pszClass = pszClass, .psPart = &sTitlePart, .hFound = NULL };
    EnumWindows(T_FindProc, (LPARAM)&find);
    return find.hFound;
}

// With the system's own shell, an ending that no application takes (no
// key for it in the registry) goes to Notepad, which shows the listing. The
// Notepad started is ended here.
TEST_F(Kesranc, OpenWithoutAnAssociationShowsTheListingInNotepad)
{
    HKEY hKey;
    ASSERT_NE(RegOpenKeyExW(HKEY_CLASSES_ROOT, L".md", 0, KEY_READ, &hKey), ERROR_SUCCESS)
        << "the prefix has an application for .md";
    TS_WriteFile(sData + "\\notepad-marker.txt", "x");
    const std::string sOut = sScratch + "\\x.md";
    TPROC proc = T_Kesranc({ "--open", "--format", "markdown", "-o", sOut, sData }, sScratch);
    EXPECT_EQ(proc.dwExit, 0u) << proc.sErr;
    EXPECT_EQ(proc.sErr, "");
    HWND hNotepad = NULL;
    for (DWORD dwStart = GetTickCount(); !hNotepad && GetTickCount() - dwStart < 60000; Sleep(50))
        hNotepad = T_FindWindow(L"Notepad", L"x.md");
    ASSERT_NE(hNotepad, (HWND)NULL) << "no Notepad window for x.md";
    DWORD dwPid = 0;
    GetWindowThreadProcessId(hNotepad, &dwPid);
    HANDLE hProcess = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, dwPid);
    ASSERT_NE(hProcess, (HANDLE)NULL);
    HWND hEdit = FindWindowExW(hNotepad, NULL, L"Edit", NULL);
    ASSERT_NE(hEdit, (HWND)NULL);
    std::wstring sShown;
    for (DWORD dwStart = GetTickCount(); GetTickCount() - dwStart < 60000; Sleep(50)) {
        // Another process's control: its text is asked of it, not of the system.
        std::vector<WCHAR> ach(SendMessageW(hEdit, WM_GETTEXTLENGTH, 0, 0) + 1);
        SendMessageW(hEdit, WM_GETTEXT, ach.size(), (LPARAM)ach.data());
        sShown = ach.data();
        if (sShown.find(L"notepad-marker.txt") != std::wstring::npos)
            break;
    }
    EXPECT_NE(sShown.find(L"notepad-marker.txt"), std::wstring::npos) << TEXT_ToUtf8(sShown);
    EXPECT_EQ(sShown, TEXT_FromUtf8(TS_ReadFile(sOut).c_str()));
    TerminateProcess(hProcess, 0);
    EXPECT_EQ(WaitForSingleObject(hProcess, 60000), WAIT_OBJECT_0);
    CloseHandle(hProcess);
}

// ---- lists written by hand, held against their tables ----

// The names of the format table, each once, in its order.
static std::vector<std::string> T_FormatNames()
{
    std::vector<std::string> aName;
    for (int i = 0; i < LIST_FormatCount; i++)
        if (aName.empty() || aName.back() != LIST_Formats[i].pszName)
            aName.push_back(LIST_Formats[i].pszName);
    return aName;
}

// The endings of the format table, each once, in its order.
static std::vector<std::string> T_FormatEndings()
{
    std::vector<std::string> aEnding;
    for (int i = 0; i < LIST_FormatCount; i++)
        if (std::find(aEnding.begin(), aEnding.end(), TEXT_ToUtf8(LIST_Formats[i].pszEnding)) == aEnding.end())
            aEnding.push_back(TEXT_ToUtf8(LIST_Formats[i].pszEnding));
    return aEnding;
}

static std::vector<std::string> T_ArchiveNames()
{
    std::vector<std::string> aName;
    for (int i = 0; i < ARCREG_TypeCount; i++)
        aName.push_back(ARCREG_Types[i].pszName);
    return aName;
}

static std::string T_Join(const std::vector<std::string> &a, const char *pszBetween)
{
    std::string s;
    for (size_t i = 0; i < a.size(); i++)
        s += (i ? pszBetween : "") + a[i];
    return s;
}

// Every match of the expression's first group in s.
static std::vector<std::string> T_Matches(const std::string &s, const char *pszRegex)
{
    std::vector<std::string> a;
    const std::regex re(pszRegex);
    for (auto it = std::sregex_iterator(s.begin(), s.end(), re); it != std::sregex_iterator(); ++it)
        a.push_back((*it)[1].str());
    return a;
}

// The part of s from the first sFrom to the next sTo after it.
static std::string T_Between(const std::string &s, const std::string &sFrom, const std::string &sTo)
{
    size_t iFrom = s.find(sFrom);
    if (iFrom == std::string::npos)
        return std::string();
    size_t iTo = s.find(sTo, iFrom + sFrom.size());
    return s.substr(iFrom, iTo == std::string::npos ? std::string::npos : iTo - iFrom);
}

// The help's lists of formats, endings and archive types are made from the
// format table and the archive registry; every list of them that the README
// writes by hand is held against the tables here, so neither drifts.
TEST_F(Kesranc, HelpAndReadmeListsFollowTheTables)
{
    TPROC help = T_Kesranc({ "--help" }, sScratch);
    EXPECT_EQ(help.dwExit, 0u);
    EXPECT_NE(help.sOut.find("--archives LIST  list the contents of archives: " + T_Join(T_ArchiveNames(), ",") + " "),
              std::string::npos) << help.sOut;
    const std::string sFormatLine = T_Between(help.sOut, "--format FMT", "\n");
    const std::vector<std::string> aFormat = T_FormatNames();
    std::vector<std::string> aListed = T_Matches(sFormatLine, "(?:FMT +|, | or )([a-z0-9-]+)");
    EXPECT_EQ(aListed, aFormat) << sFormatLine;
    const std::string sOpen = T_Between(help.sOut, "--open", "--count");
    EXPECT_EQ(T_Matches(sOpen, "(?:TreeTemp|, | or )(\\.[a-z0-9]+)"), T_FormatEndings()) << sOpen;
    // The parenthesis of the tar type names streams its row opens.
    for (const std::string &sEnding : T_Matches(T_Between(help.sOut, "(tar takes", ")"), "(?:takes |, )([A-Za-z0-9]+)"))
        EXPECT_NE((std::string(";") + ARCREG_Type(ARC_TYPE_TAR)->pszEndings + ";").find(";." + sEnding + ";"),
                  std::string::npos) << sEnding;

    const std::string sReadme = TS_ReadFile(TS_SourceDir("README.md"));
    ASSERT_FALSE(sReadme.empty());
    // `--archives a,b,...` and `--format a|b|...`, wherever a whole list is given.
    const std::vector<std::string> aArchives = T_Matches(sReadme, "--archives ([a-z0-9]+(?:,[a-z0-9]+)+)");
    EXPECT_FALSE(aArchives.empty());
    for (const std::string &s : aArchives)
        EXPECT_EQ(s, T_Join(T_ArchiveNames(), ","));
    const std::vector<std::string> aFormats = T_Matches(sReadme, "--format\\s+([a-z0-9]+(?:\\|[a-z0-9]+)+)");
    EXPECT_FALSE(aFormats.empty());
    for (const std::string &s : aFormats)
        EXPECT_EQ(s, T_Join(aFormat, "|"));
    // The default files' names and the chooser's filters.
    std::vector<std::string> aTreeTemp = T_Matches(T_Between(sReadme, "(`TreeTemp.", ")"), "`TreeTemp(\\.[a-z0-9]+)`");
    EXPECT_EQ(aTreeTemp, T_FormatEndings());
    std::vector<std::string> aFilter, aPattern;
    for (int i = 0; i < LIST_FormatCount; i++) {
        std::string sPattern =
            "*" + TEXT_ToUtf8(LIST_Formats[i].pszEnding) + TEXT_ToUtf8(LIST_Formats[i].pszMoreEndings);
        if (aPattern.empty() || aPattern.back() != sPattern)
            aPattern.push_back(sPattern);
    }
    aFilter = T_Matches(T_Between(sReadme, "the chosen format (", ") and "), "\\((\\*\\.[a-z0-9;*.]+)\\)");
    EXPECT_EQ(aFilter, aPattern);
    // Every settings key of the option table is described.
    for (int i = 0; i < LIST_ExtraOptionCount; i++) {
        if (const char *pszKey = LIST_ExtraOptions[i].pszKey) {
            EXPECT_NE(sReadme.find(std::string("`") + pszKey + "`"), std::string::npos) << pszKey;
        }
    }
    // The settings file's Format values: one for each row, and no more.
    const std::string sValues = T_Between(sReadme, "`Format` is the output-format", "; it is");
    std::vector<std::string> aValue = T_Matches(sValues, "`([0-9]+)` ");
    ASSERT_EQ(aValue.size(), (size_t)LIST_FormatCount) << sValues;
    for (int i = 0; i < LIST_FormatCount; i++)
        EXPECT_EQ(aValue[i], std::to_string(i));
    // The archive types: a bullet for each row's name, and the readers named in the layout.
    const std::string sTypes = T_Between(sReadme, "## Archive types", "\n## ");
    for (const std::string &sName : T_ArchiveNames())
        EXPECT_TRUE(std::regex_search(sTypes, std::regex("`" + sName + "`\\s+\\("))) << sName;
    std::string sReaders = T_Between(sReadme, "the built-in ", " readers");
    std::vector<std::string> aReader = T_Matches(sReaders, "(?:built-in\\s+|,\\s+|\\s+and\\s+)([A-Za-z0-9]+)");
    std::vector<std::string> aUpper;
    for (std::string s : T_ArchiveNames()) {
        for (char &ch : s)
            ch = (char)toupper((unsigned char)ch);
        aUpper.push_back(s);
    }
    for (std::string &s : aReader)
        for (char &ch : s)
            ch = (char)toupper((unsigned char)ch);
    EXPECT_EQ(aReader, aUpper) << sReaders;
}
