// What the nested formats (Markdown, HTML, JSON) share: names as code points
// in UTF-8, and the nesting of levels below items. The walk says "enter"
// before every directory's entries; a level that follows an item's line
// hangs below it, one that does not (the directory lines are off) adds no
// level of its own, and its entries join the level around it. The root acts
// as the first item.
#pragma once
#include "engine/writer.h"
#include <string>
#include <vector>

typedef struct NESTSTATE {
    std::vector<char> abReal;   // per level entered: 1 when it hangs below an item
    int               bItem;    // an item's line was written last
    int               bItemDir; // and it is a directory's
    int               iDepth;   // levels that hang below items, the root's own included
    std::wstring      wsName;   // scratch: the name being written, UTF-16
} NESTSTATE;

// The state before the root's level: the root is the open item.
void NEST_Init(NESTSTATE *pNest);
// An item's line was written.
void NEST_Item(NESTSTATE *pNest, int bDir);
// 1 when the level entered (psDir as the walk gives it: null for archive
// contents) hangs below the item written last.
int  NEST_Enter(NESTSTATE *pNest, const std::wstring *psDir);
// 1 when the level left hung below an item.
int  NEST_Leave(NESTSTATE *pNest);

// The name's code points, in order; a lone surrogate (a name the file system
// holds but no UTF can) comes as U+FFFD.
const std::wstring &NEST_Wide(NESTSTATE *pNest, const LISTTEXT &text);
UINT NEST_NextCodePoint(const std::wstring &ws, size_t *pi);
void NEST_AppendUtf8(std::string &s, UINT uCodePoint);
