#include "frontend/png_writer.h"

#include <png.h>

#include <cstdio>
#include <vector>

void PackedRowToGrays(const uint8_t* packed, int width, uint8_t* grays) {
  for (int x = 0; x < width; ++x) grays[x] = kLevelGrays[(packed[x >> 2] >> ((x & 3) * 2)) & 3];
}

void ScreenToGrays(const uint8_t* screen, uint8_t* grays) {
  for (int y = 0; y < kScreenHeight; ++y) {
    PackedRowToGrays(screen + y * kScreenStride, kScreenWidth, grays + y * kScreenWidth);
  }
}

bool WriteGrayPng(FILE* fp, const uint8_t* grays, int width, int height, int channels) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, fp);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               channels == 2 ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) png_write_row(png, grays + static_cast<size_t>(y) * width * channels);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::ferror(fp) == 0;
}

bool WriteScreenPng(FILE* fp, const uint8_t* screen) {
  std::vector<uint8_t> grays(kScreenWidth * kScreenHeight);
  ScreenToGrays(screen, grays.data());
  return WriteGrayPng(fp, grays.data(), kScreenWidth, kScreenHeight);
}

bool WriteScreenPng(const std::string& path, const uint8_t* screen) {
  FILE* fp = std::fopen(path.c_str(), "wb");
  if (fp == nullptr) return false;
  const bool written = WriteScreenPng(fp, screen);
  return std::fclose(fp) == 0 && written;
}
