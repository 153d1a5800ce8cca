// The nested output formats (Markdown, HTML, JSON): golden bytes of a tree
// whose names need escaping in each (made by fixtures.sh), each parsed back
// into a tree of names (JSON by nlohmann-json); the escaping of single names
// through each writer; how levels nest when directory lines are off.
#include "tests/engine/engine_support.h"
#include "engine/output.h"
#include "engine/text.h"
#include "engine/writer_html.h"
#include "engine/writer_json.h"
#include "engine/writer_md.h"
#include <nlohmann/json.hpp>

// A tree of names, written "name{child,child}" for comparison.
typedef struct TNODE {
    std::string              sName;
    // A name without children prints the same whether it was a file or an empty directory, so
    // checks of empty directories look at the JSON itself.
    std::vector<TNODE>       aChild;
} TNODE;

// Joins siblings with commas and recurses into children: sub holding deep (with y.c) and x.c gives
// "sub{deep{y.c},x.c}". Names go in unescaped, so the trees compared here hold no comma or brace
// in a name.
static std::string T_Describe(const std::vector<TNODE> &aNode)
{
    std::string s;
    for (const TNODE &n : aNode) {
        if (!s.empty())
            s += ',';
        s += n.sName;
        if (!n.aChild.empty())
            s += '{' + T_Describe(n.aChild) + '}';
    }
    return s;
}

// Reads the array under "contents" and keeps its order. The at() calls throw when a key is
// missing, so an object without a name, or a root without contents, fails the test.
static std::vector<TNODE> T_JsonTree(const nlohmann::json &j)
{
    std::vector<TNODE> aNode;
    for (const auto &e : j.at("contents")) {
        TNODE n = { e.at("name").get<std::string>(), {} };
        // The key decides, not the type: an archive such as p.zip is a "file" and still holds
        // contents, while a plain file has none and at() would throw on it.
        if (e.contains("contents"))
            n.aChild = T_JsonTree(e);
        aNode.push_back(n);
    }
    return aNode;
}

// "&amp;", "&#9;" and the like back to UTF-8.
static std::string T_Unreference(const std::string &s)
{
    static const struct { const char *pszRef; const char *pszText; } aRef[] = {
        { "&amp;", "&" }, { "&lt;", "<" }, { "&gt;", ">" }, { "&quot;", "\"" }, { "&#39;", "'" },
    };
    std::string sOut;
    // No step in the loop head, since the branches consume different lengths: a whole reference or
    // a single byte.
    for (size_t i = 0; i < s.size();) {
        bool bDone = false;
        for (const auto &r : aRef) {
            // Replaced text is not scanned again, so "&amp;lt;" becomes "&lt;" and not "<", which
            // undoes exactly one round of escaping.
            if (s.compare(i, strlen(r.pszRef), r.pszRef) == 0) {
                sOut += r.pszText;
                i += strlen(r.pszRef);
                bDone = true;
                break;
            }
        }
        // Reached only when no named reference matched. Without a closing semicolon the "&" is
        // copied as plain text by the branch below.
        if (!bDone && s.compare(i, 2, "&#") == 0 && s.find(';', i) != std::string::npos) {
            size_t iEnd = s.find(';', i);
            // The digits are decimal and the result is one byte, which suits the ASCII controls
            // met in the tree: "&#9;" gives a tab, "&#10;" a line feed.
            sOut += (char)std::stoi(s.substr(i + 2, iEnd - i - 2));
            i = iEnd + 1;
        } else if (!bDone) {
            sOut += s[i++];
        }
    }
    return sOut;
}

// The control pictures U+2400 to U+241F and U+2421 back to the controls.
static std::string T_Unpicture(const std::string &s)
{
    std::string sOut;
    for (size_t i = 0; i < s.size(); i++) {
        // U+2400 to U+243F share the first two UTF-8 bytes E2 90, so the third byte identifies the
        // picture. The length test keeps s[i + 2] inside the string, and 0 stands for no picture.
        unsigned char b = i + 2 < s.size() && s.compare(i, 2, "\xE2\x90") == 0 ? (unsigned char)s[i + 2] : 0;
        // A0 is U+2420, the picture for the blank, which stands for no control character and is
        // therefore copied unchanged.
        if (b >= 0x80 && b <= 0xA1 && b != 0xA0) {
            // U+2409 ends in 0x89, and 0x89 - 0x80 = 9 is the tab. U+2421 breaks the pattern, as
            // DEL is 0x7F and not 0x21.
            sOut += b == 0xA1 ? '\x7F' : (char)(b - 0x80);
            // Two bytes here and one from the loop head pass the three bytes of the picture.
            i += 2;
        } else {
            sOut += s[i];
        }
    }
    return sOut;
}

// The <ul>/<li> structure of the page's body: every tag closed in order, one
// name span per item.
static std::vector<TNODE> T_HtmlTree(const std::string &s)
{
    // A stack with one list of finished items for each <ul> still open; the innermost is at the
    // back.
    std::vector<std::vector<TNODE>> aLevel;
    std::vector<TNODE> aRoot;
    // The open ul and li tags in order, to prove that each closing tag matches the latest one
    // opened.
    std::vector<std::string> asOpen;
    size_t i = s.find("<body>");
    EXPECT_NE(i, std::string::npos);
    // Names have their "<" written as "&lt;", so a raw "<" in the body begins a tag.
    while ((i = s.find('<', i)) != std::string::npos) {
        size_t iEnd = s.find('>', i);
        std::string sTag = s.substr(i + 1, iEnd - i - 1);
        // Cuts the attributes off: "li class=\"file\"" becomes "li". With no blank in the tag,
        // find gives npos and substr keeps it whole.
        std::string sName = sTag.substr(0, sTag.find(' '));
        i = iEnd + 1;
        if (sName == "ul" || sName == "li") {
            asOpen.push_back(sName);
            if (sName == "ul")
                aLevel.push_back({});
        } else if (sName == "/ul" || sName == "/li") {
            EXPECT_FALSE(asOpen.empty());
            // EXPECT records a failure but carries on, and back() on an empty vector is undefined,
            // so the loop has to stop here.
            if (asOpen.empty())
                break;
            EXPECT_EQ("/" + asOpen.back(), sName);
            asOpen.pop_back();
            // A nested list stands inside the <li> of its owner, after the name span, so the owner
            // is the last item of the level outside: when the list with h.txt closes, it becomes
            // the children of .dot. The outermost list has no owner and is the result.
            if (sName == "/ul") {
                std::vector<TNODE> aDone = aLevel.back();
                aLevel.pop_back();
                if (aLevel.empty())
                    aRoot = aDone;
                else
                    aLevel.back().back().aChild = aDone;
            }
        } else if (sTag == "span class=\"name\"") {
            size_t iClose = s.find("</span>", i);
            EXPECT_FALSE(aLevel.empty());
            if (!aLevel.empty())
                aLevel.back().push_back({ T_Unpicture(T_Unreference(s.substr(i, iClose - i))), {} });
        }
    }
    EXPECT_TRUE(asOpen.empty());
    return aRoot;
}

// Markdown's list: "- " items two spaces deeper per level; the name ends at
// the first two blanks; backslash escapes and character references undone.
static std::vector<TNODE> T_MarkdownTree(const std::string &s)
{
    std::vector<TNODE> aRoot;
    // The heading with the root's name ends in a blank line, and the list starts right behind
    // these four bytes.
    size_t i = s.find("\r\n\r\n");
    EXPECT_NE(i, std::string::npos);
    for (i += 4; i < s.size();) {
        // Splitting at line ends is sound because a line feed within a name is written "&#10;".
        size_t iEnd = s.find("\r\n", i);
        std::string sLine = s.substr(i, iEnd - i);
        i = iEnd + 2;
        // Only indentation stands before the marker, so the first "- " is the marker even for a
        // name that starts with a dash: "- \\- dash" gives 0.
        size_t cIndent = sLine.find("- ");
        EXPECT_EQ(cIndent % 2, 0u) << sLine;
        std::string sItem = sLine.substr(cIndent + 2);
        std::string sName;
        // Columns follow the name after two blanks. A name cannot end early on its own blanks,
        // since the writer turns the second and later blanks of a run into "&#32;".
        for (size_t k = 0; k < sItem.size() && sItem.compare(k, 2, "  ") != 0; k++) {
            // Skips the backslash and takes the next character as it is, so "1\\. one" reads "1.
            // one".
            if (sItem[k] == '\\')
                k++;
            sName += sItem[k];
        }
        std::vector<TNODE> *pLevel = &aRoot;
        // Goes down through the latest item of each level: an indent of 4 takes two steps, from
        // the root to p.zip to in, and a&b.txt is added there. The pointer is found anew for each
        // line, because a push_back may move the nodes.
        for (size_t d = 0; d < cIndent / 2; d++) {
            EXPECT_FALSE(pLevel->empty()) << sLine;
            pLevel = &pLevel->back().aChild;
        }
        pLevel->push_back({ T_Unreference(sName), {} });
    }
    return aRoot;
}

// One expected string serves all three formats, as each parser undoes its own format's escaping.
// The entries stand in listing order, and braces hold the contents of directories and of the
// archive p.zip alike.
static const char szTreeOfNames[] =
    "- dash,*star* _under_ [link](x) `code` #1,.dot{h.txt},1. one,d&d's{<it> \"is\".txt},p.zip{in{a&b.txt}},"
    "tab\tand\nline,\xE8\xA1\xA8.txt";

class Formats : public ::testing::Test {
protected:
    // sRoot is the fixture folder being listed, and sOut the output file within a scratch
    // directory of its own. Tests that build a tree append to sOut, which puts the tree beside the
    // output file, not around it.
    std::string sRoot, sOut;
    void SetUp() override
    {
        sRoot = T_FixturePath("names");
        // A fatal failure in SetUp skips the test body, so missing fixtures are reported here and
        // not as a difference in golden bytes.
        ASSERT_NE(GetFileAttributesA(sRoot.c_str()), INVALID_FILE_ATTRIBUTES);
        sOut = TS_MakeScratch("formats") + "\\out";
    }
    void TearDown() override
    {
        // Windows does not remove a directory that is the current one of a process, so the process
        // steps out of the scratch directory first.
        SetCurrentDirectoryA("C:\\");
        TS_RemoveTree(sOut.substr(0, sOut.rfind('\\')));
    }
    // Lists the fixture tree in one format. bColumns switches dates, sizes and totals together, so
    // false leaves nothing but the names.
    TRUN Run(int iFormat, bool bColumns = true)
    {
        LISTOPTIONS opt = T_DefaultOptions();
        opt.FileInfo = bColumns;
        opt.FileSize = bColumns;
        // Selects ZIP alone: the record in the JSON test shows it as archives ["zip"].
        opt.ArchiveMask = 2;
        LISTEXTRA extra = LIST_DefaultExtra();
        extra.iFormat = iFormat;
        extra.bTotals = bColumns;
        TRUN run = T_RunWith(sRoot, sOut, opt, extra);
        EXPECT_EQ(run.iResult, 1);
        EXPECT_EQ(T_Sum(run.aDelta), 12);   // ten entries and two archive lines
        return run;
    }
    // Replaces every occurrence and goes on behind the inserted text. Searching from the same
    // place would find the "&" of "&amp;" again and never end.
    static std::string Escaped(std::string s, const char *pszFrom, const char *pszTo)
    {
        for (size_t i = 0; (i = s.find(pszFrom, i)) != std::string::npos; i += strlen(pszTo))
            s.replace(i, strlen(pszFrom), pszTo);
        return s;
    }
};

// The time of the fixture files on disk. The member within p.zip has its own, 01:20:30, and is
// spelled out in the golden texts.
static const char szDate[] = "2008/04/13 10:20:30";

TEST_F(Formats, MarkdownGoldenAndItsTree)
{
    TRUN run = Run(LIST_FORMAT_MARKDOWN);
    const std::string d = szDate;
    // Two blanks part the columns. Directories show the sum of their files and no date, and "in",
    // inside the archive, shows neither. In the expected heading only backslashes are escaped, so
    // the path to the fixtures must hold no other character that Markdown escapes.
    EXPECT_EQ(run.sOutput, "# " + Escaped(sRoot, "\\", "\\\\") + "\r\n\r\n"
              "- \\- dash  " + d + "  1\r\n"
              "- \\*star\\* \\_under\\_ \\[link\\](x) \\`code\\` #1  " + d + "  2\r\n"
              "- .dot  5\r\n"
              "  - h.txt  " + d + "  5\r\n"
              "- 1\\. one  " + d + "  1\r\n"
              "- d\\&d's  3\r\n"
              "  - \\<it\\> \"is\".txt  " + d + "  3\r\n"
              "- p.zip  " + d + "  119\r\n"
              "  - in\r\n"
              "    - a\\&b.txt  2008/04/13 01:20:30  1\r\n"
              "- tab&#9;and&#10;line  " + d + "  0\r\n"
              "- \xE8\xA1\xA8.txt  " + d + "  3\r\n");
    // Golden bytes alone would also pass if they had been written down wrongly; reading them back
    // shows that the names survive.
    EXPECT_EQ(T_Describe(T_MarkdownTree(run.sOutput)), szTreeOfNames);
}

TEST_F(Formats, HtmlGoldenAndItsTree)
{
    TRUN run = Run(LIST_FORMAT_HTML);
    const std::string sDate = std::string("<span class=\"date\">") + szDate + "</span>";
    auto Size = [](const char *psz) { return std::string("<span class=\"size\">") + psz + "</span>"; };
    auto Name = [](const char *psz) { return std::string("<span class=\"name\">") + psz + "</span>"; };
    const std::string sHtmlRoot = Escaped(sRoot, "&", "&amp;");
    // An <li> with contents stays open around its nested <ul>, and p.zip keeps the class "file"
    // although it has a list. The tab and line feed appear as U+2409 and U+240A. The literal is
    // broken after \x89 because a hex escape takes in all hex digits that follow, and the "a" of
    // "and" is one.
    EXPECT_EQ(run.sOutput, "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n"
              "<title>" + sHtmlRoot + "</title>\r\n"
              "<style>\r\n"
              "body { font-family: sans-serif; }\r\n"
              "ul { list-style: none; margin: 0; padding-left: 1.5em; }\r\n"
              "li.directory > .name { font-weight: bold; }\r\n"
              ".date, .size, .version { margin-left: 1.5em; color: #555; }\r\n"
              ".size { font-variant-numeric: tabular-nums; }\r\n"
              ".error { margin-left: 1.5em; color: #a00; }\r\n"
              "</style>\r\n</head>\r\n<body>\r\n"
              "<h1>" + sHtmlRoot + "</h1>\r\n"
              "<ul>\r\n"
              "<li class=\"file\">" + Name("- dash") + sDate + Size("1") + "</li>\r\n"
              "<li class=\"file\">" + Name("*star* _under_ [link](x) `code` #1") + sDate + Size("2") + "</li>\r\n"
              "<li class=\"directory\">" + Name(".dot") + Size("5") + "\r\n<ul>\r\n"
              "<li class=\"file\">" + Name("h.txt") + sDate + Size("5") + "</li>\r\n"
              "</ul>\r\n</li>\r\n"
              "<li class=\"file\">" + Name("1. one") + sDate + Size("1") + "</li>\r\n"
              "<li class=\"directory\">" + Name("d&amp;d&#39;s") + Size("3") + "\r\n<ul>\r\n"
              "<li class=\"file\">" + Name("&lt;it&gt; &quot;is&quot;.txt") + sDate + Size("3") + "</li>\r\n"
              "</ul>\r\n</li>\r\n"
              "<li class=\"file\">" + Name("p.zip") + sDate + Size("119") + "\r\n<ul>\r\n"
              "<li class=\"directory\">" + Name("in") + "\r\n<ul>\r\n"
              "<li class=\"file\">" + Name("a&amp;b.txt") + "<span class=\"date\">2008/04/13 01:20:30</span>" +
              Size("1") + "</li>\r\n"
              "</ul>\r\n</li>\r\n"
              "</ul>\r\n</li>\r\n"
              "<li class=\"file\">" + Name("tab\xE2\x90\x89" "and\xE2\x90\x8Aline") + sDate + Size("0") + "</li>\r\n"
              "<li class=\"file\">" + Name("\xE8\xA1\xA8.txt") + sDate + Size("3") + "</li>\r\n"
              "</ul>\r\n"
              "</body>\r\n</html>\r\n");
    EXPECT_EQ(T_Describe(T_HtmlTree(run.sOutput)), szTreeOfNames);
    EXPECT_EQ(run.sOutput.find("<script"), std::string::npos);
}

TEST_F(Formats, JsonGoldenAndParsed)
{
    TRUN run = Run(LIST_FORMAT_JSON);
    const std::string t = ", \"time\": \"2008-04-13T10:20:30\"";
    // The first line is the record of what made the listing, and when.
    size_t iRecordEnd = run.sOutput.find("\r\n");
    // The position is used for substr below, so the test cannot go on without it.
    ASSERT_NE(iRecordEnd, std::string::npos);
    EXPECT_EQ(run.sOutput.substr(0, 12), "{\"listing\": ");
    // The record's line opens the root object, so the remainder starts at "name" and gets its
    // brace back here. The record holds the time of the run, so it is checked by field further
    // down and not by bytes. The root's size follows its contents, whereas a directory's stands
    // before them.
    EXPECT_EQ("{" + run.sOutput.substr(iRecordEnd + 2), "{\"name\": \"" + Escaped(sRoot, "\\", "\\\\") + "\", \"type\": \"directory\", \"contents\": [\r\n"
              "  {\"name\": \"- dash\", \"type\": \"file\", \"size\": 1" + t + "},\r\n"
              "  {\"name\": \"*star* _under_ [link](x) `code` #1\", \"type\": \"file\", \"size\": 2" + t + "},\r\n"
              "  {\"name\": \".dot\", \"type\": \"directory\", \"size\": 5, \"contents\": [\r\n"
              "    {\"name\": \"h.txt\", \"type\": \"file\", \"size\": 5" + t + "}\r\n"
              "  ]},\r\n"
              "  {\"name\": \"1. one\", \"type\": \"file\", \"size\": 1" + t + "},\r\n"
              "  {\"name\": \"d&d's\", \"type\": \"directory\", \"size\": 3, \"contents\": [\r\n"
              "    {\"name\": \"<it> \\\"is\\\".txt\", \"type\": \"file\", \"size\": 3" + t + "}\r\n"
              "  ]},\r\n"
              "  {\"name\": \"p.zip\", \"type\": \"file\", \"size\": 119" + t + ", \"contents\": [\r\n"
              "    {\"name\": \"in\", \"type\": \"directory\", \"contents\": [\r\n"
              "      {\"name\": \"a&b.txt\", \"type\": \"file\", \"size\": 1, \"time\": \"2008-04-13T01:20:30\"}\r\n"
              "    ]}\r\n"
              "  ]},\r\n"
              "  {\"name\": \"tab\\u0009and\\u000aline\", \"type\": \"file\", \"size\": 0" + t + "},\r\n"
              "  {\"name\": \"\xE8\xA1\xA8.txt\", \"type\": \"file\", \"size\": 3" + t + "}\r\n"
              "], \"size\": 134}\r\n");
    nlohmann::json j = nlohmann::json::parse(run.sOutput);
    EXPECT_EQ(j.at("name"), sRoot);
    EXPECT_EQ(j.at("type"), "directory");
    const nlohmann::json &rec = j.at("listing");
    EXPECT_EQ(rec.at("program"), "KESRAN");
    EXPECT_EQ(rec.at("version"), 1);
    EXPECT_EQ(rec.at("root"), sRoot);
    EXPECT_EQ(rec.at("path"), sRoot);
    // The form is that of "2008-04-13T10:20:30Z": 19 characters and the Z for UTC.
    EXPECT_EQ(rec.at("made").get<std::string>().size(), 20u);
    EXPECT_EQ(rec.at("made").get<std::string>().back(), 'Z');
    EXPECT_EQ(rec.at("columns"), nlohmann::json::parse("[\"file-dates\", \"sizes\"]"));
    EXPECT_EQ(rec.at("options").at("archives"), nlohmann::json::parse("[\"zip\"]"));
    EXPECT_EQ(rec.at("options").at("totals"), true);
    EXPECT_EQ(rec.at("options").at("sort-by"), "name");
    // The key must be absent altogether, not merely false.
    EXPECT_EQ(rec.at("options").count("clipboard"), 0u);
    EXPECT_EQ(rec.at("filters").at("pattern"), nullptr);
    EXPECT_EQ(rec.at("filters").at("depth"), 0);
    EXPECT_EQ(T_Describe(T_JsonTree(j)), szTreeOfNames);
    // Indexes follow szTreeOfNames: 2 is .dot, 5 is p.zip with in and a&b.txt below it, 6 is the
    // name with a tab.
    EXPECT_EQ(j["contents"][2]["size"], 5);
    EXPECT_EQ(j["contents"][5]["contents"][0]["contents"][0]["size"], 1);
    EXPECT_EQ(j["contents"][6]["time"], "2008-04-13T10:20:30");
    // The top-level sizes add up to 134. The archive counts with its own 119 bytes, and the 1 byte
    // of its member is not added on top.
    EXPECT_EQ(j["size"], 1 + 2 + 5 + 1 + 3 + 119 + 0 + 3);
}

// Without columns every format holds the same entries, and nothing more.
TEST_F(Formats, WithoutColumnsEveryFormatHoldsTheSameTree)
{
    TRUN md = Run(LIST_FORMAT_MARKDOWN, false), html = Run(LIST_FORMAT_HTML, false), json = Run(LIST_FORMAT_JSON, false);
    EXPECT_EQ(T_Describe(T_MarkdownTree(md.sOutput)), szTreeOfNames);
    EXPECT_EQ(T_Describe(T_HtmlTree(html.sOutput)), szTreeOfNames);
    EXPECT_EQ(T_Describe(T_JsonTree(nlohmann::json::parse(json.sOutput))), szTreeOfNames);
    // The closing quote belongs to the search, so a word such as "sizes" in the record would not
    // match.
    EXPECT_EQ(json.sOutput.find("\"size\""), std::string::npos);
    EXPECT_EQ(json.sOutput.find("\"time\""), std::string::npos);
    // Both searches meet at the same place only if the line ends right after the name. Two failed
    // searches would be equal as well, but the tree check above has shown that h.txt is there.
    EXPECT_EQ(md.sOutput.find("- h.txt\r\n"), md.sOutput.find("- h.txt"));
    // The style sheet mentions .size in every page, so the search is for the attribute.
    EXPECT_EQ(html.sOutput.find("class=\"size\""), std::string::npos);
}

// One name through each writer: what it becomes. A lone surrogate, which no
// UTF holds, becomes U+FFFD in every format.
TEST(FormatEscaping, NamesThroughEachWriter)
{
    static const struct {
        const char  *pszName;
        // Wide, since a lone surrogate can be held in UTF-16 units but not in valid UTF-8. The
        // pair D83D DE00 is U+1F600, four bytes in UTF-8.
        std::wstring wsName;
        // The expected spellings. pszJson includes its quotes, so it can be parsed as a JSON value
        // by itself.
        const char  *pszJson, *pszHtml, *pszMd;
    } aCase[] = {
        { "plain", L"a.txt", "\"a.txt\"", "a.txt", "a.txt" },
        { "quotes and backslash", L"a\"b\\c'd", "\"a\\\"b\\\\c'd\"", "a&quot;b\\c&#39;d", "a\"b\\\\c'd" },
        { "controls", std::wstring(L"\x01x\x1F\x7F"), "\"\\u0001x\\u001f\x7F\"",
          "\xE2\x90\x81x\xE2\x90\x9F\xE2\x90\xA1", "&#1;x&#31;\x7F" },
        { "NUL-free tab and CR", L"\t\r", "\"\\u0009\\u000d\"", "\xE2\x90\x89\xE2\x90\x8D", "&#9;&#13;" },
        { "C1 control and noncharacters", L"a\x85\xFDD0\xFFFE", "\"a\xC2\x85\xEF\xB7\x90\xEF\xBF\xBE\"",
          "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", "a\xC2\x85\xEF\xB7\x90\xEF\xBF\xBE" },
        { "pair", L"\xD83D\xDE00", "\"\xF0\x9F\x98\x80\"", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80" },
        { "lone high", L"a\xD800" L"b", "\"a\xEF\xBF\xBD" "b\"", "a\xEF\xBF\xBD" "b", "a\xEF\xBF\xBD" "b" },
        { "lone low", L"\xDC00", "\"\xEF\xBF\xBD\"", "\xEF\xBF\xBD", "\xEF\xBF\xBD" },
        { "markup", L"<b>&amp;", "\"<b>&amp;\"", "&lt;b&gt;&amp;amp;", "\\<b\\>\\&amp;" },
        { "list markers", L"+ 2) x", "\"+ 2) x\"", "+ 2) x", "\\+ 2) x" },
        { "number first", L"12) x", "\"12) x\"", "12) x", "12\\) x" },
        { "number name", L"12.txt", "\"12.txt\"", "12.txt", "12.txt" },
        { "heading", L"# x", "\"# x\"", "# x", "\\# x" },
        { "edge blanks", L" a b ", "\" a b \"", " a b ", "&#32;a b&#32;" },
        { "blanks in a row", L"a  b   c  ", "\"a  b   c  \"", "a  b   c  ", "a &#32;b &#32;&#32;c &#32;" },
        { "ideographic spaces", L"\x3000" L"a\x3000" L"b\x3000", "\"\xE3\x80\x80" "a\xE3\x80\x80" "b\xE3\x80\x80\"",
          "\xE3\x80\x80" "a\xE3\x80\x80" "b\xE3\x80\x80", "&#12288;a\xE3\x80\x80" "b&#12288;" },
        { "closing hashes", L"end ##", "\"end ##\"", "end ##", "end \\##" },
        { "hashes inside", L"a #b #", "\"a #b #\"", "a #b #", "a #b \\#" },
        { "empty", L"", "\"\"", "", "<span></span>" },
        { "pipes and tildes", L"a|b~c", "\"a|b~c\"", "a|b~c", "a\\|b\\~c" },
    };
    const std::string sScratch = TS_MakeScratch("escaping");
    const std::wstring wsFile = TS_Wide(sScratch + "\\out");
    for (const auto &c : aCase) {
        SCOPED_TRACE(c.pszName);
        LISTLINE line = {};
        line.Name.pv = c.wsName.data();
        // The length counts UTF-16 units without the terminator, so a pair counts as 2 and the
        // empty name as 0.
        line.Name.cch = (int)c.wsName.size();
        line.Name.iKind = LIST_TEXT_WIDE;
        line.bLast = 1;
        for (int iFormat : { LIST_FORMAT_JSON, LIST_FORMAT_HTML, LIST_FORMAT_MARKDOWN }) {
            LISTOUTPUT out;
            ASSERT_TRUE(OUT_Open(&out, wsFile));
            // One of the three is opened in each pass. They live in the same scope as w, as
            // opening is given their address.
            JSONWRITER json;
            HTMLWRITER html;
            MDWRITER md;
            const LISTSETUP setup = { .bUtf8 = 1, .bFlat = 0, .pOptions = &LIST_DEFAULT_OPTIONS,
                                      .pExtra = &LIST_DefaultExtra(), .psFullRoot = NULL,
                                      .iRoot = 0, .cRoots = 1, .psRoots = NULL, .psPageDir = NULL };
            LISTWRITER w = iFormat == LIST_FORMAT_JSON ? JSON_OpenWriter(&json, &out, &setup)
                         : iFormat == LIST_FORMAT_HTML ? HTML_OpenWriter(&html, &out, &setup)
                                                        : MD_OpenWriter(&md, &out, &setup);
            // The calls follow the shape of a listing: begin with the root's name, enter its
            // level, write the one line, leave, end. The output is closed before it is read back.
            w.pfnBegin(w.pCtx, L"R");
            w.pfnEnter(w.pCtx, LIST_STEP_NONE, NULL);
            w.pfnLine(w.pCtx, &line);
            w.pfnLeave(w.pCtx);
            w.pfnEnd(w.pCtx);
            ASSERT_TRUE(OUT_Close(&out));
            std::string s = TS_ReadFile(sScratch + "\\out");
            if (iFormat == LIST_FORMAT_JSON) {
                // The closing brace is part of the search, which proves that a line without
                // columns has only a name and a type.
                EXPECT_NE(s.find(std::string("{\"name\": ") + c.pszJson + ", \"type\": \"file\"}"), std::string::npos) << s;
                nlohmann::json j = nlohmann::json::parse(s);
                // Besides the spelling, the decoded names must agree, so both sides are parsed.
                EXPECT_EQ(j["contents"][0]["name"].get<std::string>(), nlohmann::json::parse(c.pszJson).get<std::string>());
            } else if (iFormat == LIST_FORMAT_HTML) {
                EXPECT_NE(s.find(std::string("<span class=\"name\">") + c.pszHtml + "</span></li>"), std::string::npos) << s;
            } else {
                // Line ends on both sides make the match cover the whole item, so a longer name
                // containing the expected one would not pass.
                EXPECT_NE(s.find(std::string("\r\n- ") + c.pszMd + "\r\n"), std::string::npos) << s;
            }
        }
    }
    TS_RemoveTree(sScratch);
}

// Levels nest below their directory's line; with directory lines off the
// files of every level join the root's, and an empty directory has empty
// contents.
TEST_F(Formats, LevelsWithoutDirectoryLinesJoinTheRoot)
{
    const std::string sTree = sOut + "-tree";
    // A trailing backslash makes a directory; the other names become files.
    T_MakeTree(sTree, { "a.txt", "empty\\", "sub\\", "sub\\x.c", "sub\\deep\\", "sub\\deep\\y.c" });
    static const struct {
        const char *pszName;
        int iDirView;
        // Without directory lines the files keep the order of the walk: deep sorts before x.c, so
        // y.c comes before x.c.
        const char *pszTree;
    } aCase[] = {
        { "directory lines", 1, "a.txt,empty,sub{deep{y.c},x.c}" },
        { "no directory lines", 0, "a.txt,y.c,x.c" },
    };
    for (const auto &c : aCase) {
        SCOPED_TRACE(c.pszName);
        LISTOPTIONS opt = T_DefaultOptions();
        opt.DirView = c.iDirView;
        opt.FileListMode = 1;
        for (int iFormat : { LIST_FORMAT_JSON, LIST_FORMAT_HTML, LIST_FORMAT_MARKDOWN }) {
            LISTEXTRA extra = LIST_DefaultExtra();
            extra.iFormat = iFormat;
            TRUN run = T_RunWith(sTree, sOut, opt, extra);
            EXPECT_EQ(run.iResult, 1);
            std::vector<TNODE> aTree = iFormat == LIST_FORMAT_JSON ? T_JsonTree(nlohmann::json::parse(run.sOutput))
                                     : iFormat == LIST_FORMAT_HTML ? T_HtmlTree(run.sOutput)
                                                                    : T_MarkdownTree(run.sOutput);
            EXPECT_EQ(T_Describe(aTree), c.pszTree) << iFormat;
            // The description prints "empty" alike for a file and a directory, so the bytes are
            // needed to show the type and the empty array.
            if (iFormat == LIST_FORMAT_JSON && c.iDirView) {
                EXPECT_NE(run.sOutput.find("{\"name\": \"empty\", \"type\": \"directory\", \"contents\": []}"),
                          std::string::npos);
            }
        }
    }
    SetCurrentDirectoryA("C:\\");
    TS_RemoveTree(sTree);
}

// JSON tells an empty folder from one not read: a folder cut off by the
// depth limit, a link back to a folder on the path, an archive that does not
// open each say so; with totals the root holds the grand total.
TEST_F(Formats, JsonMarksWhatWasNotRead)
{
    const std::string sTree = sOut + "-marks";
    T_MakeTree(sTree, { "cut\\", "cut\\inner\\", "cut\\inner\\x.txt", "empty\\" });
    TS_WriteFile(sTree + "\\fake.zip", "this is no archive");
    T_WriteTinyZip(sTree + "\\tiny.zip");
    LISTOPTIONS opt = T_DefaultOptions();
    opt.ArchiveMask = 7;
    LISTEXTRA extra = LIST_DefaultExtra();
    extra.iFormat = LIST_FORMAT_JSON;
    // cut is at level 1 and inner at level 2, the last one listed, so x.txt at level 3 stays out.
    extra.iDepth = 2;
    for (int bTotals : { 0, 1 }) {
        SCOPED_TRACE(bTotals);
        extra.bTotals = bTotals;
        TRUN run = T_RunWith(sTree, sOut, opt, extra);
        EXPECT_EQ(run.iResult, 1);
        nlohmann::json j = nlohmann::json::parse(run.sOutput);
        // The indexes rely on the sort by name: cut, empty, fake.zip, tiny.zip.
        const nlohmann::json &cut = j["contents"][0], &empty = j["contents"][1];
        const nlohmann::json &fake = j["contents"][2], &tiny = j["contents"][3];
        EXPECT_EQ(cut["contents"][0]["name"], "inner");
        EXPECT_EQ(cut["contents"][0]["truncated"], "depth");
        EXPECT_TRUE(cut["contents"][0]["contents"].empty());
        // Only the folder whose contents were left out has the mark; its parent was read in full.
        EXPECT_FALSE(cut.contains("truncated"));
        EXPECT_EQ(empty["name"], "empty");
        EXPECT_TRUE(empty["contents"].empty());
        // Name, type and contents make 3 members, and totals add the size. Counting them shows
        // that a truly empty folder has no mark of any kind.
        EXPECT_EQ(empty.size(), bTotals ? 4u : 3u) << empty;
        EXPECT_EQ(fake["name"], "fake.zip");
        EXPECT_EQ(fake["unreadable"], true);
        EXPECT_EQ(tiny["contents"][0]["name"], "in.txt");
        EXPECT_FALSE(tiny.contains("unreadable"));
        EXPECT_EQ(j.contains("size"), bTotals != 0);
        if (bTotals) {
            // Totals reach below the depth limit: the 1 byte of x.txt counts although its line is
            // not written.
            EXPECT_EQ(cut["contents"][0]["size"], 1);
            // x.txt has 1 byte, the text in fake.zip 18 and tiny.zip 110. An archive that does not
            // open still counts with its file size.
            EXPECT_EQ(j["size"], 1 + 18 + 110);
        }
    }
    const std::string sLoops = T_FixturePath("loops");
    // Uses the options as the loop left them, with totals on and a depth of 2, which just reaches
    // the link inside the fourth entry.
    TRUN run = T_RunWith(sLoops, sOut, opt, extra);
    nlohmann::json j = nlohmann::json::parse(run.sOutput);
    for (const char *pszPath : { "/contents/0", "/contents/1", "/contents/2", "/contents/3/contents/0" }) {
        SCOPED_TRACE(pszPath);
        const nlohmann::json &e = j.at(nlohmann::json::json_pointer(pszPath));
        // value() gives false for a missing key, so a missing mark fails the comparison instead of
        // throwing.
        EXPECT_EQ(e.value("loop", false), true) << e;
    }
    // The fourth entry is an ordinary folder; only the link within it leads back.
    EXPECT_FALSE(j["contents"][3].contains("loop"));
    SetCurrentDirectoryA("C:\\");
    TS_RemoveTree(sTree);
}

// An archive whose reading stopped on damage says so beside what was read:
// a TAR cut in an entry's data, a ZIP whose second directory header is
// broken. A ZIP cut short has lost its end records and does not open; a TAR
// cut right before a header has merely lost its end blocks. Read on the
// run's thread and read ahead alike.
TEST_F(Formats, JsonMarksArchivesCutOrDamaged)
{
    const std::string sTree = sOut + "-cut";
    T_MakeTree(sTree, {});
    const std::string sUstar = TS_ReadFile(TS_SourceDir("tests/archive/fixtures/tar/ustar.tar"));
    const std::string sZip = TS_ReadFile(TS_SourceDir("tests/archive/fixtures/zip/info-zip.zip"));
    std::string sBroken = sZip;
    const size_t iSecond = 0xDB;   // info-zip.zip: the central directory's second header
    // The offset is tied to this very fixture, so a rebuilt archive stops the test here before the
    // wrong byte is changed.
    ASSERT_EQ(sBroken.compare(iSecond, 4, "PK\x01\x02"), 0);
    // Turns the "K" of the signature, 0x4B, into "k", 0x6B. The first header stays whole, which is
    // why one entry is still expected.
    sBroken[iSecond + 1] ^= 0x20;
    // TAR works in blocks of 512 bytes: 1200 is 176 bytes into the third block, within an entry's
    // data, whereas 1536 below is exactly three blocks.
    TS_WriteFile(sTree + "\\a-cut-data.tar", sUstar.substr(0, 1200));
    TS_WriteFile(sTree + "\\b-cut-header.tar", sUstar.substr(0, 1536));
    TS_WriteFile(sTree + "\\c-broken.zip", sBroken);
    TS_WriteFile(sTree + "\\d-cut.zip", sZip.substr(0, sZip.size() / 2));
    TS_WriteFile(sTree + "\\e-whole.zip", sZip);
    // Rows stand in the order of the sorted file names, which the prefixes a- to e- fix. cEntries
    // counts the top level only, and pszMark is the one key expected, or NULL for none.
    static const struct { const char *pszName; size_t cEntries; const char *pszMark; } aExpected[] = {
        { "a-cut-data.tar", 1, "truncated" },      // src/ holding main.c
        { "b-cut-header.tar", 1, NULL },
        { "c-broken.zip", 1, "truncated" },
        { "d-cut.zip", 0, "unreadable" },
        { "e-whole.zip", 3, NULL },                 // a.txt, sub/, 表示.txt
    };
    LISTOPTIONS opt = T_DefaultOptions();
    opt.ArchiveMask = 7;
    for (int iThreads : { 1, 0 }) {
        SCOPED_TRACE(iThreads);
        // Filled anew for each pass, because the thread count is set in the run record itself and
        // T_RunWith takes no such argument.
        LISTRUN listRun;
        T_FillRun(&listRun, sTree, sOut, opt);
        listRun.Extra.iFormat = LIST_FORMAT_JSON;
        listRun.iThreads = iThreads;
        TRUN run = T_RunRecord(&listRun, sOut);
        EXPECT_EQ(run.iResult, 1);
        nlohmann::json j = nlohmann::json::parse(run.sOutput);
        // Fatal, since the loop below indexes the contents by the rows of the table.
        ASSERT_EQ(j["contents"].size(), sizeof(aExpected) / sizeof(aExpected[0])) << j;
        for (size_t i = 0; i < sizeof(aExpected) / sizeof(aExpected[0]); i++) {
            const nlohmann::json &a = j["contents"][i];
            SCOPED_TRACE(aExpected[i].pszName);
            EXPECT_EQ(a["name"], aExpected[i].pszName);
            EXPECT_EQ(a["contents"].size(), aExpected[i].cEntries) << a;
            const char *pszMark = aExpected[i].pszMark;
            // Both keys are checked for each archive, so a mark of the wrong kind fails as surely
            // as a missing one. The test for NULL comes first because strcmp must not be given it.
            EXPECT_EQ(a.contains("truncated"), pszMark && strcmp(pszMark, "truncated") == 0) << a;
            EXPECT_EQ(a.contains("unreadable"), pszMark && strcmp(pszMark, "unreadable") == 0) << a;
            if (a.contains("truncated")) {
                // The same key says "depth" for a folder beyond the limit, so the value is what
                // tells damage from a limit.
                EXPECT_EQ(a["truncated"], "damaged");
            }
        }
    }
    TS_RemoveTree(sTree);
}
