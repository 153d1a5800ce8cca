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
