// Drawing on a drawing context. Each setting service holds its value per context and returns
// the value it replaces; fills and text are drawn into screen memory, clipped to the visible
// 640 x 240 (bytes 160 to 255 of a line are never written).
//
// What the setting values mean:
//   gray values (0x4D, 0x49): the high byte is a brightness from 0 (black) to 7 (white); the
//     screen's four grays take two steps each, so gray level = 3 - brightness / 2. 0x100
//     (kHostBlack) is black, 0x700 (kHostWhite) white; a fresh context holds 0 (black). The low
//     byte is not used.
//   0x4D  the text gray: the pixels of each glyph.
//   0x49  the background gray: the rest of each text cell in opaque mode, and the fill of the
//         background brush.
//   0x4A  the background mode: 2 (kHostOpaque) is opaque (text cells are filled with the
//         background gray); any other value, the title screen's 1 (kHostTransparent) and a fresh
//         context's 0, is transparent (only the glyph pixels are drawn).
//   0x4B  the brush of 0x42: 1 (kHostBackgroundBrush) paints in the background gray, 2
//         (kHostTextBrush) in the text gray; any other value (a fresh context's 0) is the
//         hollow brush, which paints nothing. The 32-bit argument is not used.
//   0x48  the raster mode, held and returned; fills and text always replace the pixels.
#include <algorithm>
#include <cstring>

#include "platform/host/font.h"
#include "platform/host/host_state.h"
#include "platform/host/screen.h"

namespace {

int16_t Swap(int16_t* slot, int16_t value) {
  const int16_t previous = *slot;
  *slot = value;
  return previous;
}

// Puts a new value into one setting of a context and returns the one it replaces.
int16_t SwapDcSetting(HostHandle dc, int16_t HostDc::*setting, int16_t value) {
  HostDc* d = HostFind(host.dcs, dc);
  return d != nullptr ? Swap(&(d->*setting), value) : 0;
}

}  // namespace

int HostGrayOf(int16_t value) {
  const int brightness = (static_cast<uint16_t>(value) >> 8) & 7;
  return 3 - brightness / 2;
}

uint8_t HostGetPixel(int x, int y) {
  return static_cast<uint8_t>((screenMemory[y * kScreenStride + (x >> 2)] >> ((x & 3) * 2)) & 3);
}

void HostPutPixel(int x, int y, uint8_t gray) {
  uint8_t& cell = screenMemory[y * kScreenStride + (x >> 2)];
  const int shift = (x & 3) * 2;
  cell = static_cast<uint8_t>((cell & ~(3 << shift)) | ((gray & 3) << shift));
}

void HostFillScreenRect(int left, int top, int right, int bottom, uint8_t gray) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, kScreenVisibleWidth - 1);
  bottom = std::min(bottom, kScreenLines - 1);
  if (left > right) return;
  // Whole bytes of four pixels at once; the pixels of a partly covered byte one by one.
  const int firstWhole = (left + 3) / 4;
  const int endWhole = (right + 1) / 4;
  const uint8_t pattern = static_cast<uint8_t>((gray & 3) * 0x55);
  for (int y = top; y <= bottom; ++y) {
    if (firstWhole >= endWhole) {
      for (int x = left; x <= right; ++x) HostPutPixel(x, y, gray);
      continue;
    }
    for (int x = left; x < firstWhole * 4; ++x) HostPutPixel(x, y, gray);
    std::memset(screenMemory + y * kScreenStride + firstWhole, pattern, static_cast<size_t>(endWhole - firstWhole));
    for (int x = endWhole * 4; x <= right; ++x) HostPutPixel(x, y, gray);
  }
}

// Fills the rectangle, corners included, with the context's brush.
int16_t HostService42(HostHandle dc, const HostRect* rect) {
  if (HostCallFails(kHostService42, {dc, rect ? rect->left : 0, rect ? rect->top : 0, rect ? rect->right : 0,
                                     rect ? rect->bottom : 0})) {
    return 0;
  }
  const HostDc* d = HostFind(host.dcs, dc);
  if (d == nullptr || rect == nullptr) return 0;
  if (d->brush == kHostBackgroundBrush || d->brush == kHostTextBrush) {
    const int16_t gray = d->brush == kHostBackgroundBrush ? d->backgroundGray : d->textGray;
    HostFillScreenRect(rect->left, rect->top, rect->right, rect->bottom, static_cast<uint8_t>(HostGrayOf(gray)));
  }
  return 1;
}

int16_t HostService48(HostHandle dc, int16_t value) {
  if (HostCallFails(kHostService48, {dc, value})) return 0;
  return SwapDcSetting(dc, &HostDc::rasterMode, value);
}

int16_t HostService49(HostHandle dc, int16_t value) {
  if (HostCallFails(kHostService49, {dc, value})) return 0;
  return SwapDcSetting(dc, &HostDc::backgroundGray, value);
}

int16_t HostService4A(HostHandle dc, int16_t value) {
  if (HostCallFails(kHostService4A, {dc, value})) return 0;
  return SwapDcSetting(dc, &HostDc::backgroundMode, value);
}

int16_t HostService4B(HostHandle dc, int16_t value, int32_t extra) {
  if (HostCallFails(kHostService4B, {dc, value, extra})) return 0;
  return SwapDcSetting(dc, &HostDc::brush, value);
}

int16_t HostService4D(HostHandle dc, int16_t value) {
  if (HostCallFails(kHostService4D, {dc, value})) return 0;
  return SwapDcSetting(dc, &HostDc::textGray, value);
}

// Draws `length` bytes of CP932 text with the top-left of its first cell at (x, y).
int16_t HostTextOut(HostHandle dc, int16_t x, int16_t y, const char* text, int16_t length) {
  if (HostCallFails(kHostTextOut, {dc, x, y, length}, {text})) return 0;
  const HostDc* d = HostFind(host.dcs, dc);
  if (d == nullptr || text == nullptr || length < 0) return 0;
  const int back = d->backgroundMode == kHostOpaque ? HostGrayOf(d->backgroundGray) : -1;
  DrawCp932Text(screenMemory, x, y, text, length, HostGrayOf(d->textGray), back);
  return 1;
}
