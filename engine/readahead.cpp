#include "engine/readahead.h"
#include "engine/file.h"
#include "engine/hash.h"
#include <map>
#include <new>
#include <utility>
#include <vector>

enum { RA_QUEUED, RA_READING, RA_DONE };

// A directory, an archive, a file to hash or one whose details to fetch
// known to the pool: queued, being read, or read and not taken.
typedef struct RAJOB {
    int          iState;
    int          bArchive;
    int          bHash;       // a file to hash
    int          bDetails;    // a file whose details to fetch: its entry is First, its name aside
    RADETAILS    Details;     // what they are, once done
    std::string  sHash;       // its hash, once done; empty when it could not be read
    ULONGLONG    qwSize;      // the size listed: the bytes to hash
    ULONGLONG    qwRead;      // the bytes hashed
    std::wstring sOrder;   // its place in walk order (see RA_ChildOrder)
    HANDLE       hFind;    // what a directory's read gave, once done
    FDXENTRY     First;
    DWORD        dwCount;
    DWORD        dwDirCount;
    DWORD        dwError;
    void        *pvArchive;   // what an archive's gathering gave, once done
    DWORD        dwWeight;    // entries it holds
} RAJOB;

// By the long path: a directory's with its backslash, an archive's without,
// a file to hash with a bar, one whose details to fetch with a '>', which no
// name holds.
typedef std::map<std::wstring, RAJOB> RAJOBS;
typedef std::map<std::wstring, std::wstring> RAQUEUE;   // queued paths by their place in walk order

struct RAPOOL {
    PFN_RA_READ         pfnRead;
    RAARCHIVES          Archives;     // null functions: no archives read ahead
    RAHASHES            Hashes;       // null function: no files hashed ahead
    RAFETCH             Fetch;        // null functions: no details fetched ahead
    const void         *pCtx;
    DWORD               dwBudget;
    int                 iMaxLevel;    // directories at this level or deeper are not entered; 0: no limit
    volatile LONG      *plAbort;
    std::wstring        sWalkOrder;   // the place the walk came to last; the walk's own
    CRITICAL_SECTION    cs;           // guards all below
    CONDITION_VARIABLE  cvWork;       // queued, taken, or the end
    CONDITION_VARIABLE  cvDone;       // a directory read
    RAJOBS              mJob;         // a job stays where it is until erased
    RAQUEUE             mQueue;       // the first is the next to read
    DWORD               dwHeld;       // entries read and not taken
    int                 bStop;
    std::vector<HANDLE> aThread;
};

// With more threads the Wine server, which every directory read goes
// through, is the limit and nothing more is gained.
#define RA_MAX_THREADS 8

int RA_DefaultThreads(void)
{
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    int n = (int)si.dwNumberOfProcessors;
    return n < 2 ? 2 : n > RA_MAX_THREADS ? RA_MAX_THREADS : n;
}

// The directories the walk enters: links are left to its loop check.
static int RA_IsEntered(const FDXENTRY *pEntry)
{
    if (!FILE_IsDirectory(pEntry) || (pEntry->dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return 0;
    return lstrcmpW(pEntry->pszName, L".") != 0 && lstrcmpW(pEntry->pszName, L"..") != 0;
}

// A place in walk order: the positions of a directory and of each one above
// it among their parents' entries, two characters each, so that the walk's
// order is the order of these strings.
static std::wstring RA_ChildOrder(const std::wstring &sParentOrder, DWORD dwIndex)
{
    return sParentOrder + (WCHAR)(dwIndex >> 16) + (WCHAR)(dwIndex & 0xFFFF);
}

// Which of a directory's entries (the directory whose place is sOrder) are
// archives that readers gather ahead: asked outside the lock, as it looks at
// every file's name. Empty when none are, or for want of memory.
static std::vector<char> RA_FindArchives(const RAPOOL *pPool, HANDLE hFind, DWORD dwCount, const std::wstring &sOrder)
{
    std::vector<char> abArchive;
    if (!pPool->Archives.pfnIsArchive)
        return abArchive;
    try {
        FDXENTRY entry;
        for (DWORD i = 0; i < dwCount && FDX_EntryAt(hFind, i, &entry); i++) {
            // A directory's place has a step for it and each one above it: the level of its entries.
            if (FILE_IsDirectory(&entry) || !pPool->Archives.pfnIsArchive(pPool->pCtx, &entry, (int)(sOrder.size() / 2)))
                continue;
            if (abArchive.empty())
                abArchive.resize(dwCount);
            abArchive[i] = 1;
        }
    } catch (const std::bad_alloc &) {
        abArchive.clear();
    }
    return abArchive;
}

// Under the lock: queues a job for a file (its key ends in cKind, its place
// is cStep after its entry's own, which an archive's gathering may hold).
static void RA_QueueFileJob(RAPOOL *pPool, const std::wstring &sDir, const std::wstring &sOrder,
                            const FDXENTRY *pEntry, DWORD dwIndex, RAJOB *pJob, WCHAR cKind, WCHAR cStep)
{
    pJob->iState = RA_QUEUED;
    pJob->hFind = INVALID_HANDLE_VALUE;
    pJob->sOrder = RA_ChildOrder(sOrder, dwIndex) + cStep;
    std::pair<RAJOBS::iterator, bool> added =
        pPool->mJob.emplace(sDir + std::wstring(pEntry->pszName, pEntry->cchName) + cKind, *pJob);
    if (added.second)
        pPool->mQueue.emplace(added.first->second.sOrder, added.first->first);
}

// Under the lock: queues a file of the directory for fetching its details
// and for hashing, when it is one the walk lists with them, in the order the
// walk asks for them. A file that two patterns match is queued once, and
// done again by the walk for its second line.
static void RA_QueueFile(RAPOOL *pPool, const std::wstring &sDir, const std::wstring &sOrder, const FDXENTRY *pEntry,
                         DWORD dwIndex)
{
    if (FILE_IsDirectory(pEntry))
        return;
    const int iLevel = (int)(sOrder.size() / 2);
    if (pPool->Fetch.pfnIsFetched && pPool->Fetch.pfnIsFetched(pPool->pCtx, pEntry, iLevel)) {
        RAJOB job = {};
        job.bDetails = 1;
        job.First = *pEntry;
        job.First.pszName = NULL;   // the directory's buffer may be gone when a reader comes to it
        job.First.cchName = 0;
        RA_QueueFileJob(pPool, sDir, sOrder, pEntry, dwIndex, &job, L'>', L'\0');
    }
    if (pPool->Hashes.pfnIsHashed && pPool->Hashes.pfnIsHashed(pPool->pCtx, pEntry, iLevel)) {
        RAJOB job = {};
        job.bHash = 1;
        job.qwSize = pEntry->qwFileSize;
        RA_QueueFileJob(pPool, sDir, sOrder, pEntry, dwIndex, &job, L'|', L'\1');
    }
}

// Under the lock: queues the subdirectories that hFind holds and the archives
// abArchive marks. One that cannot be queued for want of memory is read by
// the walk when it gets there.
static void RA_QueueFound(RAPOOL *pPool, const std::wstring &sDir, const std::wstring &sOrder,
                                   HANDLE hFind, DWORD dwCount, const std::vector<char> &abArchive)
{
    try {
        FDXENTRY entry;
        for (DWORD i = 0; i < dwCount && FDX_EntryAt(hFind, i, &entry); i++) {
            int bArchive = i < abArchive.size() && abArchive[i];
            if (!bArchive && !RA_IsEntered(&entry)) {
                RA_QueueFile(pPool, sDir, sOrder, &entry, i);
                continue;
            }
            std::wstring sKey = sDir + std::wstring(entry.pszName, entry.cchName);
            if (!bArchive)
                sKey += L'\\';
            else
                RA_QueueFile(pPool, sDir, sOrder, &entry, i);
            RAJOB job = {};
            job.iState = RA_QUEUED;
            job.bArchive = bArchive;
            job.sOrder = RA_ChildOrder(sOrder, i);
            // The root's place is one step long and its entries are level 1.
            if (!bArchive && pPool->iMaxLevel && (int)(job.sOrder.size() / 2) - 1 >= pPool->iMaxLevel)
                continue;
            std::pair<RAJOBS::iterator, bool> added = pPool->mJob.emplace(sKey, job);
            if (added.second)
                pPool->mQueue.emplace(added.first->second.sOrder, sKey);
        }
    } catch (const std::bad_alloc &) {
    }
    WakeAllConditionVariable(&pPool->cvWork);
}

// Under the lock: the next queued directory or archive, marked as being read;
// null once the pool stops or the run is aborted.
static RAJOBS::iterator RA_NextJob(RAPOOL *pPool)
{
    for (;;) {
        if (pPool->bStop || *pPool->plAbort)
            return pPool->mJob.end();
        if (pPool->mQueue.empty() || pPool->dwHeld >= pPool->dwBudget) {
            SleepConditionVariableCS(&pPool->cvWork, &pPool->cs, INFINITE);
            continue;
        }
        RAJOBS::iterator it = pPool->mJob.find(pPool->mQueue.begin()->second);
        pPool->mQueue.erase(pPool->mQueue.begin());
        if (it != pPool->mJob.end() && it->second.iState == RA_QUEUED) {
            it->second.iState = RA_READING;
            return it;
        }
    }
}

// Gathers one archive outside the lock and hands it over under it.
static void RA_GatherJob(RAPOOL *pPool, RAJOBS::iterator it)
{
    RAJOB job = {};
    job.bArchive = 1;
    job.sOrder.swap(it->second.sOrder);
    job.hFind = INVALID_HANDLE_VALUE;
    LeaveCriticalSection(&pPool->cs);
    try {
        job.pvArchive = pPool->Archives.pfnGather(pPool->pCtx, it->first, &job.dwWeight);
    } catch (const std::bad_alloc &) {
        job.pvArchive = NULL;
    }
    if (!job.pvArchive)
        job.dwWeight = 0;
    EnterCriticalSection(&pPool->cs);
    pPool->dwHeld += job.dwWeight;
    job.iState = RA_DONE;
    it->second = std::move(job);
    WakeAllConditionVariable(&pPool->cvDone);
}

// Hashes one file outside the lock and hands the hash over under it. Hashes
// weigh nothing against the budget: a few bytes each, and a file the walk
// never lists (past the file limit) keeps its hash until the end.
static void RA_HashJob(RAPOOL *pPool, RAJOBS::iterator it, std::vector<BYTE> *pBuffer)
{
    RAJOB job = {};
    job.bHash = 1;
    job.hFind = INVALID_HANDLE_VALUE;
    job.sOrder.swap(it->second.sOrder);
    job.qwSize = it->second.qwSize;
    const std::wstring sPath = it->first.substr(0, it->first.size() - 1);
    LeaveCriticalSection(&pPool->cs);
    try {
        HASH_File(sPath, job.qwSize, pPool->Hashes.iAlgorithm, pPool->plAbort, pBuffer, &job.sHash, &job.qwRead);
    } catch (const std::bad_alloc &) {
        job.sHash.clear();
    }
    EnterCriticalSection(&pPool->cs);
    job.iState = RA_DONE;
    it->second = std::move(job);
    WakeAllConditionVariable(&pPool->cvDone);
}

// Fetches one file's details outside the lock and hands them over under it.
// They weigh nothing against the budget, as hashes.
static void RA_FetchJob(RAPOOL *pPool, RAJOBS::iterator it)
{
    RAJOB job = {};
    job.bDetails = 1;
    job.hFind = INVALID_HANDLE_VALUE;
    job.sOrder.swap(it->second.sOrder);
    job.First = it->second.First;
    const std::wstring sPath = it->first.substr(0, it->first.size() - 1);
    LeaveCriticalSection(&pPool->cs);
    pPool->Fetch.pfnFetch(pPool->pCtx, sPath, &job.First, &job.Details);
    EnterCriticalSection(&pPool->cs);
    job.iState = RA_DONE;
    it->second = std::move(job);
    WakeAllConditionVariable(&pPool->cvDone);
}

// Reads one directory outside the lock and hands it over under it.
static void RA_ReadJob(RAPOOL *pPool, RAJOBS::iterator it)
{
    RAJOB job = {};
    job.sOrder.swap(it->second.sOrder);
    LeaveCriticalSection(&pPool->cs);
    try {
        job.hFind = pPool->pfnRead(pPool->pCtx, it->first + L"*.*", &job.First, &job.dwCount, &job.dwDirCount);
        job.dwError = GetLastError();
    } catch (const std::bad_alloc &) {
        job.hFind = INVALID_HANDLE_VALUE;
        job.dwError = ERROR_NOT_ENOUGH_MEMORY;
    }
    std::vector<char> abArchive;
    if (job.hFind != INVALID_HANDLE_VALUE)
        abArchive = RA_FindArchives(pPool, job.hFind, job.dwCount, job.sOrder);
    EnterCriticalSection(&pPool->cs);
    if (job.hFind != INVALID_HANDLE_VALUE) {
        RA_QueueFound(pPool, it->first, job.sOrder, job.hFind, job.dwCount, abArchive);
        pPool->dwHeld += job.dwCount;
    }
    job.iState = RA_DONE;
    it->second = std::move(job);
    WakeAllConditionVariable(&pPool->cvDone);
}

static DWORD WINAPI RA_ReaderProc(LPVOID pParam)
{
    RAPOOL *pPool = (RAPOOL *)pParam;
    std::vector<BYTE> abHash;   // this reader's block for hashing
    EnterCriticalSection(&pPool->cs);
    for (RAJOBS::iterator it = RA_NextJob(pPool); it != pPool->mJob.end(); it = RA_NextJob(pPool)) {
        if (it->second.bArchive)
            RA_GatherJob(pPool, it);
        else if (it->second.bHash)
            RA_HashJob(pPool, it, &abHash);
        else if (it->second.bDetails)
            RA_FetchJob(pPool, it);
        else
            RA_ReadJob(pPool, it);
    }
    LeaveCriticalSection(&pPool->cs);
    return 0;
}

static void RA_StartReaders(RAPOOL *pPool, int iReaders)
{
    try {
        pPool->aThread.reserve(iReaders);
    } catch (const std::bad_alloc &) {
        return;
    }
    for (int i = 0; i < iReaders; i++) {
        DWORD dwThreadId;
        HANDLE hThread = CreateThread(NULL, 0, RA_ReaderProc, pPool, 0, &dwThreadId);
        if (!hThread)
            return;
        pPool->aThread.push_back(hThread);
    }
}

RAPOOL *RA_Start(PFN_RA_READ pfnRead, const RAARCHIVES *pArchives, const void *pCtx, int iThreads,
                 DWORD dwBudget, int iMaxLevel, volatile LONG *plAbort)
{
    if (iThreads < 2)
        return NULL;
    RAPOOL *pPool = new (std::nothrow) RAPOOL();
    if (!pPool)
        return NULL;
    pPool->pfnRead = pfnRead;
    if (pArchives)
        pPool->Archives = *pArchives;
    pPool->pCtx = pCtx;
    pPool->dwBudget = dwBudget ? dwBudget : RA_DEFAULT_BUDGET;
    pPool->iMaxLevel = iMaxLevel;
    pPool->plAbort = plAbort;
    InitializeCriticalSection(&pPool->cs);
    InitializeConditionVariable(&pPool->cvWork);
    InitializeConditionVariable(&pPool->cvDone);
    RA_StartReaders(pPool, iThreads - 1);
    if (pPool->aThread.empty()) {
        RA_Stop(pPool);
        return NULL;
    }
    return pPool;
}

// Under the lock: the results of a job read ahead, which leaves the pool.
static HANDLE RA_Take(RAPOOL *pPool, RAJOBS::iterator it, FDXENTRY *pEntry, DWORD *pdwCount, DWORD *pdwDirCount)
{
    RAJOB job = std::move(it->second);
    pPool->mJob.erase(it);
    pPool->sWalkOrder.swap(job.sOrder);
    if (job.hFind != INVALID_HANDLE_VALUE) {
        pPool->dwHeld -= job.dwCount;
        WakeAllConditionVariable(&pPool->cvWork);
        *pEntry = job.First;
        *pdwCount = job.dwCount;
        *pdwDirCount = job.dwDirCount;
    }
    SetLastError(job.dwError);
    return job.hFind;
}

// The job of that key once no reader is at it, inside the pool's lock; end()
// when there is none.
static RAJOBS::iterator RA_AwaitJob(RAPOOL *pPool, const std::wstring &sKey)
{
    RAJOBS::iterator it = pPool->mJob.find(sKey);
    while (it != pPool->mJob.end() && it->second.iState == RA_READING)
        SleepConditionVariableCS(&pPool->cvDone, &pPool->cs, INFINITE);
    return it;
}

// The job is the walk's now: one not started leaves the queue, and every
// one leaves the pool's jobs.
static void RA_DropJob(RAPOOL *pPool, RAJOBS::iterator it)
{
    if (it == pPool->mJob.end())
        return;
    if (it->second.iState != RA_DONE)
        pPool->mQueue.erase(it->second.sOrder);
    pPool->mJob.erase(it);
}

HANDLE RA_Read(RAPOOL *pPool, const std::wstring &sOpenDir, FDXENTRY *pEntry, DWORD *pdwCount, DWORD *pdwDirCount)
{
    EnterCriticalSection(&pPool->cs);
    RAJOBS::iterator it = RA_AwaitJob(pPool, sOpenDir);
    if (it != pPool->mJob.end() && it->second.iState == RA_DONE) {
        HANDLE hFind = RA_Take(pPool, it, pEntry, pdwCount, pdwDirCount);
        DWORD dwError = GetLastError();
        LeaveCriticalSection(&pPool->cs);
        SetLastError(dwError);
        return hFind;
    }
    // Not started: the walk reads it now rather than wait for a reader. One
    // never queued (the root, a link) comes before all that is queued: after
    // the place the walk came to, before the next one.
    int bQueued = it != pPool->mJob.end();
    if (bQueued) {
        pPool->mQueue.erase(it->second.sOrder);
        pPool->sWalkOrder.swap(it->second.sOrder);
        pPool->mJob.erase(it);
    }
    LeaveCriticalSection(&pPool->cs);
    if (!bQueued)
        pPool->sWalkOrder += L"\xFFFF\xFFFF";
    const std::wstring sOrder = pPool->sWalkOrder;
    HANDLE hFind = pPool->pfnRead(pPool->pCtx, sOpenDir + L"*.*", pEntry, pdwCount, pdwDirCount);
    DWORD dwError = GetLastError();
    if (hFind != INVALID_HANDLE_VALUE) {
        std::vector<char> abArchive = RA_FindArchives(pPool, hFind, *pdwCount, sOrder);
        EnterCriticalSection(&pPool->cs);
        RA_QueueFound(pPool, sOpenDir, sOrder, hFind, *pdwCount, abArchive);
        LeaveCriticalSection(&pPool->cs);
    }
    SetLastError(dwError);
    return hFind;
}

int RA_TakeArchive(RAPOOL *pPool, const std::wstring &sOpenPath, void **ppv)
{
    *ppv = NULL;
    EnterCriticalSection(&pPool->cs);
    RAJOBS::iterator it = RA_AwaitJob(pPool, sOpenPath);
    int bGathered = it != pPool->mJob.end() && it->second.iState == RA_DONE;
    if (bGathered) {
        *ppv = it->second.pvArchive;
        pPool->dwHeld -= it->second.dwWeight;
        WakeAllConditionVariable(&pPool->cvWork);
    }
    RA_DropJob(pPool, it);
    LeaveCriticalSection(&pPool->cs);
    return bGathered;
}

void RA_HashAhead(RAPOOL *pPool, const RAHASHES *pHashes)
{
    EnterCriticalSection(&pPool->cs);
    pPool->Hashes = *pHashes;
    LeaveCriticalSection(&pPool->cs);
}

int RA_TakeHash(RAPOOL *pPool, const std::wstring &sOpenPath, std::string *psHex, ULONGLONG *pqwRead)
{
    EnterCriticalSection(&pPool->cs);
    RAJOBS::iterator it = RA_AwaitJob(pPool, sOpenPath + L'|');
    int bHashed = it != pPool->mJob.end() && it->second.iState == RA_DONE;
    if (bHashed) {
        psHex->swap(it->second.sHash);
        *pqwRead = it->second.qwRead;
    }
    RA_DropJob(pPool, it);
    LeaveCriticalSection(&pPool->cs);
    return bHashed;
}

void RA_FetchAhead(RAPOOL *pPool, const RAFETCH *pFetch)
{
    EnterCriticalSection(&pPool->cs);
    pPool->Fetch = *pFetch;
    LeaveCriticalSection(&pPool->cs);
}

int RA_TakeDetails(RAPOOL *pPool, const std::wstring &sOpenPath, RADETAILS *pDetails)
{
    EnterCriticalSection(&pPool->cs);
    RAJOBS::iterator it = RA_AwaitJob(pPool, sOpenPath + L'>');
    int bFetched = it != pPool->mJob.end() && it->second.iState == RA_DONE;
    if (bFetched)
        *pDetails = it->second.Details;
    RA_DropJob(pPool, it);
    LeaveCriticalSection(&pPool->cs);
    return bFetched;
}

void RA_Stop(RAPOOL *pPool)
{
    EnterCriticalSection(&pPool->cs);
    pPool->bStop = 1;
    WakeAllConditionVariable(&pPool->cvWork);
    LeaveCriticalSection(&pPool->cs);
    for (HANDLE hThread : pPool->aThread) {
        WaitForSingleObject(hThread, INFINITE);
        CloseHandle(hThread);
    }
    for (RAJOBS::value_type &job : pPool->mJob) {
        if (job.second.iState != RA_DONE)
            continue;
        if (job.second.bHash || job.second.bDetails)
            continue;
        if (job.second.bArchive && job.second.pvArchive)
            pPool->Archives.pfnFree(pPool->pCtx, job.second.pvArchive);
        else if (!job.second.bArchive && job.second.hFind != INVALID_HANDLE_VALUE)
            FDX_FindClose(job.second.hFind);
    }
    DeleteCriticalSection(&pPool->cs);
    delete pPool;
}
