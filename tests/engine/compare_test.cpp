// Two listings of a real tree, the tree changed between them by the test:
// the comparison finds what the test did, and nothing else.
#include "tests/engine/engine_support.h"
#include "engine/compare.h"
#include "engine/compare_out.h"
#include "engine/text.h"
#include <nlohmann/json.hpp>
#include <set>

// A JSON listing of sPath into sOutput; the run's status.
static int T_ListJson(const std::string &sPath, const std::string &sOutput, const LISTOPTIONS &opt)
{
    LISTRUN run;
    LIST_InitRun(&run);
    run.Options = opt;
    run.Extra.iFormat = LIST_FORMAT_JSON;
    run.sPath = TS_Wide(sPath);
    run.sOutput = TS_Wide(sOutput);
    LISTRESULT result;
    return LIST_Run(&run, &result);
}

static void T_SetWriteTime(const std::string &sPath, WORD wYear)
{
    HANDLE h = CreateFileA(sPath.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << sPath;
    SYSTEMTIME st = { wYear, 3, 0, 3, 12, 0, 0, 0 };
    FILETIME ft;
    SystemTimeToFileTime(&st, &ft);
    SetFileTime(h, NULL, NULL, &ft);
    CloseHandle(h);
}

// "kind path" for each difference, "moved new<old" for a move.
static std::set<std::string> T_Found(const CMPRESULT &result)
{
    static const char *const apszKind[] = { "added", "removed", "changed", "moved" };
    std::set<std::string> aFound;
    for (const CMPDIFF &d : result.aDiff)
        aFound.insert(std::string(apszKind[d.iKind]) + " " + std::string(CMP_Path(&d)) +
                      (d.iKind == CMP_MOVED ? "<" + std::string(d.pOld->sPath) : ""));
    return aFound;
}

static void T_Read(const std::string &sFile, CMPLISTING *pListing)
{
    CMPREADERROR error;
    ASSERT_TRUE(CMP_ReadListing(TS_Wide(sFile), pListing, &error)) << sFile << ": " << error.sWhat;
}

class Compare : public ::testing::Test {
protected:
    std::string sScratch, sData;
    LISTOPTIONS opt = T_DefaultOptions();
    void SetUp() override
    {
        sScratch = TS_MakeScratch("compare");
        sData = sScratch + "\\data";
        T_MakeTree(sData, { "a.txt", "grow.txt", "touch.txt", "name.txt", "sub\\", "sub\\moved.c", "gone\\",
                            "gone\\g.txt", "keep\\", "keep\\k.txt" });
        T_WriteTinyZip(sData + "\\p.zip");
        for (const char *psz : { "a.txt", "grow.txt", "touch.txt", "name.txt", "sub\\moved.c", "gone\\g.txt",
                                 "keep\\k.txt" })
            T_SetWriteTime(sData + "\\" + psz, 2001);
        opt.FileSize = 1;
        opt.FileInfo = 1;
        opt.ArchiveMask = 2;
    }
    void TearDown() override { TS_RemoveTree(sScratch); }
    // The changes every case makes between its two listings.
    void Change()
    {
        TS_WriteFile(sData + "\\grow.txt", "xxxx");
        T_SetWriteTime(sData + "\\grow.txt", 2001);
        T_SetWriteTime(sData + "\\touch.txt", 2002);
        ASSERT_TRUE(MoveFileA((sData + "\\name.txt").c_str(), (sData + "\\keep\\name.txt").c_str()));
        ASSERT_TRUE(CreateDirectoryA((sData + "\\new").c_str(), NULL));
        ASSERT_TRUE(MoveFileA((sData + "\\sub\\moved.c").c_str(), (sData + "\\new\\moved.c").c_str()));
        TS_WriteFile(sData + "\\new\\added.txt", "12345");
        DeleteFileA((sData + "\\gone\\g.txt").c_str());
        RemoveDirectoryA((sData + "\\gone").c_str());
        DeleteFileA((sData + "\\a.txt").c_str());
    }
};

TEST_F(Compare, FindsWhatTheTreeWentThrough)
{
    ASSERT_EQ(T_ListJson(sData, sScratch + "\\old.json", opt), LIST_LISTED);
    Change();
    ASSERT_EQ(T_ListJson(sData, sScratch + "\\new.json", opt), LIST_LISTED);
    CMPLISTING oldListing, newListing;
    T_Read(sScratch + "\\old.json", &oldListing);
    T_Read(sScratch + "\\new.json", &newListing);
    EXPECT_EQ(oldListing.iVersion, 1);
    EXPECT_EQ(oldListing.Options.FileSize, 1);
    EXPECT_EQ(oldListing.Options.ArchiveMask, 2);
    EXPECT_EQ(oldListing.aEntry.size(), 12u);   // p.zip holds in.txt
    CMPRESULT result;
    CMP_Compare(&oldListing, &newListing, &result);
    const std::set<std::string> aExpected = {
        "removed a.txt", "removed gone", "removed gone\\g.txt", "changed grow.txt", "changed touch.txt",
        "moved keep\\name.txt<name.txt", "added new", "added new\\added.txt", "moved new\\moved.c<sub\\moved.c",
    };
    EXPECT_EQ(T_Found(result), aExpected);
    for (const CMPDIFF &d : result.aDiff) {
        if (d.iKind == CMP_CHANGED) {
            EXPECT_EQ(d.fDiff, CMP_Path(&d) == "grow.txt" ? CMP_DIFF_SIZE : CMP_DIFF_TIME);
        }
    }
    EXPECT_EQ(result.allCount[CMP_ADDED], 2);
    EXPECT_EQ(result.allCount[CMP_MOVED], 2);
    EXPECT_EQ(result.qwBytesAdded, 5u + 3u);
    EXPECT_EQ(result.qwBytesRemoved, 2u);

    // Both orders: what one adds the other removes.
    CMPRESULT back;
    CMP_Compare(&newListing, &oldListing, &back);
    EXPECT_EQ(back.allCount[CMP_ADDED], result.allCount[CMP_REMOVED]);
    EXPECT_EQ(back.allCount[CMP_REMOVED], result.allCount[CMP_ADDED]);
    EXPECT_EQ(back.allCount[CMP_MOVED], 2);

    // A listing against itself differs in nothing.
    CMPRESULT same;
    CMP_Compare(&oldListing, &oldListing, &same);
    EXPECT_TRUE(same.aDiff.empty());
}

// A folder moved or renamed with all it holds is one move; a folder that
// gained a file on the way is removed and added, and its files moved.
TEST_F(Compare, FolderMovedWholeIsOneMove)
{
    ASSERT_EQ(T_ListJson(sData, sScratch + "\\old.json", opt), LIST_LISTED);
    ASSERT_TRUE(MoveFileA((sData + "\\keep").c_str(), (sData + "\\gone\\kept").c_str()));
    ASSERT_TRUE(MoveFileA((sData + "\\sub").c_str(), (sData + "\\sub2").c_str()));
    TS_WriteFile(sData + "\\sub2\\x.txt", "12");
    ASSERT_EQ(T_ListJson(sData, sScratch + "\\new.json", opt), LIST_LISTED);
    CMPLISTING oldListing, newListing;
    T_Read(sScratch + "\\old.json", &oldListing);
    T_Read(sScratch + "\\new.json", &newListing);
    const struct {
        const CMPLISTING *pOld, *pNew;
        std::set<std::string> aExpected;
    } aCase[] = {
        { &oldListing, &newListing,
          { "moved gone\\kept<keep", "removed sub", "added sub2", "moved sub2\\moved.c<sub\\moved.c",
            "added sub2\\x.txt" } },
        { &newListing, &oldListing,
          { "moved keep<gone\\kept", "removed sub2", "added sub", "moved sub\\moved.c<sub2\\moved.c",
            "removed sub2\\x.txt" } },
    };
    for (const auto &c : aCase) {
        CMPRESULT result;
        CMP_Compare(c.pOld, c.pNew, &result);
        EXPECT_EQ(T_Found(result), c.aExpected);
    }

    // A file of the folder touched on the way: no longer the same folder.
    T_SetWriteTime(sData + "\\gone\\kept\\k.txt", 2003);
    ASSERT_EQ(T_ListJson(sData, sScratch + "\\touched.json", opt), LIST_LISTED);
    CMPLISTING touched;
    T_Read(sScratch + "\\touched.json", &touched);
    CMPRESULT result;
    CMP_Compare(&oldListing, &touched, &result);
    EXPECT_EQ(T_Found(result).count("removed keep\\k.txt"), 1u);
    EXPECT_EQ(T_Found(result).count("added gone\\kept\\k.txt"), 1u);
}

// A listing without its first record is version 0, and what its entries
// hold tells how it was made.
TEST_F(Compare, ListingWithoutRecordIsVersionZero)
{
    ASSERT_EQ(T_ListJson(sData, sScratch + "\\old.json", opt), LIST_LISTED);
    std::string s = TS_ReadFile(sScratch + "\\old.json");
    TS_WriteFile(sScratch + "\\v0.json", "{" + s.substr(s.find("\r\n") + 2));
    CMPLISTING v0, v1;
    T_Read(sScratch + "\\v0.json", &v0);
    T_Read(sScratch + "\\old.json", &v1);
    EXPECT_EQ(v0.iVersion, 0);
    EXPECT_TRUE(v0.sPath.empty());
    EXPECT_EQ(v0.Options.FileSize, 1);
    EXPECT_EQ(v0.Options.FileInfo, 1);
    EXPECT_EQ(v0.Options.DirInfo, 0);
    EXPECT_EQ(v0.Options.ArchiveMask, 2);
    CMPRESULT result;
    CMP_Compare(&v0, &v1, &result);
    EXPECT_TRUE(result.aDiff.empty());
}

// Archive contents take part when both listings hold them; a listing
// without them, or without sizes, compares only what both hold.
TEST_F(Compare, OnlyWhatBothListingsHold)
{
    ASSERT_EQ(T_ListJson(sData, sScratch + "\\zip.json", opt), LIST_LISTED);
    LISTOPTIONS bare = T_DefaultOptions();
    ASSERT_EQ(T_ListJson(sData, sScratch + "\\bare.json", bare), LIST_LISTED);
    CMPLISTING zip, plain;
    T_Read(sScratch + "\\zip.json", &zip);
    T_Read(sScratch + "\\bare.json", &plain);
    CMPRESULT result;
    CMP_Compare(&zip, &plain, &result);
    EXPECT_TRUE(result.aDiff.empty()) << *T_Found(result).begin();
    EXPECT_EQ(result.aLeftOut, (std::vector<std::string>{ "sizes", "file-dates" }));

    DeleteFileA((sData + "\\p.zip").c_str());
    ASSERT_EQ(T_ListJson(sData, sScratch + "\\nozip.json", opt), LIST_LISTED);
    CMPLISTING noZip;
    T_Read(sScratch + "\\nozip.json", &noZip);
    CMP_Compare(&zip, &noZip, &result);
    EXPECT_EQ(T_Found(result), (std::set<std::string>{ "removed p.zip", "removed p.zip\\in.txt" }));
}

// A listing that is not whole or not KESRAN's is refused with where it stopped.
TEST_F(Compare, DamagedListingsAreRefused)
{
    ASSERT_EQ(T_ListJson(sData, sScratch + "\\old.json", opt), LIST_LISTED);
    std::string s = TS_ReadFile(sScratch + "\\old.json");
    std::string sLater = s;
    sLater.replace(sLater.find("\"version\": 1"), 12, "\"version\": 9");
    const struct {
        const char *pszName;
        std::string sBytes;
        int         iError;
    } aCase[] = {
        { "truncated", s.substr(0, s.size() - 40), CMP_READ_TRUNCATED },
        { "later version", sLater, CMP_READ_VERSION },
        { "not JSON", "name: data\r\n", CMP_READ_SYNTAX },
        { "another program's", "{\"name\": \"x\", \"items\": [1, 2]}", CMP_READ_FOREIGN },
        { "another program's record", "{\"listing\": {\"program\": \"other\"}, \"name\": \"x\"}", CMP_READ_FOREIGN },
        { "an array", "[{\"name\": \"x\"}]", CMP_READ_FOREIGN },
    };
    for (const auto &c : aCase) {
        SCOPED_TRACE(c.pszName);
        TS_WriteFile(sScratch + "\\bad.json", c.sBytes);
        CMPLISTING listing;
        CMPREADERROR error;
        EXPECT_FALSE(CMP_ReadListing(TS_Wide(sScratch + "\\bad.json"), &listing, &error));
        EXPECT_EQ(error.iError, c.iError) << error.sWhat;
        EXPECT_TRUE(listing.aEntry.empty());
        EXPECT_LE(error.cbAt, c.sBytes.size());
    }

    // Read side by side, each listing answers for itself.
    CMPLISTING good, bad;
    CMPREADERROR goodError, badError;
    EXPECT_FALSE(CMP_ReadListings(TS_Wide(sScratch + "\\old.json"), TS_Wide(sScratch + "\\bad.json"), &good, &bad,
                                  &goodError, &badError));
    EXPECT_EQ(goodError.iError, CMP_READ_OK);
    EXPECT_EQ(badError.iError, CMP_READ_FOREIGN);
    EXPECT_EQ(good.aEntry.size(), 12u);
    EXPECT_TRUE(bad.aEntry.empty());
    EXPECT_TRUE(CMP_ReadListings(TS_Wide(sScratch + "\\old.json"), TS_Wide(sScratch + "\\old.json"), &good, &bad,
                                 &goodError, &badError));
    EXPECT_EQ(bad.aEntry.size(), 12u);
}

// A listing made with its summary (an array: the root, then the report) is
// read as its root; against the same tree without the summary nothing differs.
TEST_F(Compare, ListingWithItsSummaryIsRead)
{
    LISTRUN run;
    LIST_InitRun(&run);
    run.Options = opt;
    run.Extra.iFormat = LIST_FORMAT_JSON;
    run.Extra.bSummary = 1;
    run.sPath = TS_Wide(sData);
    run.sOutput = TS_Wide(sScratch + "\\summary.json");
    LISTRESULT listed;
    ASSERT_EQ(LIST_Run(&run, &listed), LIST_LISTED);
    ASSERT_EQ(TS_ReadFile(sScratch + "\\summary.json").front(), '[');
    ASSERT_EQ(T_ListJson(sData, sScratch + "\\plain.json", opt), LIST_LISTED);
    CMPLISTING summary, plain;
    CMPREADERROR error;
    ASSERT_TRUE(CMP_ReadListing(TS_Wide(sScratch + "\\summary.json"), &summary, &error)) << error.sWhat;
    ASSERT_TRUE(CMP_ReadListing(TS_Wide(sScratch + "\\plain.json"), &plain, &error)) << error.sWhat;
    EXPECT_EQ(summary.aEntry.size(), plain.aEntry.size());
    EXPECT_FALSE(summary.aEntry.empty());
}

// The differences in JSON are read back whole by a strict parser, and the
// text marks each line.
TEST_F(Compare, OutputsReadBack)
{
    ASSERT_EQ(T_ListJson(sData, sScratch + "\\old.json", opt), LIST_LISTED);
    Change();
    ASSERT_EQ(T_ListJson(sData, sScratch + "\\new.json", opt), LIST_LISTED);
    CMPLISTING oldListing, newListing;
    T_Read(sScratch + "\\old.json", &oldListing);
    T_Read(sScratch + "\\new.json", &newListing);
    CMPRESULT result;
    CMP_Compare(&oldListing, &newListing, &result);
    CMPOUTSETUP json = { .iFormat = LIST_FORMAT_JSON, .bFlat = 0 };
    nlohmann::json j = nlohmann::json::parse(CMPOUT_Write(&json, &oldListing, &newListing, &result));
    EXPECT_EQ(j.at("differences").size(), result.aDiff.size());
    EXPECT_EQ(j.at("summary").at("moved"), 2);
    EXPECT_EQ(j.at("summary").at("bytes-added"), 8);
    const nlohmann::json *pMoved = NULL;
    for (const nlohmann::json &d : j.at("differences"))
        if (d.at("path") == "new\\moved.c")
            pMoved = &d;
    ASSERT_NE(pMoved, nullptr);
    EXPECT_EQ(pMoved->at("kind"), "moved");
    EXPECT_EQ(pMoved->at("from"), "sub\\moved.c");

    CMPOUTSETUP flat = { .iFormat = LIST_FORMAT_TEXT_UTF8, .bFlat = 1 };
    std::string sFlat = CMPOUT_Write(&flat, &oldListing, &newListing, &result);
    const std::string sRoot = sData + "\\";
    EXPECT_NE(sFlat.find("\r\n* " + sRoot + "grow.txt\tsize 1 \xE2\x86\x92 4\r\n"), std::string::npos) << sFlat;
    EXPECT_NE(sFlat.find("\r\n> " + sRoot + "new\\moved.c\t\xE2\x86\x90 " + sRoot + "sub\\moved.c\r\n"),
              std::string::npos) << sFlat;
    EXPECT_NE(sFlat.find("\r\n- " + sRoot + "gone\\\r\n"), std::string::npos) << sFlat;
    EXPECT_NE(sFlat.find("added 2, removed 3, changed 2, moved 2; bytes added 8, removed 2\r\n"), std::string::npos)
        << sFlat;
}

// A JSON listing of several roots (each alone, with its summary or not).
static int T_ListRoots(const std::vector<std::string> &asRoot, const std::string &sOutput, const LISTOPTIONS &opt,
                       int bSummary)
{
    LISTRUN run;
    LIST_InitRun(&run);
    run.Options = opt;
    run.Extra.iFormat = LIST_FORMAT_JSON;
    run.Extra.bSummary = bSummary;
    run.sPath = TS_Wide(asRoot[0]);
    for (size_t i = 1; i < asRoot.size(); i++)
        run.asMorePaths.push_back(TS_Wide(asRoot[i]));
    run.sOutput = TS_Wide(sOutput);
    LISTRESULT result;
    return LIST_Run(&run, &result);
}

// Every root of a listing of several is compared, each with the root of the
// same path in the other, in whatever order either lists them, with or
// without the summaries.
TEST_F(Compare, SeveralRootsComparedRootByRoot)
{
    const std::string sKeep = sData + "\\keep", sSub = sData + "\\sub";
    ASSERT_EQ(T_ListRoots({ sKeep, sSub }, sScratch + "\\old.json", opt, 0), LIST_LISTED);
    ASSERT_EQ(T_ListRoots({ sKeep, sSub }, sScratch + "\\summary.json", opt, 1), LIST_LISTED);
    TS_WriteFile(sSub + "\\moved.c", "longer");
    T_SetWriteTime(sSub + "\\moved.c", 2001);
    ASSERT_EQ(T_ListRoots({ sSub, sKeep }, sScratch + "\\new.json", opt, 0), LIST_LISTED);
    ASSERT_EQ(T_ListRoots({ sSub, sKeep }, sScratch + "\\newsummary.json", opt, 1), LIST_LISTED);
    ASSERT_EQ(T_ListJson(sSub, sScratch + "\\one.json", opt), LIST_LISTED);
    CMPLISTING oldListing, summary, newListing, newSummary, one;
    T_Read(sScratch + "\\old.json", &oldListing);
    T_Read(sScratch + "\\summary.json", &summary);
    T_Read(sScratch + "\\new.json", &newListing);
    T_Read(sScratch + "\\newsummary.json", &newSummary);
    T_Read(sScratch + "\\one.json", &one);
    ASSERT_EQ(oldListing.aRoot.size(), 2u);
    EXPECT_EQ(summary.aRoot.size(), 2u);
    EXPECT_EQ(oldListing.aEntry.size(), summary.aEntry.size());
    EXPECT_EQ(TEXT_ToUtf8(oldListing.sRoot), sKeep + ";" + sSub);
    const std::set<std::string> aChanged = { "changed " + sSub + "\\moved.c" };
    for (const CMPLISTING *pOld : { &oldListing, &summary }) {
        for (const CMPLISTING *pNew : { &newListing, &newSummary }) {
            EXPECT_TRUE(CMP_SameRoot(pOld, pNew));
            CMPRESULT result;
            ASSERT_TRUE(CMP_Compare(pOld, pNew, &result));
            EXPECT_EQ(T_Found(result), aChanged);
        }
    }
    // A listing of one of the roots is of other roots; compared all the
    // same, its root is compared with the root of its path, and what the
    // other root holds is removed.
    EXPECT_FALSE(CMP_SameRoot(&oldListing, &one));
    CMPRESULT result;
    ASSERT_TRUE(CMP_Compare(&newListing, &one, &result));
    EXPECT_EQ(T_Found(result), (std::set<std::string>{ "removed " + sKeep + "\\k.txt" }));
    ASSERT_TRUE(CMP_Compare(&oldListing, &one, &result));
    EXPECT_EQ(T_Found(result), (std::set<std::string>{ "changed moved.c", "removed " + sKeep + "\\k.txt" }));

    // A listing of a folder and a folder inside it holds their paths twice, once each.
    ASSERT_EQ(T_ListRoots({ sData, sKeep }, sScratch + "\\nested.json", opt, 1), LIST_LISTED);
    CMPLISTING nested;
    T_Read(sScratch + "\\nested.json", &nested);
    EXPECT_TRUE(CMP_Compare(&nested, &nested, &result));
    EXPECT_TRUE(result.aDiff.empty());

    // The relisting lists every root again.
    LISTRUN run;
    CMP_InitRelisting(&oldListing, &run);
    EXPECT_EQ(TEXT_ToUtf8(run.sPath), sKeep);
    EXPECT_EQ(run.asMorePaths, (std::vector<std::wstring>{ TS_Wide(sSub) }));
}

// One root spelt two ways is one root: the long form is a spelling of the path.
TEST_F(Compare, LongFormIsTheSameRoot)
{
    ASSERT_EQ(T_ListJson(sData, sScratch + "\\old.json", opt), LIST_LISTED);
    std::string s = TS_ReadFile(sScratch + "\\old.json");
    std::string sPath = "\"path\": \"" + sData.substr(0, 2);
    size_t iPath = s.find(sPath);
    ASSERT_NE(iPath, std::string::npos);
    s.insert(iPath + 9, "\\\\\\\\?\\\\");
    TS_WriteFile(sScratch + "\\long.json", s);
    CMPLISTING plain, longForm;
    T_Read(sScratch + "\\old.json", &plain);
    T_Read(sScratch + "\\long.json", &longForm);
    EXPECT_EQ(TEXT_ToUtf8(longForm.sPath), "\\\\?\\" + sData);
    EXPECT_TRUE(CMP_SameRoot(&plain, &longForm));
    EXPECT_TRUE(CMP_SameRoot(&longForm, &plain));
}

// What the reader refuses, each at the byte where it stopped: what is no
// listing, a value it would drop, and bytes that are not JSON.
TEST_F(Compare, ReaderRefusesWhatIsNoListing)
{
    const std::string sHead = "{\"listing\": {\"program\": \"KESRAN\", \"version\": 1, \"root\": \"r\", "
                              "\"path\": \"C:\\\\r\", \"columns\": [\"sizes\"]},\r\n"
                              "\"name\": \"r\", \"type\": \"directory\", \"contents\": [";
    auto listing = [&](const std::string &sEntries) { return sHead + sEntries + "]}"; };
    auto file = [](const std::string &sName, const std::string &sMore) {
        return "{\"name\": \"" + sName + "\", \"type\": \"file\"" + sMore + "}";
    };
    auto dir = [](const std::string &sName, const std::string &sEntries) {
        return "{\"name\": \"" + sName + "\", \"type\": \"directory\", \"contents\": [" + sEntries + "]}";
    };
    const std::string sReport = "{\"type\": \"report\", \"directories\": 0, \"files\": 1, \"size\": 3}";
    const std::string sGood = listing(file("a", ", \"size\": 3"));
    std::string sBadLast = sGood;
    sBadLast.back() = '@';
    const std::string sNul = sGood + std::string("\0trailing", 9);
    const std::string sNulBlank = sHead + std::string(" \0 ", 3) + "]}";
    // Where reading stopped: past the value refused (and past the byte after
    // a number, which the parser reads to see the number end), or at the
    // byte that is not JSON.
    auto past = [](const std::string &s, const std::string &sValue, size_t cbMore) {
        return s.rfind(sValue) + sValue.size() + cbMore;
    };
    const std::string sNegative = listing(file("a", ", \"size\": -3")),
                      sFraction = listing(file("a", ", \"size\": 3.0")),
                      sText = listing(file("a", ", \"size\": \"3\"")),
                      sHuge = listing(file("a", ", \"size\": 18446744073709551616")),
                      sObject = listing("{\"name\": \"a\", \"type\": \"file\", \"contents\": {}}"),
                      sTwice = listing(file("a", ", \"size\": 3") + ", " + file("a", ", \"size\": 4")),
                      sDirTwice = listing(dir("d", file("x", "")) + ", " + dir("d", file("y", ""))),
                      sDirLess =
                          listing(dir("d", file("x", "") + ", " + file("y", "")) + ", " + dir("d", file("x", ""))),
                      sNoCounts = "[" + sGood + ", {\"type\": \"report\", \"files\": 1}]",
                      sReportFirst = "[" + sReport + ", " + sGood + "]",
                      sAfterReport = "[" + sGood + ", " + sReport + ", " + sGood + "]",
                      sBarePart = "[[" + sGood + "], [" + sGood + "]]";
    const struct {
        const char *pszName;
        std::string sBytes;
        int         iError;
        size_t      cbAt;
    } aCase[] = {
        { "an empty array", "[]", CMP_READ_FOREIGN, 2 },
        { "an array of an empty array", "[[]]", CMP_READ_FOREIGN, 3 },
        { "contents in contents", listing("[" + file("a", "") + "]"), CMP_READ_FOREIGN, sHead.size() + 1 },
        { "a negative size", sNegative, CMP_READ_FOREIGN, past(sNegative, "-3", 1) },
        { "a size with a fraction", sFraction, CMP_READ_FOREIGN, past(sFraction, "3.0", 1) },
        { "a size as a text", sText, CMP_READ_FOREIGN, past(sText, "\"3\"", 0) },
        { "a size of 2^64", sHuge, CMP_READ_FOREIGN, past(sHuge, "18446744073709551616", 1) },
        { "contents that are an object", sObject, CMP_READ_FOREIGN, past(sObject, "{", 0) },
        { "a path listed twice otherwise", sTwice, CMP_READ_FOREIGN, past(sTwice, "4}", 0) },
        { "a folder listed twice, holding another", sDirTwice, CMP_READ_FOREIGN, past(sDirTwice, "\"y\"", 0) + 17 },
        { "a folder listed twice, holding less", sDirLess, CMP_READ_FOREIGN, sDirLess.size() - 2 },
        { "a NUL after the listing", sNul, CMP_READ_SYNTAX, sGood.size() },
        { "a NUL among blanks", sNulBlank, CMP_READ_SYNTAX, sHead.size() + 1 },
        { "a bad last byte", sBadLast, CMP_READ_SYNTAX, sGood.size() - 1 },
        { "cut short", sGood.substr(0, sGood.size() - 1), CMP_READ_TRUNCATED, sGood.size() - 1 },
        { "a summary without its counts", sNoCounts, CMP_READ_FOREIGN, past(sNoCounts, "1}", 0) },
        { "a summary before its root", sReportFirst, CMP_READ_FOREIGN, past(sReportFirst, "[{\"type\"", 0) },
        { "more after the summary", sAfterReport, CMP_READ_FOREIGN, past(sAfterReport, sReport + ", {", 0) },
        { "a part without its summary", sBarePart, CMP_READ_FOREIGN, sGood.size() + 3 },
    };
    for (const auto &c : aCase) {
        SCOPED_TRACE(c.pszName);
        TS_WriteFile(sScratch + "\\bad.json", c.sBytes);
        CMPLISTING listing_;
        CMPREADERROR error;
        EXPECT_FALSE(CMP_ReadListing(TS_Wide(sScratch + "\\bad.json"), &listing_, &error));
        EXPECT_EQ(error.iError, c.iError) << error.sWhat;
        EXPECT_EQ(error.cbAt, c.cbAt) << error.sWhat;
        EXPECT_TRUE(listing_.aEntry.empty());
    }

    // What is a listing: a file listed twice alike (two patterns match it),
    // a root with its summary, several roots with theirs.
    const std::string sRoot2 = listing(file("b", ", \"size\": 3"));
    std::string sOther = sRoot2;
    sOther.replace(sOther.find("C:\\\\r"), 5, "C:\\\\q");
    const struct {
        const char *pszName;
        std::string sBytes;
        size_t      cRoots, cEntries;
    } aGood[] = {
        { "a file listed twice alike", listing(file("a", ", \"size\": 3") + ", " + file("a", ", \"size\": 3")), 1, 1 },
        { "an archive listed twice alike", listing(file("p.zip", ", \"contents\": [" + file("in", "") + "]") + ", " +
                                                   file("p.zip", ", \"contents\": [" + file("in", "") + "]")), 1, 2 },
        { "a root and its summary", "[" + sGood + ", " + sReport + "]", 1, 1 },
        { "two roots", "[" + sGood + ", " + sOther + "]", 2, 2 },
        { "two roots with summaries", "[[" + sGood + ", " + sReport + "], [" + sOther + ", " + sReport + "]]", 2, 2 },
    };
    for (const auto &c : aGood) {
        SCOPED_TRACE(c.pszName);
        TS_WriteFile(sScratch + "\\good.json", c.sBytes);
        CMPLISTING listing_;
        CMPREADERROR error;
        ASSERT_TRUE(CMP_ReadListing(TS_Wide(sScratch + "\\good.json"), &listing_, &error)) << error.sWhat;
        EXPECT_EQ(listing_.aRoot.size(), c.cRoots);
        EXPECT_EQ(listing_.aEntry.size(), c.cEntries);
    }
}

// A chain of nested folders, as a listing holds it: "name" at the top, each
// folder holding the next, the file at the bottom.
static std::string T_Chain(const std::string &sTop, int cDepth)
{
    std::string s = "{\"listing\": {\"program\": \"KESRAN\", \"version\": 1, \"root\": \"r\", \"path\": \"C:\\\\r\", "
                    "\"columns\": [\"sizes\"]},\r\n\"name\": \"r\", \"type\": \"directory\", \"contents\": [";
    for (int i = 0; i < cDepth; i++)
        s += "{\"name\": \"" + (i ? std::string("d") : sTop) + "\", \"type\": \"directory\", \"contents\": [";
    s += "{\"name\": \"f.txt\", \"type\": \"file\", \"size\": 1}";
    for (int i = 0; i < cDepth; i++)
        s += "]}";
    return s + "]}\r\n";
}

// A folder moved with thousands of folders nested in it is one move, either
// way round, at a cost of the entries and their paths' lengths: each folder
// is told by what it holds without going through all that lies below it.
TEST_F(Compare, DeepFolderMovedWhole)
{
    TS_WriteFile(sScratch + "\\a.json", T_Chain("a", 3000));
    TS_WriteFile(sScratch + "\\b.json", T_Chain("b", 3000));
    CMPLISTING a, b;
    T_Read(sScratch + "\\a.json", &a);
    T_Read(sScratch + "\\b.json", &b);
    ASSERT_EQ(a.aEntry.size(), 3001u);
    for (const auto &c : { std::make_pair(&a, &b), std::make_pair(&b, &a) }) {
        CMPRESULT result;
        ASSERT_TRUE(CMP_Compare(c.first, c.second, &result));
        ASSERT_EQ(result.aDiff.size(), 1u);
        EXPECT_EQ(result.aDiff[0].iKind, CMP_MOVED);
        EXPECT_EQ(result.aDiff[0].pOld->sPath, c.first == &a ? "a" : "b");
    }
    // A file changed at the bottom: the folders are no longer alike.
    std::string sChanged = T_Chain("b", 3000);
    sChanged.replace(sChanged.find("\"size\": 1"), 9, "\"size\": 2");
    TS_WriteFile(sScratch + "\\c.json", sChanged);
    CMPLISTING changed;
    T_Read(sScratch + "\\c.json", &changed);
    CMPRESULT result;
    ASSERT_TRUE(CMP_Compare(&a, &changed, &result));
    EXPECT_EQ(result.allCount[CMP_MOVED], 0);
    EXPECT_EQ(result.allCount[CMP_ADDED], 3001);
}

// A listing stored in the tree it lists, and the relisting's own output, are
// no differences of the tree.
TEST_F(Compare, OwnFilesLeftOut)
{
    const std::string sStored = sData + "\\stored.json";
    ASSERT_EQ(T_ListJson(sData, sStored, opt), LIST_LISTED);
    const std::string sTemp = sData + "\\relisting.tmp";
    TS_WriteFile(sTemp, "");
    ASSERT_EQ(T_ListJson(sData, sTemp, opt), LIST_LISTED);
    CMPLISTING oldListing, newListing;
    T_Read(sStored, &oldListing);
    T_Read(sTemp, &newListing);
    CMPRESULT result;
    ASSERT_TRUE(CMP_Compare(&oldListing, &newListing, &result));
    EXPECT_EQ(T_Found(result), (std::set<std::string>{ "changed stored.json", "added relisting.tmp" }));
    CMP_LeaveOut(&newListing, TS_Wide(sTemp));
    CMP_LeaveOut(&oldListing, TS_Wide(sStored));
    CMP_LeaveOut(&newListing, TS_Wide(sStored));
    ASSERT_TRUE(CMP_Compare(&oldListing, &newListing, &result));
    EXPECT_TRUE(result.aDiff.empty()) << *T_Found(result).begin();
}

// A listing cut by the file limit counts what it leaves out in a "more"
// record: it is read, and what lies past the limit, in a folder or at the
// root, is not compared, as below a folder that could not be read whole.
TEST_F(Compare, FileLimitIsNotAllThere)
{
    ASSERT_EQ(T_ListJson(sData, sScratch + "\\whole.json", opt), LIST_LISTED);
    LISTRUN run;
    LIST_InitRun(&run);
    run.Options = opt;
    run.Extra.iFormat = LIST_FORMAT_JSON;
    run.Extra.iFileLimit = 1;
    run.sPath = TS_Wide(sData);
    run.sOutput = TS_Wide(sScratch + "\\limited.json");
    LISTRESULT listed;
    ASSERT_EQ(LIST_Run(&run, &listed), LIST_LISTED);
    ASSERT_NE(TS_ReadFile(sScratch + "\\limited.json").find("{\"more\": "), std::string::npos);
    CMPLISTING whole, limited;
    T_Read(sScratch + "\\whole.json", &whole);
    T_Read(sScratch + "\\limited.json", &limited);
    EXPECT_LT(limited.aEntry.size(), whole.aEntry.size());
    for (const auto &c : { std::make_pair(&whole, &limited), std::make_pair(&limited, &whole) }) {
        CMPRESULT result;
        ASSERT_TRUE(CMP_Compare(c.first, c.second, &result));
        EXPECT_TRUE(result.aDiff.empty()) << *T_Found(result).begin();
    }
}
