// The text values of a file's version resource.
#pragma once

#define VER_SLOT_BYTES  256
#define VER_SLOT_COUNT  8
#define VER_AREA_BYTES  (VER_SLOT_BYTES * VER_SLOT_COUNT)

// Slots of the VersionStrings area, in order.
enum {
    VER_COMPANYNAME, VER_FILEDESCRIPTION, VER_FILEVERSION, VER_INTERNALNAME,
    VER_LEGALCOPYRIGHT, VER_ORIGINALFILENAME, VER_PRODUCTNAME, VER_PRODUCTVERSION
};

// Fills the VER_AREA_BYTES area at pszArea with the eight values of the first
// translation's string table (CP932, each cut to 255 bytes on a character
// boundary; empty when absent). 1 when the resource was read, 0 otherwise,
// the slots then all empty.
int VER_GetStrings(const char *pszFile, char *pszArea);
