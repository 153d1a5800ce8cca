// kesranc: runs one listing with the engine from a console, for scripts,
// benchmarks and checks. Message boxes become lines on standard error.
#include "engine/list.h"
#include "engine/sys.h"
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <string.h>
#include <string>

enum { CON_EXIT_OK = 0, CON_EXIT_FAILED = 1, CON_EXIT_USAGE = 2 };

typedef struct CONARGS {
    const char *pszPath;
    const char *pszOutput;   // null: a file in the temporary directory
    int         bOpen;
    int         bCount;
    int         bHelp;
} CONARGS;

static CONARGS ConArgs;

static const char szUsage[] =
    "usage: kesranc [options] PATH\n"
    "  --flat           flat list of full paths instead of the tree\n"
    "  --no-files       no file lines\n"
    "  --no-dirs        no root line and no directory lines\n"
    "  --file-dates     date column on file lines\n"
    "  --dir-dates      date column on directory lines\n"
    "  --sizes          size column on file lines\n"
    "  --versions       file-version column on file lines\n"
    "  --no-sort        entries in the order the file system gives\n"
    "  --pattern LIST   only files matching LIST (patterns separated by ';')\n"
    "  --archives LIST  list the contents of archives: lzh,zip,tar\n"
    "  -o FILE          write the listing to FILE (default: standard output)\n"
    "  --open           hand the listing to the default application\n"
    "  --count          write 'count: N' (the entry count reported) to standard error\n"
    "  -h, --help       this text\n";

static const struct { const char *pszName; int *piField; int iValue; } aSwitch[] = {
    { "--flat",       &ListOptions.FileListMode, 1 },
    { "--no-files",   &ListOptions.FileView,     0 },
    { "--no-dirs",    &ListOptions.DirView,      0 },
    { "--file-dates", &ListOptions.FileInfo,     1 },
    { "--dir-dates",  &ListOptions.DirInfo,      1 },
    { "--sizes",      &ListOptions.FileSize,     1 },
    { "--versions",   &ListOptions.VerInfo,      1 },
    { "--no-sort",    &ListOptions.Sort,         0 },
    { "--open",       &ConArgs.bOpen,            1 },
    { "--count",      &ConArgs.bCount,           1 },
    { "--help",       &ConArgs.bHelp,            1 },
    { "-h",           &ConArgs.bHelp,            1 },
};

static const struct { const char *pszName; int iBit; } aArchiveType[] = {
    { "lzh", 1 }, { "zip", 2 }, { "tar", 4 },
};

static void CON_WriteUtf8(FILE *fp, const char *pszCp932)
{
    int cwch = MultiByteToWideChar(932, 0, pszCp932, -1, NULL, 0);
    if (cwch <= 0)
        return;
    std::wstring ws(cwch, L'\0');
    MultiByteToWideChar(932, 0, pszCp932, -1, &ws[0], cwch);
    int cb = WideCharToMultiByte(CP_UTF8, 0, ws.c_str(), -1, NULL, 0, NULL, NULL);
    if (cb <= 0)
        return;
    std::string s(cb, '\0');
    WideCharToMultiByte(CP_UTF8, 0, ws.c_str(), -1, &s[0], cb, NULL, NULL);
    fputs(s.c_str(), fp);
}

static int CON_MessageBox(HWND, const char *pszText, const char *, UINT)
{
    CON_WriteUtf8(stderr, pszText);
    fputs("\n", stderr);
    fflush(stderr);
    return IDOK;
}

// Without --open the listing is accepted as shown and nothing is started.
static BOOL CON_AcceptShellExecute(SHELLEXECUTEINFOA *pInfo)
{
    pInfo->hProcess = NULL;
    return TRUE;
}

static int CON_Usage(const char *pszProblem)
{
    fprintf(stderr, "kesranc: %s\n%s", pszProblem, szUsage);
    return CON_EXIT_USAGE;
}

static int CON_SetArchives(const char *pszList)
{
    ListOptions.ArchiveMask = 0;
    std::string sList(pszList);
    size_t iStart = 0;
    for (;;) {
        size_t iEnd = sList.find(',', iStart);
        std::string sName = sList.substr(iStart, iEnd == std::string::npos ? std::string::npos : iEnd - iStart);
        int iBit = 0;
        for (const auto &t : aArchiveType)
            if (lstrcmpiA(sName.c_str(), t.pszName) == 0)
                iBit = t.iBit;
        if (!iBit)
            return 0;
        ListOptions.ArchiveMask |= iBit;
        if (iEnd == std::string::npos)
            return 1;
        iStart = iEnd + 1;
    }
}

static int CON_SetSwitch(const char *pszArg)
{
    for (const auto &s : aSwitch) {
        if (strcmp(pszArg, s.pszName) == 0) {
            *s.piField = s.iValue;
            return 1;
        }
    }
    return 0;
}

// An option that takes a value; null, or the problem with the value.
static const char *CON_SetValue(const char *pszArg, const char *pszValue)
{
    if (strcmp(pszArg, "-o") == 0) {
        ConArgs.pszOutput = pszValue;
    } else if (strcmp(pszArg, "--pattern") == 0) {
        if (strlen(pszValue) >= sizeof(ListOptions.PatternString))
            return "pattern list too long";
        lstrcpynA(ListOptions.PatternString, pszValue, sizeof(ListOptions.PatternString));
        ListOptions.PatternOn = 1;
    } else if (!CON_SetArchives(pszValue)) {
        return "--archives takes a comma list of lzh, zip, tar";
    }
    return NULL;
}

static int CON_TakesValue(const char *pszArg)
{
    return strcmp(pszArg, "-o") == 0 || strcmp(pszArg, "--pattern") == 0 || strcmp(pszArg, "--archives") == 0;
}

// Fills ListOptions and ConArgs; null, or the problem with the command line.
static const char *CON_ParseArgs(int argc, char **argv)
{
    int bOptions = 1;
    for (int i = 1; i < argc; i++) {
        const char *pszArg = argv[i];
        if (bOptions && strcmp(pszArg, "--") == 0) {
            bOptions = 0;
        } else if (bOptions && CON_TakesValue(pszArg)) {
            if (i + 1 >= argc)
                return "missing value after an option";
            const char *pszProblem = CON_SetValue(pszArg, argv[++i]);
            if (pszProblem)
                return pszProblem;
        } else if (bOptions && pszArg[0] == '-' && pszArg[1] != '\0') {
            if (!CON_SetSwitch(pszArg))
                return "unknown option";
        } else if (ConArgs.pszPath) {
            return "more than one PATH";
        } else {
            ConArgs.pszPath = pszArg;
        }
    }
    if (!ConArgs.pszPath && !ConArgs.bHelp)
        return "no PATH";
    return NULL;
}

// The output file: the one named, made absolute against the current
// directory (the run enters the listed one), or a new temporary file.
static int CON_SetOutputPath(const char *pszOutput)
{
    if (pszOutput) {
        DWORD cch = GetFullPathNameA(pszOutput, sizeof(szOutputPath), szOutputPath, NULL);
        return cch > 0 && cch < sizeof(szOutputPath);
    }
    char szTempDir[MAX_PATH];
    DWORD cch = GetTempPathA(sizeof(szTempDir), szTempDir);
    return cch > 0 && cch < sizeof(szTempDir) && GetTempFileNameA(szTempDir, "kes", 0, szOutputPath) != 0;
}

static DWORD WINAPI CON_ListThreadProc(void *)
{
    return (DWORD)LIST_Run(NULL, szTargetPath, szOutputPath);
}

// Runs the listing on a worker thread, as the interface does; with pllCount,
// a message-only window stands for the progress dialog and the counts posted
// to it are summed. The result of LIST_Run.
static int CON_RunListing(LONGLONG *pllCount)
{
    if (pllCount)
        hProgressDlg = CreateWindowA("STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, NULL, NULL);
    HANDLE hThread = CreateThread(NULL, 0, CON_ListThreadProc, NULL, 0, NULL);
    if (!hThread)
        return 0;
    DWORD dwWait;
    do {
        dwWait = MsgWaitForMultipleObjects(1, &hThread, FALSE, INFINITE, QS_ALLPOSTMESSAGE);
        MSG msg;
        while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
            if (pllCount && msg.message == UM_COUNT && msg.hwnd == hProgressDlg)
                *pllCount += (LONG)(INT_PTR)msg.wParam;
        }
    } while (dwWait != WAIT_OBJECT_0);
    DWORD dwResult = 0;
    GetExitCodeThread(hThread, &dwResult);
    CloseHandle(hThread);
    return (int)dwResult;
}

static int CON_CopyToStdout(const char *pszFile)
{
    FILE *fp = fopen(pszFile, "rb");
    if (!fp)
        return 0;
    char achBuf[65536];
    size_t cb;
    int bOk = 1;
    while ((cb = fread(achBuf, 1, sizeof(achBuf), fp)) > 0)
        if (fwrite(achBuf, 1, cb, stdout) != cb)
            bOk = 0;
    bOk = bOk && !ferror(fp) && fflush(stdout) == 0;
    fclose(fp);
    return bOk;
}

static int CON_Run(void)
{
    if (strlen(ConArgs.pszPath) >= sizeof(szTargetPath))
        return CON_Usage("PATH too long");
    lstrcpynA(szTargetPath, ConArgs.pszPath, sizeof(szTargetPath));
    if (!CON_SetOutputPath(ConArgs.pszOutput)) {
        fputs("kesranc: no usable output path\n", stderr);
        return CON_EXIT_FAILED;
    }
    SYS_SetMessageBoxHook(CON_MessageBox);
    if (!ConArgs.bOpen)
        SYS_SetShellExecuteHook(CON_AcceptShellExecute);
    LONGLONG llCount = 0;
    int bListed = CON_RunListing(ConArgs.bCount ? &llCount : NULL);
    if (ConArgs.bCount)
        fprintf(stderr, "count: %lld\n", llCount);
    if (bListed && !ConArgs.pszOutput && !CON_CopyToStdout(szOutputPath))
        bListed = 0;
    if (!ConArgs.pszOutput && !ConArgs.bOpen)
        DeleteFileA(szOutputPath);
    return bListed ? CON_EXIT_OK : CON_EXIT_FAILED;
}

int main(int argc, char **argv)
{
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    const char *pszProblem = CON_ParseArgs(argc, argv);
    if (pszProblem)
        return CON_Usage(pszProblem);
    if (ConArgs.bHelp) {
        fputs(szUsage, stdout);
        return CON_EXIT_OK;
    }
    return CON_Run();
}
