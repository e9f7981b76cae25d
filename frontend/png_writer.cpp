#include "frontend/png_writer.h"

#include <png.h>

#include <cstdio>
#include <vector>

void ScreenToGrays(const uint8_t* screen, uint8_t* grays) {
  static const uint8_t kGray[4] = {255, 170, 85, 0};
  for (int y = 0; y < kScreenHeight; ++y) {
    const uint8_t* line = screen + y * kScreenStride;
    uint8_t* out = grays + y * kScreenWidth;
    for (int x = 0; x < kScreenWidth; ++x) out[x] = kGray[(line[x >> 2] >> ((x & 3) * 2)) & 3];
  }
}

bool WriteScreenPng(const std::string& path, const uint8_t* screen) {
  std::vector<uint8_t> grays(kScreenWidth * kScreenHeight);
  ScreenToGrays(screen, grays.data());
  FILE* fp = std::fopen(path.c_str(), "wb");
  if (fp == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(fp);
    return false;
  }
  png_init_io(png, fp);
  png_set_IHDR(png, info, kScreenWidth, kScreenHeight, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < kScreenHeight; ++y) png_write_row(png, grays.data() + y * kScreenWidth);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(fp) == 0;
}
