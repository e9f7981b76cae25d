// What the player makes of one script line, read with the player's own tables and number
// reading, where that differs from what the line reads like: each finding with its column and
// the line's fix in the script's own syntax.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "verbs/check/reasons.h"

struct LineFinding {
  Reason reason;
  int32_t column;  // 1-based
  std::vector<std::string> args;
};

// A picture line (trimmed, not starting with '-'): a leading blank and its placement options.
std::vector<LineFinding> PictureLineFindings(const std::string& line);
// A dash line (trimmed, starting with '-'), by what the dash table says the checker reads of
// its command. The hotspot command's files are the show checker's.
std::vector<LineFinding> DashLineFindings(const std::string& line);
// The timer count in milliseconds that a number of tenths of a second gives, capped as the
// player caps it, through the 16-bit count.
uint16_t TimerMilliseconds(int16_t tenths);
