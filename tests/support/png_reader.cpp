/*
 * Decodes 8-bit gray PNGs through libpng into one level byte per pixel, and lists captured frame
 * files in playing order. ReadScreenPng is ReadGrayPng followed by a check on the size, so its
 * levels may already be filled when it answers false. ListFrames goes by file names alone and
 * opens none of the images.
 */
#include "tests/support/png_reader.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

bool ReadGrayPng(const std::string& path, int* width, int* height, std::vector<uint8_t>* levels) {
  FILE* fp = std::fopen(path.c_str(), "rb");
  if (fp == nullptr) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  std::vector<uint8_t> row;
  bool ok = false;
  if (png != nullptr && info != nullptr && !setjmp(png_jmpbuf(png))) {
    png_init_io(png, fp);
    png_read_info(png, info);
    if (png_get_color_type(png, info) == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) == 8) {
      const int w = static_cast<int>(png_get_image_width(png, info));
      const int h = static_cast<int>(png_get_image_height(png, info));
      *width = w;
      *height = h;
      row.resize(static_cast<size_t>(w));
      levels->assign(static_cast<size_t>(w) * h, 0);
      ok = true;
      for (int y = 0; y < h; ++y) {
        png_read_row(png, row.data(), nullptr);
        for (int x = 0; x < w; ++x) {
          const uint8_t g = row[x];
          // White 255 gives level 0, and each step of 85 darker adds one, down to black 0 as level
          // 3. A gray of 128 gives 0xFF, which turns the result false while the reading goes on.
          const uint8_t level = g == 255 ? 0 : g == 170 ? 1 : g == 85 ? 2 : g == 0 ? 3 : 0xFF;
          if (level == 0xFF) ok = false;
          (*levels)[static_cast<size_t>(y) * w + x] = level;
        }
      }
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(fp);
  return ok;
}

bool ReadScreenPng(const std::string& path, std::vector<uint8_t>* levels) {
  int width = 0, height = 0;
  return ReadGrayPng(path, &width, &height, levels) && width == 640 && height == 240;
}

std::vector<FrameFile> ListFrames(const std::string& folder) {
  std::vector<FrameFile> frames;
  std::error_code ec;
  // With an error code passed in, a folder that cannot be opened gives an empty list instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    unsigned time = 0;
    int sequence = 0;
    const std::string name = entry.path().filename().string();
    if (std::sscanf(name.c_str(), "%9ums-%5d.png", &time, &sequence) == 2) {
      frames.push_back({time, sequence, entry.path().string()});
    }
  }
  // Directory order is unspecified, and comparing numbers puts frame 10 after frame 9.
  std::sort(frames.begin(), frames.end(), [](const FrameFile& a, const FrameFile& b) { return a.sequence < b.sequence; });
  return frames;
}
