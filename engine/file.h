// Files and paths as the listing sees them. Paths are CP932 and of any length.
#pragma once
#include <windows.h>
#include <string>

// 1 when a search for pszName finds an entry (wildcards act as wildcards).
int FILE_Exists(const WCHAR *pszName);

// Hands the file to the default application of its type ("open").
// 1 when the system accepted it, whether or not a new process was started.
int FILE_ShellOpen(const WCHAR *pszPath);

// The current directory; empty when it cannot be read.
std::string FILE_CurrentDirectory(void);

// A directory's path followed by a backslash (a drive root has one already):
// what the names of its entries are appended to for their full paths.
std::string FILE_DirectoryPrefix(const std::string &sDir);

// pszPath made absolute against the current directory; pszPath itself when
// that fails.
std::string FILE_FullPathName(const char *pszPath);

// The name after the directory part ("\\", "/" or a drive's ":") of pszPath.
const char *FILE_NamePart(const char *pszPath);
