// Names that CP932 cannot hold and paths far past MAX_PATH, listed whole in
// UTF-8 and as the default conversion writes them in CP932, with everything
// below them.
#include "tests/engine/engine_support.h"
#include "engine/text.h"

// Creates below sRoot (a full path) the entries of aEntry, by the long-path
// form so that any name at any depth is made as it is; "\" at the end marks a
// directory.
static void T_MakeWideTree(const std::wstring &sRoot, const std::vector<std::wstring> &aEntry)
{
    for (const std::wstring &sEntry : aEntry) {
        std::wstring sPath = L"\\\\?\\" + sRoot + L"\\" + sEntry;
        if (sEntry.back() == L'\\') {
            sPath.pop_back();
            ASSERT_TRUE(CreateDirectoryW(sPath.c_str(), NULL)) << TEXT_ToUtf8(sPath);
        } else {
            HANDLE h = CreateFileW(sPath.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
            ASSERT_NE(h, INVALID_HANDLE_VALUE) << TEXT_ToUtf8(sPath);
            CloseHandle(h);
        }
    }
}

// Lines joined with CR LF, from UTF-16.
static std::string T_Utf8Lines(const std::vector<std::wstring> &aLine)
{
    std::string s;
    for (const std::wstring &sLine : aLine)
        s += TEXT_ToUtf8(sLine) + "\r\n";
    return s;
}

static std::string T_Cp932Lines(const std::vector<std::wstring> &aLine)
{
    std::string s;
    for (const std::wstring &sLine : aLine)
        s += TEXT_ToCp932(sLine) + "\r\n";
    return s;
}

class Unicode : public ::testing::Test {
protected:
    TsTempDir    dir{ "unicode" };
    std::wstring sRoot = TS_Wide(dir.Path()) + L"\\data";
    std::string  sOut = dir.At("out.txt");
    void SetUp() override
    {
        ASSERT_TRUE(CreateDirectoryW(sRoot.c_str(), NULL));
        // Accented Latin, Hangul, simplified Chinese, an emoji, a combining
        // mark, and 表 (second byte 5C in CP932).
        T_MakeWideTree(sRoot, { L"Caf\u00E9\\", L"Caf\u00E9\\a.txt", L"Caf\u00E9\\inner\\",
                                L"Caf\u00E9\\inner\\b.txt", L"\uD55C\uAE00\\", L"\uD55C\uAE00\\c.txt",
                                L"emoji\U0001F600.txt", L"\u7B80\u4F53\\", L"\u7B80\u4F53\\d.txt",
                                L"e\u0301.txt", L"\u8868\\", L"\u8868\\x.txt", L"plain\\", L"plain\\d.txt" });
    }
    TRUN Run(int bFlat, int iFormat)
    {
        LISTOPTIONS opt = T_DefaultOptions();
        opt.FileListMode = bFlat;
        return T_Run(TS_Cp932OfWide(sRoot), sOut, opt, TS_SHELL_ACCEPT, iFormat, &sRoot);
    }
    static std::string TS_Cp932OfWide(const std::wstring &ws) { return TEXT_ToCp932(ws); }
};

// The tree in name order by lstrcmpiW (表, Hangul, then simplified Chinese
// under Wine's table): every entry, whatever its name.
static const std::vector<std::wstring> aTree = {
    L"\u251C\u2500Caf\u00E9",
    L"\u2502  \u251C\u2500a.txt",
    L"\u2502  \u2514\u2500inner",
    L"\u2502      \u2514\u2500b.txt",
    L"\u251C\u2500e\u0301.txt",
    L"\u251C\u2500emoji\U0001F600.txt",
    L"\u251C\u2500plain",
    L"\u2502  \u2514\u2500d.txt",
    L"\u251C\u2500\u8868",
    L"\u2502  \u2514\u2500x.txt",
    L"\u251C\u2500\uD55C\uAE00",
    L"\u2502  \u2514\u2500c.txt",
    L"\u2514\u2500\u7B80\u4F53",
    L"    \u2514\u2500d.txt",
};

TEST_F(Unicode, TreeWholeInBothEncodings)
{
    std::vector<std::wstring> aLine = { sRoot };
    aLine.insert(aLine.end(), aTree.begin(), aTree.end());
    TRUN utf8 = Run(0, LIST_FORMAT_TEXT_UTF8);
    EXPECT_EQ(utf8.iResult, 1);
    EXPECT_EQ(utf8.sOutput, "\xEF\xBB\xBF" + T_Utf8Lines(aLine));
    EXPECT_EQ(T_Sum(utf8.aDelta), 14);

    TRUN cp932 = Run(0, LIST_FORMAT_TEXT_CP932);
    EXPECT_EQ(cp932.iResult, 1);
    EXPECT_EQ(cp932.sOutput, T_Cp932Lines(aLine));
    EXPECT_EQ(cp932.aDelta, utf8.aDelta);
    EXPECT_NE(cp932.sOutput.find("\r\n\x84\xA0      \x84\xA4\x84\x9F" "b.txt\r\n"), std::string::npos);
}

TEST_F(Unicode, FlatListWholeInBothEncodings)
{
    const std::wstring d = sRoot + L"\\";
    std::vector<std::wstring> aLine = {
        sRoot, d + L"Caf\u00E9", d + L"Caf\u00E9\\a.txt", d + L"Caf\u00E9\\inner", d + L"Caf\u00E9\\inner\\b.txt",
        d + L"e\u0301.txt", d + L"emoji\U0001F600.txt", d + L"plain", d + L"plain\\d.txt",
        d + L"\u8868", d + L"\u8868\\x.txt", d + L"\uD55C\uAE00", d + L"\uD55C\uAE00\\c.txt",
        d + L"\u7B80\u4F53", d + L"\u7B80\u4F53\\d.txt",
    };
    EXPECT_EQ(Run(1, LIST_FORMAT_TEXT_UTF8).sOutput, "\xEF\xBB\xBF" + T_Utf8Lines(aLine));
    EXPECT_EQ(Run(1, LIST_FORMAT_TEXT_CP932).sOutput, T_Cp932Lines(aLine));
}

// Past 260 and past 1,000 characters, below a name outside CP932.
TEST_F(Unicode, DeepPathsAreReadAndWrittenWhole)
{
    std::wstring sRel = L"\uD55C\uAE00";
    std::vector<std::wstring> aDir;
    while (sRoot.size() + sRel.size() < 1100) {
        sRel += L"\\" + std::wstring(50, L'\u00E9');
        aDir.push_back(sRel + L"\\");
    }
    aDir.push_back(sRel + L"\\deep.txt");
    T_MakeWideTree(sRoot, aDir);
    TRUN run = Run(1, LIST_FORMAT_TEXT_UTF8);
    EXPECT_EQ(run.iResult, 1);
    const std::wstring sDeep = sRoot + L"\\" + sRel + L"\\deep.txt";
    ASSERT_GT(sDeep.size(), 1000u);
    EXPECT_NE(run.sOutput.find("\r\n" + TEXT_ToUtf8(sDeep) + "\r\n"), std::string::npos);
    EXPECT_EQ(run.sOutput.find("FindFirstFile"), std::string::npos);
}

// The run gets a root that CP932 lacks whole, and the root line keeps its spelling.
TEST_F(Unicode, RootOutsideCp932)
{
    const std::wstring sCafe = sRoot + L"\\Caf\u00E9";
    LISTOPTIONS opt = T_DefaultOptions();
    TRUN run = T_Run("", sOut, opt, TS_SHELL_ACCEPT, LIST_FORMAT_TEXT_UTF8, &sCafe);
    EXPECT_EQ(run.sOutput, "\xEF\xBB\xBF" + T_Utf8Lines({ sCafe, L"\u251C\u2500a.txt", L"\u2514\u2500inner",
                                                         L"    \u2514\u2500b.txt" }));
}

// A stored ZIP holding one empty file whose name is flagged as UTF-8.
static std::string T_Utf8NamedZip(const std::string &sName)
{
    auto le = [](std::string &s, unsigned v, int cb) {
        for (int i = 0; i < cb; i++)
            s += (char)((v >> (8 * i)) & 0xFF);
    };
    std::string s = "PK\x03\x04";
    le(s, 10, 2); le(s, 0x0800, 2); le(s, 0, 2); le(s, 0, 2); le(s, 0x21, 2);
    le(s, 0, 4); le(s, 0, 4); le(s, 0, 4); le(s, (unsigned)sName.size(), 2); le(s, 0, 2);
    s += sName;
    size_t cbLocal = s.size();
    s += "PK\x01\x02";
    le(s, 20, 2); le(s, 10, 2); le(s, 0x0800, 2); le(s, 0, 2); le(s, 0, 2); le(s, 0x21, 2);
    le(s, 0, 4); le(s, 0, 4); le(s, 0, 4); le(s, (unsigned)sName.size(), 2); le(s, 0, 2); le(s, 0, 2);
    le(s, 0, 2); le(s, 0, 2); le(s, 0, 4); le(s, 0, 4);
    s += sName;
    size_t cbCentral = s.size() - cbLocal;
    s += "PK\x05\x06";
    le(s, 0, 2); le(s, 0, 2); le(s, 1, 2); le(s, 1, 2); le(s, (unsigned)cbCentral, 4); le(s, (unsigned)cbLocal, 4);
    le(s, 0, 2);
    return s;
}

// Names that the archive stores in UTF-8 stay whole in UTF-8 output, in an
// archive whose own name CP932 lacks.
TEST_F(Unicode, ArchiveNamesInUtf8Output)
{
    const std::wstring sEmpty = sRoot + L"\\plain";
    ASSERT_TRUE(DeleteFileW((sEmpty + L"\\d.txt").c_str()));
    const std::wstring sZip = sEmpty + L"\\\uD55C.zip";
    const std::string sBytes = T_Utf8NamedZip(TEXT_ToUtf8(L"Caf\u00E9/\U0001F600.txt"));
    HANDLE h = CreateFileW(sZip.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD cb = 0;
    WriteFile(h, sBytes.data(), (DWORD)sBytes.size(), &cb, NULL);
    CloseHandle(h);
    LISTOPTIONS opt = T_DefaultOptions();
    opt.ArchiveMask = 2;
    TRUN run = T_Run("", sOut, opt, TS_SHELL_ACCEPT, LIST_FORMAT_TEXT_UTF8, &sEmpty);
    EXPECT_EQ(run.sOutput, "\xEF\xBB\xBF" + T_Utf8Lines({ sEmpty, L"\u2514\u2500\uD55C.zip",
                                                         L"    \u2514\u2500Caf\u00E9",
                                                         L"        \u2514\u2500\U0001F600.txt" }));
    EXPECT_EQ(T_Sum(run.aDelta), 3);
    opt.FileListMode = 1;
    TRUN flat = T_Run("", sOut, opt, TS_SHELL_ACCEPT, LIST_FORMAT_TEXT_CP932, &sEmpty);
    EXPECT_EQ(flat.sOutput, T_Cp932Lines({ sEmpty, sEmpty + L"\\\uD55C.zip", L"Caf\u00E9/\U0001F600.txt" }));
}

// A CP932 name's bytes as the UTF-8 forms read them: a lead byte pairs only
// with a trail byte, so a name in another code page keeps its "/" and ".".
TEST(Cp932Decoding, LeadBytePairsOnlyWithTrailByte)
{
    static const struct {
        const char  *pszName;
        const char  *pszBytes;
        std::wstring wsText;
    } aCase[] = {
        { "ASCII", "a.txt", L"a.txt" },
        { "double-byte with 5C second", "\x95\x5C\\x", L"\u8868\\x" },
        { "Latin-1 before a dot", "caf\xE9.txt", L"caf\uFFFD.txt" },
        { "Latin-1 pair, then one before a slash", "\xE9t\xE9/x", L"\u9A01\uFFFD/x" },
        { "lead byte at the end", "a\x83", L"a\uFFFD" },
        { "lead byte before DEL", "\x81\x7F", L"\uFFFD\x7F" },
        { "lead byte before a blank", "\x81 \x81\x40", L"\uFFFD \u3000" },
    };
    for (const auto &c : aCase) {
        SCOPED_TRACE(c.pszName);
        EXPECT_EQ(TEXT_FromCp932(c.pszBytes), c.wsText);
    }
}
