// The HTML listing: a standalone page (UTF-8 without a byte-order mark, a
// small stylesheet, no scripts) with the root path as title and heading and
// the entries as nested lists, one <li> per entry: its name, then its columns.
#pragma once
#include "engine/output.h"
#include "engine/links.h"
#include "engine/writer_nest.h"

typedef struct HTMLWRITER {
    LISTOUTPUT *pOut;
    NESTSTATE   Nest;
    int         iSizeFormat;   // LIST_SIZE_*
    int         iDateFormat;   // LIST_DATE_*
    std::string sLine;
    std::vector<char> abOpenItem;   // per level that hangs below an item: 1 while an <li> of it is open
    const LISTSETUP *pSetup;        // with several roots: which one this is, the page's title
    LINKS       Links;              // with links on, each name is a link
} HTMLWRITER;

// Appends ws in UTF-8 as HTML text, escaped, a control as its picture.
void HTML_AppendEscaped(std::string &s, const std::wstring &ws);

// A standalone page's head, titled sTitle, with the page's own style lines
// after the common ones; and its foot.
std::string HTML_PageHead(const std::wstring &sTitle, const char *pszStyle);
extern const char HTML_PageFoot[];

// A writer over pHtml, which must outlive it.
LISTWRITER HTML_OpenWriter(HTMLWRITER *pHtml, LISTOUTPUT *pOut, const LISTSETUP *pSetup);
