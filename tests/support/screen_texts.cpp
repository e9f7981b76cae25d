/*
 * Checks a screen by drawing the expected texts on a blank one with DrawCp932Text and comparing
 * the two pixel by pixel. A stray mark therefore fails as surely as a missing letter.
 */
#include "tests/support/screen_texts.h"

#include "platform/host/font.h"
#include "platform/host/screen.h"

namespace {

constexpr int kBatteryLeft = 600;
constexpr int kBatteryLines = 20;

// Four pixels share a byte, the leftmost in the lowest bits: x = 5 is byte 1 of its line, shifted
// by 2.
int Pixel(const uint8_t* screen, int x, int y) { return (screen[y * kScreenStride + x / 4] >> (x % 4 * 2)) & 3; }

}  // namespace

ScreenText CentredText(int y, const std::string& bytes) {
  // Each byte is 8 pixels wide, so half the text is 4 pixels a byte: 10 bytes start at x = 280.
  return {320 - 4 * static_cast<int>(bytes.size()), y, bytes};
}

::testing::AssertionResult ShowsTexts(const std::vector<uint8_t>& screen, const std::vector<ScreenText>& texts) {
  if (screen.size() != static_cast<size_t>(kScreenBytes)) return ::testing::AssertionFailure() << "no screen";
  std::vector<uint8_t> expected(kScreenBytes, 0);
  for (const ScreenText& t : texts) {
    DrawCp932Text(expected.data(), t.x, t.y, t.bytes.data(), static_cast<int>(t.bytes.size()), 3, -1);
  }
  for (int y = 0; y < kScreenLines; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (x >= kBatteryLeft && y < kBatteryLines) continue;
      const int got = Pixel(screen.data(), x, y), want = Pixel(expected.data(), x, y);
      if (got == want) continue;
      std::string near = "outside every text";
      // Where texts overlap, the last one covering the pixel is named.
      for (const ScreenText& t : texts) {
        if (y >= t.y && y < t.y + kFontHeight && x >= t.x && x < t.x + 8 * static_cast<int>(t.bytes.size()))
          near = "in the text at " + std::to_string(t.x) + "," + std::to_string(t.y);
      }
      return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is " << got << ", expected " << want << " ("
                                           << near << ")";
    }
  }
  return ::testing::AssertionSuccess();
}
