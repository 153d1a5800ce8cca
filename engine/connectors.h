// Connectors and prefix steps of the tree, shared by the walker and the
// archive lister. Four CP932 bytes each.
#pragma once

#define LIST_CONNECT_MID  "├─"     // an entry that is not the last of its directory
#define LIST_CONNECT_LAST "└─"     // the last entry
#define LIST_STEP_MID     "│  "    // below an entry that is not the last
#define LIST_STEP_LAST    "    "   // below the last entry
#define LIST_STEP_BYTES   4
