// Directories read ahead of the walk on reader threads. The walk asks for
// each directory as it comes to it and gets the same FindBuffer it would have
// read itself: one read ahead, one still being read (waited for), or one read
// there and then when no reader has started it. Every directory read, by a
// reader or by the walk, queues its subdirectories (links excepted: the walk
// decides about those itself), the first in walk order first.
#pragma once
#include <windows.h>
#include <string>
#include "engine/fdx.h"

// What a reader prepares besides a directory's entries (the walk's archive
// listings): null when nothing, and the entries it holds, which count
// against the budget.
typedef struct RAEXTRA {
    void  *pv;
    DWORD  dwWeight;
} RAEXTRA;

// How a directory is read: the search pattern (a long path ending in "*.*"),
// the level of its entries (the root's are level 1), results and last error
// as FDX_FindFirst gives them. Called on any thread; pExtra is null when the
// walk reads the directory itself, as it then does the rest itself too.
typedef HANDLE (*PFN_RA_READ)(const void *pCtx, const std::wstring &sPattern, int iLevel, FDXENTRY *pEntry,
                              DWORD *pdwCount, DWORD *pdwDirCount, RAEXTRA *pExtra);
// Releases what a reader prepared and the walk never took.
typedef void (*PFN_RA_FREE)(const void *pCtx, void *pv);

typedef struct RAPOOL RAPOOL;

// Entries that may wait read but not yet taken before the readers pause.
#define RA_DEFAULT_BUDGET 65536

// Threads that read best on this machine, the walk's own included.
int RA_DefaultThreads(void);

// Starts iThreads - 1 readers that call pfnRead(pCtx, ...) and pause while
// more than dwBudget entries wait (0: RA_DEFAULT_BUDGET); they take no new
// directory once *plAbort is set. Null when iThreads < 2 or nothing could be
// started: the walk reads alone. Directories at level iMaxLevel and deeper
// (the root's entries are level 1) are not read ahead, since the walk does not
// enter them; 0 for no limit. Release with RA_Stop.
RAPOOL *RA_Start(PFN_RA_READ pfnRead, PFN_RA_FREE pfnFree, const void *pCtx, int iThreads, DWORD dwBudget,
                 int iMaxLevel, volatile LONG *plAbort);

// The entries of sOpenDir (a long path ending in a backslash), as pfnRead
// gives them for sOpenDir + "*.*", and in *ppvExtra what a reader prepared
// with them (null when nothing), which the caller then owns. Called on the
// walking thread only.
HANDLE RA_Read(RAPOOL *pPool, const std::wstring &sOpenDir, FDXENTRY *pEntry, DWORD *pdwCount, DWORD *pdwDirCount,
               void **ppvExtra);

// Ends the readers and releases what was read and not taken.
void RA_Stop(RAPOOL *pPool);
