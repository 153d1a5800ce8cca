#include "engine/list.h"
#include "engine/file.h"
#include "engine/output.h"
#include "engine/sys.h"
#include "engine/text.h"
#include "engine/walker.h"
#include "engine/writer_html.h"
#include "engine/writer_json.h"
#include "engine/writer_md.h"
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
    L"*.c;*.cpp;*.h",   // PatternString
    0,                  // ArchiveMask
};

const LISTEXTRA LIST_DEFAULT_EXTRA = {
    LIST_FORMAT_TEXT_CP932,   // iFormat
    0,                        // iDepth
    0,                        // bDirsFirst
    LIST_SORT_NAME,           // iSortBy
    0,                        // bTotals
    0,                        // bSkipHidden
    0,                        // bClipboard
    L"",                      // szExclude
};

// Each format's file ending, by LIST_FORMAT_ value.
static const WCHAR *const apszFormatEnding[LIST_FORMAT_COUNT] = { L".txt", L".txt", L".md", L".html", L".json" };

static const char szMsgNoPath[] =
    "ディレクトリパスが指定されていません。\nエクスプローラから指定ディレクトリをドラッグ＆ドロップしてください。";
static const char szMsgOpenFailed[]  = "ファイルの書き込みオープンに失敗\n\"%s\"";
static const char szMsgWriteFailed[] = "ファイルの書き込みに失敗\n\"%s\"";
static const char szMsgNoClipboard[] = "クリップボードにコピーできません。\n\"%s\"";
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

// Each writes the walk into the open file in its format; 0 when memory ran
// out during the walk.
static int LIST_WriteText(LISTRUN *pRun, LISTOUTPUT *pOut, const std::wstring &sRoot)
{
    TEXTWRITER text;
    LISTWRITER writer = TXT_OpenWriter(&text, pOut, pRun->Extra.iFormat == LIST_FORMAT_TEXT_UTF8,
                                       pRun->Options.FileListMode != 0);
    return LIST_Write(pRun, &writer, sRoot);
}

static int LIST_WriteMarkdown(LISTRUN *pRun, LISTOUTPUT *pOut, const std::wstring &sRoot)
{
    MDWRITER md;
    LISTWRITER writer = MD_OpenWriter(&md, pOut, pRun->sPath);
    return LIST_Write(pRun, &writer, sRoot);
}

static int LIST_WriteHtml(LISTRUN *pRun, LISTOUTPUT *pOut, const std::wstring &sRoot)
{
    HTMLWRITER html;
    LISTWRITER writer = HTML_OpenWriter(&html, pOut, pRun->sPath);
    int bMemory = LIST_Write(pRun, &writer, sRoot);
    HTML_Close(&html);
    return bMemory;
}

static int LIST_WriteJson(LISTRUN *pRun, LISTOUTPUT *pOut, const std::wstring &sRoot)
{
    JSONWRITER json;
    LISTWRITER writer = JSON_OpenWriter(&json, pOut, pRun->sPath);
    int bMemory = LIST_Write(pRun, &writer, sRoot);
    JSON_Close(&json);
    return bMemory;
}

// The walk into the open file in the run's format; 1 when everything reached
// it. *pbMemory is cleared when memory ran out during the walk.
static int LIST_WriteFile(LISTRUN *pRun, LISTOUTPUT *pOut, const std::wstring &sRoot, int *pbMemory)
{
    static int (*const apfnWrite[LIST_FORMAT_COUNT])(LISTRUN *, LISTOUTPUT *, const std::wstring &) = {
        LIST_WriteText, LIST_WriteText, LIST_WriteMarkdown, LIST_WriteHtml, LIST_WriteJson,
    };
    int iFormat = pRun->Extra.iFormat >= 0 && pRun->Extra.iFormat < LIST_FORMAT_COUNT ? pRun->Extra.iFormat : 0;
    *pbMemory = apfnWrite[iFormat](pRun, pOut, sRoot);
    return OUT_Close(pOut);
}

// The listing file's bytes; empty when it cannot be read.
static std::string LIST_ReadBack(const std::wstring &sPath)
{
    std::string s;
    HANDLE hFile = CreateFileW(sPath.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (hFile == INVALID_HANDLE_VALUE)
        return s;
    LARGE_INTEGER li;
    DWORD cbRead = 0;
    if (GetFileSizeEx(hFile, &li) && li.QuadPart > 0 && li.QuadPart < 0x7FFFFFFF) {
        s.resize((size_t)li.QuadPart);
        if (!ReadFile(hFile, &s[0], (DWORD)s.size(), &cbRead, NULL))
            cbRead = 0;
        s.resize(cbRead);
    }
    CloseHandle(hFile);
    return s;
}

// What the file says, as Unicode text on the clipboard. 1 when it is there.
static int LIST_CopyToClipboard(const LISTRUN *pRun)
{
    std::string s = LIST_ReadBack(pRun->sOutput);
    std::wstring ws;
    if (pRun->Extra.iFormat == LIST_FORMAT_TEXT_CP932)
        ws = TEXT_FromCp932(s.data(), (int)s.size());
    else if (s.compare(0, 3, "\xEF\xBB\xBF") == 0)
        ws = TEXT_FromUtf8(s.data() + 3, (int)s.size() - 3);
    else
        ws = TEXT_FromUtf8(s.data(), (int)s.size());
    HGLOBAL hText = GlobalAlloc(GMEM_MOVEABLE, (ws.size() + 1) * sizeof(WCHAR));
    if (!hText)
        return 0;
    CopyMemory(GlobalLock(hText), ws.c_str(), (ws.size() + 1) * sizeof(WCHAR));
    GlobalUnlock(hText);
    // The clipboard takes data only from an owner window: one of this thread's, for the moment.
    HWND hWnd = CreateWindowA("STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, NULL, NULL);
    HANDLE hSet = NULL;
    if (hWnd && OpenClipboard(hWnd)) {
        EmptyClipboard();
        hSet = SetClipboardData(CF_UNICODETEXT, hText);
        CloseClipboard();
    }
    if (hWnd)
        DestroyWindow(hWnd);
    if (!hSet)
        GlobalFree(hText);
    return hSet != NULL;
}

const WCHAR *LIST_FormatEnding(int iFormat)
{
    return iFormat >= 0 && iFormat < LIST_FORMAT_COUNT ? apszFormatEnding[iFormat] : apszFormatEnding[0];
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
    if (pRun->Extra.bClipboard && !LIST_CopyToClipboard(pRun))
        LIST_ShowMessage(hOwner, szMsgNoClipboard, pRun->sOutput, MB_ICONWARNING);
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
