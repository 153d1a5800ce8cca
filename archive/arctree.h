// The archive path tree: the entry paths of one archive gathered by their
// components, written with the directory tree's connectors.
#pragma once
#include <stdio.h>
#include <windows.h>

// Adds a "/"-separated CP932 path below the root; the node where it ends takes
// the time and size (a later entry of the same path replaces them). Paths and
// names of any length; a node that cannot be allocated drops the rest.
void  ARCTREE_Add(const char *pszPath, const FILETIME *pft, ULONGLONG qwSize);
// Writes every node below the root, children in first-met order, each line
// starting with pszPrefix; columns only on leaves. The number of lines.
DWORD ARCTREE_Write(FILE *fp, const char *pszPrefix, int bDate, int bSize);
// Frees every node; the tree is empty afterwards.
void  ARCTREE_Clear(void);
