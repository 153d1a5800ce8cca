// Lists the entries of one archive below its line in the listing.
#pragma once
#include <string>
#include "engine/walker.h"

// The archive type of the name when the walk's ArchiveMask enables it, else 0.
int  LIST_EnabledArcType(const LISTWALK *pWalk, const std::wstring &sPath);

// sPath: the file's full path (or the path the walker could not enter), and
// sOpenPath its long-path form;
// iStep: how its entries hang below the line written last.
void LIST_Archive(const LISTWALK *pWalk, const std::wstring &sPath, const std::wstring &sOpenPath, int iStep);
