#include "picture/view_blit.h"

#include <cstring>

#include "picture/frame_store.h"
#include "platform/host/screen.h"

namespace {

// A line's copies as fixed-size moves, worked out once for all the rows of a span. Each piece
// (destination offset, source offset, length of at least 16) is covered by 32-byte moves, or
// 16-byte ones when it is shorter than 32, that overlap only inside the piece; after a piece's
// first move the destination offsets are multiples of the move's size, so stores do not
// straddle cache lines needlessly.
struct LinePlan {
  int16_t dest32[8], src32[8];
  int16_t dest16[4], src16[4];
  int count32 = 0;
  int count16 = 0;
};

bool AddPiece(LinePlan* plan, int32_t dest, int32_t src, int32_t length) {
  if (length < 16) return false;
  const int32_t size = length >= 32 ? 32 : 16;
  int16_t* dests = size == 32 ? plan->dest32 : plan->dest16;
  int16_t* srcs = size == 32 ? plan->src32 : plan->src16;
  int& count = size == 32 ? plan->count32 : plan->count16;
  const int32_t end = dest + length;
  int32_t at = dest;
  for (;;) {
    dests[count] = static_cast<int16_t>(at);
    srcs[count] = static_cast<int16_t>(src + (at - dest));
    ++count;
    if (at + size >= end) break;
    at = (at + size) & ~(size - 1);
    if (at + size > end) at = end - size;
  }
  return true;
}

// Remainder of a by b (b > 0) in 0 .. b - 1.
inline int32_t FloorMod(int32_t a, int32_t b) {
  const int32_t m = a % b;
  return m < 0 ? m + b : m;
}

}  // namespace

void CopyBandRows(uint8_t* dest, const uint8_t* src, int16_t x, int16_t count, int16_t wrapMode) {
  const int32_t stride = GroupCount(pictureWidth) * kGroupBytes;
  const int32_t rowShown = pictureWidth / 4;  // bytes of a row that can be shown
  int32_t xb = x / 4;
  if (rowShown <= 0 || count <= 0) return;

  if ((wrapMode & kWrapHorizontal) == 0) {
    int32_t n, from, to;
    if (xb < 0) {
      n = xb + kScreenVisibleBytes < rowShown ? xb + kScreenVisibleBytes : rowShown;
      from = 0;
      to = -xb;
    } else {
      n = rowShown - xb < kScreenVisibleBytes ? rowShown - xb : kScreenVisibleBytes;
      from = xb;
      to = 0;
    }
    if (n <= 0) return;
    for (int16_t i = 0; i < count; ++i, dest += kScreenStride, src += stride) {
      CopyBlock(dest + to, src + from, n);
    }
    return;
  }

  // Screen byte t shows row byte (t + xb) mod W: the tail of the row from that byte, then the
  // row again from its start as often as the line needs (twice at most when W >= 160).
  xb = FloorMod(xb, rowShown);
  const int32_t first = rowShown - xb < kScreenVisibleBytes ? rowShown - xb : kScreenVisibleBytes;
  if (first + rowShown >= kScreenVisibleBytes) {
    const int32_t second = kScreenVisibleBytes - first;
    LinePlan plan;
    if (AddPiece(&plan, 0, xb, first) && (second == 0 || AddPiece(&plan, first, 0, second))) {
      for (int16_t i = 0; i < count; ++i, dest += kScreenStride, src += stride) {
        for (int k = 0; k < plan.count32; ++k) std::memcpy(dest + plan.dest32[k], src + plan.src32[k], 32);
        for (int k = 0; k < plan.count16; ++k) std::memcpy(dest + plan.dest16[k], src + plan.src16[k], 16);
      }
      return;
    }
    for (int16_t i = 0; i < count; ++i, dest += kScreenStride, src += stride) {
      CopyBlock(dest, src + xb, first);
      CopyBlock(dest + first, src, second);
    }
    return;
  }
  for (int16_t i = 0; i < count; ++i, dest += kScreenStride, src += stride) {
    CopyBlock(dest, src + xb, first);
    for (int32_t t = first; t < kScreenVisibleBytes; t += rowShown) {
      const int32_t n = kScreenVisibleBytes - t < rowShown ? kScreenVisibleBytes - t : rowShown;
      CopyBlock(dest + t, src, n);
    }
  }
}

void ShowView(int16_t x, int16_t y, int16_t wrapMode) {
  const int16_t groups = GroupCount(pictureWidth);
  const int32_t perBand = RowsPerBand(groups);
  // Rows drawn: the picture's height, but never more than the bands hold at this width. A
  // failed load leaves its new width beside the height of the last good picture, which may be
  // taller than a wider picture's rows can be.
  int32_t height = pictureHeight;
  if (height > RowCapacity(groups)) height = RowCapacity(groups);
  if (height <= 0 || perBand <= 0) return;

  int32_t line;   // first screen line of the run
  int32_t row;    // picture row shown on it
  int32_t lines;  // lines in the run
  if ((wrapMode & kWrapVertical) != 0) {
    row = FloorMod(y, height);
    line = 0;
    lines = kScreenLines;
  } else if (y < 0) {
    row = 0;
    line = -y;
    lines = kScreenLines + y < height ? kScreenLines + y : height;
  } else {
    row = y;
    line = 0;
    lines = kScreenLines < height - y ? kScreenLines : height - y;
  }
  if (lines <= 0) return;

  // Spans of rows that lie in one band, top of the screen downward.
  const int32_t stride = groups * kGroupBytes;
  int32_t band = row / perBand;
  int32_t offset = row % perBand;
  while (lines > 0) {
    const int32_t bandEnd = (band + 1) * perBand < height ? (band + 1) * perBand : height;
    int32_t span = bandEnd - (band * perBand + offset);
    if (span > lines) span = lines;
    CopyBandRows(screenMemory + line * kScreenStride, bandPtr[band] + offset * stride, x,
                 static_cast<int16_t>(span), wrapMode);
    line += span;
    lines -= span;
    band = height > (band + 1) * perBand ? band + 1 : 0;
    offset = 0;
  }
}

void FillScreen(int16_t level) {
  std::memset(screenMemory, static_cast<uint8_t>(level * 0x55), sizeof screenMemory);
}
