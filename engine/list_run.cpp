#include "engine/list.h"
#include "engine/file.h"
#include <string>
#include "engine/sys.h"
#include "engine/walker.h"
#include <stdio.h>

LISTOPTIONS ListOptions = {
    0,                  // FileListMode
    1,                  // FileView
    1,                  // DirView
    0,                  // FileInfo
    0,                  // DirInfo
    0,                  // VerInfo
    1,                  // Sort
    0,                  // FileSize
    0,                  // PatternOn
    "*.c;*.cpp;*.h",    // PatternString
    0,                  // ArchiveMask
};
char          szTargetPath[260];
char          szOutputPath[260];
volatile LONG bAbort;
HWND          hProgressDlg;

static const char szMsgNoPath[] =
    "ディレクトリパスが指定されていません。\nエクスプローラから指定ディレクトリをドラッグ＆ドロップしてください。";
static const char szMsgOpenFailed[]  = "ファイルの書き込みオープンに失敗\n\"%s\"";
static const char szMsgWriteFailed[] = "ファイルの書き込みに失敗\n\"%s\"";
static const char szMsgNotShown[] =
    "出力結果を表示できません。 - \"%s\"\nデフォルトテキストエディタの起動に失敗しました。";

static const size_t LIST_OUTPUT_BUFFER = 256 * 1024;

static void LIST_ShowMessage(HWND hOwner, const char *pszFormat, const char *pszArg, UINT uIcon)
{
    char szMsg[1024];
    wsprintfA(szMsg, pszFormat, pszArg);
    SYS_MessageBox(hOwner, szMsg, "KESRAN", MB_OK | uIcon);
}

// The walk into the open stream; 1 when everything reached the file.
static int LIST_WriteFile(FILE *fp, const char *pszPath, const char *pszRootPath)
{
    setvbuf(fp, NULL, _IOFBF, LIST_OUTPUT_BUFFER);
    LIST_WriteResolved(fp, pszPath, pszRootPath, &ListOptions);
    int bWritten = !ferror(fp);
    if (fclose(fp) != 0)
        bWritten = 0;
    return bWritten;
}

int LIST_Run(HWND hOwner, const char *pszPath, const char *pszOutput)
{
    if (lstrlenA(pszPath) == 0) {
        SYS_MessageBox(hOwner, szMsgNoPath, "KESRAN", MB_OK | MB_ICONWARNING);
        return 0;
    }
    // Resolved before the path becomes the current directory, so that a
    // relative path is not taken relative to itself.
    std::string sRoot = FILE_FullPathName(pszPath);
    SetCurrentDirectoryA(pszPath);
    InterlockedExchange(&bAbort, 0);
    FILE *fp = fopen(pszOutput, "w");
    if (!fp) {
        LIST_ShowMessage(hOwner, szMsgOpenFailed, pszOutput, MB_ICONERROR);
        return 0;
    }
    if (!LIST_WriteFile(fp, pszPath, sRoot.c_str())) {
        LIST_ShowMessage(hOwner, szMsgWriteFailed, pszOutput, MB_ICONERROR);
        return 0;
    }
    if (bAbort)
        return 0;
    if (FILE_ShellOpen(pszOutput))
        return 1;
    LIST_ShowMessage(hOwner, szMsgNotShown, pszPath, MB_ICONERROR);
    return 0;
}
