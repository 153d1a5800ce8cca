// sortbench DIR: the name order of a directory, sorted by FDX_SortByName and
// by the literal exchange sort that defines it (both with lstrcmpiW), timed;
// the two orders must be the same. The entries are sorted as the directory
// delivers them; FDX_SortByName also sorts them shuffled, and listed twice in
// a row (as a pattern list naming a pattern twice collects them: every name
// tied with its copy).
#include "engine/fdx.h"
#include <stdio.h>
#include <algorithm>
#include <random>
#include <string>
#include <vector>

typedef std::vector<FDXENTRY *> ENTRIES;

// A directory's names and the entries that point at them.
typedef struct BENCHDIR {
    std::vector<std::wstring> aName;
    std::vector<FDXENTRY>     aEntry;
} BENCHDIR;

static double BENCH_Seconds(void)
{
    LARGE_INTEGER liFreq, liNow;
    QueryPerformanceFrequency(&liFreq);
    QueryPerformanceCounter(&liNow);
    return (double)liNow.QuadPart / (double)liFreq.QuadPart;
}

static void BENCH_ReadDirectory(const char *pszDir, BENCHDIR *pDir)
{
    WIN32_FIND_DATAW fd;
    std::string sPattern = std::string(pszDir) + "\\*";
    HANDLE hFind = FindFirstFileW(std::wstring(sPattern.begin(), sPattern.end()).c_str(), &fd);
    if (hFind == INVALID_HANDLE_VALUE)
        return;
    do
        pDir->aName.push_back(fd.cFileName);
    while (FindNextFileW(hFind, &fd));
    FindClose(hFind);
    pDir->aEntry.assign(pDir->aName.size(), FDXENTRY());
    for (size_t k = 0; k < pDir->aName.size(); k++) {
        pDir->aEntry[k].pszName = pDir->aName[k].c_str();
        pDir->aEntry[k].cchName = (DWORD)pDir->aName[k].size();
    }
}

static void BENCH_ExchangeSort(ENTRIES &ap)
{
    for (size_t i = 0; i + 1 < ap.size(); i++)
        for (size_t j = i + 1; j < ap.size(); j++)
            if (lstrcmpiW(ap[i]->pszName, ap[j]->pszName) > 0)
                std::swap(ap[i], ap[j]);
}

static double BENCH_Time(void (*pfnSort)(ENTRIES &), ENTRIES &ap)
{
    double t = BENCH_Seconds();
    pfnSort(ap);
    return BENCH_Seconds() - t;
}

static void BENCH_FdxSort(ENTRIES &ap)
{
    FDX_SortByName(ap.data(), (DWORD)ap.size());
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fputs("usage: sortbench DIR\n", stderr);
        return 2;
    }
    BENCHDIR dir;
    BENCH_ReadDirectory(argv[1], &dir);
    std::vector<FDXENTRY> &aEntry = dir.aEntry;
    ENTRIES apDelivered;
    for (FDXENTRY &entry : aEntry)
        apDelivered.push_back(&entry);
    ENTRIES apShuffled = apDelivered;
    std::shuffle(apShuffled.begin(), apShuffled.end(), std::mt19937(2008));

    ENTRIES apTwice = apDelivered;
    apTwice.insert(apTwice.end(), apDelivered.begin(), apDelivered.end());

    ENTRIES apFdx = apDelivered, apFdxShuffled = apShuffled, apExchange = apDelivered;
    double tFdx = BENCH_Time(BENCH_FdxSort, apFdx);
    double tFdxShuffled = BENCH_Time(BENCH_FdxSort, apFdxShuffled);
    double tFdxTwice = BENCH_Time(BENCH_FdxSort, apTwice);
    double tExchange = BENCH_Time(BENCH_ExchangeSort, apExchange);
    int bSame = apFdx == apExchange;
    printf("entries                      %u\n", (unsigned)aEntry.size());
    printf("FDX_SortByName, as delivered %.3f s\n", tFdx);
    printf("FDX_SortByName, shuffled     %.3f s\n", tFdxShuffled);
    printf("FDX_SortByName, twice        %.3f s (%u entries)\n", tFdxTwice, (unsigned)apTwice.size());
    printf("exchange sort, as delivered  %.3f s\n", tExchange);
    printf("speed-up                     %.0fx (shuffled: %.0fx)\n", tExchange / tFdx, tExchange / tFdxShuffled);
    printf("same order                   %s\n", bSame ? "yes" : "NO");
    return bSame ? 0 : 1;
}
