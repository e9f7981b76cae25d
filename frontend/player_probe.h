// The player's own state as the host's idle skip compares it from one cycle to the next.
#pragma once

// Turns the host's waiting-that-costs-nothing on (with the player's state as its probe) or off.
void UseIdleSkip(bool on);
