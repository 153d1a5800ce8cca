#include "settings/winstate.h"
#include "settings/ini.h"
#include <stdlib.h>
#include <errno.h>

static const char szSection[]     = "Extra";
static const char szXKey[]        = "WindowX";
static const char szYKey[]        = "WindowY";
static const char szExpandedKey[] = "Expanded";
static const char szOutputKey[]   = "OutputFolder";
static const char szListingKey[]  = "ListingFolder";

// A key's value as a whole signed decimal number (a monitor left of or
// above the main one has negative coordinates); 0 when it is missing or no
// such number.
static int WINSTATE_GetNumber(const char *pszKey, int *piValue)
{
    char sz[32];
    INI_GetString(szSection, pszKey, sz, sizeof sz, "");
    if (!sz[0])
        return 0;
    char *pEnd = NULL;
    errno = 0;
    long lValue = strtol(sz, &pEnd, 10);
    if (*pEnd || errno || lValue < -1000000 || lValue > 1000000)
        return 0;
    *piValue = (int)lValue;
    return 1;
}

void WINSTATE_Load(WINSTATE *pState)
{
    int x = 0, y = 0, iExpanded = 0;
    pState->bPlaced = WINSTATE_GetNumber(szXKey, &x) && WINSTATE_GetNumber(szYKey, &y);
    pState->x = pState->bPlaced ? x : 0;
    pState->y = pState->bPlaced ? y : 0;
    pState->bExpanded = WINSTATE_GetNumber(szExpandedKey, &iExpanded) && iExpanded == 1;
}

void WINSTATE_Save(const WINSTATE *pState)
{
    if (pState->bPlaced) {
        INI_WriteInt(szSection, szXKey, pState->x);
        INI_WriteInt(szSection, szYKey, pState->y);
    } else {
        INI_WriteString(szSection, szXKey, NULL);
        INI_WriteString(szSection, szYKey, NULL);
    }
    if (pState->bExpanded)
        INI_WriteInt(szSection, szExpandedKey, 1);
    else
        INI_WriteString(szSection, szExpandedKey, NULL);
}

void WINSTATE_LoadFolders(WINFOLDERS *pFolders)
{
    pFolders->sOutput.clear();
    pFolders->sListing.clear();
    INI_GetText(szSection, szOutputKey, &pFolders->sOutput);
    INI_GetText(szSection, szListingKey, &pFolders->sListing);
}

static void WINSTATE_SaveFolder(const char *pszKey, const std::wstring &sFolder)
{
    if (sFolder.empty())
        INI_WriteString(szSection, pszKey, NULL);
    else
        INI_WriteText(szSection, pszKey, sFolder);
}

void WINSTATE_SaveFolders(const WINFOLDERS *pFolders)
{
    WINSTATE_SaveFolder(szOutputKey, pFolders->sOutput);
    WINSTATE_SaveFolder(szListingKey, pFolders->sListing);
}
