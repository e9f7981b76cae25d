// What the converter writes, read back by the player's own loader: every kind of output holds
// exactly the converter's four-level picture, as much of it as the player keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "media/png_writer.h"
#include "platform/byte_order.h"
#include "tests/support/png_reader.h"
#include "tests/support/temp_tree.h"
#include "tests/tools/convert_fixture.h"
#include "tests/tools/picture_inputs.h"

namespace {

struct OutputCase {
  const char* name;
  std::vector<std::string> options;
  const char* file;
  int columnStep;  // the player converts whole groups of this many pixels
};

const OutputCase kOutputs[] = {
    {"1-bit BMP", {"--bits", "1"}, "OUT.BMP", 8},
    {"4-bit BMP", {}, "OUT.BMP", 4},
    {"8-bit BMP", {"--bits", "8"}, "OUT.BMP", 4},
    {"plain MGB", {}, "OUT.MGB", 4},
    {"coded MGB", {"--coded"}, "OUT.MGB", 4},
    {"PNG from a plain MGB", {}, "OUT.PNG", 4},
    {"PNG from a coded MGB", {"--coded"}, "OUT.PNG", 4},
    {"PNG from a 1-bit BMP", {"--via", "bmp", "--bits", "1"}, "OUT.PNG", 8},
    {"PNG from an 8-bit BMP", {"--via", "bmp", "--bits", "8"}, "OUT.PNG", 4},
};

class ConvertOutputTest : public ConvertTest {
 protected:
  // Converts `in` to the case's file and checks what the player holds after loading it (or,
  // for a preview, what the PNG shows) against the converter's own levels.
  void CheckRoundTrip(const std::string& in, const OutputCase& c, const std::vector<std::string>& extra) {
    SCOPED_TRACE(std::string(c.name) + " from " + in);
    std::vector<std::string> options = c.options;
    options.insert(options.end(), extra.begin(), extra.end());
    const GrayPicture want = Levels(Path(in), options, c.file);
    std::vector<std::string> args = options;
    args.push_back(Path(in));
    args.push_back(Path(c.file));
    ASSERT_EQ(Convert(args), 0);

    const int32_t keptWidth = std::min(want.width, 4096) / c.columnStep * c.columnStep;
    const int32_t capacity = 4 * (252 / ((std::min(want.width, 4096) - 1) / 1024 + 1));
    const int32_t keptHeight = std::min(want.height, capacity);
    if (std::string(c.file) == "OUT.PNG") {
      int width = 0, height = 0;
      std::vector<uint8_t> shown;
      ASSERT_TRUE(ReadGrayPng(Path(c.file), &width, &height, &shown));
      ASSERT_EQ(width, keptWidth);
      ASSERT_EQ(height, keptHeight);
      for (int y = 0; y < height; ++y) {
        ASSERT_TRUE(std::equal(shown.begin() + y * width, shown.begin() + (y + 1) * width,
                               want.levels.begin() + static_cast<ptrdiff_t>(y) * want.width))
            << "row " << y;
      }
      return;
    }
    const PlayerLoad load = LoadWithPlayer(tree_.root(), c.file);
    ASSERT_EQ(load.status, 0);
    EXPECT_EQ(load.width, std::min(want.width, 4096));
    ASSERT_EQ(load.height, keptHeight);
    const size_t bytes = static_cast<size_t>(keptWidth / 4);
    for (int32_t r = 0; r < load.height; ++r) {
      ASSERT_EQ(std::vector<uint8_t>(load.rows[r].begin(), load.rows[r].begin() + static_cast<ptrdiff_t>(bytes)),
                PackedPrefix(want, r, bytes))
          << "row " << r;
    }
  }
};

TEST_F(ConvertOutputTest, EveryKindOfFileHoldsTheConvertersLevels) {
  // An odd width, a picture of two column groups, and one taller than the frame store.
  const struct {
    const char* name;
    int width, height;
  } inputs[] = {{"odd.png", 203, 77}, {"wide.png", 1100, 30}, {"tall.png", 300, 1100}, {"huge.png", 4500, 260}};
  for (const auto& in : inputs) Write(in.name, PngFile(PhotoLike(in.width, in.height, 5)));
  for (const OutputCase& c : kOutputs) {
    for (const auto& in : inputs) CheckRoundTrip(in.name, c, {});
  }
}

TEST_F(ConvertOutputTest, EveryDitherAndToneSurvivesTheRoundTrip) {
  Write("in.png", PngFile(PhotoLike(161, 53, 9)));
  const std::vector<std::vector<std::string>> settings = {
      {"--dither", "ordered"}, {"--dither", "none"}, {"--gamma", "1.8", "--contrast", "1.3"},
      {"--levels", "30,220", "--fit", "100x100"}};
  for (const OutputCase& c : kOutputs) {
    for (const auto& s : settings) CheckRoundTrip("in.png", c, s);
  }
}

TEST_F(ConvertOutputTest, BmpFilesHaveTheHeaderAndPaletteThePlayerReadsRight) {
  Write("in.png", PngFile(PhotoLike(50, 20, 3)));
  for (int bits : {1, 4, 8}) {
    SCOPED_TRACE(bits);
    ASSERT_EQ(Convert({"--bits", std::to_string(bits), Path("in.png"), Path("OUT.BMP")}), 0);
    const std::vector<uint8_t> file = ReadHostFile(Path("OUT.BMP"));
    ASSERT_GE(file.size(), 54u);
    EXPECT_EQ(ReadLe32(&file[14]), 40u);                   // the 40-byte header
    EXPECT_EQ(static_cast<int32_t>(ReadLe32(&file[22])), 20);  // bottom row first
    EXPECT_EQ(ReadLe16(&file[28]), bits);
    EXPECT_EQ(ReadLe32(&file[30]), 0u);                    // no compression
    const std::vector<uint32_t> grays = bits == 1 ? std::vector<uint32_t>{0xFFFFFF, 0x000000}
                                                  : std::vector<uint32_t>{0xFFFFFF, 0xAAAAAA, 0x555555, 0x000000};
    const uint32_t entries = ReadLe32(&file[46]) == 0 ? 1u << bits : ReadLe32(&file[46]);
    ASSERT_EQ(entries, grays.size());
    for (size_t i = 0; i < grays.size(); ++i) EXPECT_EQ(ReadLe32(&file[54 + 4 * i]), grays[i]) << "entry " << i;
    EXPECT_EQ(ReadLe32(&file[10]), 54 + 4 * grays.size());  // the rows follow the palette
  }
}

TEST_F(ConvertOutputTest, CodedMgbRowsAreNeverLongerThanPlainOnes) {
  // Random levels code worse than plain, flat areas better; no record is longer than its plain
  // row would be.
  GrayPicture levels = LevelPattern(333, 40);
  for (size_t i = 0; i < levels.levels.size() / 2; ++i) levels.levels[i] = 0;
  Write("in.png", PngFile(LevelColours(levels)));
  ASSERT_EQ(Convert({"--coded", Path("in.png"), Path("OUT.MGB")}), 0);
  const std::vector<uint8_t> file = ReadHostFile(Path("OUT.MGB"));
  ASSERT_EQ(file[0], 1);
  const size_t rowBytes = (333 + 3) / 4;
  size_t at = 12, coded = 0, plain = 0;
  for (int r = 0; r < 40; ++r) {
    ASSERT_LE(at + 2, file.size());
    const size_t count = ReadLe16(&file[at]);
    EXPECT_LT(count, rowBytes) << "row record " << r;
    (count == 0 ? plain : coded) += 1;
    at += 2 + (count == 0 ? rowBytes : count);
  }
  EXPECT_EQ(at, file.size());
  EXPECT_GT(coded, 0u);
  EXPECT_GT(plain, 0u);
}

}  // namespace
