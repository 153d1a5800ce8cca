#include "engine/list.h"
#include "engine/arclist.h"
#include "engine/file.h"
#include "engine/output.h"
#include "engine/formats.h"
#include "engine/snap_catalog.h"
#include "engine/walker.h"
#include <new>

// What a worker thread is handed: the run, where its result goes, and whom
// to tell at its end.
typedef struct LISTWORKER {
    LISTRUN    *pRun;
    LISTRESULT *pResult;
    HWND        hNotify;
    UINT        uDoneMsg;
} LISTWORKER;

// Where the listing goes while it is written: the output itself, or a file
// beside it that takes its place once the run has succeeded.
typedef struct LISTSINKFILE {
    std::wstring sTarget;     // the output's long path; empty for a stream
    std::wstring sWritten;    // the file written: sTarget or the one beside it
    int          bCreated;    // sTarget did not exist before the run
} LISTSINKFILE;

// The walk of each root in turn into the open output in the run's format;
// 0 when memory ran out. psRoots: all roots as listed, when there are several.
static int LIST_WriteListing(LISTRUN *pRun, LISTOUTPUT *pOut, const std::vector<LISTTARGET> &aTarget,
                             const std::wstring *psRoots, const std::wstring &sPageDir, LONGLONG *pllCount)
{
    const LISTFORMAT *pFormat = LIST_Format(pRun->Extra.iFormat);
    for (size_t i = 0; i < aTarget.size() && !pRun->bAbort; i++) {
        const LISTSETUP setup = { .bUtf8 = pFormat->bUtf8, .bFlat = pRun->Options.FileListMode != 0,
                                  .pOptions = &pRun->Options, .pExtra = &pRun->Extra,
                                  .psFullRoot = &aTarget[i].sRoot, .iRoot = (int)i, .cRoots = (int)aTarget.size(),
                                  .psRoots = aTarget.size() > 1 ? psRoots : NULL, .psPageDir = &sPageDir };
        LONGLONG llCount = 0;
        int bMemory = pFormat->pfnWrite(pFormat, pRun, pOut, &setup, &aTarget[i], &llCount);
        *pllCount += llCount;
        if (!bMemory)
            return 0;
    }
    return 1;
}

void LIST_InitRun(LISTRUN *pRun)
{
    pRun->Options = LIST_DEFAULT_OPTIONS;
    pRun->Extra = LIST_DefaultExtra();
    pRun->sPath.clear();
    pRun->asMorePaths.clear();
    pRun->sOutput.clear();
    pRun->sBaseDir.clear();
    pRun->hOutput = NULL;
    pRun->psCopy = NULL;
    pRun->Counts = LISTSINK{ .pCtx = NULL, .pfnCount = NULL, .pfnFolder = NULL, .pfnHashed = NULL };
    pRun->bAbort = 0;
    pRun->iThreads = 1;
    pRun->dwAheadBudget = 0;
    pRun->dwCountMs = 0;
    pRun->qwNestedBytes = 0;
    pRun->sPageDir.clear();
}

std::wstring LIST_RootPath(const std::wstring &sTyped)
{
    if (sTyped.size() >= 2 && sTyped.front() == L'"' && sTyped.back() == L'"')
        return sTyped.substr(1, sTyped.size() - 2);
    return sTyped;
}

// sPath made full against sBase (a full directory path; the current
// directory when empty). A path that starts at a drive's root takes the
// drive of sBase.
static std::wstring LIST_Resolve(const std::wstring &sBase, const std::wstring &sPath)
{
    int bDrive = sPath.size() >= 2 && sPath[1] == L':';
    int bRooted = !sPath.empty() && (sPath[0] == L'\\' || sPath[0] == L'/');
    if (sBase.empty() || bDrive || (bRooted && sPath.size() > 1 && (sPath[1] == L'\\' || sPath[1] == L'/')))
        return FILE_FullPathName(sPath.c_str());
    if (bRooted)
        return FILE_FullPathName((sBase.substr(0, 2) + sPath).c_str());
    return FILE_FullPathName((FILE_DirectoryPrefix(sBase) + sPath).c_str());
}

// A piece of a text that names several roots: blanks around it and one pair
// of quotes are no part of it.
static std::wstring LIST_TrimPiece(const std::wstring &s)
{
    size_t iStart = s.find_first_not_of(L" \t");
    if (iStart == std::wstring::npos)
        return std::wstring();
    size_t iEnd = s.find_last_not_of(L" \t");
    return LIST_RootPath(s.substr(iStart, iEnd + 1 - iStart));
}

static int LIST_Exists(const std::wstring &sBaseDir, const std::wstring &sPath)
{
    return !sPath.empty() &&
           GetFileAttributesW(FILE_LongPath(LIST_Resolve(sBaseDir, sPath)).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::wstring> LIST_SplitRoots(const std::wstring &sTyped, const std::wstring &sBaseDir)
{
    if (sTyped.find(L';') == std::wstring::npos || LIST_Exists(sBaseDir, LIST_RootPath(sTyped)))
        return std::vector<std::wstring>{ sTyped };
    std::vector<std::wstring> asPiece;
    for (size_t iStart = 0;;) {
        size_t iEnd = sTyped.find(L';', iStart);
        asPiece.push_back(sTyped.substr(iStart, iEnd == std::wstring::npos ? std::wstring::npos : iEnd - iStart));
        if (iEnd == std::wstring::npos)
            break;
        iStart = iEnd + 1;
    }
    std::vector<std::wstring> asRoot;
    for (size_t i = 0; i < asPiece.size();) {
        std::wstring sRun = asPiece[i], sRoot = asPiece[i];
        size_t iNext = i + 1;
        for (size_t j = i + 1; j < asPiece.size(); j++) {
            sRun += L';' + asPiece[j];
            if (LIST_Exists(sBaseDir, LIST_TrimPiece(sRun))) {
                sRoot = sRun;
                iNext = j + 1;
            }
        }
        sRoot = LIST_TrimPiece(sRoot);
        if (!sRoot.empty())
            asRoot.push_back(sRoot);
        i = iNext;
    }
    return asRoot.empty() ? std::vector<std::wstring>{ sTyped } : asRoot;
}

int LIST_Fail(LISTRESULT *pResult, int iFailure, DWORD dwError, const std::wstring &sConcerned)
{
    pResult->iStatus = LIST_FAILED;
    pResult->iFailure = iFailure;
    pResult->dwError = dwError;
    pResult->sConcerned = sConcerned;
    return LIST_FAILED;
}

// Errors of a search that mean "nothing here", not "cannot read": a drive's
// root has no "." and "..", so an empty one finds nothing.
static int LIST_IsEmptySearch(DWORD dwError)
{
    return dwError == ERROR_FILE_NOT_FOUND || dwError == ERROR_NO_MORE_FILES;
}

// The root exists and is a folder whose entries can be read, or a file of
// an archive type the run lists. *pbDirectory: it is a folder.
static int LIST_CheckRoot(const LISTRUN *pRun, const std::wstring &sFull, int *pbDirectory, LISTRESULT *pResult)
{
    std::wstring sOpen = FILE_LongPath(sFull);
    DWORD dwAttributes = GetFileAttributesW(sOpen.c_str());
    if (dwAttributes == INVALID_FILE_ATTRIBUTES)
        return !LIST_Fail(pResult, LIST_FAIL_ROOT_MISSING, GetLastError(), sFull);
    *pbDirectory = (dwAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (!*pbDirectory) {
        if (LIST_ArcTypeIn(pRun->Options.ArchiveMask, sFull))
            return 1;
        return !LIST_Fail(pResult, LIST_FAIL_ROOT_NOT_LISTABLE, 0, sFull);
    }
    WIN32_FIND_DATAW fd;
    HANDLE hSearch = FindFirstFileW((FILE_DirectoryPrefix(sOpen) + L"*").c_str(), &fd);
    if (hSearch != INVALID_HANDLE_VALUE) {
        FindClose(hSearch);
        return 1;
    }
    DWORD dwError = GetLastError();
    if (LIST_IsEmptySearch(dwError))
        return 1;
    if (dwError == ERROR_NOT_ENOUGH_MEMORY || dwError == ERROR_OUTOFMEMORY)
        return !LIST_Fail(pResult, LIST_FAIL_OUT_OF_MEMORY, dwError, sFull);
    return !LIST_Fail(pResult, LIST_FAIL_ROOT_UNREADABLE, dwError, sFull);
}

// Opens where the listing is written. A file is first opened as itself, so
// that one the run cannot write fails before the walk, and is then written
// beside, under a short name where the output's leaves no room, never in its
// place; a device (a pipe, NUL) is written as it is. What killed runs left
// in the folder goes first.
static int LIST_OpenOutput(LISTRUN *pRun, const std::wstring &sFull, LISTOUTPUT *pOut, LISTSINKFILE *pFile,
                           LISTRESULT *pResult)
{
    pFile->bCreated = 0;
    if (sFull.compare(0, 4, L"\\\\.\\") == 0) {
        pFile->sWritten = sFull;
        if (!OUT_Open(pOut, sFull, &pRun->bAbort))
            return !LIST_Fail(pResult, LIST_FAIL_OUTPUT_OPEN, GetLastError(), sFull);
        return 1;
    }
    pFile->sTarget = FILE_LongPath(sFull);
    HANDLE hTarget = CreateFileW(pFile->sTarget.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                                 OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (hTarget == INVALID_HANDLE_VALUE)
        return !LIST_Fail(pResult, LIST_FAIL_OUTPUT_OPEN, GetLastError(), sFull);
    pFile->bCreated = GetLastError() != ERROR_ALREADY_EXISTS;
    CloseHandle(hTarget);
    if (OUT_OpenBeside(pOut, pFile->sTarget, &pFile->sWritten, &pRun->bAbort))
        return 1;
    DWORD dwError = GetLastError();
    if (pFile->bCreated)
        DeleteFileW(pFile->sTarget.c_str());
    return !LIST_Fail(pResult, LIST_FAIL_OUTPUT_OPEN, dwError, sFull);
}

// The listing written beside takes the output's place; a run that did not
// succeed leaves the output as it was before.
static void LIST_FinishOutput(const LISTSINKFILE *pFile, const std::wstring &sFull, LISTRESULT *pResult)
{
    if (pFile->sTarget.empty() || pFile->sWritten == pFile->sTarget)
        return;
    if (pResult->iStatus == LIST_LISTED &&
        !MoveFileExW(pFile->sWritten.c_str(), pFile->sTarget.c_str(), MOVEFILE_REPLACE_EXISTING))
        LIST_Fail(pResult, LIST_FAIL_OUTPUT_REPLACE, GetLastError(), sFull);
    if (pResult->iStatus == LIST_LISTED)
        return;
    DeleteFileW(pFile->sWritten.c_str());
    if (pFile->bCreated)
        DeleteFileW(pFile->sTarget.c_str());
}

// What the walk must know of the file being written, so that it is not
// listed in its own place.
static void LIST_HideOutput(const LISTSINKFILE *pFile, LISTTARGET *pTarget)
{
    if (pFile->sTarget.empty() || pFile->sWritten == pFile->sTarget)
        return;
    const WCHAR *pszName = FILE_NamePart(pFile->sWritten.c_str());
    pTarget->sHideDir = pFile->sWritten.substr(0, pszName - pFile->sWritten.c_str());
    pTarget->sHideName = pszName;
}

static int LIST_RunChecked(LISTRUN *pRun, const std::vector<std::wstring> &asRoot, LISTRESULT *pResult)
{
    std::vector<LISTTARGET> aTarget(asRoot.size());
    int bDirectory = 0;
    for (size_t i = 0; i < asRoot.size(); i++) {
        aTarget[i].sShowRoot = asRoot[i];
        aTarget[i].sRoot = LIST_Resolve(pRun->sBaseDir, asRoot[i]);
        int bRootDirectory = 0;
        if (!LIST_CheckRoot(pRun, aTarget[i].sRoot, &bRootDirectory, pResult))
            return pResult->iStatus;
        if (i == 0)
            bDirectory = bRootDirectory;
    }
    LISTOUTPUT out;
    LISTSINKFILE file;
    std::wstring sFull;
    if (pRun->hOutput) {
        OUT_Attach(&out, pRun->hOutput, &pRun->bAbort);
    } else {
        // A relative output lands in the listed folder (the first, of several).
        sFull = LIST_Resolve(bDirectory ? aTarget[0].sRoot : pRun->sBaseDir, pRun->sOutput);
        if (!LIST_OpenOutput(pRun, sFull, &out, &file, pResult))
            return pResult->iStatus;
        for (LISTTARGET &target : aTarget)
            LIST_HideOutput(&file, &target);
        pResult->sOutput = sFull;
    }
    out.psCopy = pRun->psCopy;
    pRun->qwNestedBytes = 0;
    const std::wstring sPageDir =
        sFull.empty() ? pRun->sPageDir : sFull.substr(0, FILE_NamePart(sFull.c_str()) - sFull.c_str());
    int bMemory = LIST_WriteListing(pRun, &out, aTarget, &pResult->sRoot, sPageDir, &pResult->llCount);
    int bWritten = OUT_Close(&out);
    if (!bWritten)
        LIST_Fail(pResult, LIST_FAIL_OUTPUT_WRITE, out.dwError, sFull);
    else if (!bMemory)
        LIST_Fail(pResult, LIST_FAIL_OUT_OF_MEMORY, ERROR_NOT_ENOUGH_MEMORY, sFull);
    else if (pRun->bAbort)
        pResult->iStatus = LIST_ABORTED;
    if (!pRun->hOutput)
        LIST_FinishOutput(&file, sFull, pResult);
    return pResult->iStatus;
}

int LIST_Run(LISTRUN *pRun, LISTRESULT *pResult)
{
    pResult->iStatus = LIST_LISTED;
    pResult->iFailure = LIST_FAIL_NONE;
    pResult->dwError = 0;
    pResult->sConcerned.clear();
    pResult->sOutput.clear();
    pResult->llCount = 0;
    try {
        std::vector<std::wstring> asRoot{ LIST_RootPath(pRun->sPath) };
        for (const std::wstring &sMore : pRun->asMorePaths)
            asRoot.push_back(LIST_RootPath(sMore));
        pResult->sRoot = asRoot[0];
        for (size_t i = 1; i < asRoot.size(); i++)
            pResult->sRoot += L';' + asRoot[i];
        for (const std::wstring &sRoot : asRoot)
            if (sRoot.empty())
                return LIST_Fail(pResult, LIST_FAIL_NO_PATH, 0, sRoot);
        if (pRun->Extra.bAppend && pRun->Extra.iFormat == LIST_FORMAT_SNAPSHOT && !pRun->hOutput)
            return SNAPCAT_Append(pRun, pResult);
        return LIST_RunChecked(pRun, asRoot, pResult);
    } catch (const std::bad_alloc &) {
        return LIST_Fail(pResult, LIST_FAIL_OUT_OF_MEMORY, ERROR_NOT_ENOUGH_MEMORY, std::wstring());
    }
}

int LIST_WriteFile(const std::wstring &sOutput, const std::string &sBytes, LISTRESULT *pResult)
{
    *pResult = LISTRESULT{ .iStatus = LIST_LISTED, .iFailure = LIST_FAIL_NONE, .dwError = 0, .sConcerned = L"",
                           .sRoot = L"", .sOutput = L"", .llCount = 0 };
    try {
        LISTRUN run;
        LIST_InitRun(&run);
        LISTOUTPUT out;
        LISTSINKFILE file;
        const std::wstring sFull = FILE_FullPathName(sOutput.c_str());
        if (!LIST_OpenOutput(&run, sFull, &out, &file, pResult))
            return 0;
        pResult->sOutput = sFull;
        OUT_Write(&out, sBytes);
        if (!OUT_Close(&out))
            LIST_Fail(pResult, LIST_FAIL_OUTPUT_WRITE, out.dwError, sFull);
        LIST_FinishOutput(&file, sFull, pResult);
    } catch (const std::bad_alloc &) {
        LIST_Fail(pResult, LIST_FAIL_OUT_OF_MEMORY, ERROR_NOT_ENOUGH_MEMORY, std::wstring());
    }
    return pResult->iStatus == LIST_LISTED;
}

static DWORD WINAPI ListThreadProc(LPVOID pParam)
{
    LISTWORKER worker = *(LISTWORKER *)pParam;
    delete (LISTWORKER *)pParam;
    int iStatus = LIST_Run(worker.pRun, worker.pResult);
    if (worker.hNotify)
        PostMessageA(worker.hNotify, worker.uDoneMsg, 0, 0);
    return (DWORD)iStatus;
}

static HANDLE THREAD_Create(LPTHREAD_START_ROUTINE pfnStart, LPVOID pParam)
{
    DWORD dwThreadId;
    return CreateThread(NULL, 0, pfnStart, pParam, 0, &dwThreadId);
}

HANDLE LIST_StartWorker(LISTRUN *pRun, LISTRESULT *pResult, HWND hNotify, UINT uDoneMsg)
{
    LISTWORKER *pWorker = new (std::nothrow) LISTWORKER{ .pRun = pRun, .pResult = pResult, .hNotify = hNotify, .uDoneMsg = uDoneMsg };
    if (!pWorker)
        return NULL;
    HANDLE hThread = THREAD_Create(ListThreadProc, pWorker);
    if (!hThread)
        delete pWorker;
    return hThread;
}
