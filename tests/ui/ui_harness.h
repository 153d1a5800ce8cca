// What the interface tests share beyond the common test support: the program
// run on this thread with a driver thread that operates it as a user would, a
// barrier for posted messages, and a switch that makes one imported system
// function fail.
#pragma once
#include <windows.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "test_support.h"

// ---- running the program ----
// Runs pfnUi on this thread, the interface thread, while pfnDriver runs on a
// second thread; returns pfnUi's result. Whatever the driver leaves open is closed.
int HARNESS_RunOnUiThread(const std::function<int()> &pfnUi, const std::function<void()> &pfnDriver);
// The same with wWinMain and the command-line text, from the state of a fresh process.
int HARNESS_RunProgram(const std::wstring &wsCmdLine, const std::function<void()> &pfnDriver);
int HARNESS_RunProgram(const char *pszCmdLine, const std::function<void()> &pfnDriver);
// The driver's first step: the main dialog exists and its posted set-up ran.
bool HARNESS_WaitForMainDialog();
DWORD HARNESS_UiThreadId();

// How long a wait gives a state before it fails: only a state that never
// comes takes that long, and a busy machine may be slow to bring one that does.
const DWORD HARNESS_DEADLINE_MS = 60000;

// Returns once every message posted to the interface thread so far has been
// handled. Pass 2 when handling them posts further messages.
void HARNESS_Flush(int iRounds = 1);
bool HARNESS_WaitUntil(const std::function<bool()> &pfn, DWORD dwMs = HARNESS_DEADLINE_MS);

// ---- operating windows ----
std::string HARNESS_Text(HWND hWnd);
std::string HARNESS_ItemText(HWND hDlg, int iId);
std::wstring HARNESS_TextW(HWND hWnd);
std::wstring HARNESS_ItemTextW(HWND hDlg, int iId);
// The items of a combo box's list, top first.
std::vector<std::wstring> HARNESS_ComboItems(HWND hCombo);
bool HARNESS_IsChecked(HWND hDlg, int iId);
// Every window of the interface thread that received the focus since the last
// HARNESS_ForgetFocus, in order. The focus itself is no fixed point: other
// programs on the display take it from time to time.
std::vector<HWND> HARNESS_FocusTargets();
void HARNESS_ForgetFocus();
void HARNESS_PostKey(HWND hWnd, UINT vk);   // key down and up as the keyboard posts them
void HARNESS_PostAltF4(HWND hWnd);
// Alt and a letter key ('A' to 'Z'), as the keyboard posts them: the system
// key goes through the loop's translation to the dialog manager.
void HARNESS_PostAltKey(HWND hWnd, UINT vk);
// The window that received the focus last since HARNESS_ForgetFocus; null
// when none did.
HWND HARNESS_LastFocus();
void HARNESS_ClickLater(HWND hDlg, int iId);   // posted: for buttons that open a modal window
// A visible, enabled dialog of the interface thread other than hExcept.
HWND HARNESS_FindModal(HWND hExcept);
// Waits for such a window and lets what its opening posted be handled; null
// when none came.
HWND HARNESS_WaitForModal(HWND hExcept);
// Answers a modal window with a button's command and waits until it is gone.
void HARNESS_AnswerModal(HWND hModal, int iButton);
// Presses Execute on the main dialog and waits until the run's progress
// dialog has come and gone.
void HARNESS_RunListing();
// Types a path, full or taken in the folder shown, into the folder
// chooser's name field and confirms it, as a user does; waits until the
// chooser is gone.
void HARNESS_TypeFolder(HWND hChooser, const std::wstring &wsTyped);
// A drop as the file manager makes it: CP932 names, or UTF-16 names.
HDROP HARNESS_MakeDrop(const std::vector<std::string> &astrFiles);
HDROP HARNESS_MakeDropW(const std::vector<std::wstring> &awsFiles);

// ---- checks of a dialog as it is shown ----
// What keeps the Alt letters of a dialog from working: two shown controls
// marking one letter, or a labelled control (a check box, a radio or push
// button with a word on it, a label before a field) marking none; each fault
// a line naming the control. Empty when there is none. The letter a text
// marks is the character after a lone "&", in upper case.
std::vector<std::wstring> HARNESS_AltLetterFaults(HWND hDlg);
wchar_t HARNESS_AltLetter(const std::wstring &wsText);
// The window's place in hDlg's client coordinates.
RECT HARNESS_RectIn(HWND hDlg, HWND hItem);

// ---- failing a system function ----
// Points this program's import of one function elsewhere until destroyed.
class ImportPatch {
public:
    ImportPatch(void **ppSlot, void *pfnReplacement);
    ~ImportPatch();
private:
    void **ppSlot;
    void  *pfnOriginal;
};
std::unique_ptr<ImportPatch> HARNESS_FailSetTimer();
std::unique_ptr<ImportPatch> HARNESS_FailCreateThread();
std::unique_ptr<ImportPatch> HARNESS_FailDialogBoxParam();   // -1: the dialog cannot be made
