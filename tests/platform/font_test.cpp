// The compiled-in CP932 font and the text drawing into screen memory. Expected pixels come
// from the glyph file itself, read here on its own, through a small code-to-character table.
#include "platform/host/font.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/host/screen.h"

namespace {

const char* const kHexPath = "/usr/share/unifont/unifont_jp.hex";

// CP932 codes the tests draw, with the Unicode character each one shows.
const std::map<int, uint32_t> kCodeToUnicode = {
    {0x41, 0x0041},    // A
    {0x3F, 0x003F},    // ?
    {0x58, 0x0058},    // X
    {0x5C, 0x00A5},    // yen sign
    {0x7E, 0x203E},    // overline
    {0xB1, 0xFF71},    // half-width katakana a
    {0x936F, 0x767B},  // kanji "to" (register)
    {0x8265, 0xFF26},  // full-width F
    {0x826B, 0xFF2C},  // full-width L
    {0x8268, 0xFF29},  // full-width I
    {0x826F, 0xFF30},  // full-width P
    {0x8356, 0x30B7},  // katakana shi
    {0x8387, 0x30E7},  // small katakana yo
    {0x815B, 0x30FC},  // long vowel mark
    {0x839F, 0x0391},  // Greek capital alpha, an 8-pixel glyph in a 16-pixel cell
};

struct HexGlyph {
  int width = 0;
  std::vector<uint8_t> bytes;
  bool Pixel(int row, int col) const {
    const int perRow = width / 8;
    return (bytes[row * perRow + col / 8] >> (7 - col % 8)) & 1;
  }
};

// Gray of a screen pixel.
int PixelAt(const std::vector<uint8_t>& screen, int x, int y) {
  return (screen[y * kScreenStride + x / 4] >> ((x % 4) * 2)) & 3;
}

void SetPixel(std::vector<uint8_t>* screen, int x, int y, int gray) {
  uint8_t& b = (*screen)[y * kScreenStride + x / 4];
  const int shift = (x % 4) * 2;
  b = static_cast<uint8_t>((b & ~(3 << shift)) | (gray << shift));
}

class FontTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::ifstream in(kHexPath);
    ASSERT_TRUE(in) << kHexPath;
    std::map<uint32_t, bool> wanted;
    for (const auto& [code, cp] : kCodeToUnicode) wanted[cp] = true;
    std::string line;
    while (std::getline(in, line)) {
      const size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      const uint32_t cp = static_cast<uint32_t>(std::stoul(line.substr(0, colon), nullptr, 16));
      if (!wanted.count(cp)) continue;
      HexGlyph g;
      const std::string hex = line.substr(colon + 1);
      g.width = hex.size() == 64 ? 16 : 8;
      for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        g.bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
      }
      glyphs_[cp] = g;
    }
    ASSERT_EQ(glyphs_.size(), wanted.size());
  }

  void SetUp() override {
    screen_.resize(kScreenBytes);
    for (int i = 0; i < kScreenBytes; ++i) screen_[i] = static_cast<uint8_t>(i * 37 + 11);
  }

  // Splits CP932 bytes into the codes the tests know (double bytes for the table's codes
  // above 0xFF), with each one's cell width.
  static std::vector<std::pair<int, int>> Codes(const std::string& text) {
    std::vector<std::pair<int, int>> codes;
    for (size_t i = 0; i < text.size();) {
      const int pair = i + 1 < text.size() ? (static_cast<uint8_t>(text[i]) << 8 |
                                              static_cast<uint8_t>(text[i + 1]))
                                           : -1;
      if (pair > 0xFF && kCodeToUnicode.count(pair)) {
        codes.push_back({pair, 16});
        i += 2;
      } else {
        codes.push_back({static_cast<uint8_t>(text[i]), 8});
        i += 1;
      }
    }
    return codes;
  }

  // The screen as it must look after drawing text at (x, y): every pixel set one by one from
  // the glyph file, skipping pixels off the visible 640 x 240. Codes the table does not know
  // are blank cells.
  std::vector<uint8_t> Expected(int x, int y, const std::string& text, int textGray,
                                int backGray) const {
    std::vector<uint8_t> out = screen_;
    int cellX = x;
    for (const auto& [code, width] : Codes(text)) {
      auto known = kCodeToUnicode.find(code);
      const HexGlyph* g = known == kCodeToUnicode.end() ? nullptr : &glyphs_.at(known->second);
      const int offset = g && g->width < width ? (width - g->width) / 2 : 0;
      for (int row = 0; row < 16; ++row) {
        for (int col = 0; col < width; ++col) {
          const int px = cellX + col;
          const int py = y + row;
          if (px < 0 || px >= 640 || py < 0 || py >= 240) continue;
          const int gc = col - offset;
          const bool on = g && gc >= 0 && gc < g->width && g->Pixel(row, gc);
          if (on) {
            SetPixel(&out, px, py, textGray);
          } else if (backGray >= 0) {
            SetPixel(&out, px, py, backGray);
          }
        }
      }
      cellX += width;
    }
    return out;
  }

  // Draws into a copy of the screen with guard bytes on both sides, which must stay as they are.
  void Draw(int x, int y, const std::string& text, int textGray, int backGray) {
    constexpr int kGuard = kFontHeight * kScreenStride;
    std::vector<uint8_t> guarded(kGuard + kScreenBytes + kGuard, 0x5A);
    std::memcpy(guarded.data() + kGuard, screen_.data(), kScreenBytes);
    DrawCp932Text(guarded.data() + kGuard, x, y, text.data(), static_cast<int>(text.size()),
                  textGray, backGray);
    for (int i = 0; i < kGuard; ++i) {
      ASSERT_EQ(guarded[i], 0x5A) << "written before the screen";
      ASSERT_EQ(guarded[kGuard + kScreenBytes + i], 0x5A) << "written after the screen";
    }
    std::memcpy(screen_.data(), guarded.data() + kGuard, kScreenBytes);
  }

  // First differing byte, as "line L byte B", or "" when the screens match.
  static std::string FirstDifference(const std::vector<uint8_t>& a,
                                     const std::vector<uint8_t>& b) {
    for (int i = 0; i < kScreenBytes; ++i) {
      if (a[i] != b[i]) {
        return "line " + std::to_string(i / kScreenStride) + " byte " +
               std::to_string(i % kScreenStride);
      }
    }
    return "";
  }

  static std::map<uint32_t, HexGlyph> glyphs_;
  std::vector<uint8_t> screen_;
};

std::map<uint32_t, HexGlyph> FontTest::glyphs_;

// "ＦＬＩＰショー"
const std::string kTitle = "\x82\x65\x82\x6B\x82\x68\x82\x6F\x83\x56\x83\x87\x81\x5B";

TEST_F(FontTest, GlyphsMatchTheGlyphFile) {
  // ASCII, the yen sign and overline on 0x5C and 0x7E, half-width katakana, full-width
  // letters and kana, a kanji.
  for (int code : {0x41, 0x5C, 0x7E, 0xB1, 0x8265, 0x8356, 0x936F}) {
    SCOPED_TRACE(code);
    FontGlyph glyph{};
    ASSERT_TRUE(FindCp932Glyph(static_cast<uint16_t>(code), &glyph));
    const HexGlyph& hex = glyphs_.at(kCodeToUnicode.at(code));
    EXPECT_EQ(glyph.width, code > 0xFF ? 16 : 8);
    ASSERT_EQ(glyph.width, hex.width);
    EXPECT_EQ(0, std::memcmp(glyph.bits, hex.bytes.data(), hex.bytes.size()));
  }
}

TEST_F(FontTest, CodesOutsideTheFontAreNotFound) {
  FontGlyph glyph{nullptr, 0};
  // Control bytes, bytes between the ranges, lone lead bytes, a user-defined double-byte code,
  // a code with an invalid trail and an unassigned row.
  for (int code : {0x00, 0x1F, 0x7F, 0x80, 0xA0, 0xE0, 0xFD, 0xFF, 0xF040, 0x8120, 0x85A0}) {
    EXPECT_FALSE(FindCp932Glyph(static_cast<uint16_t>(code), &glyph)) << code;
  }
  EXPECT_EQ(glyph.bits, nullptr);
}

TEST_F(FontTest, EightPixelGlyphIsCentredInADoubleByteCell) {
  FontGlyph glyph{};
  ASSERT_TRUE(FindCp932Glyph(0x839F, &glyph));
  ASSERT_EQ(glyph.width, 16);
  const HexGlyph& hex = glyphs_.at(0x0391);
  ASSERT_EQ(hex.width, 8);
  for (int row = 0; row < 16; ++row) {
    EXPECT_EQ(glyph.bits[2 * row] << 8 | glyph.bits[2 * row + 1], hex.bytes[row] << 4) << row;
  }
}

TEST_F(FontTest, DrawsCellsEightPixelsABytePixelForPixel) {
  // Opaque and transparent, at x multiples of 4 and not, ASCII, kana, kanji, yen sign.
  struct Case {
    int x, y;
    std::string text;
    int textGray, backGray;
  };
  const Case cases[] = {
      {264, 60, kTitle, 3, 0},
      {13, 7, "A\x5C\xB1\x93\x6F~\x83\x9F", 3, 0},
      {101, 200, "A\x5C\xB1\x93\x6F~\x83\x9F", 2, -1},
      {0, 0, "X" + kTitle + "X", 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    SetUp();
    const std::vector<uint8_t> want = Expected(c.x, c.y, c.text, c.textGray, c.backGray);
    Draw(c.x, c.y, c.text, c.textGray, c.backGray);
    EXPECT_EQ(FirstDifference(screen_, want), "");
  }
}

TEST_F(FontTest, TitleTextIsFourteenBytesAndHundredTwelvePixels) {
  ASSERT_EQ(kTitle.size(), 14u);
  const std::vector<uint8_t> before = screen_;
  Draw(264, 60, kTitle, 3, 0);
  // Pixels 264..375 are bytes 66..93: each line of the cells changed there and only there.
  for (int y = 0; y < kScreenLines; ++y) {
    for (int b = 0; b < kScreenStride; ++b) {
      const int i = y * kScreenStride + b;
      if (y >= 60 && y < 76 && b >= 66 && b < 94) {
        for (int k = 0; k < 4; ++k) ASSERT_EQ(PixelAt(screen_, 4 * b + k, y) % 3, 0);
      } else {
        ASSERT_EQ(screen_[i], before[i]) << y << "," << b;
      }
    }
  }
}

TEST_F(FontTest, BytesOutsideTheFontDrawBlankCellsOfTheirWidth) {
  struct Case {
    std::string blank;
    int width;
  };
  const Case cases[] = {
      {std::string(1, '\0'), 8},  // a zero byte inside the length
      {"\x80", 8},
      {"\xA0", 8},
      {"\xFD", 8},
      {"\xF0\x40", 16},  // user-defined area, no glyph
      {"\x85\xA0", 16},  // unassigned row
      {"\x81", 8},       // lead byte followed by a byte that is no trail: blank, then that byte
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(static_cast<uint8_t>(c.blank[0])));
    for (const std::string& after : {std::string("X"), std::string("?"), std::string()}) {
      // The blank is all background and what follows lands after its width; with nothing
      // after it, a lead byte is one 8-pixel cell.
      if (c.blank == "\x81" && after == "X") continue;  // 0x81 0x58 is a character
      SetUp();
      const std::string text = "X" + c.blank + after;
      const std::vector<uint8_t> want = Expected(40, 20, text, 3, 1);
      Draw(40, 20, text, 3, 1);
      EXPECT_EQ(FirstDifference(screen_, want), "");
      for (int y = 20; y < 36; ++y) {
        for (int x = 48; x < 48 + c.width; ++x) ASSERT_EQ(PixelAt(screen_, x, y), 1);
      }
    }
  }
}

TEST_F(FontTest, ClipsAtEveryEdgeAndLeavesTheRestAlone) {
  // Opaque in light gray and transparent; the reference sets only visible pixels, so any
  // byte written off the clip (including bytes 160..255 of a line) shows as a difference.
  const std::string text = "A\x93\x6F\xB1\x83\x9F" + kTitle;  // 26 bytes, 208 pixels
  struct Case {
    int x, y;
  };
  const Case cases[] = {
      {-3, 50},    {-21, 50},  {-208, 50}, {-207, 50}, {600, 50}, {633, 50}, {639, 50},
      {100, -1},   {100, -15}, {100, 225}, {100, 239}, {-5, -7},  {630, 233}, {INT_MIN, 0},
      {INT_MAX, 0}, {0, INT_MIN}, {0, INT_MAX}, {640, 0}, {100, 240}, {100, -16}, {-10000, 100},
  };
  for (int backGray : {1, -1}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " back " +
                   std::to_string(backGray));
      SetUp();
      const std::vector<uint8_t> before = screen_;
      const bool visible = c.x > -208 && c.x < 640 && c.y > -16 && c.y < 240;
      const std::vector<uint8_t> want =
          visible ? Expected(c.x, c.y, text, 3, backGray) : before;
      Draw(c.x, c.y, text, 3, backGray);
      EXPECT_EQ(FirstDifference(screen_, want), "");
    }
  }
}

TEST_F(FontTest, EveryPixelAlignmentAndGrayDrawsAsPixelByPixel) {
  // Cells begin at every pixel of a screen byte, cut at both edges, in every text gray over
  // every background and over none: each must equal the pixels set one by one.
  const std::string text = "X\x93\x6F?\x83\x9F\xB1";  // 8-, 16-, 8-, 16- (narrow glyph) and 8-pixel cells
  std::vector<int> xs;
  for (int x = -57; x <= 9; ++x) xs.push_back(x);
  for (int x = 575; x <= 639; ++x) xs.push_back(x);
  for (int x : xs) {
    for (int textGray = 0; textGray < 4; ++textGray) {
      for (int backGray = -1; backGray < 4; ++backGray) {
        SCOPED_TRACE("x " + std::to_string(x) + " text " + std::to_string(textGray) + " back " +
                     std::to_string(backGray));
        SetUp();
        const std::vector<uint8_t> want = Expected(x, 100 + x % 7, text, textGray, backGray);
        Draw(x, 100 + x % 7, text, textGray, backGray);
        ASSERT_EQ(FirstDifference(screen_, want), "");
      }
    }
  }
}

TEST_F(FontTest, TransparentBackgroundKeepsTheScreenBetweenGlyphPixels) {
  const std::string text = "A\x93\x6F";
  Draw(20, 30, text, 2, -1);
  std::vector<uint8_t> transparent = screen_;
  SetUp();
  Draw(20, 30, text, 2, 0);
  const std::vector<uint8_t> fill = [] {
    std::vector<uint8_t> s(kScreenBytes);
    for (int i = 0; i < kScreenBytes; ++i) s[i] = static_cast<uint8_t>(i * 37 + 11);
    return s;
  }();
  int ink = 0, kept = 0;
  for (int y = 30; y < 46; ++y) {
    for (int x = 20; x < 44; ++x) {
      if (PixelAt(screen_, x, y) == 2) {
        ++ink;
        EXPECT_EQ(PixelAt(transparent, x, y), 2);
      } else {
        ASSERT_EQ(PixelAt(screen_, x, y), 0);
        ++kept;
        EXPECT_EQ(PixelAt(transparent, x, y), PixelAt(fill, x, y));
      }
    }
  }
  EXPECT_GT(ink, 40);
  EXPECT_GT(kept, 200);
  // Nothing else on the line changed.
  EXPECT_EQ(0, std::memcmp(&transparent[30 * kScreenStride + 11],
                           &fill[30 * kScreenStride + 11], kScreenStride - 11));
}

}  // namespace
