// The main dialog's comparison: 実行 with a stored JSON listing chosen lists
// the path again with the stored listing's own columns, options and filters
// (under the progress dialog), compares the two and writes the differences,
// not the listing, in the dialog's format to its output, presented as a
// listing is. A listing of another root is compared only when the user says
// so; a stored listing that cannot be read is refused with where reading
// stopped. Afterwards the new listing may be kept beside the stored one.
#pragma once
#include <windows.h>
#include <string>
#include "engine/list.h"

// The name the new listing is kept under: the stored listing's, with the
// day it was made, "NAME-YYYY-MM-DD.json", in the stored listing's folder.
std::wstring CMPRUN_KeptName(const std::wstring &sStored, const SYSTEMTIME *pstToday);

// Compares the stored listing sStored with a new listing of pRun->sPath
// (the stored root when empty); pRun gives the output, its format and form,
// the base folder and the threads. An output that is the stored listing is
// refused, with sInstead offered in its place. *psOutput is the output
// taken, empty when none was. 1 when the differences were written and
// presented; *psRoot is then the path listed.
int CMPRUN_Execute(HWND hOwner, const std::wstring &sStored, const LISTRUN *pRun, const std::wstring &sInstead,
                   std::wstring *psOutput, std::wstring *psRoot);
