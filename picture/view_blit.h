// Copying the 640 x 240 view of the current picture into screen memory, with optional wrap.
#pragma once
#include <cstdint>

// wrapMode bits.
constexpr int16_t kWrapHorizontal = 1;
constexpr int16_t kWrapVertical = 2;

// Shows the picture with picture pixel (x, y) at the screen's top-left corner.
void ShowView(int16_t x, int16_t y, int16_t wrapMode);
// Copies `count` picture rows of one band, starting at `src`, to the screen lines starting at
// `dest`; rows advance by the picture's row stride, lines by 256 bytes.
void CopyBandRows(uint8_t* dest, const uint8_t* src, int16_t x, int16_t count, int16_t wrapMode);
// Sets all of screen memory to one gray level (0 .. 3).
void FillScreen(int16_t level);
