// One play of the player on a backend, as every frontend starts it: the backend in a fresh
// host that keeps no call log, the idle skip on, the player's entry with the program's path.
#pragma once
#include <cstdint>
#include <string>

#include "platform/backend.h"

// A fresh player, and the backend installed in a fresh host (no call log kept) with the idle
// skip on, unless `idleSkip` is false.
void BeginPlay(Backend* backend, bool idleSkip = true);
// Plays the player from its entry with the program's DOS path (CP932) as its only argument;
// returns its exit value.
int16_t PlayProgram(const std::string& program);
// Takes the idle skip and the backend out of the host.
void EndPlay();
