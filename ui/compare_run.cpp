#include "ui/compare_run.h"
#include "ui/lang.h"
#include "ui/present.h"
#include "ui/progress_dlg.h"
#include "ui/resource.h"
#include "ui/shell.h"
#include "ui/sys.h"
#include "engine/compare.h"
#include "engine/compare_out.h"
#include "engine/file.h"
#include "engine/text.h"

static_assert(IDS_COMPARE_READ_MEMORY - IDS_COMPARE_READ_OPEN == CMP_READ_OUT_OF_MEMORY - CMP_READ_OPEN,
              "one text per reading failure");

// Paths in a box are cut to lines of this many characters, as the run's boxes are.
#define CMPRUN_LINE_CCH 64

static std::wstring CMPRUN_Wrapped(const std::wstring &sPath)
{
    return PRESENT_WrapPath(sPath, CMPRUN_LINE_CCH);
}

static int CMPRUN_Ask(HWND hOwner, const std::wstring &sText)
{
    return SYS_MessageBoxW(hOwner, sText.c_str(), L"KESRAN", MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// Reads a listing, or says in a box why it cannot and where reading stopped.
static int CMPRUN_Read(HWND hOwner, const std::wstring &sFile, CMPLISTING *pListing)
{
    CMPREADERROR error;
    if (CMP_ReadListing(sFile, pListing, &error))
        return 1;
    std::wstring sText = LANG_Format(hInst, IDS_COMPARE_READ_OPEN - CMP_READ_OPEN + error.iError,
                                     CMPRUN_Wrapped(sFile).c_str());
    // The reader's own words are English and of the parser: the place is what helps.
    if (error.iError != CMP_READ_OPEN)
        sText += L"\n" + LANG_Format(hInst, IDS_COMPARE_STOPPED, (ULONGLONG)error.cbAt);
    SYS_MessageBoxW(hOwner, sText.c_str(), L"KESRAN", MB_OK | MB_ICONWARNING);
    return 0;
}

std::wstring CMPRUN_KeptName(const std::wstring &sStored, const SYSTEMTIME *pstToday)
{
    const WCHAR *pszName = FILE_NamePart(sStored.c_str());
    std::wstring sDir = sStored.substr(0, pszName - sStored.c_str()), sStem = pszName;
    size_t iDot = sStem.rfind(L'.');
    if (iDot != std::wstring::npos && iDot > 0)
        sStem.resize(iDot);
    WCHAR szDay[16];
    wsprintfW(szDay, L"-%04u-%02u-%02u", pstToday->wYear, pstToday->wMonth, pstToday->wDay);
    return sDir + sStem + szDay + L".json";
}

// A new listing of sPath with the stored listing's options into sFile, under
// the progress dialog, which tells a failure itself; 1 when it was written.
static int CMPRUN_List(HWND hOwner, const CMPLISTING *pOld, const LISTRUN *pRun, const std::wstring &sPath,
                       const std::wstring &sFile, std::wstring *psRoot)
{
    LISTRUN run;
    CMP_InitRelisting(pOld, &run);
    if (!sPath.empty()) {
        run.sPath = sPath;
        run.asMorePaths.clear();
    }
    run.sOutput = sFile;
    run.sBaseDir = pRun->sBaseDir;
    run.iThreads = pRun->iThreads;
    run.dwCountMs = pRun->dwCountMs;
    PROGRESSJOB job = { .pRun = &run, .Result = {}, .bNoHandOver = 1 };
    if (LANG_DialogBox(hInst, IDD_PROGRESS, hOwner, ProgressDlgProc, (LPARAM)&job) != 1)
        return 0;
    *psRoot = job.Result.sRoot;
    return 1;
}

// A relative output lands in the listed folder, as a listing's does.
static std::wstring CMPRUN_OutputPath(const std::wstring &sOutput, const std::wstring &sListed)
{
    int bFull = (sOutput.size() >= 2 && sOutput[1] == L':') || (!sOutput.empty() && (sOutput[0] == L'\\' || sOutput[0] == L'/'));
    return FILE_FullPathName((bFull ? sOutput : FILE_DirectoryPrefix(sListed) + sOutput).c_str());
}

// Writes the differences to sOutput and presents them as the run presents a
// listing, short of the hand-over.
static int CMPRUN_Write(HWND hOwner, const LISTRUN *pRun, const std::string &sOut, const std::wstring &sListed,
                        const std::wstring &sOutput)
{
    LISTRESULT result;
    LIST_WriteFile(sOutput, sOut, &result);
    result.sRoot = sListed;
    const PRESENTER presenter = { .iMode = PRESENT_DIALOG, .hOwner = hOwner, .bHandOver = 0 };
    return PRESENT_Result(&presenter, pRun, &result, &sOut);
}

// A comparison that memory did not suffice for is told as a run's failure.
static void CMPRUN_OutOfMemory(HWND hOwner, const LISTRUN *pRun, const std::wstring &sStored)
{
    const LISTRESULT result = { .iStatus = LIST_FAILED, .iFailure = LIST_FAIL_OUT_OF_MEMORY,
                                .dwError = ERROR_NOT_ENOUGH_MEMORY, .sConcerned = sStored, .sRoot = L"",
                                .sOutput = L"", .llCount = 0 };
    const PRESENTER presenter = { .iMode = PRESENT_DIALOG, .hOwner = hOwner, .bHandOver = 0 };
    PRESENT_Result(&presenter, pRun, &result, NULL);
}

// The output (a relative one taken in sListed) when it is not the stored
// listing; else, when the user takes it, sInstead; empty when the comparison
// is not to run.
static std::wstring CMPRUN_ChooseOutput(HWND hOwner, const std::wstring &sStored, const std::wstring &sOutput,
                                        const std::wstring &sListed, const std::wstring &sInstead)
{
    if (!FILE_SameFile(CMPRUN_OutputPath(sOutput, sListed), sStored))
        return sOutput;
    if (sInstead.empty() || FILE_SameFile(sInstead, sStored)) {
        SYS_MessageBoxW(hOwner, LANG_Format(hInst, IDS_COMPARE_OVER_REFUSED, CMPRUN_Wrapped(sOutput).c_str()).c_str(),
                        L"KESRAN", MB_OK | MB_ICONWARNING);
        return std::wstring();
    }
    if (!CMPRUN_Ask(hOwner, LANG_Format(hInst, IDS_COMPARE_OVER_STORED, CMPRUN_Wrapped(sOutput).c_str(),
                                        CMPRUN_Wrapped(sInstead).c_str())))
        return std::wstring();
    return sInstead;
}

// Offers to keep the new listing under its dated name beside the stored one;
// else it goes.
static void CMPRUN_OfferToKeep(HWND hOwner, const std::wstring &sStored, const std::wstring &sNew,
                               const std::wstring &sDifferences)
{
    SYSTEMTIME st;
    GetLocalTime(&st);
    const std::wstring sKept = CMPRUN_KeptName(FILE_FullPathName(sStored.c_str()), &st);
    // Kept there, the new listing would take the place of the differences just written.
    if (!FILE_SameFile(sKept, sDifferences) &&
        CMPRUN_Ask(hOwner, LANG_Format(hInst, IDS_COMPARE_KEEP, CMPRUN_Wrapped(sKept).c_str())) &&
        !MoveFileExW(FILE_LongPath(sNew).c_str(), FILE_LongPath(sKept).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED))
        SYS_MessageBoxW(hOwner, LANG_Format(hInst, IDS_COMPARE_KEEP_FAILED, CMPRUN_Wrapped(sKept).c_str()).c_str(),
                        L"KESRAN", MB_OK | MB_ICONWARNING);
    DeleteFileW(FILE_LongPath(sNew).c_str());
}

// The run's own files are no differences of the tree: the stored listing
// when it lies in the tree, the new listing when the temporary folder does.
static int CMPRUN_LeaveOut(CMPLISTING *pOld, const std::wstring &sStored, CMPLISTING *pNew, const std::wstring &sNew)
{
    CMP_LeaveOut(pNew, sNew);
    CMP_LeaveOut(pOld, sStored);
    CMP_LeaveOut(pNew, sStored);
    return 1;
}

// The new listing is written to a temporary file until it is kept or not.
static std::wstring CMPRUN_TempFile(void)
{
    WCHAR szDir[MAX_PATH], szFile[MAX_PATH];
    DWORD cch = GetTempPathW(MAX_PATH, szDir);
    if (cch == 0 || cch >= MAX_PATH || !GetTempFileNameW(szDir, L"krc", 0, szFile))
        return std::wstring();
    return szFile;
}

// The stored and new listings are read one after the other and held once
// each, for the comparison points into both. The new listing is offered
// for keeping before the differences go to their application, whose window
// would hide the question.
int CMPRUN_Execute(HWND hOwner, const std::wstring &sStored, const LISTRUN *pRun, const std::wstring &sInstead,
                   std::wstring *psOutput, std::wstring *psRoot)
{
    CMPLISTING oldListing, newListing;
    if (!CMPRUN_Read(hOwner, sStored, &oldListing))
        return 0;
    // A relative output is taken in the (first) folder listed.
    const std::wstring sFirst = !pRun->sPath.empty() ? pRun->sPath
                                : oldListing.aRoot.empty() ? oldListing.sRoot : oldListing.aRoot[0].sPath;
    *psOutput = CMPRUN_ChooseOutput(hOwner, sStored, pRun->sOutput, FILE_FullPathName(sFirst.c_str()), sInstead);
    if (psOutput->empty())
        return 0;
    const std::wstring sNew = CMPRUN_TempFile();
    std::wstring sListed, sFile;
    int bWritten = 0;
    if (!sNew.empty() && CMPRUN_List(hOwner, &oldListing, pRun, pRun->sPath, sNew, &sListed) &&
        CMPRUN_Read(hOwner, sNew, &newListing) && CMPRUN_LeaveOut(&oldListing, sStored, &newListing, sNew) &&
        (CMP_SameRoot(&oldListing, &newListing) ||
         CMPRUN_Ask(hOwner, LANG_Format(hInst, IDS_COMPARE_OTHER_ROOT, CMPRUN_Wrapped(CMP_RootPath(&oldListing)).c_str(),
                                        CMPRUN_Wrapped(CMP_RootPath(&newListing)).c_str())))) {
        CMPRESULT result;
        const CMPOUTSETUP setup = { .iFormat = pRun->Extra.iFormat, .bFlat = pRun->Options.FileListMode != 0 };
        if (CMP_Compare(&oldListing, &newListing, &result)) {
            const std::wstring sListedPath = newListing.aRoot[0].sPath.empty() ? sListed : newListing.aRoot[0].sPath;
            sFile = CMPRUN_OutputPath(*psOutput, sListedPath);
            bWritten = CMPRUN_Write(hOwner, pRun, CMPOUT_Write(&setup, &oldListing, &newListing, &result), sListedPath,
                                    sFile);
        } else {
            CMPRUN_OutOfMemory(hOwner, pRun, sStored);
        }
        *psRoot = sListed;
    }
    if (bWritten)
        CMPRUN_OfferToKeep(hOwner, sStored, sNew, sFile);
    else if (!sNew.empty())
        DeleteFileW(FILE_LongPath(sNew).c_str());
    const PRESENTER presenter = { .iMode = PRESENT_DIALOG, .hOwner = hOwner, .bHandOver = 1 };
    return bWritten && PRESENT_Show(&presenter, sFile);
}
