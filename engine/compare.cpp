#include "engine/compare.h"
#include "engine/arclist.h"
#include "engine/file.h"
#include "engine/list_record.h"
#include "engine/text.h"
#include "archive/arcreg.h"
#include <nlohmann/json.hpp>
#include <algorithm>
#include <new>
#include <unordered_map>

#define CMP_TEXT_BLOCK (1 << 20)

// A text kept among the listing's texts, for as long as the listing: its
// two parts (a path's folder and name) joined there.
static std::string_view CMP_Keep(CMPTEXTS *pTexts, std::string_view sv, std::string_view svMore = std::string_view())
{
    size_t cbText = sv.size() + svMore.size();
    if (!cbText)
        return std::string_view();
    if (cbText > pTexts->cbFree) {
        size_t cb = std::max(cbText, (size_t)CMP_TEXT_BLOCK);
        pTexts->aBlock.emplace_back(new char[cb]);
        pTexts->pFree = pTexts->aBlock.back().get();
        pTexts->cbFree = cb;
    }
    char *p = pTexts->pFree;
    memcpy(p, sv.data(), sv.size());
    memcpy(p + sv.size(), svMore.data(), svMore.size());
    pTexts->pFree += cbText;
    pTexts->cbFree -= cbText;
    return std::string_view(p, cbText);
}

static UINT CMP_Hash(std::string_view sPath)
{
    return (UINT)std::hash<std::string_view>()(sPath);
}

// A path's first slot, asked of memory ahead of its search: the table is far
// larger than the caches, and a search waiting for its slot costs more than
// the rest of reading an entry. (The 32-bit build's baseline has no prefetch
// instruction; every processor Windows still runs on has SSE's.)
__attribute__((target("sse"))) static UINT CMP_HashAhead(const CMPLISTING *pListing, std::string_view sPath)
{
    UINT uHash = CMP_Hash(sPath);
    if (!pListing->aSlot.empty())
        __builtin_prefetch(&pListing->aSlot[uHash & (pListing->aSlot.size() - 1)]);
    return uHash;
}

// The slot of a path of that hash in the listing's table: where it is, or
// the free slot where it would go.
static size_t CMP_Slot(const CMPLISTING *pListing, std::string_view sPath, UINT uHash)
{
    size_t cMask = pListing->aSlot.size() - 1;
    for (size_t i = uHash & cMask;; i = (i + 1) & cMask) {
        const CMPSLOT &slot = pListing->aSlot[i];
        if (!slot.uEntry || (slot.uHash == uHash && pListing->aEntry[slot.uEntry - 1].sPath == sPath))
            return i;
    }
}

// Kept at most half full, so that a search ends soon; a larger table takes
// the slots as they are, by their hashes.
static void CMP_AddToIndex(CMPLISTING *pListing, size_t iEntry, UINT uHash, size_t iSlot)
{
    pListing->aSlot[iSlot] = CMPSLOT{ .uHash = uHash, .uEntry = (UINT)(iEntry + 1) };
    if (pListing->aEntry.size() * 2 <= pListing->aSlot.size())
        return;
    std::vector<CMPSLOT> aOld(pListing->aSlot.size() * 2, CMPSLOT{ .uHash = 0, .uEntry = 0 });
    aOld.swap(pListing->aSlot);
    size_t cMask = pListing->aSlot.size() - 1;
    for (const CMPSLOT &slot : aOld) {
        if (!slot.uEntry)
            continue;
        size_t i = slot.uHash & cMask;
        while (pListing->aSlot[i].uEntry)
            i = (i + 1) & cMask;
        pListing->aSlot[i] = slot;
    }
}

#define CMP_WINDOW (1 << 20)

// The bytes of a stored listing, read in blocks as the parser asks for them,
// so that a large listing is never held whole; the offset says where
// reading stopped.
typedef struct CMPSOURCE {
    HANDLE            hFile;
    std::vector<char> ab;
    const char       *pAt;      // the next byte in ab
    const char       *pEnd;     // the end of what ab holds
    ULONGLONG         qwBase;   // the offset of ab[0]
    DWORD             dwError;  // a read that failed
} CMPSOURCE;

static void CMP_Fill(CMPSOURCE *pSrc)
{
    if (pSrc->pAt < pSrc->pEnd || pSrc->dwError || pSrc->hFile == INVALID_HANDLE_VALUE)
        return;
    pSrc->qwBase += (size_t)(pSrc->pEnd - pSrc->ab.data());
    DWORD cbRead = 0;
    if (!ReadFile(pSrc->hFile, pSrc->ab.data(), (DWORD)pSrc->ab.size(), &cbRead, NULL))
        pSrc->dwError = GetLastError();
    pSrc->pAt = pSrc->ab.data();
    pSrc->pEnd = pSrc->pAt + cbRead;
}

static ULONGLONG CMP_Offset(const CMPSOURCE *pSrc)
{
    return pSrc->qwBase + (size_t)(pSrc->pAt - pSrc->ab.data());
}

// The parser's input: a byte of the window, in line, and the next block read
// only at the end of one. An iterator pair costs the parser two end checks and
// a step through the source for every byte.
struct CMPINPUT {
    using char_type = char;
    CMPSOURCE *pSrc;
    std::char_traits<char>::int_type get_character()
    {
        if (pSrc->pAt == pSrc->pEnd) {
            CMP_Fill(pSrc);
            if (pSrc->pAt == pSrc->pEnd)
                return std::char_traits<char>::eof();
        }
        return std::char_traits<char>::to_int_type(*pSrc->pAt++);
    }
};

using json = nlohmann::json;

// What the reader is inside of.
enum { CMP_IN_OUTER, CMP_IN_TOP, CMP_IN_RECORD, CMP_IN_COLUMNS, CMP_IN_GROUP, CMP_IN_ARCHIVES, CMP_IN_CONTENTS, CMP_IN_ENTRY,
       CMP_IN_SKIP };

// The keys of an entry's members, told apart once when the key is read.
enum { CMP_KEY_OTHER, CMP_KEY_NAME, CMP_KEY_TYPE, CMP_KEY_SIZE, CMP_KEY_TIME, CMP_KEY_HASH, CMP_KEY_COMMENT, CMP_KEY_VERSION,
       CMP_KEY_CONTENTS, CMP_KEY_CUT };

static int CMP_EntryKey(std::string_view s)
{
    static const struct { std::string_view sName; int iKey; } aKey[] = {
        { "name", CMP_KEY_NAME },       { "type", CMP_KEY_TYPE },         { "size", CMP_KEY_SIZE },
        { "time", CMP_KEY_TIME },       { "hash", CMP_KEY_HASH },         { "version", CMP_KEY_VERSION },
        { "comment", CMP_KEY_COMMENT },
        { "contents", CMP_KEY_CONTENTS }, { "unreadable", CMP_KEY_CUT }, { "truncated", CMP_KEY_CUT },
        { "loop", CMP_KEY_CUT },
    };
    for (const auto &k : aKey) {
        if (k.sName == s)
            return k.iKey;
    }
    return CMP_KEY_OTHER;
}

typedef struct CMPFRAME {
    int         iIn;        // CMP_IN_*
    int         iGroup;     // CMP_IN_GROUP: LREC_OPTION or LREC_FILTER
    std::string sPrefix;    // CMP_IN_CONTENTS: the path its entries' names follow
    CMPENTRY    Entry;      // CMP_IN_ENTRY: the entry as read so far
    int         bName, bType, bStored;
    UINT        uHash;      // of the entry's path, once named
    size_t      iStored;    // its place in the listing once stored
} CMPFRAME;

// The reader of a listing's parse events: the first record, and the entries
// flattened to their paths.
class CMPSAX : public nlohmann::json_sax<json> {
public:
    CMPLISTING   *pListing;
    CMPSOURCE    *pSrc;
    CMPREADERROR *pError;
    std::vector<CMPFRAME> aFrame;
    std::string  sKey;          // the last key outside entries
    int          iKey = CMP_KEY_OTHER;  // the last key in an entry
    int          bAnyKey = 0;   // the top object's first key was read
    int          bTopSeen = 0;  // the root object has begun (the first object of an outer array)
    int          bRecord = 0, bProgram = 0, bRoot = 0, bContents = 0;
    LRECVALUE    Archives;

    bool Fail(int iError, const std::string &sWhat)
    {
        pError->iError = iError;
        pError->cbAt = (size_t)CMP_Offset(pSrc);
        pError->sWhat = sWhat;
        return false;
    }
    CMPFRAME *Top() { return aFrame.empty() ? NULL : &aFrame.back(); }
    void Push(int iIn)
    {
        aFrame.emplace_back();
        aFrame.back().iIn = iIn;
        aFrame.back().iGroup = 0;
        aFrame.back().bName = aFrame.back().bType = aFrame.back().bStored = 0;
        aFrame.back().iStored = 0;
        aFrame.back().uHash = 0;
        aFrame.back().Entry = CMPENTRY{ .sPath = std::string_view(), .sTime = std::string_view(),
                                        .sHash = std::string_view(), .sComment = std::string_view(), .qwSize = 0, .bSize = 0, .bDir = 0, .bHolds = 0,
                                        .bCut = 0 };
    }
    CMPENTRY *Entry(CMPFRAME *p) { return p->bStored ? &pListing->aEntry[p->iStored] : &p->Entry; }

    // An entry goes into the listing once its name and type are known; one
    // listed twice (two patterns matching one file) is kept once.
    bool Store(CMPFRAME *p)
    {
        if (p->bStored)
            return true;
        if (!p->bName || !p->bType)
            return Fail(CMP_READ_FOREIGN, "an entry without a name or a type");
        UINT uHash = p->uHash;
        size_t iSlot = CMP_Slot(pListing, p->Entry.sPath, uHash);
        if (pListing->aSlot[iSlot].uEntry) {
            p->bStored = 0;
            return true;
        }
        pListing->aEntry.push_back(p->Entry);
        p->iStored = pListing->aEntry.size() - 1;
        p->bStored = 1;
        CMP_AddToIndex(pListing, p->iStored, uHash, iSlot);
        return true;
    }

    bool Value(const json &v)
    {
        CMPFRAME *p = Top();
        if (!p)
            return Fail(CMP_READ_FOREIGN, "not an object");
        switch (p->iIn) {
        case CMP_IN_SKIP:
            return true;
        case CMP_IN_TOP:
            if (sKey == "name" && v.is_string()) {
                pListing->sRoot = TEXT_FromUtf8(v.get_ref<const std::string &>().c_str());
                bRoot = 1;
            } else if (sKey == "type" && v != "directory") {
                return Fail(CMP_READ_FOREIGN, "the root is not a directory");
            }
            return true;
        case CMP_IN_RECORD:
            return RecordValue(v);
        case CMP_IN_COLUMNS:
            if (!v.is_string())
                return Fail(CMP_READ_FOREIGN, "a column that is not a name");
            Apply(LREC_COLUMN, v.get<std::string>(), LRECVALUE{ .iKind = LREC_BOOL, .iNumber = 1, .bNull = 0,
                                                                .sWord = "", .sText = L"", .aWords = {} });
            return true;
        case CMP_IN_ARCHIVES:
            if (v.is_string())
                Archives.aWords.push_back(v.get<std::string>());
            return true;
        case CMP_IN_GROUP:
            return GroupValue(p->iGroup, v);
        case CMP_IN_ENTRY:
            return EntryOther(p);
        default:
            return Fail(CMP_READ_FOREIGN, "a value where entries were expected");
        }
    }

    void Apply(int iGroup, const std::string &sName, const LRECVALUE &value)
    {
        if (!LREC_Apply(iGroup, sName, value, &pListing->Options, &pListing->Extra))
            pListing->aUnknown.push_back(sName);
    }

    bool GroupValue(int iGroup, const json &v)
    {
        LRECVALUE value = { .iKind = LREC_BOOL, .iNumber = 0, .bNull = 0, .sWord = "", .sText = L"", .aWords = {} };
        if (v.is_boolean()) {
            value.iNumber = v.get<bool>();
        } else if (v.is_number_unsigned()) {
            value.iKind = LREC_NUMBER;
            value.iNumber = v.get<ULONGLONG>() > 0x7FFFFFFF ? -1 : (int)v.get<ULONGLONG>();
        } else if (v.is_null()) {
            value.iKind = LREC_TEXT;
            value.bNull = 1;
        } else if (v.is_string()) {
            // A word of a choice, else a text.
            value.iKind = LREC_WORD;
            value.sWord = v.get<std::string>();
            if (LREC_Apply(iGroup, sKey, value, &pListing->Options, &pListing->Extra))
                return true;
            value.iKind = LREC_TEXT;
            value.sText = TEXT_FromUtf8(value.sWord.c_str());
        } else {
            pListing->aUnknown.push_back(sKey);
            return true;
        }
        Apply(iGroup, sKey, value);
        return true;
    }

    bool RecordValue(const json &v)
    {
        if (sKey == "program") {
            if (v != "KESRAN")
                return Fail(CMP_READ_FOREIGN, "a listing of another program");
            bProgram = 1;
        } else if (sKey == "version") {
            if (!v.is_number_unsigned() || v.get<ULONGLONG>() == 0)
                return Fail(CMP_READ_FOREIGN, "a version that is not a number");
            if (v.get<ULONGLONG>() > LREC_VERSION)
                return Fail(CMP_READ_VERSION, "format version " + std::to_string(v.get<ULONGLONG>()) +
                                                  ", later than this program reads (" +
                                                  std::to_string(LREC_VERSION) + ")");
            pListing->iVersion = (int)v.get<ULONGLONG>();
        } else if (sKey == "path" && v.is_string()) {
            pListing->sPath = TEXT_FromUtf8(v.get_ref<const std::string &>().c_str());
        } else if (sKey == "made" && v.is_string()) {
            pListing->sMade = v.get<std::string>();
        }
        return true;
    }

    // The texts and numbers of entries come here straight from the parser,
    // with no value made for them: they are nearly all of a listing.
    bool EntryString(CMPFRAME *p, const std::string &sValue)
    {
        CMPENTRY *pEntry = Entry(p);
        if (iKey == CMP_KEY_NAME) {
            if (p->bStored)
                return Fail(CMP_READ_FOREIGN, "an entry named twice");
            pEntry->sPath = CMP_Keep(&pListing->Texts, aFrame[aFrame.size() - 2].sPrefix, sValue);
            p->uHash = CMP_HashAhead(pListing, pEntry->sPath);
            p->bName = 1;
        } else if (iKey == CMP_KEY_TYPE) {
            if (sValue != "file" && sValue != "directory")
                return Fail(CMP_READ_FOREIGN, "an entry of an unknown type");
            pEntry->bDir = sValue == "directory";
            p->bType = 1;
        } else if (iKey == CMP_KEY_TIME) {
            pEntry->sTime = CMP_Keep(&pListing->Texts, sValue);
            (pEntry->bDir ? pListing->bDirTimes : pListing->bFileTimes) = 1;
        } else if (iKey == CMP_KEY_HASH) {
            pEntry->sHash = CMP_Keep(&pListing->Texts, sValue);
            pListing->bHashes = 1;
        } else if (iKey == CMP_KEY_COMMENT) {
            pEntry->sComment = CMP_Keep(&pListing->Texts, sValue);
        } else if (iKey == CMP_KEY_VERSION) {
            pListing->bVersions = 1;
        }
        return true;
    }

    bool EntryNumber(CMPFRAME *p, ULONGLONG qw)
    {
        if (iKey == CMP_KEY_SIZE) {
            CMPENTRY *pEntry = Entry(p);
            pEntry->qwSize = qw;
            pEntry->bSize = 1;
            pListing->bSizes |= !pEntry->bDir;
            return true;
        }
        return EntryOther(p);
    }

    // Any other value: a flag that what is below the entry is not all there.
    bool EntryOther(CMPFRAME *p)
    {
        if (iKey == CMP_KEY_NAME)
            return Fail(CMP_READ_FOREIGN, "an entry's name that is not a text");
        if (iKey == CMP_KEY_TYPE)
            return Fail(CMP_READ_FOREIGN, "an entry of an unknown type");
        if (iKey == CMP_KEY_VERSION)
            pListing->bVersions = 1;
        else if (iKey == CMP_KEY_CUT)
            Entry(p)->bCut = 1;
        return true;
    }

    bool null() override { return Value(json()); }
    bool boolean(bool b) override { return Value(json(b)); }
    bool number_integer(number_integer_t i) override { return Value(json(i)); }
    bool number_unsigned(number_unsigned_t u) override
    {
        CMPFRAME *p = Top();
        return p && p->iIn == CMP_IN_ENTRY ? EntryNumber(p, u) : Value(json(u));
    }
    bool number_float(number_float_t f, const string_t &) override { return Value(json(f)); }
    bool string(string_t &s) override
    {
        CMPFRAME *p = Top();
        if (p && p->iIn == CMP_IN_SKIP)
            return true;
        return p && p->iIn == CMP_IN_ENTRY ? EntryString(p, s) : Value(json(s));
    }
    bool binary(binary_t &) override { return Fail(CMP_READ_FOREIGN, "binary data"); }

    bool key(string_t &s) override
    {
        CMPFRAME *p = Top();
        if (p && p->iIn == CMP_IN_ENTRY) {
            iKey = CMP_EntryKey(s);
            return true;
        }
        sKey = s;
        if (p && p->iIn == CMP_IN_TOP && !bAnyKey) {
            bAnyKey = 1;
            if (s != "listing" && s != "name")
                return Fail(CMP_READ_FOREIGN, "the first member is neither \"listing\" nor \"name\"");
        }
        return true;
    }

    bool start_object(std::size_t) override
    {
        CMPFRAME *p = Top();
        if (!p || (p->iIn == CMP_IN_OUTER && !bTopSeen)) {
            bTopSeen = 1;
            Push(CMP_IN_TOP);
        } else if (p->iIn == CMP_IN_SKIP || p->iIn == CMP_IN_OUTER) {
            Push(CMP_IN_SKIP);
        } else if (p->iIn == CMP_IN_TOP && sKey == "listing") {
            bRecord = 1;
            LREC_ClearColumns(&pListing->Options);
            Push(CMP_IN_RECORD);
        } else if (p->iIn == CMP_IN_RECORD && (sKey == "options" || sKey == "filters")) {
            Push(CMP_IN_GROUP);
            Top()->iGroup = sKey == "options" ? LREC_OPTION : LREC_FILTER;
        } else if (p->iIn == CMP_IN_CONTENTS) {
            Push(CMP_IN_ENTRY);
        } else if (p->iIn == CMP_IN_GROUP) {
            pListing->aUnknown.push_back(sKey);
            Push(CMP_IN_SKIP);
        } else if (p->iIn == CMP_IN_RECORD || p->iIn == CMP_IN_ENTRY || p->iIn == CMP_IN_TOP) {
            Push(CMP_IN_SKIP);
        } else {
            return Fail(CMP_READ_FOREIGN, "an object where none belongs");
        }
        return true;
    }

    bool end_object() override
    {
        CMPFRAME *p = Top();
        if (p->iIn == CMP_IN_ENTRY && !Store(p))
            return false;
        if (p->iIn == CMP_IN_RECORD && !bProgram)
            return Fail(CMP_READ_FOREIGN, "a first record that names no program");
        if (p->iIn == CMP_IN_TOP && (!bRoot || !bContents))
            return Fail(CMP_READ_FOREIGN, "no root name or contents");
        aFrame.pop_back();
        return true;
    }

    bool start_array(std::size_t) override
    {
        CMPFRAME *p = Top();
        // A listing with its summary is an array: the root object, then the report.
        if (!p) {
            Push(CMP_IN_OUTER);
            return true;
        }
        if (p->iIn == CMP_IN_OUTER)
            return Fail(CMP_READ_FOREIGN, "an array, not an object");
        if (p->iIn == CMP_IN_TOP && sKey == "contents") {
            bContents = 1;
            Push(CMP_IN_CONTENTS);
        } else if (p->iIn == CMP_IN_ENTRY && iKey == CMP_KEY_CONTENTS) {
            if (!Store(p))
                return false;
            CMPENTRY *pEntry = Entry(p);
            pEntry->bHolds = !pEntry->bDir;
            std::string sPrefix = std::string(pEntry->sPath) + "\\";
            Push(CMP_IN_CONTENTS);
            Top()->sPrefix = std::move(sPrefix);
        } else if (p->iIn == CMP_IN_RECORD && sKey == "columns") {
            Push(CMP_IN_COLUMNS);
        } else if (p->iIn == CMP_IN_GROUP && sKey == "archives") {
            Archives = LRECVALUE{ .iKind = LREC_ARCHIVES, .iNumber = 0, .bNull = 0, .sWord = "", .sText = L"",
                                  .aWords = {} };
            Push(CMP_IN_ARCHIVES);
        } else {
            Push(CMP_IN_SKIP);
        }
        return true;
    }

    bool end_array() override
    {
        if (Top()->iIn == CMP_IN_ARCHIVES)
            Apply(LREC_OPTION, "archives", Archives);
        aFrame.pop_back();
        return true;
    }

    bool parse_error(std::size_t position, const std::string &, const nlohmann::detail::exception &ex) override
    {
        int bEnd = pSrc->pAt == pSrc->pEnd && !pSrc->dwError;
        pError->iError = bEnd ? CMP_READ_TRUNCATED : CMP_READ_SYNTAX;
        pError->cbAt = position > 0 ? position - 1 : 0;
        pError->sWhat = ex.what();
        return false;
    }
};

// A listing without the first record shows what made it in its entries.
static void CMP_InferOptions(CMPLISTING *pListing)
{
    LISTOPTIONS *pOptions = &pListing->Options;
    pOptions->FileSize = pListing->bSizes;
    pOptions->FileInfo = pListing->bFileTimes;
    pOptions->DirInfo = pListing->bDirTimes;
    pOptions->VerInfo = pListing->bVersions;
    int iAll = (1 << ARCREG_TypeCount) - 1;
    for (const CMPENTRY &e : pListing->aEntry) {
        if (e.bHolds) {
            int iType = LIST_ArcTypeIn(iAll, TEXT_FromUtf8(e.sPath.data(), (int)e.sPath.size()));
            if (iType)
                pOptions->ArchiveMask |= ARCREG_Bit(ARCREG_Type(iType));
        }
        if (e.bDir && e.bSize)
            pListing->Extra.bTotals = 1;
    }
}

static void CMP_ClearListing(CMPLISTING *pListing)
{
    pListing->iVersion = 0;
    pListing->sRoot.clear();
    pListing->sPath.clear();
    pListing->sMade.clear();
    pListing->Options = LIST_DEFAULT_OPTIONS;
    pListing->Options.ArchiveMask = 0;
    LREC_ClearColumns(&pListing->Options);
    pListing->Extra = LIST_DefaultExtra();
    pListing->aUnknown.clear();
    pListing->aSlot.assign(1024, CMPSLOT{ .uHash = 0, .uEntry = 0 });
    pListing->aEntry.clear();
    pListing->Texts.aBlock.clear();
    pListing->Texts.pFree = NULL;
    pListing->Texts.cbFree = 0;
    pListing->bSizes = pListing->bDirTimes = pListing->bFileTimes = pListing->bHashes = pListing->bVersions = 0;
}

int CMP_ReadListing(const std::wstring &sFile, CMPLISTING *pListing, CMPREADERROR *pError)
{
    *pError = CMPREADERROR{ .iError = CMP_READ_OK, .dwError = 0, .cbAt = 0, .sWhat = "" };
    CMP_ClearListing(pListing);
    HANDLE hFile = CreateFileW(FILE_LongPath(FILE_FullPathName(sFile.c_str())).c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                               NULL);
    if (hFile == INVALID_HANDLE_VALUE) {
        pError->iError = CMP_READ_OPEN;
        pError->dwError = GetLastError();
        return 0;
    }
    int bRead = 0;
    try {
        CMPSOURCE src = { .hFile = hFile, .ab = std::vector<char>(CMP_WINDOW), .pAt = NULL, .pEnd = NULL, .qwBase = 0,
                          .dwError = 0 };
        src.pAt = src.pEnd = src.ab.data();
        CMP_Fill(&src);
        CMPSAX sax;
        sax.pListing = pListing;
        sax.pSrc = &src;
        sax.pError = pError;
        bRead = nlohmann::detail::parser<json, CMPINPUT>(CMPINPUT{ &src }).sax_parse(&sax);
        if (src.dwError) {
            pError->iError = CMP_READ_OPEN;
            pError->dwError = src.dwError;
            bRead = 0;
        }
    } catch (const std::bad_alloc &) {
        pError->iError = CMP_READ_OUT_OF_MEMORY;
        bRead = 0;
    }
    CloseHandle(hFile);
    if (!bRead) {
        if (pError->iError == CMP_READ_OK)
            pError->iError = CMP_READ_SYNTAX;
        CMP_ClearListing(pListing);
        return 0;
    }
    if (pListing->iVersion == 0)
        CMP_InferOptions(pListing);
    return 1;
}

static int CMP_IsFullPath(const std::wstring &s)
{
    int bDrive = s.size() >= 3 && iswalpha(s[0]) && s[1] == L':' && (s[2] == L'\\' || s[2] == L'/');
    int bShare = s.size() >= 3 && (s[0] == L'\\' || s[0] == L'/') && (s[1] == L'\\' || s[1] == L'/');
    return bDrive || bShare;
}

// One spelling of a full path: resolved, without a closing backslash but a drive's.
static std::wstring CMP_Canonical(const std::wstring &s)
{
    std::wstring sFull = FILE_FullPathName(s.c_str());
    while (sFull.size() > 3 && (sFull.back() == L'\\' || sFull.back() == L'/'))
        sFull.pop_back();
    return sFull;
}

std::wstring CMP_RootPath(const CMPLISTING *pListing)
{
    if (!pListing->sPath.empty())
        return pListing->sPath;
    return CMP_IsFullPath(pListing->sRoot) ? pListing->sRoot : std::wstring();
}

int CMP_SameRoot(const CMPLISTING *pOld, const CMPLISTING *pNew)
{
    std::wstring sOld = CMP_RootPath(pOld), sNew = CMP_RootPath(pNew);
    return sOld.empty() || sNew.empty() || lstrcmpiW(CMP_Canonical(sOld).c_str(), CMP_Canonical(sNew).c_str()) == 0;
}

typedef struct CMPREADJOB {
    const std::wstring *psFile;
    CMPLISTING         *pListing;
    CMPREADERROR       *pError;
    int                 bRead;
} CMPREADJOB;

static DWORD WINAPI CMP_ReadProc(void *pParam)
{
    CMPREADJOB *pJob = (CMPREADJOB *)pParam;
    pJob->bRead = CMP_ReadListing(*pJob->psFile, pJob->pListing, pJob->pError);
    return 0;
}

int CMP_ReadListings(const std::wstring &sOldFile, const std::wstring &sNewFile, CMPLISTING *pOld, CMPLISTING *pNew,
                     CMPREADERROR *pOldError, CMPREADERROR *pNewError)
{
    CMPREADJOB job = { .psFile = &sNewFile, .pListing = pNew, .pError = pNewError, .bRead = 0 };
    DWORD dwThreadId;
    HANDLE hThread = CreateThread(NULL, 0, CMP_ReadProc, &job, 0, &dwThreadId);
    if (!hThread)
        CMP_ReadProc(&job);
    int bOld = CMP_ReadListing(sOldFile, pOld, pOldError);
    if (hThread) {
        WaitForSingleObject(hThread, INFINITE);
        CloseHandle(hThread);
    }
    return bOld && job.bRead;
}

// Path order, level by level: an entry's own entries come right after it.
static bool CMP_PathLess(std::string_view a, std::string_view b)
{
    size_t cb = std::min(a.size(), b.size());
    for (size_t i = 0; i < cb; i++) {
        if (a[i] == b[i])
            continue;
        unsigned ua = a[i] == '\\' ? 0 : (unsigned char)a[i] + 1u, ub = b[i] == '\\' ? 0 : (unsigned char)b[i] + 1u;
        return ua < ub;
    }
    return a.size() < b.size();
}

std::string_view CMP_Path(const CMPDIFF *pDiff)
{
    return pDiff->pNew ? pDiff->pNew->sPath : pDiff->pOld->sPath;
}

// The index + 1 of the entry of that path; 0 when the listing has none.
static UINT CMP_EntryNumber(const CMPLISTING *pListing, std::string_view sPath, UINT uHash)
{
    if (pListing->aSlot.empty())
        return 0;
    return pListing->aSlot[CMP_Slot(pListing, sPath, uHash)].uEntry;
}

static const CMPENTRY *CMP_Find(const CMPLISTING *pListing, std::string_view sPath)
{
    UINT u = CMP_EntryNumber(pListing, sPath, CMP_Hash(sPath));
    return u ? &pListing->aEntry[u - 1] : NULL;
}

// 1 when an entry that only pThis holds is below something that the other
// listing does not hold whole: an archive it lists without contents, or a
// folder that either could not read all of. Such an entry is not compared.
static int CMP_NotHeldByOther(const CMPENTRY *pEntry, const CMPLISTING *pThis, const CMPLISTING *pOther)
{
    std::string_view sPath(pEntry->sPath);
    for (size_t i = sPath.rfind('\\'); i != std::string_view::npos && i > 0; i = sPath.rfind('\\', i - 1)) {
        std::string_view sAbove = sPath.substr(0, i);
        const CMPENTRY *pOther_ = CMP_Find(pOther, sAbove);
        if (!pOther_)
            continue;
        const CMPENTRY *pThis_ = CMP_Find(pThis, sAbove);
        if (pThis_ && (pThis_->bCut || pOther_->bCut))
            return 1;
        return pThis_ && pThis_->bHolds && !pOther_->bDir && !pOther_->bHolds;
    }
    return 0;
}

// What makes two files alike enough to be one file moved: the same hash, or
// without hashes the same name, size and last write (what both listings hold).
static std::string CMP_MoveKey(const CMPENTRY *pEntry, const CMPRESULT *pResult)
{
    if (pResult->bHashes && !pEntry->sHash.empty())
        return "#" + std::string(pEntry->sHash);
    if (!pResult->bSizes && !pResult->bTimes)
        return std::string();
    size_t iName = pEntry->sPath.rfind('\\');
    std::string sKey(pEntry->sPath.substr(iName == std::string_view::npos ? 0 : iName + 1));
    sKey += '\0';
    if (pResult->bSizes && pEntry->bSize)
        sKey += std::to_string(pEntry->qwSize);
    sKey += '\0';
    if (pResult->bTimes)
        sKey += std::string(pEntry->sTime);
    return sKey;
}

// The end of the block of entries below aEntry[i] (a folder): the listing
// writes a folder's entries right after it, so they follow it in aEntry too.
static size_t CMP_BelowEnd(const std::vector<const CMPENTRY *> &aEntry, size_t i)
{
    std::string_view sDir = aEntry[i]->sPath;
    size_t iEnd = i + 1;
    while (iEnd < aEntry.size() && aEntry[iEnd]->sPath.size() > sDir.size() &&
           aEntry[iEnd]->sPath[sDir.size()] == '\\' && aEntry[iEnd]->sPath.compare(0, sDir.size(), sDir) == 0)
        iEnd++;
    return iEnd;
}

// What a folder holds, for telling a folder moved whole: each entry below it
// by its path below the folder, its type and, for a file, what makes two
// files alike; empty when a file has nothing to be told alike by.
static std::string CMP_FolderKey(const std::vector<const CMPENTRY *> &aEntry, size_t i, size_t iEnd,
                                 const CMPRESULT *pResult)
{
    const size_t cchDir = aEntry[i]->sPath.size() + 1;
    std::vector<std::string> aItem;
    for (size_t j = i + 1; j < iEnd; j++) {
        std::string sItem(aEntry[j]->sPath.substr(cchDir));
        sItem += '\0';
        if (aEntry[j]->bDir) {
            sItem += '\\';
        } else {
            std::string sKey = CMP_MoveKey(aEntry[j], pResult);
            if (sKey.empty())
                return std::string();
            sItem += sKey;
        }
        aItem.push_back(std::move(sItem));
    }
    std::sort(aItem.begin(), aItem.end());
    std::string sKey;
    for (const std::string &sItem : aItem) {
        sKey += sItem;
        sKey += '\1';
    }
    return sKey;
}

// A removed folder and an added one that hold the same entries (at the same
// paths below them, of the same types, the files alike) are one folder moved
// or renamed whole: one move, and nothing below either is told. A folder
// that holds nothing is never taken for moved. The outer folders come first
// in listing order, so a folder moved whole inside one moved whole is not
// told apart from it.
static void CMP_FolderMoves(const std::vector<const CMPENTRY *> &aRemoved, const std::vector<const CMPENTRY *> &aAdded,
                            std::vector<char> *pabGone, std::vector<char> *pabTaken, CMPRESULT *pResult)
{
    std::unordered_map<std::string, std::vector<size_t>> Alike;
    for (size_t i = 0; i < aAdded.size(); i++) {
        if (!aAdded[i]->bDir)
            continue;
        size_t iEnd = CMP_BelowEnd(aAdded, i);
        std::string sKey = iEnd > i + 1 ? CMP_FolderKey(aAdded, i, iEnd, pResult) : std::string();
        if (!sKey.empty())
            Alike[sKey].push_back(i);
    }
    if (Alike.empty())
        return;
    for (size_t i = 0; i < aRemoved.size(); i++) {
        if (!aRemoved[i]->bDir || (*pabGone)[i])
            continue;
        size_t iEnd = CMP_BelowEnd(aRemoved, i);
        auto it = iEnd > i + 1 ? Alike.find(CMP_FolderKey(aRemoved, i, iEnd, pResult)) : Alike.end();
        if (it == Alike.end())
            continue;
        for (size_t iAdded : it->second) {
            if ((*pabTaken)[iAdded])
                continue;
            pResult->aDiff.push_back(CMPDIFF{ .iKind = CMP_MOVED, .fDiff = 0, .pOld = aRemoved[i], .pNew = aAdded[iAdded] });
            std::fill(pabGone->begin() + i, pabGone->begin() + iEnd, 1);
            std::fill(pabTaken->begin() + iAdded, pabTaken->begin() + CMP_BelowEnd(aAdded, iAdded), 1);
            break;
        }
    }
}

static int CMP_Differences(const CMPENTRY *pOld, const CMPENTRY *pNew, const CMPRESULT *pResult)
{
    if (pOld->bDir != pNew->bDir)
        return CMP_DIFF_TYPE;
    // A listing that holds the column leaves an empty comment out.
    int fDiff = pResult->bComments && pOld->sComment != pNew->sComment ? CMP_DIFF_COMMENT : 0;
    // A folder's date and total follow from what is inside it.
    if (pOld->bDir)
        return fDiff;
    if (pResult->bSizes && pOld->bSize && pNew->bSize && pOld->qwSize != pNew->qwSize)
        fDiff |= CMP_DIFF_SIZE;
    if (pResult->bTimes && !pOld->sTime.empty() && !pNew->sTime.empty() && pOld->sTime != pNew->sTime)
        fDiff |= CMP_DIFF_TIME;
    if (pResult->bHashes && !pOld->sHash.empty() && !pNew->sHash.empty() && pOld->sHash != pNew->sHash)
        fDiff |= CMP_DIFF_HASH;
    return fDiff;
}

// Whether the listing's record names the comment column.
static int CMP_HoldsComments(const CMPLISTING *pListing)
{
    return pListing->Extra.bComments || pListing->Extra.szCommentsFile[0];
}

static void CMP_LeftOut(const CMPLISTING *pOld, const CMPLISTING *pNew, CMPRESULT *pResult)
{
    const struct { int bOld, bNew; const char *pszName; } aColumn[] = {
        { pOld->bSizes, pNew->bSizes, "sizes" },
        { pOld->bFileTimes, pNew->bFileTimes, "file-dates" },
        { pOld->bHashes, pNew->bHashes, "hash" },
        { CMP_HoldsComments(pOld), CMP_HoldsComments(pNew), "comments" },
    };
    for (const auto &c : aColumn)
        if (!c.bOld != !c.bNew)
            pResult->aLeftOut.push_back(c.pszName);
}

void CMP_Compare(const CMPLISTING *pOld, const CMPLISTING *pNew, CMPRESULT *pResult)
{
    pResult->aDiff.clear();
    pResult->aLeftOut.clear();
    for (LONGLONG &ll : pResult->allCount)
        ll = 0;
    pResult->qwBytesAdded = pResult->qwBytesRemoved = 0;
    pResult->bSizes = pOld->bSizes && pNew->bSizes;
    pResult->bTimes = pOld->bFileTimes && pNew->bFileTimes;
    pResult->bHashes = pOld->bHashes && pNew->bHashes;
    pResult->bComments = CMP_HoldsComments(pOld) && CMP_HoldsComments(pNew);
    CMP_LeftOut(pOld, pNew, pResult);

    std::vector<const CMPENTRY *> aRemoved, aAdded;
    // The new entries that the old listing holds too are marked as they are
    // found, so that only one listing's paths are looked up.
    std::vector<char> abInOld(pNew->aEntry.size(), 0);
    // The slots are asked for some entries ahead, so that a search seldom waits.
    const size_t cAhead = 16;
    std::vector<UINT> auHash(cAhead);
    for (size_t i = 0; i < cAhead && i < pOld->aEntry.size(); i++)
        auHash[i] = CMP_HashAhead(pNew, pOld->aEntry[i].sPath);
    for (size_t i = 0; i < pOld->aEntry.size(); i++) {
        const CMPENTRY &e = pOld->aEntry[i];
        UINT uHash = auHash[i % cAhead];
        if (i + cAhead < pOld->aEntry.size())
            auHash[i % cAhead] = CMP_HashAhead(pNew, pOld->aEntry[i + cAhead].sPath);
        UINT uNew = CMP_EntryNumber(pNew, e.sPath, uHash);
        if (!uNew) {
            if (!CMP_NotHeldByOther(&e, pOld, pNew))
                aRemoved.push_back(&e);
            continue;
        }
        const CMPENTRY *pNewEntry = &pNew->aEntry[uNew - 1];
        abInOld[uNew - 1] = 1;
        if (int fDiff = CMP_Differences(&e, pNewEntry, pResult))
            pResult->aDiff.push_back(CMPDIFF{ .iKind = CMP_CHANGED, .fDiff = fDiff, .pOld = &e, .pNew = pNewEntry });
    }
    for (size_t i = 0; i < pNew->aEntry.size(); i++)
        if (!abInOld[i] && !CMP_NotHeldByOther(&pNew->aEntry[i], pNew, pOld))
            aAdded.push_back(&pNew->aEntry[i]);

    std::vector<char> abTaken(aAdded.size(), 0), abGone(aRemoved.size(), 0);
    CMP_FolderMoves(aRemoved, aAdded, &abGone, &abTaken, pResult);

    // Each removed file takes the first added file alike, in listing order.
    std::unordered_map<std::string, std::vector<size_t>> Alike;
    for (size_t i = 0; i < aAdded.size(); i++) {
        std::string sKey = aAdded[i]->bDir || abTaken[i] ? std::string() : CMP_MoveKey(aAdded[i], pResult);
        if (!sKey.empty())
            Alike[sKey].push_back(i);
    }
    std::unordered_map<std::string, size_t> Next;
    for (size_t iRemoved = 0; iRemoved < aRemoved.size(); iRemoved++) {
        const CMPENTRY *pRemoved = aRemoved[iRemoved];
        if (abGone[iRemoved])
            continue;
        std::string sKey = pRemoved->bDir ? std::string() : CMP_MoveKey(pRemoved, pResult);
        auto it = sKey.empty() ? Alike.end() : Alike.find(sKey);
        size_t &iNext = Next[sKey];
        if (it != Alike.end() && iNext < it->second.size()) {
            size_t iAdded = it->second[iNext++];
            abTaken[iAdded] = 1;
            pResult->aDiff.push_back(CMPDIFF{ .iKind = CMP_MOVED, .fDiff = 0, .pOld = pRemoved, .pNew = aAdded[iAdded] });
        } else {
            pResult->aDiff.push_back(CMPDIFF{ .iKind = CMP_REMOVED, .fDiff = 0, .pOld = pRemoved, .pNew = NULL });
        }
    }
    for (size_t i = 0; i < aAdded.size(); i++)
        if (!abTaken[i])
            pResult->aDiff.push_back(CMPDIFF{ .iKind = CMP_ADDED, .fDiff = 0, .pOld = NULL, .pNew = aAdded[i] });

    std::stable_sort(pResult->aDiff.begin(), pResult->aDiff.end(), [](const CMPDIFF &a, const CMPDIFF &b) {
        return CMP_PathLess(CMP_Path(&a), CMP_Path(&b));
    });
    for (const CMPDIFF &d : pResult->aDiff) {
        pResult->allCount[d.iKind]++;
        if (d.iKind == CMP_ADDED && !d.pNew->bDir)
            pResult->qwBytesAdded += d.pNew->qwSize;
        else if (d.iKind == CMP_REMOVED && !d.pOld->bDir)
            pResult->qwBytesRemoved += d.pOld->qwSize;
        else if (d.iKind == CMP_CHANGED && (d.fDiff & CMP_DIFF_SIZE) && d.pNew->qwSize > d.pOld->qwSize)
            pResult->qwBytesAdded += d.pNew->qwSize - d.pOld->qwSize;
        else if (d.iKind == CMP_CHANGED && (d.fDiff & CMP_DIFF_SIZE))
            pResult->qwBytesRemoved += d.pOld->qwSize - d.pNew->qwSize;
    }
}

void CMP_InitRelisting(const CMPLISTING *pOld, LISTRUN *pRun)
{
    LIST_InitRun(pRun);
    pRun->Options = pOld->Options;
    pRun->Extra = pOld->Extra;
    pRun->Extra.iFormat = LIST_FORMAT_JSON;
    pRun->Extra.bClipboard = 0;
}
