// Helpers of the archive-listing tests: temporary folders, the stand-in
// archiver libraries on the search path, and UM_COUNT captured through a
// message-only window.
#pragma once
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <vector>
#include "engine/list.h"

// A Unix path of the build as Wine sees it (Z: is the Unix root).
inline std::string TEST_WinPath(const std::string &strUnix)
{
    std::string str = "Z:" + strUnix;
    for (char &c : str) {
        if (c == '/')
            c = '\\';
    }
    return str;
}

inline std::string TEST_BinaryDir()
{
    const char *psz = getenv("KESRAN_BINARY_DIR");
    return psz ? TEST_WinPath(psz) : std::string(".");
}

inline std::string TEST_SourceDir()
{
    const char *psz = getenv("KESRAN_SOURCE_DIR");
    return psz ? TEST_WinPath(psz) : std::string(".");
}

// Folders of the stand-in libraries: "path" holds ZIP32J.DLL (all four
// exports) and UNLHA32.DLL (no find-next); "cwd" holds tar32.dll.
inline std::string TEST_DllDir(const char *pszFolder)
{
    return TEST_BinaryDir() + "\\tests\\archive\\dll\\" + pszFolder;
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

inline void TEST_RemoveTree(const std::string &strDir)
{
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((strDir + "\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::string strName = fd.cFileName;
            if (strName == "." || strName == "..")
                continue;
            std::string strPath = strDir + "\\" + strName;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                TEST_RemoveTree(strPath);
            else
                DeleteFileA(strPath.c_str());
        } while (FindNextFileA(h, &fd));
        FindClose(h);
    }
    RemoveDirectoryA(strDir.c_str());
}

// A fresh folder under the temporary directory, removed with its contents.
class TestDir {
public:
    explicit TestDir(const char *pszTag)
    {
        char szTemp[MAX_PATH];
        GetTempPathA(sizeof(szTemp), szTemp);
        char szName[64];
        wsprintfA(szName, "kesran-%s-%lu", pszTag, GetCurrentProcessId());
        m_strPath = std::string(szTemp) + szName;
        TEST_RemoveTree(m_strPath);
        CreateDirectoryA(m_strPath.c_str(), NULL);
    }
    ~TestDir() { TEST_RemoveTree(m_strPath); }
    const std::string &Path() const { return m_strPath; }
    std::string File(const std::string &strName) const { return m_strPath + "\\" + strName; }
private:
    std::string m_strPath;
};

inline void TEST_WriteFile(const std::string &strPath, const std::string &strBytes)
{
    FILE *fp = fopen(strPath.c_str(), "wb");
    if (fp) {
        fwrite(strBytes.data(), 1, strBytes.size(), fp);
        fclose(fp);
    }
}

inline std::string TEST_ReadFile(const std::string &strPath)
{
    std::string str;
    FILE *fp = fopen(strPath.c_str(), "rb");
    if (fp) {
        char ab[65536];
        size_t cb;
        while ((cb = fread(ab, 1, sizeof(ab), fp)) > 0)
            str.append(ab, cb);
        fclose(fp);
    }
    return str;
}

// The listing lines as the file holds them: each ends in CR LF.
inline std::string TEST_Lines(const std::vector<std::string> &aLine)
{
    std::string str;
    for (const std::string &s : aLine)
        str += s + "\r\n";
    return str;
}

// A message-only window that stands in for the progress dialog.
class TestCountWindow {
public:
    TestCountWindow()
    {
        m_hWnd = CreateWindowExA(0, "STATIC", NULL, 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, NULL, NULL);
        hProgressDlg = m_hWnd;
    }
    ~TestCountWindow()
    {
        hProgressDlg = NULL;
        DestroyWindow(m_hWnd);
    }
    // The UM_COUNT deltas posted since the last call, in order.
    std::vector<long> Take()
    {
        std::vector<long> aDelta;
        MSG msg;
        while (PeekMessageA(&msg, m_hWnd, UM_COUNT, UM_COUNT, PM_REMOVE))
            aDelta.push_back((long)(LONG)msg.wParam);
        return aDelta;
    }
private:
    HWND m_hWnd;
};
