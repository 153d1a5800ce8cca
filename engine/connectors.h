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

// The line below an archive inside an archive that was not opened, by its
// LIST_MARK_NESTED_* in order; the JSON word for it.
#define LIST_NESTED_TOO_LARGE    "書庫を開いていません: 256 MB を超えています"
#define LIST_NESTED_UNREACHABLE  "書庫を開いていません: この圧縮方式は読めません"
#define LIST_NESTED_ENCRYPTED    "書庫を開いていません: データが暗号化されています"
#define LIST_NESTED_DAMAGED      "書庫を開いていません: データが壊れています"
#define LIST_NESTED_LIMIT        "書庫を開いていません: 入れ子の上限を超えています"

static inline const char *LIST_NestedText(int iNested, int bUtf8)
{
    static const char *const aCp932[] = { LIST_NESTED_TOO_LARGE, LIST_NESTED_UNREACHABLE, LIST_NESTED_ENCRYPTED,
                                          LIST_NESTED_DAMAGED, LIST_NESTED_LIMIT };
    static const char *const aUtf8[] = { u8"" LIST_NESTED_TOO_LARGE, u8"" LIST_NESTED_UNREACHABLE,
                                         u8"" LIST_NESTED_ENCRYPTED, u8"" LIST_NESTED_DAMAGED,
                                         u8"" LIST_NESTED_LIMIT };
    return bUtf8 ? aUtf8[iNested] : aCp932[iNested];
}

static inline const char *LIST_NestedWord(int iNested)
{
    static const char *const aWord[] = { "too large", "compression", "encrypted", "damaged", "limit" };
    return aWord[iNested];
}
