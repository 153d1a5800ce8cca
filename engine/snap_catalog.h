// A catalog: a snapshot page (writer_snapshot.h) that grows root by root.
// Listing a root into it adds its section, or replaces the section of the
// same volume serial and path; every other section keeps its bytes. The
// page's head and viewer are written anew around them.
#pragma once
#include "engine/list.h"
#include <string>
#include <vector>

typedef struct SNAPSECTION {
    std::string  sText;      // from its marker comment up to the next
    std::wstring sRoot;      // the root as listed
    std::wstring sPath;      // its full path
    std::string  sSerial;    // its volume's serial, "" when the volume did not answer
} SNAPSECTION;

// What reading a catalog found.
enum { SNAPCAT_OK, SNAPCAT_MISSING, SNAPCAT_UNREADABLE, SNAPCAT_NOT_SNAPSHOT, SNAPCAT_NO_MEMORY };

// The sections of a snapshot page's bytes; SNAPCAT_NOT_SNAPSHOT when it is none.
int SNAPCAT_Split(const std::string &sPage, std::vector<SNAPSECTION> *paSection);
// The sections of the file; SNAPCAT_MISSING when there is none.
int SNAPCAT_Read(const std::wstring &sFile, std::vector<SNAPSECTION> *paSection, DWORD *pdwError);
// 1 when the file is a snapshot page.
int SNAPCAT_IsCatalog(const std::wstring &sFile);

// The run's roots listed into its output as a catalog: each root alone in
// the snapshot format, its section in the place of the one of the same
// volume serial and path, else after the others; the file is made when
// missing and replaced only once every root is listed. The result as
// LIST_Run gives it; an output that is no snapshot page fails as unopenable.
int SNAPCAT_Append(LISTRUN *pRun, LISTRESULT *pResult);

// A section's root as the JSON listing (the --format json form) of the same
// run would hold it, for the comparison's reader; 0 when its data is broken.
int SNAPCAT_ToJsonListing(const SNAPSECTION &section, std::string *psJson);
