// Sets up the drives, the host and the backend from the options, plays, writes the outputs.
#pragma once
#include "frontend/options.h"

// Returns the process exit status: the player's exit value, or 2 when an output could not
// be written or the program path cannot be given to the player.
int RunPlayer(const Options& options);
