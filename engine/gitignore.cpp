#include "engine/gitignore.h"
#include "engine/text.h"
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

typedef struct GITRULE {
    std::wstring sPattern;   // upper-cased, without "!", a leading "/" or a trailing "/"
    int          bNegated;   // "!": what matches is kept again
    int          bDirOnly;   // a trailing "/": directories only
    int          bAnchored;  // a "/" before the end: the path from the file's directory; else the name
    int          iForm;      // GIT_FORM_*: how it is matched
    std::wstring sLiteral;   // GIT_FORM_LITERAL: the whole subject; GIT_FORM_SUFFIX: its end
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
    std::wstring sRoot;
    std::mutex   Lock;
    std::unordered_map<std::wstring, std::shared_ptr<const GITRULES>> Sets;   // by directory (long path)
};

static void GIT_Upper(std::wstring &ws)
{
    if (!ws.empty())
        CharUpperBuffW(&ws[0], (DWORD)ws.size());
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
    GIT_Upper(ws);
    rule.sPattern = ws;
    const size_t iWild = ws.find_first_of(L"*?[\\");
    if (iWild == std::wstring::npos) {
        rule.iForm = GIT_FORM_LITERAL;
        rule.sLiteral = ws;
    } else if (!rule.bAnchored && iWild == 0 && ws.size() > 1 &&
               ws.find_first_of(L"*?[\\/", 1) == std::wstring::npos) {
        rule.iForm = GIT_FORM_SUFFIX;
        rule.sLiteral = ws.substr(1);
    }
    *pRule = rule;
    return 1;
}

static int GIT_MatchRule(const GITRULE &rule, const WCHAR *pszSubject, size_t cchSubject)
{
    if (rule.iForm == GIT_FORM_LITERAL)
        return cchSubject == rule.sLiteral.size() && wmemcmp(pszSubject, rule.sLiteral.data(), cchSubject) == 0;
    if (rule.iForm == GIT_FORM_SUFFIX) {
        size_t cch = rule.sLiteral.size();
        return cchSubject >= cch && wmemcmp(pszSubject + cchSubject - cch, rule.sLiteral.data(), cch) == 0;
    }
    return GIT_Match(rule.sPattern.c_str(), pszSubject);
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

// The rule set of sDir (ending in a backslash), made from its parent's and
// its own .gitignore at the first call; the lock is held.
static std::shared_ptr<const GITRULES> GIT_Rules(GITIGNORE *pIgnore, const std::wstring &sDir)
{
    auto it = pIgnore->Sets.find(sDir);
    if (it != pIgnore->Sets.end())
        return it->second;
    auto pRules = std::make_shared<GITRULES>();
    pRules->cchBase = sDir.size() - pIgnore->sRoot.size();
    if (sDir.size() > pIgnore->sRoot.size()) {
        size_t iSlash = sDir.rfind(L'\\', sDir.size() - 2);
        pRules->pParent = GIT_Rules(pIgnore, sDir.substr(0, iSlash + 1));
    } else {
        // Beneath the root's own rules: the repository's exclude file.
        auto pExclude = std::make_shared<GITRULES>();
        pExclude->cchBase = 0;
        GIT_ReadRules(sDir + L".git\\info\\exclude", &pExclude->aRule);
        pRules->pParent = pExclude;
    }
    GIT_ReadRules(sDir + L".gitignore", &pRules->aRule);
    pIgnore->Sets[sDir] = pRules;
    return pRules;
}

GITIGNORE *GIT_Open(const std::wstring &sOpenRoot)
{
    try {
        GITIGNORE *pIgnore = new GITIGNORE();
        pIgnore->sRoot = sOpenRoot;
        return pIgnore;
    } catch (const std::bad_alloc &) {
        return NULL;
    }
}

void GIT_Close(GITIGNORE *pIgnore)
{
    delete pIgnore;
}

// A class "[...]" at *ppszPattern (past its "["): whether ch is in it; the
// pattern moves past its "]". 0 and no move for a class without its end.
static int GIT_MatchClass(const WCHAR **ppszPattern, WCHAR ch, int *pbIn)
{
    const WCHAR *p = *ppszPattern;
    int bNegated = *p == L'!' || *p == L'^';
    if (bNegated)
        p++;
    int bIn = 0;
    for (int bFirst = 1; *p && (bFirst || *p != L']'); bFirst = 0) {
        WCHAR chLow = *p == L'\\' && p[1] ? *++p : *p;
        p++;
        WCHAR chHigh = chLow;
        if (*p == L'-' && p[1] && p[1] != L']') {
            p++;
            chHigh = *p == L'\\' && p[1] ? *++p : *p;
            p++;
        }
        if (ch >= chLow && ch <= chHigh)
            bIn = 1;
    }
    if (*p != L']')
        return 0;
    *ppszPattern = p + 1;
    *pbIn = bIn != bNegated;
    return 1;
}

int GIT_Match(const WCHAR *pszPattern, const WCHAR *pszPath)
{
    const WCHAR *p = pszPattern, *t = pszPath;
    while (*p) {
        if (*p == L'*') {
            int bDouble = p[1] == L'*' && (p == pszPattern || p[-1] == L'/') && (p[2] == L'/' || p[2] == 0);
            if (bDouble && p[2] == 0)
                return 1;
            if (bDouble) {
                // "**/": no part or any parts.
                for (const WCHAR *s = t;;) {
                    if (GIT_Match(p + 3, s))
                        return 1;
                    while (*s && *s != L'/')
                        s++;
                    if (!*s)
                        return 0;
                    s++;
                }
            }
            while (*p == L'*')
                p++;
            for (const WCHAR *s = t;; s++) {
                if (GIT_Match(p, s))
                    return 1;
                if (!*s || *s == L'/')
                    return 0;
            }
        }
        if (!*t)
            return 0;
        if (*p == L'?') {
            if (*t == L'/')
                return 0;
            p++;
        } else if (*p == L'[') {
            const WCHAR *pClass = p + 1;
            int bIn;
            if (*t != L'/' && GIT_MatchClass(&pClass, *t, &bIn)) {
                if (!bIn)
                    return 0;
                p = pClass;
            } else {
                if (*t != L'[')
                    return 0;
                p++;
            }
        } else {
            if (*p == L'\\' && p[1])
                p++;
            if (*p != *t)
                return 0;
            p++;
        }
        t++;
    }
    return *t == 0;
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
            if (GIT_MatchRule(rule, pszSubject, sPath.size() - (size_t)(pszSubject - sPath.c_str())))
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
