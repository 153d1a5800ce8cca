#include "engine/list.h"
#include "engine/file.h"
#include "engine/output.h"
#include "engine/sys.h"
#include "engine/text.h"
#include "engine/walker.h"
#include "engine/writer_text.h"
#include <new>

const LISTOPTIONS LIST_DEFAULT_OPTIONS = {
    0,                  // FileListMode
    1,                  // FileView
    1,                  // DirView
    0,                  // FileInfo
    0,                  // DirInfo
    0,                  // VerInfo
    1,                  // Sort
    0,                  // FileSize
    0,                  // PatternOn
    "*.c;*.cpp;*.h",    // PatternString
    0,                  // ArchiveMask
};

const LISTEXTRA LIST_DEFAULT_EXTRA = {
    LIST_FORMAT_TEXT_CP932,   // iFormat
};

static const char szMsgNoPath[] =
    "ディレクトリパスが指定されていません。\nエクスプローラから指定ディレクトリをドラッグ＆ドロップしてください。";
static const char szMsgOpenFailed[]  = "ファイルの書き込みオープンに失敗\n\"%s\"";
static const char szMsgWriteFailed[] = "ファイルの書き込みに失敗\n\"%s\"";
static const char szMsgNotShown[] =
    "出力結果を表示できません。 - \"%s\"\nデフォルトテキストエディタの起動に失敗しました。";

// What a worker thread is handed: the run and whom to tell at its end.
typedef struct LISTWORKER {
    LISTRUN *pRun;
    HWND     hNotify;
    UINT     uDoneMsg;
} LISTWORKER;

// pszFormat holds one "%s", which takes wsArg whatever its length.
static void LIST_ShowMessage(HWND hOwner, const char *pszFormat, const std::wstring &wsArg, UINT uIcon)
{
    std::wstring wsText = TEXT_FromCp932(pszFormat);
    size_t iAt = wsText.find(L"%s");
    if (iAt != std::wstring::npos)
        wsText.replace(iAt, 2, wsArg);
    SYS_MessageBoxW(hOwner, wsText.c_str(), L"KESRAN", MB_OK | uIcon);
}

// The walk into the open file; 1 when everything reached it. *pbMemory is
// cleared when memory ran out during the walk.
static int LIST_WriteFile(LISTRUN *pRun, LISTOUTPUT *pOut, const std::wstring &sRoot, int *pbMemory)
{
    TEXTWRITER text;
    LISTWRITER writer = TXT_OpenWriter(&text, pOut, pRun->Extra.iFormat == LIST_FORMAT_TEXT_UTF8,
                                       pRun->Options.FileListMode != 0);
    *pbMemory = LIST_Write(pRun, &writer, sRoot);
    return OUT_Close(pOut);
}

void LIST_InitRun(LISTRUN *pRun)
{
    pRun->Options = LIST_DEFAULT_OPTIONS;
    pRun->Extra = LIST_DEFAULT_EXTRA;
    pRun->sPath.clear();
    pRun->sOutput.clear();
    pRun->hOwner = NULL;
    pRun->hCountWnd = NULL;
    pRun->bAbort = 0;
    pRun->iThreads = 1;
    pRun->dwAheadBudget = 0;
    pRun->dwCountMs = 0;
}

int LIST_Run(LISTRUN *pRun)
{
    HWND hOwner = pRun->hOwner;
    if (pRun->sPath.empty()) {
        SYS_MessageBox(hOwner, szMsgNoPath, "KESRAN", MB_OK | MB_ICONWARNING);
        return 0;
    }
    // Resolved before the path becomes the current directory, so that a
    // relative path is not taken relative to itself.
    std::wstring sRoot = FILE_FullPathName(pRun->sPath.c_str());
    SetCurrentDirectoryW(pRun->sPath.c_str());
    InterlockedExchange(&pRun->bAbort, 0);
    LISTOUTPUT out;
    if (!OUT_Open(&out, pRun->sOutput)) {
        LIST_ShowMessage(hOwner, szMsgOpenFailed, pRun->sOutput, MB_ICONERROR);
        return 0;
    }
    int bMemory = 1;
    if (!LIST_WriteFile(pRun, &out, sRoot, &bMemory)) {
        LIST_ShowMessage(hOwner, szMsgWriteFailed, pRun->sOutput, MB_ICONERROR);
        return 0;
    }
    // One internal-failure box for the whole run, however many entries were lost.
    if (!bMemory) {
        SYS_MessageBox(hOwner, "GlobalAlloc", NULL, MB_OK);
        return 0;
    }
    if (pRun->bAbort)
        return 0;
    if (FILE_ShellOpen(pRun->sOutput.c_str()))
        return 1;
    LIST_ShowMessage(hOwner, szMsgNotShown, pRun->sPath, MB_ICONERROR);
    return 0;
}

static DWORD WINAPI ListThreadProc(LPVOID pParam)
{
    LISTWORKER worker = *(LISTWORKER *)pParam;
    delete (LISTWORKER *)pParam;
    int iResult = LIST_Run(worker.pRun);
    if (worker.hNotify)
        PostMessageA(worker.hNotify, worker.uDoneMsg, 0, 0);
    return (DWORD)iResult;
}

static HANDLE THREAD_Create(LPTHREAD_START_ROUTINE pfnStart, LPVOID pParam)
{
    DWORD dwThreadId;
    return CreateThread(NULL, 0, pfnStart, pParam, 0, &dwThreadId);
}

HANDLE LIST_StartWorker(LISTRUN *pRun, HWND hNotify, UINT uDoneMsg)
{
    LISTWORKER *pWorker = new (std::nothrow) LISTWORKER{ pRun, hNotify, uDoneMsg };
    if (!pWorker)
        return NULL;
    HANDLE hThread = THREAD_Create(ListThreadProc, pWorker);
    if (!hThread)
        delete pWorker;
    return hThread;
}
