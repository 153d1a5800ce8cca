/*
 * Finds the volume a path lies on and reads its label, serial, file system and space. The long
 * form of the path is reduced to its mount point, which is then queried. bKnown is set only once
 * the volume has answered; if just the space query fails, both sizes stay 0.
 */
#include "engine/volume.h"
#include "engine/file.h"

VOLINFO VOL_Query(const std::wstring &sFullPath)
{
    VOLINFO volume = { .bKnown = 0, .sLabel = L"", .dwSerial = 0, .sFileSystem = L"", .qwTotal = 0, .qwFree = 0 };
    std::wstring sLong = FILE_LongPath(sFullPath);
    // The mount point may be the path plus a backslash, and the NUL needs a place too.
    std::wstring sRoot(sLong.size() + 2, L'\0');
    if (!GetVolumePathNameW(sLong.c_str(), &sRoot[0], (DWORD)sRoot.size()))
        return volume;
    sRoot.resize(wcslen(sRoot.c_str()));
    WCHAR szLabel[MAX_PATH + 1] = L"", szFileSystem[MAX_PATH + 1] = L"";
    DWORD dwMaxName = 0, dwFlags = 0;
    // A volume that does not answer at once (a drive spinning up, Wine's
    // mount manager under load) is asked twice more, briefly.
    for (int iTry = 0;; iTry++) {
        if (GetVolumeInformationW(sRoot.c_str(), szLabel, ARRAYSIZE(szLabel), &volume.dwSerial, &dwMaxName, &dwFlags,
                                  szFileSystem, ARRAYSIZE(szFileSystem)))
            break;
        // The third failure gives up, after two pauses of 50 ms.
        if (iTry == 2)
            return volume;
        Sleep(50);
    }
    volume.bKnown = 1;
    volume.sLabel = szLabel;
    volume.sFileSystem = szFileSystem;
    ULARGE_INTEGER freeToUser, total, totalFree;
    if (GetDiskFreeSpaceExW(sRoot.c_str(), &freeToUser, &total, &totalFree)) {
        volume.qwTotal = total.QuadPart;
        volume.qwFree = freeToUser.QuadPart;
    }
    return volume;
}

std::string VOL_SerialText(DWORD dwSerial)
{
    char sz[16];
    wsprintfA(sz, "%04X-%04X", (unsigned)(dwSerial >> 16), (unsigned)(dwSerial & 0xFFFF));
    return sz;
}
