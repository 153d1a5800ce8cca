// The listing options in section "CheckStatus" of the settings file.
#pragma once

void OPTIONS_Load(void);   // the nine keys into ListOptions
void OPTIONS_Save(void);   // the nine fields into the file
