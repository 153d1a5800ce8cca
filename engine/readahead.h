// Directories, and the archives in them, read ahead of the walk on reader
// threads. The walk asks for each directory as it comes to it and gets the
// same FindBuffer it would have read itself: one read ahead, one still being
// read (waited for), or one read there and then when no reader has started
// it. Every directory read, by a reader or by the walk, queues its
// subdirectories (links excepted: the walk decides about those itself) and
// the archives the walk wants read ahead, the first in walk order first; the
// walk takes an archive's entries as gathered, or reads it itself when no
// reader has started it. With hashing on, the files the walk will list are
// queued too, in the same order, and hashed by the readers; the walk takes
// each hash as it writes the file's line. So are the details that cost an
// open of each file (its number of hard links, its size on disk).
#pragma once
#include <windows.h>
#include <string>
#include "engine/fdx.h"

// How a directory is read: the search pattern (a long path ending in "*.*"),
// results and last error as FDX_FindFirst gives them. Called on any thread.
typedef HANDLE (*PFN_RA_READ)(const void *pCtx, const std::wstring &sPattern, FDXENTRY *pEntry,
                              DWORD *pdwCount, DWORD *pdwDirCount);

// The archive files among a directory's entries that readers gather ahead
// (iLevel: the level of the entries, the root's being 1), and how: what
// pfnGather returns for an archive's long path (null when it leaves the
// archive to the walk), with the entries it holds, which count against the
// budget. pfnFree releases what the walk never took.
typedef struct RAARCHIVES {
    int   (*pfnIsArchive)(const void *pCtx, const FDXENTRY *pEntry, int iLevel);
    void *(*pfnGather)(const void *pCtx, const std::wstring &sOpenPath, DWORD *pdwWeight);
    void  (*pfnFree)(const void *pCtx, void *pv);
} RAARCHIVES;

// The files that readers hash ahead (iLevel as for archives), and how.
// pfnIsHashed is asked under the pool's lock: it must be quick.
typedef struct RAHASHES {
    int (*pfnIsHashed)(const void *pCtx, const FDXENTRY *pEntry, int iLevel);
    int   iAlgorithm;   // LIST_HASH_*
} RAHASHES;

// What a reader asks of a file for its line: pfnFetch's results.
typedef struct RADETAILS {
    DWORD     dwLinks;    // its number of hard links
    ULONGLONG qwOnDisk;   // the bytes it takes on disk
} RADETAILS;

// The files whose details readers fetch ahead (iLevel as for archives), and
// how: pfnFetch(pCtx, long path, the file's entry without its name, ...) is
// called on any thread. pfnIsFetched is asked under the pool's lock: it must
// be quick.
typedef struct RAFETCH {
    int  (*pfnIsFetched)(const void *pCtx, const FDXENTRY *pEntry, int iLevel);
    void (*pfnFetch)(const void *pCtx, const std::wstring &sOpenPath, const FDXENTRY *pEntry, RADETAILS *pDetails);
} RAFETCH;

typedef struct RAPOOL RAPOOL;

// Entries that may wait read but not yet taken before the readers pause.
#define RA_DEFAULT_BUDGET 65536

// Threads that read best on this machine, the walk's own included.
int RA_DefaultThreads(void);

// Starts iThreads - 1 readers that call pfnRead(pCtx, ...), and the
// functions of pArchives when given, and pause while more than dwBudget
// entries wait (0: RA_DEFAULT_BUDGET); they take no new directory or archive
// once *plAbort is set. Null when iThreads < 2 or nothing could be
// started: the walk reads alone. Directories at level iMaxLevel and deeper
// (the root's entries are level 1) are not read ahead, since the walk does not
// enter them; 0 for no limit. Release with RA_Stop.
RAPOOL *RA_Start(PFN_RA_READ pfnRead, const RAARCHIVES *pArchives, const void *pCtx, int iThreads,
                 DWORD dwBudget, int iMaxLevel, volatile LONG *plAbort);

// The entries of sOpenDir (a long path ending in a backslash), as pfnRead
// gives them for sOpenDir + "*.*". Called on the walking thread only.
HANDLE RA_Read(RAPOOL *pPool, const std::wstring &sOpenDir, FDXENTRY *pEntry, DWORD *pdwCount, DWORD *pdwDirCount);

// The entries of the archive sOpenPath (a long path) as gathered ahead:
// 1 with *ppv set (null when the gathering left it to the walk), which the
// caller then owns; 0 when no reader started it, and the walk reads it.
// Called on the walking thread only.
int RA_TakeArchive(RAPOOL *pPool, const std::wstring &sOpenPath, void **ppv);

// Has the readers hash the files that pHashes names in every directory
// read from now on. Called before the first RA_Read.
void RA_HashAhead(RAPOOL *pPool, const RAHASHES *pHashes);

// The hash of the file sOpenPath (a long path) as a reader made it: 1 with
// *psHex set (empty when the file could not be read) and *pqwRead the bytes
// read; 0 when no reader started it, and the walk hashes it. Waits for a
// hash being made. Called on the walking thread only.
int RA_TakeHash(RAPOOL *pPool, const std::wstring &sOpenPath, std::string *psHex, ULONGLONG *pqwRead);

// Has the readers fetch the details of the files that pFetch names in every
// directory read from now on. Called before the first RA_Read.
void RA_FetchAhead(RAPOOL *pPool, const RAFETCH *pFetch);

// The details of the file sOpenPath (a long path) as a reader fetched them:
// 1 with *pDetails set; 0 when no reader started it, and the walk fetches
// them. Waits for a fetch under way. Called on the walking thread only.
int RA_TakeDetails(RAPOOL *pPool, const std::wstring &sOpenPath, RADETAILS *pDetails);

// Ends the readers and releases what was read and not taken.
void RA_Stop(RAPOOL *pPool);
