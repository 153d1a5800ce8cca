// The listing options in section "CheckStatus" of the settings file, and the
// options beyond them in section "Extra".
#pragma once

#include "engine/list_options.h"

// The nine keys into *pOptions; a missing key keeps the field's value.
void OPTIONS_Load(LISTOPTIONS *pOptions);
// The nine fields into the file.
void OPTIONS_Save(const LISTOPTIONS *pOptions);

// The keys of "Extra" into *pExtra: a missing key keeps the field's value, a
// value out of its range or not a number reads as the field's default.
void OPTIONS_LoadExtra(LISTEXTRA *pExtra);
// Format always; the other keys while they differ from their defaults, and
// removed otherwise.
void OPTIONS_SaveExtra(const LISTEXTRA *pExtra);
