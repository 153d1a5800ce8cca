// The text values of a file's version resource.
#pragma once
#include <windows.h>
#include <string>

#define VER_SLOT_COUNT 8

// Slots of the values, in order.
enum {
    VER_COMPANYNAME, VER_FILEDESCRIPTION, VER_FILEVERSION, VER_INTERNALNAME,
    VER_LEGALCOPYRIGHT, VER_ORIGINALFILENAME, VER_PRODUCTNAME, VER_PRODUCTVERSION
};

// Fills asValue[VER_SLOT_COUNT] with the eight values of the first
// translation's string table, whole (empty when absent). 1 when the resource
// was read, 0 otherwise, the values then all empty. pszFile is opened as it
// is given: pass the long-path form, so that a name like com1.exe is a file.
int VER_GetStrings(const WCHAR *pszFile, std::wstring *asValue);
