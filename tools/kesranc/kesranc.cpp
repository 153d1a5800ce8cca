// kesranc: runs one listing with the engine from a console, for scripts,
// benchmarks and checks. The listing streams to standard output (or goes to
// a file), and what went wrong is a line on standard error.
#include "archive/arcreg.h"
#include "engine/compare_out.h"
#include "engine/file.h"
#include "engine/formats.h"
#include "engine/snap_catalog.h"
#include "engine/text.h"
#include "ui/present.h"
#include "kesran_release.h"
#include <shellapi.h>
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <new>
#include <stdlib.h>
#include <string.h>
#include <algorithm>
#include <string>

enum { CON_EXIT_OK = 0, CON_EXIT_FAILED = 1, CON_EXIT_USAGE = 2, CON_EXIT_DIFFERENT = 3 };

typedef struct CONARGS {
    const WCHAR *pszPath;
    const WCHAR *pszOutput;  // null: standard output, or with --open the default file
    int         bOpen;
    int         bCount;
    int         bHelp;
    int         bVersion;
    const char *pszFormat;   // --format's name, null when not given
    const char *pszEncoding; // --encoding's name, null when not given
    const WCHAR *pszCompare; // --compare's stored listing; null: a listing is made, not compared
    int         bForce;      // listings of different roots are compared all the same
    const WCHAR *pszAppend;  // --append's catalog: each PATH is added to it as a snapshot's root
} CONARGS;

static CONARGS ConArgs = { .pszPath = NULL, .pszOutput = NULL, .bOpen = 0, .bCount = 0, .bHelp = 0, .bVersion = 0,
                           .pszFormat = NULL, .pszEncoding = NULL, .pszCompare = NULL, .bForce = 0,
                           .pszAppend = NULL };
static LISTRUN ConRun;

// The lists of the tables and the options of the option table
// (LIST_ExtraOptions) come between these lines.
static const char szUsage[] =
    "usage: kesranc [options] PATH [PATH...]   (several PATHs are listed in turn into one listing)\n"
    "  --flat           flat list of full paths instead of the tree\n"
    "  --no-files       no file lines\n"
    "  --no-dirs        no root line and no directory lines\n"
    "  --file-dates     date column on file lines\n"
    "  --dir-dates      date column on directory lines\n"
    "  --sizes          size column on file lines\n"
    "  --versions       file-version column on file lines\n"
    "  --no-sort        entries in the order the file system gives\n"
    "  --pattern LIST   only files matching LIST (patterns separated by ';')\n";

static const char szUsageText[] =
    "  --encoding ENC   the listing's text: cp932 (default) or utf-8 (with a byte-order mark)\n"
    "  --threads N      directories read at once (1: one after another; default: what suits the machine)\n";

static const char szUsageEnd[] =
    "  --count          write 'count: N' (the entry count reported) to standard error\n"
    "  --compare OLD    compare the stored JSON listing OLD with PATH (a JSON listing, or a tree listed\n"
    "                   with OLD's options; default: OLD's roots); exit 0 same, 3 different\n"
    "  --force          compare listings of different roots\n"
    "  --append CATALOG add each PATH to the snapshot page CATALOG (made when missing) as a root of\n"
    "                   its own, in place of the root of the same volume serial and path\n"
    "                   (--compare CATALOG compares each of its roots, or PATH's, with the tree)\n"
    "  --version        the program's version\n"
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
    { "--open",       &ConArgs.bOpen,            1 },
    { "--count",      &ConArgs.bCount,           1 },
    { "--force",      &ConArgs.bForce,           1 },
    { "--version",    &ConArgs.bVersion,         1 },
    { "--help",       &ConArgs.bHelp,            1 },
    { "-h",           &ConArgs.bHelp,            1 },
};


// The endings of the format table, each once, "A, B or C" ("TreeTemp" before
// the first).
static std::string CON_Endings(void)
{
    std::vector<std::string> aEnding;
    for (int i = 0; i < LIST_FormatCount; i++) {
        const std::string sEnding = TEXT_ToCp932(LIST_Formats[i].pszEnding);
        if (std::find(aEnding.begin(), aEnding.end(), sEnding) == aEnding.end())
            aEnding.push_back(sEnding);
    }
    std::string sList;
    for (size_t i = 0; i < aEnding.size(); i++)
        sList += std::string(i == 0 ? "TreeTemp" : i + 1 < aEnding.size() ? ", " : " or ") + aEnding[i];
    return sList;
}

// The whole help: the fixed lines, the lists of the format table and the
// archive registry, the option table's options, the rest.
static void CON_PrintUsage(FILE *pf)
{
    fputs(szUsage, pf);
    fputs("  --archives LIST  list the contents of archives: ", pf);
    for (int i = 0; i < ARCREG_TypeCount; i++)
        fprintf(pf, "%s%s", i ? "," : "", ARCREG_Types[i].pszName);
    fputs(" (tar takes gz, bz2, Z, xz)\n", pf);
    fputs(szUsageText, pf);
    fputs("  --format FMT     text (default)", pf);
    for (int i = 1; i < LIST_FormatCount; i++)
        if (strcmp(LIST_Formats[i].pszName, LIST_Formats[i - 1].pszName) != 0)
            fprintf(pf, "%s%s", i + 1 < LIST_FormatCount ? ", " : " or ", LIST_Formats[i].pszName);
    fputs(" (UTF-8)\n", pf);
    for (int i = 0; i < LIST_ExtraOptionCount; i++) {
        const LISTOPTION *p = &LIST_ExtraOptions[i];
        if (!p->pszSwitch)
            continue;
        std::string sLead = std::string(p->pszSwitch) + (p->pszArg ? std::string(" ") + p->pszArg : "");
        fprintf(pf, "  %-16s %s\n", sLead.c_str(), p->pszHelp);
    }
    fputs("  -o FILE          write the listing to FILE (default: standard output)\n"
          "  --open           hand the listing to the default application (without -o it goes to\n", pf);
    fprintf(pf, "                   %s in the temporary directory)\n", CON_Endings().c_str());
    fputs(szUsageEnd, pf);
}

static int CON_Usage(const char *pszProblem)
{
    fprintf(stderr, "kesranc: %s\n", pszProblem);
    CON_PrintUsage(stderr);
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

// The table's option of a switch; null for none.
static const LISTOPTION *CON_TableOption(const std::string &sArg)
{
    for (int i = 0; i < LIST_ExtraOptionCount; i++)
        if (LIST_ExtraOptions[i].pszSwitch && sArg == LIST_ExtraOptions[i].pszSwitch)
            return &LIST_ExtraOptions[i];
    return NULL;
}

static int CON_SetSwitch(const std::string &sArg)
{
    for (const auto &s : aSwitch) {
        if (sArg == s.pszName) {
            *s.piField = s.iValue;
            return 1;
        }
    }
    const LISTOPTION *p = CON_TableOption(sArg);
    if (!p || p->iKind != LIST_OPT_FLAG)
        return 0;
    ConRun.Extra.*p->piValue = 1;
    return 1;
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

static const char *CON_SetCompare(const WCHAR *pszValue, const std::string &)
{
    ConArgs.pszCompare = pszValue;
    return NULL;
}

static const char *CON_SetAppend(const WCHAR *pszValue, const std::string &)
{
    ConArgs.pszAppend = pszValue;
    return NULL;
}

static const char *CON_SetPattern(const WCHAR *pszValue, const std::string &)
{
    if (!CON_SetList(ConRun.Options.PatternString, ARRAYSIZE(ConRun.Options.PatternString), pszValue))
        return "pattern list too long";
    ConRun.Options.PatternOn = 1;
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
    static std::string sName;
    sName = sValue;
    ConArgs.pszEncoding = sName.c_str();
    return NULL;
}

static const char *CON_SetFormat(const WCHAR *, const std::string &sValue)
{
    static std::string sName;
    sName = sValue;
    ConArgs.pszFormat = sName.c_str();
    return NULL;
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

// The value of a table's option: a number below its limit, a word of its
// words, or a list; null, or the problem with the value.
static const char *CON_SetTableValue(const LISTOPTION *p, const WCHAR *pszValue, const std::string &sValue)
{
    static std::string sProblem;
    if (p->iKind == LIST_OPT_LIST) {
        if (p->pfnCheck && !p->pfnCheck(pszValue)) {
            sProblem = std::string(p->pszSwitch) + " takes " + p->pszForm;
            return sProblem.c_str();
        }
        if (CON_SetList(ConRun.Extra.*p->pszList, ARRAYSIZE(ConRun.Extra.*p->pszList), pszValue))
            return NULL;
        sProblem = std::string(p->pszSwitch) + ": list too long";
        return sProblem.c_str();
    }
    if (p->iKind == LIST_OPT_CHOICE) {
        std::string sWords = std::string(p->pszWords) + "|";
        int iValue = 0;
        for (size_t i = 0, iEnd; (iEnd = sWords.find('|', i)) != std::string::npos; i = iEnd + 1, iValue++) {
            if (lstrcmpiA(sWords.substr(i, iEnd - i).c_str(), sValue.c_str()) == 0) {
                ConRun.Extra.*p->piValue = iValue;
                return NULL;
            }
        }
        sProblem = std::string(p->pszSwitch) + " takes " + p->pszWords;
        return sProblem.c_str();
    }
    int iValue = 0;
    int bNumber = !sValue.empty() && sValue.size() <= 9;
    for (char ch : sValue) {
        bNumber = bNumber && ch >= '0' && ch <= '9';
        iValue = iValue * 10 + (ch - '0');
    }
    if (bNumber && iValue < p->iLimit) {
        ConRun.Extra.*p->piValue = iValue;
        return NULL;
    }
    sProblem = std::string(p->pszSwitch) + " takes a number from 0 to " + std::to_string(p->iLimit - 1);
    return sProblem.c_str();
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
    { "--threads",  CON_SetThreads },
    { "--compare",  CON_SetCompare },
    { "--append",   CON_SetAppend },
};

static int CON_ValueOption(const std::string &sArg)
{
    for (int i = 0; i < (int)ARRAYSIZE(aValueOption); i++)
        if (sArg == aValueOption[i].pszName)
            return i;
    return -1;
}

// The format from --format and --encoding together: the row whose names
// they are; a text without --encoding is CP932.
static const char *CON_SetListingFormat(void)
{
    static std::string sProblem;
    const char *pszFormat = ConArgs.pszFormat ? ConArgs.pszFormat : "text";
    int bKnown = 0;
    for (int i = 0; i < LIST_FormatCount; i++) {
        const LISTFORMAT *pFormat = &LIST_Formats[i];
        if (lstrcmpiA(pszFormat, pFormat->pszName) != 0)
            continue;
        bKnown = 1;
        if (ConArgs.pszEncoding && !pFormat->pszEncoding)
            return "--encoding applies to --format text only";
        if (!ConArgs.pszEncoding || lstrcmpiA(ConArgs.pszEncoding, pFormat->pszEncoding) == 0) {
            ConRun.Extra.iFormat = pFormat->iId;
            return NULL;
        }
    }
    if (bKnown)
        return "--encoding takes cp932 or utf-8";
    sProblem = "--format takes";
    for (int i = 0; i < LIST_FormatCount; i++)
        if (i == 0 || strcmp(LIST_Formats[i].pszName, LIST_Formats[i - 1].pszName) != 0)
            sProblem += std::string(i ? ", " : " ") + LIST_Formats[i].pszName;
    return sProblem.c_str();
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
        } else if (bOptions && (CON_ValueOption(sArg) >= 0 ||
                                (CON_TableOption(sArg) && CON_TableOption(sArg)->iKind != LIST_OPT_FLAG))) {
            if (i + 1 >= argc)
                return "missing value after an option";
            const WCHAR *pszValue = argv[++i];
            const char *pszProblem = CON_ValueOption(sArg) >= 0
                                         ? aValueOption[CON_ValueOption(sArg)].pfnSet(pszValue, TEXT_ToCp932(pszValue))
                                         : CON_SetTableValue(CON_TableOption(sArg), pszValue, TEXT_ToCp932(pszValue));
            if (pszProblem)
                return pszProblem;
        } else if (bOptions && pszArg[0] == L'-' && pszArg[1] != L'\0') {
            if (!CON_SetSwitch(sArg))
                return "unknown option";
        } else if (ConArgs.pszPath) {
            ConRun.asMorePaths.push_back(pszArg);
        } else {
            ConArgs.pszPath = pszArg;
        }
    }
    if (ConArgs.pszCompare && !ConRun.asMorePaths.empty())
        return "more than one PATH for --compare";
    if (!ConArgs.pszPath && !ConArgs.bHelp && !ConArgs.bVersion && !ConArgs.pszCompare)
        return "no PATH";
    if (ConArgs.pszAppend && (ConArgs.pszOutput || ConArgs.pszCompare || ConArgs.bOpen))
        return "--append writes its catalog: no -o, --open or --compare";
    if (ConArgs.pszAppend && ConArgs.pszFormat && lstrcmpiA(ConArgs.pszFormat, "snapshot") != 0)
        return "--append makes a snapshot: --format snapshot or none";
    if (ConArgs.pszAppend)
        ConArgs.pszFormat = "snapshot";
    return CON_SetListingFormat();
}

// The output file: the one named, made absolute against the current
// directory; with --open and none named, the dialog's default file; else
// standard output.
static int CON_SetOutputPath(void)
{
    if (ConArgs.pszAppend) {
        ConRun.Extra.bAppend = 1;
        ConRun.sOutput = FILE_FullPathName(ConArgs.pszAppend);
        return !ConRun.sOutput.empty();
    }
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
        sOutput = std::wstring(szTempDir) + L"TreeTemp" + LIST_Format(ConRun.Extra.iFormat)->pszEnding;
    }
    ConRun.sOutput = FILE_FullPathName(sOutput.c_str());
    return !ConRun.sOutput.empty();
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
    const PRESENTER presenter = { .iMode = PRESENT_CONSOLE, .hOwner = NULL, .bHandOver = ConArgs.bOpen };
    int bDone = PRESENT_Result(&presenter, &ConRun, &result, ConRun.psCopy);
    return bDone ? CON_EXIT_OK : CON_EXIT_FAILED;
}

// Says on standard error why a stored listing could not be read, or which
// of its options are not known here; bRead again.
static int CON_TellRead(const std::wstring &sFile, const CMPLISTING *pListing, const CMPREADERROR &error, int bRead)
{
    if (bRead) {
        if (!pListing->aUnknown.empty()) {
            std::string sNames;
            for (const std::string &s : pListing->aUnknown)
                sNames += " " + s;
            fprintf(stderr, "kesranc: %s: options not known here, compared without them:%s\n",
                    TEXT_ToCp932(sFile).c_str(), sNames.c_str());
        }
        return 1;
    }
    static const char *const apszError[] = {
        "", "cannot read", "not JSON", "cut short", "not a KESRAN listing", "a listing of another format version",
        "out of memory",
    };
    fprintf(stderr, "kesranc: %s: %s", TEXT_ToCp932(sFile).c_str(), apszError[error.iError]);
    if (error.iError == CMP_READ_OPEN)
        fprintf(stderr, " (error %lu)\n", error.dwError);
    else
        fprintf(stderr, ", stopped at byte %s: %s\n", std::to_string(error.cbAt).c_str(), error.sWhat.c_str());
    return 0;
}

// Reads a stored listing, or says on standard error why it cannot.
static int CON_ReadListing(const std::wstring &sFile, CMPLISTING *pListing)
{
    CMPREADERROR error;
    return CON_TellRead(sFile, pListing, error, CMP_ReadListing(sFile, pListing, &error));
}

// 1 when the argument names a stored listing rather than a tree to list.
static int CON_IsStoredListing(const WCHAR *pszPath)
{
    DWORD dwAttributes = GetFileAttributesW(pszPath);
    size_t cch = lstrlenW(pszPath);
    return dwAttributes != INVALID_FILE_ATTRIBUTES && !(dwAttributes & FILE_ATTRIBUTE_DIRECTORY) && cch > 5 &&
           lstrcmpiW(pszPath + cch - 5, L".json") == 0;
}

// A new listing with the stored listing's options, of its roots or of the
// path given, read back. The run's own files are left out of the
// comparison: its output, when the temporary folder lies in the tree, and
// the stored listing, when it is stored in the tree it lists.
static int CON_ListAgain(CMPLISTING *pOld, const std::wstring &sStored, const WCHAR *pszPath, CMPLISTING *pNew)
{
    WCHAR szTempDir[MAX_PATH], szTemp[MAX_PATH];
    DWORD cch = GetTempPathW(MAX_PATH, szTempDir);
    if (cch == 0 || cch >= MAX_PATH || !GetTempFileNameW(szTempDir, L"krc", 0, szTemp)) {
        fputs("kesranc: no temporary file for the new listing\n", stderr);
        return 0;
    }
    LISTRUN run;
    CMP_InitRelisting(pOld, &run);
    run.iThreads = ConRun.iThreads;
    if (pszPath) {
        run.sPath = pszPath;
        run.asMorePaths.clear();
    }
    run.sOutput = szTemp;
    LISTRESULT result;
    LIST_Run(&run, &result);
    const PRESENTER presenter = { .iMode = PRESENT_CONSOLE, .hOwner = NULL, .bHandOver = 0 };
    int bRead = PRESENT_Result(&presenter, &run, &result, NULL) && CON_ReadListing(szTemp, pNew);
    DeleteFileW(szTemp);
    if (bRead) {
        CMP_LeaveOut(pNew, szTemp);
        CMP_LeaveOut(pOld, sStored);
        CMP_LeaveOut(pNew, sStored);
    }
    return bRead;
}

static int CON_WriteAll(HANDLE h, const std::string &s)
{
    DWORD cbWritten = 0;
    return WriteFile(h, s.data(), (DWORD)s.size(), &cbWritten, NULL) && cbWritten == s.size();
}

// The differences to standard output, or to -o's file as a listing goes
// there, so that a failed write leaves the file as it was.
static int CON_WriteDifferences(const std::string &sOut)
{
    if (!ConArgs.pszOutput) {
        HANDLE hOut = GetStdHandle(STD_OUTPUT_HANDLE);
        if (hOut != INVALID_HANDLE_VALUE && hOut != NULL && CON_WriteAll(hOut, sOut))
            return 1;
        fputs("kesranc: writing the differences failed\n", stderr);
        return 0;
    }
    LISTRUN run;
    LIST_InitRun(&run);
    LISTRESULT result;
    LIST_WriteFile(ConArgs.pszOutput, sOut, &result);
    const PRESENTER presenter = { .iMode = PRESENT_CONSOLE, .hOwner = NULL, .bHandOver = 0 };
    return PRESENT_Result(&presenter, &run, &result, NULL);
}

// The stored listing against the second one or a new listing; the
// differences go where a listing would.
static int CON_CompareOne(void)
{
    const CMPOUTSETUP setup = { .iFormat = ConRun.Extra.iFormat, .bFlat = ConRun.Options.FileListMode != 0 };
    const int bTwoStored = ConArgs.pszPath && CON_IsStoredListing(ConArgs.pszPath);
    // A stored listing is never the output: the differences would take its place.
    for (const WCHAR *pszStored : { ConArgs.pszCompare, bTwoStored ? ConArgs.pszPath : NULL }) {
        if (pszStored && ConArgs.pszOutput && FILE_SameFile(ConArgs.pszOutput, pszStored)) {
            fprintf(stderr, "kesranc: -o names the stored listing %s, which the differences would overwrite\n",
                    TEXT_ToCp932(pszStored).c_str());
            return CON_EXIT_USAGE;
        }
    }
    CMPLISTING oldListing, newListing;
    if (bTwoStored) {
        // Two stored listings are read side by side.
        CMPREADERROR oldError, newError;
        int bRead = CMP_ReadListings(ConArgs.pszCompare, ConArgs.pszPath, &oldListing, &newListing, &oldError,
                                     &newError);
        CON_TellRead(ConArgs.pszCompare, &oldListing, oldError, oldError.iError == CMP_READ_OK);
        CON_TellRead(ConArgs.pszPath, &newListing, newError, newError.iError == CMP_READ_OK);
        if (!bRead)
            return CON_EXIT_FAILED;
        // Each listing stored in its tree holds itself as it was while written.
        for (const WCHAR *pszStored : { ConArgs.pszCompare, ConArgs.pszPath }) {
            CMP_LeaveOut(&oldListing, pszStored);
            CMP_LeaveOut(&newListing, pszStored);
        }
    } else {
        if (!CON_ReadListing(ConArgs.pszCompare, &oldListing) ||
            !CON_ListAgain(&oldListing, ConArgs.pszCompare, ConArgs.pszPath, &newListing))
            return CON_EXIT_FAILED;
    }
    if (!ConArgs.bForce && !CMP_SameRoot(&oldListing, &newListing)) {
        fprintf(stderr, "kesranc: the listings are of different roots, %s and %s (--force compares them)\n",
                TEXT_ToCp932(CMP_RootPath(&oldListing)).c_str(), TEXT_ToCp932(CMP_RootPath(&newListing)).c_str());
        return CON_EXIT_FAILED;
    }
    CMPRESULT result;
    std::string sOut;
    try {
        if (CMP_Compare(&oldListing, &newListing, &result))
            sOut = CMPOUT_Write(&setup, &oldListing, &newListing, &result);
    } catch (const std::bad_alloc &) {
        sOut.clear();
    }
    if (sOut.empty()) {
        fputs("kesranc: out of memory comparing the listings\n", stderr);
        return CON_EXIT_FAILED;
    }
    if (!CON_WriteDifferences(sOut))
        return CON_EXIT_FAILED;
    return result.aDiff.empty() ? CON_EXIT_OK : CON_EXIT_DIFFERENT;
}

// A catalog's roots, each held as a JSON listing in a file of its own for
// the comparison: PATH's root (the one of PATH's path), or each in turn.
static int CON_CompareCatalog(void)
{
    std::vector<SNAPSECTION> aSection;
    DWORD dwError = 0;
    if (SNAPCAT_Read(ConArgs.pszCompare, &aSection, &dwError) != SNAPCAT_OK) {
        fprintf(stderr, "kesranc: %s: not a snapshot page\n", TEXT_ToCp932(ConArgs.pszCompare).c_str());
        return CON_EXIT_FAILED;
    }
    const WCHAR *pszCatalog = ConArgs.pszCompare, *pszPath = ConArgs.pszPath;
    std::wstring sFull = pszPath ? FILE_FullPathName(pszPath) : std::wstring();
    int iExit = CON_EXIT_OK, bAny = 0;
    for (const SNAPSECTION &section : aSection) {
        if (pszPath && CompareStringOrdinal(section.sPath.c_str(), -1, sFull.c_str(), -1, TRUE) != CSTR_EQUAL)
            continue;
        bAny = 1;
        WCHAR szTempDir[MAX_PATH], szTemp[MAX_PATH];
        DWORD cch = GetTempPathW(MAX_PATH, szTempDir);
        std::string sJson;
        if (cch == 0 || cch >= MAX_PATH || !GetTempFileNameW(szTempDir, L"krs", 0, szTemp) ||
            !SNAPCAT_ToJsonListing(section, &sJson)) {
            fprintf(stderr, "kesranc: %s: the root %s cannot be read\n", TEXT_ToCp932(pszCatalog).c_str(),
                    TEXT_ToCp932(section.sRoot).c_str());
            return CON_EXIT_FAILED;
        }
        HANDLE h = CreateFileW(szTemp, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
        int bWritten = h != INVALID_HANDLE_VALUE && CON_WriteAll(h, sJson);
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
        ConArgs.pszCompare = szTemp;
        int iOne = bWritten ? CON_CompareOne() : CON_EXIT_FAILED;
        ConArgs.pszCompare = pszCatalog;
        DeleteFileW(szTemp);
        if (iOne == CON_EXIT_FAILED)
            return iOne;
        if (iOne == CON_EXIT_DIFFERENT)
            iExit = iOne;
    }
    if (!bAny) {
        fprintf(stderr, "kesranc: %s: no root of that path\n", TEXT_ToCp932(pszCatalog).c_str());
        return CON_EXIT_FAILED;
    }
    return iExit;
}

static int CON_Compare(void)
{
    return SNAPCAT_IsCatalog(ConArgs.pszCompare) ? CON_CompareCatalog() : CON_CompareOne();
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
        CON_PrintUsage(stdout);
        return CON_EXIT_OK;
    }
    if (ConArgs.bVersion) {
        fputs(("KESRAN " + TEXT_ToUtf8(KESRAN_VERSION_TEXT) + "\n").c_str(), stdout);
        return CON_EXIT_OK;
    }
    // Memory that runs out anywhere is a failure, never the status of listings that differ.
    try {
        return ConArgs.pszCompare ? CON_Compare() : CON_Run();
    } catch (const std::bad_alloc &) {
        fputs("kesranc: out of memory\n", stderr);
        return CON_EXIT_FAILED;
    }
}
