// The host's own screen, shown while the player has handed control over (Escape, Home).
#pragma once
#include <cstdint>

// Saves screen memory, shows the host screen, dispatches messages to the window meanwhile,
// and returns nonzero on the next key press (which the window never sees), with screen
// memory restored. A close or quit meanwhile ends it too and stays pending for the loop.
int16_t HostRunOwnScreen();
