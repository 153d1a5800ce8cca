// The path history in section "PathList" of the settings file: a list of
// paths, the most recent first. Values only; the main dialog shows them.
#pragma once
#include <string>
#include <vector>

#define PATHLIST_MAX 9

// The entries below Num, in file order. An empty path marks an entry that is
// missing, empty or not readable as a path; a marked entry beyond the first
// PATHLIST_MAX keys ends the list.
std::vector<std::wstring> PATHLIST_Load(void);
// Clears the first PATHLIST_MAX keys, then writes Num and every path.
void PATHLIST_Save(const std::vector<std::wstring> &awsPath);
