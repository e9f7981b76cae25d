// The host's CP932 bitmap font and text drawing into screen memory.
//
// Every byte of a text is one 8-pixel column of cells: a single-byte character (ASCII,
// half-width katakana) is an 8 x 16 cell, a double-byte character a 16 x 16 cell. Byte 0x5C
// shows as the yen sign and 0x7E as an overline. The glyphs are compiled in from a table
// generated at build time (generators/font_table_gen.cpp).
#pragma once
#include <cstdint>

constexpr int kFontHeight = 16;

// True for a byte that can end a double-byte CP932 character begun by a lead byte
// (IsCp932Lead, platform/dos/cp932.h).
inline bool IsCp932Trail(uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

struct FontGlyph {
  const uint8_t* bits;  // 16 rows of width / 8 bytes, leftmost pixel in the highest bit
  int width;            // 8 or 16
};

// The glyph of a CP932 code: a single byte (0x00..0xFF) or a double-byte code written as
// lead * 256 + trail. Returns false, leaving *glyph alone, when the font has no such code.
bool FindCp932Glyph(uint16_t code, FontGlyph* glyph);

// Draws length bytes of CP932 text with the top-left of its first cell at (x, y). Each byte
// advances 8 pixels. A lead byte followed by a trail byte forms one 16-pixel character; a lead
// byte without a valid trail (or at the end of the text) is a blank 8-pixel cell on its own.
// Codes outside the font draw blank cells of their width. Glyph pixels get textGray (0..3);
// the other pixels of each cell get backGray, or are left as they are when backGray is -1.
// Drawing is clipped to the visible 640 x 240; bytes 160..255 of a line are never written.
void DrawCp932Text(uint8_t* screen, int x, int y, const char* text, int length, int textGray,
                   int backGray);

// The generated table: kFontCodes holds the codes in ascending order, the single bytes first.
// Glyph i starts at kFontBits[16 * i] for single bytes (i < kFontSingleByteCount), and at
// kFontBits[16 * kFontSingleByteCount + 32 * (i - kFontSingleByteCount)] for double bytes.
extern const int kFontGlyphCount;
extern const int kFontSingleByteCount;
extern const uint16_t kFontCodes[];
extern const uint8_t kFontBits[];
