// Several roots in one listing. Each root's part is what the root alone
// gives, put together as the format puts roots together: texts one after
// another (one byte-order mark), Markdown a section per heading, HTML a
// section per root on one page, CSV rows going on below one header, JSON an
// array of what each root alone would be. The roots alone are listed by the
// same run, so the test knows how roots are joined, not how they are walked.
#include "tests/engine/engine_support.h"
#include "engine/text.h"
#include <string.h>
#include <nlohmann/json.hpp>

static const char *const apszOne[] = { "a.txt", "Sub\\", "Sub\\b.txt", "Sub\\deep\\" };
static const char *const apszTwo[] = { "c.txt", "D\\", "D\\e.zip" };
static const char *const apszSemi[] = { "z.txt" };

// The time and the volume's free bytes JSON records give left out, in each of them.
static std::string S_Timeless(std::string s)
{
    for (size_t i = 0; (i = s.find("\"made\": \"", i)) != std::string::npos; i += 9)
        s.erase(i + 9, s.find('"', i + 9) - (i + 9));
    for (size_t i = 0; (i = s.find("\"free\": ", i)) != std::string::npos; i += 8)
        s.replace(i + 8, s.find_first_not_of("0123456789", i + 8) - (i + 8), "0");
    for (const char *pszSpan : { "<span class=\"free\">", "<span class=\"listed\">" })
        for (size_t i = 0; (i = s.find(pszSpan, i)) != std::string::npos; i += strlen(pszSpan))
            s.erase(i + strlen(pszSpan), s.find('<', i + strlen(pszSpan)) - (i + strlen(pszSpan)));
    return s;
}

static std::string S_Without(std::string s, const std::string &sPart)
{
    size_t i = s.find(sPart);
    EXPECT_NE(i, std::string::npos) << sPart;
    if (i != std::string::npos)
        s.erase(i, sPart.size());
    return s;
}

static std::string S_FirstLine(const std::string &s)
{
    return s.substr(0, s.find("\r\n") + 2);
}

static bool S_EndsWith(const std::string &s, const std::string &sEnd)
{
    return s.size() >= sEnd.size() && s.compare(s.size() - sEnd.size(), sEnd.size(), sEnd) == 0;
}

static std::string S_CutEnd(const std::string &s, const std::string &sEnd)
{
    EXPECT_TRUE(S_EndsWith(s, sEnd)) << sEnd;
    return S_EndsWith(s, sEnd) ? s.substr(0, s.size() - sEnd.size()) : s;
}

// The listing of several roots made of each root's own listing, as the format joins them.
static std::string S_Joined(int iFormat, const std::vector<std::string> &asAlone, const std::string &sTitle)
{
    std::string s;
    for (size_t i = 0; i < asAlone.size(); i++) {
        const std::string &sPart = asAlone[i];
        const bool bFirst = i == 0, bLast = i + 1 == asAlone.size();
        if (iFormat == LIST_FORMAT_TEXT_CP932) {
            s += sPart;
        } else if (iFormat == LIST_FORMAT_TEXT_UTF8) {
            s += bFirst ? sPart : S_Without(sPart, "\xEF\xBB\xBF");
        } else if (iFormat == LIST_FORMAT_MARKDOWN) {
            s += (bFirst ? "" : "\r\n") + sPart;
        } else if (iFormat == LIST_FORMAT_CSV) {
            s += bFirst ? sPart : sPart.substr(S_FirstLine(sPart).size());
        } else if (iFormat == LIST_FORMAT_SNAPSHOT) {
            // The page's head once, titled with every root; a section per root; the viewer once.
            size_t iFirst = sPart.find("<!--kesran-root-->"), iEnd = sPart.find("<!--kesran-end-->");
            std::string sHead = sPart.substr(0, iFirst);
            size_t iTitle = sHead.find("<title>") + 7;
            sHead.replace(iTitle, sHead.find("</title>") - iTitle, sTitle);
            s += (bFirst ? sHead : "") + sPart.substr(iFirst, iEnd - iFirst) + (bLast ? sPart.substr(iEnd) : "");
        } else if (iFormat == LIST_FORMAT_JSON) {
            s += (bFirst ? "[\r\n" : ",\r\n") + S_CutEnd(sPart, "\r\n") + (bLast ? "\r\n]\r\n" : "");
        } else {
            // The page's head once, titled with every root; a section per root.
            size_t iHeading = sPart.find("<h1>");
            std::string sHead = sPart.substr(0, iHeading);
            size_t iTitle = sHead.find("<title>") + 7;
            sHead.replace(iTitle, sHead.find("</title>") - iTitle, sTitle);
            std::string sBody = S_CutEnd(sPart.substr(iHeading), "</body>\r\n</html>\r\n");
            s += (bFirst ? sHead : "") + "<section>\r\n" + sBody + "</section>\r\n" +
                 (bLast ? "</body>\r\n</html>\r\n" : "");
        }
    }
    return s;
}

class ListingRoots : public ::testing::Test {
protected:
    std::string sScratch, sOne, sTwo, sSemi, sOut;
    void SetUp() override
    {
        sScratch = TS_MakeScratch("roots");
        sOne = sScratch + "\\one";
        sTwo = sScratch + "\\two";
        sSemi = sScratch + "\\x;y";
        sOut = sScratch + "\\out.txt";
        T_MakeTree(sOne, std::vector<std::string>(apszOne, apszOne + ARRAYSIZE(apszOne)));
        T_MakeTree(sTwo, std::vector<std::string>(apszTwo, apszTwo + ARRAYSIZE(apszTwo)));
        T_MakeTree(sSemi, std::vector<std::string>(apszSemi, apszSemi + ARRAYSIZE(apszSemi)));
        T_WriteTinyZip(sTwo + "\\D\\e.zip");
    }
    void TearDown() override { TS_RemoveTree(sScratch); }
    // The listing of the roots, the first as the path and the rest after it;
    // the count posted, each root's entry lines.
    TRUN Run(const std::vector<std::string> &asRoot, const LISTOPTIONS &opt, const LISTEXTRA &extra, int iThreads)
    {
        LISTRUN listRun;
        T_FillRun(&listRun, asRoot[0], sOut, opt);
        for (size_t i = 1; i < asRoot.size(); i++)
            listRun.asMorePaths.push_back(TS_Wide(asRoot[i]));
        listRun.Extra = extra;
        listRun.iThreads = iThreads;
        TRUN run = T_RunRecord(&listRun, sOut);
        run.sOutput = S_Timeless(run.sOutput);
        return run;
    }
    std::string Output(const std::vector<std::string> &asRoot, const LISTOPTIONS &opt, const LISTEXTRA &extra,
                       int iThreads)
    {
        TRUN run = Run(asRoot, opt, extra, iThreads);
        EXPECT_EQ(run.iResult, 1);
        return run.sOutput;
    }
};

// Every format, tree and flat, with the summary and with totals and an
// archive's contents: the roots' own listings joined; one reader or eight,
// the same bytes. The run reports its roots as listed, ";" between them.
TEST_F(ListingRoots, EachRootAsAloneJoinedByTheFormat)
{
    static const struct {
        const char *pszName;
        void (*pfnSet)(LISTOPTIONS *, LISTEXTRA *);
    } aCase[] = {
        { "plain", [](LISTOPTIONS *, LISTEXTRA *) {} },
        { "flat", [](LISTOPTIONS *o, LISTEXTRA *) { o->FileListMode = 1; } },
        { "summary, totals, archives", [](LISTOPTIONS *o, LISTEXTRA *e) {
              e->bSummary = 1;
              e->bTotals = 1;
              o->ArchiveMask = 1;
          } },
        { "no directory lines", [](LISTOPTIONS *o, LISTEXTRA *) { o->DirView = 0; } },
    };
    const std::vector<std::string> asRoot = { sOne, sSemi, sTwo };
    for (const auto &c : aCase) {
        for (int iFormat = 0; iFormat < LIST_FORMAT_COUNT; iFormat++) {
            SCOPED_TRACE(std::string(c.pszName) + ", format " + std::to_string(iFormat));
            LISTOPTIONS opt = T_DefaultOptions();
            LISTEXTRA extra = LIST_DefaultExtra();
            extra.iFormat = iFormat;
            c.pfnSet(&opt, &extra);
            std::vector<std::string> asAlone;
            for (const std::string &sRoot : asRoot)
                asAlone.push_back(Output({ sRoot }, opt, extra, 1));
            TRUN run = Run(asRoot, opt, extra, 1);
            EXPECT_EQ(run.iResult, 1);
            EXPECT_EQ(TEXT_ToCp932(run.Result.sRoot), sOne + ";" + sSemi + ";" + sTwo);
            EXPECT_EQ(run.sOutput, S_Joined(iFormat, asAlone, sOne + ";" + sSemi + ";" + sTwo));
            EXPECT_EQ(Output(asRoot, opt, extra, 8), run.sOutput);
        }
    }
}

// Two roots in JSON, read back by a strict parser: an array of the roots'
// listings, each with its first record naming its own root and its path.
TEST_F(ListingRoots, JsonOfTwoRootsIsAnArrayOfListings)
{
    LISTEXTRA extra = LIST_DefaultExtra();
    extra.iFormat = LIST_FORMAT_JSON;
    for (int bSummary : { 0, 1 }) {
        SCOPED_TRACE(bSummary ? "summary" : "no summary");
        extra.bSummary = bSummary;
        nlohmann::json j = nlohmann::json::parse(Output({ sOne, sTwo }, T_DefaultOptions(), extra, 8));
        ASSERT_TRUE(j.is_array());
        ASSERT_EQ(j.size(), 2u);
        const std::string asRoot[] = { sOne, sTwo };
        for (size_t i = 0; i < 2; i++) {
            const nlohmann::json &root = bSummary ? j[i].at(0) : j[i];
            EXPECT_EQ(root.at("listing").at("path").get<std::string>(), TEXT_ToUtf8(TS_Wide(asRoot[i])));
            EXPECT_EQ(root.at("name").get<std::string>(), TEXT_ToUtf8(TS_Wide(asRoot[i])));
            if (bSummary) {
                EXPECT_EQ(j[i].at(1).at("type").get<std::string>(), "report");
            }
        }
        EXPECT_EQ(j[0].dump(), nlohmann::json::parse(Output({ sOne }, T_DefaultOptions(), extra, 1)).dump());
    }
}

// Every root is checked before anything is written: a missing one, first,
// in the middle or last, fails the run naming it, and the previous listing
// stays as it was.
TEST_F(ListingRoots, AMissingRootFailsTheRunBeforeAnythingIsWritten)
{
    const std::string sMissing = sScratch + "\\missing";
    for (const std::vector<std::string> &asRoot : std::vector<std::vector<std::string>>{
             { sMissing, sOne }, { sOne, sMissing, sTwo }, { sOne, sTwo, sMissing } }) {
        ASSERT_TRUE(TS_WriteFile(sOut, "before"));
        TRUN run = Run(asRoot, T_DefaultOptions(), LIST_DefaultExtra(), 8);
        EXPECT_EQ(run.Result.iStatus, LIST_FAILED);
        EXPECT_EQ(run.Result.iFailure, LIST_FAIL_ROOT_MISSING);
        EXPECT_EQ(TEXT_ToCp932(run.Result.sConcerned), sMissing);
        EXPECT_EQ(run.sOutput, "before");
        EXPECT_TRUE(run.aDelta.empty());
    }
}

// The roots a text names, ";" between them; a name may hold ";" itself,
// and the longest run of pieces naming an existing path is one root.
// Relative paths are taken against the base directory as the run takes them.
TEST_F(ListingRoots, SplittingATextIntoRoots)
{
    const std::string &s = sScratch;
    static const std::string sMissing = "missing";
    const struct {
        std::string sTyped;
        std::vector<std::string> asRoot;
    } aCase[] = {
        { "one", { "one" } },
        { "one;two", { "one", "two" } },
        { " one ; \"two\" ", { "one", "two" } },
        { "one;;two;", { "one", "two" } },
        { "x;y", { "x;y" } },
        { "\"x;y\"", { "\"x;y\"" } },
        { "one;x;y;two", { "one", "x;y", "two" } },
        { "x;y;x;y", { "x;y", "x;y" } },
        { "one;missing;two", { "one", "missing", "two" } },
        { "missing", { "missing" } },
        { "x", { "x" } },
        { ";", { ";" } },
        { s + "\\x;y;" + s + "\\one", { s + "\\x;y", s + "\\one" } },
        { s + "\\one;" + s + "\\two\\D\\e.zip", { s + "\\one", s + "\\two\\D\\e.zip" } },
    };
    for (const auto &c : aCase) {
        SCOPED_TRACE(c.sTyped);
        std::vector<std::string> asGot;
        for (const std::wstring &ws : LIST_SplitRoots(TS_Wide(c.sTyped), TS_Wide(sScratch)))
            asGot.push_back(TEXT_ToCp932(ws));
        EXPECT_EQ(asGot, c.asRoot);
    }
}
