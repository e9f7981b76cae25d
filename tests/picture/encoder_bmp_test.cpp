// BMP files written by a real encoder (ImageMagick's convert, run by the test), checked
// against the gray levels of the pixels they were made from.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/picture/picture_fixture.h"

namespace {

constexpr const char* kConvert = "/usr/bin/convert";

using EncoderBmpTest = PictureFixture;

struct Colour { uint8_t red, green, blue; };

// A picture drawn from `colours`: bands and a checker pattern, so every colour appears.
std::vector<Colour> Draw(int width, int height, const std::vector<Colour>& colours) {
  std::vector<Colour> pixels(static_cast<size_t>(width) * height);
  // The column moves to the next colour every 3 pixels, each row starts 5 colours further on, and
  // the last term adds 1 on alternate pixels. With 10 colours, x = 4 and y = 1 give 1 + 5 + 1,
  // colour 7.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      pixels[static_cast<size_t>(y) * width + x] = colours[(x / 3 + y * 5 + ((x ^ y) & 1)) % colours.size()];
  return pixels;
}

std::string Ppm(int width, int height, const std::vector<Colour>& pixels) {
  std::ostringstream out;
  out << "P6\n" << width << " " << height << "\n255\n";
  // A uint8_t goes into the stream as a character, so each pixel becomes three raw bytes, as the
  // binary P6 form needs.
  for (const Colour& c : pixels) out << c.red << c.green << c.blue;
  return out.str();
}

TEST_F(EncoderBmpTest, ImageMagickFilesOfEveryDepth) {
  if (std::system((std::string("test -x ") + kConvert).c_str()) != 0) GTEST_SKIP() << "no " << kConvert;

  std::vector<Colour> many;  // 40 colours, including the gray boundaries
  for (int v : {0, 79, 80, 159, 160, 223, 224, 255}) many.push_back({uint8_t(v), uint8_t(v), uint8_t(v)});
  // The eight grays come first, so the ten colours taken below are those grays and two mixed ones.
  // Ten colours fit a 4-bit palette; 40 need 8 bits.
  for (int i = 0; many.size() < 40; ++i) {
    many.push_back({uint8_t(i * 53 + 7), uint8_t(i * 97 + 31), uint8_t(i * 29 + 200)});
  }
  const std::vector<Colour> ten(many.begin(), many.begin() + 10);
  const std::vector<Colour> two = {{0, 0, 0}, {255, 255, 255}};

  struct Case { const char* name; const char* type; const std::vector<Colour>* colours; int width, height; int bits; };
  const Case cases[] = {
      {"24 bits", "TrueColor", &many, 45, 7, 24},
      {"8 bits", "Palette", &many, 45, 7, 8},
      {"4 bits", "Palette", &ten, 37, 6, 4},
      {"1 bit", "Bilevel", &two, 53, 5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Colour> pixels = Draw(c.width, c.height, *c.colours);
    tree_.Write("in.ppm", Ppm(c.width, c.height, pixels));
    // Uncompressed rows: the player reads every BMP as uncompressed.
    const std::string command = std::string(kConvert) + " '" + tree_.Path("in.ppm") + "' -compress None -type " + c.type +
                                " 'BMP3:" + tree_.Path("A/P.BMP") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string file = tree_.Read("A/P.BMP");
    ASSERT_GE(file.size(), 54u);
    // Byte 28 holds the low byte of the bits per pixel. A file of another depth would exercise a
    // different conversion and make the count of converted pixels below wrong.
    ASSERT_EQ(static_cast<uint8_t>(file[28]), c.bits) << "the encoder chose another depth";

    // Pixels after the last whole step are not stored, so the old contents there are part of the
    // expected row. Without the refill, the 4-bit case (9 bytes a row) would find bytes 9 and 10
    // of the 8-bit case before it (11 bytes a row).
    for (uint8_t* band : bandPtr) std::memset(band, kOldBandByte, static_cast<size_t>(bandRows) * kGroupBytes);
    ASSERT_EQ(LoadNamed("P.BMP"), 0);
    EXPECT_EQ(pictureWidth, c.width);
    EXPECT_EQ(pictureHeight, c.height);
    // One-bit rows are converted 8 pixels at a time and the others 4 at a time: 53 gives 48, 45
    // gives 44, 37 gives 36.
    const int converted = c.bits == 1 ? c.width / 8 * 8 : c.width / 4 * 4;
    for (int16_t r = 0; r < c.height; ++r) {
      std::vector<uint8_t> levels(static_cast<size_t>(c.width));
      for (int x = 0; x < c.width; ++x) {
        const Colour& p = pixels[static_cast<size_t>(r) * c.width + x];
        // ExpectedGray takes blue first, the order of BMP pixels, while Colour holds red first.
        levels[x] = ExpectedGray(p.blue, p.green, p.red);
      }
      EXPECT_EQ(StoredRow(r), ExpectedRow(levels.data(), converted, 1)) << "row " << r;
    }
  }
}

}  // namespace
