// Links from a listing's entries to the files they stand for: file URLs in
// UTF-8, every byte but letters, digits and "-._~" percent-encoded, so that
// decoding one gives back the path. Relative ones are taken from the page's
// folder and still resolve after the tree and the page move together; an
// entry inside an archive links to its archive. The nested writers keep one
// of these beside their nesting.
#pragma once
#include "engine/writer.h"
#include <string>
#include <vector>

// --links: no links (no path of the root anywhere), file URLs, or URLs
// relative to the page's folder.
enum { LINK_NONE = 0, LINK_ABSOLUTE = 1, LINK_RELATIVE = 2, LINK_COUNT };

typedef struct LINKFOLDER {
    std::wstring sPath;      // a folder's full path with its backslash, or an archive's full path
    int          bArchive;   // the entries below are an archive's: they link to it
} LINKFOLDER;

typedef struct LINKS {
    int                     iMode;      // LINK_*
    std::wstring            sShowRoot;  // the root as listed, with its backslash
    std::wstring            sFullRoot;  // the root as a full path
    std::wstring            sPageDir;   // the page's folder, a full path with its backslash
    std::vector<LINKFOLDER> aFolder;    // per level entered
    std::wstring            sLast;      // the full path of the entry written last (first: the root)
} LINKS;

// Links of the mode that the setup names; sShowRoot is the root as listed.
void LINK_Init(LINKS *pLinks, const LISTSETUP *pSetup, const std::wstring &sShowRoot);
inline int LINK_IsOn(const LINKS *pLinks) { return pLinks->iMode != LINK_NONE; }
void LINK_Line(LINKS *pLinks, const std::wstring &sName);
void LINK_Enter(LINKS *pLinks, const std::wstring *psDir);
void LINK_Leave(LINKS *pLinks);

// The link of the entry written last, as text for an attribute or a
// Markdown destination (it holds no character that either must escape).
void LINK_AppendLast(std::string &s, const LINKS *pLinks);
// The link of a full path (a folder's with its backslash).
void LINK_AppendPath(std::string &s, const LINKS *pLinks, const std::wstring &sFull);
// Appends ws percent-encoded, each backslash as "/".
void LINK_AppendEncoded(std::string &s, const std::wstring &ws);
