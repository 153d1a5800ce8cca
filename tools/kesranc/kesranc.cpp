// kesranc: runs one listing with the engine from a console, for scripts,
// benchmarks and checks. The listing streams to standard output (or goes to
// a file), and what went wrong is a line on standard error.
#include "archive/arcreg.h"
#include "engine/list.h"
#include "engine/text.h"
#include "ui/present.h"
#include <shellapi.h>
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>

enum { CON_EXIT_OK = 0, CON_EXIT_FAILED = 1, CON_EXIT_USAGE = 2 };

typedef struct CONARGS {
    const WCHAR *pszPath;
    const WCHAR *pszOutput;  // null: standard output, or with --open the default file
    int         bOpen;
    int         bCount;
    int         bHelp;
    int         iFormat;     // LIST_FORMAT_MARKDOWN and on, or -1 for text
    int         iEncoding;   // the text's: LIST_FORMAT_TEXT_CP932 or _UTF8, -1 when not given
} CONARGS;

static CONARGS ConArgs = { NULL, NULL, 0, 0, 0, -1, -1 };
static LISTRUN ConRun;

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
    "  --archives LIST  list the contents of archives: lzh,zip,tar,7z,cab,iso,rar (tar takes gz, bz2, Z, xz)\n"
    "  --encoding ENC   the listing's text: cp932 (default) or utf-8 (with a byte-order mark)\n"
    "  --format FMT     text (default), markdown, html or json (UTF-8, always nested)\n"
    "  --threads N      directories read at once (1: one after another; default: what suits the machine)\n"
    "  --depth N        list N levels, the root's own entries being level 1 (0: no limit)\n"
    "  --exclude LIST   leave out files and directories whose names match LIST\n"
    "  --dirs-first     directories before files in each directory\n"
    "  --sort-by KEY    name (default), size (largest first) or date (newest first)\n"
    "  --totals         size column on directory lines: the files below them\n"
    "  --skip-hidden    leave out hidden and system entries\n"
    "  --clipboard      also put the listing's text on the clipboard\n"
    "  -o FILE          write the listing to FILE (default: standard output)\n"
    "  --open           hand the listing to the default application (without -o it goes to\n"
    "                   TreeTemp.txt, .md, .html or .json in the temporary directory)\n"
    "  --count          write 'count: N' (the entry count reported) to standard error\n"
    "  -h, --help       this text\n";

static const struct { const char *pszName; int *piField; int iValue; } aSwitch[] = {
    { "--flat",       &ConRun.Options.FileListMode, 1 },
    { "--no-files",   &ConRun.Options.FileView,     0 },
    { "--no-dirs",    &ConRun.Options.DirView,      0 },
    { "--file-dates", &ConRun.Options.FileInfo,     1 },
    { "--dir-dates",  &ConRun.Options.DirInfo,      1 },
    { "--sizes",      &ConRun.Options.FileSize,     1 },
    { "--versions",   &ConRun.Options.VerInfo,      1 },
    { "--no-sort",    &ConRun.Options.Sort,         0 },
    { "--dirs-first", &ConRun.Extra.bDirsFirst,     1 },
    { "--totals",     &ConRun.Extra.bTotals,        1 },
    { "--skip-hidden",&ConRun.Extra.bSkipHidden,    1 },
    { "--clipboard",  &ConRun.Extra.bClipboard,     1 },
    { "--open",       &ConArgs.bOpen,            1 },
    { "--count",      &ConArgs.bCount,           1 },
    { "--help",       &ConArgs.bHelp,            1 },
    { "-h",           &ConArgs.bHelp,            1 },
};


static int CON_Usage(const char *pszProblem)
{
    fprintf(stderr, "kesranc: %s\n%s", pszProblem, szUsage);
    return CON_EXIT_USAGE;
}

static int CON_SetArchives(const std::string &sList)
{
    ConRun.Options.ArchiveMask = 0;
    size_t iStart = 0;
    for (;;) {
        size_t iEnd = sList.find(',', iStart);
        std::string sName = sList.substr(iStart, iEnd == std::string::npos ? std::string::npos : iEnd - iStart);
        int iBit = 0;
        for (int i = 0; i < ARCREG_TypeCount; i++)
            if (lstrcmpiA(sName.c_str(), ARCREG_Types[i].pszName) == 0)
                iBit = ARCREG_Bit(&ARCREG_Types[i]);
        if (!iBit)
            return 0;
        ConRun.Options.ArchiveMask |= iBit;
        if (iEnd == std::string::npos)
            return 1;
        iStart = iEnd + 1;
    }
}

static int CON_SetSwitch(const std::string &sArg)
{
    for (const auto &s : aSwitch) {
        if (sArg == s.pszName) {
            *s.piField = s.iValue;
            return 1;
        }
    }
    return 0;
}

// A word of a table: its value, or -1 when the table lacks it.
typedef struct CONWORD {
    const char *pszName;
    int         iValue;
} CONWORD;

static const CONWORD aEncoding[] = {
    { "cp932", LIST_FORMAT_TEXT_CP932 }, { "utf-8", LIST_FORMAT_TEXT_UTF8 }, { NULL, -1 },
};
static const CONWORD aFormat[] = {
    { "text", -1 }, { "markdown", LIST_FORMAT_MARKDOWN }, { "html", LIST_FORMAT_HTML },
    { "json", LIST_FORMAT_JSON }, { NULL, -2 },
};
static const CONWORD aSortKey[] = {
    { "name", LIST_SORT_NAME }, { "size", LIST_SORT_SIZE }, { "date", LIST_SORT_DATE }, { NULL, -1 },
};

// The value of sName in a table ending in a null name, whose value is the miss.
static int CON_LookUp(const CONWORD *aWord, const std::string &sName)
{
    for (; aWord->pszName; aWord++)
        if (lstrcmpiA(sName.c_str(), aWord->pszName) == 0)
            return aWord->iValue;
    return aWord->iValue;
}

// Pattern lists whole or not at all: one that CP932 holds within the classic
// 259 bytes, any other within the field's 259 characters.
static int CON_SetList(WCHAR *pszField, size_t cwchField, const WCHAR *pszValue)
{
    return TEXT_CopyList(pszField, cwchField, pszValue, cwchField - 1);
}

static const char *CON_SetOutput(const WCHAR *pszValue, const std::string &)
{
    ConArgs.pszOutput = pszValue;
    return NULL;
}

static const char *CON_SetPattern(const WCHAR *pszValue, const std::string &)
{
    if (!CON_SetList(ConRun.Options.PatternString, ARRAYSIZE(ConRun.Options.PatternString), pszValue))
        return "pattern list too long";
    ConRun.Options.PatternOn = 1;
    return NULL;
}

static const char *CON_SetExclude(const WCHAR *pszValue, const std::string &)
{
    if (!CON_SetList(ConRun.Extra.szExclude, ARRAYSIZE(ConRun.Extra.szExclude), pszValue))
        return "exclude list too long";
    return NULL;
}

static const char *CON_SetArchiveList(const WCHAR *, const std::string &sValue)
{
    static std::string sProblem;
    if (CON_SetArchives(sValue))
        return NULL;
    sProblem = "--archives takes a comma list of";
    for (int i = 0; i < ARCREG_TypeCount; i++)
        sProblem += std::string(i ? ", " : " ") + ARCREG_Types[i].pszName;
    return sProblem.c_str();
}

static const char *CON_SetEncoding(const WCHAR *, const std::string &sValue)
{
    ConArgs.iEncoding = CON_LookUp(aEncoding, sValue);
    return ConArgs.iEncoding < 0 ? "--encoding takes cp932 or utf-8" : NULL;
}

static const char *CON_SetFormat(const WCHAR *, const std::string &sValue)
{
    ConArgs.iFormat = CON_LookUp(aFormat, sValue);
    return ConArgs.iFormat == -2 ? "--format takes text, markdown, html or json" : NULL;
}

static const char *CON_SetSortKey(const WCHAR *, const std::string &sValue)
{
    ConRun.Extra.iSortBy = CON_LookUp(aSortKey, sValue);
    return ConRun.Extra.iSortBy < 0 ? "--sort-by takes name, size or date" : NULL;
}

static const char *CON_SetThreads(const WCHAR *, const std::string &sValue)
{
    char *pszEnd = NULL;
    long l = strtol(sValue.c_str(), &pszEnd, 10);
    if (sValue.empty() || *pszEnd != '\0' || l < 1 || l > 64)
        return "--threads takes a number from 1 to 64";
    ConRun.iThreads = (int)l;
    return NULL;
}

static const char *CON_SetDepth(const WCHAR *, const std::string &sValue)
{
    static const char szProblem[] = "--depth takes a number from 0 to 999";
    if (sValue.empty() || sValue.size() > 3)
        return szProblem;
    int iDepth = 0;
    for (char ch : sValue) {
        if (ch < '0' || ch > '9')
            return szProblem;
        iDepth = iDepth * 10 + (ch - '0');
    }
    ConRun.Extra.iDepth = iDepth;
    return NULL;
}

// The options that take a value, each with what takes it: null, or the
// problem with the value. Only -o keeps its value wide: the others are ASCII
// words, or pattern lists that the settings file keeps in CP932.
static const struct {
    const char *pszName;
    const char *(*pfnSet)(const WCHAR *pszValue, const std::string &sValue);
} aValueOption[] = {
    { "-o",         CON_SetOutput },
    { "--pattern",  CON_SetPattern },
    { "--archives", CON_SetArchiveList },
    { "--encoding", CON_SetEncoding },
    { "--format",   CON_SetFormat },
    { "--depth",    CON_SetDepth },
    { "--threads",  CON_SetThreads },
    { "--exclude",  CON_SetExclude },
    { "--sort-by",  CON_SetSortKey },
};

static int CON_ValueOption(const std::string &sArg)
{
    for (int i = 0; i < (int)ARRAYSIZE(aValueOption); i++)
        if (sArg == aValueOption[i].pszName)
            return i;
    return -1;
}

// The format from --format and --encoding together.
static const char *CON_SetListingFormat(void)
{
    if (ConArgs.iFormat >= 0 && ConArgs.iEncoding >= 0)
        return "--encoding applies to --format text only";
    if (ConArgs.iFormat >= 0)
        ConRun.Extra.iFormat = ConArgs.iFormat;
    else if (ConArgs.iEncoding >= 0)
        ConRun.Extra.iFormat = ConArgs.iEncoding;
    return NULL;
}

// Fills ConRun and ConArgs; null, or the problem with the command line.
static const char *CON_ParseArgs(int argc, WCHAR **argv)
{
    int bOptions = 1;
    for (int i = 1; i < argc; i++) {
        const WCHAR *pszArg = argv[i];
        std::string sArg = TEXT_ToCp932(pszArg);
        if (bOptions && sArg == "--") {
            bOptions = 0;
        } else if (bOptions && CON_ValueOption(sArg) >= 0) {
            if (i + 1 >= argc)
                return "missing value after an option";
            const WCHAR *pszValue = argv[++i];
            const char *pszProblem = aValueOption[CON_ValueOption(sArg)].pfnSet(pszValue, TEXT_ToCp932(pszValue));
            if (pszProblem)
                return pszProblem;
        } else if (bOptions && pszArg[0] == L'-' && pszArg[1] != L'\0') {
            if (!CON_SetSwitch(sArg))
                return "unknown option";
        } else if (ConArgs.pszPath) {
            return "more than one PATH";
        } else {
            ConArgs.pszPath = pszArg;
        }
    }
    if (!ConArgs.pszPath && !ConArgs.bHelp)
        return "no PATH";
    return CON_SetListingFormat();
}

// The output file: the one named, made absolute against the current
// directory; with --open and none named, the dialog's default file; else
// standard output.
static int CON_SetOutputPath(void)
{
    if (!ConArgs.pszOutput && !ConArgs.bOpen) {
        ConRun.hOutput = GetStdHandle(STD_OUTPUT_HANDLE);
        return ConRun.hOutput != NULL && ConRun.hOutput != INVALID_HANDLE_VALUE;
    }
    std::wstring sOutput;
    if (ConArgs.pszOutput) {
        sOutput = ConArgs.pszOutput;
    } else {
        WCHAR szTempDir[MAX_PATH];
        DWORD cch = GetTempPathW(MAX_PATH, szTempDir);
        if (cch == 0 || cch >= MAX_PATH)
            return 0;
        sOutput = std::wstring(szTempDir) + L"TreeTemp" + LIST_FormatEnding(ConRun.Extra.iFormat);
    }
    DWORD cch = GetFullPathNameW(sOutput.c_str(), 0, NULL, NULL);
    if (cch == 0)
        return 0;
    std::wstring ws(cch, L'\0');
    cch = GetFullPathNameW(sOutput.c_str(), cch, &ws[0], NULL);
    ws.resize(cch < ws.size() ? cch : 0);
    ConRun.sOutput = ws;
    return !ws.empty();
}

static int CON_Run(void)
{
    ConRun.sPath = ConArgs.pszPath;
    if (!CON_SetOutputPath()) {
        fputs("kesranc: no usable output path\n", stderr);
        return CON_EXIT_FAILED;
    }
    // The clipboard takes the listing's text from what went to the stream.
    std::string sListing;
    if (ConRun.hOutput && ConRun.Extra.bClipboard)
        ConRun.psCopy = &sListing;
    LISTRESULT result;
    LIST_Run(&ConRun, &result);
    if (ConArgs.bCount)
        fprintf(stderr, "count: %lld\n", result.llCount);
    const PRESENTER presenter = { PRESENT_CONSOLE, NULL, ConArgs.bOpen };
    int bDone = PRESENT_Result(&presenter, &ConRun, &result, ConRun.psCopy);
    return bDone ? CON_EXIT_OK : CON_EXIT_FAILED;
}

int main(void)
{
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    LIST_InitRun(&ConRun);
    ConRun.iThreads = 0;
    int argc = 0;
    WCHAR **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv)
        return CON_Usage("command line unreadable");
    const char *pszProblem = CON_ParseArgs(argc, argv);
    if (pszProblem)
        return CON_Usage(pszProblem);
    if (ConArgs.bHelp) {
        fputs(szUsage, stdout);
        return CON_EXIT_OK;
    }
    return CON_Run();
}
