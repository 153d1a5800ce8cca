#include "settings/pathlist.h"
#include "settings/ini.h"
#include "engine/text.h"

static const char szNumKey[]     = "Num";
static const char szPathFormat[] = "PATH%d";

// A path that CP932 cannot hold, or that does not fit the classic 259 bytes,
// is kept as this marker and its UTF-8 bytes, each byte outside the printable
// ASCII range (and "%") as "%XX". No Windows path begins with "<", so a
// reader that knows only CP932 values takes it for no path.
static const char szUtf8Marker[] = "<UTF-8>";
static const int  cbMarker       = sizeof szUtf8Marker - 1;
static const int  cbPlainMax     = 259;

static bool PATHLIST_IsMarked(const std::string &s)
{
    return s.compare(0, cbMarker, szUtf8Marker) == 0;
}

static bool PATHLIST_KeepsAsIs(char ch)
{
    return ch > ' ' && ch < 0x7F && ch != '%';
}

static std::string PATHLIST_Encode(const std::wstring &wsPath)
{
    static const char szHex[] = "0123456789ABCDEF";
    std::string s = szUtf8Marker;
    for (char ch : TEXT_ToUtf8(wsPath)) {
        if (PATHLIST_KeepsAsIs(ch)) {
            s += ch;
            continue;
        }
        s += '%';
        s += szHex[(BYTE)ch >> 4];
        s += szHex[(BYTE)ch & 15];
    }
    return s;
}

static int PATHLIST_HexDigit(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    return -1;
}

// The path of a marked value; empty when a "%" lacks its two digits, when it
// escapes a NUL (which would end the path early and name another folder) or
// the bytes are no UTF-8.
static std::wstring PATHLIST_Decode(const std::string &sValue)
{
    std::string sUtf8;
    for (size_t i = cbMarker; i < sValue.size(); i++) {
        if (sValue[i] != '%') {
            sUtf8 += sValue[i];
            continue;
        }
        int iHigh = i + 2 < sValue.size() ? PATHLIST_HexDigit(sValue[i + 1]) : -1;
        int iLow  = iHigh >= 0 ? PATHLIST_HexDigit(sValue[i + 2]) : -1;
        if (iLow < 0 || (iHigh == 0 && iLow == 0))
            return std::wstring();
        sUtf8 += (char)(iHigh * 16 + iLow);
        i += 2;
    }
    if (sUtf8.empty()
        || !MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, sUtf8.data(), (int)sUtf8.size(), NULL, 0))
        return std::wstring();
    return TEXT_FromUtf8(sUtf8.data(), (int)sUtf8.size());
}

// Every path that CP932 holds within the classic bound is written as before.
static std::string PATHLIST_ValueOf(const std::wstring &wsPath)
{
    BOOL bLost = FALSE;
    std::string s = TEXT_ToCp932(wsPath, &bLost);
    if (bLost || s.size() > (size_t)cbPlainMax || PATHLIST_IsMarked(s))
        return PATHLIST_Encode(wsPath);
    return s;
}

// A plain value is cut to the classic 259 bytes; a marked one is read whole.
static std::wstring PATHLIST_ReadEntry(int iIndex)
{
    char szValue[cbPlainMax + 1];
    INI_GetPathListStringF(szPathFormat, iIndex, szValue, sizeof szValue);
    std::string sValue = szValue;
    if (!PATHLIST_IsMarked(sValue))
        return TEXT_FromCp932(sValue.c_str());
    return PATHLIST_Decode(INI_GetPathListWholeStringF(szPathFormat, iIndex));
}

void PATHLIST_Save(const std::vector<std::wstring> &awsPath)
{
    INI_WritePathListInt(szNumKey, 0);
    for (int i = 0; i < PATHLIST_MAX; i++)
        INI_WritePathListStringF(szPathFormat, i, "");

    int n = (int)awsPath.size();
    INI_WritePathListInt(szNumKey, n);
    for (int i = 0; i < n; i++)
        INI_WritePathListStringF(szPathFormat, i, PATHLIST_ValueOf(awsPath[i]).c_str());
}

std::vector<std::wstring> PATHLIST_Load(void)
{
    std::vector<std::wstring> awsPath;
    int iNum = INI_GetPathListInt(szNumKey);
    for (int i = 0; i < iNum; i++) {
        awsPath.push_back(PATHLIST_ReadEntry(i));
        // Every save writes the first PATHLIST_MAX keys; a gap beyond them means
        // Num outruns the file, which must not cost one box per missing index.
        if (awsPath.back().empty() && i >= PATHLIST_MAX)
            break;
    }
    return awsPath;
}
