// Build-time generator of the program's desktop icon.
//
//   app_icon_gen OUTDIR SIZE...   writes OUTDIR/SIZExSIZE/flipshow.png for each size
//
// The icon is the pocket computer in the four grays of its screen (white, light gray, dark
// gray, black): a dark body with a row of keys, and on its wide screen a landscape like the
// demo's, a sun over hills and a mountain. It is drawn in a 256-unit square; each pixel is the
// mean of 8 x 8 samples, so every size has smooth edges in its alpha. Built by the main project
// (not with the other generators), as it writes PNG with the program's own writer.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "media/png_writer.h"

namespace {

constexpr double kWhite = 255, kLight = 170, kDark = 85, kBlack = 0;

// How far (x, y) is inside a rectangle with rounded corners (negative outside).
double InsideRoundedRect(double x, double y, double x0, double y0, double x1, double y1, double radius) {
  const double cx = std::clamp(x, x0 + radius, x1 - radius);
  const double cy = std::clamp(y, y0 + radius, y1 - radius);
  return radius - std::hypot(x - cx, y - cy);
}

// The gray at a point of the icon, or a negative value where it is transparent.
double Sample(double x, double y) {
  const double body = InsideRoundedRect(x, y, 6, 54, 250, 206, 22);
  if (body < 0) return -1;
  if (body < 5) return kBlack;
  // The screen, 8:3 like the device's.
  const double sx0 = 24, sy0 = 70, sx1 = 232, sy1 = 148;
  if (x >= sx0 - 3 && x < sx1 + 3 && y >= sy0 - 3 && y < sy1 + 3) {
    if (x < sx0 || x >= sx1 || y < sy0 || y >= sy1) return kBlack;
    const double mountain = sy1 - 62 + std::abs(x - 92) * 0.85;
    if (y > mountain) return y > mountain + 5 ? kDark : kBlack;
    const double hills = 124 + 7 * std::sin(x / 13.0);
    if (y > hills) return kLight;
    if (std::hypot(x - 188, y - 96) < 13) return std::hypot(x - 188, y - 96) < 9 ? kLight : kBlack;
    return kWhite;
  }
  // Five keys below the screen.
  for (int k = 0; k < 5; ++k) {
    const double kx0 = 30 + k * 40;
    if (InsideRoundedRect(x, y, kx0, 164, kx0 + 32, 188, 6) >= 0) return kLight;
  }
  return kDark;
}

// One size: gray and alpha pairs, row after row.
std::vector<uint8_t> Draw(int size) {
  constexpr int kSamples = 8;
  std::vector<uint8_t> pixels(static_cast<size_t>(size) * size * 2);
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      double gray = 0;
      int opaque = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const double x = (px + (sx + 0.5) / kSamples) * 256.0 / size;
          const double y = (py + (sy + 0.5) / kSamples) * 256.0 / size;
          const double g = Sample(x, y);
          if (g < 0) continue;
          gray += g;
          ++opaque;
        }
      }
      uint8_t* out = &pixels[(static_cast<size_t>(py) * size + px) * 2];
      out[0] = opaque > 0 ? static_cast<uint8_t>(std::lround(gray / opaque)) : 0;
      out[1] = static_cast<uint8_t>(std::lround(255.0 * opaque / (kSamples * kSamples)));
    }
  }
  return pixels;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: app_icon_gen OUTDIR SIZE...\n");
    return 2;
  }
  for (int i = 2; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    if (size < 16 || size > 1024) {
      std::fprintf(stderr, "app_icon_gen: not a size from 16 to 1024: %s\n", argv[i]);
      return 2;
    }
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / (std::to_string(size) + "x" + std::to_string(size));
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::string path = (folder / "flipshow.png").string();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    const std::vector<uint8_t> pixels = Draw(size);
    const bool written = file != nullptr && WriteGrayPng(file, pixels.data(), size, size, 2);
    if (file == nullptr || std::fclose(file) != 0 || !written) {
      std::fprintf(stderr, "app_icon_gen: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
