// Comments of entries: a folder's descript.ion, as file managers keep it
// (one line a name, the name in double quotes when it holds blanks, the rest
// of the line the comment; CP932, or UTF-8 with a byte-order mark; names
// matched without regard to case; a comment of several lines, "\n" between
// them and 0x04 0xC2 at its end, joined by blanks), and a tree --info style
// file (wildcard patterns, then the comment on tab-indented lines; "#" lines
// are remarks; UTF-8, else CP932).
// A folder's descript.ion wins over the --info file.
#pragma once
#include <windows.h>
#include <string>
#include <unordered_map>
#include <vector>

// The name of a folder's comments file, which the listing leaves out.
extern const WCHAR CMT_FOLDER_FILE[];

// A folder's comments by name, the names upper-cased.
typedef struct CMTFOLDER {
    std::unordered_map<std::wstring, std::wstring> Comments;
} CMTFOLDER;

// Reads sOpenDir's descript.ion (sOpenDir ends in a backslash); a folder
// without one has no comments.
void CMT_ReadFolder(const std::wstring &sOpenDir, CMTFOLDER *pFolder);

// The comment of a name; null for none.
const std::wstring *CMT_Find(const CMTFOLDER *pFolder, const WCHAR *pszName, int cchName);

// One comment of an --info file and the patterns it is for.
typedef struct CMTINFOITEM {
    std::vector<std::wstring> asPattern;
    std::wstring              sComment;   // its lines, a blank between them
} CMTINFOITEM;

typedef struct CMTINFO {
    std::vector<CMTINFOITEM> aItem;
} CMTINFO;

// 1 when the text names a file that can be read as an --info file, or is
// empty (none): the option table's check of --comments-file.
int CMT_IsInfoFile(const WCHAR *pszFile);

// Reads an --info file; 0 when it cannot be read.
int CMT_ReadInfo(const std::wstring &sFile, CMTINFO *pInfo);

// The comment of the first item with a pattern that matches the name, or, for
// a pattern with "/", the path below the root ("/"-separated); null for none.
const std::wstring *CMT_InfoFind(const CMTINFO *pInfo, const std::wstring &sName, const std::wstring &sPath);

// The text of a comments file: UTF-8 after a byte-order mark, else CP932.
std::wstring CMT_Decode(const std::string &sBytes);
