// The Markdown listing: the root path as a heading, then a nested list, "- "
// items indented two spaces per level, the name first and escaped where
// Markdown would read it as markup, the columns after it separated by two
// spaces. UTF-8 without a byte-order mark.
#pragma once
#include "engine/output.h"
#include "engine/links.h"
#include "engine/writer_nest.h"

typedef struct MDWRITER {
    LISTOUTPUT *pOut;
    NESTSTATE   Nest;
    int         iSizeFormat;   // LIST_SIZE_*
    int         iDateFormat;   // LIST_DATE_*
    int         bLaterRoot;    // a root after the first: its heading follows the list before it
    std::string sLine;
    const LISTSETUP *pSetup;
    LINKS       Links;         // with links on, each name is a link: [name](<url>)
} MDWRITER;

// Appends ws in UTF-8, escaped where Markdown would read it as markup (at
// the start of an item too), never with two blanks in a row.
void MD_AppendEscaped(std::string &s, const std::wstring &ws);

// A writer over pMd, which must outlive it.
LISTWRITER MD_OpenWriter(MDWRITER *pMd, LISTOUTPUT *pOut, const LISTSETUP *pSetup);
