// "-h": run the first line of the script of the hotspot nearest the view's centre.
#pragma once
#include <cstdint>

// Jumps nest (a chosen script may start with "-h" itself) at most this deep.
constexpr int16_t kHotspotDepthLimit = 8;

// 0 when the command ran (a point chosen or not), -2 when a name is missing, a file fails to
// open, or the jumps nest too deep.
int16_t RunHotspotJump(const char* line, int16_t length);
