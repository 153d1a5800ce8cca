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
// parts (a path's folder, a backslash, its name) joined there.
static std::string_view CMP_Keep(CMPTEXTS *pTexts, std::string_view sv, std::string_view svMid = std::string_view(),
                                 std::string_view svMore = std::string_view())
{
    size_t cbText = sv.size() + svMid.size() + svMore.size();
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
    memcpy(p + sv.size(), svMid.data(), svMid.size());
    memcpy(p + sv.size() + svMid.size(), svMore.data(), svMore.size());
    pTexts->pFree += cbText;
    pTexts->cbFree -= cbText;
    return std::string_view(p, cbText);
}

// An entry is found by its root and its path: two roots may hold one path
// (a folder and a folder inside it, both listed).
static UINT CMP_Hash(std::string_view sPath, UINT iRoot)
{
    return (UINT)std::hash<std::string_view>()(sPath) ^ (iRoot * 0x9E3779B9u);
}

// A path's first slot, asked of memory ahead of its search: the table is far
// larger than the caches, and a search waiting for its slot costs more than
// the rest of reading an entry. (The 32-bit build's baseline has no prefetch
// instruction; every processor Windows still runs on has SSE's.)
__attribute__((target("sse"))) static UINT CMP_HashAhead(const CMPLISTING *pListing, std::string_view sPath,
                                                         UINT iRoot)
{
    UINT uHash = CMP_Hash(sPath, iRoot);
    if (!pListing->aSlot.empty())
        __builtin_prefetch(&pListing->aSlot[uHash & (pListing->aSlot.size() - 1)]);
    return uHash;
}

// The slot of a path of that hash in the listing's table: where it is, or
// the free slot where it would go.
static size_t CMP_Slot(const CMPLISTING *pListing, std::string_view sPath, UINT iRoot, UINT uHash)
{
    size_t cMask = pListing->aSlot.size() - 1;
    for (size_t i = uHash & cMask;; i = (i + 1) & cMask) {
        const CMPSLOT &slot = pListing->aSlot[i];
        if (!slot.uEntry)
            return i;
        if (slot.uHash != uHash)
            continue;
        const CMPENTRY &e = pListing->aEntry[slot.uEntry - 1];
        if (e.sPath == sPath && e.iRoot == iRoot)
            return i;
    }
}

static void CMP_PutSlot(std::vector<CMPSLOT> *paSlot, const CMPSLOT &slot)
{
    size_t cMask = paSlot->size() - 1;
    size_t i = slot.uHash & cMask;
    while ((*paSlot)[i].uEntry)
        i = (i + 1) & cMask;
    (*paSlot)[i] = slot;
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
    for (const CMPSLOT &slot : aOld)
        if (slot.uEntry)
            CMP_PutSlot(&pListing->aSlot, slot);
}

#define CMP_WINDOW (1 << 20)

// The bytes of a stored listing, read in blocks as the parser asks for them,
// so that a large listing is never held whole. Of a run of blanks between
// the parts of the JSON the parser is handed only the first, for it keeps
// what it reads between two texts; the rest are passed over before the next
// byte is handed, so that the byte handed last is always the one before the
// offset.
typedef struct CMPSOURCE {
    HANDLE            hFile;
    std::vector<char> ab;
    const char       *pAt;      // the next byte in ab
    const char       *pEnd;     // the end of what ab holds
    ULONGLONG         qwBase;   // the offset of ab[0]
    DWORD             dwError;  // a read that failed
    size_t            cHanded;  // bytes handed to the parser, the end of the input counted each time
    ULONGLONG         qwNul;    // the offset of the first NUL byte outside a string
    int               bNul;     // a NUL byte was handed: JSON has none, the parser takes it for the end
    int               bEnd;     // the end of the input was handed
    int               bInText;  // inside a JSON string, whose blanks are its own
    int               bEscape;  // the byte before was the string's backslash
    int               bBlank;   // the byte handed last was a blank outside strings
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

static int CMP_IsBlank(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r';
}

static void CMP_SkipBlanks(CMPSOURCE *pSrc)
{
    for (;;) {
        while (pSrc->pAt < pSrc->pEnd && CMP_IsBlank(*pSrc->pAt))
            pSrc->pAt++;
        if (pSrc->pAt < pSrc->pEnd)
            return;
        CMP_Fill(pSrc);
        if (pSrc->pAt == pSrc->pEnd)
            return;
    }
}

// The offset of the byte the parser stopped at, from its own count of the
// bytes it read, which is a size_t: the count's low bits tell whether it
// stopped at the byte handed last or had handed that one back (the byte
// after a number, which comes right after the number's last digit).
static ULONGLONG CMP_ParserOffset(const CMPSOURCE *pSrc, size_t cchRead)
{
    ULONGLONG qwLast = pSrc->bEnd ? CMP_Offset(pSrc) : CMP_Offset(pSrc) - 1;
    return pSrc->cHanded - cchRead ? qwLast - 1 : qwLast;
}

// The parser's input: a byte of the window, in line, and the next block read
// only at the end of one. An iterator pair costs the parser two end checks and
// a step through the source for every byte.
struct CMPINPUT {
    using char_type = char;
    CMPSOURCE *pSrc;
    std::char_traits<char>::int_type get_character()
    {
        CMPSOURCE *p = pSrc;
        p->cHanded++;
        if (p->bBlank) {
            p->bBlank = 0;
            CMP_SkipBlanks(p);
        }
        if (p->pAt == p->pEnd) {
            CMP_Fill(p);
            if (p->pAt == p->pEnd) {
                p->bEnd = 1;
                return std::char_traits<char>::eof();
            }
        }
        char ch = *p->pAt++;
        if (p->bInText) {
            if (p->bEscape)
                p->bEscape = 0;
            else if (ch == '\\')
                p->bEscape = 1;
            else if (ch == '"')
                p->bInText = 0;
        } else if (ch == '"') {
            p->bInText = 1;
        } else if (CMP_IsBlank(ch)) {
            p->bBlank = 1;
        } else if (ch == '\0' && !p->bNul) {
            p->bNul = 1;
            p->qwNul = CMP_Offset(p) - 1;
        }
        return std::char_traits<char>::to_int_type(ch);
    }
};

using json = nlohmann::json;

// What the reader is inside of.
enum { CMP_IN_OUTER, CMP_IN_PART, CMP_IN_TOP, CMP_IN_REPORT, CMP_IN_RECORD, CMP_IN_COLUMNS, CMP_IN_GROUP,
       CMP_IN_ARCHIVES, CMP_IN_CONTENTS, CMP_IN_ENTRY, CMP_IN_SKIP };

// The keys of an entry's members, told apart once when the key is read.
enum { CMP_KEY_OTHER, CMP_KEY_NAME, CMP_KEY_TYPE, CMP_KEY_SIZE, CMP_KEY_TIME, CMP_KEY_HASH, CMP_KEY_COMMENT, CMP_KEY_VERSION,
       CMP_KEY_CONTENTS, CMP_KEY_CUT, CMP_KEY_MORE };

static int CMP_EntryKey(std::string_view s)
{
    static const struct { std::string_view sName; int iKey; } aKey[] = {
        { "name", CMP_KEY_NAME },       { "type", CMP_KEY_TYPE },         { "size", CMP_KEY_SIZE },
        { "time", CMP_KEY_TIME },       { "hash", CMP_KEY_HASH },         { "comment", CMP_KEY_COMMENT },         { "version", CMP_KEY_VERSION },
        { "contents", CMP_KEY_CONTENTS }, { "unreadable", CMP_KEY_CUT }, { "truncated", CMP_KEY_CUT },
        { "loop", CMP_KEY_CUT },        { "more", CMP_KEY_MORE },
    };
    for (const auto &k : aKey) {
        if (k.sName == s)
            return k.iKey;
    }
    return CMP_KEY_OTHER;
}

// The summary's members, each a bit once read.
static int CMP_ReportBit(std::string_view s)
{
    static const std::string_view asName[] = { "type", "directories", "files", "size" };
    for (int i = 0; i < (int)ARRAYSIZE(asName); i++)
        if (asName[i] == s)
            return 1 << i;
    return 0;
}

#define CMP_REPORT_WHOLE 15

typedef struct CMPFRAME {
    int         iIn;        // CMP_IN_*
    int         iGroup;     // CMP_IN_GROUP: LREC_OPTION or LREC_FILTER
    std::string_view svDir; // CMP_IN_CONTENTS: the path its entries' names follow (a kept text)
    std::string_view svSep; // and what comes between: a backslash, or none after a root's prefix
    CMPENTRY    Entry;      // CMP_IN_ENTRY: the entry as read so far
    int         bName, bType, bStored, bTwice;
    int         bMore;      // the entries past the file limit: counted, not listed
    size_t      cBelow;     // the entries read below it
    UINT        uHash;      // of the entry's path, once named
    size_t      iStored;    // its place in the listing once stored; listed twice: the first's
    int         cItems, cRoots, cReports, cParts;  // CMP_IN_OUTER, CMP_IN_PART: what the array holds
    int         fReport;    // CMP_IN_REPORT: the members read
} CMPFRAME;

// What the entries of a root of several begin with: its path, or without one
// its name, with the backslash its entries follow.
static std::string CMP_RootPrefix(const CMPROOT *pRoot)
{
    std::wstring s = FILE_WithoutLongForm(pRoot->sPath.empty() ? pRoot->sRoot : pRoot->sPath);
    if (s.empty() || s.back() != L'\\')
        s += L'\\';
    return TEXT_ToUtf8(s);
}

// The reader of a listing's parse events: the first record, and the entries
// flattened to their paths. A listing is a root object; with its summary, an
// array of the root object and the report; of several roots, an array of
// what each alone would be.
class CMPSAX : public nlohmann::json_sax<json> {
public:
    CMPLISTING   *pListing;
    CMPSOURCE    *pSrc;
    CMPREADERROR *pError;
    std::vector<CMPFRAME> aFrame;
    std::string  sKey;          // the last key outside entries
    int          iKey = CMP_KEY_OTHER;  // the last key in an entry
    // Of the root being read:
    int          bAnyKey = 0;   // its object's first key was read
    int          bRecord = 0, bProgram = 0, bRoot = 0, bContents = 0;
    LRECVALUE    Archives;
    // The first root's record makes the listing's options; a later root's is
    // read as well, into these, and dropped.
    LISTOPTIONS  LaterOptions;
    LISTEXTRA    LaterExtra;
    std::vector<std::string> aLaterUnknown;

    bool Fail(int iError, const std::string &sWhat)
    {
        pError->iError = iError;
        pError->cbAt = CMP_Offset(pSrc);
        pError->sWhat = sWhat;
        return false;
    }
    CMPFRAME *Top() { return aFrame.empty() ? NULL : &aFrame.back(); }
    CMPFRAME *Parent() { return aFrame.size() < 2 ? NULL : &aFrame[aFrame.size() - 2]; }
    // The entry whose contents the entry being read is in; null at the top.
    CMPFRAME *Owner()
    {
        CMPFRAME *p = aFrame.size() < 3 ? NULL : &aFrame[aFrame.size() - 3];
        return p && p->iIn == CMP_IN_ENTRY ? p : NULL;
    }
    void Push(int iIn)
    {
        aFrame.emplace_back();
        CMPFRAME &f = aFrame.back();
        f.iIn = iIn;
        f.iGroup = 0;
        f.bName = f.bType = f.bStored = f.bTwice = f.bMore = 0;
        f.iStored = 0;
        f.cBelow = 0;
        f.uHash = 0;
        f.cItems = f.cRoots = f.cReports = f.cParts = 0;
        f.fReport = 0;
        f.Entry = CMPENTRY{ .sPath = std::string_view(), .sTime = std::string_view(), .sHash = std::string_view(),
                            .sComment = std::string_view(), .qwSize = 0, .iRoot = pListing->aRoot.empty() ? 0 : (UINT)pListing->aRoot.size() - 1,
                            .iEnd = 0, .bSize = 0, .bDir = 0, .bHolds = 0, .bCut = 0, .bOwn = 0 };
    }
    CMPENTRY *Entry(CMPFRAME *p) { return p->bStored ? &pListing->aEntry[p->iStored] : &p->Entry; }
    LISTOPTIONS *Options() { return pListing->aRoot.size() > 1 ? &LaterOptions : &pListing->Options; }
    LISTEXTRA *Extra() { return pListing->aRoot.size() > 1 ? &LaterExtra : &pListing->Extra; }
    std::vector<std::string> *Unknown() { return pListing->aRoot.size() > 1 ? &aLaterUnknown : &pListing->aUnknown; }

    // An entry goes into the listing once its name and type are known. One
    // listed twice is kept once when it is listed alike (a file that two
    // patterns match), and refused otherwise, once all of it is read.
    bool Store(CMPFRAME *p)
    {
        if (p->bStored || p->bTwice)
            return true;
        if (!p->bName || !p->bType)
            return Fail(CMP_READ_FOREIGN, "an entry without a name or a type");
        size_t iSlot = CMP_Slot(pListing, p->Entry.sPath, p->Entry.iRoot, p->uHash);
        if (pListing->aSlot[iSlot].uEntry) {
            p->bTwice = 1;
            p->iStored = pListing->aSlot[iSlot].uEntry - 1;
            return true;
        }
        // What is listed twice holds only what it held the first time.
        CMPFRAME *pOwner = Owner();
        if (pOwner && pOwner->bTwice)
            return Fail(CMP_READ_FOREIGN, "a path listed twice, holding other entries: " +
                                              std::string(pListing->aEntry[pOwner->iStored].sPath));
        p->Entry.iEnd = (UINT)pListing->aEntry.size() + 1;
        pListing->aEntry.push_back(p->Entry);
        p->iStored = pListing->aEntry.size() - 1;
        p->bStored = 1;
        CMP_AddToIndex(pListing, p->iStored, p->uHash, iSlot);
        return true;
    }

    bool ListedAlike(const CMPENTRY *pA, const CMPENTRY *pB)
    {
        return pA->bDir == pB->bDir && pA->bSize == pB->bSize && pA->qwSize == pB->qwSize &&
               pA->sTime == pB->sTime && pA->sHash == pB->sHash && pA->bHolds == pB->bHolds && pA->bCut == pB->bCut;
    }

    // The first root's entries were read as those of a listing of one root;
    // with a second, each path takes its root's at its front.
    void SeveralRoots()
    {
        CMPROOT *pFirst = &pListing->aRoot[0];
        pFirst->sPrefix = CMP_RootPrefix(pFirst);
        std::fill(pListing->aSlot.begin(), pListing->aSlot.end(), CMPSLOT{ .uHash = 0, .uEntry = 0 });
        for (size_t i = 0; i < pListing->aEntry.size(); i++) {
            CMPENTRY &e = pListing->aEntry[i];
            e.sPath = CMP_Keep(&pListing->Texts, pFirst->sPrefix, e.sPath);
            CMP_PutSlot(&pListing->aSlot, CMPSLOT{ .uHash = CMP_Hash(e.sPath, 0), .uEntry = (UINT)(i + 1) });
        }
    }

    // The first key of an object in an array tells a root from a summary.
    bool BeginInArray(CMPFRAME *p, CMPFRAME *pArray, const std::string &s)
    {
        if (s == "type") {
            if (pArray->cItems != 2 || pArray->cRoots != 1)
                return Fail(CMP_READ_FOREIGN, "a summary that follows no root");
            pArray->cReports++;
            p->iIn = CMP_IN_REPORT;
            return true;
        }
        if (pArray->iIn == CMP_IN_PART ? pArray->cItems != 1 : pArray->cParts > 0)
            return Fail(CMP_READ_FOREIGN, "a root where none belongs");
        pArray->cRoots++;
        return BeginRoot(s);
    }

    bool BeginRoot(const std::string &s)
    {
        if (s != "listing" && s != "name")
            return Fail(CMP_READ_FOREIGN, "the first member is neither \"listing\" nor \"name\"");
        bRecord = bProgram = bRoot = bContents = 0;
        pListing->aRoot.push_back(CMPROOT{ .sRoot = L"", .sPath = L"", .sPrefix = "", .bCut = 0 });
        if (pListing->aRoot.size() == 2)
            SeveralRoots();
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
                pListing->aRoot.back().sRoot = TEXT_FromUtf8(v.get_ref<const std::string &>().c_str());
                bRoot = 1;
            } else if (sKey == "type" && v != "directory") {
                return Fail(CMP_READ_FOREIGN, "the root is not a directory");
            } else if (sKey == "contents") {
                return Fail(CMP_READ_FOREIGN, "contents that are not a list");
            }
            return true;
        case CMP_IN_REPORT:
            return ReportValue(p, v);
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

    // The summary: "type": "report" and its counts, whole numbers.
    bool ReportValue(CMPFRAME *p, const json &v)
    {
        int fBit = CMP_ReportBit(sKey);
        if (fBit == 1 && v != "report")
            return Fail(CMP_READ_FOREIGN, "a summary that is not a report");
        if (fBit > 1 && !v.is_number_unsigned())
            return Fail(CMP_READ_FOREIGN, "a summary's count that is not a whole number");
        p->fReport |= fBit;
        return true;
    }

    void Apply(int iGroup, const std::string &sName, const LRECVALUE &value)
    {
        if (!LREC_Apply(iGroup, sName, value, Options(), Extra()))
            Unknown()->push_back(sName);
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
            if (LREC_Apply(iGroup, sKey, value, Options(), Extra()))
                return true;
            value.iKind = LREC_TEXT;
            value.sText = TEXT_FromUtf8(value.sWord.c_str());
        } else {
            Unknown()->push_back(sKey);
            return true;
        }
        Apply(iGroup, sKey, value);
        return true;
    }

    bool RecordValue(const json &v)
    {
        int bFirst = pListing->aRoot.size() == 1;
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
            if (bFirst)
                pListing->iVersion = (int)v.get<ULONGLONG>();
        } else if (sKey == "path" && v.is_string()) {
            pListing->aRoot.back().sPath = TEXT_FromUtf8(v.get_ref<const std::string &>().c_str());
        } else if (sKey == "made" && v.is_string() && bFirst) {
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
            if (p->bStored || p->bTwice)
                return Fail(CMP_READ_FOREIGN, "an entry named twice");
            const CMPFRAME &in = aFrame[aFrame.size() - 2];
            pEntry->sPath = CMP_Keep(&pListing->Texts, in.svDir, in.svSep, sValue);
            p->uHash = CMP_HashAhead(pListing, pEntry->sPath, pEntry->iRoot);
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
        } else if (iKey == CMP_KEY_CUT) {
            // "truncated": "depth" or "damaged".
            pEntry->bCut = 1;
        } else if (iKey == CMP_KEY_SIZE || iKey == CMP_KEY_CONTENTS) {
            return EntryOther(p);
        }
        return true;
    }

    bool EntryNumber(CMPFRAME *p, ULONGLONG qw)
    {
        if (iKey == CMP_KEY_MORE) {
            p->bMore = 1;
            return true;
        }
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
    // What the comparison reads is refused in any form but its own, for a
    // value dropped would be a difference not told.
    bool EntryOther(CMPFRAME *p)
    {
        if (iKey == CMP_KEY_NAME)
            return Fail(CMP_READ_FOREIGN, "an entry's name that is not a text");
        if (iKey == CMP_KEY_TYPE)
            return Fail(CMP_READ_FOREIGN, "an entry of an unknown type");
        if (iKey == CMP_KEY_SIZE)
            return Fail(CMP_READ_FOREIGN, "a size that is not a whole number of bytes");
        if (iKey == CMP_KEY_TIME || iKey == CMP_KEY_HASH)
            return Fail(CMP_READ_FOREIGN, "a time or hash that is not a text");
        if (iKey == CMP_KEY_CONTENTS)
            return Fail(CMP_READ_FOREIGN, "contents that are not a list");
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
            CMPFRAME *pArray = Parent();
            return pArray ? BeginInArray(p, pArray, s) : BeginRoot(s);
        }
        return true;
    }

    // Each element of an array of roots begins here: after a summary, the
    // array ends.
    bool BeginElement(CMPFRAME *pArray)
    {
        if (pArray->cReports)
            return Fail(CMP_READ_FOREIGN, "more after a root's summary");
        pArray->cItems++;
        return true;
    }

    bool start_object(std::size_t) override
    {
        CMPFRAME *p = Top();
        if (!p || p->iIn == CMP_IN_OUTER || p->iIn == CMP_IN_PART) {
            if (p && !BeginElement(p))
                return false;
            bAnyKey = 0;
            Push(CMP_IN_TOP);
        } else if (p->iIn == CMP_IN_SKIP) {
            Push(CMP_IN_SKIP);
        } else if (p->iIn == CMP_IN_TOP && sKey == "listing") {
            bRecord = 1;
            LREC_ClearColumns(Options());
            Push(CMP_IN_RECORD);
        } else if (p->iIn == CMP_IN_RECORD && (sKey == "options" || sKey == "filters")) {
            Push(CMP_IN_GROUP);
            Top()->iGroup = sKey == "options" ? LREC_OPTION : LREC_FILTER;
        } else if (p->iIn == CMP_IN_CONTENTS) {
            Push(CMP_IN_ENTRY);
        } else if (p->iIn == CMP_IN_GROUP) {
            Unknown()->push_back(sKey);
            Push(CMP_IN_SKIP);
        } else if ((p->iIn == CMP_IN_ENTRY && iKey == CMP_KEY_CONTENTS) ||
                   (p->iIn == CMP_IN_TOP && sKey == "contents")) {
            return Fail(CMP_READ_FOREIGN, "contents that are not a list");
        } else if (p->iIn == CMP_IN_RECORD || p->iIn == CMP_IN_ENTRY || p->iIn == CMP_IN_TOP ||
                   p->iIn == CMP_IN_REPORT) {
            Push(CMP_IN_SKIP);
        } else {
            return Fail(CMP_READ_FOREIGN, "an object where none belongs");
        }
        return true;
    }

    bool end_object() override
    {
        CMPFRAME *p = Top();
        if (p->iIn == CMP_IN_ENTRY && !EndEntry(p))
            return false;
        if (p->iIn == CMP_IN_RECORD && !bProgram)
            return Fail(CMP_READ_FOREIGN, "a first record that names no program");
        if (p->iIn == CMP_IN_TOP && (!bRoot || !bContents))
            return Fail(CMP_READ_FOREIGN, "no root name or contents");
        if (p->iIn == CMP_IN_REPORT && p->fReport != CMP_REPORT_WHOLE)
            return Fail(CMP_READ_FOREIGN, "a summary without its counts");
        aFrame.pop_back();
        return true;
    }

    bool EndEntry(CMPFRAME *p)
    {
        // The entries past the file limit: the folder they are in is not all there.
        CMPFRAME *pOwner = Owner();
        if (p->bMore && !p->bName && !p->bType) {
            if (pOwner)
                Entry(pOwner)->bCut = 1;
            else
                pListing->aRoot.back().bCut = 1;
            return true;
        }
        if (!Store(p))
            return false;
        if (p->bTwice) {
            const CMPENTRY &first = pListing->aEntry[p->iStored];
            if (!ListedAlike(&p->Entry, &first) || p->cBelow != first.iEnd - p->iStored - 1)
                return Fail(CMP_READ_FOREIGN, "a path listed twice: " + std::string(p->Entry.sPath));
        }
        if (pOwner)
            pOwner->cBelow += p->cBelow + 1;
        return true;
    }

    bool start_array(std::size_t) override
    {
        CMPFRAME *p = Top();
        if (!p) {
            Push(CMP_IN_OUTER);
            return true;
        }
        if (p->iIn == CMP_IN_OUTER) {
            if (p->cRoots)
                return Fail(CMP_READ_FOREIGN, "an array where a root belongs");
            if (!BeginElement(p))
                return false;
            p->cParts++;
            Push(CMP_IN_PART);
        } else if (p->iIn == CMP_IN_PART || p->iIn == CMP_IN_CONTENTS) {
            return Fail(CMP_READ_FOREIGN, p->iIn == CMP_IN_PART ? "an array where a root belongs"
                                                                : "an array where entries were expected");
        } else if (p->iIn == CMP_IN_TOP && sKey == "contents") {
            bContents = 1;
            Push(CMP_IN_CONTENTS);
            if (pListing->aRoot.size() > 1) {
                CMPROOT *pRoot = &pListing->aRoot.back();
                pRoot->sPrefix = CMP_RootPrefix(pRoot);
                Top()->svDir = CMP_Keep(&pListing->Texts, pRoot->sPrefix);
            }
        } else if (p->iIn == CMP_IN_ENTRY && iKey == CMP_KEY_CONTENTS) {
            if (!Store(p))
                return false;
            CMPENTRY *pEntry = Entry(p);
            pEntry->bHolds = !pEntry->bDir;
            std::string_view svDir = pEntry->sPath;
            Push(CMP_IN_CONTENTS);
            Top()->svDir = svDir;
            Top()->svSep = "\\";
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
        CMPFRAME *p = Top();
        if (p->iIn == CMP_IN_ARCHIVES)
            Apply(LREC_OPTION, "archives", Archives);
        if (p->iIn == CMP_IN_OUTER && !p->cRoots && !p->cParts)
            return Fail(CMP_READ_FOREIGN, "an array that holds no listing");
        if (p->iIn == CMP_IN_PART && (p->cRoots != 1 || p->cReports != 1))
            return Fail(CMP_READ_FOREIGN, "a root's part that is not its listing and summary");
        int iIn = p->iIn;
        aFrame.pop_back();
        // The entries below an entry are those stored while its contents were read.
        CMPFRAME *pOwner = Top();
        if (iIn == CMP_IN_CONTENTS && pOwner && pOwner->iIn == CMP_IN_ENTRY && pOwner->bStored)
            pListing->aEntry[pOwner->iStored].iEnd = (UINT)pListing->aEntry.size();
        return true;
    }

    bool parse_error(std::size_t position, const std::string &, const nlohmann::detail::exception &ex) override
    {
        pError->iError = pSrc->bEnd && !pSrc->dwError ? CMP_READ_TRUNCATED : CMP_READ_SYNTAX;
        pError->cbAt = CMP_ParserOffset(pSrc, position);
        // The parser's line and column count the blanks it was handed, not the file's.
        pError->sWhat = ex.what();
        size_t iAt = pError->sWhat.find(" at line ");
        if (iAt != std::string::npos && pError->sWhat.find(':', iAt) != std::string::npos)
            pError->sWhat.erase(iAt, pError->sWhat.find(':', iAt) - iAt);
        if (pSrc->bNul) {
            pError->iError = CMP_READ_SYNTAX;
            pError->cbAt = pSrc->qwNul;
            pError->sWhat = "a NUL byte, which JSON does not hold";
        }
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
    pListing->aRoot.clear();
    pListing->aEntry.clear();
    pListing->Texts.aBlock.clear();
    pListing->Texts.pFree = NULL;
    pListing->Texts.cbFree = 0;
    pListing->bSizes = pListing->bDirTimes = pListing->bFileTimes = pListing->bHashes = pListing->bVersions = 0;
}

// The listing's own root and path: of several, all with ";" between; the
// path only when each root tells its own.
static void CMP_JoinRoots(CMPLISTING *pListing)
{
    int bPaths = 1;
    for (size_t i = 0; i < pListing->aRoot.size(); i++) {
        const CMPROOT &root = pListing->aRoot[i];
        pListing->sRoot += (i ? L";" : L"") + root.sRoot;
        pListing->sPath += (i ? L";" : L"") + root.sPath;
        bPaths = bPaths && !root.sPath.empty();
    }
    if (!bPaths)
        pListing->sPath.clear();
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
    CMPSOURCE src = { .hFile = hFile, .ab = std::vector<char>(), .pAt = NULL, .pEnd = NULL, .qwBase = 0,
                      .dwError = 0, .cHanded = 0, .qwNul = 0, .bNul = 0, .bEnd = 0, .bInText = 0, .bEscape = 0,
                      .bBlank = 0 };
    try {
        src.ab.resize(CMP_WINDOW);
        src.pAt = src.pEnd = src.ab.data();
        CMP_Fill(&src);
        CMPSAX sax;
        sax.pListing = pListing;
        sax.pSrc = &src;
        sax.pError = pError;
        sax.LaterOptions = pListing->Options;
        sax.LaterExtra = pListing->Extra;
        bRead = nlohmann::detail::parser<json, CMPINPUT>(CMPINPUT{ &src }).sax_parse(&sax);
        if (bRead && src.bNul) {
            // The parser took the NUL for the end of its input.
            *pError = CMPREADERROR{ .iError = CMP_READ_SYNTAX, .dwError = 0, .cbAt = src.qwNul,
                                    .sWhat = "a NUL byte, which JSON does not hold" };
            bRead = 0;
        }
        if (src.dwError) {
            pError->iError = CMP_READ_OPEN;
            pError->dwError = src.dwError;
            bRead = 0;
        }
        if (bRead)
            CMP_JoinRoots(pListing);
    } catch (const std::bad_alloc &) {
        pError->iError = CMP_READ_OUT_OF_MEMORY;
        pError->cbAt = src.ab.empty() ? 0 : CMP_Offset(&src);
        pError->sWhat = "out of memory";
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

// One spelling of a full path: resolved, without the long form's prefix,
// without a closing backslash but a drive's.
static std::wstring CMP_Canonical(const std::wstring &s)
{
    std::wstring sFull = FILE_WithoutLongForm(FILE_FullPathName(FILE_WithoutLongForm(s).c_str()));
    while (sFull.size() > 3 && (sFull.back() == L'\\' || sFull.back() == L'/'))
        sFull.pop_back();
    return sFull;
}

// A root's full path where the listing tells it; empty when it cannot be told.
static std::wstring CMP_RootFull(const CMPROOT *pRoot)
{
    if (!pRoot->sPath.empty())
        return CMP_Canonical(pRoot->sPath);
    return CMP_IsFullPath(pRoot->sRoot) ? CMP_Canonical(pRoot->sRoot) : std::wstring();
}

std::wstring CMP_RootPath(const CMPLISTING *pListing)
{
    if (!pListing->sPath.empty())
        return pListing->sPath;
    std::wstring s;
    for (size_t i = 0; i < pListing->aRoot.size(); i++)
        s += (i ? L";" : L"") + (CMP_IsFullPath(pListing->aRoot[i].sRoot) ? pListing->aRoot[i].sRoot : L"");
    return s.find_first_not_of(L';') == std::wstring::npos ? std::wstring() : s;
}

// Which root of the new listing each root of the old one is compared with:
// the one of the same path, else the next left over, in order; -1: none.
// *pbSame: every pair is of one path, or of a root that cannot tell it.
static std::vector<int> CMP_PairRoots(const CMPLISTING *pOld, const CMPLISTING *pNew, int *pbSame)
{
    std::vector<std::wstring> asOld, asNew;
    for (const CMPROOT &root : pOld->aRoot)
        asOld.push_back(CMP_RootFull(&root));
    for (const CMPROOT &root : pNew->aRoot)
        asNew.push_back(CMP_RootFull(&root));
    std::vector<int> aiNew(asOld.size(), -1);
    std::vector<char> abTaken(asNew.size(), 0);
    for (size_t i = 0; i < asOld.size(); i++) {
        for (size_t j = 0; j < asNew.size() && !asOld[i].empty(); j++) {
            if (!abTaken[j] && lstrcmpiW(asOld[i].c_str(), asNew[j].c_str()) == 0) {
                aiNew[i] = (int)j;
                abTaken[j] = 1;
                break;
            }
        }
    }
    *pbSame = asOld.size() == asNew.size();
    size_t j = 0;
    for (size_t i = 0; i < asOld.size(); i++) {
        if (aiNew[i] >= 0)
            continue;
        while (j < asNew.size() && abTaken[j])
            j++;
        if (j == asNew.size())
            break;
        aiNew[i] = (int)j;
        abTaken[j] = 1;
        *pbSame = *pbSame && (asOld[i].empty() || asNew[j].empty());
    }
    return aiNew;
}

int CMP_SameRoot(const CMPLISTING *pOld, const CMPLISTING *pNew)
{
    int bSame = 0;
    CMP_PairRoots(pOld, pNew, &bSame);
    return bSame;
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

// The index + 1 of the entry of that root and path; 0 when the listing has none.
static UINT CMP_EntryNumber(const CMPLISTING *pListing, std::string_view sPath, UINT iRoot, UINT uHash)
{
    if (pListing->aSlot.empty())
        return 0;
    return pListing->aSlot[CMP_Slot(pListing, sPath, iRoot, uHash)].uEntry;
}

// The old listing seen from the new: the root each of its roots is compared
// with, and whether their entries' paths begin alike there.
typedef struct CMPSIDE {
    const CMPLISTING *pThis, *pOther;
    std::vector<int>  aiOther;  // per root of pThis: the other's, -1 none
    std::vector<char> abAlike;  // per root: its paths read the same in the other
} CMPSIDE;

static void CMP_InitSide(CMPSIDE *pSide, const CMPLISTING *pThis, const CMPLISTING *pOther,
                         const std::vector<int> &aiOther)
{
    pSide->pThis = pThis;
    pSide->pOther = pOther;
    pSide->aiOther = aiOther;
    pSide->abAlike.assign(aiOther.size(), 0);
    for (size_t i = 0; i < aiOther.size(); i++)
        pSide->abAlike[i] = aiOther[i] >= 0 && pThis->aRoot[i].sPrefix == pOther->aRoot[aiOther[i]].sPrefix;
}

// A path of a root of pThis as the other listing spells it (in *psBuf when
// the roots begin otherwise).
static std::string_view CMP_OtherPath(const CMPSIDE *pSide, UINT iRoot, std::string_view sPath, std::string *psBuf)
{
    if (pSide->abAlike[iRoot])
        return sPath;
    *psBuf = pSide->pOther->aRoot[pSide->aiOther[iRoot]].sPrefix;
    psBuf->append(sPath.substr(pSide->pThis->aRoot[iRoot].sPrefix.size()));
    return *psBuf;
}

// For each entry of pThis that the other listing does not hold: 1 when it
// is below something that the other does not hold whole: an archive it lists
// without contents, or a folder that either could not read all of. Such an
// entry is not compared. What decides is the nearest entry above it that
// the other holds (auOther: each entry's there, its index + 1; 0 none), so
// each entry takes the answer of the one it is in, or of that one's own;
// at the top, whether either root is listed whole (aiOther: the other's
// root of each root, -1 none).
static std::vector<char> CMP_NotHeld(const CMPLISTING *pThis, const CMPLISTING *pOther,
                                     const std::vector<UINT> &auOther, const std::vector<int> &aiOther)
{
    std::vector<char> abNotHeld(pThis->aEntry.size(), 0);
    std::vector<size_t> aOpen;  // the entries around the entry, innermost last
    for (size_t i = 0; i < pThis->aEntry.size(); i++) {
        while (!aOpen.empty() && i >= pThis->aEntry[aOpen.back()].iEnd)
            aOpen.pop_back();
        if (aOpen.empty()) {
            UINT iRoot = pThis->aEntry[i].iRoot;
            abNotHeld[i] = pThis->aRoot[iRoot].bCut || (aiOther[iRoot] >= 0 && pOther->aRoot[aiOther[iRoot]].bCut);
        } else {
            size_t iUp = aOpen.back();
            const CMPENTRY &up = pThis->aEntry[iUp];
            if (auOther[iUp]) {
                const CMPENTRY &other = pOther->aEntry[auOther[iUp] - 1];
                abNotHeld[i] = up.bCut || other.bCut || (up.bHolds && !other.bDir && !other.bHolds);
            } else {
                abNotHeld[i] = abNotHeld[iUp];
            }
        }
        if (pThis->aEntry[i].iEnd > i + 1)
            aOpen.push_back(i);
    }
    return abNotHeld;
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

// 64 bits of a text, mixed so that any bit of it reaches all of them.
static ULONGLONG CMP_Mix(ULONGLONG qw)
{
    qw ^= qw >> 33;
    qw *= 0xFF51AFD7ED558CCDull;
    qw ^= qw >> 33;
    qw *= 0xC4CEB9FE1A85EC53ull;
    return qw ^ (qw >> 33);
}

static ULONGLONG CMP_Hash64(std::string_view s, ULONGLONG qwSeed)
{
    ULONGLONG qw = 0xCBF29CE484222325ull ^ qwSeed;
    for (char ch : s)
        qw = (qw ^ (unsigned char)ch) * 0x100000001B3ull;
    return CMP_Mix(qw ^ s.size());
}

// What a folder holds, as one number for telling a folder moved whole: each
// entry below it by its name and type and, for a file, what makes two files
// alike; a folder (or an archive's contents) by what it holds, the same way.
// The entries are summed, so that their order does not count. 0: the folder
// holds nothing, or a file that has nothing to be told alike by.
//
// Each entry adds itself to the entry it is in, once, so the cost is the
// entries' count, whatever the depth. aEntry is one listing's entries of a
// kind in its order, aiEntry their places there, and an entry's iEnd bounds
// the entries below it.
static std::vector<ULONGLONG> CMP_FolderKeys(const std::vector<const CMPENTRY *> &aEntry,
                                             const std::vector<UINT> &aiEntry, const CMPRESULT *pResult)
{
    std::vector<ULONGLONG> aqwKey(aEntry.size(), 0), aqwSum(aEntry.size(), 0);
    std::vector<char> abBare(aEntry.size(), 0);    // a file below it that nothing tells alike
    std::vector<size_t> aOpen;                     // the entries around the entry, innermost last
    auto name = [&](size_t i, ULONGLONG qwSeed) {
        std::string_view sPath = aEntry[i]->sPath;
        return CMP_Hash64(sPath.substr(sPath.rfind('\\') + 1), qwSeed);
    };
    for (size_t i = 0; i <= aEntry.size(); i++) {
        while (!aOpen.empty() && (i == aEntry.size() || aiEntry[i] >= aEntry[aOpen.back()]->iEnd)) {
            size_t iIn = aOpen.back();
            aOpen.pop_back();
            if (!abBare[iIn] && aqwSum[iIn])
                aqwKey[iIn] = CMP_Mix(aqwSum[iIn] ^ 0x5BD1E995u);
            if (!aOpen.empty()) {
                aqwSum[aOpen.back()] += CMP_Mix(name(iIn, aEntry[iIn]->bDir ? 1 : 5) + aqwKey[iIn]);
                abBare[aOpen.back()] |= abBare[iIn];
            }
        }
        if (i == aEntry.size())
            break;
        if (!aOpen.empty() && !aEntry[i]->bDir) {
            std::string sKey = CMP_MoveKey(aEntry[i], pResult);
            if (sKey.empty())
                abBare[aOpen.back()] = 1;
            else
                aqwSum[aOpen.back()] += CMP_Mix(name(i, 2) ^ CMP_Hash64(sKey, 3));
        }
        if (aEntry[i]->bDir || aEntry[i]->iEnd > aiEntry[i] + 1)
            aOpen.push_back(i);
    }
    return aqwKey;
}

// The end of the block of entries below aEntry[i] in that list: its entries
// that lie below it in their listing.
static size_t CMP_BelowEnd(const std::vector<const CMPENTRY *> &aEntry, const std::vector<UINT> &aiEntry, size_t i)
{
    return std::lower_bound(aiEntry.begin() + i + 1, aiEntry.end(), aEntry[i]->iEnd) - aiEntry.begin();
}

// A removed folder and an added one that hold the same entries (at the same
// paths below them, of the same types, the files alike) are one folder moved
// or renamed whole: one move, and nothing below either is told. A folder
// that holds nothing is never taken for moved. The outer folders come first
// in listing order, so a folder moved whole inside one moved whole is not
// told apart from it.
static void CMP_FolderMoves(const std::vector<const CMPENTRY *> &aRemoved, const std::vector<UINT> &aiRemoved,
                            const std::vector<const CMPENTRY *> &aAdded, const std::vector<UINT> &aiAdded,
                            std::vector<char> *pabGone, std::vector<char> *pabTaken, CMPRESULT *pResult)
{
    std::vector<ULONGLONG> aqwAdded = CMP_FolderKeys(aAdded, aiAdded, pResult);
    // The added folders by their keys, each key's in listing order, and where
    // the first not yet taken may be.
    std::vector<std::pair<ULONGLONG, size_t>> aAlike;
    for (size_t i = 0; i < aAdded.size(); i++)
        if (aqwAdded[i] && aAdded[i]->bDir)
            aAlike.emplace_back(aqwAdded[i], i);
    if (aAlike.empty())
        return;
    std::sort(aAlike.begin(), aAlike.end());
    std::vector<size_t> aNext(aAlike.size());
    for (size_t i = 0; i < aAlike.size(); i++)
        aNext[i] = i;
    std::vector<ULONGLONG> aqwRemoved = CMP_FolderKeys(aRemoved, aiRemoved, pResult);
    for (size_t i = 0; i < aRemoved.size(); i++) {
        if (!aqwRemoved[i] || !aRemoved[i]->bDir || (*pabGone)[i])
            continue;
        auto it = std::lower_bound(aAlike.begin(), aAlike.end(), std::make_pair(aqwRemoved[i], (size_t)0));
        if (it == aAlike.end() || it->first != aqwRemoved[i])
            continue;
        size_t iFirst = it - aAlike.begin(), &iNext = aNext[iFirst];
        while (iNext < aAlike.size() && aAlike[iNext].first == aqwRemoved[i] && (*pabTaken)[aAlike[iNext].second])
            iNext++;
        if (iNext == aAlike.size() || aAlike[iNext].first != aqwRemoved[i])
            continue;
        size_t iAdded = aAlike[iNext].second;
        pResult->aDiff.push_back(
            CMPDIFF{ .iKind = CMP_MOVED, .fDiff = 0, .pOld = aRemoved[i], .pNew = aAdded[iAdded] });
        std::fill(pabGone->begin() + i, pabGone->begin() + CMP_BelowEnd(aRemoved, aiRemoved, i), 1);
        std::fill(pabTaken->begin() + iAdded, pabTaken->begin() + CMP_BelowEnd(aAdded, aiAdded, iAdded), 1);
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

// Each removed file takes the first added file alike, in listing order: the
// added files by the hashes of their keys, the keys told apart where two
// hashes meet.
static void CMP_FileMoves(const std::vector<const CMPENTRY *> &aRemoved, const std::vector<const CMPENTRY *> &aAdded,
                          const std::vector<char> &abGone, std::vector<char> *pabTaken, CMPRESULT *pResult)
{
    std::vector<std::pair<ULONGLONG, size_t>> aAlike;
    for (size_t i = 0; i < aAdded.size(); i++) {
        std::string sKey = aAdded[i]->bDir || (*pabTaken)[i] ? std::string() : CMP_MoveKey(aAdded[i], pResult);
        if (!sKey.empty())
            aAlike.emplace_back(CMP_Hash64(sKey, 4), i);
    }
    std::sort(aAlike.begin(), aAlike.end());
    std::vector<size_t> aNext(aAlike.size());
    for (size_t i = 0; i < aAlike.size(); i++)
        aNext[i] = i;
    for (size_t iRemoved = 0; iRemoved < aRemoved.size(); iRemoved++) {
        const CMPENTRY *pRemoved = aRemoved[iRemoved];
        if (abGone[iRemoved])
            continue;
        std::string sKey = pRemoved->bDir ? std::string() : CMP_MoveKey(pRemoved, pResult);
        size_t iAdded = aAdded.size();
        if (!sKey.empty()) {
            ULONGLONG qwKey = CMP_Hash64(sKey, 4);
            auto it = std::lower_bound(aAlike.begin(), aAlike.end(), std::make_pair(qwKey, (size_t)0));
            size_t iFirst = it - aAlike.begin();
            // Those of the hash before the first not yet taken are all taken.
            while (iFirst < aAlike.size() && aNext[iFirst] < aAlike.size() && aAlike[aNext[iFirst]].first == qwKey &&
                   (*pabTaken)[aAlike[aNext[iFirst]].second])
                aNext[iFirst]++;
            size_t jFrom = iFirst < aAlike.size() ? aNext[iFirst] : iFirst;
            for (size_t j = jFrom; j < aAlike.size() && aAlike[j].first == qwKey; j++) {
                if (!(*pabTaken)[aAlike[j].second] && CMP_MoveKey(aAdded[aAlike[j].second], pResult) == sKey) {
                    iAdded = aAlike[j].second;
                    break;
                }
            }
        }
        if (iAdded < aAdded.size()) {
            (*pabTaken)[iAdded] = 1;
            pResult->aDiff.push_back(
                CMPDIFF{ .iKind = CMP_MOVED, .fDiff = 0, .pOld = pRemoved, .pNew = aAdded[iAdded] });
        } else {
            pResult->aDiff.push_back(CMPDIFF{ .iKind = CMP_REMOVED, .fDiff = 0, .pOld = pRemoved, .pNew = NULL });
        }
    }
}

static void CMP_CompareAll(const CMPLISTING *pOld, const CMPLISTING *pNew, CMPRESULT *pResult)
{
    pResult->bSizes = pOld->bSizes && pNew->bSizes;
    pResult->bTimes = pOld->bFileTimes && pNew->bFileTimes;
    pResult->bHashes = pOld->bHashes && pNew->bHashes;
    pResult->bComments = CMP_HoldsComments(pOld) && CMP_HoldsComments(pNew);
    CMP_LeftOut(pOld, pNew, pResult);

    int bSame = 0;
    std::vector<int> aiNew = CMP_PairRoots(pOld, pNew, &bSame);
    CMPSIDE oldSide;
    CMP_InitSide(&oldSide, pOld, pNew, aiNew);

    // Each old entry's new one, found by its path, and the other way round.
    std::vector<UINT> auNewOf(pOld->aEntry.size(), 0), auOldOf(pNew->aEntry.size(), 0);
    // The slots are asked for some entries ahead, so that a search seldom waits.
    const size_t cAhead = 16;
    std::vector<UINT> auHash(cAhead);
    std::vector<std::string> asBuf(cAhead);
    auto ahead = [&](size_t i) {
        const CMPENTRY &e = pOld->aEntry[i];
        int iNew = aiNew[e.iRoot];
        if (iNew >= 0)
            auHash[i % cAhead] = CMP_HashAhead(pNew, CMP_OtherPath(&oldSide, e.iRoot, e.sPath, &asBuf[i % cAhead]),
                                               (UINT)iNew);
    };
    for (size_t i = 0; i < cAhead && i < pOld->aEntry.size(); i++)
        ahead(i);
    for (size_t i = 0; i < pOld->aEntry.size(); i++) {
        const CMPENTRY &e = pOld->aEntry[i];
        int iNew = aiNew[e.iRoot];
        if (iNew >= 0) {
            std::string sBuf;
            auNewOf[i] = CMP_EntryNumber(pNew, CMP_OtherPath(&oldSide, e.iRoot, e.sPath, &sBuf), (UINT)iNew,
                                         auHash[i % cAhead]);
        }
        if (i + cAhead < pOld->aEntry.size())
            ahead(i + cAhead);
        if (auNewOf[i])
            auOldOf[auNewOf[i] - 1] = (UINT)(i + 1);
    }
    std::vector<int> aiOld(pNew->aRoot.size(), -1);
    for (size_t i = 0; i < aiNew.size(); i++)
        if (aiNew[i] >= 0)
            aiOld[aiNew[i]] = (int)i;
    const std::vector<char> abOldNotHeld = CMP_NotHeld(pOld, pNew, auNewOf, aiNew),
                            abNewNotHeld = CMP_NotHeld(pNew, pOld, auOldOf, aiOld);

    std::vector<const CMPENTRY *> aRemoved, aAdded;
    std::vector<UINT> aiRemoved, aiAdded;   // their places in their listings
    for (size_t i = 0; i < pOld->aEntry.size(); i++) {
        const CMPENTRY &e = pOld->aEntry[i];
        UINT uNew = auNewOf[i];
        if (e.bOwn || (uNew && pNew->aEntry[uNew - 1].bOwn))
            continue;
        if (!uNew) {
            if (!abOldNotHeld[i]) {
                aRemoved.push_back(&e);
                aiRemoved.push_back((UINT)i);
            }
            continue;
        }
        const CMPENTRY *pNewEntry = &pNew->aEntry[uNew - 1];
        if (int fDiff = CMP_Differences(&e, pNewEntry, pResult))
            pResult->aDiff.push_back(CMPDIFF{ .iKind = CMP_CHANGED, .fDiff = fDiff, .pOld = &e, .pNew = pNewEntry });
    }
    for (size_t i = 0; i < pNew->aEntry.size(); i++) {
        if (!auOldOf[i] && !pNew->aEntry[i].bOwn && !abNewNotHeld[i]) {
            aAdded.push_back(&pNew->aEntry[i]);
            aiAdded.push_back((UINT)i);
        }
    }

    std::vector<char> abTaken(aAdded.size(), 0), abGone(aRemoved.size(), 0);
    CMP_FolderMoves(aRemoved, aiRemoved, aAdded, aiAdded, &abGone, &abTaken, pResult);
    CMP_FileMoves(aRemoved, aAdded, abGone, &abTaken, pResult);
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

static void CMP_ClearResult(CMPRESULT *pResult)
{
    std::vector<CMPDIFF>().swap(pResult->aDiff);
    pResult->aLeftOut.clear();
    for (LONGLONG &ll : pResult->allCount)
        ll = 0;
    pResult->qwBytesAdded = pResult->qwBytesRemoved = 0;
    pResult->bSizes = pResult->bTimes = pResult->bHashes = pResult->bComments = 0;
}

int CMP_Compare(const CMPLISTING *pOld, const CMPLISTING *pNew, CMPRESULT *pResult)
{
    CMP_ClearResult(pResult);
    try {
        CMP_CompareAll(pOld, pNew, pResult);
        return 1;
    } catch (const std::bad_alloc &) {
        CMP_ClearResult(pResult);
        return 0;
    }
}

void CMP_LeaveOut(CMPLISTING *pListing, const std::wstring &sFile)
{
    const std::wstring sFull = CMP_Canonical(sFile);
    for (size_t i = 0; i < pListing->aRoot.size(); i++) {
        std::wstring sRoot = CMP_RootFull(&pListing->aRoot[i]);
        if (sRoot.empty())
            continue;
        if (sRoot.back() != L'\\')
            sRoot += L'\\';
        if (sFull.size() <= sRoot.size() || lstrcmpiW(sFull.substr(0, sRoot.size()).c_str(), sRoot.c_str()) != 0)
            continue;
        std::string sPath = pListing->aRoot[i].sPrefix + TEXT_ToUtf8(sFull.substr(sRoot.size()));
        UINT u = CMP_EntryNumber(pListing, sPath, (UINT)i, CMP_Hash(sPath, (UINT)i));
        if (u && !pListing->aEntry[u - 1].bDir)
            pListing->aEntry[u - 1].bOwn = 1;
    }
}

void CMP_InitRelisting(const CMPLISTING *pOld, LISTRUN *pRun)
{
    LIST_InitRun(pRun);
    pRun->Options = pOld->Options;
    pRun->Extra = pOld->Extra;
    pRun->Extra.iFormat = LIST_FORMAT_JSON;
    pRun->Extra.bClipboard = 0;
    for (size_t i = 0; i < pOld->aRoot.size(); i++) {
        const CMPROOT &root = pOld->aRoot[i];
        const std::wstring &sPath = root.sPath.empty() ? root.sRoot : root.sPath;
        if (i == 0)
            pRun->sPath = sPath;
        else
            pRun->asMorePaths.push_back(sPath);
    }
}
