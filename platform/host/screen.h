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
