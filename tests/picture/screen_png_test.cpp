// Screen PNGs read back by the PNG library give every pixel's gray: for screens of runs of
// every length, rows equal in part or whole to the row above, stripes and noise, by each
// encoding.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "media/png_writer.h"
#include "tests/picture/picture_fixture.h"
#include "tests/support/png_reader.h"
#include "tests/support/temp_tree.h"

namespace {

// A screen of rows made in different ways: a copy of the row above, a copy with a few bytes
// changed, runs of one byte of every length from 1 to the whole row, stripes, and noise.
std::vector<uint8_t> MixedScreen(uint32_t seed) {
  std::vector<uint8_t> screen(kScreenBytes);
  const std::vector<uint8_t> noise = NoiseBytes(kScreenBytes * 2, seed);
  size_t pick = 0;
  auto next = [&] { return noise[pick++ % noise.size()]; };
  for (int y = 0; y < kScreenLines; ++y) {
    uint8_t* line = &screen[y * kScreenStride];
    const uint8_t* above = y > 0 ? line - kScreenStride : nullptr;
    const int mode = (next() + static_cast<int>(seed)) % 6;
    int x = 0;
    while (x < kScreenVisibleBytes) {
      if (above != nullptr && (mode == 0 || mode == 1)) {
        line[x] = mode == 1 && next() < 20 ? next() : above[x];
        ++x;
      } else if (mode == 2) {
        // Runs growing along the screen, so that some run of every length up to the row is met.
        const int run = 1 + (y * 7 + x) % (kScreenVisibleBytes - x);
        const uint8_t value = next();
        for (int i = 0; i < run; ++i) line[x++] = value;
      } else if (mode == 3) {
        line[x] = (x / (1 + y % 5)) % 2 == 0 ? 0x1B : 0xE4;
        ++x;
      } else {
        line[x++] = next();
      }
    }
  }
  return screen;
}

std::vector<uint8_t> Filled(uint8_t level) { return std::vector<uint8_t>(kScreenBytes, static_cast<uint8_t>(level * 0x55)); }

// Runs of exactly `run` bytes of alternating values across each row.
std::vector<uint8_t> Runs(int run) {
  std::vector<uint8_t> screen(kScreenBytes);
  for (int y = 0; y < kScreenLines; ++y) {
    for (int x = 0; x < kScreenVisibleBytes; ++x) screen[y * kScreenStride + x] = (x / run + y / 3) % 2 == 0 ? 0x00 : 0xB4;
  }
  return screen;
}

// Whether the PNG file at `path` holds the screen's grays, pixel for pixel.
::testing::AssertionResult ReadsBackAs(const std::string& path, const std::vector<uint8_t>& screen) {
  std::vector<uint8_t> levels;
  if (!ReadScreenPng(path, &levels)) return ::testing::AssertionFailure() << "not a screen PNG";
  for (int y = 0; y < kScreenLines; ++y) {
    for (int x = 0; x < kScreenVisibleWidth; ++x) {
      if (levels[y * kScreenVisibleWidth + x] != ScreenLevel(screen.data(), x, y)) {
        return ::testing::AssertionFailure() << "pixel " << x << "," << y;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(ScreenPngTest, EveryEncodingReadsBackAsTheScreen) {
  std::vector<std::vector<uint8_t>> screens;
  for (uint8_t level = 0; level < 4; ++level) screens.push_back(Filled(level));
  // Runs of 4 to 640 pixels, with the lengths at which a run is cut into pieces.
  for (int run : {1, 2, 3, 63, 64, 65, 66, 100, 129, 130, 159, 160}) screens.push_back(Runs(run));
  for (uint32_t seed = 1; seed <= 24; ++seed) screens.push_back(MixedScreen(seed));
  screens.push_back(NoiseBytes(kScreenBytes, 99));

  TempTree out;
  const PngEncoding encodings[] = {PngEncoding::kLibraryFastest, PngEncoding::kLibraryDefault};
  for (size_t s = 0; s < screens.size(); ++s) {
    for (PngEncoding encoding : encodings) {
      SCOPED_TRACE(::testing::Message() << "screen " << s << ", encoding " << static_cast<int>(encoding));
      std::vector<uint8_t> png;
      ASSERT_TRUE(EncodeScreenPng(screens[s].data(), encoding, &png));
      out.Write("s.png", png);
      ASSERT_TRUE(ReadsBackAs(out.Path("s.png"), screens[s]));
    }
  }
  // The files written for --screenshot and --frames.
  for (const std::vector<uint8_t>& screen : {screens[0], screens.back()}) {
    ASSERT_TRUE(WriteScreenPng(out.Path("w.png"), screen.data()));
    EXPECT_TRUE(ReadsBackAs(out.Path("w.png"), screen));
  }
  EXPECT_FALSE(WriteScreenPng(out.Path("none/w.png"), screens.back().data()));
}

}  // namespace
