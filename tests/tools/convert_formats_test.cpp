// The converter's inputs as the encoders people use make them: WebP, HEIF and AVIF, 16-bit and
// interlaced PNG, interlaced GIF, gray and CMYK JPEG; pictures turned the way their files say
// they are to be seen; and the light of a detailed photograph kept when it is made smaller.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/tools/convert_fixture.h"
#include "tests/tools/picture_inputs.h"
#include "tools/convert/decode.h"
#include "tools/convert/luma.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

namespace {

// The picture's linear luminance as the converter reads it, at the size chosen.
LumaImage Decoded(const std::string& path, bool rotate = true, PictureSize size = {0, 0}) {
  PlayerFiles player;
  DecodeOptions options;
  options.choose = [size](PictureSize source) { return size.width > 0 ? size : source; };
  options.rotate = rotate;
  DecodedPicture out;
  std::string reason;
  EXPECT_TRUE(DecodePicture(path, options, &player, &out, &reason)) << reason;
  return out.image;
}

LumaImage LumaOf(const RgbaPicture& p) {
  LumaImage out{p.width, p.height, std::vector<uint16_t>(static_cast<size_t>(p.width) * p.height)};
  PixelsToLuma(p.rgba.data(), out.y.size(), 4, out.y.data());
  return out;
}

// The mean absolute difference of two pictures of one size, 0 .. 1.
double MeanDifference(const LumaImage& a, const LumaImage& b) {
  double sum = 0;
  for (size_t i = 0; i < a.y.size(); ++i) sum += std::abs(a.y[i] - b.y[i]) / 65535.0;
  return sum / static_cast<double>(a.y.size());
}

// The interlace flag of a GIF's first picture.
bool GifInterlaced(const std::vector<uint8_t>& gif) {
  size_t at = 13 + ((gif[10] & 0x80) != 0 ? 3u << ((gif[10] & 7) + 1) : 0);
  while (at < gif.size() && gif[at] == 0x21) {  // extensions: label, then blocks until an empty one
    at += 2;
    while (at < gif.size() && gif[at] != 0) at += gif[at] + 1u;
    ++at;
  }
  return at + 9 < gif.size() && gif[at] == 0x2C && (gif[at + 9] & 0x40) != 0;
}

class ConvertFormatsTest : public ConvertTest {};

TEST_F(ConvertFormatsTest, TheRealEncodersFilesGiveThePicture) {
  for (const char* tool : {"cwebp", "heif-enc", "convert"}) {
    if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed (.ci/packages-test)";
  }
  const RgbaPicture photo = PhotoLike(96, 64, 5);
  const RgbaPicture levels = LevelColours(LevelPattern(96, 64));
  const struct {
    const char* name;
    const RgbaPicture& picture;
    const char* command;
    const char* ending;
    int channels;
    double most;  // the mean difference allowed
  } cases[] = {
      {"lossless WebP", photo, "cwebp -quiet -lossless {in} -o {out}", ".webp", 3, 0.001},
      {"lossy WebP", photo, "cwebp -quiet -q 95 {in} -o {out}", ".webp", 3, 0.02},
      {"WebP with alpha", photo, "cwebp -quiet -lossless -exact {in} -o {out}", ".webp", 4, 0.001},
      {"HEIC", photo, "heif-enc -q 95 {in} -o {out}", ".heic", 3, 0.03},
      {"AVIF", photo, "heif-enc -A -q 95 {in} -o {out}", ".avif", 3, 0.03},
      {"16-bit PNG", photo, "convert {in} -depth 16 {out}", ".png", 3, 0.001},
      {"16-bit RGBA PNG", photo, "convert {in} -depth 16 PNG64:{out}", ".png", 4, 0.001},
      {"interlaced PNG", photo, "convert {in} -interlace PNG {out}", ".png", 3, 0.001},
      {"interlaced GIF", levels, "convert {in} -interlace GIF {out}", ".gif", 3, 0.001},
      {"gray JPEG", levels, "convert {in} -colorspace Gray -type Grayscale -quality 95 {out}", ".jpg", 3, 0.02},
      {"CMYK JPEG", photo, "convert {in} -colorspace CMYK -quality 95 {out}", ".jpg", 3, 0.03},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> file = ToolFile(c.picture, c.command, c.ending, c.channels);
    const std::string name = std::string("in") + c.ending;
    Write(name, file);
    if (std::string(c.name) == "interlaced PNG") {
      ASSERT_EQ(file[28], 1) << "the PNG is not interlaced";
    }
    if (std::string(c.name) == "interlaced GIF") {
      ASSERT_TRUE(GifInterlaced(file)) << "the GIF is not interlaced";
    }
    const LumaImage got = Decoded(Path(name));
    ASSERT_EQ(got.width, 96);
    ASSERT_EQ(got.height, 64);
    EXPECT_LT(MeanDifference(got, LumaOf(c.picture)), c.most);
  }
}

// A picture whose corners tell how it was turned: black at the top left as stored, gray at the
// top right, white elsewhere.
RgbaPicture Marked() {
  RgbaPicture p{48, 32, std::vector<uint8_t>(48 * 32 * 4, 255)};
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 12; ++x) {
      uint8_t* black = &p.rgba[(y * 48 + x) * 4];
      uint8_t* gray = &p.rgba[(y * 48 + 36 + x) * 4];
      black[0] = black[1] = black[2] = 0;
      gray[0] = gray[1] = gray[2] = 128;
    }
  }
  return p;
}

enum Corner { kTopLeft, kTopRight, kBottomRight, kBottomLeft };

// Where the black and the gray corners are seen, and whether the sides were swapped.
struct Seen {
  Corner black, gray;
  bool swapped;
  bool operator==(const Seen&) const = default;
};

Seen Look(const LumaImage& image) {
  Seen seen{kTopLeft, kTopLeft, image.width == 32};
  auto mean = [&](Corner c) {
    const int x0 = c == kTopRight || c == kBottomRight ? image.width - 8 : 0;
    const int y0 = c == kBottomLeft || c == kBottomRight ? image.height - 8 : 0;
    double sum = 0;
    for (int y = y0; y < y0 + 8; ++y) {
      for (int x = x0; x < x0 + 8; ++x) sum += image.y[static_cast<size_t>(y) * image.width + x] / 65535.0;
    }
    return sum / 64;
  };
  for (Corner c : {kTopLeft, kTopRight, kBottomRight, kBottomLeft}) {
    const double light = mean(c);
    if (light < 0.05) seen.black = c;
    if (light > 0.1 && light < 0.4) seen.gray = c;
  }
  return seen;
}

// What each EXIF orientation shows of the stored picture.
const Seen kOriented[9] = {
    {},
    {kTopLeft, kTopRight, false},     {kTopRight, kTopLeft, false},   {kBottomRight, kBottomLeft, false},
    {kBottomLeft, kBottomRight, false}, {kTopLeft, kBottomLeft, true}, {kTopRight, kBottomRight, true},
    {kBottomRight, kTopRight, true},  {kBottomLeft, kTopLeft, true},
};

TEST_F(ConvertFormatsTest, PicturesAreTurnedTheWayTheirFilesSay) {
  for (const char* tool : {"cwebp", "heif-enc", "exiftool"}) {
    if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed (.ci/packages-test)";
  }
  const RgbaPicture marked = Marked();
  ASSERT_EQ(Look(LumaOf(marked)), kOriented[1]);
  const std::vector<uint8_t> jpeg = MagickFile(marked, "JPEG", 95);
  for (int orientation = 1; orientation <= 8; ++orientation) {
    SCOPED_TRACE("JPEG, orientation " + std::to_string(orientation));
    Write("turned.jpg", WithExifOrientation(jpeg, ".jpg", orientation));
    EXPECT_EQ(Look(Decoded(Path("turned.jpg"))), kOriented[orientation]);
    EXPECT_EQ(Look(Decoded(Path("turned.jpg"), false)), kOriented[1]) << "--no-rotate";
  }
  const std::vector<uint8_t> webp = ToolFile(marked, "cwebp -quiet -lossless {in} -o {out}", ".webp");
  for (int orientation : {3, 6, 8}) {
    SCOPED_TRACE("WebP, orientation " + std::to_string(orientation));
    Write("turned.webp", WithExifOrientation(webp, ".webp", orientation));
    EXPECT_EQ(Look(Decoded(Path("turned.webp"))), kOriented[orientation]);
    EXPECT_EQ(Look(Decoded(Path("turned.webp"), false)), kOriented[1]) << "--no-rotate";
  }
  // A HEIF file is turned by its own rotation (three quarter turns anticlockwise: one
  // clockwise, as EXIF's 6), and its EXIF orientation, which describes the same turn, is not
  // applied on top of it; nor on its own.
  const std::vector<uint8_t> heic = ToolFile(marked, "heif-enc -q 95 {in} -o {out}", ".heic");
  const std::vector<uint8_t> rotated = WithHeifRotation(heic, 3);
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    Seen want;
  } heifCases[] = {
      {"rotated", rotated, kOriented[6]},
      {"rotated, EXIF 6", WithExifOrientation(rotated, ".heic", 6), kOriented[6]},
      {"EXIF 6 alone", WithExifOrientation(heic, ".heic", 6), kOriented[1]},
      {"half a turn", WithHeifRotation(heic, 2), kOriented[3]},
  };
  for (const auto& c : heifCases) {
    SCOPED_TRACE(std::string("HEIF, ") + c.name);
    Write("turned.heic", c.bytes);
    EXPECT_EQ(Look(Decoded(Path("turned.heic"))), c.want);
    EXPECT_EQ(Look(Decoded(Path("turned.heic"), false)), kOriented[1]) << "--no-rotate";
  }
  // Through the command line: the size of what is made follows the turn, and --no-rotate.
  Write("six.jpg", WithExifOrientation(jpeg, ".jpg", 6));
  ASSERT_EQ(Convert({Path("six.jpg"), Path("SIX.MGB")}), 0);
  EXPECT_EQ(LoadWithPlayer(tree_.root(), "SIX.MGB").width, 32);
  ASSERT_EQ(Convert({"--no-rotate", Path("six.jpg"), Path("SIX.MGB")}), 0);
  EXPECT_EQ(LoadWithPlayer(tree_.root(), "SIX.MGB").width, 48);
}

TEST_F(ConvertFormatsTest, ReadingRowByRowGivesWhatTheWholePictureGives) {
  // The rows a PNG is read in reach the resampler as they arrive: the result is the one the
  // whole picture, decoded at once, gives it.
  const RgbaPicture photo = DetailedPhoto(1003, 701);
  const std::vector<uint8_t> png = PngFile(photo, 3);
  Write("photo.png", png);
  int w = 0, h = 0, channels = 0;
  uint8_t* pixels = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &channels, 3);
  ASSERT_NE(pixels, nullptr);
  for (PictureSize size : {PictureSize{1003, 701}, PictureSize{320, 224}, PictureSize{97, 31}, PictureSize{1500, 900}}) {
    SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
    const LumaImage whole = Resample({w, h, pixels, 3, nullptr}, size.width, size.height);
    const LumaImage rows = Decoded(Path("photo.png"), true, size);
    ASSERT_EQ(rows.width, size.width);
    ASSERT_EQ(rows.height, size.height);
    EXPECT_EQ(rows.y, whole.y);
  }
  stbi_image_free(pixels);
}

// --- The light of a photograph made smaller ---------------------------------------------------

// The picture averaged down to width x height in linear light, each output pixel the mean of
// the source area it covers (parts of pixels weighted by their parts).
std::vector<double> AreaAverage(const LumaImage& source, int width, int height) {
  const double sx = static_cast<double>(source.width) / width, sy = static_cast<double>(source.height) / height;
  std::vector<double> columns(static_cast<size_t>(width) * source.height, 0);
  for (int y = 0; y < source.height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double a = x * sx, b = a + sx;
      double sum = 0;
      for (int i = static_cast<int>(a); i < b && i < source.width; ++i) {
        sum += (std::min<double>(b, i + 1) - std::max<double>(a, i)) * source.y[static_cast<size_t>(y) * source.width + i];
      }
      columns[static_cast<size_t>(y) * width + x] = sum / sx / 65535.0;
    }
  }
  std::vector<double> out(static_cast<size_t>(width) * height, 0);
  for (int y = 0; y < height; ++y) {
    const double a = y * sy, b = a + sy;
    for (int i = static_cast<int>(a); i < b && i < source.height; ++i) {
      const double part = std::min<double>(b, i + 1) - std::max<double>(a, i);
      for (int x = 0; x < width; ++x) out[static_cast<size_t>(y) * width + x] += part * columns[static_cast<size_t>(i) * width + x] / sy;
    }
  }
  return out;
}

// A Gaussian blur of sigma 1.5 pixels, the edges repeated.
std::vector<double> Blurred(const std::vector<double>& in, int width, int height) {
  constexpr double kSigma = 1.5;
  constexpr int kReach = 5;
  double kernel[2 * kReach + 1], total = 0;
  for (int i = -kReach; i <= kReach; ++i) total += kernel[i + kReach] = std::exp(-i * i / (2 * kSigma * kSigma));
  for (double& k : kernel) k /= total;
  std::vector<double> across(in.size()), out(in.size());
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      double sum = 0;
      for (int i = -kReach; i <= kReach; ++i) sum += kernel[i + kReach] * in[static_cast<size_t>(y) * width + std::clamp(x + i, 0, width - 1)];
      across[static_cast<size_t>(y) * width + x] = sum;
    }
  }
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      double sum = 0;
      for (int i = -kReach; i <= kReach; ++i) sum += kernel[i + kReach] * across[static_cast<size_t>(std::clamp(y + i, 0, height - 1)) * width + x];
      out[static_cast<size_t>(y) * width + x] = sum;
    }
  }
  return out;
}

TEST_F(ConvertFormatsTest, AFittedPhotoKeepsItsLightFromPngAndFromJpeg) {
  // A 4000 x 3000 photograph fitted to 640 x 240 (320 x 240), against the source averaged down
  // in linear light; both blurred a little, so that what is compared is the picture, not how
  // each pixel's filter falls.
  const RgbaPicture photo = DetailedPhoto(4000, 3000);
  Write("photo.png", PngFile(photo, 3));
  Write("photo.jpg", MagickFile(photo, "JPEG", 95));
  const std::vector<double> want = Blurred(AreaAverage(LumaOf(photo), 320, 240), 320, 240);
  for (const char* name : {"photo.png", "photo.jpg"}) {
    SCOPED_TRACE(name);
    const LumaImage got = Decoded(Path(name), true, {320, 240});
    ASSERT_EQ(got.y.size(), want.size());
    std::vector<double> light(got.y.begin(), got.y.end());
    for (double& v : light) v /= 65535.0;
    light = Blurred(light, 320, 240);
    double difference = 0, offset = 0;
    for (size_t i = 0; i < want.size(); ++i) {
      difference += std::abs(light[i] - want[i]);
      offset += light[i] - want[i];
    }
    difference /= static_cast<double>(want.size());
    offset /= static_cast<double>(want.size());
    EXPECT_LT(difference, 0.006);
    EXPECT_NEAR(offset, 0, 0.003);
    RecordProperty(std::string(name) + " difference", std::to_string(difference));
    std::printf("%s: mean difference %.4f, mean offset %+.4f\n", name, difference, offset);
  }
}

}  // namespace
