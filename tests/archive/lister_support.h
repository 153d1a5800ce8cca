// Helpers of the archive-listing tests beyond the shared ones: the stand-in
// archiver libraries and the search path that finds them.
#pragma once
#include <windows.h>
#include <string>
#include "test_support.h"

// Folders of the stand-in libraries: "path" holds ZIP32J.DLL (all four
// exports) and UNLHA32.DLL (no find-next); "cwd" holds tar32.dll.
inline std::string TEST_DllDir(const char *pszFolder)
{
    return TS_BinaryDir("tests\\archive\\dll\\") + pszFolder;
}

// Puts a folder in front of PATH for as long as it lives.
class TestSearchPath {
public:
    explicit TestSearchPath(const std::string &strDir)
    {
        char szOld[32768];
        DWORD cch = GetEnvironmentVariableA("PATH", szOld, sizeof(szOld));
        m_strOld.assign(szOld, cch < sizeof(szOld) ? cch : 0);
        SetEnvironmentVariableA("PATH", (strDir + ";" + m_strOld).c_str());
    }
    ~TestSearchPath() { SetEnvironmentVariableA("PATH", m_strOld.c_str()); }
private:
    std::string m_strOld;
};

#include "engine/arclist.h"
#include "engine/arctree.h"
#include "engine/writer_text.h"

// Enters the levels that a CP932 tree prefix stands for ("│  " below a line
// that is not the last, four blanks below the last).
inline void TL_EnterPrefix(const LISTWRITER &writer, const std::string &strPrefix)
{
    writer.pfnEnter(writer.pCtx, LIST_STEP_NONE, NULL);
    for (size_t i = 0; i + 4 <= strPrefix.size(); i += 4)
        writer.pfnEnter(writer.pCtx, strPrefix.compare(i, 4, "    ") == 0 ? LIST_STEP_BELOW_LAST
                                                                          : LIST_STEP_BELOW_MID, NULL);
}

// What a CP932 text writer writes into strOut for pfnWrite, with the lines
// starting at strPrefix.
template <typename F>
inline std::string TL_WriteText(const std::string &strOut, const LISTOPTIONS &opt, const std::string &strPrefix,
                                F pfnWrite, int bUtf8 = 0)
{
    LISTOUTPUT out;
    EXPECT_TRUE(OUT_Open(&out, TS_Wide(strOut)));
    TEXTWRITER text;
    const LISTSETUP setup = { .bUtf8 = bUtf8, .bFlat = opt.FileListMode != 0, .pOptions = &opt, .pExtra = NULL,
                              .psFullRoot = NULL, .iRoot = 0, .cRoots = 1, .psRoots = NULL, .psPageDir = NULL };
    LISTWRITER writer = TXT_OpenWriter(&text, &out, &setup);
    writer.pfnBegin(writer.pCtx, L"");
    TL_EnterPrefix(writer, strPrefix);
    pfnWrite(writer);
    EXPECT_TRUE(OUT_Close(&out));
    return TS_ReadFile(strOut);
}
