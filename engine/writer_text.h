// The text listing: the tree with connectors or the flat list of full paths,
// tab-separated columns, CR LF; in CP932 (the classic listing) or in UTF-8
// with a byte-order mark.
#pragma once
#include "engine/output.h"
#include "engine/writer.h"
#include <vector>

typedef struct TEXTWRITER {
    LISTOUTPUT                *pOut;
    int                        bUtf8;
    int                        bFlat;
    int                        bAscii;      // tree: plain ASCII lines
    int                        iSizeFormat; // LIST_SIZE_*
    int                        iDateFormat; // LIST_DATE_*
    std::string                sLine;       // the line being assembled
    std::string                sPrefix;     // tree: the steps of the levels entered
    std::vector<size_t>        acbPrefix;   // tree: sPrefix's length before each level
    std::vector<std::string>   asDir;       // flat: each level's directory, encoded
    std::vector<std::wstring>  asDirWide;   // and as it is, for a path shown quoted
    std::vector<char>          abDirQuoted; // and whether the paths below it are shown quoted
    std::wstring               wsScratch;
    int                        bLineLast;   // the line written last ends its level
    int                        bLaterRoot;  // a root after the first: the byte-order mark came before it
} TEXTWRITER;

// A writer over pText, which must outlive it: the encoding and the form
// from pSetup.
LISTWRITER TXT_OpenWriter(TEXTWRITER *pText, LISTOUTPUT *pOut, const LISTSETUP *pSetup);



