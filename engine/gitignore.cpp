#include "engine/gitignore.h"
#include "engine/text.h"
#include <string.h>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

// A pattern compiled for matching: its pieces in order. CHAR one
// character; ONE "?"; CLASS "[...]"; STAR "*", a run within one part; REST
// a "**" that ends the pattern, anything; DIRS "**/", no part or any parts,
// each with its "/": two pieces, DIRS to pass over them all or enter them,
// and DIRS_IN within them, left only through a "/".
enum { GIT_TOK_CHAR, GIT_TOK_ONE, GIT_TOK_CLASS, GIT_TOK_STAR, GIT_TOK_REST, GIT_TOK_DIRS, GIT_TOK_DIRS_IN };

// The POSIX classes git knows inside "[...]", as bits.
enum { GIT_CC_ALNUM = 1, GIT_CC_ALPHA = 2, GIT_CC_BLANK = 4, GIT_CC_CNTRL = 8, GIT_CC_DIGIT = 16, GIT_CC_GRAPH = 32,
       GIT_CC_LOWER = 64, GIT_CC_PRINT = 128, GIT_CC_PUNCT = 256, GIT_CC_SPACE = 512, GIT_CC_UPPER = 1024,
       GIT_CC_XDIGIT = 2048 };

typedef struct GITTOKEN {
    int   iKind;      // GIT_TOK_*
    WCHAR ch;         // CHAR: the character, upper-cased
    int   bNegated;   // CLASS: "[!...]" or "[^...]"
    UINT  uPosix;     // CLASS: GIT_CC_* bits
    UINT  iRange;     // CLASS: its ranges, low and high, in GITPATTERN.aRange
    UINT  cRange;
} GITTOKEN;

typedef struct GITPATTERN {
    std::vector<GITTOKEN> aToken;
    std::vector<WCHAR>    aRange;
    int                   bNever;   // as git: a class without its "]", an unknown class name, a lone "\" at the end
} GITPATTERN;

typedef struct GITRULE {
    int          bNegated;   // "!": what matches is kept again
    int          bDirOnly;   // a trailing "/": directories only
    int          bAnchored;  // a "/" before the end: the path from the file's directory; else the name
    int          iForm;      // GIT_FORM_*: how it is matched
    std::wstring sLiteral;   // GIT_FORM_LITERAL: the whole subject; GIT_FORM_SUFFIX: its end
    GITPATTERN   Pattern;    // GIT_FORM_PATTERN
} GITRULE;

// Most rules are a name or "*" and an ending ("*.o", "*~"); those compare
// as text, every other goes through the pattern matcher.
enum { GIT_FORM_PATTERN, GIT_FORM_LITERAL, GIT_FORM_SUFFIX };

// One directory's rules over those of the directories above it.
typedef struct GITRULES {
    std::shared_ptr<const GITRULES> pParent;
    size_t                          cchBase;   // its directory's length past the root
    std::vector<GITRULE>            aRule;
} GITRULES;

struct GITIGNORE {
    std::wstring         sRoot;
    const volatile LONG *plAbort;
    std::mutex           Lock;
    std::unordered_map<std::wstring, std::shared_ptr<const GITRULES>> Sets;   // by directory (long path)
};

static void GIT_Upper(std::wstring &ws)
{
    if (!ws.empty())
        CharUpperBuffW(&ws[0], (DWORD)ws.size());
}

static WCHAR GIT_UpperChar(WCHAR ch)
{
    CharUpperBuffW(&ch, 1);
    return ch;
}

// The class named by the cch characters at pch (between "[:" and ":]"); 0
// for a name git does not know.
static UINT GIT_PosixClass(const WCHAR *pch, size_t cch)
{
    static const struct { const WCHAR *pszName; UINT uBit; } aClass[] = {
        { L"alnum", GIT_CC_ALNUM }, { L"alpha", GIT_CC_ALPHA }, { L"blank", GIT_CC_BLANK },
        { L"cntrl", GIT_CC_CNTRL }, { L"digit", GIT_CC_DIGIT }, { L"graph", GIT_CC_GRAPH },
        { L"lower", GIT_CC_LOWER }, { L"print", GIT_CC_PRINT }, { L"punct", GIT_CC_PUNCT },
        { L"space", GIT_CC_SPACE }, { L"upper", GIT_CC_UPPER }, { L"xdigit", GIT_CC_XDIGIT },
    };
    for (const auto &c : aClass)
        if (wcslen(c.pszName) == cch && wmemcmp(c.pszName, pch, cch) == 0)
            return c.uBit;
    return 0;
}

// Whether the (upper-cased) character is in one of the classes: ASCII only,
// as git's; without regard to case, "lower" and "upper" hold every letter.
static int GIT_InPosix(UINT uPosix, WCHAR ch)
{
    if (ch >= 0x80)
        return 0;
    int bUpper = ch >= L'A' && ch <= L'Z', bDigit = ch >= L'0' && ch <= L'9';
    int bGraph = ch > 0x20 && ch < 0x7F;
    return ((uPosix & (GIT_CC_ALPHA | GIT_CC_LOWER | GIT_CC_UPPER)) && bUpper) ||
           ((uPosix & GIT_CC_ALNUM) && (bUpper || bDigit)) || ((uPosix & GIT_CC_DIGIT) && bDigit) ||
           ((uPosix & GIT_CC_BLANK) && (ch == L' ' || ch == L'\t')) ||
           ((uPosix & GIT_CC_CNTRL) && (ch < 0x20 || ch == 0x7F)) || ((uPosix & GIT_CC_GRAPH) && bGraph) ||
           ((uPosix & GIT_CC_PRINT) && (bGraph || ch == L' ')) ||
           ((uPosix & GIT_CC_PUNCT) && bGraph && !bUpper && !bDigit && !(ch >= L'a' && ch <= L'z')) ||
           ((uPosix & GIT_CC_SPACE) && (ch == L' ' || (ch >= 0x09 && ch <= 0x0D))) ||
           ((uPosix & GIT_CC_XDIGIT) && (bDigit || (ch >= L'A' && ch <= L'F')));
}

// A class at *pp (its "["), read as git's wildmatch reads it: a "]" first is
// a member, "\" takes the next character, "a-z" a range, "[:name:]" a POSIX
// class. 0 when it never ends or names an unknown class; else *pp past its "]".
static int GIT_CompileClass(const WCHAR **pp, GITPATTERN *pPattern, GITTOKEN *pToken)
{
    const WCHAR *p = *pp + 1;
    pToken->iKind = GIT_TOK_CLASS;
    pToken->iRange = (UINT)pPattern->aRange.size();
    if (*p == L'!' || *p == L'^') {
        pToken->bNegated = 1;
        p++;
    }
    WCHAR ch = *p, chPrev = 0;
    do {
        if (!ch)
            return 0;
        WCHAR chLow = ch, chHigh = ch;
        int bMember = 1;
        if (ch == L'\\') {
            ch = *++p;
            if (!ch)
                return 0;
            chLow = chHigh = ch;
        } else if (ch == L'-' && chPrev && p[1] && p[1] != L']') {
            ch = *++p;
            if (ch == L'\\' && !(ch = *++p))
                return 0;
            chLow = chPrev;
            chHigh = ch;
            ch = 0;   // a range is no start of the next
        } else if (ch == L'[' && p[1] == L':') {
            const WCHAR *pName = p + 2, *q = pName;
            while (*q && *q != L']')
                q++;
            if (!*q)
                return 0;
            if (q - pName >= 1 && q[-1] == L':') {
                UINT uBit = GIT_PosixClass(pName, (size_t)(q - pName - 1));
                if (!uBit)
                    return 0;
                pToken->uPosix |= uBit;
                p = q;
                ch = 0;
                bMember = 0;
            }
        }
        if (bMember) {
            pPattern->aRange.push_back(GIT_UpperChar(chLow));
            pPattern->aRange.push_back(GIT_UpperChar(chHigh));
        }
        chPrev = ch;
    } while ((ch = *++p) != L']');
    pToken->cRange = (UINT)(pPattern->aRange.size() - pToken->iRange) / 2;
    *pp = p + 1;
    return 1;
}

// The pattern (as written, without "!", a leading "/" or a trailing "/")
// into its pieces. Stars next to each other are one; "**" is more than "*"
// only as a whole part, and a run of "**/" is one.
static void GIT_Compile(const WCHAR *pszPattern, GITPATTERN *pPattern)
{
    const WCHAR *p = pszPattern;
    while (*p) {
        GITTOKEN token = { .iKind = GIT_TOK_CHAR, .ch = 0, .bNegated = 0, .uPosix = 0, .iRange = 0, .cRange = 0 };
        if (*p == L'*') {
            const WCHAR *pRun = p;
            while (*p == L'*')
                p++;
            int bWhole = p - pRun > 1 && (pRun == pszPattern || pRun[-1] == L'/');
            token.iKind = GIT_TOK_STAR;
            if (bWhole && !*p) {
                token.iKind = GIT_TOK_REST;
            } else if (bWhole && (*p == L'/' || (p[0] == L'\\' && p[1] == L'/'))) {
                p += *p == L'/' ? 1 : 2;
                if (!pPattern->aToken.empty() && pPattern->aToken.back().iKind == GIT_TOK_DIRS_IN)
                    continue;
                token.iKind = GIT_TOK_DIRS;
                pPattern->aToken.push_back(token);
                token.iKind = GIT_TOK_DIRS_IN;
            }
        } else if (*p == L'?') {
            token.iKind = GIT_TOK_ONE;
            p++;
        } else if (*p == L'[') {
            if (!GIT_CompileClass(&p, pPattern, &token)) {
                pPattern->bNever = 1;
                return;
            }
        } else {
            if (*p == L'\\' && !*++p) {
                pPattern->bNever = 1;
                return;
            }
            token.ch = GIT_UpperChar(*p++);
        }
        pPattern->aToken.push_back(token);
    }
}

static int GIT_InClass(const GITPATTERN &pattern, const GITTOKEN &token, WCHAR ch)
{
    int bIn = GIT_InPosix(token.uPosix, ch);
    const WCHAR *pRange = pattern.aRange.data() + token.iRange;
    for (UINT i = 0; i < token.cRange && !bIn; i++)
        bIn = ch >= pRange[2 * i] && ch <= pRange[2 * i + 1];
    return bIn != token.bNegated;
}

// What the states in pState reach without a character: past the stars, and
// past "**/" from its start, which may stand for nothing. pToken: the
// pieces the states stand before, cToken of them (and one state past).
static void GIT_Close(const GITTOKEN *pToken, size_t cToken, unsigned char *pState)
{
    for (size_t i = 0; i < cToken; i++) {
        if (!pState[i])
            continue;
        int iKind = pToken[i].iKind;
        if (iKind == GIT_TOK_STAR || iKind == GIT_TOK_REST)
            pState[i + 1] = 1;
        else if (iKind == GIT_TOK_DIRS)
            pState[i + 2] = 1;
    }
}

// The leading and trailing pieces that are characters: they match only the
// subject's first and last characters, compared as text.
static void GIT_LiteralEnds(const GITPATTERN &pattern, size_t *pcFirst, size_t *pcLast)
{
    const size_t cToken = pattern.aToken.size();
    size_t cFirst = 0, cLast = 0;
    while (cFirst < cToken && pattern.aToken[cFirst].iKind == GIT_TOK_CHAR)
        cFirst++;
    while (cLast < cToken - cFirst && pattern.aToken[cToken - 1 - cLast].iKind == GIT_TOK_CHAR)
        cLast++;
    *pcFirst = cFirst;
    *pcLast = cLast;
}

// The subject against the pattern: its literal ends as text, then what lies
// between with all the states at once, one character after the other: time
// in the subject's length times the pattern's, and no recursion. 0 when
// *plAbort is set meanwhile.
static int GIT_Run(const GITPATTERN &pattern, const WCHAR *pszSubject, size_t cchSubject, const volatile LONG *plAbort)
{
    if (pattern.bNever)
        return 0;
    size_t cFirst, cLast;
    GIT_LiteralEnds(pattern, &cFirst, &cLast);
    if (cchSubject < cFirst + cLast)
        return 0;
    for (size_t i = 0; i < cFirst; i++)
        if (pszSubject[i] != pattern.aToken[i].ch)
            return 0;
    const size_t cToken = pattern.aToken.size() - cFirst - cLast;
    for (size_t i = 0; i < cLast; i++)
        if (pszSubject[cchSubject - cLast + i] != pattern.aToken[cFirst + cToken + i].ch)
            return 0;
    const GITTOKEN *pToken = pattern.aToken.data() + cFirst;
    const WCHAR *pch = pszSubject + cFirst, *pchEnd = pszSubject + cchSubject - cLast;
    const size_t cState = cToken + 1;
    unsigned char abLocal[2 * 64];
    std::vector<unsigned char> abHeap;
    unsigned char *pNow = abLocal;
    if (2 * cState > sizeof(abLocal)) {
        abHeap.resize(2 * cState);
        pNow = abHeap.data();
    }
    unsigned char *pNext = pNow + cState;
    memset(pNow, 0, cState);
    pNow[0] = 1;
    GIT_Close(pToken, cToken, pNow);
    for (; pch < pchEnd; pch++) {
        if (plAbort && *plAbort)
            return 0;
        const WCHAR ch = *pch;
        memset(pNext, 0, cState);
        for (size_t i = 0; i < cToken; i++) {
            if (!pNow[i])
                continue;
            const GITTOKEN &token = pToken[i];
            switch (token.iKind) {
            case GIT_TOK_CHAR:
                pNext[i + 1] |= ch == token.ch;
                break;
            case GIT_TOK_ONE:
                pNext[i + 1] |= ch != L'/';
                break;
            case GIT_TOK_CLASS:
                pNext[i + 1] |= ch != L'/' && GIT_InClass(pattern, token, ch);
                break;
            case GIT_TOK_STAR:
                pNext[i] |= ch != L'/';
                break;
            case GIT_TOK_REST:
                pNext[i] = 1;
                break;
            case GIT_TOK_DIRS:
                pNext[i + 1] = 1;
                pNext[i + 2] |= ch == L'/';
                break;
            case GIT_TOK_DIRS_IN:
                pNext[i] = 1;
                pNext[i + 1] |= ch == L'/';
                break;
            }
        }
        GIT_Close(pToken, cToken, pNext);
        if (!memchr(pNext, 1, cState))
            return 0;
        std::swap(pNow, pNext);
    }
    return pNow[cToken];
}

// Trailing blanks go unless the last one is escaped with a backslash.
static void GIT_TrimEnd(std::wstring &ws)
{
    size_t cch = ws.size();
    while (cch > 0 && ws[cch - 1] == L' ') {
        if (cch > 1 && ws[cch - 2] == L'\\')
            break;
        cch--;
    }
    ws.resize(cch);
}

static int GIT_ParseLine(std::wstring ws, GITRULE *pRule)
{
    if (!ws.empty() && ws.back() == L'\r')
        ws.pop_back();
    GIT_TrimEnd(ws);
    if (ws.empty() || ws[0] == L'#')
        return 0;
    GITRULE rule = {};
    if (ws[0] == L'!') {
        rule.bNegated = 1;
        ws.erase(0, 1);
    } else if (ws[0] == L'\\' && ws.size() > 1 && (ws[1] == L'!' || ws[1] == L'#')) {
        ws.erase(0, 1);
    }
    if (!ws.empty() && ws.back() == L'/') {
        rule.bDirOnly = 1;
        ws.pop_back();
    }
    if (ws.empty())
        return 0;
    rule.bAnchored = ws.find(L'/') != std::wstring::npos;
    if (ws[0] == L'/')
        ws.erase(0, 1);
    const size_t iWild = ws.find_first_of(L"*?[\\");
    if (iWild == std::wstring::npos) {
        rule.iForm = GIT_FORM_LITERAL;
        rule.sLiteral = ws;
        GIT_Upper(rule.sLiteral);
    } else if (!rule.bAnchored && ws[0] == L'*' && ws.size() > 1 &&
               ws.find_first_of(L"*?[\\/", 1) == std::wstring::npos) {
        rule.iForm = GIT_FORM_SUFFIX;
        rule.sLiteral = ws.substr(1);
        GIT_Upper(rule.sLiteral);
    } else {
        GIT_Compile(ws.c_str(), &rule.Pattern);
    }
    *pRule = std::move(rule);
    return 1;
}

static int GIT_MatchRule(const GITRULE &rule, const WCHAR *pszSubject, size_t cchSubject, const volatile LONG *plAbort)
{
    if (rule.iForm == GIT_FORM_LITERAL)
        return cchSubject == rule.sLiteral.size() && wmemcmp(pszSubject, rule.sLiteral.data(), cchSubject) == 0;
    if (rule.iForm == GIT_FORM_SUFFIX) {
        size_t cch = rule.sLiteral.size();
        return cchSubject >= cch && wmemcmp(pszSubject + cchSubject - cch, rule.sLiteral.data(), cch) == 0;
    }
    return GIT_Run(rule.Pattern, pszSubject, cchSubject, plAbort);
}

// The rules of one file, UTF-8 (a byte-order mark skipped); none when it
// cannot be read.
static void GIT_ReadRules(const std::wstring &sPath, std::vector<GITRULE> *paRule)
{
    HANDLE h = CreateFileW(sPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return;
    std::string s;
    char ab[4096];
    DWORD cb;
    while (ReadFile(h, ab, sizeof(ab), &cb, NULL) && cb > 0)
        s.append(ab, cb);
    CloseHandle(h);
    if (s.compare(0, 3, "\xEF\xBB\xBF") == 0)
        s.erase(0, 3);
    std::wstring ws = TEXT_FromUtf8(s.c_str(), (int)s.size());
    for (size_t i = 0; i <= ws.size();) {
        size_t iEnd = ws.find(L'\n', i);
        if (iEnd == std::wstring::npos)
            iEnd = ws.size();
        GITRULE rule;
        if (GIT_ParseLine(ws.substr(i, iEnd - i), &rule))
            paRule->push_back(rule);
        i = iEnd + 1;
    }
}

// The rule set of a directory that has none yet: its own .gitignore over
// pParent, the set of the directory above it (null for the root's, which
// lies over the repository's exclude file).
static std::shared_ptr<const GITRULES> GIT_NewRules(GITIGNORE *pIgnore, const std::wstring &sDir,
                                                    std::shared_ptr<const GITRULES> pParent)
{
    auto pRules = std::make_shared<GITRULES>();
    pRules->cchBase = sDir.size() - pIgnore->sRoot.size();
    if (!pParent) {
        auto pExclude = std::make_shared<GITRULES>();
        pExclude->cchBase = 0;
        GIT_ReadRules(sDir + L".git\\info\\exclude", &pExclude->aRule);
        pParent = pExclude;
    }
    pRules->pParent = pParent;
    GIT_ReadRules(sDir + L".gitignore", &pRules->aRule);
    pIgnore->Sets[sDir] = pRules;
    return pRules;
}

// The rule set of sDir (ending in a backslash), made with those of the
// directories above it that have none yet; the lock is held. The
// directories are gone through in a loop, however deep the path.
static std::shared_ptr<const GITRULES> GIT_Rules(GITIGNORE *pIgnore, const std::wstring &sDir)
{
    std::vector<size_t> acchMissing;   // the directories without a set, by their length, deepest first
    std::shared_ptr<const GITRULES> pRules;
    for (size_t cch = sDir.size();;) {
        auto it = pIgnore->Sets.find(sDir.substr(0, cch));
        if (it != pIgnore->Sets.end()) {
            pRules = it->second;
            break;
        }
        acchMissing.push_back(cch);
        if (cch <= pIgnore->sRoot.size())
            break;
        cch = sDir.rfind(L'\\', cch - 2) + 1;
    }
    for (size_t i = acchMissing.size(); i-- > 0;)
        pRules = GIT_NewRules(pIgnore, sDir.substr(0, acchMissing[i]), pRules);
    return pRules;
}

GITIGNORE *GIT_Open(const std::wstring &sOpenRoot, const volatile LONG *plAbort)
{
    try {
        GITIGNORE *pIgnore = new GITIGNORE();
        pIgnore->sRoot = sOpenRoot;
        pIgnore->plAbort = plAbort;
        return pIgnore;
    } catch (const std::bad_alloc &) {
        return NULL;
    }
}

void GIT_Close(GITIGNORE *pIgnore)
{
    delete pIgnore;
}

int GIT_Match(const WCHAR *pszPattern, const WCHAR *pszPath)
{
    GITPATTERN pattern;
    GIT_Compile(pszPattern, &pattern);
    std::wstring sPath = pszPath;
    GIT_Upper(sPath);
    return GIT_Run(pattern, sPath.c_str(), sPath.size(), NULL);
}

static int GIT_IsIgnoredPath(GITIGNORE *pIgnore, const WCHAR *pchDir, size_t cchDir, const WCHAR *pszName, int bDir)
{
    if (bDir && CompareStringOrdinal(pszName, -1, L".git", -1, TRUE) == CSTR_EQUAL)
        return 1;
    std::wstring sDir(pchDir, cchDir);
    std::shared_ptr<const GITRULES> pRules;
    {
        std::lock_guard<std::mutex> guard(pIgnore->Lock);
        pRules = GIT_Rules(pIgnore, sDir);
    }
    // The path below the root with "/" between parts, upper-cased.
    std::wstring sPath = sDir.substr(pIgnore->sRoot.size()) + pszName;
    for (WCHAR &ch : sPath)
        if (ch == L'\\')
            ch = L'/';
    GIT_Upper(sPath);
    const WCHAR *pszBase = sPath.c_str() + (sPath.size() - lstrlenW(pszName));
    // The deepest file's last rule that matches decides.
    for (const GITRULES *pSet = pRules.get(); pSet; pSet = pSet->pParent.get()) {
        for (size_t i = pSet->aRule.size(); i-- > 0;) {
            const GITRULE &rule = pSet->aRule[i];
            if (rule.bDirOnly && !bDir)
                continue;
            const WCHAR *pszSubject = rule.bAnchored ? sPath.c_str() + pSet->cchBase : pszBase;
            if (GIT_MatchRule(rule, pszSubject, sPath.size() - (size_t)(pszSubject - sPath.c_str()), pIgnore->plAbort))
                return !rule.bNegated;
        }
    }
    return 0;
}

// Without memory for the rules an entry is kept.
int GIT_IsIgnored(GITIGNORE *pIgnore, const WCHAR *pchDir, size_t cchDir, const WCHAR *pszName, int bDir)
{
    try {
        return GIT_IsIgnoredPath(pIgnore, pchDir, cchDir, pszName, bDir);
    } catch (const std::exception &) {
        return 0;
    }
}
