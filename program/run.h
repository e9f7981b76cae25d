// Sets up the drives, the host and the backend from the options, plays, writes the outputs.
#pragma once
#include <string>

#include "program/options.h"

// Returns the process exit status: the player's exit value, or 2 when an output could not
// be written or the program path cannot be given to the player.
int RunPlayer(const Options& options);

// The show's name in the window title: the name of the script, folder or archive played, of the
// first picture of a slideshow ("and N more"), or of the folder holding the drives ("" when
// there is none).
std::string ShowName(const Options& options);

// The frontend a run plays on, by name: the one the options name, or else the headless one
// with --headless and the desktop's without.
std::string FrontendNameFor(const Options& options);
