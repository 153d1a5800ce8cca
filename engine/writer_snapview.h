// The snapshot's viewer: fixed text, the same in every page, made of none
// of the listing's strings. It reads the page's data blocks and shows a
// folder tree, the selected folder's contents sortable by every column, a
// path bar and a search over every name of every root. Until it runs (and
// without script) the page shows the nested <details> of each root.
#pragma once

extern const char SNAP_ViewerStyle[];   // style lines after the HTML listing's common ones
extern const char SNAP_ViewerBody[];    // the viewer's elements, hidden until the script shows them
extern const char SNAP_ViewerScript[];  // the script, before the sections
