/*
 * Draws CP932 text straight into packed screen memory, where a byte holds four 2-bit pixels, the
 * leftmost in the lowest bits. DrawCp932Text splits the bytes into cells, looks each code up with
 * FindCp932Glyph and passes the glyph rows to DrawCell, which merges them in pixel by pixel. Rows
 * are clipped once for the whole text and columns for each cell, so DrawCell relies on the row
 * range it is given.
 */
#include "platform/host/font.h"

#include <algorithm>

#include "platform/dos/cp932.h"
#include "platform/host/screen.h"

namespace {

// One cell at pixel column cellX (may be off either side), rows firstRow..endRow of the cell
// already clipped to the screen. glyph is null for a blank cell.
void DrawCell(uint8_t* screen, int64_t cellX, int y, int firstRow, int endRow,
              const uint8_t* glyph, int width, uint8_t textGray, int backGray) {
  // A 16-pixel cell at -3 starts at its column 3; one at 632 ends before its column 8, since 640 -
  // 632 = 8.
  const int firstCol = cellX < 0 ? static_cast<int>(-cellX) : 0;
  const int endCol = static_cast<int>(std::min<int64_t>(width, kScreenVisibleWidth - cellX));
  const bool opaque = backGray >= 0;
  const uint8_t back = static_cast<uint8_t>(backGray & 3);
  for (int row = firstRow; row < endRow; ++row) {
    unsigned rowBits = 0;
    if (glyph) {
      rowBits = width == 16 ? static_cast<unsigned>(glyph[2 * row] << 8 | glyph[2 * row + 1])
                            : glyph[row];
    }
    if (!opaque && rowBits == 0) continue;
    uint8_t* line = screen + (y + row) * kScreenStride;
    for (int col = firstCol; col < endCol; ++col) {
      // The leftmost pixel is the highest bit, so column 0 of an 8-pixel cell tests bit 7.
      const bool on = (rowBits >> (width - 1 - col)) & 1;
      if (!on && !opaque) continue;
      const int px = static_cast<int>(cellX + col);
      const int shift = (px & 3) * 2;
      uint8_t& cell = line[px >> 2];
      cell = static_cast<uint8_t>((cell & ~(3 << shift)) | ((on ? textGray : back) << shift));
    }
  }
}

}  // namespace

bool FindCp932Glyph(uint16_t code, FontGlyph* glyph) {
  const uint16_t* end = kFontCodes + kFontGlyphCount;
  // The binary search depends on kFontCodes being in ascending order.
  const uint16_t* found = std::lower_bound(kFontCodes, end, code);
  if (found == end || *found != code) return false;
  const int index = static_cast<int>(found - kFontCodes);
  if (index < kFontSingleByteCount) {
    glyph->bits = kFontBits + 16 * index;
    glyph->width = 8;
  } else {
    glyph->bits = kFontBits + 16 * kFontSingleByteCount + 32 * (index - kFontSingleByteCount);
    glyph->width = 16;
  }
  return true;
}

void DrawCp932Text(uint8_t* screen, int x, int y, const char* text, int length, int textGray,
                   int backGray) {
  if (!screen || !text || length <= 0) return;
  if (y >= kScreenLines || y <= -kFontHeight) return;
  const int firstRow = y < 0 ? -y : 0;
  const int endRow = std::min(kFontHeight, kScreenLines - y);
  const uint8_t gray = static_cast<uint8_t>(textGray & 3);
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);

  int64_t cellX = x;  // wide enough for any x plus 8 pixels a byte
  int i = 0;
  while (i < length && cellX < kScreenVisibleWidth) {
    uint16_t code = bytes[i];
    int width = 8;
    if (IsCp932Lead(bytes[i]) && i + 1 < length && IsCp932Trail(bytes[i + 1])) {
      code = static_cast<uint16_t>(bytes[i] << 8 | bytes[i + 1]);
      width = 16;
      i += 2;
    } else {
      i += 1;
    }
    // A cell wholly left of the screen skips the lookup but still advances cellX, so later cells
    // keep their places.
    if (cellX + width > 0) {
      FontGlyph glyph{};
      const bool found = FindCp932Glyph(code, &glyph);
      DrawCell(screen, cellX, y, firstRow, endRow, found ? glyph.bits : nullptr, width, gray,
               backGray);
    }
    cellX += width;
  }
}
