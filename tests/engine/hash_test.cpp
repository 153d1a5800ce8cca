// The hash column where files cannot be read and where the run is aborted:
// a file that the test holds open with no sharing gets an empty field and
// the run lists the rest, on one reader and on eight, with the totals' tape
// and without; an abort leaves the files after it unread. The digests
// themselves are checked against Python's in hash_check.py.
#include "tests/engine/engine_support.h"
#include "engine/hash.h"

class Hash : public ::testing::Test {
protected:
    std::string sScratch, sData, sOut;
    void SetUp() override
    {
        sScratch = TS_MakeScratch("hash");
        sData = sScratch + "\\data";
        sOut = sScratch + "\\out.txt";
        CreateDirectoryA(sData.c_str(), NULL);
        CreateDirectoryA((sData + "\\sub").c_str(), NULL);
        TS_WriteFile(sData + "\\a.txt", "a");
        TS_WriteFile(sData + "\\locked.txt", "kept to itself");
        TS_WriteFile(sData + "\\sub\\b.txt", "b");
        TS_WriteFile(sData + "\\z.txt", "z");
    }
    void TearDown() override { TS_RemoveTree(sScratch); }
    void Fill(LISTRUN *pRun, int iThreads, int bTotals)
    {
        T_FillRun(pRun, sData, sOut, T_DefaultOptions());
        pRun->Extra.iHash = LIST_HASH_MD5;
        pRun->Extra.bTotals = bTotals;
        pRun->iThreads = iThreads;
    }
    TRUN Run(int iThreads, int bTotals)
    {
        LISTRUN listRun;
        Fill(&listRun, iThreads, bTotals);
        return T_RunRecord(&listRun, sOut);
    }
};

TEST_F(Hash, UnreadableFileGetsAnEmptyField)
{
    HANDLE hLocked = CreateFileA((sData + "\\locked.txt").c_str(), GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING,
                                 0, NULL);
    ASSERT_NE(hLocked, INVALID_HANDLE_VALUE);
    for (int iThreads : { 1, 8 })
        for (int bTotals = 0; bTotals < 2; bTotals++) {
            SCOPED_TRACE(std::to_string(iThreads) + (bTotals ? " totals" : ""));
            TRUN run = Run(iThreads, bTotals);
            EXPECT_EQ(run.iResult, 1);
            EXPECT_EQ(run.Result.iStatus, LIST_LISTED);
            EXPECT_TRUE(run.aBox.empty());
            // md5 of "a", "b" and "z".
            EXPECT_EQ(run.sOutput, TS_Lines({ sData,
                                              "├─a.txt\t0cc175b9c0f1b6a831c399e269772661",
                                              "├─locked.txt\t",
                                              std::string("├─sub") + (bTotals ? "\t1" : ""),
                                              "│  └─b.txt\t92eb5ffee6ae2fec3ad71c777531578f",
                                              "└─z.txt\tfbade9e36a3f36d3d676c1b808451dd7" }));
        }
    CloseHandle(hLocked);
    TRUN run = Run(8, 0);
    EXPECT_NE(run.sOutput.find("├─locked.txt\t"), std::string::npos);
    EXPECT_EQ(run.sOutput.find("├─locked.txt\t\r\n"), std::string::npos) << run.sOutput;
}

// What the sink was told last.
typedef struct THASHSEEN {
    ULONGLONG qwFiles;
    ULONGLONG qwBytes;
} THASHSEEN;

static void T_Hashed(void *pCtx, ULONGLONG qwFiles, ULONGLONG qwBytes)
{
    THASHSEEN *pSeen = (THASHSEEN *)pCtx;
    pSeen->qwFiles = qwFiles;
    pSeen->qwBytes = qwBytes;
}

// The sink's last word is every file hashed and every byte read for them,
// whichever thread hashed them.
TEST_F(Hash, SinkIsToldTheFilesAndBytesHashed)
{
    for (int iThreads : { 1, 8 }) {
        SCOPED_TRACE(iThreads);
        LISTRUN listRun;
        Fill(&listRun, iThreads, 0);
        THASHSEEN seen = { 0, 0 };
        listRun.Counts = LISTSINK{ &seen, NULL, NULL, T_Hashed };
        LISTRESULT result;
        LIST_Run(&listRun, &result);
        EXPECT_EQ(result.iStatus, LIST_LISTED);
        EXPECT_EQ(seen.qwFiles, 4u);
        EXPECT_EQ(seen.qwBytes, 17u);
    }
}

typedef struct THASHJOB {
    std::wstring  sPath;
    volatile LONG lAbort;
    int           bHashed;
    std::string   sHex;
} THASHJOB;

static DWORD WINAPI T_HashProc(LPVOID pv)
{
    THASHJOB *pJob = (THASHJOB *)pv;
    ULONGLONG qwRead = 0;
    std::vector<BYTE> ab;
    pJob->bHashed = HASH_File(pJob->sPath, ~0ull, LIST_HASH_SHA256, &pJob->lAbort, &ab, &pJob->sHex, &qwRead);
    return 0;
}

// A file with no end in sight (a pipe whose writer stays): the abort set
// between two blocks ends the hash at the next, with nothing, while the
// pipe is still open.
TEST(HashFile, AbortStopsAtTheNextBlock)
{
    const std::string sPipe = "\\\\.\\pipe\\kesran-hash-" + std::to_string(GetCurrentProcessId());
    HANDLE hPipe = CreateNamedPipeA(sPipe.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 0, 0, NULL);
    ASSERT_NE(hPipe, INVALID_HANDLE_VALUE);
    THASHJOB job;
    job.sPath = TS_Wide(sPipe);
    job.lAbort = 0;
    job.bHashed = -1;
    HANDLE hThread = CreateThread(NULL, 0, T_HashProc, &job, 0, NULL);
    ASSERT_NE(hThread, (HANDLE)NULL);
    ASSERT_TRUE(ConnectNamedPipe(hPipe, NULL) || GetLastError() == ERROR_PIPE_CONNECTED);
    DWORD cb;
    EXPECT_TRUE(WriteFile(hPipe, "x", 1, &cb, NULL));
    InterlockedExchange(&job.lAbort, 1);
    EXPECT_TRUE(WriteFile(hPipe, "y", 1, &cb, NULL));
    // Only a hash that never stops would make this wait run out.
    EXPECT_EQ(WaitForSingleObject(hThread, 120000), WAIT_OBJECT_0);
    EXPECT_EQ(job.bHashed, 0);
    EXPECT_EQ(job.sHex, "");
    CloseHandle(hPipe);
    WaitForSingleObject(hThread, INFINITE);
    CloseHandle(hThread);
}

// Each digest's length and form, and nothing for a file that is not there.
TEST(HashFile, DigestsAreLowercaseHexOfTheirLength)
{
    const std::string sScratch = TS_MakeScratch("hash-file");
    TS_WriteFile(sScratch + "\\f", "abc");
    const struct { int iAlgorithm; size_t cch; } aCase[] = {
        { LIST_HASH_CRC32, 8 }, { LIST_HASH_MD5, 32 }, { LIST_HASH_SHA1, 40 }, { LIST_HASH_SHA256, 64 },
    };
    volatile LONG lAbort = 0;
    std::vector<BYTE> ab;
    for (const auto &c : aCase) {
        SCOPED_TRACE(c.iAlgorithm);
        std::string sHex;
        ULONGLONG qwRead = 0;
        EXPECT_EQ(HASH_File(TS_Wide(sScratch + "\\f"), 3, c.iAlgorithm, &lAbort, &ab, &sHex, &qwRead), 1);
        EXPECT_EQ(sHex.size(), c.cch);
        EXPECT_EQ(sHex.find_first_not_of("0123456789abcdef"), std::string::npos) << sHex;
        EXPECT_EQ(qwRead, 3u);
        EXPECT_EQ(HASH_File(TS_Wide(sScratch + "\\missing"), 3, c.iAlgorithm, &lAbort, &ab, &sHex, &qwRead), 0);
        EXPECT_EQ(sHex, "");
    }
    TS_RemoveTree(sScratch);
}

// Only the bytes up to the size listed are hashed; a file that turns out
// longer (it grew, or never ends) or shorter says so after the digest.
TEST(HashFile, HashesTheListedSizeAndTellsAChange)
{
    const std::string sScratch = TS_MakeScratch("hash-size");
    TS_WriteFile(sScratch + "\\f", "abcdef");
    // md5 of "abc", "abcdef" and "".
    const struct { ULONGLONG qwListed; const char *pszField; ULONGLONG qwRead; } aCase[] = {
        { 3, "900150983cd24fb0d6963f7d28e17f72" HASH_CHANGED, 3 },
        { 6, "e80b5017098950fc58aad83c8c14978e", 6 },
        { 9, "e80b5017098950fc58aad83c8c14978e" HASH_CHANGED, 6 },
        { 0, "d41d8cd98f00b204e9800998ecf8427e" HASH_CHANGED, 0 },
    };
    volatile LONG lAbort = 0;
    std::vector<BYTE> ab;
    for (const auto &c : aCase) {
        SCOPED_TRACE(c.qwListed);
        std::string sField;
        ULONGLONG qwRead = 0;
        EXPECT_EQ(HASH_File(TS_Wide(sScratch + "\\f"), c.qwListed, LIST_HASH_MD5, &lAbort, &ab, &sField, &qwRead), 1);
        EXPECT_EQ(sField, c.pszField);
        EXPECT_EQ(qwRead, c.qwRead);
    }
    TS_RemoveTree(sScratch);
}
