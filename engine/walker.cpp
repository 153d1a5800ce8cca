#include "engine/walker.h"
#include "archive/arclist.h"
#include "engine/connectors.h"
#include "engine/fdx.h"
#include "engine/ftime.h"
#include "engine/version.h"
#include <string>

LISTOPTIONS ListWalkOptions;
FILE       *fpListOut;

// Reused for every line so that the walk does not allocate per entry.
static std::string sLine;        // the line being assembled
static std::string sFullPath;    // full path handed to the archive lister
static std::string sArcPrefix;   // prefix handed to the archive lister

static const char szAllNames[] = "*.*";

static void LIST_Directory(const char *pszDir, const char *pszPattern, const char *pszPrefix);

static void LIST_PostCount(LONG lDelta)
{
    if (hProgressDlg)
        PostMessageA(hProgressDlg, UM_COUNT, (WPARAM)(INT_PTR)lDelta, 0);
}

static int LIST_IsDotName(const char *pszName)
{
    return lstrcmpA(pszName, ".") == 0 || lstrcmpA(pszName, "..") == 0;
}

// The current directory at its full length, or empty when it cannot be read.
static std::string FILE_CurrentDirectory(void)
{
    std::string s;
    DWORD cch = GetCurrentDirectoryA(0, NULL);
    if (cch == 0)
        return s;
    s.resize(cch);
    DWORD cchGot = GetCurrentDirectoryA(cch, &s[0]);
    s.resize(cchGot < cch ? cchGot : 0);
    return s;
}

// 1 when the path's last character is a backslash; the second byte of a
// double-byte character (表 is 95 5C) is not one.
static int FILE_EndsWithSeparator(const std::string &sPath)
{
    int bSeparator = 0;
    for (size_t i = 0; i < sPath.size(); i++) {
        bSeparator = sPath[i] == '\\';
        if (IsDBCSLeadByte((BYTE)sPath[i]) && i + 1 < sPath.size())
            i++;
    }
    return bSeparator;
}

// What a name resolves to in the directory being listed: its path, a
// backslash (a drive root has one already) and the name. Built here rather
// than by GetFullPathNameA so that paths beyond MAX_PATH come out whole.
static std::string FILE_DirectoryPrefix(void)
{
    std::string s = FILE_CurrentDirectory();
    if (!FILE_EndsWithSeparator(s))
        s += '\\';
    return s;
}

static void LIST_AppendNumber(std::string &s, ULONGLONG qwValue, int iMinDigits)
{
    char achDigit[24];
    int n = 0;
    do {
        achDigit[n++] = (char)('0' + qwValue % 10);
        qwValue /= 10;
    } while (qwValue);
    while (n < iMinDigits)
        achDigit[n++] = '0';
    while (n)
        s += achDigit[--n];
}

// "\t%04d/%02d/%02d %02d:%02d:%02d" of the local time; zeros when it cannot be converted.
static void LIST_AppendDate(const FILETIME *pft)
{
    SYSTEMTIME st;
    ZeroMemory(&st, sizeof(st));
    TIME_FileTimeToLocalSystemTime(pft, &st);
    sLine += '\t';
    LIST_AppendNumber(sLine, st.wYear, 4);
    sLine += '/';
    LIST_AppendNumber(sLine, st.wMonth, 2);
    sLine += '/';
    LIST_AppendNumber(sLine, st.wDay, 2);
    sLine += ' ';
    LIST_AppendNumber(sLine, st.wHour, 2);
    sLine += ':';
    LIST_AppendNumber(sLine, st.wMinute, 2);
    sLine += ':';
    LIST_AppendNumber(sLine, st.wSecond, 2);
}

static void LIST_AppendSize(const WIN32_FIND_DATAA *pEntry)
{
    sLine += '\t';
    LIST_AppendNumber(sLine, ((ULONGLONG)pEntry->nFileSizeHigh << 32) | pEntry->nFileSizeLow, 1);
}

static void LIST_AppendVersion(const char *pszName)
{
    char achArea[VER_AREA_BYTES];
    VER_GetStrings(pszName, achArea);
    sLine += '\t';
    sLine += achArea + VER_FILEVERSION * VER_SLOT_BYTES;
}

// Starts an entry's line: its full path in the flat list, prefix, connector
// and name in the tree.
static void LIST_BeginLine(const char *pszPrefix, int bLast, const std::string &sDir, const char *pszName)
{
    if (ListWalkOptions.FileListMode) {
        sLine.assign(sDir);
    } else {
        sLine.assign(pszPrefix);
        sLine += bLast ? LIST_CONNECT_LAST : LIST_CONNECT_MID;
    }
    sLine += pszName;
}

static void LIST_EndLine(void)
{
    sLine += '\n';
    fwrite(sLine.data(), 1, sLine.size(), fpListOut);
}

static void LIST_DirectoryEntry(const WIN32_FIND_DATAA *pEntry, const char *pszPrefix, int bLast,
                                const std::string &sDir)
{
    if (LIST_IsDotName(pEntry->cFileName)) {
        LIST_PostCount(-1);
        return;
    }
    if (ListWalkOptions.DirView) {
        LIST_BeginLine(pszPrefix, bLast, sDir, pEntry->cFileName);
        if (ListWalkOptions.DirInfo)
            LIST_AppendDate(&pEntry->ftLastWriteTime);
        LIST_EndLine();
    } else {
        LIST_PostCount(-1);
    }
    std::string sBelow(pszPrefix);
    sBelow += bLast ? LIST_STEP_LAST : LIST_STEP_MID;
    LIST_Directory(pEntry->cFileName, szAllNames, sBelow.c_str());
}

static void LIST_FileEntry(const WIN32_FIND_DATAA *pEntry, const char *pszPrefix, int bLast,
                           const std::string &sDir)
{
    if (!ListWalkOptions.FileView)
        return;
    LIST_BeginLine(pszPrefix, bLast, sDir, pEntry->cFileName);
    if (ListWalkOptions.FileInfo)
        LIST_AppendDate(&pEntry->ftLastWriteTime);
    if (ListWalkOptions.FileSize)
        LIST_AppendSize(pEntry);
    if (ListWalkOptions.VerInfo)
        LIST_AppendVersion(pEntry->cFileName);
    LIST_EndLine();
    if (ListWalkOptions.ArchiveMask) {
        sFullPath.assign(sDir);
        sFullPath += pEntry->cFileName;
        sArcPrefix.assign(pszPrefix);
        sArcPrefix += bLast ? LIST_STEP_LAST : LIST_STEP_MID;
        LIST_Archive(sFullPath.c_str(), sArcPrefix.c_str());
    }
}

// One entry of the directory being listed; sDir is that directory with its
// trailing backslash.
static void LIST_Entry(const WIN32_FIND_DATAA *pEntry, const char *pszPrefix, int bLast,
                       const std::string &sDir)
{
    if (bAbort)
        return;
    if (FILE_IsDirectory(pEntry))
        LIST_DirectoryEntry(pEntry, pszPrefix, bLast, sDir);
    else
        LIST_FileEntry(pEntry, pszPrefix, bLast, sDir);
}

static HANDLE LIST_ReadEntries(const char *pszPattern, WIN32_FIND_DATAA *pEntry, DWORD *pdwCount,
                               DWORD *pdwDirCount)
{
    if (ListWalkOptions.PatternOn)
        return FDX_FindFirstFiltered(pszPattern, pEntry, ListWalkOptions.Sort, pdwCount, pdwDirCount,
                                     ListWalkOptions.PatternString);
    return FDX_FindFirst(pszPattern, pEntry, ListWalkOptions.Sort, pdwCount, pdwDirCount);
}

// Lists the entries of the current directory; the count tells which one is
// the last to get a line, so that it gets the closing connector.
static void LIST_Entries(const char *pszPattern, const char *pszPrefix)
{
    WIN32_FIND_DATAA fd;
    DWORD dwCount = 0, dwDirCount = 0;
    HANDLE hFind = LIST_ReadEntries(pszPattern, &fd, &dwCount, &dwDirCount);
    if (hFind == INVALID_HANDLE_VALUE) {
        fputs("FindFirstFile失敗\n", fpListOut);
        return;
    }
    std::string sDir = FILE_DirectoryPrefix();
    LONG n = (LONG)(ListWalkOptions.FileView ? dwCount : dwDirCount);
    LIST_PostCount(n);
    int bLast = 0;
    do {
        if (ListWalkOptions.FileView || FILE_IsDirectory(&fd))
            n--;
        if (n < 1)
            bLast = 1;
        LIST_Entry(&fd, pszPrefix, bLast, sDir);
    } while (FDX_FindNext(hFind, &fd));
    FDX_FindClose(hFind);
}

// pszDir is the root path or the bare name of a subdirectory of the current
// directory; what cannot be entered goes to the archive lister.
static void LIST_Directory(const char *pszDir, const char *pszPattern, const char *pszPrefix)
{
    std::string sPrevious = FILE_CurrentDirectory();
    if (!SetCurrentDirectoryA(pszDir)) {
        LIST_Archive(pszDir, pszPrefix);
        return;
    }
    LIST_Entries(pszPattern, pszPrefix);
    SetCurrentDirectoryA(sPrevious.c_str());
}

void LIST_Write(FILE *fp, const char *pszPath, const LISTOPTIONS *pOptions)
{
    ListWalkOptions = *pOptions;
    fpListOut = fp;
    std::string sRoot(pszPath);
    if (ListWalkOptions.DirView) {
        fputs(sRoot.c_str(), fpListOut);
        fputs("\n", fpListOut);
    }
    LIST_Directory(sRoot.c_str(), szAllNames, "");
}
