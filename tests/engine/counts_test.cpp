// Directory counts (--counts) and the summary line (--summary) against a
// walk of the test's own, by FindFirstFileA and the shell's PathMatchSpecA,
// over a tree made here, with a depth limit, an exclude list and a pattern
// list; the text and JSON forms.
#include "tests/engine/engine_support.h"
#include <shlwapi.h>
#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>

// What the test's walk finds: per directory listed, the directories and
// files below it; and what the listing shows.
typedef struct TCOUNTS {
    ULONGLONG qwDirs;
    ULONGLONG qwFiles;
} TCOUNTS;

typedef struct TREFERENCE {
    std::map<std::string, TCOUNTS> aDir;   // by path below the root, with backslashes
    ULONGLONG qwListedDirs, qwListedFiles, qwListedBytes;
} TREFERENCE;

typedef struct TFILTER {
    int         iDepth;
    const char *pszExclude;   // ";"-separated, "" none
    const char *pszPattern;   // ";"-separated, null: pattern list off
} TFILTER;

static int T_MatchesAny(const char *pszName, const char *pszList)
{
    std::string sList = pszList;
    for (size_t i = 0; i <= sList.size();) {
        size_t j = sList.find(';', i);
        if (j == std::string::npos)
            j = sList.size();
        std::string sOne = sList.substr(i, j - i);
        if (!sOne.empty() && PathMatchSpecA(pszName, sOne.c_str()))
            return 1;
        i = j + 1;
    }
    return 0;
}

// The counts below sDir (a path below sRoot, "" for the root, whose entries
// are at iLevel 1).
static TCOUNTS T_Walk(const std::string &sRoot, const std::string &sDir, int iLevel, const TFILTER &f,
                      TREFERENCE *pRef)
{
    TCOUNTS counts = { 0, 0 };
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((sRoot + "\\" + sDir + "*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return counts;
    int bListed = f.iDepth == 0 || iLevel <= f.iDepth;
    do {
        std::string sName = fd.cFileName;
        if (sName == "." || sName == ".." || T_MatchesAny(fd.cFileName, f.pszExclude))
            continue;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            TCOUNTS below = T_Walk(sRoot, sDir + sName + "\\", iLevel + 1, f, pRef);
            if (bListed) {
                pRef->aDir[sDir + sName] = below;
                pRef->qwListedDirs++;
            }
            counts.qwDirs += 1 + below.qwDirs;
            counts.qwFiles += below.qwFiles;
        } else if (!f.pszPattern || T_MatchesAny(fd.cFileName, f.pszPattern)) {
            counts.qwFiles++;
            if (bListed) {
                pRef->qwListedFiles++;
                pRef->qwListedBytes += fd.nFileSizeLow;
            }
        }
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    return counts;
}

static std::string T_Plural(ULONGLONG q, const char *pszOne, const char *pszMany)
{
    return std::to_string(q) + " " + (q == 1 ? pszOne : pszMany);
}

class Counts : public ::testing::Test {
protected:
    std::string sScratch, sData, sOut;
    void SetUp() override
    {
        sScratch = TS_MakeScratch("counts");
        sData = sScratch + "\\data";
        sOut = sScratch + "\\out.txt";
        // Three levels of directories, each with a few files of sizes that differ.
        std::vector<std::string> aDir = { "" };
        CreateDirectoryA(sData.c_str(), NULL);
        static const char *apszFile[] = { "a.c", "b.h", "c.log", "skip.c" };
        for (size_t i = 0; i < aDir.size(); i++) {
            int iLevel = (int)std::count(aDir[i].begin(), aDir[i].end(), '\\');
            for (size_t k = 0; k < 4; k++)
                if ((i + k) % 3 != 0) {
                    ASSERT_TRUE(TS_WriteFile(sData + "\\" + aDir[i] + apszFile[k], std::string(i * 7 + k * 3 + 1, 'x')));
                }
            if (iLevel >= 3)
                continue;
            for (int d = 0; d < 1 + (int)(i % 3); d++) {
                std::string sSub = aDir[i] + (d == 2 ? "skipdir" : "d" + std::to_string(d)) + "\\";
                ASSERT_TRUE(CreateDirectoryA((sData + "\\" + sSub).c_str(), NULL));
                aDir.push_back(sSub);
            }
        }
        CreateDirectoryA((sData + "\\empty").c_str(), NULL);
    }
    void TearDown() override
    {
        SetCurrentDirectoryA("C:\\");
        TS_RemoveTree(sScratch);
    }
    void Apply(const TFILTER &f, LISTOPTIONS *pOpt, LISTEXTRA *pExtra)
    {
        pExtra->iDepth = f.iDepth;
        lstrcpynW(pExtra->szExclude, TS_Wide(f.pszExclude).c_str(), ARRAYSIZE(pExtra->szExclude));
        if (f.pszPattern) {
            pOpt->PatternOn = 1;
            lstrcpynW(pOpt->PatternString, TS_Wide(f.pszPattern).c_str(), ARRAYSIZE(pOpt->PatternString));
        }
    }
};

static const TFILTER aFilter[] = {
    { 0, "", NULL },
    { 2, "", NULL },
    { 0, "*.LOG;skip*", NULL },
    { 1, "", "*.c;*.h" },
    { 2, "d1", "*.c" },
};

// The flat text: each directory's line ends in its counts, and the listing
// in the summary after an empty line; read once with totals on or off.
TEST_F(Counts, TextAgainstTheWalk)
{
    for (const TFILTER &f : aFilter) {
        for (int bTotals = 0; bTotals < 2; bTotals++) {
            SCOPED_TRACE(std::to_string(f.iDepth) + " " + f.pszExclude + " " + (f.pszPattern ? f.pszPattern : "-") +
                         (bTotals ? " totals" : ""));
            TREFERENCE ref = {};
            T_Walk(sData, "", 1, f, &ref);
            LISTOPTIONS opt = T_DefaultOptions();
            opt.FileListMode = 1;
            LISTEXTRA extra = LIST_DefaultExtra();
            extra.bCounts = 1;
            extra.bSummary = 1;
            extra.bTotals = bTotals;
            Apply(f, &opt, &extra);
            TRUN run = T_RunWith(sData, sOut, opt, extra);
            ASSERT_EQ(run.iResult, 1);
            std::vector<std::string> aLine;
            for (size_t i = 0, j; (j = run.sOutput.find("\r\n", i)) != std::string::npos; i = j + 2)
                aLine.push_back(run.sOutput.substr(i, j - i));
            ASSERT_GE(aLine.size(), 3u);
            EXPECT_EQ(aLine[aLine.size() - 2], "");
            EXPECT_EQ(aLine.back(), T_Plural(ref.qwListedDirs, "directory", "directories") + ", " +
                                        T_Plural(ref.qwListedFiles, "file", "files") + ", " +
                                        T_Plural(ref.qwListedBytes, "byte", "bytes"));
            std::map<std::string, std::string> aGot;
            for (size_t i = 1; i + 2 < aLine.size(); i++) {
                size_t iTab = aLine[i].rfind('\t');
                if (iTab != std::string::npos)
                    aGot[aLine[i].substr(sData.size() + 1, aLine[i].find('\t') - sData.size() - 1)] = aLine[i].substr(iTab + 1);
            }
            std::map<std::string, std::string> aWant;
            for (const auto &d : ref.aDir)
                aWant[d.first] = T_Plural(d.second.qwDirs, "directory", "directories") + ", " +
                                 T_Plural(d.second.qwFiles, "file", "files");
            EXPECT_EQ(aGot, aWant);
            EXPECT_EQ(T_Sum(run.aDelta), (LONG)aLine.size() - 3);
        }
    }
}

static void T_CollectJson(const nlohmann::json &item, const std::string &sDir, std::map<std::string, TCOUNTS> *pGot)
{
    if (!item.contains("contents"))
        return;
    for (const nlohmann::json &child : item["contents"]) {
        if (child["type"] != "directory")
            continue;
        std::string sPath = sDir + child["name"].get<std::string>();
        (*pGot)[sPath] = TCOUNTS{ child["directories"].get<ULONGLONG>(), child["files"].get<ULONGLONG>() };
        T_CollectJson(child, sPath + "\\", pGot);
    }
}

static bool operator==(const TCOUNTS &a, const TCOUNTS &b)
{
    return a.qwDirs == b.qwDirs && a.qwFiles == b.qwFiles;
}

// JSON: counts on each directory object, and the report after the root
// object in an array, as Unix tree writes it; on several readers too.
TEST_F(Counts, JsonAgainstTheWalk)
{
    for (const TFILTER &f : aFilter) {
        SCOPED_TRACE(std::to_string(f.iDepth) + " " + f.pszExclude);
        TREFERENCE ref = {};
        T_Walk(sData, "", 1, f, &ref);
        LISTRUN listRun;
        T_FillRun(&listRun, sData, sOut, T_DefaultOptions());
        listRun.Extra.iFormat = LIST_FORMAT_JSON;
        listRun.Extra.bCounts = 1;
        listRun.Extra.bSummary = 1;
        listRun.iThreads = 4;
        Apply(f, &listRun.Options, &listRun.Extra);
        TRUN run = T_RunRecord(&listRun, sOut);
        ASSERT_EQ(run.iResult, 1);
        nlohmann::json doc = nlohmann::json::parse(run.sOutput);
        ASSERT_TRUE(doc.is_array());
        ASSERT_EQ(doc.size(), 2u);
        EXPECT_EQ(doc[1], (nlohmann::json{ { "type", "report" }, { "directories", ref.qwListedDirs },
                                           { "files", ref.qwListedFiles }, { "size", ref.qwListedBytes } }));
        std::map<std::string, TCOUNTS> aGot;
        T_CollectJson(doc[0], "", &aGot);
        EXPECT_TRUE(aGot == ref.aDir);
    }
}

// Without the summary, the JSON listing is the one object it always was.
TEST_F(Counts, JsonWithoutSummaryIsOneObject)
{
    LISTEXTRA extra = LIST_DefaultExtra();
    extra.iFormat = LIST_FORMAT_JSON;
    extra.bCounts = 1;
    TRUN run = T_RunWith(sData, sOut, T_DefaultOptions(), extra);
    ASSERT_EQ(run.iResult, 1);
    EXPECT_TRUE(nlohmann::json::parse(run.sOutput).is_object());
}
