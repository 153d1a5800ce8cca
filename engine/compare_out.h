// The listing of a comparison's differences: a text (a tree, or a flat list
// of paths, one mark per line: "+" added, "-" removed, "*" changed with its
// old and new values, ">" moved with its other place), JSON (a record per
// difference), Markdown and HTML (a marked list of the paths below the root)
// or CSV (a row per difference with its old and new values); all but the
// CSV end with a summary.
#pragma once
#include <string>
#include "engine/compare.h"

typedef struct CMPOUTSETUP {
    int iFormat;    // LIST_FORMAT_*
    int bFlat;      // the text's flat list of paths
} CMPOUTSETUP;

// The bytes of the listing of differences, by the writer its format's row names.
std::string CMPOUT_Write(const CMPOUTSETUP *pSetup, const CMPLISTING *pOld, const CMPLISTING *pNew,
                         const CMPRESULT *pResult);

// The writers of the format table's rows; each has CMPOUT_Write's form. The
// text's is the tree, or the flat list, in its row's encoding.
typedef std::string CMPOUTWRITE(const CMPOUTSETUP *pSetup, const CMPLISTING *pOld, const CMPLISTING *pNew,
                                const CMPRESULT *pResult);
CMPOUTWRITE CMPOUT_WriteText;
CMPOUTWRITE CMPOUT_WriteJson;
CMPOUTWRITE CMPOUT_WriteMarkdown;
CMPOUTWRITE CMPOUT_WriteHtml;
CMPOUTWRITE CMPOUT_WriteCsv;
