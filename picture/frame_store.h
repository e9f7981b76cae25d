// The picture memory: four bands holding the rows of the one picture loaded, 2 bits a pixel,
// beside the GrayMap (palette index to gray level) and the WorkBuffer (file row buffer).
//
// Row addressing depends on the picture's width: a row is g column groups of 256 bytes
// (g = (width - 1) / 1024 + 1, at most 4), a band holds bandRows / g rows, and row r lies in
// band r / rowsPerBand at byte (r mod rowsPerBand) * g * 256. Pixel 4b + i of a row sits in
// bits 2i and 2i + 1 of byte b, the leftmost pixel in the lowest bits, as on the screen.
#pragma once
#include <cstdint>
#include <cstring>

constexpr int kBandCount = 4;
constexpr int kGroupBytes = 256;               // bytes of one column group
constexpr int kGroupPixels = kGroupBytes * 4;  // 1024 pixels: four a byte
constexpr int16_t kMaxGroups = 4;
constexpr int16_t kMaxPictureWidth = kMaxGroups * kGroupPixels;  // 4096

extern int32_t bandRows;                // 252 or 240 after allocation, 0 after a failure
extern uint8_t* GrayMap;                // 256 entries
extern uint8_t* bandPtr[kBandCount];
extern int16_t pictureWidth;
extern int16_t pictureHeight;
extern int16_t directGray;
extern uint8_t* WorkBuffer;
extern int16_t workBufferSize;

// 0 when the GrayMap and all four bands were obtained, -1 otherwise.
int16_t AllocateFrameStore();
// Gives back whatever is allocated; safe after a failed allocation and when called twice.
int16_t FreeFrameStore();
// The size of the picture now in the bands.
void GetPictureSize(int16_t* width, int16_t* height);

// Row addressing for a picture of the given width.
inline int16_t GroupCount(int32_t width) {
  const int32_t g = (width - 1) / kGroupPixels + 1;
  if (g < 1) return 1;  // widths of 0 or less address like one group
  return static_cast<int16_t>(g > kMaxGroups ? kMaxGroups : g);
}
inline int16_t RowsPerBand(int16_t groups) { return static_cast<int16_t>(bandRows / groups); }
inline int16_t RowCapacity(int16_t groups) { return static_cast<int16_t>(kBandCount * RowsPerBand(groups)); }
// Start of picture row r (0 <= r < row capacity) for `groups` column groups.
inline uint8_t* PictureRow(int16_t r, int16_t groups) {
  const int16_t perBand = RowsPerBand(groups);
  return bandPtr[r / perBand] + static_cast<int32_t>(r % perBand) * groups * kGroupBytes;
}

// A short block move (row pieces) with fixed-size moves, the last overlapping the one before
// it: quicker for a few hundred bytes than the string instructions a compiler picks for a
// copy of unknown length. Source and destination never overlap; n >= 0.
inline void CopyBlock(uint8_t* d, const uint8_t* s, int32_t n) {
  if (n >= 32) {
    for (int32_t i = 0; i + 32 < n; i += 32) std::memcpy(d + i, s + i, 32);
    std::memcpy(d + n - 32, s + n - 32, 32);
  } else if (n >= 16) {
    std::memcpy(d, s, 16);
    std::memcpy(d + n - 16, s + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(d, s, 8);
    std::memcpy(d + n - 8, s + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(d, s, 4);
    std::memcpy(d + n - 4, s + n - 4, 4);
  } else if (n > 0) {
    d[0] = s[0];
    d[n / 2] = s[n / 2];
    d[n - 1] = s[n - 1];
  }
}
