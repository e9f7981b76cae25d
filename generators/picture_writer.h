// Writers of the picture files the player reads: BMP of 1, 4, 8 and 24 bits a pixel with
// their palettes, and MGB rows plain or run-length coded. Used by the tests, the benchmarks
// and the demo generator; pictures are given as pixel arrays, top row first.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct BmpPicture {
  int32_t width = 0;
  int32_t height = 0;
  int16_t bitsPerPixel = 24;      // 1, 4, 8 or 24
  // Top row first. 1, 4 and 8 bits: one palette index a pixel. 24 bits: blue, green, red.
  std::vector<uint8_t> pixels;
  std::vector<uint32_t> palette;  // entries as 0xRRGGBB, written in order
  // biClrUsed: -1 writes 0 when the palette has the depth's default size (2, 16, 256; none
  // for 24 bits) and the palette's size otherwise.
  int64_t colorsUsed = -1;
  bool topDown = false;           // write a negative biHeight and the rows top row first
};

// The whole file: 14-byte file header, 40-byte info header, palette, rows padded to 4 bytes.
std::vector<uint8_t> EncodeBmp(const BmpPicture& picture);

// A picture of gray levels (0 white .. 3 black), one a pixel, top row first.
struct GrayPicture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> levels;
};

// (width + 3) / 4 bytes, pixel 4b + i in bits 2i and 2i + 1 of byte b.
std::vector<uint8_t> PackGrayRow(const uint8_t* levels, int32_t width);
// The same into `packed`, which has room for the row.
void PackGrayRowInto(const uint8_t* levels, int32_t width, uint8_t* packed);
// The runs of a packed row: repeats of 3 to 127 bytes as 0x80 + length and the byte, the
// rest as literal runs of up to 127 bytes.
std::vector<uint8_t> CodeMgbRuns(const std::vector<uint8_t>& packed);

enum class MgbRows { kPlain, kCoded };
// The whole file. Coded rows whose runs are not shorter than the row are stored with Count 0.
std::vector<uint8_t> EncodeMgb(const GrayPicture& picture, MgbRows rows);

// Little-endian field writers, also handy for patching a file's header.
// Little-endian fields: appended to the end, or written over the bytes at `offset`.
void AppendLe16(std::vector<uint8_t>* out, uint32_t value);
void AppendLe32(std::vector<uint8_t>* out, uint32_t value);
void PutLe16(std::vector<uint8_t>* bytes, size_t offset, uint32_t value);
void PutLe32(std::vector<uint8_t>* bytes, size_t offset, uint32_t value);

// Writes the bytes to a host file; false when it cannot be written.
bool WritePictureFile(const std::string& hostPath, const std::vector<uint8_t>& bytes);
