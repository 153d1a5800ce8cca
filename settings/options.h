// The listing options in section "CheckStatus" of the settings file.
#pragma once

#include "engine/options.h"

// The nine keys into *pOptions; a missing key keeps the field's value.
void OPTIONS_Load(LISTOPTIONS *pOptions);
// The nine fields into the file.
void OPTIONS_Save(const LISTOPTIONS *pOptions);
