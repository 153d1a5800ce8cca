/*
 * Splits a snapshot page into its roots' sections, adds freshly listed roots to such a page, and
 * turns one section back into the JSON listing. An append maps the old page and reads each
 * section's key without parsing its entries. It then lists the roots into memory through LIST_Run
 * and writes old and new sections to a second file, which replaces the first. The old sections
 * stay views into the mapping, so the mapping must last until the new page is written and end
 * before the replacement. A plain read copies the sections out instead, so they outlive the page.
 */
#include "engine/snap_catalog.h"
#include "engine/columns.h"
#include "engine/connectors.h"
#include "engine/file.h"
#include "engine/output.h"
#include "engine/text.h"
#include "engine/writer_snapshot.h"
#include <algorithm>
#include <new>
#include <nlohmann/json.hpp>
#include <string_view>

using ojson = nlohmann::ordered_json;

// The start of a section's data up to its first record, and what follows the record.
static const char szDataHead[] = "{\"kesran\":\"snapshot\",\"version\":1,\"listing\":";
// Quotes inside a JSON string are escaped, so a root or path that holds this text cannot be taken
// for the end of the record.
static const char szAfterRecord[] = ",\"columns\":[";

// A missing or null member reaches this as a null value and becomes an empty string, as does a
// value of another type.
static std::wstring SNAPCAT_Wide(const ojson &j)
{
    if (!j.is_string())
        return std::wstring();
    const std::string &s = j.get_ref<const std::string &>();
    return TEXT_FromUtf8(s.data(), (int)s.size());
}

// The text of a section's data block.
static int SNAPCAT_Data(std::string_view svSection, size_t *piStart, size_t *piEnd)
{
    // The offsets count from the start of svSection, and the end is that of the first closing tag
    // after the data. Both outputs are set only when 1 is returned.
    size_t iStart = svSection.find(SNAP_DataStart);
    if (iStart == std::string_view::npos)
        return 0;
    iStart += strlen(SNAP_DataStart);
    size_t iEnd = svSection.find("</script>", iStart);
    if (iEnd == std::string_view::npos)
        return 0;
    *piStart = iStart;
    *piEnd = iEnd;
    return 1;
}

// A section's root, path and serial, from its first record alone: what
// tells it from the others needs no reading of its entries.
static int SNAPCAT_Key(std::string_view svSection, SNAPSECTION *pSection)
{
    size_t iStart, iEnd;
    // The head holds the version, so data of another version is refused here and the whole page
    // then counts as no snapshot.
    if (!SNAPCAT_Data(svSection, &iStart, &iEnd) || svSection.compare(iStart, strlen(szDataHead), szDataHead) != 0)
        return 0;
    iStart += strlen(szDataHead);
    // The search runs on past the data block, so a match beyond its end is refused rather than
    // parsed.
    size_t iRecordEnd = svSection.find(szAfterRecord, iStart);
    if (iRecordEnd == std::string_view::npos || iRecordEnd > iEnd)
        return 0;
    // Parsing without exceptions gives a discarded value for bad JSON, which the object test below
    // turns away. That test must come first, since value() throws on anything but an object.
    ojson record = ojson::parse(svSection.begin() + (std::ptrdiff_t)iStart,
                                svSection.begin() + (std::ptrdiff_t)iRecordEnd, nullptr, false);
    if (!record.is_object())
        return 0;
    pSection->sRoot = SNAPCAT_Wide(record.value("root", ojson()));
    pSection->sPath = SNAPCAT_Wide(record.value("path", ojson()));
    // The volume may be absent or null. Its type is tested before its serial is looked up, and the
    // serial is left empty unless it is a string.
    const ojson volume = record.value("volume", ojson());
    pSection->sSerial = volume.is_object() && volume.value("serial", ojson()).is_string()
                            ? volume["serial"].get<std::string>()
                            : std::string();
    return 1;
}

// The sections' keys and where each stands in the page, its text left empty.
static int SNAPCAT_Spans(std::string_view svPage, std::vector<SNAPSECTION> *paKey,
                         std::vector<std::string_view> *pasvSection)
{
    paKey->clear();
    pasvSection->clear();
    // The last end mark bounds the sections. What stands before the first root mark or after the
    // end mark belongs to no section; an append writes the page's head and foot anew.
    size_t iEndMark = svPage.rfind(SNAP_EndMark);
    size_t iAt = svPage.find(SNAP_RootMark);
    if (iEndMark == std::string_view::npos || iAt == std::string_view::npos || iAt > iEndMark)
        return SNAPCAT_NOT_SNAPSHOT;
    // A section runs from its root mark to the next one, the last to the end mark. With root marks
    // at 500 and 9000 and the end mark at 20000, the sections are 500 to 9000 and 9000 to 20000.
    // Searching from iAt + 1 steps over the section's own mark.
    while (iAt < iEndMark) {
        size_t iNext = svPage.find(SNAP_RootMark, iAt + 1);
        if (iNext == std::string_view::npos || iNext > iEndMark)
            iNext = iEndMark;
        SNAPSECTION key = { .sText = "", .sRoot = L"", .sPath = L"", .sSerial = "" };
        // One section without a readable key fails the whole page. The vectors then still hold the
        // sections before it, so callers must go by the result.
        if (!SNAPCAT_Key(svPage.substr(iAt, iNext - iAt), &key))
            return SNAPCAT_NOT_SNAPSHOT;
        // Both vectors grow together: the same index means the same section in each, which
        // SNAPCAT_Split and SNAPCAT_AppendAll rely on.
        paKey->push_back(std::move(key));
        pasvSection->push_back(svPage.substr(iAt, iNext - iAt));
        iAt = iNext;
    }
    return SNAPCAT_OK;
}

int SNAPCAT_Split(const std::string &sPage, std::vector<SNAPSECTION> *paSection)
{
    // The views point into sPage. Copying their text into the sections lets these outlive the
    // page.
    std::vector<std::string_view> asvSection;
    int iResult = SNAPCAT_Spans(sPage, paSection, &asvSection);
    for (size_t i = 0; i < asvSection.size(); i++)
        (*paSection)[i].sText = asvSection[i];
    return iResult;
}

// Opens the file for reading and gets its size. The caller owns the handle only on SNAPCAT_OK; on
// any other result nothing is left open. A missing file has its own result because an append then
// starts a new catalog instead of failing.
static int SNAPCAT_Open(const std::wstring &sFile, HANDLE *ph, LARGE_INTEGER *pSize, DWORD *pdwError)
{
    *ph = CreateFileW(FILE_LongPath(FILE_FullPathName(sFile.c_str())).c_str(), GENERIC_READ,
                      FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (*ph == INVALID_HANDLE_VALUE) {
        *pdwError = GetLastError();
        return *pdwError == ERROR_FILE_NOT_FOUND || *pdwError == ERROR_PATH_NOT_FOUND ? SNAPCAT_MISSING
                                                                                       : SNAPCAT_UNREADABLE;
    }
    // The limit of 2147483647 bytes keeps offsets and lengths within an int, as TEXT_FromUtf8
    // takes, and lets one ReadFile call cover the file.
    if (!GetFileSizeEx(*ph, pSize) || pSize->QuadPart > 0x7FFFFFFF) {
        *pdwError = GetLastError();
        CloseHandle(*ph);
        return SNAPCAT_UNREADABLE;
    }
    return SNAPCAT_OK;
}

static int SNAPCAT_ReadFile(const std::wstring &sFile, std::string *psPage, DWORD *pdwError)
{
    HANDLE h;
    LARGE_INTEGER size;
    int iResult = SNAPCAT_Open(sFile, &h, &size, pdwError);
    if (iResult != SNAPCAT_OK)
        return iResult;
    psPage->resize((size_t)size.QuadPart);
    DWORD cbRead = 0;
    // An empty file skips the read and succeeds with an empty page, which SNAPCAT_Split then finds
    // to be no snapshot. A read that returns fewer bytes than the size counts as failed.
    if (!psPage->empty() &&
        (!ReadFile(h, &(*psPage)[0], (DWORD)psPage->size(), &cbRead, NULL) || cbRead != psPage->size()))
        iResult = SNAPCAT_UNREADABLE;
    *pdwError = iResult == SNAPCAT_OK ? 0 : GetLastError();
    CloseHandle(h);
    return iResult;
}

// Holds the whole page in memory beside the copies of its sections, so running out of memory is
// made a result here rather than left to the caller as an exception.
int SNAPCAT_Read(const std::wstring &sFile, std::vector<SNAPSECTION> *paSection, DWORD *pdwError)
{
    try {
        std::string sPage;
        int iResult = SNAPCAT_ReadFile(sFile, &sPage, pdwError);
        return iResult == SNAPCAT_OK ? SNAPCAT_Split(sPage, paSection) : iResult;
    } catch (const std::bad_alloc &) {
        *pdwError = ERROR_NOT_ENOUGH_MEMORY;
        return SNAPCAT_NO_MEMORY;
    }
}

// Costs a full read of the file, though only the first record of each section is parsed. A missing
// or unreadable file also gives 0, and the reason is dropped.
int SNAPCAT_IsCatalog(const std::wstring &sFile)
{
    std::vector<SNAPSECTION> aSection;
    DWORD dwError = 0;
    return SNAPCAT_Read(sFile, &aSection, &dwError) == SNAPCAT_OK;
}

// The catalog's page as it was, mapped: its kept sections go to the new page
// as they stand, neither parsed nor copied in memory.
typedef struct SNAPMAP {
    HANDLE      hFile;
    HANDLE      hMapping;
    const char *pch;
    size_t      cb;
    // Releases the map on each way out of SNAPCAT_AppendAll, exceptions included.
    ~SNAPMAP();
} SNAPMAP;

// A file mapped or open cannot be replaced: the map ends before.
static void SNAPCAT_Unmap(SNAPMAP *pMap)
{
    // The view goes first, then the mapping, then the file.
    if (pMap->pch)
        UnmapViewOfFile(pMap->pch);
    if (pMap->hMapping)
        CloseHandle(pMap->hMapping);
    if (pMap->hFile != INVALID_HANDLE_VALUE)
        CloseHandle(pMap->hFile);
    // Back to the empty state, so that the destructor's later call finds nothing to release. An
    // empty hFile is INVALID_HANDLE_VALUE, as CreateFileW returns it; an empty hMapping is NULL,
    // as CreateFileMappingW does.
    pMap->hFile = INVALID_HANDLE_VALUE;
    pMap->hMapping = NULL;
    pMap->pch = NULL;
    pMap->cb = 0;
}

SNAPMAP::~SNAPMAP()
{
    SNAPCAT_Unmap(this);
}

static int SNAPCAT_Map(const std::wstring &sFile, SNAPMAP *pMap, DWORD *pdwError)
{
    LARGE_INTEGER size;
    int iResult = SNAPCAT_Open(sFile, &pMap->hFile, &size, pdwError);
    if (iResult != SNAPCAT_OK) {
        // SNAPCAT_Open may have closed the handle and left its value behind. Without this reset
        // the destructor would close it a second time.
        pMap->hFile = INVALID_HANDLE_VALUE;
        return iResult;
    }
    // Windows cannot map a file of no bytes, so an empty one is answered before the attempt.
    if (size.QuadPart == 0)
        return SNAPCAT_NOT_SNAPSHOT;
    pMap->hMapping = CreateFileMappingW(pMap->hFile, NULL, PAGE_READONLY, 0, 0, NULL);
    pMap->pch = pMap->hMapping ? (const char *)MapViewOfFile(pMap->hMapping, FILE_MAP_READ, 0, 0, 0) : NULL;
    if (!pMap->pch) {
        *pdwError = GetLastError();
        // The file, and the mapping if it was made, stay in pMap for its destructor to close.
        return *pdwError == ERROR_NOT_ENOUGH_MEMORY ? SNAPCAT_NO_MEMORY : SNAPCAT_UNREADABLE;
    }
    pMap->cb = (size_t)size.QuadPart;
    return SNAPCAT_OK;
}

// The page of these sections, in order, titled with their roots, written in
// pieces: the output's buffer stays small whatever the catalog's size.
static void SNAPCAT_WritePage(LISTOUTPUT *pOut, const std::vector<const SNAPSECTION *> &apKey,
                              const std::vector<std::string_view> &asvSection)
{
    // A section of 2.5 MiB goes out as pieces of 1, 1 and 0.5 MiB. The loop ends early once a
    // write has failed; SNAPCAT_Write checks for that when it closes the output.
    const size_t cbPiece = 1u << 20;
    std::wstring sTitle;
    for (size_t i = 0; i < apKey.size(); i++)
        sTitle += (i ? L";" : L"") + apKey[i]->sRoot;
    OUT_Write(pOut, SNAP_PageHead(sTitle));
    for (std::string_view sv : asvSection)
        for (size_t i = 0; i < sv.size() && !pOut->bFailed; i += cbPiece)
            OUT_Write(pOut, sv.data() + i, std::min(cbPiece, sv.size() - i));
    OUT_Write(pOut, SNAP_PageFoot());
}

// The same root of the same volume: its section is replaced.
static int SNAPCAT_SameRoot(const SNAPSECTION &a, const SNAPSECTION &b)
{
    // Case is ignored in the path: C:\Data and c:\data on one volume are the same root. The same
    // path under another serial, such as a second disk on the same drive letter, keeps its own
    // section.
    return a.sSerial == b.sSerial && a.sPath.size() == b.sPath.size() &&
           CompareStringOrdinal(a.sPath.data(), (int)a.sPath.size(), b.sPath.data(), (int)b.sPath.size(), TRUE) ==
               CSTR_EQUAL;
}

// One root listed alone as a snapshot into memory, its links taken from
// the catalog's folder; its section.
static int SNAPCAT_ListRoot(LISTRUN *pRun, const std::wstring &sRoot, const std::wstring &sPageDir,
                            SNAPSECTION *pSection, LISTRESULT *pResult)
{
    // The page is wanted only in memory, through psCopy, so the output handle leads to the NUL
    // device.
    HANDLE hNull = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0, NULL);
    if (hNull == INVALID_HANDLE_VALUE)
        return LIST_Fail(pResult, LIST_FAIL_OUTPUT_OPEN, GetLastError(), L"NUL");
    std::string sPage;
    // LIST_Run takes its settings from pRun, so the ones changed for this root are saved here.
    // They are put back before the status is looked at, so the caller and the next root find pRun
    // as it was, also after a failed listing.
    const std::wstring sPath = pRun->sPath, sOwnPageDir = pRun->sPageDir;
    const std::vector<std::wstring> asMorePaths = pRun->asMorePaths;
    const LISTEXTRA extra = pRun->Extra;
    HANDLE hOutput = pRun->hOutput;
    std::string *psCopy = pRun->psCopy;
    pRun->sPath = sRoot;
    pRun->asMorePaths.clear();
    pRun->hOutput = hNull;
    pRun->psCopy = &sPage;
    pRun->sPageDir = sPageDir;
    pRun->Extra.iFormat = LIST_FORMAT_SNAPSHOT;
    pRun->Extra.bAppend = 0;
    int iStatus = LIST_Run(pRun, pResult);
    CloseHandle(hNull);
    pRun->sPath = sPath;
    pRun->asMorePaths = asMorePaths;
    pRun->hOutput = hOutput;
    pRun->psCopy = psCopy;
    pRun->sPageDir = sOwnPageDir;
    pRun->Extra = extra;
    if (iStatus != LIST_LISTED)
        return iStatus;
    std::vector<SNAPSECTION> aSection;
    // One root listed alone must give exactly one section; any other number cannot be merged and
    // ends the append.
    if (SNAPCAT_Split(sPage, &aSection) != SNAPCAT_OK || aSection.size() != 1)
        return LIST_Fail(pResult, LIST_FAIL_OUT_OF_MEMORY, ERROR_NOT_ENOUGH_MEMORY, sRoot);
    *pSection = std::move(aSection[0]);
    return LIST_LISTED;
}

// The page takes the catalog's place only once it is written whole.
static int SNAPCAT_Write(const std::wstring &sFull, const std::vector<const SNAPSECTION *> &apKey,
                         const std::vector<std::string_view> &asvSection, SNAPMAP *pMap, LISTRESULT *pResult)
{
    // The new page is built in a second file, sBeside. Until the final move the old catalog stays
    // as it was, and a failure on the way deletes only the second file.
    std::wstring sTarget = FILE_LongPath(sFull), sBeside;
    LISTOUTPUT out;
    if (!OUT_OpenBeside(&out, sTarget, &sBeside))
        return LIST_Fail(pResult, LIST_FAIL_OUTPUT_OPEN, GetLastError(), sFull);
    SNAPCAT_WritePage(&out, apKey, asvSection);
    if (!OUT_Close(&out)) {
        DeleteFileW(sBeside.c_str());
        return LIST_Fail(pResult, LIST_FAIL_OUTPUT_WRITE, out.dwError, sFull);
    }
    // Not earlier, since the kept sections in asvSection were read from this mapping while the
    // page was written. From here on those views must not be used.
    SNAPCAT_Unmap(pMap);
    if (!MoveFileExW(sBeside.c_str(), sTarget.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        // Saved first, because DeleteFileW may change the last error.
        DWORD dwError = GetLastError();
        DeleteFileW(sBeside.c_str());
        return LIST_Fail(pResult, LIST_FAIL_OUTPUT_REPLACE, dwError, sFull);
    }
    return LIST_LISTED;
}

// Each root is listed before the page is written; a root listed twice
// counts once, the later listing in the earlier one's place. A section of
// the same root takes the old one's place, the others come after the old.
static int SNAPCAT_AppendAll(LISTRUN *pRun, LISTRESULT *pResult)
{
    const std::wstring sFull = FILE_FullPathName(pRun->sOutput.c_str());
    // The offset of the name within sFull is the length of the folder before it. Both pointers
    // must come from the same buffer.
    const std::wstring sPageDir = sFull.substr(0, FILE_NamePart(sFull.c_str()) - sFull.c_str());
    // hFile starts as INVALID_HANDLE_VALUE because the destructor closes whatever else it holds.
    SNAPMAP map = { .hFile = INVALID_HANDLE_VALUE, .hMapping = NULL, .pch = NULL, .cb = 0 };
    std::vector<SNAPSECTION> aOld;
    std::vector<std::string_view> asvOld;
    DWORD dwError = 0;
    int iRead = SNAPCAT_Map(sFull, &map, &dwError);
    if (iRead == SNAPCAT_OK)
        iRead = SNAPCAT_Spans(std::string_view(map.pch, map.cb), &aOld, &asvOld);
    // The old page is judged before any root is listed, so a long listing is not spent on a
    // catalog that cannot be extended. SNAPCAT_MISSING passes both tests: aOld stays empty and a
    // new catalog is made.
    if (iRead == SNAPCAT_NO_MEMORY)
        return LIST_Fail(pResult, LIST_FAIL_OUT_OF_MEMORY, dwError, sFull);
    // A file that is no snapshot page is refused, not overwritten.
    if (iRead == SNAPCAT_UNREADABLE || iRead == SNAPCAT_NOT_SNAPSHOT)
        return LIST_Fail(pResult, LIST_FAIL_OUTPUT_OPEN, iRead == SNAPCAT_NOT_SNAPSHOT ? ERROR_INVALID_DATA : dwError,
                            sFull);
    // A copy of the roots, because SNAPCAT_ListRoot clears pRun->asMorePaths while it works on one
    // of them.
    std::vector<std::wstring> asRoot{ pRun->sPath };
    asRoot.insert(asRoot.end(), pRun->asMorePaths.begin(), pRun->asMorePaths.end());
    LONGLONG llCount = 0;
    std::wstring sRoots;
    std::vector<SNAPSECTION> aNew;
    for (const std::wstring &sRoot : asRoot) {
        SNAPSECTION section;
        // One root that fails ends the whole append, with nothing written and the old catalog as
        // it was.
        if (SNAPCAT_ListRoot(pRun, sRoot, sPageDir, &section, pResult) != LIST_LISTED)
            return pResult->iStatus;
        llCount += pResult->llCount;
        sRoots += (sRoots.empty() ? L"" : L";") + pResult->sRoot;
        size_t i = 0;
        while (i < aNew.size() && !SNAPCAT_SameRoot(aNew[i], section))
            i++;
        if (i < aNew.size())
            aNew[i] = std::move(section);
        else
            aNew.push_back(std::move(section));
    }
    // These hold pointers into aOld and aNew and views into the map and the new sections' text.
    // Neither vector may change from here until the page is written.
    std::vector<const SNAPSECTION *> apKey;
    std::vector<std::string_view> asvSection;
    std::vector<char> abPlaced(aNew.size(), 0);
    // The old order is kept: old roots C, D, E with D and F newly listed give C, the new D, E, F.
    // abPlaced marks D, so the second loop adds only F.
    for (size_t i = 0; i < aOld.size(); i++) {
        size_t j = 0;
        while (j < aNew.size() && !SNAPCAT_SameRoot(aOld[i], aNew[j]))
            j++;
        if (j < aNew.size())
            abPlaced[j] = 1;
        apKey.push_back(j < aNew.size() ? &aNew[j] : &aOld[i]);
        // An old section's text comes from the mapping, since SNAPCAT_Spans leaves sText empty.
        asvSection.push_back(j < aNew.size() ? std::string_view(aNew[j].sText) : asvOld[i]);
    }
    for (size_t j = 0; j < aNew.size(); j++) {
        if (abPlaced[j])
            continue;
        apKey.push_back(&aNew[j]);
        asvSection.push_back(aNew[j].sText);
    }
    // Each LIST_Run left its own root's figures in pResult; the totals over all roots replace
    // those of the last one.
    pResult->llCount = llCount;
    pResult->sRoot = sRoots;
    pResult->sOutput = sFull;
    return SNAPCAT_Write(sFull, apKey, asvSection, &map, pResult);
}

int SNAPCAT_Append(LISTRUN *pRun, LISTRESULT *pResult)
{
    // Unwinding has already released the map by the time the handler runs.
    try {
        return SNAPCAT_AppendAll(pRun, pResult);
    } catch (const std::bad_alloc &) {
        return LIST_Fail(pResult, LIST_FAIL_OUT_OF_MEMORY, ERROR_NOT_ENOUGH_MEMORY, std::wstring());
    }
}

// "YYYY-MM-DDThh:mm:ss" of the data's seconds from 1970, counted as UTC.
static std::string SNAPCAT_Time(const ojson &j)
{
    LONGLONG ll = j.get<long long>();
    // A FILETIME counts units of 100 ns from 1601, which is 11644473600 seconds before 1970. 90061
    // seconds become 1970-01-02T01:01:01. No time zone is applied.
    ULONGLONG qw = (ULONGLONG)(ll + 11644473600LL) * 10000000;
    FILETIME ft = { .dwLowDateTime = (DWORD)qw, .dwHighDateTime = (DWORD)(qw >> 32) };
    SYSTEMTIME st;
    FileTimeToSystemTime(&ft, &st);
    char sz[32];
    wsprintfA(sz, "%04u-%02u-%02uT%02u:%02u:%02u", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
    return sz;
}

// An entry's kind bits as the JSON listing's members.
static void SNAPCAT_Notes(ojson &o, unsigned iKind, int bDirOnly)
{
    if (iKind & SNAP_KIND_UNREADABLE)
        o["unreadable"] = true;
    if (iKind & SNAP_KIND_DAMAGED)
        o["truncated"] = "damaged";
    if (iKind & SNAP_KIND_ENCRYPTED)
        o["encrypted"] = "headers";
    // From SNAP_KIND_NESTED up the value is a number, not a flag, and 0 there means none. The
    // division drops the flags below it: 3 * SNAP_KIND_NESTED plus any lower flags gives 3, hence
    // word 2.
    if (iKind >= SNAP_KIND_NESTED)
        o["not_opened"] = LIST_NestedWord((int)(iKind / SNAP_KIND_NESTED) - 1);
    // Depth and loop are reported for directories only. Comes after the damaged test, so a
    // directory with both bits ends up with "depth".
    if (bDirOnly && (iKind & SNAP_KIND_DEPTH))
        o["truncated"] = "depth";
    if (bDirOnly && (iKind & SNAP_KIND_LOOP))
        o["loop"] = true;
}

// Declared ahead because entries and their contents call each other, one level of recursion for
// each level of the tree.
static ojson SNAPCAT_Entries(const ojson &aEntry, const std::vector<std::string> &asColumn);

// An entry is an array: name, kind bits, one value for each column in asColumn's order, then its
// contents if it has any. With two columns the values are at 2 and 3 and the contents at 4. at()
// throws on a short entry, which SNAPCAT_ToJsonListing catches.
static ojson SNAPCAT_Entry(const ojson &e, const std::vector<std::string> &asColumn)
{
    ojson o = ojson::object();
    unsigned iKind = e.at(1).get<unsigned>();
    // Such an entry stands for a number of others and has its own layout, with directories at 2
    // and files at 3: 3 and 5 give "more" 8. It must return before the column values are read.
    if (iKind & SNAP_KIND_MORE) {
        unsigned long long d = e.at(2).get<unsigned long long>(), f = e.at(3).get<unsigned long long>();
        o["more"] = d + f;
        o["directories"] = d;
        o["files"] = f;
        return o;
    }
    int bDir = (iKind & SNAP_KIND_DIRECTORY) != 0;
    o["name"] = e.at(0);
    o["type"] = bDir ? "directory" : "file";
    // In the JSON listing's order of members. A total that lacks what could
    // not be read says so once, after its value: a size, the counts, a
    // folder's size on disk.
    for (const LISTCOLUMN *pColumn : COL_JsonOrder) {
        // A counts column gives two members, the second always under "files", and each is looked
        // up in asColumn by itself. Other columns take one pass.
        int bCounts = pColumn->iKind == COL_KIND_COUNTS;
        for (int iPart = 0; iPart <= bCounts; iPart++) {
            const char *pszKey = iPart ? "files" : pColumn->pszJsonKey;
            // A column the snapshot lacks, or a null value, leaves its member out.
            auto it = std::find(asColumn.begin(), asColumn.end(), pszKey);
            if (it == asColumn.end() || e.at(2 + (size_t)(it - asColumn.begin())).is_null())
                continue;
            const ojson &v = e.at(2 + (size_t)(it - asColumn.begin()));
            o[pszKey] = pColumn->iKind == COL_KIND_DATE ? ojson(SNAPCAT_Time(v)) : v;
            int bTotal = pColumn->iId == COL_SIZE || (bCounts && iPart) || (pColumn->iId == COL_ON_DISK && bDir);
            if (bTotal && (iKind & SNAP_KIND_INCOMPLETE) && !o.contains("incomplete"))
                o["incomplete"] = true;
        }
    }
    SNAPCAT_Notes(o, iKind, bDir);
    // An array after the columns is taken as contents whatever the type, so a file can have them
    // too. A directory without one still gets an empty list. The size test keeps at() from
    // throwing.
    if (e.size() > 2 + asColumn.size() && e.at(2 + asColumn.size()).is_array())
        o["contents"] = SNAPCAT_Entries(e.at(2 + asColumn.size()), asColumn);
    else if (bDir)
        o["contents"] = ojson::array();
    return o;
}

static ojson SNAPCAT_Entries(const ojson &aEntry, const std::vector<std::string> &asColumn)
{
    ojson a = ojson::array();
    for (const ojson &e : aEntry)
        a.push_back(SNAPCAT_Entry(e, asColumn));
    return a;
}

// Parses the section's whole data block. Bad JSON or a missing required member throws and gives 0;
// psJson is assigned last, so it then keeps its former text.
int SNAPCAT_ToJsonListing(const SNAPSECTION &section, std::string *psJson)
{
    size_t iStart, iEnd;
    if (!SNAPCAT_Data(section.sText, &iStart, &iEnd))
        return 0;
    try {
        ojson d = ojson::parse(section.sText.begin() + (std::ptrdiff_t)iStart,
                               section.sText.begin() + (std::ptrdiff_t)iEnd);
        std::vector<std::string> asColumn = d.at("columns").get<std::vector<std::string>>();
        // The ordered JSON type writes members as they are inserted, so the order of these
        // assignments is the order in the output.
        ojson root = ojson::object();
        root["listing"] = d.at("listing");
        root["name"] = d["listing"].at("root");
        root["type"] = "directory";
        root["contents"] = SNAPCAT_Entries(d.at("tree"), asColumn);
        if (d.contains("size"))
            root["size"] = d["size"];
        unsigned iKind = d.value("kind", 0u);
        if (iKind & SNAP_KIND_INCOMPLETE)
            root["incomplete"] = true;
        // The root is a directory, so the depth and loop notes apply to it.
        SNAPCAT_Notes(root, iKind, 1);
        // With a summary the result is an array of the root and a report; without one it is the
        // root object alone.
        if (d.contains("summary")) {
            ojson report = { { "type", "report" } };
            for (const char *psz : { "directories", "files", "size" })
                report[psz] = d["summary"].at(psz);
            *psJson = ojson::array({ root, report }).dump();
        } else {
            *psJson = root.dump();
        }
        return 1;
    } catch (const nlohmann::json::exception &) {
        return 0;
    }
}
