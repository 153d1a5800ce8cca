#include "settings/pathlist.h"
#include "settings/ini.h"

static const char szNumKey[]     = "Num";
static const char szPathFormat[] = "PATH%d";

// A path that CP932 cannot hold, or that does not fit the classic 259 bytes,
// is kept marked (INI_WriteText).
void PATHLIST_Save(const std::vector<std::wstring> &awsPath)
{
    INI_WritePathListInt(szNumKey, 0);
    for (int i = 0; i < PATHLIST_MAX; i++)
        INI_WritePathListStringF(szPathFormat, i, "");

    int n = (int)awsPath.size();
    INI_WritePathListInt(szNumKey, n);
    for (int i = 0; i < n; i++)
        INI_WritePathListTextF(szPathFormat, i, awsPath[i]);
}

// A broken marked entry reads as empty, which the dialog reports as missing.
std::vector<std::wstring> PATHLIST_Load(void)
{
    std::vector<std::wstring> awsPath;
    int iNum = INI_GetPathListInt(szNumKey);
    for (int i = 0; i < iNum; i++) {
        awsPath.push_back(INI_GetPathListTextF(szPathFormat, i));
        // Every save writes the first PATHLIST_MAX keys; a gap beyond them means
        // Num outruns the file, which must not cost one box per missing index.
        if (awsPath.back().empty() && i >= PATHLIST_MAX)
            break;
    }
    return awsPath;
}
