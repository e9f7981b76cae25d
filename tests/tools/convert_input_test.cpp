// What the converter reads: every input format gives the same gray levels, transparency is
// seen over white, and the grays between the levels are mixed as the dithering says.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "tests/tools/convert_fixture.h"
#include "tests/tools/picture_inputs.h"
#include "verbs/convert/luma.h"

namespace {

constexpr int kW = 61, kH = 37;  // odd sizes, so rows end in padding and half-filled bytes

struct InputCase {
  const char* name;  // also the file name
  std::vector<uint8_t> bytes;
  bool twoLevels;    // holds white and black only
  bool exact;        // holds the four grays exactly, so that error diffusion keeps them too
  bool wholeBytes = false;  // read by the player's loader, which keeps whole bytes of 4 pixels
};

GrayPicture FirstColumns(const GrayPicture& p, int width) {
  GrayPicture out{width, p.height, {}};
  for (int y = 0; y < p.height; ++y) {
    out.levels.insert(out.levels.end(), p.levels.begin() + y * p.width, p.levels.begin() + y * p.width + width);
  }
  return out;
}

std::vector<InputCase> AllInputs() {
  const GrayPicture four = LevelPattern(kW, kH), two = LevelPattern(kW, kH, true);
  const RgbaPicture c4 = LevelColours(four), c2 = LevelColours(two);
  using C = BmpCompression;
  std::vector<InputCase> cases = {
      {"rgba.png", PngFile(c4, 4), false, true},
      {"rgb.png", PngFile(c4, 3), false, true},
      {"gray.png", PngFile(c4, 1), false, true},
      {"grayalpha.png", PngFile(c4, 2), false, true},
      {"pic.gif", MagickFile(c4, "GIF"), false, true},
      {"pic.jpg", MagickFile(c4, "JPEG", 100), false, false},
      {"plain.tga", TgaFile(c4, false), false, true},
      {"rle.tga", TgaFile(c4, true), false, true},
      {"rgba.tga", TgaFile(c4, true, 4), false, true},
      {"p1.pbm", PnmFile(c2, 1), true, true},
      {"p2.pgm", PnmFile(c4, 2), false, true},
      {"p3.ppm", PnmFile(c4, 3), false, true},
      {"p4.pbm", PnmFile(c2, 4), true, true},
      {"p5.pgm", PnmFile(c4, 5), false, true},
      {"p6.ppm", PnmFile(c4, 6), false, true},
      {"p5-16.pgm", PnmFile(c4, 5, 65535), false, true},
      {"p6-16.ppm", PnmFile(c4, 6, 65535), false, true},
      {"1bit.bmp", BmpFile(c2, {40, 1}), true, true},
      {"4bit.bmp", BmpFile(c4, {40, 4}), false, true},
      {"8bit.bmp", BmpFile(c4, {40, 8}), false, true},
      {"16bit555.bmp", BmpFile(c4, {40, 16}), false, false},
      {"16bit565.bmp", BmpFile(c4, {40, 16, C::kBitfields}), false, false},
      {"24bit.bmp", BmpFile(c4, {40, 24}), false, true},
      {"32bit.bmp", BmpFile(c4, {40, 32}), false, true},
      {"32bitfields.bmp", BmpFile(c4, {40, 32, C::kBitfields}), false, true},
      {"32alpha-v5.bmp", BmpFile(c4, {124, 32, C::kBitfields}), false, true},
      {"rle8.bmp", BmpFile(c4, {40, 8, C::kRle8}), false, true},
      {"rle4.bmp", BmpFile(c4, {40, 4, C::kRle4}), false, true},
      {"topdown24.bmp", BmpFile(c4, {40, 24, C::kRgb, true}), false, true},
      {"topdown8.bmp", BmpFile(c4, {40, 8, C::kRgb, true}), false, true},
      {"os2-24.bmp", BmpFile(c4, {12, 24}), false, true},
      {"os2-8.bmp", BmpFile(c4, {12, 8}), false, true},
      {"os2-1.bmp", BmpFile(c2, {12, 1}), true, true},
      {"os2v2-8.bmp", BmpFile(c4, {64, 8}), false, true},
      {"os2v2short-24.bmp", BmpFile(c4, {16, 24}), false, true},
      {"v2-16.bmp", BmpFile(c4, {52, 16, C::kBitfields}), false, false},
      {"v3-32.bmp", BmpFile(c4, {56, 32, C::kBitfields}), false, true},
      {"v4-24.bmp", BmpFile(c4, {108, 24}), false, true},
      {"v5-8.bmp", BmpFile(c4, {124, 8}), false, true},
      {"plain.mgb", EncodeMgb(four, MgbRows::kPlain), false, true, true},
      {"coded.mgb", EncodeMgb(four, MgbRows::kCoded), false, true, true},
  };
  return cases;
}

class ConvertInputTest : public ConvertTest {};

TEST_F(ConvertInputTest, EveryFormatGivesTheLevelsItHolds) {
  const GrayPicture four = LevelPattern(kW, kH), two = LevelPattern(kW, kH, true);
  for (const InputCase& c : AllInputs()) {
    SCOPED_TRACE(c.name);
    Write(c.name, c.bytes);
    // The nearest level for every format; error diffusion too where the grays are exact.
    std::vector<std::vector<std::string>> dithers = {{"--dither", "none"}};
    if (c.exact) dithers.push_back({});
    for (const auto& dither : dithers) {
      const GrayPicture got = Levels(Path(c.name), dither);
      const GrayPicture want = FirstColumns(c.twoLevels ? two : four, c.wholeBytes ? kW / 4 * 4 : kW);
      ASSERT_EQ(got.width, want.width);
      ASSERT_EQ(got.height, kH);
      EXPECT_EQ(got.levels, want.levels) << (dither.empty() ? "diffusion" : "none");
    }
  }
}

TEST_F(ConvertInputTest, TransparencyIsSeenOverWhite) {
  // Black everywhere; the left half fully transparent, the right half opaque.
  RgbaPicture p{40, 8, {}};
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 40; ++x) p.rgba.insert(p.rgba.end(), {0, 0, 0, static_cast<uint8_t>(x < 20 ? 0 : 255)});
  }
  const std::vector<std::pair<const char*, std::vector<uint8_t>>> files = {
      {"a.png", PngFile(p, 4)},
      {"a.tga", TgaFile(p, false, 4)},
      {"a.gif", MagickFile(p, "GIF")},
      {"a.bmp", BmpFile(p, {124, 32, BmpCompression::kBitfields})},
  };
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    Write(name, bytes);
    const GrayPicture got = Levels(Path(name), {});
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 40; ++x) ASSERT_EQ(got.levels[y * 40 + x], x < 20 ? 0 : 3) << x << "," << y;
    }
  }
  // Half-transparent black is half the light of white: between the two middle levels.
  RgbaPicture half{64, 64, std::vector<uint8_t>(64 * 64 * 4, 0)};
  for (size_t i = 3; i < half.rgba.size(); i += 4) half.rgba[i] = 128;
  Write("half.png", PngFile(half, 4));
  const GrayPicture got = Levels(Path("half.png"), {});
  double light = 0;
  for (uint8_t level : got.levels) light += LevelLuma(level) / 65535.0;
  EXPECT_NEAR(light / got.levels.size(), 127.0 / 255, 0.01);
}

// A gradient from black (left) to white (right), 512 x 64.
RgbaPicture Gradient() {
  RgbaPicture p{512, 64, {}};
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 512; ++x) {
      const uint8_t g = static_cast<uint8_t>(x / 2);
      p.rgba.insert(p.rgba.end(), {g, g, g, 255});
    }
  }
  return p;
}

TEST_F(ConvertInputTest, DitheringMixesTheLevelsToTheGradientsLight) {
  const RgbaPicture gradient = Gradient();
  Write("gradient.png", PngFile(gradient, 3));
  for (const char* dither : {"diffusion", "ordered", "none"}) {
    for (const char* out : {"OUT.MGB", "OUT.BMP"}) {
      const bool twoLevels = std::string(out) == "OUT.BMP";
      SCOPED_TRACE(std::string(dither) + (twoLevels ? " in black and white" : " in four levels"));
      const GrayPicture got = Levels(Path("gradient.png"), {"--dither", dither, "--bits", "1"}, out);
      const std::set<uint8_t> used(got.levels.begin(), got.levels.end());
      const std::set<uint8_t> want = twoLevels ? std::set<uint8_t>{0, 3} : std::set<uint8_t>{0, 1, 2, 3};
      EXPECT_EQ(used, want);
      // Bands of 32 columns keep the light of the gradient there, but for the nearest level,
      // which only keeps the order.
      int lastLevel = 3;
      for (int band = 0; band < 16; ++band) {
        double want = 0, light = 0;
        for (int y = 0; y < 64; ++y) {
          for (int x = band * 32; x < band * 32 + 32; ++x) {
            want += SrgbToLinear(gradient.rgba[(y * 512 + x) * 4]) / 65535.0;
            light += LevelLuma(got.levels[y * 512 + x]) / 65535.0;
          }
        }
        if (std::string(dither) == "none") {
          EXPECT_LE(got.levels[band * 32], lastLevel);
          lastLevel = got.levels[band * 32];
        } else {
          EXPECT_NEAR(light / 2048, want / 2048, 0.02) << "band " << band;
        }
      }
    }
  }
}

TEST_F(ConvertInputTest, ErrorDiffusionShowsNoSeamsInTallPictures) {
  // Tall pictures are diffused in bands of rows side by side; every stripe of rows, those at
  // the bands' edges too, keeps the light of a flat gray.
  for (uint8_t gray : {40, 128, 200}) {
    RgbaPicture flat{300, 700, {}};
    for (int i = 0; i < 300 * 700; ++i) flat.rgba.insert(flat.rgba.end(), {gray, gray, gray, 255});
    Write("flat.png", PngFile(flat, 3));
    const GrayPicture got = Levels(Path("flat.png"), {});
    for (int stripe = 0; stripe < 696; stripe += 8) {
      double light = 0;
      for (int i = stripe * 300; i < (stripe + 8) * 300; ++i) light += LevelLuma(got.levels[i]) / 65535.0;
      ASSERT_NEAR(light / 2400, SrgbToLinear(gray) / 65535.0, 0.01) << "gray " << int(gray) << ", rows from " << stripe;
    }
  }
}

TEST_F(ConvertInputTest, ToneOptionsMoveTheGrays) {
  RgbaPicture mid{64, 16, {}};
  for (int i = 0; i < 64 * 16; ++i) mid.rgba.insert(mid.rgba.end(), {128, 128, 128, 255});
  Write("mid.png", PngFile(mid, 3));
  auto meanLight = [&](const std::vector<std::string>& options) {
    const GrayPicture got = Levels(Path("mid.png"), options);
    double light = 0;
    for (uint8_t level : got.levels) light += LevelLuma(level) / 65535.0;
    return light / got.levels.size();
  };
  const double plain = meanLight({});
  EXPECT_NEAR(plain, SrgbToLinear(128) / 65535.0, 0.01);
  EXPECT_GT(meanLight({"--gamma", "2"}), plain + 0.1);
  EXPECT_LT(meanLight({"--gamma", "0.5"}), plain - 0.1);
  EXPECT_DOUBLE_EQ(meanLight({"--levels", "0,128"}), 1.0);   // 128 is the new white
  EXPECT_DOUBLE_EQ(meanLight({"--levels", "128,255"}), 0.0);  // and here the new black
  EXPECT_NEAR(meanLight({"--contrast", "3"}), plain, 0.03);   // the middle gray stays
}

TEST_F(ConvertInputTest, SizeOptionsGiveTheSizesAsked) {
  const struct {
    int width, height;
    std::vector<std::string> options;
    int wantWidth, wantHeight;
  } cases[] = {
      {100, 60, {}, 100, 60},
      {1000, 1000, {"--fit", "640x240"}, 240, 240},
      {2000, 500, {"--fit", "640x240"}, 640, 160},
      {300, 100, {"--fit", "640x240"}, 640, 213},  // smaller pictures grow to fit
      {500, 400, {"--resize", "100x50"}, 100, 50},
      {640, 480, {"--width", "320"}, 320, 240},
      {640, 480, {"--width=1000"}, 1000, 750},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    Write("in.png", PngFile(PhotoLike(c.width, c.height, 2), 3));
    std::vector<std::string> args = c.options;
    args.push_back(Path("in.png"));
    args.push_back(Path("OUT.MGB"));
    ASSERT_EQ(Convert(args), 0);
    const PlayerLoad load = LoadWithPlayer(tree_.root(), "OUT.MGB");
    ASSERT_EQ(load.status, 0);
    EXPECT_EQ(load.width, c.wantWidth);
    EXPECT_EQ(load.height, c.wantHeight);
  }
}

TEST_F(ConvertInputTest, AFittedJpegLooksLikeTheSamePictureFittedFromPng) {
  // The JPEG is decoded at a reduced size before it is resampled; the result must still be
  // the picture: the same size and nearly the same light in every part.
  const RgbaPicture photo = PhotoLike(2400, 1600, 4);
  Write("photo.jpg", MagickFile(photo, "JPEG", 95));
  Write("photo.png", PngFile(photo, 3));
  const GrayPicture fromJpeg = Levels(Path("photo.jpg"), {"--fit", "640x240"});
  const GrayPicture fromPng = Levels(Path("photo.png"), {"--fit", "640x240"});
  ASSERT_EQ(fromJpeg.width, 360);
  ASSERT_EQ(fromJpeg.height, 240);
  ASSERT_EQ(fromPng.width, 360);
  for (int by = 0; by < 240; by += 40) {
    for (int bx = 0; bx < 360; bx += 40) {
      double a = 0, b = 0;
      for (int y = by; y < by + 40; ++y) {
        for (int x = bx; x < bx + 40; ++x) {
          a += LevelLuma(fromJpeg.levels[y * 360 + x]) / 65535.0;
          b += LevelLuma(fromPng.levels[y * 360 + x]) / 65535.0;
        }
      }
      EXPECT_NEAR(a / 1600, b / 1600, 0.03) << "block " << bx << "," << by;
    }
  }
}

}  // namespace
