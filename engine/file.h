// Files as the listing run sees them.
#pragma once

// 1 when a search for pszName finds an entry (wildcards act as wildcards).
int FILE_Exists(const char *pszName);

// Hands the file to the default application of its type ("open").
// 1 when the system accepted it, whether or not a new process was started.
int FILE_ShellOpen(const char *pszPath);
