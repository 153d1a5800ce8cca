/*
 * Builds file URLs and page-relative links, and follows a listing as it is written so that the
 * entry written last always has a full path. LINK_Init fixes the mode, the roots and the page's
 * folder. After it LINK_Line puts each entry's path into sLast, LINK_Enter and LINK_Leave push and
 * pop the levels of aFolder, and LINK_AppendLast turns sLast into a link. An archive is entered
 * only after its own LINK_Line, since LINK_Enter takes the archive's path from sLast.
 */
#include "engine/links.h"
#include "engine/file.h"
#include "engine/writer_nest.h"

// NEST_NextCodePoint moves i on, so the loop has no step of its own. The tests work on single
// UTF-8 bytes, as the bytes of a longer sequence are all 0x80 or above: U+00E9 is C3 A9 and
// becomes "%C3%A9".
void LINK_AppendEncoded(std::string &s, const std::wstring &ws)
{
    static const char achHex[] = "0123456789ABCDEF";
    std::string sUtf8;
    for (size_t i = 0; i < ws.size();) {
        sUtf8.clear();
        NEST_AppendUtf8(sUtf8, NEST_NextCodePoint(ws, &i));
        for (unsigned char b : sUtf8) {
            if (b == '\\' || b == '/')
                s += '/';
            else if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
                     b == '.' || b == '_' || b == '~')
                s += (char)b;
            else {
                s += '%';
                s += achHex[b >> 4];
                s += achHex[b & 15];
            }
        }
    }
}

// The part of a full path that names its volume: "C:", or "\\server\share".
static size_t LINK_VolumeLength(const std::wstring &s)
{
    if (s.size() >= 2 && s[1] == L':')
        return 2;
    if (s.compare(0, 2, L"\\\\") != 0)
        return 0;
    // In "\\server\share\dir" the backslashes found are at 8 and 14, so the volume is the first 14
    // characters.
    size_t iShare = s.find(L'\\', 2);
    if (iShare == std::wstring::npos)
        return s.size();
    size_t iEnd = s.find(L'\\', iShare + 1);
    return iEnd == std::wstring::npos ? s.size() : iEnd;
}

static int LINK_SameText(const std::wstring &a, size_t ia, const std::wstring &b, size_t ib, size_t cch)
{
    // Ordinal and without regard to case; both ranges must lie within their strings.
    return CompareStringOrdinal(a.data() + ia, (int)cch, b.data() + ib, (int)cch, TRUE) == CSTR_EQUAL;
}

// "file:///C:/..." for a drive, "file://server/share/..." for a UNC path.
static void LINK_AppendAbsolute(std::string &s, const std::wstring &sPath)
{
    if (sPath.size() >= 2 && sPath[1] == L':') {
        s += "file:///";
        s += (char)sPath[0];
        s += ':';
        LINK_AppendEncoded(s, sPath.substr(2));
    } else if (sPath.compare(0, 2, L"\\\\") == 0) {
        s += "file://";
        LINK_AppendEncoded(s, sPath.substr(2));
    } else {
        s += "file:///";
        LINK_AppendEncoded(s, sPath);
    }
}

// From the page's folder: up to the folder both share, then down. A path on
// another volume has only its absolute link.
static void LINK_AppendRelative(std::string &s, const std::wstring &sPage, const std::wstring &sPath)
{
    size_t cchVolume = LINK_VolumeLength(sPage);
    // Equal lengths come first, so that the text comparison stays within both paths.
    if (cchVolume == 0 || LINK_VolumeLength(sPath) != cchVolume || !LINK_SameText(sPage, 0, sPath, 0, cchVolume)) {
        LINK_AppendAbsolute(s, sPath);
        return;
    }
    // The folders both paths go through, each ending at a backslash.
    size_t iCommon = cchVolume;
    // iCommon moves only past a backslash, so "C:\web1\" and "C:\web2\" share just "C:\". From
    // page folder "C:\web\out\" to "C:\web\src\a.c" it ends at 7, and the link is "../src/a.c".
    for (size_t i = cchVolume; i < sPage.size() && i < sPath.size(); i++) {
        if (!LINK_SameText(sPage, i, sPath, i, 1))
            break;
        if (sPage[i] == L'\\')
            iCommon = i + 1;
    }
    // Drops the backslash after the volume when the page's path has none there; the rest would
    // otherwise begin with "/" and lead to the host's root.
    if (iCommon == cchVolume && sPath.size() > cchVolume && sPath[cchVolume] == L'\\')
        iCommon = cchVolume + 1;
    for (size_t i = iCommon; i < sPage.size(); i++)
        if (sPage[i] == L'\\')
            s += "../";
    std::wstring sRest = sPath.substr(iCommon);
    // Empty when the path is the page's folder or one above it; "./" keeps the link from being
    // empty.
    if (sRest.empty())
        s += "./";
    else
        LINK_AppendEncoded(s, sRest);
}

void LINK_AppendPath(std::string &s, const LINKS *pLinks, const std::wstring &sFull)
{
    if (pLinks->iMode == LINK_RELATIVE)
        LINK_AppendRelative(s, pLinks->sPageDir, FILE_WithoutLongForm(sFull));
    else if (pLinks->iMode == LINK_ABSOLUTE)
        LINK_AppendAbsolute(s, FILE_WithoutLongForm(sFull));
}

void LINK_AppendLast(std::string &s, const LINKS *pLinks)
{
    LINK_AppendPath(s, pLinks, pLinks->sLast);
}

void LINK_Init(LINKS *pLinks, const LISTSETUP *pSetup, const std::wstring &sShowRoot)
{
    pLinks->iMode = pSetup->pExtra ? pSetup->pExtra->iLinks : LINK_NONE;
    pLinks->sShowRoot = FILE_DirectoryPrefix(sShowRoot);
    pLinks->sFullRoot = pSetup->psFullRoot ? *pSetup->psFullRoot : FILE_FullPathName(sShowRoot.c_str());
    pLinks->sPageDir = pSetup->psPageDir && !pSetup->psPageDir->empty()
                           ? FILE_DirectoryPrefix(FILE_WithoutLongForm(*pSetup->psPageDir))
                           : FILE_DirectoryPrefix(FILE_CurrentDirectory());
    pLinks->aFolder.clear();
    // Until the first LINK_Line the last entry is the root itself.
    pLinks->sLast = pLinks->sFullRoot;
}

void LINK_Line(LINKS *pLinks, const std::wstring &sName)
{
    if (!LINK_IsOn(pLinks))
        return;
    if (pLinks->aFolder.empty())
        pLinks->sLast = FILE_DirectoryPrefix(pLinks->sFullRoot) + sName;
    else if (pLinks->aFolder.back().bArchive)
        pLinks->sLast = pLinks->aFolder.back().sPath;
    else
        pLinks->sLast = pLinks->aFolder.back().sPath + sName;
}

// A folder comes as listed; below the root as listed lies the root's full path.
void LINK_Enter(LINKS *pLinks, const std::wstring *psDir)
{
    if (!LINK_IsOn(pLinks))
        return;
    if (!psDir) {
        // An archive inside an archive keeps the outer one's path, the only one that is a file on
        // disk.
        int bInArchive = !pLinks->aFolder.empty() && pLinks->aFolder.back().bArchive;
        pLinks->aFolder.push_back(LINKFOLDER{ .sPath = bInArchive ? pLinks->aFolder.back().sPath : pLinks->sLast,
                                              .bArchive = 1 });
        return;
    }
    std::wstring sDir = FILE_DirectoryPrefix(*psDir);
    std::wstring sFull = FILE_DirectoryPrefix(pLinks->sFullRoot);
    // With "src\" as listed and "C:\p\src" as the full root, "src\sub\" becomes "C:\p\src\sub\". A
    // shorter folder would make substr throw, so it stands for the root.
    if (sDir.size() >= pLinks->sShowRoot.size())
        sFull += sDir.substr(pLinks->sShowRoot.size());
    pLinks->aFolder.push_back(LINKFOLDER{ .sPath = sFull, .bArchive = 0 });
}

void LINK_Leave(LINKS *pLinks)
{
    if (LINK_IsOn(pLinks) && !pLinks->aFolder.empty())
        pLinks->aFolder.pop_back();
}
