#include "engine/comments.h"
#include "engine/fdx.h"
#include "engine/text.h"

const WCHAR CMT_FOLDER_FILE[] = L"descript.ion";

// Comment files are small: one larger than this is not read.
static const DWORD CMT_MAX_BYTES = 16 * 1024 * 1024;

static int CMT_ReadBytes(const std::wstring &sFile, std::string *psBytes)
{
    HANDLE h = CreateFileW(sFile.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                           OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    LARGE_INTEGER liSize;
    int bRead = GetFileSizeEx(h, &liSize) && liSize.QuadPart <= CMT_MAX_BYTES;
    if (bRead) {
        psBytes->resize((size_t)liSize.QuadPart);
        DWORD cbRead = 0;
        bRead = psBytes->empty() || (ReadFile(h, &(*psBytes)[0], (DWORD)psBytes->size(), &cbRead, NULL) &&
                                     cbRead == psBytes->size());
    }
    CloseHandle(h);
    return bRead;
}

std::wstring CMT_Decode(const std::string &sBytes)
{
    if (sBytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        return TEXT_FromUtf8(sBytes.data() + 3, (int)sBytes.size() - 3);
    return TEXT_FromCp932(sBytes.data(), (int)sBytes.size());
}

// A tree --info file is written on systems whose text is UTF-8: valid UTF-8
// is read so, other text as CP932.
static std::wstring CMT_DecodeInfo(const std::string &sBytes)
{
    if (sBytes.compare(0, 3, "\xEF\xBB\xBF") != 0 && !sBytes.empty() &&
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, sBytes.data(), (int)sBytes.size(), NULL, 0) > 0)
        return TEXT_FromUtf8(sBytes.data(), (int)sBytes.size());
    return CMT_Decode(sBytes);
}

// The text's lines, without their CR LF or LF.
static std::vector<std::wstring> CMT_Lines(const std::wstring &ws)
{
    std::vector<std::wstring> asLine;
    for (size_t i = 0; i < ws.size();) {
        size_t iEnd = ws.find(L'\n', i);
        if (iEnd == std::wstring::npos)
            iEnd = ws.size();
        size_t iStop = iEnd > i && ws[iEnd - 1] == L'\r' ? iEnd - 1 : iEnd;
        asLine.push_back(ws.substr(i, iStop - i));
        i = iEnd + 1;
    }
    return asLine;
}

static std::wstring CMT_Upper(const WCHAR *pch, int cch)
{
    std::wstring ws(pch, (size_t)cch);
    if (!ws.empty())
        CharUpperBuffW(&ws[0], (DWORD)ws.size());
    return ws;
}

static int CMT_IsBlank(WCHAR wch)
{
    return wch == L' ' || wch == L'\t';
}

// A line's name (quoted, or up to the first blank) and, after the blanks
// that follow it, its comment.
static int CMT_ParseLine(const std::wstring &sLine, std::wstring *psName, std::wstring *psComment)
{
    size_t iName = 0, iEnd;
    if (!sLine.empty() && sLine[0] == L'"') {
        iName = 1;
        iEnd = sLine.find(L'"', 1);
        if (iEnd == std::wstring::npos)
            return 0;
        *psName = sLine.substr(1, iEnd - 1);
        iEnd++;
    } else {
        iEnd = 0;
        while (iEnd < sLine.size() && !CMT_IsBlank(sLine[iEnd]))
            iEnd++;
        *psName = sLine.substr(iName, iEnd);
    }
    while (iEnd < sLine.size() && CMT_IsBlank(sLine[iEnd]))
        iEnd++;
    *psComment = sLine.substr(iEnd);
    return !psName->empty();
}

// A comment of several lines, as file managers after 4DOS write it: the
// lines joined by a backslash and "n", and the bytes 0x04 0xC2 at the end.
// Its lines are joined by a blank here, so that the comment is one field.
static void CMT_JoinLines(std::wstring *psComment, int bUtf8)
{
    const std::wstring sMark = bUtf8 ? std::wstring(L"\x04\xFFFD") : std::wstring(L"\x04\xFF82");
    if (psComment->size() < sMark.size() || psComment->compare(psComment->size() - sMark.size(), sMark.size(), sMark))
        return;
    psComment->resize(psComment->size() - sMark.size());
    for (size_t i; (i = psComment->find(L"\\n")) != std::wstring::npos;)
        psComment->replace(i, 2, L" ");
}

void CMT_ReadFolder(const std::wstring &sOpenDir, CMTFOLDER *pFolder)
{
    pFolder->Comments.clear();
    std::string sBytes;
    if (!CMT_ReadBytes(sOpenDir + CMT_FOLDER_FILE, &sBytes))
        return;
    const int bUtf8 = sBytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
    std::wstring sName, sComment;
    for (const std::wstring &sLine : CMT_Lines(CMT_Decode(sBytes)))
        if (CMT_ParseLine(sLine, &sName, &sComment)) {
            CMT_JoinLines(&sComment, bUtf8);
            pFolder->Comments.emplace(CMT_Upper(sName.data(), (int)sName.size()), sComment);
        }
}

const std::wstring *CMT_Find(const CMTFOLDER *pFolder, const WCHAR *pszName, int cchName)
{
    if (pFolder->Comments.empty())
        return NULL;
    auto it = pFolder->Comments.find(CMT_Upper(pszName, cchName));
    return it == pFolder->Comments.end() ? NULL : &it->second;
}

int CMT_ReadInfo(const std::wstring &sFile, CMTINFO *pInfo)
{
    pInfo->aItem.clear();
    std::string sBytes;
    if (!CMT_ReadBytes(sFile, &sBytes))
        return 0;
    int bComment = 0;   // the line before was a comment line: a pattern begins a new item
    for (const std::wstring &sLine : CMT_Lines(CMT_DecodeInfo(sBytes))) {
        if (sLine.empty() || sLine[0] == L'#')
            continue;
        if (sLine[0] == L'\t') {
            if (pInfo->aItem.empty())
                continue;
            size_t iText = sLine.find_first_not_of(L'\t');
            std::wstring &s = pInfo->aItem.back().sComment;
            if (iText != std::wstring::npos)
                s += (s.empty() ? L"" : L" ") + sLine.substr(iText);
            bComment = 1;
            continue;
        }
        if (bComment || pInfo->aItem.empty())
            pInfo->aItem.emplace_back();
        pInfo->aItem.back().asPattern.push_back(sLine);
        bComment = 0;
    }
    return 1;
}

int CMT_IsInfoFile(const WCHAR *pszFile)
{
    CMTINFO info;
    return !pszFile[0] || CMT_ReadInfo(pszFile, &info);
}

const std::wstring *CMT_InfoFind(const CMTINFO *pInfo, const std::wstring &sName, const std::wstring &sPath)
{
    for (const CMTINFOITEM &item : pInfo->aItem)
        for (const std::wstring &sPattern : item.asPattern) {
            const std::wstring &sAgainst = sPattern.find(L'/') != std::wstring::npos ? sPath : sName;
            if (FDX_MatchesList(sAgainst.c_str(), sPattern.c_str()))
                return &item.sComment;
        }
    return NULL;
}
