#include "engine/formats.h"
#include "engine/list_ids.h"
#include "engine/writer_csv.h"
#include "engine/writer_html.h"
#include "engine/writer_json.h"
#include "engine/writer_md.h"
#include "engine/writer_snapshot.h"
#include "engine/writer_text.h"

// A writer's walk: its state of type T, opened by pfnOpen, nesting as its row says.
template <typename T, LISTWRITER (*pfnOpen)(T *, LISTOUTPUT *, const LISTSETUP *)>
static int LIST_WriteWith(const LISTFORMAT *pFormat, LISTRUN *pRun, LISTOUTPUT *pOut, const LISTSETUP *pSetup,
                          const LISTTARGET *pTarget, LONGLONG *pllCount)
{
    T state;
    LISTWRITER writer = pfnOpen(&state, pOut, pSetup);
    writer.bNested = pFormat->bNested;
    return LIST_Write(pRun, &writer, pTarget, pllCount);
}

const LISTFORMAT LIST_Formats[] = {
    { .iId = LIST_FORMAT_TEXT_CP932, .pszName = "text", .pszEncoding = "cp932", .pszEnding = L".txt",
      .uLabel = IDS_FORMAT_CP932, .uFilter = IDS_FILTER_TEXT, .pszMoreEndings = L"", .bUtf8 = 0, .bNested = 0,
      .pfnWrite = LIST_WriteWith<TEXTWRITER, TXT_OpenWriter>,
      .Compare = CMPOUT_WriteText },
    { .iId = LIST_FORMAT_TEXT_UTF8, .pszName = "text", .pszEncoding = "utf-8", .pszEnding = L".txt",
      .uLabel = IDS_FORMAT_UTF8, .uFilter = IDS_FILTER_TEXT, .pszMoreEndings = L"", .bUtf8 = 1, .bNested = 0,
      .pfnWrite = LIST_WriteWith<TEXTWRITER, TXT_OpenWriter>,
      .Compare = CMPOUT_WriteText },
    { .iId = LIST_FORMAT_MARKDOWN, .pszName = "markdown", .pszEncoding = NULL, .pszEnding = L".md",
      .uLabel = IDS_FORMAT_MARKDOWN, .uFilter = IDS_FILTER_MARKDOWN, .pszMoreEndings = L"", .bUtf8 = 1,
      .bNested = 1, .pfnWrite = LIST_WriteWith<MDWRITER, MD_OpenWriter>,
      .Compare = CMPOUT_WriteMarkdown },
    { .iId = LIST_FORMAT_HTML, .pszName = "html", .pszEncoding = NULL, .pszEnding = L".html",
      .uLabel = IDS_FORMAT_HTML, .uFilter = IDS_FILTER_HTML, .pszMoreEndings = L";*.htm", .bUtf8 = 1,
      .bNested = 1, .pfnWrite = LIST_WriteWith<HTMLWRITER, HTML_OpenWriter>,
      .Compare = CMPOUT_WriteHtml },
    { .iId = LIST_FORMAT_JSON, .pszName = "json", .pszEncoding = NULL, .pszEnding = L".json",
      .uLabel = IDS_FORMAT_JSON, .uFilter = IDS_FILTER_JSON, .pszMoreEndings = L"", .bUtf8 = 1, .bNested = 1,
      .pfnWrite = LIST_WriteWith<JSONWRITER, JSON_OpenWriter>,
      .Compare = CMPOUT_WriteJson },
    { .iId = LIST_FORMAT_CSV, .pszName = "csv", .pszEncoding = NULL, .pszEnding = L".csv",
      .uLabel = IDS_FORMAT_CSV, .uFilter = IDS_FILTER_CSV, .pszMoreEndings = L"", .bUtf8 = 1, .bNested = 1,
      .pfnWrite = LIST_WriteWith<CSVWRITER, CSV_OpenWriter>,
      .Compare = CMPOUT_WriteCsv },
    // The differences of a page's run are the HTML form's page.
    { .iId = LIST_FORMAT_SNAPSHOT, .pszName = "snapshot", .pszEncoding = NULL, .pszEnding = L".html",
      .uLabel = IDS_FORMAT_SNAPSHOT, .uFilter = IDS_FILTER_SNAPSHOT, .pszMoreEndings = L";*.htm", .bUtf8 = 1,
      .bNested = 1, .pfnWrite = LIST_WriteWith<SNAPWRITER, SNAP_OpenWriter>,
      .Compare = CMPOUT_WriteHtml },
};
const int LIST_FormatCount = (int)(sizeof(LIST_Formats) / sizeof(LIST_Formats[0]));
static_assert(sizeof(LIST_Formats) / sizeof(LIST_Formats[0]) == LIST_FORMAT_COUNT, "one row per format, in id order");

const LISTFORMAT *LIST_Format(int iFormat)
{
    return iFormat >= 0 && iFormat < LIST_FormatCount ? &LIST_Formats[iFormat] : &LIST_Formats[0];
}
