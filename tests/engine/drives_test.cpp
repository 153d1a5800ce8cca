// Listings on drives that tests/engine/fixtures.sh maps: Q: is a drive root
// of its own, W: a full disk.
#include "tests/engine/engine_support.h"

class DriveRoot : public ::testing::Test {
protected:
    std::string sOut;
    void SetUp() override
    {
        ASSERT_NE(GetFileAttributesA("Q:\\"), INVALID_FILE_ATTRIBUTES) << "drive Q: is not mapped";
        sOut = T_MakeScratch("drives") + "\\out.txt";
        T_MakeTree("Q:", { "a.txt", "sub\\", "sub\\x.c" });
    }
    void TearDown() override
    {
        SetCurrentDirectoryA("C:\\");
        T_RemoveTree("Q:\\sub");
        DeleteFileA("Q:\\a.txt");
        T_RemoveTree(sOut.substr(0, sOut.rfind('\\')));
    }
};

// A drive root delivers no "." and "..", so nothing is posted for them.
TEST_F(DriveRoot, HasNoDotEntries)
{
    LISTOPTIONS opt = T_DefaultOptions();
    TRUN run = T_Run("Q:\\", sOut, opt);
    EXPECT_EQ(run.sOutput, T_Lines({ "Q:\\", "├─a.txt", "└─sub", "    └─x.c" }));
    EXPECT_EQ(run.aDelta, (std::vector<LONG>{ 2, 3, -1, -1 }));
    opt.FileListMode = 1;
    run = T_Run("Q:\\", sOut, opt);
    EXPECT_EQ(run.sOutput, T_Lines({ "Q:\\", "Q:\\a.txt", "Q:\\sub", "Q:\\sub\\x.c" }));
}

// With no subdirectory and no matching file the filtered enumeration finds
// nothing: the root gets the failure line.
TEST_F(DriveRoot, FilteredRootWithoutMatchesGetsFailureLine)
{
    T_RemoveTree("Q:\\sub");
    LISTOPTIONS opt = T_DefaultOptions();
    opt.PatternOn = 1;
    lstrcpynA(opt.PatternString, "*.none", sizeof(opt.PatternString));
    TRUN run = T_Run("Q:\\", sOut, opt);
    EXPECT_EQ(run.sOutput, T_Lines({ "Q:\\", "FindFirstFile失敗" }));
    EXPECT_TRUE(run.aDelta.empty());
    EXPECT_EQ(run.iResult, 1);
}

// A listing that cannot be written whole is an error, never shown: whether
// the stream fails during the walk or only when it is closed.
TEST(FullDisk, WriteFailureIsReportedNotShown)
{
    if (GetFileAttributesA("W:\\") == INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "no full disk: mounting a tmpfs needs root";
    const std::string sOut = "W:\\out.txt";
    const std::string sSmall = T_MakeScratch("fulldisk");
    T_MakeTree(sSmall + "\\t", { "a.txt" });
    static const struct { const char *pszName; bool bSmall; } aCase[] = {
        { "fails at close", true },
        { "fails while walking", false },
    };
    for (const auto &c : aCase) {
        SCOPED_TRACE(c.pszName);
        LISTOPTIONS opt = T_DefaultOptions();
        opt.FileListMode = 1;
        TRUN run = T_Run(c.bSmall ? sSmall + "\\t" : T_FixturePath("big"), sOut, opt);
        EXPECT_EQ(run.iResult, 0);
        EXPECT_TRUE(run.aShell.empty());
        ASSERT_EQ(run.aBox.size(), 1u);
        EXPECT_EQ(run.aBox[0].sText, "ファイルの書き込みに失敗\n\"W:\\out.txt\"");
        EXPECT_EQ(run.aBox[0].sCaption, "KESRAN");
        EXPECT_EQ(run.aBox[0].uType, (UINT)(MB_OK | MB_ICONERROR));
        DeleteFileA(sOut.c_str());
    }
    SetCurrentDirectoryA("C:\\");
    T_RemoveTree(sSmall);
}
