#include "platform/host/font.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/dos/cp932.h"
#include "platform/host/screen.h"

namespace {

// The "on" mask of 8 glyph pixels (leftmost in the highest bit) as screen bits: pixel i of the
// 8 in bits 2i and 2i + 1, as screen memory holds a line's pixels from its low bits up.
struct SpreadBits {
  uint16_t masks[256];
  constexpr SpreadBits() : masks() {
    for (int b = 0; b < 256; ++b) {
      for (int i = 0; i < 8; ++i) {
        if ((b >> (7 - i)) & 1) masks[b] |= static_cast<uint16_t>(3u << (2 * i));
      }
    }
  }
};
constexpr SpreadBits kSpread;

// One cell at pixel column cellX (may be off either side), rows firstRow..endRow of the cell
// already clipped to the screen. glyph is null for a blank cell. Each row is laid over the
// screen bytes it covers as masks: the cell's columns on the screen, and its glyph pixels.
void DrawCell(uint8_t* screen, int64_t cellX, int y, int firstRow, int endRow,
              const uint8_t* glyph, int width, uint8_t textGray, int backGray) {
  const int firstCol = cellX < 0 ? static_cast<int>(-cellX) : 0;
  const int endCol = static_cast<int>(std::min<int64_t>(width, kScreenVisibleWidth - cellX));
  if (firstCol >= endCol) return;
  const bool opaque = backGray >= 0;
  // The cell's first screen byte (maybe off the left edge) and its pixel there.
  const int64_t firstByte = cellX >> 2;  // rounds down for cells that start off the left
  const int lead = static_cast<int>(cellX & 3);
  // Screen bits of the columns firstCol..endCol, shifted to the cell's place in its bytes.
  const uint64_t columns = (((uint64_t{1} << (2 * endCol)) - 1) & ~((uint64_t{1} << (2 * firstCol)) - 1)) << (2 * lead);
  const uint64_t textBits = uint64_t{0x5555555555555555} * textGray;
  const uint64_t backBits = uint64_t{0x5555555555555555} * static_cast<uint8_t>(backGray & 3);
  const int bytes = (lead + width + 3) / 4;
  const bool whole = std::endian::native == std::endian::little && firstByte >= 0 &&
                     firstByte + 8 <= kScreenVisibleBytes;
  for (int row = firstRow; row < endRow; ++row) {
    uint64_t on = 0;
    if (glyph) {
      on = width == 16 ? (kSpread.masks[glyph[2 * row]] | uint64_t{kSpread.masks[glyph[2 * row + 1]]} << 16)
                       : kSpread.masks[glyph[row]];
      on <<= 2 * lead;
    }
    if (!opaque && on == 0) continue;
    const uint64_t write = opaque ? columns : (on & columns);
    const uint64_t value = (on & textBits) | (~on & backBits);
    uint8_t* line = screen + (y + row) * kScreenStride;
    if (whole) {
      // The eight bytes from the cell's first lie on the visible line: changed as one word,
      // the bytes and pixels the mask leaves out as they were.
      uint64_t word;
      std::memcpy(&word, line + firstByte, sizeof word);
      word = (word & ~write) | (value & write);
      std::memcpy(line + firstByte, &word, sizeof word);
      continue;
    }
    for (int b = 0; b < bytes; ++b) {
      const uint8_t mask = static_cast<uint8_t>(write >> (8 * b));
      if (mask == 0) continue;  // off the screen, or nothing of the glyph there
      uint8_t& cell = line[firstByte + b];
      cell = static_cast<uint8_t>((cell & ~mask) | (static_cast<uint8_t>(value >> (8 * b)) & mask));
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
