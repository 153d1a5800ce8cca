// Files and paths as the listing sees them: UTF-16, of any length.
#pragma once
#include <windows.h>
#include <string>
#include "engine/fdx.h"

int FILE_IsDirectory(const FDXENTRY *pEntry);

// 1 when a search for pszName finds an entry (wildcards act as wildcards).
int FILE_Exists(const WCHAR *pszName);

// The current directory; empty when it cannot be read.
std::wstring FILE_CurrentDirectory(void);

// A directory's path followed by a backslash (a drive root has one already):
// what the names of its entries are appended to for their full paths.
std::wstring FILE_DirectoryPrefix(const std::wstring &sDir);

// pszPath made absolute against the current directory; pszPath itself when
// that fails.
std::wstring FILE_FullPathName(const WCHAR *pszPath);

// The long-path form of a full path ("\\?\C:\...", "\\?\UNC\server\..."), by
// which any name opens as itself at any depth: no device names, no trailing
// dots or blanks dropped. Paths already in a device or long form, and paths
// that are not full, are given back as they are.
std::wstring FILE_LongPath(const std::wstring &sFullPath);
// The other way: "\\?\K:\t1" is "K:\t1", "\\?\UNC\server\share" is
// "\\server\share"; any other path as it is.
std::wstring FILE_WithoutLongForm(const std::wstring &sPath);

// The name after the directory part ("\\", "/" or a drive's ":") of pszPath.
const WCHAR *FILE_NamePart(const WCHAR *pszPath);
// 1 when the two paths name one file: the same full path, any case, or two
// names (a short name, a hard link) of one file that exists.
int FILE_SameFile(const std::wstring &sOne, const std::wstring &sOther);
