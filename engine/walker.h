// The tree walker: writes the listing text of one directory tree.
#pragma once
#include <stdio.h>
#include "engine/list.h"

// State of the walk in progress, read by the archive lister too.
extern LISTOPTIONS ListWalkOptions;   // copy taken when the walk starts
extern FILE       *fpListOut;         // the listing's output stream
extern LISTRUN    *pWalkRun;

// pszPath as typed goes on the root line, pszRootPath (its full path) is what is listed.
void LIST_WriteResolved(FILE *fp, LISTRUN *pRun, const char *pszPath, const char *pszRootPath);
int  FILE_IsDirectory(const WIN32_FIND_DATAA *pEntry);
