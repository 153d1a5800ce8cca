// The limit of reading every file of a tree through the system, as the hash
// column reads them: the tree's files gathered first, then each read to its
// end in blocks of 1 MB (FILE_FLAG_SEQUENTIAL_SCAN, every sharing) by
// whichever of N threads is free, into a buffer of the thread's own, nothing
// computed. Writes the bytes read.
// Usage: readfloor THREADS PATH
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

typedef struct READFLOOR {
    std::vector<std::string> aFile;
    volatile LONG            lNext;     // the next file to read
    volatile LONGLONG        llBytes;
} READFLOOR;

static void READFLOOR_Gather(const std::string &sDir, std::vector<std::string> *paFile)
{
    WIN32_FIND_DATAA fd;
    HANDLE hFind = FindFirstFileA((sDir + "\\*").c_str(), &fd);
    if (hFind == INVALID_HANDLE_VALUE)
        return;
    do {
        if (strcmp(fd.cFileName, ".") == 0 || strcmp(fd.cFileName, "..") == 0)
            continue;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            READFLOOR_Gather(sDir + "\\" + fd.cFileName, paFile);
        else
            paFile->push_back(sDir + "\\" + fd.cFileName);
    } while (FindNextFileA(hFind, &fd));
    FindClose(hFind);
}

static DWORD WINAPI READFLOOR_Proc(LPVOID pv)
{
    READFLOOR *pFloor = (READFLOOR *)pv;
    std::vector<char> ab(1024 * 1024);
    for (;;) {
        LONG i = InterlockedIncrement(&pFloor->lNext) - 1;
        if (i >= (LONG)pFloor->aFile.size())
            return 0;
        HANDLE h = CreateFileA(pFloor->aFile[i].c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL, OPEN_EXISTING,
                               FILE_FLAG_SEQUENTIAL_SCAN, NULL);
        if (h == INVALID_HANDLE_VALUE)
            continue;
        DWORD cb;
        while (ReadFile(h, ab.data(), (DWORD)ab.size(), &cb, NULL) && cb)
            InterlockedExchangeAdd64(&pFloor->llBytes, cb);
        CloseHandle(h);
    }
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: readfloor THREADS PATH\n");
        return 2;
    }
    int nThreads = atoi(argv[1]);
    static READFLOOR floor;
    READFLOOR_Gather(argv[2], &floor.aFile);
    std::vector<HANDLE> aThread;
    for (int i = 0; i < nThreads; i++)
        aThread.push_back(CreateThread(NULL, 0, READFLOOR_Proc, &floor, 0, NULL));
    WaitForMultipleObjects((DWORD)aThread.size(), aThread.data(), TRUE, INFINITE);
    printf("%lld bytes\n", (long long)floor.llBytes);
    return 0;
}
