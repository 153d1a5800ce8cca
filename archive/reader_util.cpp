// Helpers of the built-in readers (archive/reader_util.h).
#include <string.h>
#include "archive/reader_util.h"

uint16_t RDR_Get16(const uint8_t *p)
{
    // The value is built byte by byte, so p needs no alignment and the host's byte order does not
    // matter: 34 12 gives 0x1234.
    return (uint16_t)(p[0] | (p[1] << 8));
}

uint32_t RDR_Get32(const uint8_t *p)
{
    // The high half is widened before the shift; as a uint16_t it would be promoted to int, and a
    // value from 0x8000 up would shift into the sign bit.
    return (uint32_t)RDR_Get16(p) | ((uint32_t)RDR_Get16(p + 2) << 16);
}

uint64_t RDR_Get64(const uint8_t *p)
{
    return (uint64_t)RDR_Get32(p) | ((uint64_t)RDR_Get32(p + 4) << 32);
}

size_t RDR_Read(const BYTESOURCE *pSrc, uint64_t qwOffset, void *pBuf, size_t cb)
{
    // Must come before the subtraction below, which would wrap for an offset past the end.
    if (qwOffset >= pSrc->qwSize)
        return 0;
    if (cb > pSrc->qwSize - qwOffset)
        cb = (size_t)(pSrc->qwSize - qwOffset);
    size_t cbDone = 0;
    // A source may deliver less than asked, so it is called again for the rest until cb bytes are
    // there.
    while (cbDone < cb) {
        size_t n = pSrc->pfnReadAt(pSrc->pCtx, qwOffset + cbDone, (uint8_t *)pBuf + cbDone, cb - cbDone);
        // A count of 0, or one larger than asked, ends the read as a failure; cbDone therefore
        // cannot exceed cb.
        if (n == 0 || n > cb - cbDone)
            break;
        cbDone += n;
    }
    return cbDone;
}

int RDR_ReadExact(const BYTESOURCE *pSrc, uint64_t qwOffset, void *pBuf, size_t cb)
{
    // A request for 0 bytes succeeds at any offset.
    return RDR_Read(pSrc, qwOffset, pBuf, cb) == cb;
}

int RDR_IsLeadByte(uint8_t b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

static int RDR_IsTrailByte(uint8_t b)
{
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

size_t RDR_Cp932CharSize(const char *pch, size_t cb)
{
    // The length is tested first, so that pch[1] is not read past the end; a lead byte in last
    // place counts as one byte.
    return cb >= 2 && RDR_IsLeadByte((uint8_t)pch[0]) && RDR_IsTrailByte((uint8_t)pch[1]) ? 2 : 1;
}

size_t RDR_CutCp932(const char *pch, size_t cb, size_t cbMax)
{
    size_t i = 0;
    while (i < cb) {
        // With cbMax 2, "a" followed by a double-byte character stops at 1, as 1 + 2 exceeds 2.
        size_t n = RDR_Cp932CharSize(pch + i, cb - i);
        if (i + n > cbMax)
            break;
        i += n;
    }
    return i;
}

// Length of the UTF-8 sequence starting at pb[i] (2 to 4), or 0 when it is
// not one: no overlong forms, surrogates or values past U+10FFFF.
static size_t RDR_Utf8Sequence(const uint8_t *pb, size_t cb, size_t i)
{
    uint8_t b = pb[i];
    // C0, C1 and F5 to FF start nothing, and neither does a stray trail byte (80 to BF).
    size_t n = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    if (n == 0 || i + n > cb)
        return 0;
    for (size_t k = 1; k < n; k++)
        if ((pb[i + k] & 0xC0) != 0x80)
            return 0;
    uint8_t b1 = pb[i + 1];
    // The first trail byte has a narrower range after four leads: below A0 after E0 and below 90
    // after F0 are overlong forms, above 9F after ED are surrogates, above 8F after F4 lie past
    // U+10FFFF.
    if ((b == 0xE0 && b1 < 0xA0) || (b == 0xED && b1 > 0x9F) || (b == 0xF0 && b1 < 0x90) || (b == 0xF4 && b1 > 0x8F))
        return 0;
    return n;
}

// 1 when the text is whole UTF-8; *piLongest: its longest sequence in bytes
// (1 for ASCII alone, 0 for an empty text).
static int RDR_ScanUtf8(const char *pch, size_t cb, size_t *piLongest)
{
    const uint8_t *pb = (const uint8_t *)pch;
    *piLongest = 0;
    for (size_t i = 0; i < cb;) {
        size_t n = pb[i] < 0x80 ? 1 : RDR_Utf8Sequence(pb, cb, i);
        if (n == 0)
            return 0;
        if (n > *piLongest)
            *piLongest = n;
        i += n;
    }
    return 1;
}

static int RDR_IsUtf8(const char *pch, size_t cb)
{
    size_t iLongest;
    return RDR_ScanUtf8(pch, cb, &iLongest);
}

int RDR_Utf8Kind(const char *pch, size_t cb)
{
    size_t iLongest;
    if (!RDR_ScanUtf8(pch, cb, &iLongest))
        return RDR_UTF8_INVALID;
    // An empty text has a longest sequence of 0 and so counts as ASCII.
    return iLongest <= 1 ? RDR_UTF8_ASCII : iLongest == 2 ? RDR_UTF8_TWO_BYTES : RDR_UTF8_LONGER;
}

int RDR_IsUtf8NonAscii(const char *pch, size_t cb)
{
    size_t iLongest;
    return RDR_ScanUtf8(pch, cb, &iLongest) && iLongest > 1;
}

static size_t RDR_UpToNul(const char *pch, size_t cb)
{
    const char *pchNul = (const char *)memchr(pch, '\0', cb);
    return pchNul ? (size_t)(pchNul - pch) : cb;
}

void RDR_SetSize(ARCENTRY *pEntry, uint64_t qwSize)
{
    pEntry->qwSize = qwSize;
}

static int RDR_IsLeapYear(int iYear)
{
    return (iYear % 4 == 0 && iYear % 100 != 0) || iYear % 400 == 0;
}

// Days from 1601-01-01 to the first of the month (proleptic Gregorian).
static int64_t RDR_DaysSince1601(int iYear, int iMonth)
{
    static const int aiBefore[12] = { 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334 };
    int64_t y = iYear - 1601;
    // 1601 opens a 400-year cycle, so plain divisions count the leap days of the years before. For
    // 1980, y is 379: 138335 + 94 - 3 + 0 = 138426 days to January 1.
    int64_t iDays = y * 365 + y / 4 - y / 100 + y / 400 + aiBefore[iMonth - 1];
    return iDays + ((iMonth > 2 && RDR_IsLeapYear(iYear)) ? 1 : 0);
}

int RDR_DosToFileTime(uint16_t wDosDate, uint16_t wDosTime, uint64_t *pqwTime)
{
    static const int aiDays[12] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    int iYear = 1980 + (wDosDate >> 9);
    int iMonth = (wDosDate >> 5) & 0x0F;
    int iDay = wDosDate & 0x1F;
    // The four bits of the month can hold 0 and 13 to 15, so this test must precede the use of
    // iMonth as an index.
    if (iMonth < 1 || iMonth > 12 || iDay < 1)
        return 0;
    if (iDay > aiDays[iMonth - 1] + ((iMonth == 2 && RDR_IsLeapYear(iYear)) ? 1 : 0))
        return 0;
    int iHour = wDosTime >> 11, iMinute = (wDosTime >> 5) & 0x3F, iSecond = (wDosTime & 0x1F) * 2;
    // The bit fields reach 31 hours, 63 minutes and 62 seconds, hence the range check.
    if (iHour > 23 || iMinute > 59 || iSecond > 59)
        return 0;
    // Days count from 0, hence the - 1. Date 0x0021 is 1980-01-01 and gives 138426.
    int64_t iDays = RDR_DaysSince1601(iYear, iMonth) + iDay - 1;
    *pqwTime = (uint64_t)(((iDays * 24 + iHour) * 60 + iMinute) * 60 + iSecond) * 10000000ULL;
    return 1;
}

void RDR_SetDosTime(ARCENTRY *pEntry, uint16_t wDosDate, uint16_t wDosTime)
{
    // For an invalid date qwTime keeps what it held; only the kind tells that there is no time.
    pEntry->iTimeKind = RDR_DosToFileTime(wDosDate, wDosTime, &pEntry->qwTime) ? ARC_TIME_LOCAL : ARC_TIME_NONE;
}

void RDR_SetUnixTime(ARCENTRY *pEntry, int64_t tUnix)
{
    // An out-of-range time comes back as 0, which RDR_SetUtcTime turns into ARC_TIME_NONE.
    RDR_SetUtcTime(pEntry, RDR_UnixToFileTime(tUnix));
}

void RDR_SetUtcTime(ARCENTRY *pEntry, uint64_t qwFileTime)
{
    pEntry->qwTime = qwFileTime;
    pEntry->iTimeKind = qwFileTime ? ARC_TIME_UTC : ARC_TIME_NONE;
}

uint64_t RDR_UnixToFileTime(int64_t tUnix)
{
    const int64_t tEpochDiff = 11644473600LL;   // 1601 to 1970 in seconds
    // Checked before the addition, so that neither it nor the product overflows: the upper limit
    // is the last whole second whose file time fits a signed 64-bit integer.
    if (tUnix < -tEpochDiff || tUnix > 910692730085LL)
        return 0;
    return (uint64_t)(tUnix + tEpochDiff) * 10000000ULL;
}

void RDR_BackslashToSlash(char *pch, size_t cb, int bCp932)
{
    for (size_t i = 0; i < cb; i++) {
        if (pch[i] == '\\')
            pch[i] = '/';
        else if (bCp932 && RDR_IsLeadByte((uint8_t)pch[i]) && i + 1 < cb)
            i++;
    }
}

static void RDR_AppendCodePoint(std::string &str, uint32_t c)
{
    if (c < 0x80) {
        str += (char)c;
        return;
    }
    int cTrail = c < 0x800 ? 1 : c < 0x10000 ? 2 : 3;
    static const uint8_t abLead[4] = { 0, 0xC0, 0xE0, 0xF0 };
    // The lead byte takes the top bits, each trail byte six more: U+3042 has cTrail 2 and becomes
    // E3 81 82.
    str += (char)(abLead[cTrail] | (c >> (6 * cTrail)));
    for (int k = cTrail - 1; k >= 0; k--)
        str += (char)(0x80 | ((c >> (6 * k)) & 0x3F));
}

std::string RDR_Utf16ToUtf8(const uint8_t *pb, size_t cb)
{
    std::string str;
    str.reserve(cb / 2);
    // An odd last byte is ignored.
    for (size_t i = 0; i + 1 < cb; i += 2) {
        uint32_t c = RDR_Get16(pb + i);
        if (c == 0)
            break;
        // At the end of the text 0 stands in for the next unit; it is no low surrogate, so a high
        // one there counts as unpaired.
        uint32_t cLow = i + 3 < cb ? RDR_Get16(pb + i + 2) : 0;
        if (c >= 0xD800 && c <= 0xDBFF && cLow >= 0xDC00 && cLow <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The extra step below passes the
            // low surrogate.
            c = 0x10000 + ((c - 0xD800) << 10) + (cLow - 0xDC00);
            i += 2;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        RDR_AppendCodePoint(str, c);
    }
    return str;
}

// The text with every byte that starts no UTF-8 sequence replaced by U+FFFD.
static std::string RDR_CleanUtf8(const char *pch, size_t cb)
{
    const uint8_t *pb = (const uint8_t *)pch;
    std::string str;
    for (size_t i = 0; i < cb;) {
        size_t n = pb[i] < 0x80 ? 1 : RDR_Utf8Sequence(pb, cb, i);
        if (n == 0) {
            str += "\xEF\xBF\xBD";
            // Only one byte is skipped, so a good character right after a broken lead byte
            // survives: E3 41 becomes U+FFFD and "A".
            i++;
        } else {
            str.append(pch + i, n);
            i += n;
        }
    }
    return str;
}

// The longest head of valid UTF-8, at most cbMax bytes, that splits no character.
static size_t RDR_CutUtf8(const char *pch, size_t cb, size_t cbMax)
{
    size_t i = 0;
    while (i < cb) {
        uint8_t b = (uint8_t)pch[i];
        // The lead byte alone gives the length, which holds only for valid UTF-8; RDR_SetUtf8Path
        // checks or cleans the text first.
        size_t n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        if (i + n > cbMax)
            break;
        i += n;
    }
    return i;
}

// A path into a buffer of cbOut bytes, cut by pfnCut on a character boundary;
// a directory, and a name that ends in "/", ends in "/" even when cut.
static void RDR_PutPath(char *pszOut, size_t cbOut, const char *pch, size_t cb, int bDir,
                        size_t (*pfnCut)(const char *, size_t, size_t))
{
    // One byte is kept for the NUL.
    size_t cbMax = cbOut - 1;
    int bSlash = cb > 0 && pch[cb - 1] == '/';
    // This also reduces bDir to 0 or 1, as it is added to a length below.
    bDir = bDir || bSlash;
    size_t cbKeep = cb;
    // Room for a "/" is counted only where the name lacks one. With cbOut 8, the directory
    // "abcdefg" needs 8 bytes but has 7, so it is cut to "abcdef" and stored as "abcdef/".
    if (cb + (bSlash ? 0 : bDir) > cbMax)
        cbKeep = pfnCut(pch, cb, cbMax - (bDir ? 1 : 0));
    memcpy(pszOut, pch, cbKeep);
    // The cut head may itself end in "/", which is then not doubled. An empty directory name
    // becomes "/".
    if (bDir && (cbKeep == 0 || pch[cbKeep - 1] != '/'))
        pszOut[cbKeep++] = '/';
    pszOut[cbKeep] = '\0';
}

static void RDR_MarkDirectory(ARCENTRY *pEntry)
{
    size_t cb = strlen(pEntry->szPath);
    // Read back from the stored path, so the flag and the final "/" cannot disagree.
    pEntry->bDirectory = cb > 0 && pEntry->szPath[cb - 1] == '/';
}

void RDR_SetPath(ARCENTRY *pEntry, const char *pch, size_t cb, int bDir)
{
    RDR_PutPath(pEntry->szPath, ARC_CP932_MAX, pch, RDR_UpToNul(pch, cb), bDir, RDR_CutCp932);
    pEntry->iNameKind = ARC_NAME_CP932;
    RDR_MarkDirectory(pEntry);
}

void RDR_SetUtf8Path(ARCENTRY *pEntry, const char *pch, size_t cb, int bDir)
{
    // Done before the check, so that bytes after the NUL have no say in whether the name is valid.
    cb = RDR_UpToNul(pch, cb);
    // A valid name, as nearly every one is, is taken as it stands.
    if (RDR_IsUtf8(pch, cb)) {
        RDR_PutPath(pEntry->szPath, sizeof(pEntry->szPath), pch, cb, bDir, RDR_CutUtf8);
    } else {
        // Cleaned before it is cut, since each replaced byte grows to three and the limit applies
        // to the result.
        std::string strUtf8 = RDR_CleanUtf8(pch, cb);
        RDR_PutPath(pEntry->szPath, sizeof(pEntry->szPath), strUtf8.data(), strUtf8.size(), bDir, RDR_CutUtf8);
    }
    pEntry->iNameKind = ARC_NAME_UTF8;
    RDR_MarkDirectory(pEntry);
}

void RDR_SetGuessedPath(ARCENTRY *pEntry, const char *pch, size_t cb, int bDir)
{
    cb = RDR_UpToNul(pch, cb);
    // Plain ASCII takes the CP932 way too, with its shorter limit.
    if (RDR_IsUtf8NonAscii(pch, cb))
        RDR_SetUtf8Path(pEntry, pch, cb, bDir);
    else
        RDR_SetPath(pEntry, pch, cb, bDir);
}

void RDR_ClearEntry(ARCENTRY *pEntry)
{
    pEntry->szPath[0] = '\0';
    pEntry->iNameKind = 0;
    pEntry->qwSize = 0;
    // RDR_SetDosTime leaves this 0 in place when the date is invalid, so an entry is cleared
    // before its fields are set.
    pEntry->qwTime = 0;
    pEntry->iTimeKind = ARC_TIME_NONE;
    pEntry->bDirectory = 0;
    pEntry->bEncrypted = 0;
}
