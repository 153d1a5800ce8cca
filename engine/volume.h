// The volume a root lies on, as a catalog of drives tells them apart: its
// label, serial number, file system and space, read when it is listed.
#pragma once
#include <windows.h>
#include <string>

typedef struct VOLINFO {
    int          bKnown;        // the volume answered; else only the fields below that are not empty
    std::wstring sLabel;
    DWORD        dwSerial;
    std::wstring sFileSystem;
    ULONGLONG    qwTotal;       // bytes
    ULONGLONG    qwFree;        // bytes free to this user
} VOLINFO;

// The volume of a full path (a folder or a file on it).
VOLINFO VOL_Query(const std::wstring &sFullPath);

// The serial as the system's "dir" shows it: "1234-ABCD".
std::string VOL_SerialText(DWORD dwSerial);
