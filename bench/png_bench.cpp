// Screen PNGs (--frames, --screenshot) encoded with the PNG library's default compression and
// with the one screen files are written with, on screens of the kinds a show makes: a filled
// screen, a picture of flat shapes, gradients and texture, and fine dither. Each pair times
// both in the same iterations (paired.h): "ratio" is the chosen encoding's time over the
// default's.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "bench/paired.h"
#include "media/png_writer.h"
#include "platform/host/screen.h"

namespace {

enum Screen { kFilled, kPicture, kDither };

std::vector<uint8_t> MakeScreen(Screen kind) {
  std::vector<uint8_t> screen(kScreenBytes, 0);
  uint32_t seed = 7;
  for (int y = 0; y < kScreenLines; ++y) {
    for (int x = 0; x < kScreenVisibleWidth; ++x) {
      seed = seed * 1664525u + 1013904223u;
      int level = 3;
      if (kind == kDither) level = (x + y) % 2 == 0 ? 1 : 2;
      if (kind == kPicture) {
        const int dx = x % 300 - 150, dy = y % 200 - 100;
        if (dx * dx + dy * dy < 80 * 80) level = 2;
        else if (x < 160) level = static_cast<int>(seed >> 30);
        else if (y < 120) level = x * 4 / kScreenVisibleWidth;
        else level = 0;
      }
      screen[y * kScreenStride + x / 4] |= static_cast<uint8_t>(level << (2 * (x % 4)));
    }
  }
  return screen;
}

void Require(bool ok) {
  if (!ok) std::abort();
}

void Encode(benchmark::State& state, Screen kind, PngEncoding encoding) {
  const std::vector<uint8_t> screen = MakeScreen(kind);
  std::vector<uint8_t> png;
  for (auto _ : state) {
    Require(EncodeScreenPng(screen.data(), encoding, &png));
    benchmark::DoNotOptimize(png.data());
  }
  state.counters["bytes"] = static_cast<double>(png.size());
}

void ChosenOverDefault(benchmark::State& state, Screen kind) {
  const std::vector<uint8_t> screen = MakeScreen(kind);
  std::vector<uint8_t> png;
  PairedTimes(state, [&] { Require(EncodeScreenPng(screen.data(), PngEncoding::kLibraryFastest, &png)); },
              [&] { Require(EncodeScreenPng(screen.data(), PngEncoding::kLibraryDefault, &png)); });
}

const bool registered = [] {
  const struct {
    Screen kind;
    const char* name;
  } screens[] = {{kFilled, "Filled"}, {kPicture, "Picture"}, {kDither, "Dither"}};
  for (const auto& s : screens) {
    const std::string name = std::string("Png/") + s.name;
    benchmark::RegisterBenchmark((name + "/Default").c_str(), Encode, s.kind, PngEncoding::kLibraryDefault)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((name + "/Chosen").c_str(), Encode, s.kind, PngEncoding::kLibraryFastest)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("Paired/" + name + "/Chosen_over_Default").c_str(), ChosenOverDefault, s.kind)
        ->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

}  // namespace
