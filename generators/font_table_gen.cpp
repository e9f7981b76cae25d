// Build-time generator of the host's CP932 bitmap font.
//
//   font_table_gen <glyphs.hex> <output.cpp>
//
// Reads a hex glyph file (one "CODEPOINT:HEXBITS" line per glyph, 32 hex digits for an
// 8 x 16 glyph, 64 for a 16 x 16 glyph, rows top to bottom, leftmost pixel in the highest
// bit) and writes a C++ source defining the table declared in platform/host/font.h.
//
// The repertoire is the code page 932 one: single bytes 0x20..0x7E and 0xA1..0xDF, and every
// double-byte code (a lead byte and a trail byte, as IsCp932Lead and IsCp932Trail tell them)
// that the C library's converter turns into one Unicode character. Bytes 0x5C and 0x7E take the yen
// sign and the overline, as a Japanese device shows them. Codes whose character has no glyph
// in the file are left out of the table (they draw as blank cells).
//
// Single-byte glyphs are 8 x 16 (16 bytes); double-byte glyphs are 16 x 16 (32 bytes, two a
// row, left half first). A double-byte character whose glyph is only 8 pixels wide is centred
// in its 16-pixel cell.
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/dos/cp932.h"
#include "platform/host/font.h"

namespace {

struct HexGlyph {
  int width;  // 8 or 16
  uint8_t rows[32];
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool ReadHexFile(const char* path, std::unordered_map<uint32_t, HexGlyph>* glyphs) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "font_table_gen: cannot open %s\n", path);
    return false;
  }
  std::string line;
  int lineNumber = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0 || colon > 6) {
      std::fprintf(stderr, "font_table_gen: %s:%d: no code point\n", path, lineNumber);
      return false;
    }
    uint32_t codePoint = 0;
    for (size_t i = 0; i < colon; ++i) {
      int d = HexDigit(line[i]);
      if (d < 0) {
        std::fprintf(stderr, "font_table_gen: %s:%d: bad code point\n", path, lineNumber);
        return false;
      }
      codePoint = codePoint * 16 + static_cast<uint32_t>(d);
    }
    size_t digits = line.size() - colon - 1;
    if (digits != 32 && digits != 64) {
      std::fprintf(stderr, "font_table_gen: %s:%d: %zu hex digits\n", path, lineNumber, digits);
      return false;
    }
    HexGlyph glyph{};
    glyph.width = digits == 32 ? 8 : 16;
    for (size_t i = 0; i < digits / 2; ++i) {
      int hi = HexDigit(line[colon + 1 + 2 * i]);
      int lo = HexDigit(line[colon + 2 + 2 * i]);
      if (hi < 0 || lo < 0) {
        std::fprintf(stderr, "font_table_gen: %s:%d: bad glyph bits\n", path, lineNumber);
        return false;
      }
      glyph.rows[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    (*glyphs)[codePoint] = glyph;
  }
  return true;
}

// The Unicode character of a CP932 byte sequence, or 0 when the converter has none.
uint32_t ToUnicode(iconv_t cd, const uint8_t* bytes, size_t count) {
  char inBuf[2];
  std::memcpy(inBuf, bytes, count);
  unsigned char outBuf[16];
  char* in = inBuf;
  size_t inLeft = count;
  char* out = reinterpret_cast<char*>(outBuf);
  size_t outLeft = sizeof outBuf;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  size_t r = iconv(cd, &in, &inLeft, &out, &outLeft);
  if (r == static_cast<size_t>(-1) || inLeft != 0 || sizeof outBuf - outLeft != 4) return 0;
  return static_cast<uint32_t>(outBuf[0]) | static_cast<uint32_t>(outBuf[1]) << 8 |
         static_cast<uint32_t>(outBuf[2]) << 16 | static_cast<uint32_t>(outBuf[3]) << 24;
}

// The table being made: the codes in order, their glyphs' bytes, and what the comment says.
struct FontTable {
  std::vector<uint16_t> codes;
  std::vector<uint8_t> bits;
  int singleCount = 0;
  int centred = 0;  // double-byte codes whose glyph is 8 wide
  int missing = 0;  // codes without a glyph
};

// Single bytes first: 16 bytes each, so that a glyph's offset follows from its index. False
// (said on stderr) when a glyph of one is not 8 wide.
bool AddSingleBytes(iconv_t cd, const std::unordered_map<uint32_t, HexGlyph>& glyphs, FontTable* table) {
  for (int b = 0x20; b <= 0xDF; ++b) {
    if (b > 0x7E && b < 0xA1) continue;
    uint8_t byte = static_cast<uint8_t>(b);
    uint32_t cp = b == 0x5C ? 0xA5 : b == 0x7E ? 0x203E : ToUnicode(cd, &byte, 1);
    auto it = cp ? glyphs.find(cp) : glyphs.end();
    if (it == glyphs.end()) {
      ++table->missing;
      continue;
    }
    if (it->second.width != 8) {
      std::fprintf(stderr, "font_table_gen: byte 0x%02X: glyph U+%04X is not 8 wide\n", b,
                   static_cast<unsigned>(cp));
      return false;
    }
    table->codes.push_back(static_cast<uint16_t>(b));
    table->bits.insert(table->bits.end(), it->second.rows, it->second.rows + 16);
    ++table->singleCount;
  }
  return true;
}

// One double-byte glyph's 32 bytes, two a row; an 8-pixel glyph centred in the 16-pixel cell.
void AddDoubleByteGlyph(const HexGlyph& g, std::vector<uint8_t>* bits) {
  for (int row = 0; row < 16; ++row) {
    if (g.width == 16) {
      bits->push_back(g.rows[2 * row]);
      bits->push_back(g.rows[2 * row + 1]);
    } else {
      // Centre the 8-pixel glyph: 4 blank columns on each side.
      bits->push_back(static_cast<uint8_t>(g.rows[row] >> 4));
      bits->push_back(static_cast<uint8_t>(g.rows[row] << 4));
    }
  }
}

// Double-byte codes in ascending order: 32 bytes each.
void AddDoubleBytes(iconv_t cd, const std::unordered_map<uint32_t, HexGlyph>& glyphs, FontTable* table) {
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (!IsCp932Lead(static_cast<unsigned char>(lead))) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (!IsCp932Trail(static_cast<uint8_t>(trail))) continue;
      uint8_t pair[2] = {static_cast<uint8_t>(lead), static_cast<uint8_t>(trail)};
      uint32_t cp = ToUnicode(cd, pair, 2);
      if (cp == 0) continue;  // not a character of the code page
      auto it = glyphs.find(cp);
      if (it == glyphs.end()) {
        ++table->missing;
        continue;
      }
      table->codes.push_back(static_cast<uint16_t>(lead << 8 | trail));
      AddDoubleByteGlyph(it->second, &table->bits);
      if (it->second.width == 8) ++table->centred;
    }
  }
}

// The table as C++ source. Written under a temporary name and renamed, so a failed run leaves
// no half table behind. False (said on stderr) when it cannot be written.
bool WriteTable(const FontTable& t, const char* hexPath, const char* path) {
  std::string tempPath = std::string(path) + ".tmp";
  std::FILE* out = std::fopen(tempPath.c_str(), "w");
  if (!out) {
    std::fprintf(stderr, "font_table_gen: cannot write %s\n", path);
    return false;
  }
  std::fprintf(out,
               "// Generated by generators/font_table_gen from %s; do not edit.\n"
               "// %zu glyphs (%d single-byte 8 x 16, %zu double-byte 16 x 16, %d of them "
               "centred 8-wide glyphs); %d codes have no glyph.\n"
               "#include \"platform/host/font.h\"\n\n",
               hexPath, t.codes.size(), t.singleCount, t.codes.size() - t.singleCount, t.centred, t.missing);
  std::fprintf(out, "const int kFontGlyphCount = %zu;\n", t.codes.size());
  std::fprintf(out, "const int kFontSingleByteCount = %d;\n\n", t.singleCount);
  std::fprintf(out, "const uint16_t kFontCodes[%zu] = {\n", t.codes.size());
  for (size_t i = 0; i < t.codes.size(); ++i) {
    std::fprintf(out, "%s0x%04X,%s", i % 12 == 0 ? "  " : " ", t.codes[i],
                 i % 12 == 11 || i + 1 == t.codes.size() ? "\n" : "");
  }
  std::fprintf(out, "};\n\nconst uint8_t kFontBits[%zu] = {\n", t.bits.size());
  for (size_t i = 0; i < t.bits.size(); ++i) {
    std::fprintf(out, "%s0x%02X,%s", i % 16 == 0 ? "  " : " ", t.bits[i],
                 i % 16 == 15 || i + 1 == t.bits.size() ? "\n" : "");
  }
  std::fprintf(out, "};\n");
  if (std::fclose(out) != 0 || std::rename(tempPath.c_str(), path) != 0) {
    std::fprintf(stderr, "font_table_gen: error writing %s\n", path);
    std::remove(tempPath.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: font_table_gen <glyphs.hex> <output.cpp>\n");
    return 2;
  }
  std::unordered_map<uint32_t, HexGlyph> glyphs;
  if (!ReadHexFile(argv[1], &glyphs)) return 1;

  iconv_t cd = iconv_open("UTF-32LE", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    std::fprintf(stderr, "font_table_gen: no CP932 converter (%s)\n", std::strerror(errno));
    return 1;
  }
  FontTable table;
  const bool ok = AddSingleBytes(cd, glyphs, &table);
  if (ok) AddDoubleBytes(cd, glyphs, &table);
  iconv_close(cd);
  return ok && WriteTable(table, argv[1], argv[2]) ? 0 : 1;
}
