#include "engine/counts.h"
#include "engine/text.h"

void CNT_AppendGrouped(std::string &s, ULONGLONG qwValue)
{
    std::string sDigits;
    TEXT_AppendDecimal(sDigits, qwValue);
    for (size_t i = 0; i < sDigits.size(); i++) {
        if (i > 0 && (sDigits.size() - i) % 3 == 0)
            s += ',';
        s += sDigits[i];
    }
}

std::wstring CNT_GroupedText(LONGLONG llValue)
{
    std::string s = llValue < 0 ? "-" : "";
    CNT_AppendGrouped(s, llValue < 0 ? 0 - (ULONGLONG)llValue : (ULONGLONG)llValue);
    return std::wstring(s.begin(), s.end());
}

static void CNT_AppendNumber(std::string &s, ULONGLONG qwValue, const char *pszOne, const char *pszMany)
{
    CNT_AppendGrouped(s, qwValue);
    s += ' ';
    s += qwValue == 1 ? pszOne : pszMany;
}

void CNT_AppendCounts(std::string &s, ULONGLONG qwDirs, ULONGLONG qwFiles)
{
    CNT_AppendNumber(s, qwDirs, "directory", "directories");
    s += ", ";
    CNT_AppendNumber(s, qwFiles, "file", "files");
}

void CNT_AppendSummary(std::string &s, const LISTSUMMARY *pSummary)
{
    CNT_AppendCounts(s, pSummary->qwDirs, pSummary->qwFiles);
    s += ", ";
    CNT_AppendNumber(s, pSummary->qwBytes, "byte", "bytes");
}

void CNT_AppendSize(std::string &s, ULONGLONG qwSize, int iSizeFormat)
{
    const ULONGLONG qwBase = iSizeFormat == LIST_SIZE_SI ? 1000 : 1024;
    if (iSizeFormat == LIST_SIZE_BYTES || qwSize < qwBase) {
        TEXT_AppendDecimal(s, qwSize);
        return;
    }
    static const char szUnit[] = "KMGTPE";
    // The unit grows while the rounded figure would reach the next one; the
    // remainder's tenths stay within 64 bits, as the unit is below 2^61.
    ULONGLONG qwUnit = 1, qwTenths = 0, qwWhole = 0;
    int iUnit = -1;
    do {
        qwUnit *= qwBase;
        iUnit++;
        qwTenths = qwSize / qwUnit * 10 + (qwSize % qwUnit * 10 + qwUnit / 2) / qwUnit;
        qwWhole = qwSize / qwUnit + (qwSize % qwUnit >= qwUnit - qwUnit / 2 ? 1 : 0);
    } while (qwTenths >= 100 && qwWhole >= qwBase && iUnit < 5);
    if (qwTenths < 100) {
        TEXT_AppendDecimal(s, qwTenths / 10);
        s += '.';
        TEXT_AppendDecimal(s, qwTenths % 10);
    } else {
        TEXT_AppendDecimal(s, qwWhole);
    }
    s += szUnit[iUnit];
}

void CNT_AppendAttributes(std::string &s, DWORD dwAttributes)
{
    static const struct {
        DWORD dwBit;
        char  ch;
    } aLetter[] = {
        { FILE_ATTRIBUTE_READONLY, 'R' }, { FILE_ATTRIBUTE_HIDDEN, 'H' }, { FILE_ATTRIBUTE_SYSTEM, 'S' },
        { FILE_ATTRIBUTE_ARCHIVE, 'A' }, { FILE_ATTRIBUTE_DIRECTORY, 'D' }, { FILE_ATTRIBUTE_REPARSE_POINT, 'L' },
    };
    size_t cbOld = s.size();
    for (const auto &letter : aLetter)
        if (dwAttributes & letter.dwBit)
            s += letter.ch;
    if (s.size() == cbOld)
        s += '-';
}

void CNT_WriteMoreLine(const LISTWRITER *pWriter, DWORD dwDirs, DWORD dwFiles)
{
    std::string s;
    CNT_AppendGrouped(s, (ULONGLONG)dwDirs + dwFiles);
    s += " more (";
    CNT_AppendGrouped(s, dwDirs);
    s += dwDirs == 1 ? " directory, " : " directories, ";
    CNT_AppendGrouped(s, dwFiles);
    s += dwFiles == 1 ? " file)" : " files)";
    std::wstring ws = L"\u2026 " + std::wstring(s.begin(), s.end());
    LISTLINE line = {};
    line.Name.pv = ws.c_str();
    line.Name.cch = (int)ws.size();
    line.Name.iKind = LIST_TEXT_WIDE;
    line.bLast = 1;
    line.bMore = 1;
    line.dwMoreDirs = dwDirs;
    line.dwMoreFiles = dwFiles;
    pWriter->pfnLine(pWriter->pCtx, &line);
}
