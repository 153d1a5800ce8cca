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
