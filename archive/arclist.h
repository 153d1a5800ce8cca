// Lists the entries of one archive below its line in the listing.
#pragma once

// pszPath: the file's full path (or the path the walker could not enter);
// pszPrefix: the text that begins every tree line at the archive's first level.
void LIST_Archive(const char *pszPath, const char *pszPrefix);
