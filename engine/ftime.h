// Entry dates in local time, and their text forms.
#pragma once
#include <windows.h>
#include <string>

// UTC file time to local calendar fields, with the time-zone offset in force
// now. 1 when filled; 0 for a null argument or a time that cannot be
// converted, the record then left untouched.
int TIME_FileTimeToLocalSystemTime(const FILETIME *pftUtc, SYSTEMTIME *pst);

// Appends "YYYY/MM/DD hh:mm:ss", or with iDateFormat LIST_DATE_ISO
// "YYYY-MM-DD hh:mm:ss".
void TIME_AppendDate(std::string &s, const SYSTEMTIME *pst, int iDateFormat);
