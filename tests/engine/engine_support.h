// Helpers of the engine tests beyond the shared ones: real trees on disk, and
// a listing run presented as the dialog presents it, with the seams of
// ui/sys.h replaced, and its count deltas.
#pragma once
#include <windows.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "engine/list.h"
#include "ui/present.h"
#include "test_support.h"

// What one run did.
typedef struct TRUN {
    int                   iResult;      // the presenter's: 1 written and shown
    LISTRESULT            Result;
    std::string           sOutput;      // the output file's bytes after the run
    std::vector<LONG>     aDelta;       // UM_COUNT deltas in the order posted
    std::vector<TS_BOX>   aBox;
    std::vector<TS_SHELL> aShell;
} TRUN;

// A stored ZIP archive holding one empty file, "in.txt", dated 1980-01-01.
inline void T_WriteTinyZip(const std::string &sPath)
{
    static const unsigned char ab[] = {
        // local file header
        0x50, 0x4B, 0x03, 0x04, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x21, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x06, 0x00,
        0x00, 0x00, 'i', 'n', '.', 't', 'x', 't',
        // central directory header
        0x50, 0x4B, 0x01, 0x02, 0x14, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x21, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 'i', 'n', '.', 't', 'x', 't',
        // end of central directory: 1 entry, 52 bytes at offset 36
        0x50, 0x4B, 0x05, 0x06, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00,
        0x34, 0x00, 0x00, 0x00, 0x24, 0x00, 0x00, 0x00, 0x00, 0x00,
    };
    TS_WriteFile(sPath, std::string((const char *)ab, sizeof(ab)));
}

// Creates the entries below sRoot: a name ending in "\" is a directory.
inline void T_MakeTree(const std::string &sRoot, const std::vector<std::string> &aEntry)
{
    CreateDirectoryA(sRoot.c_str(), NULL);
    for (const std::string &sEntry : aEntry) {
        std::string sPath = sRoot + "\\" + sEntry;
        if (sEntry.back() == '\\') {
            sPath.pop_back();
            ASSERT_TRUE(CreateDirectoryA(sPath.c_str(), NULL)) << sPath;
        } else {
            TS_WriteFile(sPath, "x");
        }
    }
}

// A directory that tests/engine/fixtures.sh made.
inline std::string T_FixturePath(const char *pszName)
{
    return TS_BinaryDir(std::string("engine-fixtures/") + pszName);
}

inline LISTOPTIONS T_DefaultOptions()
{
    return LIST_DEFAULT_OPTIONS;
}

// A run of sPath into sOutput with the given options.
inline void T_FillRun(LISTRUN *pRun, const std::string &sPath, const std::string &sOutput,
                      const LISTOPTIONS &opt)
{
    LIST_InitRun(pRun);
    pRun->Options = opt;
    pRun->sPath = TS_Wide(sPath);
    pRun->sOutput = TS_Wide(sOutput);
}

// Runs a filled record on this thread and presents it as the dialog does,
// with a message-only window as the progress dialog; the deltas are drained
// once the run is over.
inline TRUN T_RunRecord(LISTRUN *pRun, const std::string &sOutput, TS_SHELLMODE mode = TS_SHELL_ACCEPT)
{
    TRUN run = {};
    TS_InstallHooks(mode);
    {
        TsCountWindow count;
        pRun->Counts = count.Sink();
        LIST_Run(pRun, &run.Result);
        const PRESENTER presenter = { PRESENT_DIALOG, count.Handle(), 1 };
        run.iResult = PRESENT_Result(&presenter, pRun, &run.Result, NULL);
        run.aDelta = count.Take();
    }
    TS_RemoveHooks();
    run.aBox = TS_Boxes();
    run.aShell = TS_HandOvers();
    run.sOutput = TS_ReadFile(sOutput);
    return run;
}

// One LIST_Run on this thread, with a message-only window as the progress
// dialog; the deltas are drained once the run is over. psWidePath, when
// given, is the path instead of sPath (for names that CP932 lacks).
inline TRUN T_RunWith(const std::string &sPath, const std::string &sOutput, const LISTOPTIONS &opt,
                      const LISTEXTRA &extra, TS_SHELLMODE mode = TS_SHELL_ACCEPT,
                      const std::wstring *psWidePath = NULL)
{
    LISTRUN listRun;
    T_FillRun(&listRun, sPath, sOutput, opt);
    listRun.Extra = extra;
    if (psWidePath)
        listRun.sPath = *psWidePath;
    return T_RunRecord(&listRun, sOutput, mode);
}

inline TRUN T_Run(const std::string &sPath, const std::string &sOutput, const LISTOPTIONS &opt,
                  TS_SHELLMODE mode = TS_SHELL_ACCEPT, int iFormat = LIST_FORMAT_TEXT_CP932,
                  const std::wstring *psWidePath = NULL)
{
    LISTEXTRA extra = LIST_DefaultExtra();
    extra.iFormat = iFormat;
    return T_RunWith(sPath, sOutput, opt, extra, mode, psWidePath);
}

// A run aborted while it writes: the listing goes into a pipe of 4 KB whose
// reader sets the flag when the first bytes arrive, so the walk cannot get
// further than the pipe holds before it sees the flag. The result and what
// reached the pipe.
typedef struct TABORTED {
    DWORD       dwResult;
    std::string sGot;
} TABORTED;

inline TABORTED T_RunAbortedThroughPipe(LISTRUN *pRun)
{
    TABORTED aborted = { 99, "" };
    const std::string sPipe = "\\\\.\\pipe\\kesran-abort-" + std::to_string(GetCurrentProcessId());
    HANDLE hPipe = CreateNamedPipeA(sPipe.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 4096, 0, NULL);
    EXPECT_NE(hPipe, INVALID_HANDLE_VALUE);
    if (hPipe == INVALID_HANDLE_VALUE)
        return aborted;
    pRun->sOutput = TS_Wide(sPipe);
    LISTRESULT result;
    HANDLE hThread = LIST_StartWorker(pRun, &result, NULL, 0);
    EXPECT_NE(hThread, (HANDLE)NULL);
    BOOL bConnected = hThread && (ConnectNamedPipe(hPipe, NULL) || GetLastError() == ERROR_PIPE_CONNECTED);
    EXPECT_TRUE(bConnected);
    char ach[4096];
    DWORD cb;
    while (bConnected && ReadFile(hPipe, ach, sizeof(ach), &cb, NULL) && cb > 0) {
        if (aborted.sGot.empty())
            InterlockedExchange(&pRun->bAbort, 1);
        aborted.sGot.append(ach, cb);
    }
    if (hThread) {
        WaitForSingleObject(hThread, INFINITE);
        GetExitCodeThread(hThread, &aborted.dwResult);
        CloseHandle(hThread);
    }
    CloseHandle(hPipe);
    return aborted;
}

// What an aborted run leaves: no boxes or hand-overs, and the
// start of the full listing sFull, cut before half of it.
inline void T_ExpectCutShort(const TABORTED &aborted, const std::string &sFull)
{
    EXPECT_EQ(aborted.dwResult, (DWORD)LIST_ABORTED);
    EXPECT_TRUE(TS_Boxes().empty());
    EXPECT_TRUE(TS_HandOvers().empty());
    EXPECT_LT(aborted.sGot.size(), sFull.size() / 2);
    EXPECT_EQ(sFull.compare(0, aborted.sGot.size(), aborted.sGot), 0);
}

// CP932 text (the tests' literals) as UTF-8.
inline std::string T_Utf8(const std::string &sCp932)
{
    std::wstring ws = TS_Wide(sCp932);
    int cb = WideCharToMultiByte(CP_UTF8, 0, ws.data(), (int)ws.size(), NULL, 0, NULL, NULL);
    std::string s(cb > 0 ? cb : 0, '\0');
    if (cb > 0)
        WideCharToMultiByte(CP_UTF8, 0, ws.data(), (int)ws.size(), &s[0], cb, NULL, NULL);
    return s;
}

// A listing with the time and the volume that a JSON listing's first record
// gives left out: two runs are alike but for those (the free bytes change,
// and a volume that a busy Wine does not answer is null).
inline std::string T_Timeless(std::string s)
{
    size_t i = s.find("\"made\": \"");
    if (i != std::string::npos && i < s.find('\n'))
        s.erase(i + 9, s.find('"', i + 9) - (i + 9));
    i = s.find("\"volume\": ");
    if (i != std::string::npos && i < s.find('\n')) {
        size_t iEnd = s.compare(i + 10, 4, "null") == 0 ? i + 14 : s.find('}', i + 10) + 1;
        s.replace(i + 10, iEnd - (i + 10), "-");
    }
    return s;
}

inline LONG T_Sum(const std::vector<LONG> &aDelta)
{
    LONG l = 0;
    for (LONG d : aDelta)
        l += d;
    return l;
}
