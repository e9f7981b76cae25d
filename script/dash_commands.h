// Dash commands: script lines that start with '-'.
#pragma once
#include <cstdint>

// Runs the trimmed command line (its length given); the result is the step's result.
int16_t RunDashCommand(char* line, int16_t length);
