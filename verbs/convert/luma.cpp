#include "verbs/convert/luma.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cmath>
#include <thread>

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#include <stb/stb_image_resize.h>

#include "media/png_writer.h"

namespace {

double DecodeSrgb(double s) { return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4); }
double EncodeSrgb(double l) { return l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1 / 2.4) - 0.055; }
uint16_t ToLuma(double linear) { return static_cast<uint16_t>(std::lround(std::clamp(linear, 0.0, 1.0) * 65535)); }

constexpr int kLevels = 4;

// The levels a picture may use, from white to black, with their luminances.
struct LevelSet {
  int count = 0;
  uint8_t level[kLevels];
  int32_t luma[kLevels];
};
LevelSet Levels(bool twoLevels) {
  LevelSet set;
  for (int l = 0; l < kLevels; ++l) {
    if (twoLevels && l != 0 && l != kLevels - 1) continue;
    set.level[set.count] = static_cast<uint8_t>(l);
    set.luma[set.count] = LevelLuma(l);
    ++set.count;
  }
  return set;
}

// For every luminance, the entry of `set` whose value lies nearest: by luminance (what error
// diffusion keeps) or by the gray the eye sees.
std::vector<uint8_t> NearestEntry(const LevelSet& set, bool byEye) {
  int32_t bound[kLevels];  // entry i from bound[i] up (the entries run from light to dark)
  for (int i = 0; i + 1 < set.count; ++i) {
    if (byEye) {
      const double gray = (kLevelGrays[set.level[i]] + kLevelGrays[set.level[i + 1]]) / 2.0;
      bound[i] = ToLuma(DecodeSrgb(gray / 255.0));
    } else {
      bound[i] = (set.luma[i] + set.luma[i + 1] + 1) / 2;
    }
  }
  bound[set.count - 1] = 0;
  std::vector<uint8_t> nearest(65536);
  int entry = set.count - 1;
  for (int32_t v = 0; v < 65536; ++v) {
    while (entry > 0 && v >= bound[entry - 1]) --entry;
    nearest[v] = static_cast<uint8_t>(entry);
  }
  return nearest;
}

// Floyd-Steinberg, serpentine (even rows left to right): 7/16 of a pixel's error goes to the
// next pixel of its row, 3/16, 5/16 and 1/16 to the three below it (behind, under, ahead).
// luma(y, x) reads a pixel. Rows `from` to `first` - 1 are diffused but not kept: they give
// the rows from `first` to `end` - 1 the errors that reach them from above.
// The reader and the constants are copies in locals: the level stores are bytes, which may
// alias anything, so a reference would be read again after each of them.
template <class Luma>
void DiffuseRows(Luma luma, const LevelSet& set, int32_t from, int32_t first, int32_t end, GrayPicture* out) {
  // The entry of a value v is the number of bounds above it; unused bounds lie below them all.
  int32_t bound[kLevels - 1] = {INT32_MIN, INT32_MIN, INT32_MIN};
  for (int i = 0; i + 1 < set.count; ++i) bound[i] = (set.luma[i] + set.luma[i + 1] + 1) / 2;
  // The error of one pixel feeds the next, so the entry's luminance is found without branches
  // or table look-ups: the luminance of entry 0, plus each step down for each bound above v.
  const int32_t b0 = bound[0], b1 = bound[1], b2 = bound[2];
  int32_t step[kLevels - 1] = {0, 0, 0};
  for (int i = 0; i + 1 < set.count; ++i) step[i] = set.luma[i + 1] - set.luma[i];
  const int32_t l0 = set.luma[0], d0 = step[0], d1 = step[1], d2 = step[2];
  uint32_t levels = 0;  // entry i's level in byte i
  for (int i = 0; i < set.count; ++i) levels |= static_cast<uint32_t>(set.level[i]) << (8 * i);
  const int32_t w = out->width;
  std::vector<int32_t> here(static_cast<size_t>(w) + 2, 0), below(static_cast<size_t>(w) + 2, 0);
  std::vector<uint8_t> unkept(first > from ? static_cast<size_t>(w) : 0);
  for (int32_t y = from; y < end; ++y) {
    uint8_t* dst = y < first ? unkept.data() : out->levels.data() + static_cast<size_t>(y) * w;
    const int32_t* in = here.data() + 1;  // in[x]: pixel x
    int32_t* next = below.data() + 1;     // next[x]: pixel x of the next row, x from -1 to w
    int32_t carry = 0;
    auto pixel = [&](int32_t x) {
      const int32_t v = luma(y, x) + in[x] + carry;
      const int32_t m0 = -static_cast<int32_t>(v < b0), m1 = -static_cast<int32_t>(v < b1),
                    m2 = -static_cast<int32_t>(v < b2);
      dst[x] = static_cast<uint8_t>(levels >> (-8 * (m0 + m1 + m2)));
      const int32_t error = v - (l0 + (m0 & d0) + (m1 & d1) + (m2 & d2));
      carry = (error * 7) >> 4;
      const int32_t behind = (error * 3) >> 4, under = (error * 5) >> 4;
      return std::array<int32_t, 3>{behind, under, error - carry - behind - under};
    };
    if (y % 2 == 0) {
      next[-1] = next[0] = 0;
      for (int32_t x = 0; x < w; ++x) {
        const auto e = pixel(x);
        next[x - 1] += e[0];
        next[x] += e[1];
        next[x + 1] = e[2];  // the first share this pixel gets
      }
    } else {
      next[w] = next[w - 1] = 0;
      for (int32_t x = w - 1; x >= 0; --x) {
        const auto e = pixel(x);
        next[x + 1] += e[0];
        next[x] += e[1];
        next[x - 1] = e[2];
      }
    }
    std::swap(here, below);
  }
}

// Error diffusion in bands of rows, diffused side by side on the machine's cores. Each band
// begins with the errors its rows would have had, as closely as a few rows above it give
// them, so no seam shows; the bands depend on the picture's height alone, so the result is the
// same on every machine.
constexpr int32_t kBandRows = 64;
constexpr int32_t kLeadRows = 16;

template <class Luma>
void DiffuseErrors(const Luma& luma, const LevelSet& set, int threads, GrayPicture* out) {
  const int32_t bands = (out->height + kBandRows - 1) / kBandRows;
  std::atomic<int32_t> nextBand{0};
  auto work = [&] {
    for (int32_t b; (b = nextBand++) < bands;) {
      const int32_t first = b * kBandRows;
      DiffuseRows(luma, set, std::max(0, first - kLeadRows), first, std::min(out->height, first + kBandRows), out);
    }
  };
  const int32_t cores = threads > 0 ? threads : static_cast<int32_t>(std::thread::hardware_concurrency());
  const int32_t helpers = std::min<int32_t>(bands, std::max(1, cores)) - 1;
  std::vector<std::thread> running;
  for (int32_t i = 0; i < helpers; ++i) running.emplace_back(work);
  work();
  for (std::thread& t : running) t.join();
}

template <class Luma>
void OrderedDither(const Luma& luma, const LevelSet& set, GrayPicture* out) {
  static const uint8_t kBayer[8][8] = {
      {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
      {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
      {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};
  for (int32_t y = 0; y < out->height; ++y) {
    for (int32_t x = 0; x < out->width; ++x) {
      const int32_t v = luma(y, x);
      // The two entries around v: `dark` at or below it, `dark - 1` above.
      int dark = set.count - 1;
      while (dark > 0 && v >= set.luma[dark - 1]) --dark;
      int entry = dark;
      if (dark > 0) {
        const int32_t span = set.luma[dark - 1] - set.luma[dark];
        if ((v - set.luma[dark]) * 64 > (kBayer[y & 7][x & 7] * 2 + 1) * span / 2) entry = dark - 1;
      }
      out->levels[static_cast<size_t>(y) * out->width + x] = set.level[entry];
    }
  }
}

template <class Luma>
void NearestLevel(const Luma& luma, const LevelSet& set, GrayPicture* out) {
  const std::vector<uint8_t> nearest = NearestEntry(set, true);
  for (int32_t y = 0; y < out->height; ++y) {
    uint8_t* dst = out->levels.data() + static_cast<size_t>(y) * out->width;
    for (int32_t x = 0; x < out->width; ++x) dst[x] = set.level[nearest[luma(y, x)]];
  }
}

template <class Luma>
void QuantizeWith(const Luma& luma, Dither dither, const LevelSet& set, int threads, GrayPicture* out) {
  switch (dither) {
    case Dither::kDiffusion: DiffuseErrors(luma, set, threads, out); break;
    case Dither::kOrdered: OrderedDither(luma, set, out); break;
    case Dither::kNone: NearestLevel(luma, set, out); break;
  }
}

}  // namespace

const std::array<uint16_t, 256> kSrgbToLinear = [] {
  std::array<uint16_t, 256> table{};
  for (int v = 0; v < 256; ++v) table[v] = ToLuma(DecodeSrgb(v / 255.0));
  return table;
}();

void PixelsToLuma(const uint8_t* p, size_t count, int channels, uint16_t* luma) {
  switch (channels) {
    case 1:
      for (size_t i = 0; i < count; ++i) luma[i] = SrgbToLinear(p[i]);
      break;
    case 2:
      for (size_t i = 0; i < count; ++i, p += 2) luma[i] = OverWhite(SrgbToLinear(p[0]), p[1]);
      break;
    case 3:
      for (size_t i = 0; i < count; ++i, p += 3) luma[i] = LumaOfRgb(p[0], p[1], p[2]);
      break;
    default:
      for (size_t i = 0; i < count; ++i, p += 4) luma[i] = OverWhite(LumaOfRgb(p[0], p[1], p[2]), p[3]);
      break;
  }
}

uint16_t LevelLuma(int level) { return SrgbToLinear(kLevelGrays[level]); }

const uint16_t* LumaSource::Row(int32_t y, uint16_t* scratch) const {
  if (pixels == nullptr) return luma + static_cast<size_t>(y) * width;
  PixelsToLuma(pixels + static_cast<size_t>(y) * width * channels, static_cast<size_t>(width), channels, scratch);
  return scratch;
}

LumaResampler::LumaResampler(int32_t sourceWidth, int32_t sourceHeight, int32_t width, int32_t height)
    : sourceWidth_(sourceWidth), sourceHeight_(sourceHeight), width_(width), height_(height) {
  scratch_.resize(static_cast<size_t>(sourceWidth));
  keep_ = sourceWidth == width && sourceHeight == height;
  if (keep_) {
    kept_ = {width, height, {}};
    kept_.y.reserve(static_cast<size_t>(width) * height);
    return;
  }
  blockWidth_ = std::max(1, sourceWidth / (2 * width));
  blockHeight_ = std::max(1, sourceHeight / (2 * height));
  reducedWidth_ = (sourceWidth + blockWidth_ - 1) / blockWidth_;
  reducedHeight_ = (sourceHeight + blockHeight_ - 1) / blockHeight_;
  sums_.assign(static_cast<size_t>(reducedWidth_), 0);
  reduced_.reserve(static_cast<size_t>(reducedWidth_) * reducedHeight_);
}

void LumaResampler::AddPixels(const uint8_t* pixels, int channels) {
  PixelsToLuma(pixels, static_cast<size_t>(sourceWidth_), channels, scratch_.data());
  AddRow(scratch_.data());
}

void LumaResampler::AddRow(const uint16_t* luma) {
  if (rowsAdded_ >= sourceHeight_) return;
  ++rowsAdded_;
  if (keep_) {
    kept_.y.insert(kept_.y.end(), luma, luma + sourceWidth_);
    return;
  }
  uint64_t* sums = sums_.data();
  if (blockWidth_ == 1) {
    for (int32_t x = 0; x < sourceWidth_; ++x) sums[x] += luma[x];
  } else {
    const int32_t whole = sourceWidth_ / blockWidth_;
    for (int32_t b = 0; b < whole; ++b) {
      const uint16_t* p = luma + static_cast<size_t>(b) * blockWidth_;
      uint32_t s = 0;  // at most 32767 values of 16 bits
      for (int32_t i = 0; i < blockWidth_; ++i) s += p[i];
      sums[b] += s;
    }
    for (int32_t x = whole * blockWidth_; x < sourceWidth_; ++x) sums[whole] += luma[x];
  }
  if (++rowsInBlock_ == blockHeight_ || rowsAdded_ == sourceHeight_) EmitBlockRow();
}

void LumaResampler::EmitBlockRow() {
  const int32_t whole = sourceWidth_ / blockWidth_;
  for (int32_t b = 0; b < reducedWidth_; ++b) {
    const int32_t columns = b < whole ? blockWidth_ : sourceWidth_ - whole * blockWidth_;
    reduced_.push_back(static_cast<float>(static_cast<double>(sums_[b]) / (65535.0 * columns * rowsInBlock_)));
  }
  std::fill(sums_.begin(), sums_.end(), 0);
  rowsInBlock_ = 0;
}

LumaImage LumaResampler::Finish() {
  if (keep_) {
    kept_.y.resize(static_cast<size_t>(width_) * height_, 0);
    return std::move(kept_);
  }
  if (rowsInBlock_ > 0) EmitBlockRow();
  // Rows never added (a decoder that stopped early) are left black.
  reduced_.resize(static_cast<size_t>(reducedWidth_) * reducedHeight_, 0.0f);
  std::vector<float> out(static_cast<size_t>(width_) * height_);
  if (reducedWidth_ == width_ && reducedHeight_ == height_) {
    out = std::move(reduced_);
  } else {
    // The last block of a row or column may hold fewer source pixels: the source ends inside it.
    const double s1 = static_cast<double>(sourceWidth_) / (static_cast<double>(blockWidth_) * reducedWidth_);
    const double t1 = static_cast<double>(sourceHeight_) / (static_cast<double>(blockHeight_) * reducedHeight_);
    stbir_resize_region(reduced_.data(), reducedWidth_, reducedHeight_, 0, out.data(), width_, height_, 0,
                        STBIR_TYPE_FLOAT, 1, STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP,
                        STBIR_FILTER_DEFAULT, STBIR_FILTER_DEFAULT, STBIR_COLORSPACE_LINEAR, nullptr, 0, 0, s1, t1);
  }
  std::vector<float>().swap(reduced_);
  LumaImage result{width_, height_, std::vector<uint16_t>(out.size())};
  for (size_t i = 0; i < out.size(); ++i) {
    result.y[i] = static_cast<uint16_t>(std::lround(std::clamp(out[i], 0.0f, 1.0f) * 65535));
  }
  return result;
}

// A batch of rows on its way: filled by the decoder (`ready` false), then taken up by the
// worker (`ready` true) until it is empty again.
struct PixelRowPipe::Batch {
  static constexpr size_t kRows = 32;
  std::unique_ptr<uint8_t[]> bytes;  // left unset: the decoder writes each row before it is read
  size_t rows = 0;
  bool ready = false;
};

PixelRowPipe::PixelRowPipe(LumaResampler* resampler, int32_t width, int channels)
    : resampler_(resampler), rowBytes_(static_cast<size_t>(width) * channels), channels_(channels) {
  for (int i = 0; i < 4; ++i) {
    batches_.push_back(std::make_unique<Batch>());
    batches_.back()->bytes.reset(new uint8_t[rowBytes_ * Batch::kRows]);
  }
  worker_ = std::thread([this] { Work(); });
}

PixelRowPipe::~PixelRowPipe() { Finish(); }

uint8_t* PixelRowPipe::Row() {
  Batch& batch = *batches_[filling_];
  if (filledRows_ == 0) {
    // Wait until the worker has emptied it.
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return !batch.ready; });
  }
  return batch.bytes.get() + filledRows_ * rowBytes_;
}

void PixelRowPipe::HandOn() {
  if (filledRows_ == 0) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    batches_[filling_]->rows = filledRows_;
    batches_[filling_]->ready = true;
  }
  changed_.notify_all();
  filling_ = (filling_ + 1) % batches_.size();
  filledRows_ = 0;
}

void PixelRowPipe::Done() {
  if (++filledRows_ == Batch::kRows) HandOn();
}

void PixelRowPipe::Finish() {
  if (!worker_.joinable()) return;
  HandOn();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
  }
  changed_.notify_all();
  worker_.join();
}

void PixelRowPipe::Work() {
  for (size_t taking = 0;; taking = (taking + 1) % batches_.size()) {
    Batch& batch = *batches_[taking];
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return batch.ready || finished_; });
      if (!batch.ready) return;  // finished, and nothing more was filled
    }
    for (size_t r = 0; r < batch.rows; ++r) resampler_->AddPixels(batch.bytes.get() + r * rowBytes_, channels_);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      batch.rows = 0;
      batch.ready = false;
    }
    changed_.notify_all();
  }
}

LumaImage Resample(const LumaSource& source, int32_t width, int32_t height) {
  LumaResampler resampler(source.width, source.height, width, height);
  std::vector<uint16_t> scratch(static_cast<size_t>(source.width));
  for (int32_t y = 0; y < source.height; ++y) resampler.AddRow(source.Row(y, scratch.data()));
  return resampler.Finish();
}

LumaImage Orient(const LumaImage& image, int orientation) {
  if (orientation < 2 || orientation > 8) return image;
  const int32_t w = image.width, h = image.height;
  const bool swap = OrientationSwapsSides(orientation);
  LumaImage out{swap ? h : w, swap ? w : h, std::vector<uint16_t>(image.y.size())};
  for (int32_t dy = 0; dy < out.height; ++dy) {
    for (int32_t dx = 0; dx < out.width; ++dx) {
      int32_t sx = dx, sy = dy;
      switch (orientation) {
        case 2: sx = w - 1 - dx; break;
        case 3: sx = w - 1 - dx; sy = h - 1 - dy; break;
        case 4: sy = h - 1 - dy; break;
        case 5: sx = dy; sy = dx; break;
        case 6: sx = dy; sy = h - 1 - dx; break;
        case 7: sx = w - 1 - dy; sy = h - 1 - dx; break;
        case 8: sx = w - 1 - dy; sy = dx; break;
      }
      out.y[static_cast<size_t>(dy) * out.width + dx] = image.y[static_cast<size_t>(sy) * w + sx];
    }
  }
  return out;
}

GrayPicture Quantize(const LumaSource& source, const Tone& tone, Dither dither, bool twoLevels, int threads) {
  GrayPicture out{source.width, source.height, std::vector<uint8_t>(static_cast<size_t>(source.width) * source.height)};
  std::vector<uint16_t> curve;
  if (!tone.Identity()) {
    curve.resize(65536);
    for (int32_t v = 0; v < 65536; ++v) {
      double s = EncodeSrgb(v / 65535.0) * 255;
      s = std::clamp((s - tone.black) / (tone.white - tone.black), 0.0, 1.0);
      s = std::pow(s, 1 / tone.gamma);
      s = std::clamp((s - 0.5) * tone.contrast + 0.5, 0.0, 1.0);
      curve[v] = ToLuma(DecodeSrgb(s));
    }
  }
  const LevelSet set = Levels(twoLevels);
  // Each pixel is read where it is quantized, through the tone curve when there is one. The
  // readers hold copies, not references, so that the quantizers' stores cannot alias them.
  const uint16_t* c = curve.empty() ? nullptr : curve.data();
  const size_t w = static_cast<size_t>(source.width);
  const uint8_t* p = source.pixels;
  const uint16_t* l = source.luma;
  auto toned = [c](uint16_t v) { return c != nullptr ? c[v] : v; };
  switch (p != nullptr ? source.channels : 0) {
    case 0:
      QuantizeWith([=](int32_t y, int32_t x) { return toned(l[y * w + x]); }, dither, set, threads, &out);
      break;
    case 1:
      QuantizeWith([=](int32_t y, int32_t x) { return toned(SrgbToLinear(p[y * w + x])); }, dither, set, threads, &out);
      break;
    case 2:
      QuantizeWith([=](int32_t y, int32_t x) {
        const uint8_t* q = p + (y * w + x) * 2;
        return toned(OverWhite(SrgbToLinear(q[0]), q[1]));
      }, dither, set, threads, &out);
      break;
    case 3:
      QuantizeWith([=](int32_t y, int32_t x) {
        const uint8_t* q = p + (y * w + x) * 3;
        return toned(LumaOfRgb(q[0], q[1], q[2]));
      }, dither, set, threads, &out);
      break;
    default:
      QuantizeWith([=](int32_t y, int32_t x) {
        const uint8_t* q = p + (y * w + x) * 4;
        return toned(OverWhite(LumaOfRgb(q[0], q[1], q[2]), q[3]));
      }, dither, set, threads, &out);
      break;
  }
  return out;
}
