// Connectors and prefix steps of the tree, one table per encoding of the
// listing. Four CP932 bytes each; the UTF-8 forms are the same characters.
#pragma once

#define LIST_CONNECT_MID  "├─"     // an entry that is not the last of its directory
#define LIST_CONNECT_LAST "└─"     // the last entry
#define LIST_STEP_MID     "│  "    // below an entry that is not the last
#define LIST_STEP_LAST    "    "   // below the last entry
#define LIST_STEP_BYTES   4

typedef struct LISTCONNECTORS {
    const char *pszConnectMid;
    const char *pszConnectLast;
    const char *pszStepMid;
    const char *pszStepLast;
    const char *pszReadFailure;    // the line of a directory that could not be read
    const char *pszEncrypted;      // the line below an archive whose headers are encrypted
} LISTCONNECTORS;

#define LIST_ENCRYPTED_TEXT "ヘッダが暗号化されています"

static const LISTCONNECTORS LIST_CONNECTORS_CP932 = {
    LIST_CONNECT_MID, LIST_CONNECT_LAST, LIST_STEP_MID, LIST_STEP_LAST, "FindFirstFile失敗", LIST_ENCRYPTED_TEXT,
};

static const LISTCONNECTORS LIST_CONNECTORS_UTF8 = {
    u8"├─", u8"└─", u8"│  ", u8"    ", u8"FindFirstFile失敗", u8"" LIST_ENCRYPTED_TEXT,
};

// Plain ASCII lines, the same in both encodings but for the failure line.
static const LISTCONNECTORS LIST_CONNECTORS_ASCII_CP932 = {
    "|-- ", "`-- ", "|   ", "    ", "FindFirstFile失敗", LIST_ENCRYPTED_TEXT,
};

static const LISTCONNECTORS LIST_CONNECTORS_ASCII_UTF8 = {
    "|-- ", "`-- ", "|   ", "    ", u8"FindFirstFile失敗", u8"" LIST_ENCRYPTED_TEXT,
};
