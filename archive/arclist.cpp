#include "archive/arclist.h"

void LIST_Archive(const char *pszPath, const char *pszPrefix)
{
    (void)pszPath;
    (void)pszPrefix;
}
