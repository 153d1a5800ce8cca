// The creation date, last-access date and attribute columns (--created,
// --accessed, --attributes) in every format, against what
// GetFileAttributesExW says of each entry just before the run: files with
// each attribute and set times, a directory, its file; with the totals' tape
// and without, in both date forms.
#include "tests/engine/engine_support.h"
#include <map>
#include <nlohmann/json.hpp>

// An entry's three columns as text.
typedef struct TCOLUMNS {
    std::string sCreated;
    std::string sAccessed;
    std::string sAttributes;
    bool operator==(const TCOLUMNS &o) const
    {
        return sCreated == o.sCreated && sAccessed == o.sAccessed && sAttributes == o.sAttributes;
    }
} TCOLUMNS;

static std::ostream &operator<<(std::ostream &os, const TCOLUMNS &c)
{
    return os << c.sCreated << " | " << c.sAccessed << " | " << c.sAttributes;
}

typedef std::map<std::string, TCOLUMNS> TENTRIES;   // by path below the root

// chSep between the date's parts, chMid between the date and the time.
static std::string T_Local(const FILETIME &ft, char chSep, char chMid)
{
    FILETIME ftLocal;
    SYSTEMTIME st;
    FileTimeToLocalFileTime(&ft, &ftLocal);
    FileTimeToSystemTime(&ftLocal, &st);
    char sz[32];
    snprintf(sz, sizeof sz, "%04u%c%02u%c%02u%c%02u:%02u:%02u", st.wYear, chSep, st.wMonth, chSep, st.wDay, chMid,
             st.wHour, st.wMinute, st.wSecond);
    return sz;
}

static std::string T_Letters(DWORD dw)
{
    std::string s;
    static const std::pair<DWORD, char> aLetter[] = {
        { FILE_ATTRIBUTE_READONLY, 'R' }, { FILE_ATTRIBUTE_HIDDEN, 'H' }, { FILE_ATTRIBUTE_SYSTEM, 'S' },
        { FILE_ATTRIBUTE_ARCHIVE, 'A' }, { FILE_ATTRIBUTE_DIRECTORY, 'D' }, { FILE_ATTRIBUTE_REPARSE_POINT, 'L' },
    };
    for (const auto &l : aLetter)
        if (dw & l.first)
            s += l.second;
    return s.empty() ? "-" : s;
}

class Columns : public ::testing::Test {
protected:
    std::string sScratch, sData, sOut;
    const std::vector<std::string> aPath = { "ro.txt", "hid.txt", "sys.txt", "arc.txt", "sub", "sub\\in.txt" };
    void SetUp() override
    {
        sScratch = TS_MakeScratch("columns");
        sData = sScratch + "\\data";
        sOut = sScratch + "\\out";
        T_MakeTree(sData, { "ro.txt", "hid.txt", "sys.txt", "arc.txt", "sub\\", "sub\\in.txt" });
        // Times of their own, a day and an hour apart, so that no column can stand for another.
        // The folder's last access lies ahead of now: the system moves a past one
        // when the walk reads the folder to list it (relatime), but not that.
        for (size_t i = 0; i < aPath.size(); i++) {
            BOOL bDir = aPath[i] == "sub";
            HANDLE h = CreateFileA((sData + "\\" + aPath[i]).c_str(), FILE_WRITE_ATTRIBUTES, 0, NULL, OPEN_EXISTING,
                                   bDir ? FILE_FLAG_BACKUP_SEMANTICS : 0, NULL);
            ASSERT_NE(h, INVALID_HANDLE_VALUE);
            ULARGE_INTEGER u;
            u.QuadPart = 128500000000000000ULL + i * 36000000000ULL;
            FILETIME ftCreated = { u.LowPart, u.HighPart };
            u.QuadPart += 864000000000ULL;
            ULARGE_INTEGER uAhead = { .QuadPart = 150000000000000000ULL }; // 2076
            FILETIME ftAccessed = bDir ? FILETIME{ uAhead.LowPart, uAhead.HighPart } : FILETIME{ u.LowPart, u.HighPart };
            u.QuadPart += 864000000000ULL;
            FILETIME ftWritten = { u.LowPart, u.HighPart };
            SetFileTime(h, &ftCreated, &ftAccessed, &ftWritten);
            CloseHandle(h);
        }
        const DWORD adwSet[] = { FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM,
                                 FILE_ATTRIBUTE_ARCHIVE };
        for (size_t i = 0; i < 4; i++)
            SetFileAttributesA((sData + "\\" + aPath[i]).c_str(), adwSet[i]);
    }
    void TearDown() override
    {
        SetFileAttributesA((sData + "\\ro.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
        TS_RemoveTree(sScratch);
    }
    // What the system says now, in a date form.
    TENTRIES Reference(char chSep, char chMid)
    {
        TENTRIES ref;
        for (const std::string &sPath : aPath) {
            WIN32_FILE_ATTRIBUTE_DATA data;
            EXPECT_TRUE(GetFileAttributesExA((sData + "\\" + sPath).c_str(), GetFileExInfoStandard, &data)) << sPath;
            ref[sPath] = TCOLUMNS{ T_Local(data.ftCreationTime, chSep, chMid), T_Local(data.ftLastAccessTime, chSep, chMid),
                                   T_Letters(data.dwFileAttributes) };
        }
        return ref;
    }
    TRUN Run(int iFormat, int iDateFormat, int bTotals, int bFlat)
    {
        LISTOPTIONS opt = T_DefaultOptions();
        opt.FileListMode = bFlat;
        LISTEXTRA extra = LIST_DefaultExtra();
        extra.iFormat = iFormat;
        extra.iDateFormat = iDateFormat;
        extra.bTotals = bTotals;
        extra.bCreated = 1;
        extra.bAccessed = 1;
        extra.bAttributes = 1;
        return T_RunWith(sData, sOut, opt, extra);
    }
};

// The text forms: the three columns last on each line, in the flat list
// (paths) and in the tree (each name once here), with and without the tape.
TEST_F(Columns, TextLinesEndInTheColumns)
{
    for (int iDate = 0; iDate < LIST_DATE_COUNT; iDate++)
        for (int bTotals = 0; bTotals < 2; bTotals++) {
            SCOPED_TRACE(std::to_string(iDate) + (bTotals ? " totals" : ""));
            TENTRIES ref = Reference(iDate == LIST_DATE_ISO ? '-' : '/', ' ');
            TRUN run = Run(LIST_FORMAT_TEXT_CP932, iDate, bTotals, 1);
            ASSERT_EQ(run.iResult, 1);
            TENTRIES got;
            for (size_t i = 0, j; (j = run.sOutput.find("\r\n", i)) != std::string::npos; i = j + 2) {
                std::vector<std::string> aField;
                std::string sLine = run.sOutput.substr(i, j - i) + "\t";
                for (size_t k = 0, m; (m = sLine.find('\t', k)) != std::string::npos; k = m + 1)
                    aField.push_back(sLine.substr(k, m - k));
                if (aField.size() >= 4)
                    got[aField[0].substr(sData.size() + 1)] =
                        TCOLUMNS{ aField[aField.size() - 3], aField[aField.size() - 2], aField.back() };
            }
            EXPECT_EQ(got, ref);
        }
    TENTRIES ref = Reference('/', ' ');
    TRUN run = Run(LIST_FORMAT_TEXT_CP932, LIST_DATE_CLASSIC, 1, 0);
    ASSERT_EQ(run.iResult, 1);
    for (const auto &e : ref) {
        std::string sName = e.first.substr(e.first.rfind('\\') == std::string::npos ? 0 : e.first.rfind('\\') + 1);
        std::string sTail = "\t" + e.second.sCreated + "\t" + e.second.sAccessed + "\t" + e.second.sAttributes + "\r\n";
        EXPECT_NE(run.sOutput.find("─" + sName + (e.first == "sub" ? "\t1" : "") + sTail), std::string::npos)
            << e.first << "\n" << run.sOutput;
    }
}

static void T_CollectJson(const nlohmann::json &item, const std::string &sDir, TENTRIES *pGot)
{
    for (const nlohmann::json &child : item.value("contents", nlohmann::json::array())) {
        std::string sPath = sDir + child["name"].get<std::string>();
        (*pGot)[sPath] = TCOLUMNS{ child["created"], child["accessed"], child["attributes"] };
        T_CollectJson(child, sPath + "\\", pGot);
    }
}

// JSON has fields of these names, in its own date form whatever the text's.
TEST_F(Columns, JsonFields)
{
    for (int bTotals = 0; bTotals < 2; bTotals++) {
        SCOPED_TRACE(bTotals);
        TENTRIES ref = Reference('-', 'T');
        TRUN run = Run(LIST_FORMAT_JSON, LIST_DATE_CLASSIC, bTotals, 0);
        ASSERT_EQ(run.iResult, 1);
        TENTRIES got;
        T_CollectJson(nlohmann::json::parse(run.sOutput), "", &got);
        EXPECT_EQ(got, ref);
    }
}

// CSV: columns of these names after the others, its own date form.
TEST_F(Columns, CsvColumns)
{
    TENTRIES ref = Reference('-', ' ');
    TRUN run = Run(LIST_FORMAT_CSV, LIST_DATE_ISO, 0, 0);
    ASSERT_EQ(run.iResult, 1);
    std::vector<std::vector<std::string>> aRow;
    for (size_t i = 3, j; (j = run.sOutput.find("\r\n", i)) != std::string::npos; i = j + 2) {
        std::vector<std::string> aField;
        std::string sRow = run.sOutput.substr(i, j - i) + ",";
        for (size_t k = 0, m; (m = sRow.find(',', k)) != std::string::npos; k = m + 1)
            aField.push_back(sRow.substr(k, m - k));
        aRow.push_back(aField);
    }
    ASSERT_FALSE(aRow.empty());
    EXPECT_EQ(aRow[0], (std::vector<std::string>{ "path", "relative_path", "name", "level", "type", "created", "accessed",
                                                  "attributes" }));
    TENTRIES got;
    for (size_t i = 1; i < aRow.size(); i++)
        got[aRow[i][1]] = TCOLUMNS{ aRow[i][5], aRow[i][6], aRow[i][7] };
    EXPECT_EQ(got, ref);
}

// Markdown and HTML: the columns after the name, in the text's date form.
TEST_F(Columns, MarkdownAndHtml)
{
    TENTRIES ref = Reference('-', ' ');
    TRUN md = Run(LIST_FORMAT_MARKDOWN, LIST_DATE_ISO, 0, 0);
    TRUN html = Run(LIST_FORMAT_HTML, LIST_DATE_ISO, 0, 0);
    ASSERT_EQ(md.iResult, 1);
    ASSERT_EQ(html.iResult, 1);
    for (const auto &e : ref) {
        SCOPED_TRACE(e.first);
        std::string sName = e.first.substr(e.first.rfind('\\') == std::string::npos ? 0 : e.first.rfind('\\') + 1);
        EXPECT_NE(md.sOutput.find("- " + sName + "  " + e.second.sCreated + "  " + e.second.sAccessed + "  " +
                                  e.second.sAttributes + "\r\n"),
                  std::string::npos)
            << md.sOutput;
        EXPECT_NE(html.sOutput.find("<span class=\"name\">" + sName + "</span><span class=\"date created\">" +
                                    e.second.sCreated + "</span><span class=\"date accessed\">" + e.second.sAccessed +
                                    "</span><span class=\"attributes\">" + e.second.sAttributes + "</span>"),
                  std::string::npos)
            << html.sOutput;
    }
}

// The on-disk column (--on-disk) against GetCompressedFileSizeW, on a sparse
// file made on the Unix side, a small file and a folder, whose total with
// --totals is the sum of its files'. Where the system reports a sparse
// file's full size (Wine 8 does) the test says so: the column then cannot
// show the saving, only the system's word.
TEST(OnDisk, WhatTheSystemTellsEvenOfASparseFile)
{
    const std::string sRoot = T_FixturePath("ondisk");
    std::string sScratch = TS_MakeScratch("ondisk");
    LISTEXTRA extra = LIST_DefaultExtra();
    extra.iFormat = LIST_FORMAT_JSON;
    extra.bOnDisk = 1;
    extra.bTotals = 1;
    TRUN run = T_RunWith(sRoot, sScratch + "\\out", T_DefaultOptions(), extra);
    ASSERT_EQ(run.iResult, 1);
    nlohmann::json doc = nlohmann::json::parse(run.sOutput);
    auto system = [&sRoot](const std::string &sPath) {
        DWORD dwHigh = 0;
        DWORD dwLow = GetCompressedFileSizeA((sRoot + "\\" + sPath).c_str(), &dwHigh);
        return ((ULONGLONG)dwHigh << 32) | dwLow;
    };
    std::map<std::string, ULONGLONG> got;
    for (const auto &e : doc["contents"]) {
        got[e["name"]] = e["on_disk"].get<ULONGLONG>();
        for (const auto &f : e.value("contents", nlohmann::json::array()))
            got[e["name"].get<std::string>() + "\\" + f["name"].get<std::string>()] = f["on_disk"].get<ULONGLONG>();
    }
    std::map<std::string, ULONGLONG> want = { { "plain", system("plain") }, { "sparse", system("sparse") },
                                              { "sub", system("sub\\zeros") }, { "sub\\zeros", system("sub\\zeros") } };
    EXPECT_EQ(got, want);
    if (system("sparse") >= 16u << 20)
        std::cout << "NOTE: the system reports the sparse file's full size on disk (" << system("sparse")
                  << " bytes; Wine 8 does so): the column equals it, and shows no saving here\n";
    else
        EXPECT_LT(got["sparse"], 16u << 20);
    TS_RemoveTree(sScratch);
}
