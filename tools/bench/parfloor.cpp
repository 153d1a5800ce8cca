// The limit of reading a tree on several threads: every directory read with
// FindFirstFileA / FindNextFileA by whichever of N threads is free, its
// subdirectories handed to the others, nothing kept in order and nothing
// written but the number of entries. With PART and PARTS, only the root's
// subdirectories whose place among its entries is PART modulo PARTS are
// read, so that PARTS processes side by side read the tree between them.
// Usage: parfloor THREADS PATH OUTPUT [PART PARTS]
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

typedef struct PARFLOOR {
    CRITICAL_SECTION         cs;
    CONDITION_VARIABLE       cvWork;
    std::vector<std::string> aQueue;
    int                      nBusy;     // threads reading a directory
    LONGLONG                 llEntries;
} PARFLOOR;

// Reads one directory; its subdirectories go to aSub, its entry count is returned.
static LONGLONG PARFLOOR_Read(const std::string &sDir, std::vector<std::string> *paSub)
{
    WIN32_FIND_DATAA fd;
    HANDLE hFind = FindFirstFileA((sDir + "\\*").c_str(), &fd);
    if (hFind == INVALID_HANDLE_VALUE)
        return 0;
    LONGLONG n = 0;
    do {
        if (strcmp(fd.cFileName, ".") == 0 || strcmp(fd.cFileName, "..") == 0)
            continue;
        n++;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            paSub->push_back(sDir + "\\" + fd.cFileName);
    } while (FindNextFileA(hFind, &fd));
    FindClose(hFind);
    return n;
}

static DWORD WINAPI PARFLOOR_Thread(LPVOID pParam)
{
    PARFLOOR *p = (PARFLOOR *)pParam;
    EnterCriticalSection(&p->cs);
    for (;;) {
        while (p->aQueue.empty() && p->nBusy > 0)
            SleepConditionVariableCS(&p->cvWork, &p->cs, INFINITE);
        if (p->aQueue.empty())
            break;
        std::string sDir = p->aQueue.back();
        p->aQueue.pop_back();
        p->nBusy++;
        LeaveCriticalSection(&p->cs);
        std::vector<std::string> aSub;
        LONGLONG n = PARFLOOR_Read(sDir, &aSub);
        EnterCriticalSection(&p->cs);
        p->nBusy--;
        p->llEntries += n;
        p->aQueue.insert(p->aQueue.end(), aSub.begin(), aSub.end());
        WakeAllConditionVariable(&p->cvWork);
    }
    LeaveCriticalSection(&p->cs);
    return 0;
}

int main(int argc, char **argv)
{
    if ((argc != 4 && argc != 6) || atoi(argv[1]) < 1 || (argc == 6 && atoi(argv[5]) < 1)) {
        fputs("usage: parfloor THREADS PATH OUTPUT [PART PARTS]\n", stderr);
        return 2;
    }
    PARFLOOR pf;
    InitializeCriticalSection(&pf.cs);
    InitializeConditionVariable(&pf.cvWork);
    pf.nBusy = 0;
    pf.llEntries = 0;
    if (argc == 6) {
        std::vector<std::string> aTop;
        PARFLOOR_Read(argv[2], &aTop);
        for (size_t i = 0; i < aTop.size(); i++)
            if ((int)(i % atoi(argv[5])) == atoi(argv[4]))
                pf.aQueue.push_back(aTop[i]);
    } else {
        pf.aQueue.push_back(argv[2]);
    }
    std::vector<HANDLE> aThread;
    for (int i = 0; i < atoi(argv[1]); i++)
        aThread.push_back(CreateThread(NULL, 0, PARFLOOR_Thread, &pf, 0, NULL));
    for (HANDLE h : aThread) {
        WaitForSingleObject(h, INFINITE);
        CloseHandle(h);
    }
    FILE *fp = fopen(argv[3], "w");
    if (!fp)
        return 1;
    fprintf(fp, "%lld\n", pf.llEntries);
    return fclose(fp) == 0 ? 0 : 1;
}
