#include "engine/walker.h"
#include "archive/arclist.h"
#include "engine/connectors.h"
#include "engine/file.h"
#include "engine/fdx.h"
#include "engine/ftime.h"
#include "engine/version.h"
#include <algorithm>
#include <string>

LISTOPTIONS ListWalkOptions;
FILE       *fpListOut;
LISTRUN    *pWalkRun;

// Reused for every line so that the walk does not allocate per entry.
static std::string sLine;        // the line being assembled
static std::string sFullPath;    // full path of the file being listed
static std::string sArcPrefix;   // prefix handed to the archive lister

static size_t cchPatternRoom;   // room that every search of the walk needs beside a path

static const char szAllNames[] = "*.*";

static void LIST_Directory(const std::string &sPath, const char *pszPrefix);

static void LIST_PostCount(LONG lDelta)
{
    if (pWalkRun->hCountWnd)
        PostMessageA(pWalkRun->hCountWnd, UM_COUNT, (WPARAM)(INT_PTR)lDelta, 0);
}

static int LIST_IsDotName(const char *pszName)
{
    return lstrcmpA(pszName, ".") == 0 || lstrcmpA(pszName, "..") == 0;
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

static void LIST_AppendVersion(const char *pszPath)
{
    char achArea[VER_AREA_BYTES];
    VER_GetStrings(pszPath, achArea);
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
    LIST_Directory(sDir + pEntry->cFileName, sBelow.c_str());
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
    if (ListWalkOptions.VerInfo || ListWalkOptions.ArchiveMask) {
        sFullPath.assign(sDir);
        sFullPath += pEntry->cFileName;
    }
    if (ListWalkOptions.VerInfo)
        LIST_AppendVersion(sFullPath.c_str());
    LIST_EndLine();
    if (ListWalkOptions.ArchiveMask) {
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
    if (pWalkRun->bAbort)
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

// Lists the entries that hFind holds; the count tells which one is the last
// to get a line, so that it gets the closing connector.
static void LIST_Entries(HANDLE hFind, WIN32_FIND_DATAA *pEntry, DWORD dwCount, DWORD dwDirCount,
                         const std::string &sDir, const char *pszPrefix)
{
    LONG n = (LONG)(ListWalkOptions.FileView ? dwCount : dwDirCount);
    LIST_PostCount(n);
    int bLast = 0;
    do {
        if (ListWalkOptions.FileView || FILE_IsDirectory(pEntry))
            n--;
        if (n < 1)
            bLast = 1;
        LIST_Entry(pEntry, pszPrefix, bLast, sDir);
    } while (FDX_FindNext(hFind, pEntry));
    FDX_FindClose(hFind);
}

// The classic way: enter the directory, read it relative to itself, return.
// Used where a search by full path fails, so that a directory that cannot be
// entered goes to the archive lister and one that cannot be read gets the
// failure line.
static void LIST_EnterDirectory(const std::string &sPath, const char *pszPrefix)
{
    std::string sPrevious = FILE_CurrentDirectory();
    if (!SetCurrentDirectoryA(sPath.c_str())) {
        LIST_Archive(sPath.c_str(), pszPrefix);
        return;
    }
    WIN32_FIND_DATAA fd;
    DWORD dwCount = 0, dwDirCount = 0;
    HANDLE hFind = LIST_ReadEntries(szAllNames, &fd, &dwCount, &dwDirCount);
    if (hFind == INVALID_HANDLE_VALUE)
        fputs("FindFirstFile失敗\n", fpListOut);
    else
        LIST_Entries(hFind, &fd, dwCount, dwDirCount, FILE_DirectoryPrefix(FILE_CurrentDirectory()),
                     pszPrefix);
    SetCurrentDirectoryA(sPrevious.c_str());
}

// Lists one directory, given by its full path. Entering each directory costs
// two opens per level (one in, one back), so it is read by a search with its
// full path instead, as long as every pattern fits beside it.
static void LIST_Directory(const std::string &sPath, const char *pszPrefix)
{
    std::string sDir = FILE_DirectoryPrefix(sPath);
    if (sDir.size() + cchPatternRoom < MAX_PATH) {
        WIN32_FIND_DATAA fd;
        DWORD dwCount = 0, dwDirCount = 0;
        HANDLE hFind = LIST_ReadEntries((sDir + szAllNames).c_str(), &fd, &dwCount, &dwDirCount);
        if (hFind != INVALID_HANDLE_VALUE) {
            LIST_Entries(hFind, &fd, dwCount, dwDirCount, sDir, pszPrefix);
            return;
        }
    }
    LIST_EnterDirectory(sPath, pszPrefix);
}

// Room that the walk's searches need beside a path: the whole pattern list
// bounds its longest pattern.
static size_t LIST_PatternRoom(void)
{
    size_t cchAll = lstrlenA(szAllNames);
    if (!ListWalkOptions.PatternOn)
        return cchAll;
    return std::max(cchAll, (size_t)lstrlenA(ListWalkOptions.PatternString));
}

void LIST_WriteResolved(FILE *fp, LISTRUN *pRun, const char *pszPath, const char *pszRootPath)
{
    pWalkRun = pRun;
    ListWalkOptions = pRun->Options;
    fpListOut = fp;
    cchPatternRoom = LIST_PatternRoom();
    if (ListWalkOptions.DirView) {
        fputs(pszPath, fpListOut);
        fputs("\n", fpListOut);
    }
    LIST_Directory(pszRootPath, "");
}
