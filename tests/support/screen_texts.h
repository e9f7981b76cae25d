// The title screen as texts at their places, compared with screen memory pixel by pixel.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

struct ScreenText {
  int x, y;
  std::string bytes;  // CP932
};

// A text centred the way the title screen centres its lines.
ScreenText CentredText(int y, const std::string& bytes);

// Success when the visible screen is white with exactly these texts drawn in black, leaving
// out the battery indicator's corner (x from 600, the top 20 lines); names the first pixel
// that differs and the text it belongs to.
::testing::AssertionResult ShowsTexts(const std::vector<uint8_t>& screen, const std::vector<ScreenText>& texts);
