// The player's own state: as the host's idle skip compares it from one cycle to the next, and
// as a fresh process starts with it.
#pragma once

// Turns the host's waiting-that-costs-nothing on (with the player's state as its probe) or off:
// every millisecond played, quiet stretches still found where they begin (for where a run ends).
void UseIdleSkip(bool on);
// Back to the player's state of a fresh process (its record, the frame store and its fields),
// for a program that plays more than once.
void ResetPlayerState();
