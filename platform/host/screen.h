// Screen memory: 240 lines of 256 bytes, 2 bits a pixel (gray 0 white .. 3 black), pixel
// 4b + i of a line in bits 2i and 2i + 1 of byte b. Bytes 0 to 159 of a line are the 640
// visible pixels. The player writes it directly; the backend shows it.
#pragma once
#include <cstdint>

constexpr int kScreenLines = 240;
constexpr int kScreenStride = 256;
constexpr int kScreenVisibleBytes = 160;
constexpr int kScreenVisibleWidth = kScreenVisibleBytes * 4;  // 640 pixels
constexpr int kScreenBytes = kScreenLines * kScreenStride;  // 61,440

extern uint8_t screenMemory[kScreenBytes];

// The gray level a colour of blue, green and red bytes (0..255 each) shows as: of the brightness
// (11 * blue + 59 * green + 30 * red) / 100, below 80 is black (3), below 160 dark gray (2),
// below 224 light gray (1), and from 224 up white (0). Pictures and the host's bitmaps both
// follow it.
constexpr uint8_t GrayOfColour(uint32_t blue, uint32_t green, uint32_t red) {
  const uint32_t sum = 11 * blue + 59 * green + 30 * red;  // 100 times the brightness
  return static_cast<uint8_t>((sum < 8000) + (sum < 16000) + (sum < 22400));
}
