// The snapshot: one page to browse and search, with no other file and no
// network request. Each root is a section of the page: its heading, its
// volume, one data block (<script type="application/json">, one line of
// compact JSON, README "Reading a snapshot's data") and the same entries as
// nested <details> for a browser without script (every level while the
// listing is small, else the first levels). The viewer (writer_snapview.h)
// is fixed text before the sections; it reads each root's block as the
// browser's parser passes it, the first at once. A catalog
// (snap_catalog.h) is such a page whose sections were listed at different
// times: each section stands between two marker comments, and its bytes
// never depend on the other sections.
#pragma once
#include "engine/columns.h"
#include "engine/links.h"
#include "engine/output.h"
#include "engine/writer_nest.h"
#include <vector>

// The marker comment before each root's section, and the one after the last.
extern const char SNAP_RootMark[];
extern const char SNAP_EndMark[];
// The start of a data block, up to its text.
extern const char SNAP_DataStart[];

// The no-script view of one root: its HTML, and how far it goes.
typedef struct SNAPDETAILS {
    std::string       s;
    int               iLevels;   // levels of the root it holds; 0: all
    size_t            cbCap;     // it takes no new entry past this size
    int               bOver;     // past the cap: for all levels, given up; else cut short
    std::vector<char> abOpen;    // per level below an item: its <ul> is written here
} SNAPDETAILS;

// An entry whose line came last, waiting for what the walk tells of it next.
typedef struct SNAPPENDING {
    int         bOn;
    int         iKind;      // SNAP_KIND_* bits
    int         iDepth;     // its level, the root's own entries being 1
    std::string sData;      // its array up to its contents: "[name,kind" is written once the kind is known
    std::string sName;      // its name as a JSON string
    std::string sHtml;      // its no-script item's text, its link included
} SNAPPENDING;

typedef struct SNAPWRITER {
    LISTOUTPUT       *pOut;
    const LISTSETUP  *pSetup;
    NESTSTATE         Nest;
    LINKS             Links;
    int               iSizeFormat;   // LIST_SIZE_*
    int               iDateFormat;   // LIST_DATE_*
    std::vector<const LISTCOLUMN *> apColumn;  // the data's columns in order
    std::vector<char> abFirst;       // per level below an item: no entry written in it yet
    SNAPPENDING       Pending;
    int               iRootKind;     // SNAP_KIND_* bits of the root itself
    std::string       sRootTail;     // the root's figures known only after its entries
    std::string       sData;         // data waiting to be written
    SNAPDETAILS       aDetails[2];   // every level while small; the first levels
} SNAPWRITER;

// The kind of an entry in the data: bits.
enum {
    SNAP_KIND_DIRECTORY  = 1,    // a folder (else a file, an archive's contents below it when it has any)
    SNAP_KIND_MORE       = 2,    // the entries past the file limit: [null, 2, directories, files]
    SNAP_KIND_UNREADABLE = 4,    // its entries could not be read
    SNAP_KIND_INCOMPLETE = 8,    // its size or counts lack what could not be read
    SNAP_KIND_LOOP       = 16,   // a link back to a folder on its own path
    SNAP_KIND_DEPTH      = 32,   // the depth limit kept the listing out of it
    SNAP_KIND_DAMAGED    = 64,   // an archive read up to damage
    SNAP_KIND_ENCRYPTED  = 128,  // an archive whose headers are encrypted
    SNAP_KIND_NESTED     = 256,  // times 1 + the reason an archive inside an archive was not opened
};

// A standalone page's head up to the first section, titled sTitle, the
// viewer in it; its foot after the last.
std::string SNAP_PageHead(const std::wstring &sTitle);
std::string SNAP_PageFoot(void);

// Appends ws as a JSON string in which no "<" stands: the block's text
// never ends its script element early.
void SNAP_AppendString(std::string &s, const std::wstring &ws);

// A writer over pSnap, which must outlive it.
LISTWRITER SNAP_OpenWriter(SNAPWRITER *pSnap, LISTOUTPUT *pOut, const LISTSETUP *pSetup);
