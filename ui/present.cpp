#include "ui/present.h"
#include "ui/lang.h"
#include "ui/resource.h"
#include "ui/shell.h"
#include "ui/sys.h"
#include "engine/file.h"
#include "engine/text.h"
#include <shlwapi.h>
#include <stdio.h>

// Paths in a box are cut to lines of this many characters.
#define PRESENT_LINE_CCH 64

// The texts of one failure: the box's (a string of the interface's
// language, "%ls" the path concerned) and its icon, and kesranc's line
// (English, "%s" likewise: kesranc has no resources), which the system's
// words for the error follow. bBoxCause: they follow in the box too.
typedef struct PRESENTTEXT {
    UINT        uBoxId;
    UINT        uIcon;
    const char *pszLine;
    int         bBoxCause;
} PRESENTTEXT;

static const PRESENTTEXT aFailureText[] = {
    /* LIST_FAIL_NONE */ { 0, 0, "", 0 },
    { IDS_FAIL_NO_PATH, MB_ICONWARNING, "the path is empty", 0 },
    { IDS_FAIL_ROOT_MISSING, MB_ICONWARNING, "no such folder or file: %s", 0 },
    { IDS_FAIL_ROOT_NOT_LISTABLE, MB_ICONWARNING, "not a folder, nor an archive of a type listed (--archives): %s", 0 },
    { IDS_FAIL_ROOT_UNREADABLE, MB_ICONERROR, "cannot read the folder %s", 1 },
    { IDS_FAIL_OUTPUT_OPEN, MB_ICONERROR, "cannot open %s for writing", 1 },
    { IDS_FAIL_OUTPUT_WRITE, MB_ICONERROR, "writing %s failed", 1 },
    { IDS_FAIL_OUTPUT_REPLACE, MB_ICONERROR, "the listing could not replace %s", 1 },
    { IDS_FAIL_OUT_OF_MEMORY, 0, "out of memory", 0 },
};
static_assert(IDS_FAIL_OUT_OF_MEMORY - IDS_FAIL_NO_PATH + 1 == LIST_FAIL_OUT_OF_MEMORY, "one text per failure");
static_assert(ARRAYSIZE(aFailureText) == LIST_FAIL_OUT_OF_MEMORY + 1, "one text per failure");

// An output that cannot be opened because of what it names: said as such,
// for the system's words would not tell it.
static const PRESENTTEXT OutputFolderText = { IDS_FAIL_OUTPUT_FOLDER, MB_ICONERROR, "the output %s is a folder", 0 };
static const PRESENTTEXT OutputNoFolderText = {
    IDS_FAIL_OUTPUT_NO_FOLDER, MB_ICONERROR, "cannot open %s for writing", 0,
};

static const PRESENTTEXT NotShownText = { IDS_NOT_SHOWN, MB_ICONERROR, "cannot open the listing %s", 0 };
static const PRESENTTEXT NoClipboardText = {
    IDS_NO_CLIPBOARD, MB_ICONWARNING, "cannot put the listing of %s on the clipboard", 0,
};

std::wstring PRESENT_WrapPath(const std::wstring &sPath, size_t cchLine)
{
    std::wstring sWrapped;
    size_t iStart = 0;
    while (sPath.size() - iStart > cchLine) {
        size_t iBreak = sPath.rfind(L'\\', iStart + cchLine - 1);
        size_t cch = iBreak != std::wstring::npos && iBreak >= iStart ? iBreak + 1 - iStart : cchLine;
        sWrapped.append(sPath, iStart, cch);
        sWrapped += L'\n';
        iStart += cch;
    }
    sWrapped.append(sPath, iStart, std::wstring::npos);
    return sWrapped;
}

// The system's own words for an error, in the language it is asked for (0:
// the user's), without the line end; empty when it has none.
static std::wstring PRESENT_Cause(DWORD dwError, DWORD dwLanguage)
{
    WCHAR *pszText = NULL;
    DWORD cch = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
                                   FORMAT_MESSAGE_ALLOCATE_BUFFER,
                               NULL, dwError, dwLanguage, (LPWSTR)&pszText, 0, NULL);
    if (cch == 0 && dwLanguage != 0)
        return PRESENT_Cause(dwError, 0);
    std::wstring s(pszText ? pszText : L"", cch);
    if (pszText)
        LocalFree(pszText);
    while (!s.empty() && (s.back() == L'\r' || s.back() == L'\n' || s.back() == L' ' || s.back() == L'.'))
        s.pop_back();
    if (s.empty() && dwError != 0) {
        WCHAR szCode[24];
        wsprintfW(szCode, L"error %lu", dwError);
        s = szCode;
    }
    return s;
}

static std::wstring PRESENT_Fill(const std::wstring &sFormat, const std::wstring &sPath)
{
    std::wstring s = sFormat;
    size_t iAt = s.find(L"%s");
    if (iAt != std::wstring::npos)
        s.replace(iAt, 2, sPath);
    return s;
}

static void PRESENT_Box(const PRESENTER *pPresenter, const PRESENTTEXT *pText, const std::wstring &sPath,
                        DWORD dwError)
{
    std::wstring sText = LANG_Format(hInst, pText->uBoxId, PRESENT_WrapPath(sPath, PRESENT_LINE_CCH).c_str());
    if (pText->bBoxCause && dwError)
        sText += L"\n" + PRESENT_Cause(dwError, 0);
    // An internal failure has no caption of its own and no icon.
    const WCHAR *pszCaption = pText->uIcon ? L"KESRAN" : NULL;
    SYS_MessageBoxW(pPresenter->hOwner, sText.c_str(), pszCaption, MB_OK | pText->uIcon);
}

static void PRESENT_Line(const PRESENTTEXT *pText, const std::wstring &sPath, DWORD dwError)
{
    std::wstring sLine = L"kesranc: " + PRESENT_Fill(TEXT_FromCp932(pText->pszLine),
                                                     sPath.empty() ? std::wstring(L"standard output") : sPath);
    if (dwError)
        sLine += L": " + PRESENT_Cause(dwError, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    fputs((TEXT_ToUtf8(sLine) + "\n").c_str(), stderr);
    fflush(stderr);
}

static void PRESENT_Say(const PRESENTER *pPresenter, const PRESENTTEXT *pText, const std::wstring &sPath,
                        DWORD dwError)
{
    if (pPresenter->iMode == PRESENT_CONSOLE)
        PRESENT_Line(pText, sPath, dwError);
    else
        PRESENT_Box(pPresenter, pText, sPath, dwError);
}

// A stream that its reader closed ends the run without a word, as a pipe
// into a reader that has seen enough should.
static int PRESENT_IsClosedStream(const LISTRESULT *pResult)
{
    return pResult->iFailure == LIST_FAIL_OUTPUT_WRITE && pResult->sOutput.empty() &&
           (pResult->dwError == ERROR_NO_DATA || pResult->dwError == ERROR_BROKEN_PIPE);
}

static void PRESENT_Failure(const PRESENTER *pPresenter, const LISTRESULT *pResult)
{
    if (PRESENT_IsClosedStream(pResult))
        return;
    int iFailure = pResult->iFailure > 0 && pResult->iFailure < (int)ARRAYSIZE(aFailureText) ? pResult->iFailure
                                                                                           : LIST_FAIL_OUT_OF_MEMORY;
    const PRESENTTEXT *pText = &aFailureText[iFailure];
    if (iFailure == LIST_FAIL_OUTPUT_OPEN && !pResult->sConcerned.empty()) {
        const std::wstring sFull = FILE_FullPathName(pResult->sConcerned.c_str());
        const std::wstring sFolder = sFull.substr(0, FILE_NamePart(sFull.c_str()) - sFull.c_str());
        DWORD dwAttributes = GetFileAttributesW(FILE_LongPath(sFull).c_str());
        if (dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_DIRECTORY))
            pText = &OutputFolderText;
        else if (!sFolder.empty() && GetFileAttributesW(FILE_LongPath(sFolder).c_str()) == INVALID_FILE_ATTRIBUTES)
            pText = &OutputNoFolderText;
    }
    // The system's words for a folder opened as a file (access denied) would mislead.
    PRESENT_Say(pPresenter, pText, pResult->sConcerned, pText == &OutputFolderText ? 0 : pResult->dwError);
}

// The listing file's bytes; empty when it cannot be read.
static std::string PRESENT_ReadBack(const std::wstring &sPath)
{
    std::string s;
    HANDLE hFile = CreateFileW(FILE_LongPath(sPath).c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0,
                               NULL);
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

// What the listing says, as Unicode text on the clipboard. 1 when it is there.
static int PRESENT_CopyToClipboard(int iFormat, const std::string &s)
{
    std::wstring ws;
    if (iFormat == LIST_FORMAT_TEXT_CP932)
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

static int PRESENT_ShellOpen(const WCHAR *pszFile, const WCHAR *pszParameters)
{
    SHELLEXECUTEINFOW sei;
    ZeroMemory(&sei, sizeof(sei));
    sei.cbSize = sizeof(sei);
    // The failure is told by the program itself, naming the listing.
    sei.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    sei.lpVerb = L"open";
    sei.lpFile = pszFile;
    sei.lpParameters = pszParameters;
    sei.nShow = SW_SHOWDEFAULT;
    if (!SYS_ShellExecuteEx(&sei))
        return 0;
    if (sei.hProcess)
        CloseHandle(sei.hProcess);
    return 1;
}

// 1 when the system knows a way to open files of the name's ending: a
// command, a DDE conversation or a handler, for "open" or the default verb.
// The catch-all of unknown endings (the "Open with" list) is no way.
static int PRESENT_HasAssociation(const WCHAR *pszFile)
{
    const WCHAR *pszDot = wcsrchr(FILE_NamePart(pszFile), L'.');
    if (!pszDot)
        return 0;
    for (const WCHAR *pszVerb : { L"open", (const WCHAR *)NULL }) {
        for (ASSOCSTR str : { ASSOCSTR_COMMAND, ASSOCSTR_DDECOMMAND, ASSOCSTR_DELEGATEEXECUTE }) {
            DWORD cch = 0;
            if (SUCCEEDED(AssocQueryStringW(ASSOCF_INIT_IGNOREUNKNOWN, str, pszDot, pszVerb, NULL, &cch)) && cch > 1)
                return 1;
        }
    }
    return 0;
}

// An editor that was already running may take the file without a new
// process, so acceptance by the system is what counts. Shells answer a file
// of no application with different errors, so the association decides.
int PRESENT_HandOver(const std::wstring &sFile)
{
    if (!FILE_Exists(FILE_LongPath(sFile).c_str())) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    if (PRESENT_ShellOpen(sFile.c_str(), NULL))
        return 1;
    DWORD dwError = GetLastError();
    if (dwError != ERROR_NO_ASSOCIATION && PRESENT_HasAssociation(sFile.c_str())) {
        SetLastError(dwError);
        return 0;
    }
    std::wstring sQuoted = L"\"" + sFile + L"\"";
    if (PRESENT_ShellOpen(L"notepad.exe", sQuoted.c_str()))
        return 1;
    SetLastError(dwError);
    return 0;
}

int PRESENT_Result(const PRESENTER *pPresenter, const LISTRUN *pRun, const LISTRESULT *pResult,
                   const std::string *psListing)
{
    if (pResult->iStatus == LIST_ABORTED)
        return 0;
    if (pResult->iStatus != LIST_LISTED) {
        PRESENT_Failure(pPresenter, pResult);
        return 0;
    }
    // A clipboard that cannot be filled is worth a warning; the listing is there all the same.
    if (pRun->Extra.bClipboard) {
        std::string sRead;
        if (!psListing)
            sRead = PRESENT_ReadBack(pResult->sOutput);
        if (!PRESENT_CopyToClipboard(pRun->Extra.iFormat, psListing ? *psListing : sRead))
            PRESENT_Say(pPresenter, &NoClipboardText, pResult->sOutput, 0);
    }
    if (pPresenter->bHandOver && !pResult->sOutput.empty())
        return PRESENT_Show(pPresenter, pResult->sOutput);
    return 1;
}

int PRESENT_Show(const PRESENTER *pPresenter, const std::wstring &sFile)
{
    if (PRESENT_HandOver(sFile))
        return 1;
    PRESENT_Say(pPresenter, &NotShownText, sFile, GetLastError());
    return 0;
}
