// Pictures on their way to the four gray levels: linear luminance, 16 bits a pixel, resampled,
// tone-mapped and dithered into levels (0 white .. 3 black).
#pragma once
#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "tools/picture_writer.h"

// A picture read a row at a time as linear luminance (0 black .. 65535 white), top row
// first: 8-bit pixels of 1 to 4 channels (gray, gray + alpha, RGB, RGBA) as a decoder left
// them, alpha composed on white as they are read, or luminance already.
struct LumaSource {
  int32_t width = 0;
  int32_t height = 0;
  const uint8_t* pixels = nullptr;  // width * channels bytes a row
  int channels = 0;
  const uint16_t* luma = nullptr;   // when there are no pixels
  // Row y: a pointer into `luma`, or `scratch` (width values) filled.
  const uint16_t* Row(int32_t y, uint16_t* scratch) const;
};

// Linear luminance, row after row, top row first.
struct LumaImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint16_t> y;
  LumaSource Source() const { return {width, height, nullptr, 0, y.data()}; }
};

// The linear light of each sRGB component byte, 0 .. 65535.
extern const std::array<uint16_t, 256> kSrgbToLinear;
inline uint16_t SrgbToLinear(uint8_t component) { return kSrgbToLinear[component]; }
// The luminance of an sRGB colour; a gray (r = g = b) keeps its linear value exactly.
inline uint16_t LumaOfRgb(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<uint16_t>((13933u * SrgbToLinear(r) + 46871u * SrgbToLinear(g) + 4732u * SrgbToLinear(b) +
                                32768u) >> 16);
}
// A luminance seen through `alpha` (255 opaque) over white.
inline uint16_t OverWhite(uint16_t luma, uint8_t alpha) {
  return static_cast<uint16_t>((luma * alpha + 65535u * (255u - alpha) + 127u) / 255u);
}
// Pixels of 1 to 4 channels (gray, gray + alpha, RGB, RGBA), 8 bits each, into luminance.
void PixelsToLuma(const uint8_t* pixels, size_t count, int channels, uint16_t* luma);

// The linear luminance of a gray level's gray.
uint16_t LevelLuma(int level);

// A picture brought to another size as its rows arrive, in linear light, so that what it
// holds follows the size it makes rather than the size it is given: each block of whole
// source pixels that leaves at least twice the size wanted is averaged as its rows come in,
// and the averages are filtered to the size wanted at the end. A picture kept at its size
// is kept as it comes.
class LumaResampler {
 public:
  LumaResampler(int32_t sourceWidth, int32_t sourceHeight, int32_t width, int32_t height);
  // The next row of the source, top row first: `sourceWidth` luminances, or pixels of 1 to 4
  // channels as PixelsToLuma reads them.
  void AddRow(const uint16_t* luma);
  void AddPixels(const uint8_t* pixels, int channels);
  int32_t RowsAdded() const { return rowsAdded_; }
  // The picture, once every source row was added.
  LumaImage Finish();

 private:
  void EmitBlockRow();

  int32_t sourceWidth_, sourceHeight_, width_, height_;
  int32_t blockWidth_ = 1, blockHeight_ = 1;  // source pixels averaged into one
  int32_t reducedWidth_ = 0, reducedHeight_ = 0;
  int32_t rowsAdded_ = 0, rowsInBlock_ = 0;
  bool keep_ = false;
  std::vector<uint64_t> sums_;     // the block row being added up
  std::vector<float> reduced_;     // the averaged rows so far (0 .. 1)
  std::vector<uint16_t> scratch_;  // a row of pixels as luminance
  LumaImage kept_;                 // the picture when it keeps its size
};

// Rows of pixels handed to a LumaResampler on a thread of their own, so that a decoder goes on
// decoding while the rows before are made luminance and averaged: the decoder fills Row(),
// then Done() hands it on. Finish() waits for the last rows. The result is the resampler's
// as if the rows were added one by one.
class PixelRowPipe {
 public:
  PixelRowPipe(LumaResampler* resampler, int32_t width, int channels);
  ~PixelRowPipe();
  PixelRowPipe(const PixelRowPipe&) = delete;
  PixelRowPipe& operator=(const PixelRowPipe&) = delete;
  uint8_t* Row();  // the row to fill: width * channels bytes
  void Done();
  void Finish();

 private:
  struct Batch;
  void HandOn();  // the batch being filled goes to the worker
  void Work();

  LumaResampler* resampler_;
  size_t rowBytes_;
  int channels_;
  std::vector<std::unique_ptr<Batch>> batches_;
  size_t filling_ = 0;     // the batch the decoder fills
  size_t filledRows_ = 0;  // the rows of it filled
  std::mutex mutex_;
  std::condition_variable changed_;
  bool finished_ = false;
  std::thread worker_;
};

// The picture at another size, filtered in linear light (a LumaResampler given its rows).
LumaImage Resample(const LumaSource& source, int32_t width, int32_t height);

// The picture turned the way an EXIF orientation (1 to 8) says it is to be seen: 2 mirrored,
// 3 half a turn, 4 flipped, 5 mirrored across the main diagonal, 6 a quarter turn clockwise,
// 7 across the other diagonal, 8 a quarter turn anticlockwise. 5 to 8 swap the sides.
LumaImage Orient(const LumaImage& image, int orientation);
// True for the orientations that swap the picture's sides.
inline bool OrientationSwapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }

// A tone curve on the gray the eye sees (the sRGB-encoded luminance, 0 .. 255): the levels
// black and white are stretched to the ends, then `gamma` (above 1 lightens the middle
// grays) and `contrast` (around the middle gray) apply.
struct Tone {
  double black = 0;
  double white = 255;
  double gamma = 1;
  double contrast = 1;
  bool Identity() const { return black == 0 && white == 255 && gamma == 1 && contrast == 1; }
};

enum class Dither {
  kDiffusion,  // error diffusion (Floyd-Steinberg, serpentine), in linear light
  kOrdered,    // an 8 x 8 Bayer matrix between the two nearest levels, in linear light
  kNone,       // the nearest level as the eye sees it
};
// The gray levels of the picture after the tone curve. With `twoLevels` only white and black
// are used (a 1-bit BMP holds no more). Without a tone curve, a pixel whose luminance is a
// level's gray becomes that level whatever the dithering.
// Error diffusion runs on `threads` threads (0: one a core); the result is the same on any
// number of them.
GrayPicture Quantize(const LumaSource& source, const Tone& tone, Dither dither, bool twoLevels, int threads = 0);
