// A test fixture that owns the settings file of the Windows directory: it keeps
// a file that was there, starts each test without one and puts the old one back.
#pragma once
#include <windows.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FlushCache();
        bHadFile = ReadRaw(&strKept);
        DeleteFileA(Path().c_str());
        FlushCache();
    }

    void TearDown() override
    {
        FlushCache();
        DeleteFileA(Path().c_str());
        if (bHadFile)
            WriteRaw(strKept);
        FlushCache();
    }

    static std::string Path()
    {
        char szDir[MAX_PATH];
        GetWindowsDirectoryA(szDir, sizeof szDir);
        return std::string(szDir) + "\\Kesran.ini";
    }

    // The profile functions cache the file: flush before and after touching it.
    static void FlushCache()
    {
        WritePrivateProfileStringA(NULL, NULL, NULL, "Kesran.ini");
    }

    static void Write(const std::string &strText)
    {
        FlushCache();
        WriteRaw(strText);
        FlushCache();
    }

    static bool Exists()
    {
        FlushCache();
        return GetFileAttributesA(Path().c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    // The section as the profile functions see it, one "key=value\n" per key, in file order.
    static std::string Section(const char *pszSection)
    {
        std::vector<char> buf(65536);
        DWORD dwLen = GetPrivateProfileSectionA(pszSection, buf.data(), (DWORD)buf.size(), "Kesran.ini");
        std::string strOut;
        for (DWORD i = 0; i < dwLen; i++)
            strOut += buf[i] ? buf[i] : '\n';
        return strOut;
    }

private:
    static bool ReadRaw(std::string *pstr)
    {
        HANDLE h = CreateFileA(Path().c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
        if (h == INVALID_HANDLE_VALUE)
            return false;
        char ab[4096];
        DWORD dwRead;
        while (ReadFile(h, ab, sizeof ab, &dwRead, NULL) && dwRead)
            pstr->append(ab, dwRead);
        CloseHandle(h);
        return true;
    }

    static void WriteRaw(const std::string &strText)
    {
        HANDLE h = CreateFileA(Path().c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD dwWritten;
        WriteFile(h, strText.data(), (DWORD)strText.size(), &dwWritten, NULL);
        CloseHandle(h);
    }

    bool        bHadFile = false;
    std::string strKept;
};
