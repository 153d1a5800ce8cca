// The floor of a directory listing: a bare recursive FindFirstFileA /
// FindNextFileA walk that writes each entry's full path and nothing else.
// Usage: floor PATH OUTPUT
#include <windows.h>
#include <stdio.h>
#include <string.h>

static void FLOOR_Walk(FILE *fp, char *pszPath, size_t cchPath)
{
    if (cchPath + 3 > MAX_PATH)
        return;
    memcpy(pszPath + cchPath, "\\*", 3);
    WIN32_FIND_DATAA fd;
    HANDLE hFind = FindFirstFileA(pszPath, &fd);
    if (hFind == INVALID_HANDLE_VALUE)
        return;
    do {
        if (strcmp(fd.cFileName, ".") == 0 || strcmp(fd.cFileName, "..") == 0)
            continue;
        size_t cchName = strlen(fd.cFileName);
        if (cchPath + 1 + cchName + 1 > MAX_PATH)
            continue;
        pszPath[cchPath] = '\\';
        memcpy(pszPath + cchPath + 1, fd.cFileName, cchName + 1);
        fputs(pszPath, fp);
        fputs("\n", fp);
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            FLOOR_Walk(fp, pszPath, cchPath + 1 + cchName);
    } while (FindNextFileA(hFind, &fd));
    FindClose(hFind);
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        fputs("usage: floor PATH OUTPUT\n", stderr);
        return 2;
    }
    FILE *fp = fopen(argv[2], "w");
    if (!fp)
        return 1;
    char szPath[MAX_PATH];
    lstrcpynA(szPath, argv[1], MAX_PATH);
    FLOOR_Walk(fp, szPath, strlen(szPath));
    return fclose(fp) == 0 ? 0 : 1;
}
