// Script stepping: one line of the open script per call.
#pragma once
#include <cstdint>

#include "platform/dos/stream.h"
#include "script/player_rules.h"


// Runs one line: 0 go on; -1 no stream; -2 a dash command could not be carried out;
// -3 a picture failed to load (repaint requested, two beeps).
int16_t RunScriptStep(DosFile* stream);
