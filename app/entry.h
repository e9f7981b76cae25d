// The program's entry: start-up, the host's message loop, and shutdown.
#pragma once
#include <cstdint>

// Only argv[0], the program's own DOS path, is used. Returns the exit value.
int16_t PlayerMain(int argc, char** argv);
