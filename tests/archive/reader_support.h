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
#include "archive/reader.h"
#include "test_support.h"

typedef std::vector<uint8_t> Bytes;

struct ENTRY {
    std::string strPath;
    uint32_t dwSize;
    std::string strDate;    // the DOS fields, decoded; 0000/00/00 00:00:00 when both are 0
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
    BYTESOURCE src = { (void *)&ab, ab.size(), MEM_ReadAt };
    return src;
}

inline std::string DosText(uint16_t wDate, uint16_t wTime)
{
    if (wDate == 0 && wTime == 0)
        return "0000/00/00 00:00:00";
    char sz[32];
    snprintf(sz, sizeof(sz), "%04d/%02d/%02d %02d:%02d:%02d", 1980 + (wDate >> 9), (wDate >> 5) & 15,
             wDate & 31, wTime >> 11, (wTime >> 5) & 63, (wTime & 31) * 2);
    return sz;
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

// Every entry the reader gives for the archive ab named pszName, whole;
// false when open refuses it. Each path must be terminated, the record must
// hold the low half of the size, and a runaway enumeration fails.
inline bool ReadWholeEntries(const READER &reader, const Bytes &ab, const char *pszName,
                             std::vector<READERENTRY> *paEntry)
{
    BYTESOURCE src = MEM_Source(ab);
    paEntry->clear();
    void *pState = reader.pfnOpen(&src, pszName);
    if (!pState)
        return false;
    READERENTRY entry;
    for (;;) {
        memset(&entry, 0xCC, sizeof(entry));
        if (!reader.pfnNext(pState, &entry))
            break;
        ArchiveEntryInfo &info = entry.info;
        EXPECT_TRUE(memchr(info.szEntryPath, '\0', sizeof(info.szEntryPath)) != NULL);
        EXPECT_TRUE(memchr(entry.szUtf8Path, '\0', sizeof(entry.szUtf8Path)) != NULL);
        info.szEntryPath[sizeof(info.szEntryPath) - 1] = '\0';
        entry.szUtf8Path[sizeof(entry.szUtf8Path) - 1] = '\0';
        EXPECT_EQ(info.dwFileSize, (uint32_t)entry.qwFileSize) << info.szEntryPath;
        EXPECT_TRUE(IsUtf8(entry.szUtf8Path)) << info.szEntryPath;
        paEntry->push_back(entry);
        if (paEntry->size() > 1000) {
            ADD_FAILURE() << "the enumeration does not end";
            break;
        }
    }
    EXPECT_EQ(reader.pfnNext(pState, &entry), 0) << "an ended enumeration stays ended";
    reader.pfnClose(pState);
    return true;
}

// The same as path, low 32 bits of the size and DOS date text.
inline bool ReadEntries(const READER &reader, const Bytes &ab, const char *pszName, std::vector<ENTRY> *paEntry)
{
    std::vector<READERENTRY> aWhole;
    bool bOpened = ReadWholeEntries(reader, ab, pszName, &aWhole);
    paEntry->clear();
    for (const READERENTRY &e : aWhole)
        paEntry->push_back({ e.info.szEntryPath, e.info.dwFileSize, DosText(e.info.wDosDate, e.info.wDosTime) });
    return bOpened;
}

// What an entry holds beyond the record: its path in both forms and the whole size.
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
    std::vector<READERENTRY> aWhole;
    ReadWholeEntries(reader, ab, pszName, &aWhole);
    std::vector<WHOLE> a;
    for (const READERENTRY &e : aWhole)
        a.push_back({ e.info.szEntryPath, e.szUtf8Path, e.qwFileSize });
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
