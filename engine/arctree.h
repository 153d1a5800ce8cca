// The archive path tree: the entry paths of one archive gathered by their
// components, then told to the listing writer as nested entries.
#pragma once
#include <windows.h>
#include <string_view>
#include <unordered_map>
#include "engine/writer.h"

// One path component. Children are chained in first-met order; the name is
// allocated with the node, as long as it is.
typedef struct ArchiveNode {
    struct ArchiveNode *pParent;
    struct ArchiveNode *pFirstChild;
    struct ArchiveNode *pLastChild;
    struct ArchiveNode *pNextSibling;
    DWORD     dwChildCount;
    FILETIME  ftLastWriteTime;
    int       bNoTime;          // the entry stores no time: its date column stands empty
    ULONGLONG qwFileSize;
    int       bUtf8;            // the name is UTF-8; CP932 otherwise
    int       bDirectory;       // an entry stored it as a directory (it may have no children)
    struct ARCINNER *pInner;    // the entry is an archive listed below its line; null: none
    DWORD     cchFileName;
    char      cFileName[1];
} ArchiveNode;

// Children are found by (parent, name) in one table for the whole tree, so a
// lookup never walks the siblings; the name views point into the nodes.
typedef struct ARCKEY {
    const ArchiveNode *pParent;
    std::string_view   svName;
    bool operator==(const ARCKEY &o) const { return pParent == o.pParent && svName == o.svName; }
} ARCKEY;

typedef struct ARCKEYHASH {
    size_t operator()(const ARCKEY &k) const
    {
        return std::hash<std::string_view>()(k.svName) ^ ((uintptr_t)k.pParent * 0x9E3779B1u);
    }
} ARCKEYHASH;

typedef struct ARCTREE {
    ArchiveNode                                            Root;
    std::unordered_map<ARCKEY, ArchiveNode *, ARCKEYHASH> Index;
} ARCTREE;

// An entry's own archive, an archive inside the archive: the marks told
// below the entry's line, then, when it was opened, its entries.
typedef struct ARCINNER {
    int     aiMark[2];          // LIST_MARK_*, in order; -1: none
    int     bOpened;            // its entries hang below the line, even when there are none
    ARCTREE Tree;
} ARCINNER;

// Adds a "/"-separated path (UTF-8 when bUtf8, CP932 otherwise) below the
// root; the node where it ends takes the time (pft null: the entry stores
// none), the size and whether the entry is a directory (a later entry of the
// same path replaces them, and frees its inner archive). Paths and names of
// any length; a node that cannot be allocated drops the rest (null then,
// else the node where the path ends).
ArchiveNode *ARCTREE_Add(ARCTREE *pTree, const char *pchPath, size_t cbPath, int bUtf8, int bDir, const FILETIME *pft,
                  ULONGLONG qwSize);
// Tells every node below the root to the writer, children in first-met order,
// each level nested below its parent's line; columns on leaves, and the date
// on a directory an entry stored, with children too. A node
// with children, or stored as a directory, is a directory, and its level is
// entered even when empty; a leaf's inner archive follows its line. With
// dwLimit, a level lists its first dwLimit nodes and tells the rest in one
// line. The number of lines, with the nodes that such a line tells.
DWORD ARCTREE_Write(const ARCTREE *pTree, const LISTWRITER *pWriter, int bDate, int bSize, DWORD dwLimit = 0);
// Frees every node and inner archive; the tree is empty afterwards.
void  ARCTREE_Clear(ARCTREE *pTree);
// A new inner archive without marks or entries; null when memory runs out.
ARCINNER *ARCTREE_NewInner(void);
void  ARCTREE_FreeInner(ARCINNER *pInner);
