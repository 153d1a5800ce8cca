// The comparison of two listings: stored JSON listings are read into their
// entries, and the entries of one are set against the other's, root by root
// (paired by their paths): added,
// removed, changed (size, last write, hash, comment or type; only what both sides
// hold) and moved (a removed file and an added one alike, or a removed
// folder and an added one that hold the same). The comparison
// presents nothing: what it found is a record for its caller to write.
#pragma once
#include <windows.h>
#include <deque>
#include <string>
#include <string_view>
#include <memory>
#include <vector>
#include "engine/list.h"
#include "engine/list_options.h"

// One entry of a listing. Paths are UTF-8, the names from the root down
// joined by backslashes (an archive's entries below the archive's own path);
// in a listing of several roots each path begins with its root's (its
// CMPROOT's sPrefix). The texts lie in the listing's CMPTEXTS.
typedef struct CMPENTRY {
    std::string_view sPath;
    std::string_view sTime; // "time" as written; empty: none
    std::string_view sHash; // "hash"; empty: none
    std::string_view sComment; // "comment"; empty: none
    ULONGLONG   qwSize;
    UINT        iRoot;      // its root in aRoot
    UINT        iEnd;       // the index in aEntry past the entries below it
    // Flags of one word, for a listing holds millions of entries.
    unsigned    bSize : 1;
    unsigned    bDir : 1;
    unsigned    bHolds : 1; // a file whose contents are listed (an archive)
    unsigned    bCut : 1;   // what is below it is not all there: unreadable, cut by depth or damage, a loop
    unsigned    bOwn : 1;   // a file of the comparison's own (CMP_LeaveOut): not compared
} CMPENTRY;

// A root of a listing.
typedef struct CMPROOT {
    std::wstring sRoot;     // as typed (its "name")
    std::wstring sPath;     // as a full path; empty when the listing does not say
    std::string  sPrefix;   // what its entries' paths begin with: empty for a listing of one root
    int          bCut;      // not all of what it holds is listed (the file limit)
} CMPROOT;

// The texts of a listing's entries, kept in large blocks: a listing of a
// million entries makes a few hundred allocations for them, not millions.
typedef struct CMPTEXTS {
    std::vector<std::unique_ptr<char[]>> aBlock;
    char  *pFree;           // where the next text goes in the last block
    size_t cbFree;          // and how much room is left there
} CMPTEXTS;

// A slot of a listing's table of paths: the hash of an entry's path, so that
// a search seldom looks at an entry that is not the one, and the entry's
// index + 1; 0 for a free slot.
typedef struct CMPSLOT {
    UINT uHash;
    UINT uEntry;
} CMPSLOT;

typedef struct CMPLISTING {
    int          iVersion;      // 0: a listing without the first record
    std::wstring sRoot;         // the root as typed; of several, all with ";" between
    std::wstring sPath;         // as a full path (of several, ";" between); empty when the listing does not say
    std::string  sMade;         // when it was made; empty when it does not say
    LISTOPTIONS  Options;       // what made it; for version 0, what its entries show
    LISTEXTRA    Extra;
    std::vector<std::string> aUnknown;  // options of the record that this program does not know
    std::vector<CMPROOT>     aRoot;     // in the listing's order
    std::deque<CMPENTRY>     aEntry;    // in the listing's order
    CMPTEXTS                 Texts;
    std::vector<CMPSLOT>     aSlot;     // path to entry: open addressing, half full at most
    int          bSizes, bDirTimes, bFileTimes, bHashes, bVersions;  // some entry holds that field
} CMPLISTING;

// What went wrong reading a listing.
enum { CMP_READ_OK, CMP_READ_OPEN, CMP_READ_SYNTAX, CMP_READ_TRUNCATED, CMP_READ_FOREIGN, CMP_READ_VERSION,
       CMP_READ_OUT_OF_MEMORY };

typedef struct CMPREADERROR {
    int         iError;     // CMP_READ_*
    DWORD       dwError;    // CMP_READ_OPEN: the system's error
    ULONGLONG   cbAt;       // where reading stopped: bytes from the start
    std::string sWhat;      // the parser's or the reader's own words
} CMPREADERROR;

// Reads a stored listing; 0, with pError filled, when it cannot be read
// whole: nothing of a half-read listing is kept.
int CMP_ReadListing(const std::wstring &sFile, CMPLISTING *pListing, CMPREADERROR *pError);

// The full path of a listing's root where the listing tells it: its "path",
// or for a listing without the first record its root's name when that is a
// full path (a drive's or a share's); empty when it cannot be told. Of
// several roots, all with ";" between.
std::wstring CMP_RootPath(const CMPLISTING *pListing);

// 1 when both listings are of the same roots (one spelling of a path is as
// good as another: "\\?\K:\t1" is "K:\t1"), or when those that differ
// cannot tell their paths.
int CMP_SameRoot(const CMPLISTING *pOld, const CMPLISTING *pNew);

// Leaves the file of that full path out of the comparison, where the listing
// holds it below a root: a listing stored in the tree it lists, a relisting's
// own output. Both listings' entries at the path go uncompared.
void CMP_LeaveOut(CMPLISTING *pListing, const std::wstring &sFile);

// Reads two stored listings at once, the second on a thread of its own; 1
// when both were read, else each error says what went wrong with its listing.
int CMP_ReadListings(const std::wstring &sOldFile, const std::wstring &sNewFile, CMPLISTING *pOld, CMPLISTING *pNew,
                     CMPREADERROR *pOldError, CMPREADERROR *pNewError);

enum { CMP_ADDED, CMP_REMOVED, CMP_CHANGED, CMP_MOVED, CMP_KIND_COUNT };

// What differs in a changed entry.
enum { CMP_DIFF_TYPE = 1, CMP_DIFF_SIZE = 2, CMP_DIFF_TIME = 4, CMP_DIFF_HASH = 8, CMP_DIFF_COMMENT = 16 };

typedef struct CMPDIFF {
    int             iKind;      // CMP_ADDED ... CMP_MOVED
    int             fDiff;      // CMP_CHANGED: CMP_DIFF_*
    const CMPENTRY *pOld;       // null for an entry added
    const CMPENTRY *pNew;       // null for an entry removed
} CMPDIFF;

typedef struct CMPRESULT {
    std::vector<CMPDIFF> aDiff;     // in path order, a moved entry at its new place
    LONGLONG  allCount[CMP_KIND_COUNT];
    ULONGLONG qwBytesAdded;         // files added, and what changed files grew
    ULONGLONG qwBytesRemoved;       // files removed, and what changed files shrank
    int       bSizes, bTimes, bHashes;  // what was compared: both listings hold it
    int       bComments;                // the comment column, of files and folders alike
    std::vector<std::string> aLeftOut;  // columns only one listing holds, by their switches
} CMPRESULT;

// Each root of one listing is compared with the root of the other of the
// same path, and those left with the others left, in their order. 0 when
// memory ran out: the result then holds nothing.
int CMP_Compare(const CMPLISTING *pOld, const CMPLISTING *pNew, CMPRESULT *pResult);
// A run that lists the stored listing's roots again with its options, as
// JSON and not to the clipboard; the caller sets its output and threads,
// and may set another path.
void CMP_InitRelisting(const CMPLISTING *pOld, LISTRUN *pRun);

// The path an entry has in its listing: its own, or for a moved entry, the other.
std::string_view CMP_Path(const CMPDIFF *pDiff);
