// Files and paths as the listing sees them. Paths are CP932 and of any length.
#pragma once
#include <windows.h>
#include <string>

// 1 when a search for pszName finds an entry (wildcards act as wildcards).
int FILE_Exists(const char *pszName);

// Hands the file to the default application of its type ("open").
// 1 when the system accepted it, whether or not a new process was started.
int FILE_ShellOpen(const char *pszPath);

// The current directory; empty when it cannot be read.
std::string FILE_CurrentDirectory(void);

// The current directory followed by a backslash (a drive root has one
// already): what names of its entries are appended to for their full paths.
std::string FILE_DirectoryPrefix(void);

// pszPath made absolute against the current directory; pszPath itself when
// that fails.
std::string FILE_FullPathName(const char *pszPath);

// 1 when the last character is a backslash; the second byte of a double-byte
// character (表 is 95 5C) is not one.
int FILE_EndsWithSeparator(const std::string &sPath);

// The name after the directory part ("\\", "/" or a drive's ":") of pszPath.
const char *FILE_NamePart(const char *pszPath);
