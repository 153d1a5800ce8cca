// What the tests of the built-in readers and streams share: archives held in
// memory behind a BYTESOURCE, the fixtures, the entries a reader gives, and
// builders of little-endian fields.
#pragma once
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <algorithm>
#include <initializer_list>
#include <ostream>
#include <string>
#include <utility>
#include <vector>
#include "archive/arcdll.h"
#include "archive/reader.h"
#include "test_support.h"

typedef std::vector<uint8_t> Bytes;

struct ENTRY {
    std::string strPath;
    uint32_t dwSize;
    std::string strDate;    // the local time; 0000/00/00 00:00:00 when none is stored
    bool operator==(const ENTRY &o) const
    {
        return strPath == o.strPath && dwSize == o.dwSize && strDate == o.strDate;
    }
};

inline std::ostream &operator<<(std::ostream &os, const ENTRY &e)
{
    return os << "{\"" << e.strPath << "\", " << e.dwSize << ", " << e.strDate << "}";
}

inline size_t MEM_ReadAt(void *pCtx, uint64_t qwOffset, void *pBuf, size_t cb)
{
    const Bytes *pab = (const Bytes *)pCtx;
    if (qwOffset >= pab->size())
        return 0;
    size_t n = pab->size() - (size_t)qwOffset < cb ? pab->size() - (size_t)qwOffset : cb;
    memcpy(pBuf, pab->data() + qwOffset, n);
    return n;
}

// A source over ab, which must outlive it.
inline BYTESOURCE MEM_Source(const Bytes &ab)
{
    BYTESOURCE src = { (void *)&ab, ab.size(), MEM_ReadAt, NULL };
    return src;
}

// Whole UTF-8 characters and nothing else.
inline bool IsUtf8(const std::string &str)
{
    const uint8_t *pb = (const uint8_t *)str.data();
    for (size_t i = 0; i < str.size();) {
        size_t n = pb[i] < 0x80 ? 1 : pb[i] >= 0xF0 ? 4 : pb[i] >= 0xE0 ? 3 : pb[i] >= 0xC2 ? 2 : 0;
        if (n == 0 || i + n > str.size())
            return false;
        for (size_t k = 1; k < n; k++)
            if ((pb[i + k] & 0xC0) != 0x80)
                return false;
        i += n;
    }
    return true;
}

// The date text of an entry's local time, as the flat list shows it;
// 0000/00/00 00:00:00 for an entry without one.
inline std::string EntryDateText(const ARCENTRY &e)
{
    FILETIME ft = { (DWORD)e.qwTime, (DWORD)(e.qwTime >> 32) };
    if (e.iTimeKind == ARC_TIME_UTC)
        FileTimeToLocalFileTime(&ft, &ft);
    else if (e.iTimeKind != ARC_TIME_LOCAL)
        return "0000/00/00 00:00:00";
    SYSTEMTIME st = {};
    FileTimeToSystemTime(&ft, &st);
    char sz[32];
    snprintf(sz, sizeof(sz), "%04d/%02d/%02d %02d:%02d:%02d", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute,
             st.wSecond);
    return sz;
}

// The entry's path in CP932, as an archiver library's record would hold it:
// converted from UTF-8, cut on a character boundary, a directory's "/" kept.
inline std::string EntryCp932Path(const ARCENTRY &e)
{
    if (e.iNameKind == ARC_NAME_CP932)
        return e.szPath;
    std::string strUtf8 = e.szPath;
    std::vector<char> ach(strUtf8.size() + 1);
    size_t cb = STR_Utf8ToCp932(strUtf8.data(), strUtf8.size(), ach.data(), ach.size());
    std::string str(ach.data(), cb);
    const size_t cbMax = ARC_CP932_MAX - 1;
    if (str.size() <= cbMax)
        return str;
    int bDir = str.back() == '/';
    size_t cbKeep = 0;
    while (cbKeep < str.size()) {
        uint8_t b = (uint8_t)str[cbKeep];
        size_t n = ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) ? 2 : 1;
        if (cbKeep + n > cbMax - (bDir ? 1 : 0))
            break;
        cbKeep += n;
    }
    return str.substr(0, cbKeep) + (bDir ? "/" : "");
}

// Every entry the reader gives for the archive ab named pszName, whole;
// false when open refuses it. Each path must be terminated and whole UTF-8
// where it says so, and a runaway enumeration fails. *piEnd, when given,
// takes how it ended (ARC_NEXT_END, ARC_NEXT_DAMAGED or ARC_NEXT_ENCRYPTED).
inline bool ReadWholeEntries(const READER &reader, const Bytes &ab, const char *pszName,
                             std::vector<ARCENTRY> *paEntry, int *piEnd = nullptr)
{
    BYTESOURCE src = MEM_Source(ab);
    paEntry->clear();
    void *pState = reader.pfnOpen(&src, pszName);
    if (!pState)
        return false;
    ARCENTRY entry;
    int iResult;
    for (;;) {
        memset(&entry, 0xCC, sizeof(entry));
        iResult = reader.pfnNext(pState, &entry);
        if (iResult != ARC_NEXT_ENTRY)
            break;
        EXPECT_TRUE(memchr(entry.szPath, '\0', sizeof(entry.szPath)) != NULL);
        entry.szPath[sizeof(entry.szPath) - 1] = '\0';
        if (entry.iNameKind == ARC_NAME_UTF8)
            EXPECT_TRUE(IsUtf8(entry.szPath)) << entry.szPath;
        else
            EXPECT_LT(strlen(entry.szPath), (size_t)ARC_CP932_MAX) << entry.szPath;
        size_t cb = strlen(entry.szPath);
        EXPECT_EQ(entry.bDirectory != 0, cb > 0 && entry.szPath[cb - 1] == '/') << entry.szPath;
        paEntry->push_back(entry);
        if (paEntry->size() > 1000) {
            ADD_FAILURE() << "the enumeration does not end";
            break;
        }
    }
    EXPECT_TRUE(iResult == ARC_NEXT_END || iResult == ARC_NEXT_DAMAGED || iResult == ARC_NEXT_ENCRYPTED) << iResult;
    EXPECT_EQ(reader.pfnNext(pState, &entry), iResult) << "an ended enumeration stays ended";
    if (piEnd)
        *piEnd = iResult;
    reader.pfnClose(pState);
    return true;
}

// The same as the CP932 path, low 32 bits of the size and the date text.
inline bool ReadEntries(const READER &reader, const Bytes &ab, const char *pszName, std::vector<ENTRY> *paEntry)
{
    std::vector<ARCENTRY> aWhole;
    bool bOpened = ReadWholeEntries(reader, ab, pszName, &aWhole);
    paEntry->clear();
    for (const ARCENTRY &e : aWhole)
        paEntry->push_back({ EntryCp932Path(e), (uint32_t)e.qwSize, EntryDateText(e) });
    return bOpened;
}

// What an entry holds beyond a library's record: its path in CP932 and, for
// a UTF-8 name, as stored, and the whole size.
struct WHOLE {
    std::string strPath;
    std::string strUtf8;
    uint64_t qwSize;
    bool operator==(const WHOLE &o) const
    {
        return strPath == o.strPath && strUtf8 == o.strUtf8 && qwSize == o.qwSize;
    }
};

inline std::ostream &operator<<(std::ostream &os, const WHOLE &e)
{
    return os << "{\"" << e.strPath << "\", \"" << e.strUtf8 << "\", " << e.qwSize << "}";
}

inline std::vector<WHOLE> WholeEntries(const READER &reader, const Bytes &ab, const char *pszName)
{
    std::vector<ARCENTRY> aWhole;
    ReadWholeEntries(reader, ab, pszName, &aWhole);
    std::vector<WHOLE> a;
    for (const ARCENTRY &e : aWhole)
        a.push_back({ EntryCp932Path(e), e.iNameKind == ARC_NAME_UTF8 ? e.szPath : "", e.qwSize });
    return a;
}

// tests/archive/fixtures/<pszKind>/<pszName>, whole.
inline Bytes LoadFixtureOf(const char *pszKind, const char *pszName)
{
    std::string strPath = TS_SourceDir(std::string("tests/archive/fixtures/") + pszKind + "/" + pszName);
    if (GetFileAttributesA(strPath.c_str()) == INVALID_FILE_ATTRIBUTES)
        ADD_FAILURE() << "no fixture " << strPath;
    std::string strBytes = TS_ReadFile(strPath);
    return Bytes(strBytes.begin(), strBytes.end());
}

// One entry's data as the reader's data gives it: its result and its bytes.
struct ENTRYDATA {
    std::string strPath;
    int iResult;
    Bytes abData;
};

// The data of every entry, each read right after next gave it.
inline std::vector<ENTRYDATA> EntryData(const READER &reader, const Bytes &ab, const char *pszName)
{
    std::vector<ENTRYDATA> a;
    BYTESOURCE src = MEM_Source(ab);
    void *pState = reader.pfnOpen(&src, pszName);
    if (!pState)
        return a;
    ARCENTRY e;
    while (reader.pfnNext(pState, &e) == ARC_NEXT_ENTRY) {
        ENTRYDATA d = { e.szPath, 0, Bytes((size_t)e.qwSize) };
        d.iResult = reader.pfnData(pState, d.abData.data(), d.abData.size());
        a.push_back(d);
    }
    reader.pfnClose(pState);
    return a;
}

// The paths and sizes bsdtar listed for one fixture of fixtures/<strKind>
// (its bsdtar.txt: "== name" before the lines of each).
inline std::vector<std::pair<std::string, uint64_t>> BsdtarListing(const std::string &strKind,
                                                                   const std::string &strFixture)
{
    std::vector<std::pair<std::string, uint64_t>> a;
    std::string strAll = TS_ReadFile(TS_SourceDir("tests/archive/fixtures/" + strKind + "/bsdtar.txt"));
    size_t i = strAll.find("== " + strFixture + "\n");
    if (i == std::string::npos)
        return a;
    i = strAll.find('\n', i) + 1;
    while (i < strAll.size() && strAll.compare(i, 3, "== ") != 0) {
        size_t iEnd = strAll.find('\n', i);
        std::string strLine = strAll.substr(i, iEnd - i);
        // mode, links, uid, gid, size, month, day, year or time, name
        char szMode[16], szMonth[8], szYear[8];
        unsigned long long qwSize;
        int iLinks, iUid, iGid, iDay, cchUsed = 0;
        if (sscanf(strLine.c_str(), "%15s %d %d %d %llu %7s %d %7s %n", szMode, &iLinks, &iUid, &iGid, &qwSize,
                   szMonth, &iDay, szYear, &cchUsed) == 8)
            a.push_back({ strLine.substr((size_t)cchUsed), qwSize });
        i = iEnd + 1;
    }
    return a;
}

inline bool IsPrefix(const std::vector<ENTRY> &aPart, const std::vector<ENTRY> &aWhole)
{
    return aPart.size() <= aWhole.size() && std::equal(aPart.begin(), aPart.end(), aWhole.begin());
}

// --- Builders of hand-made headers.

inline void Put16(Bytes &ab, uint32_t w)
{
    ab.push_back((uint8_t)w);
    ab.push_back((uint8_t)(w >> 8));
}

inline void Put32(Bytes &ab, uint32_t dw)
{
    Put16(ab, dw & 0xFFFF);
    Put16(ab, dw >> 16);
}

inline void Put64(Bytes &ab, uint64_t qw)
{
    Put32(ab, (uint32_t)qw);
    Put32(ab, (uint32_t)(qw >> 32));
}

// Byte by byte: GCC 12 sees a false overflow in an inlined range insert here.
inline void PutText(Bytes &ab, const std::string &str)
{
    for (char ch : str)
        ab.push_back((uint8_t)ch);
}

inline Bytes Cat(std::initializer_list<Bytes> aPart)
{
    Bytes ab;
    for (const Bytes &p : aPart)
        ab.insert(ab.end(), p.begin(), p.end());
    return ab;
}

// A damaged archive and the paths and sizes that must still be listed from it.
struct HOSTILE {
    const char *pszCase;
    Bytes ab;
    std::vector<std::pair<std::string, uint32_t>> aExpected;
};

inline void ExpectHostileCases(const READER &reader, const char *pszName, const std::vector<HOSTILE> &aCase)
{
    for (const HOSTILE &c : aCase) {
        std::vector<ENTRY> aEntry;
        ReadEntries(reader, c.ab, pszName, &aEntry);
        std::vector<std::pair<std::string, uint32_t>> aGot;
        for (const ENTRY &e : aEntry)
            aGot.push_back({ e.strPath, e.dwSize });
        EXPECT_EQ(aGot, c.aExpected) << c.pszCase;
    }
}
