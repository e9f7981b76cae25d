// Writes gray PNG files: screen memory's visible 640 x 240 pixels, or any picture of 2-bit
// rows packed as the screen packs them, gray levels 0..3 as 255, 170, 85 and 0.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/host/screen.h"

constexpr int kScreenWidth = kScreenVisibleWidth;
constexpr int kScreenHeight = kScreenLines;

// The 8-bit gray that stands for each gray level (0 white .. 3 black).
constexpr uint8_t kLevelGrays[4] = {255, 170, 85, 0};

// How a screen's pixels are compressed.
enum class PngEncoding {
  // By the PNG library with its defaults: zlib's default level, each row filtered as suits it.
  kLibraryDefault,
  // By the PNG library at zlib's fastest level with runs only, rows unfiltered: what screens
  // and frames are written with (bench/png_bench.cpp compares the two).
  kLibraryFastest,
};

// True when the file was written; otherwise `why` (when given) says what stopped it.
bool WriteScreenPng(const std::string& path, const uint8_t* screen, std::string* why = nullptr);
// The same into an open stream, which stays open. True when every byte was handed to it.
bool WriteScreenPng(FILE* fp, const uint8_t* screen);
// The PNG file of a screen, into `png`; false when it could not be made.
bool EncodeScreenPng(const uint8_t* screen, PngEncoding encoding, std::vector<uint8_t>* png);
// The visible pixels as 8-bit grays, 640 x 240, row after row.
void ScreenToGrays(const uint8_t* screen, uint8_t* grays);
// The first `width` pixels of a packed row (pixel 4b + i in bits 2i and 2i + 1 of byte b) as
// 8-bit grays.
void PackedRowToGrays(const uint8_t* packed, int width, uint8_t* grays);
// Writes `height` rows of `width` 8-bit grays to an open stream, or with `channels` 2 of
// gray and alpha pairs, by the PNG library with its defaults; the caller closes it. True when
// every byte was handed to the stream.
bool WriteGrayPng(FILE* fp, const uint8_t* grays, int width, int height, int channels = 1);
// Rows of `width` 8-bit grays (or, with `channels` 2, gray and alpha pairs) encoded as PNG by
// the PNG library, loaded by the first call: into `fp` when it is set, otherwise appended to
// `memory`; at zlib's fastest level with rows unfiltered when `fastest` is set, otherwise with
// the library's defaults. False when the library cannot be loaded or fails.
bool EncodeGrayPng(const uint8_t* grays, int width, int height, int channels, bool fastest, FILE* fp,
                   std::vector<uint8_t>* memory);

// Bytes in base64, as a data: address embeds a PNG (or any file) in a page or an SVG.
std::string Base64(const std::vector<uint8_t>& bytes);
