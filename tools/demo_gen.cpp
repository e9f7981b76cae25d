// Build-time generator of the demo show's pictures.
//
//   demo_gen OUTDIR          writes every picture the demo scripts name into OUTDIR
//   demo_gen --mgb OUTDIR    the same pictures, every one as a coded MGB file (X.BMP becomes
//                            X.MGB, with the gray levels the player shows for the BMP): the
//                            small copy the web player fetches
//
// Everything is drawn here in code: a title card, the key card, a landscape wider than the
// screen, a tall lighthouse scroll, a 2400-pixel panorama, a city map with its detail views,
// and a gallery card for each picture format. Drawing happens on a canvas of continuous
// shades (0.0 white .. 3.0 black) that an ordered dither turns into the four gray levels; the
// writers of tools/picture_writer.h then store the levels as BMP files of 1, 4, 8 and 24 bits
// or as MGB files with plain or coded rows. The 8- and 24-bit files carry real tints and
// noise; every stored colour is checked to come back as the intended gray level.
// Captions use the host's own bitmap font, scaled up for the big letters.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "picture/picture_loader.h"
#include "platform/host/font.h"
#include "tools/picture_writer.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

// A deterministic stream of small random numbers for the layouts.
struct Random {
  uint32_t state;
  int Below(int n) {
    state = state * 1103515245u + 12345u;
    return static_cast<int>((state >> 8) % static_cast<uint32_t>(n));
  }
  int Between(int lo, int hi) { return lo + Below(hi - lo + 1); }
};

struct Canvas {
  int w;
  int h;
  std::vector<float> shade;

  Canvas(int width, int height, float s = 0) : w(width), h(height), shade(static_cast<size_t>(width) * height, s) {}

  float Get(int x, int y) const { return shade[static_cast<size_t>(y) * w + x]; }
  void Set(int x, int y, float s) {
    if (x >= 0 && y >= 0 && x < w && y < h) shade[static_cast<size_t>(y) * w + x] = s;
  }
  // Rectangle with corners (x0, y0) inclusive and (x1, y1) exclusive.
  void Rect(int x0, int y0, int x1, int y1, float s) {
    for (int y = std::max(0, y0); y < std::min(h, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(w, x1); ++x) shade[static_cast<size_t>(y) * w + x] = s;
  }
  void Frame(int x0, int y0, int x1, int y1, int thick, float s) {
    Rect(x0, y0, x1, y0 + thick, s);
    Rect(x0, y1 - thick, x1, y1, s);
    Rect(x0, y0, x0 + thick, y1, s);
    Rect(x1 - thick, y0, x1, y1, s);
  }
  // A white box with a black rim, the background of every caption.
  void Box(int x0, int y0, int x1, int y1) {
    Rect(x0, y0, x1, y1, 0);
    Frame(x0, y0, x1, y1, 2, 3);
  }
  void Ellipse(double cx, double cy, double rx, double ry, float s) {
    for (int y = std::max(0, static_cast<int>(cy - ry)); y <= std::min(h - 1, static_cast<int>(cy + ry)); ++y)
      for (int x = std::max(0, static_cast<int>(cx - rx)); x <= std::min(w - 1, static_cast<int>(cx + rx)); ++x) {
        const double dx = (x - cx) / rx, dy = (y - cy) / ry;
        if (dx * dx + dy * dy <= 1.0) Set(x, y, s);
      }
  }
  void Disc(double cx, double cy, double r, float s) { Ellipse(cx, cy, r, r, s); }
  void Line(double x0, double y0, double x1, double y1, double thick, float s) {
    const int steps = static_cast<int>(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0))) + 1;
    for (int i = 0; i <= steps; ++i) {
      const double t = static_cast<double>(i) / steps;
      const double x = x0 + (x1 - x0) * t, y = y0 + (y1 - y0) * t;
      Rect(static_cast<int>(x - thick / 2), static_cast<int>(y - thick / 2), static_cast<int>(x + thick / 2 + 1),
           static_cast<int>(y + thick / 2 + 1), s);
    }
  }
  // Text in the host's 8 x 16 font, each font pixel a scale x scale block.
  void Text(int x, int y, const std::string& text, int scale, float s) {
    for (const char c : text) {
      FontGlyph glyph{};
      if (FindCp932Glyph(static_cast<uint8_t>(c), &glyph)) {
        for (int row = 0; row < kFontHeight; ++row)
          for (int col = 0; col < 8; ++col)
            if (glyph.bits[row] & (0x80 >> col)) Rect(x + col * scale, y + row * scale, x + (col + 1) * scale, y + (row + 1) * scale, s);
      }
      x += 8 * scale;
    }
  }
  void CentredText(int cx, int y, const std::string& text, int scale, float s) {
    Text(cx - static_cast<int>(text.size()) * 4 * scale, y, text, scale, s);
  }
  // A caption in a white box, its top-left corner at (x, y).
  void Caption(int x, int y, const std::string& text) {
    Box(x, y, x + static_cast<int>(text.size()) * 8 + 12, y + 22);
    Text(x + 6, y + 3, text, 1, 3);
  }
};

constexpr float kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

float Threshold(int x, int y) { return (kBayer[y & 3][x & 3] + 0.5f) / 16.0f; }

// Ordered dither of the shades into gray levels 0..3; whole shades come out flat.
GrayPicture Dither(const Canvas& c) {
  GrayPicture g{c.w, c.h, std::vector<uint8_t>(c.shade.size())};
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) {
      const float s = std::clamp(c.Get(x, y), 0.0f, 3.0f);
      const int base = static_cast<int>(s);
      const int level = base + ((s - static_cast<float>(base)) > Threshold(x, y) ? 1 : 0);
      g.levels[static_cast<size_t>(y) * c.w + x] = static_cast<uint8_t>(std::min(level, 3));
    }
  return g;
}

uint8_t LevelOf(uint32_t rgb) {
  const uint8_t bgr[3] = {static_cast<uint8_t>(rgb), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb >> 16)};
  return static_cast<uint8_t>(GrayLevel(bgr));
}

// A palette and, for each gray level, the entries that the player turns into that level;
// every pixel takes one of its level's entries at random, so the file uses the whole palette.
BmpPicture PalettePicture(const GrayPicture& g, int16_t bits, const std::vector<uint32_t>& palette, uint32_t seed) {
  std::vector<uint8_t> byLevel[4];
  for (size_t i = 0; i < palette.size(); ++i) byLevel[LevelOf(palette[i])].push_back(static_cast<uint8_t>(i));
  for (const auto& entries : byLevel) {
    if (entries.empty()) {
      std::fprintf(stderr, "demo_gen: a palette lacks a gray level\n");
      std::exit(1);
    }
  }
  BmpPicture b;
  b.width = g.width;
  b.height = g.height;
  b.bitsPerPixel = bits;
  b.palette = palette;
  b.pixels.resize(g.levels.size());
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x) {
      const size_t i = static_cast<size_t>(y) * g.width + x;
      const auto& entries = byLevel[g.levels[i]];
      b.pixels[i] = entries[Hash(static_cast<uint32_t>(x), static_cast<uint32_t>(y), seed) % entries.size()];
    }
  return b;
}

// 1 bit a pixel: entry 0 white, entry 1 black, the shades dithered to the two.
BmpPicture OneBitPicture(const Canvas& c) {
  BmpPicture b;
  b.width = c.w;
  b.height = c.h;
  b.bitsPerPixel = 1;
  b.palette = {0xFFFFFF, 0x000000};
  b.pixels.resize(c.shade.size());
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x)
      b.pixels[static_cast<size_t>(y) * c.w + x] = std::clamp(c.Get(x, y), 0.0f, 3.0f) / 3.0f > Threshold(x, y) ? 1 : 0;
  return b;
}

// 24 bits a pixel: a tint a gray level with a little noise, kept only where the noisy colour
// still maps to the same level.
BmpPicture TrueColourPicture(const GrayPicture& g, const uint32_t (&tint)[4], uint32_t seed) {
  BmpPicture b;
  b.width = g.width;
  b.height = g.height;
  b.bitsPerPixel = 24;
  b.pixels.resize(g.levels.size() * 3);
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x) {
      const size_t i = static_cast<size_t>(y) * g.width + x;
      const uint8_t level = g.levels[i];
      const int n = static_cast<int>(Hash(static_cast<uint32_t>(x), static_cast<uint32_t>(y), seed) % 17) - 8;
      uint8_t bgr[3];
      for (int k = 0; k < 3; ++k) bgr[k] = static_cast<uint8_t>(std::clamp(static_cast<int>((tint[level] >> (8 * k)) & 0xFF) + n, 0, 255));
      if (GrayLevel(bgr) != level) {
        for (int k = 0; k < 3; ++k) bgr[k] = static_cast<uint8_t>(tint[level] >> (8 * k));
      }
      if (GrayLevel(bgr) != level) {
        std::fprintf(stderr, "demo_gen: tint %06x is not gray level %d\n", tint[level], level);
        std::exit(1);
      }
      std::copy(bgr, bgr + 3, b.pixels.begin() + static_cast<std::ptrdiff_t>(i * 3));
    }
  return b;
}

std::vector<uint32_t> SepiaPalette() {  // 256 entries, white to a warm black
  std::vector<uint32_t> p;
  for (int i = 0; i < 256; ++i) {
    const int r = 255 - i * 215 / 255, gr = 255 - i * 225 / 255, bl = 255 - i * 240 / 255;
    p.push_back(static_cast<uint32_t>(r << 16 | gr << 8 | bl));
  }
  return p;
}

std::vector<uint32_t> GrayPalette16() {
  std::vector<uint32_t> p;
  for (int i = 0; i < 16; ++i) {
    const uint32_t v = static_cast<uint32_t>(255 - 17 * i);
    p.push_back(v << 16 | v << 8 | v);
  }
  return p;
}

constexpr uint32_t kMeadowTints[4] = {0xFCF8EC, 0xC8D4B0, 0x708C6C, 0x282C20};
constexpr uint32_t kSeaTints[4] = {0xF4F8FC, 0xB4CCE0, 0x507090, 0x101828};

enum class Kind { kBmp1, kBmp4, kBmp8, kBmp24, kMgbPlain, kMgbCoded };

std::string g_outDir;
bool g_allMgb = false;

// The levels of a 1-bit picture: index 0 white, 1 black.
GrayPicture OneBitLevels(const BmpPicture& b) {
  GrayPicture g{b.width, b.height, std::vector<uint8_t>(b.pixels.size())};
  for (size_t i = 0; i < b.pixels.size(); ++i) g.levels[i] = b.pixels[i] != 0 ? 3 : 0;
  return g;
}

void Save(std::string name, const Canvas& c, Kind kind) {
  std::vector<uint8_t> bytes;
  if (g_allMgb && kind != Kind::kMgbPlain && kind != Kind::kMgbCoded) {
    name = name.substr(0, name.size() - 4) + ".MGB";
    const GrayPicture levels = kind == Kind::kBmp1 ? OneBitLevels(OneBitPicture(c)) : Dither(c);
    bytes = EncodeMgb(levels, MgbRows::kCoded);
    if (!WritePictureFile(g_outDir + "/" + name, bytes)) {
      std::fprintf(stderr, "demo_gen: cannot write %s/%s\n", g_outDir.c_str(), name.c_str());
      std::exit(1);
    }
    return;
  }
  const uint32_t seed = static_cast<uint32_t>(name.size() * 131 + static_cast<uint8_t>(name[0]));
  switch (kind) {
    case Kind::kBmp1: bytes = EncodeBmp(OneBitPicture(c)); break;
    case Kind::kBmp4: bytes = EncodeBmp(PalettePicture(Dither(c), 4, GrayPalette16(), seed)); break;
    case Kind::kBmp8: bytes = EncodeBmp(PalettePicture(Dither(c), 8, SepiaPalette(), seed)); break;
    case Kind::kBmp24:
      bytes = EncodeBmp(TrueColourPicture(Dither(c), name == "HARBOUR.BMP" ? kSeaTints : kMeadowTints, seed));
      break;
    case Kind::kMgbPlain: bytes = EncodeMgb(Dither(c), MgbRows::kPlain); break;
    case Kind::kMgbCoded: bytes = EncodeMgb(Dither(c), MgbRows::kCoded); break;
  }
  if (!WritePictureFile(g_outDir + "/" + name, bytes)) {
    std::fprintf(stderr, "demo_gen: cannot write %s/%s\n", g_outDir.c_str(), name.c_str());
    std::exit(1);
  }
}

// ---- The title card and the key card ----

Canvas TitleCard() {
  Canvas c(640, 240, 1);
  for (int y = 0; y < 240; ++y)  // soft light rays from the upper left
    for (int x = 0; x < 640; ++x) {
      const double a = std::atan2(y + 40.0, x + 60.0);
      if (std::fmod(a * 24.0, 2.0) < 1.0) c.Set(x, y, 0);
    }
  c.Rect(0, 196, 640, 240, 3);
  for (int x = 0; x < 640; ++x)  // the four grays as one dithered ramp
    for (int y = 204; y < 216; ++y) c.Set(x, y, static_cast<float>(x) * 3.0f / 639.0f);
  c.Text(60 + 6, 18 + 6, "FLIPSHOW", 8, 2);
  c.Text(60, 18, "FLIPSHOW", 8, 3);
  c.Box(150, 152, 490, 188);
  c.CentredText(320, 156, "DEMO SHOW", 2, 3);
  c.CentredText(320, 220, "picture scripts for a 640 x 240 screen of four grays", 1, 0);
  return c;
}

Canvas KeyCard() {
  Canvas c(640, 240, 0);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 640; ++x)
      if ((x < 8 || y < 8 || x >= 632 || y >= 232) && ((x / 4 + y / 4) % 2 == 0)) c.Set(x, y, 3);
  c.Frame(12, 12, 628, 228, 2, 3);
  c.CentredText(320, 18, "THE KEYS", 2, 3);
  const char* rows[][2] = {
      {"Enter", "go on after a wait; stops automatic scrolling"},
      {"Cursor keys", "scroll the picture (with Shift: 40 pixels)"},
      {"F1 F2 F3", "the tour, the panorama, the city map"},
      {"Shift+F1", "the picture formats (Shift +10, Ctrl +20)"},
      {"Alt", "hand the screen to the host and take it back"},
      {"Escape, Home", "the host's menu, the host's home screen"},
      {"Page Up/Down", "redraw the screen"},
  };
  int y = 56;
  for (const auto& row : rows) {
    c.Rect(40, y + 2, 148, y + 18, 3);
    c.Text(46, y + 2, row[0], 1, 0);
    c.Text(164, y + 2, row[1], 1, 3);
    y += 22;
  }
  c.Text(436, 210, "Press Enter...", 1, 3);
  return c;
}

// ---- The landscape: 1280 pixels, seamless at its ends ----

double Wave(double x, double width, const double (&terms)[3][3]) {
  double v = 0;
  for (const auto& t : terms) v += t[0] * std::sin(2 * kPi * t[1] * x / width + t[2]);
  return v;
}

Canvas Landscape() {
  constexpr int kW = 1280, kH = 240;
  Canvas c(kW, kH);
  constexpr double mountains[3][3] = {{28, 3, 0}, {16, 7, 1}, {7, 17, 2}};
  constexpr double hills[3][3] = {{9, 5, 0.5}, {5, 11, 2}, {2, 29, 1}};
  for (int x = 0; x < kW; ++x) {
    const double m = 108 + Wave(x, kW, mountains);
    const double slope = Wave(x + 1, kW, mountains) - Wave(x - 1, kW, mountains);
    const double hill = 168 + Wave(x, kW, hills);
    for (int y = 0; y < kH; ++y) {
      float s = static_cast<float>(1.6 - 1.3 * y / 150.0);  // sky, lighter towards the horizon
      const double sun = std::hypot(x - 300.0, y - 44.0);
      if (sun < 70) s = static_cast<float>(std::min<double>(s, 0.5 + (sun - 22) / 30.0));
      if (y > m) s = static_cast<float>(2.2 + std::clamp(slope * 0.25, -0.7, 0.7));
      if (y > m && y < m + 10 && m < 96) s = 0.1f;  // snow on the high peaks
      if (y > hill) s = static_cast<float>(1.0 + (y - hill) / 90.0);
      c.Set(x, y, std::max(0.0f, s));
    }
  }
  c.Disc(300, 44, 22, 0);
  for (int y = 204; y < kH; ++y)  // a lake with ripples
    for (int x = 640; x < 1040; ++x) {
      const double edge = 30 * std::sin(kPi * (x - 640) / 400.0);
      if (y - 204 < edge) c.Set(x, y, (y % 6 == 0 && Hash(x / 9, y, 5) % 3) ? 1.5f : 0.5f);
    }
  for (int i = 0; i < 26; ++i) {  // conifers along the hills
    const int tx = i * 49 + static_cast<int>(Hash(i, 0, 9) % 20);
    if (tx > 630 && tx < 1050) continue;
    const int base = static_cast<int>(168 + Wave(tx, kW, hills)) + 14 + static_cast<int>(Hash(i, 1, 9) % 24);
    const int tall = 34 + static_cast<int>(Hash(i, 2, 9) % 22);
    for (int y = 0; y < tall; ++y) {
      const int half = (y * 12) / tall + 1;
      for (int dx = -half; dx <= half; ++dx) c.Set((tx + dx + kW) % kW, base - tall + y, 3);
    }
    c.Rect(tx - 2, base, tx + 2, base + 6, 3);
  }
  for (int i = 0; i < 6; ++i) {  // birds
    const int bx = 420 + i * 37, by = 40 + (i % 3) * 11;
    c.Line(bx - 6, by - 3, bx, by, 1.5, 3);
    c.Line(bx, by, bx + 6, by - 3, 1.5, 3);
  }
  c.Caption(16, 12, "Left / Right: look around.  Enter: go on.");
  c.Caption(660, 12, "The view wraps round: the picture is 1280 pixels wide.");
  return c;
}

// ---- The lighthouse: 640 x 900, for scrolling up and down ----

Canvas Lighthouse() {
  constexpr int kW = 640, kH = 900;
  Canvas c(kW, kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      float s = static_cast<float>(2.9 - 2.6 * y / 760.0);  // night above, dawn below
      if (y < 420 && Hash(x, y, 77) % 700 == 0) s = 0;       // stars
      c.Set(x, y, std::max(0.0f, s));
    }
  c.Disc(500, 90, 30, 0.2f);
  c.Disc(514, 80, 26, 2.8f);  // a crescent moon
  for (int x = 0; x < kW; ++x)  // the light beams
    for (int y = 90; y < 170; ++y) {
      const double dy = std::fabs(y - 130.0), dx = std::fabs(x - 320.0);
      if (dx > 40 && dy < dx * 0.18) c.Set(x, y, static_cast<float>(std::min(c.Get(x, y), static_cast<float>(dx / 260.0))));
    }
  for (int y = 150; y < 820; ++y) {  // the tower, wider towards its foot, striped
    const int half = 34 + (y - 150) * 26 / 670;
    const bool dark = ((y - 150) / 84) % 2 == 0;
    for (int x = 320 - half; x < 320 + half; ++x) {
      const double light = static_cast<double>(x - (320 - half)) / (2.0 * half);  // lit from the left
      c.Set(x, y, static_cast<float>((dark ? 2.3 : 0.2) + light * 0.7));
    }
  }
  c.Rect(270, 146, 370, 154, 3);   // gallery
  c.Rect(290, 104, 350, 146, 0);   // lamp room, shining
  c.Frame(290, 104, 350, 146, 3, 3);
  c.Line(320, 104, 320, 146, 2, 3);
  c.Ellipse(320, 100, 34, 12, 3);  // roof
  c.Line(320, 86, 320, 70, 2, 3);
  for (int i = 0; i < 7; ++i) c.Rect(312, 230 + i * 84, 328, 252 + i * 84, 3);  // windows
  c.Rect(306, 784, 334, 820, 3);  // door
  for (int y = 760; y < kH; ++y)  // sea, then rocks
    for (int x = 0; x < kW; ++x) {
      if (std::fabs(x - 320.0) < 60 + (y - 760) * 0.8) continue;
      c.Set(x, y, (y % 7 == 0 && Hash(x / 13, y, 3) % 2) ? 0.2f : 1.6f);
    }
  for (int y = 812; y < kH; ++y)
    for (int x = 200; x < 440; ++x) {
      if (std::fabs(x - 320.0) < 60 + (y - 812) * 1.4) c.Set(x, y, 2.2f + (Hash(x / 5, y / 4, 8) % 3) * 0.3f);
    }
  for (int y = 0; y < kH; y += 20) {  // a ruler down the left edge
    c.Rect(0, y, y % 100 == 0 ? 24 : 12, y + 2, 0);
    if (y % 100 == 0 && y > 0) {
      c.Rect(28, y - 8, 28 + 8 * 3 + 4, y + 10, 0);
      c.Text(30, y - 7, std::to_string(y), 1, 3);
    }
  }
  c.Caption(340, 12, "Up / Down: scroll.  Enter: go on.");
  c.Caption(324, 872, "The foot of the tower, 900 rows down.");
  return c;
}

// ---- The panorama: a river front 2400 pixels wide, seamless at its ends ----

Canvas Panorama() {
  constexpr int kW = 2400, kH = 240, kGround = 186;
  Canvas c(kW, kH);
  for (int y = 0; y < kGround; ++y)
    for (int x = 0; x < kW; ++x) c.Set(x, y, static_cast<float>(0.1 + 1.1 * y / kGround));
  Random rnd{2024};
  int x = 0;
  while (x < kW) {
    int width = rnd.Between(44, 110);
    if (kW - (x + width) < 44) width = kW - x;
    const int height = rnd.Between(50, 150);
    const float body = 1.7f + 0.4f * static_cast<float>(rnd.Below(4));
    const int top = kGround - height;
    c.Rect(x + 2, top, x + width - 2, kGround, body);
    c.Rect(x + 2, top, x + 5, kGround, std::min(3.0f, body + 0.6f));  // shadow side
    if (rnd.Below(4) == 0) {                                         // an antenna
      c.Rect(x + width / 2 - 1, top - 24, x + width / 2 + 1, top, 3);
      c.Disc(x + width / 2, top - 25, 2, 3);
    }
    if (rnd.Below(3) == 0) c.Rect(x + 8, top - 10, x + width - 8, top, body);  // a stepped roof
    for (int wy = top + 8; wy < kGround - 14; wy += 14)
      for (int wx = x + 10; wx < x + width - 12; wx += 12)
        if (Hash(wx, wy, 4) % 3) c.Rect(wx, wy, wx + 6, wy + 8, Hash(wx, wy, 6) % 4 ? 0.0f : 1.0f);
    x += width;
  }
  c.Rect(0, kGround, kW, kGround + 4, 3);  // the quay
  for (int y = kGround + 4; y < kH; ++y)   // the river, mirroring the town with ripples
    for (int px = 0; px < kW; ++px) {
      const int mirror = 2 * kGround - y;
      float s = 0.5f;
      if (mirror >= 0 && y % 3 != 0) s = std::min(1.9f, 0.4f + 0.45f * c.Get(px, mirror));
      c.Set(px, y, s);
    }
  for (int i = 0; i < 6; ++i) {  // distance marks every 400 pixels
    c.Box(i * 400 + 4, 4, i * 400 + 76, 24);
    c.Text(i * 400 + 10, 6, std::to_string(i * 400), 1, 3);
  }
  c.Caption(120, 40, "Automatic scrolling: 2400 pixels that wrap round.  Enter: go on.");
  return c;
}

// ---- The city map: 2000 x 500, with six places to jump to ----

struct Place {
  int x;
  int y;
  const char* name;     // caption on the map and on the detail view
  const char* picture;  // its detail view
  Kind kind;
  const char* line1;
  const char* line2;
};

const Place kPlaces[] = {
    {1000, 200, "TOWN HALL", "HALL.MGB", Kind::kMgbCoded, "The dome over the square,", "in the middle of the town."},
    {400, 150, "THE PARK", "PARK.BMP", Kind::kBmp24, "Old trees around a pond.", "Stored as a 24-bit BMP."},
    {1850, 360, "HARBOUR", "HARBOUR.BMP", Kind::kBmp8, "Piers and boats on the bay.", "Stored as an 8-bit BMP."},
    {1380, 120, "STATION", "STATION.BMP", Kind::kBmp4, "Trains leave for the coast.", "Stored as a 4-bit BMP."},
    {250, 400, "CASTLE", "CASTLE.BMP", Kind::kBmp1, "Walls, towers and a moat.", "Stored as a 1-bit BMP."},
    {700, 420, "MARKET", "MARKET.MGB", Kind::kMgbPlain, "Stalls under striped awnings.", "Stored as MGB, rows plain."},
};

double RiverY(double x) { return 300 + 36 * std::sin(x / 170.0); }

constexpr int kMapWidth = 2000, kMapHeight = 500, kCoast = 1830;

// Blocks between the streets (every 80 pixels across and 60 down), and the avenues.
void DrawBlocks(Canvas& c) {
  Random rnd{77};
  for (int by = 0; by < kMapHeight; by += 60)
    for (int bx = 0; bx < kCoast; bx += 80) {
      const int x0 = bx + 7, y0 = by + 7, x1 = bx + 80 - 7, y1 = by + 60 - 7;
      if (rnd.Below(5) == 0) {  // two houses
        const int split = rnd.Between(x0 + 20, x1 - 20);
        c.Rect(x0, y0, split - 3, y1, 1);
        c.Frame(x0, y0, split - 3, y1, 1, 3);
        c.Rect(split + 3, y0, x1, y1, 1);
        c.Frame(split + 3, y0, x1, y1, 1, 3);
      } else {
        c.Rect(x0, y0, x1, y1, 1);
        c.Frame(x0, y0, x1, y1, 1, 3);
        c.Rect(x0 + 8, y0 + 8, x1 - 8, y1 - 8, 0.6f);  // courtyard
      }
    }
  for (int y = 0; y < kMapHeight; y += 240) c.Rect(0, y - 3, kCoast, y + 4, 0);  // avenues
}

// The river, with a bridge on every second street.
void DrawRiver(Canvas& c) {
  for (int x = 0; x < kMapWidth; ++x) {
    const int ry = static_cast<int>(RiverY(x));
    for (int y = ry - 18; y < ry + 18; ++y) c.Set(x, y, (y == ry - 18 || y == ry + 17) ? 3.0f : 2.2f);
  }
  for (int bx = 80; bx < kCoast; bx += 160) {
    const int ry = static_cast<int>(RiverY(bx));
    c.Rect(bx - 5, ry - 22, bx + 6, ry + 22, 0);
    c.Frame(bx - 5, ry - 22, bx + 6, ry + 22, 1, 3);
  }
}

// The sea, the harbour's piers and the boats.
void DrawSea(Canvas& c) {
  for (int y = 0; y < kMapHeight; ++y) {
    const int coast = kCoast + static_cast<int>(12 * std::sin(y / 40.0));
    for (int x = coast; x < kMapWidth; ++x) c.Set(x, y, (Hash(x / 10, y / 3, 2) % 9 == 0) ? 1.2f : 2.0f);
    c.Rect(coast - 3, y, coast, y + 1, 3);
  }
  for (int i = 0; i < 4; ++i) {
    const int py = 320 + i * 40;
    c.Rect(kCoast - 6, py, kCoast + 110, py + 8, 0);
    c.Frame(kCoast - 6, py, kCoast + 110, py + 8, 1, 3);
    c.Ellipse(kCoast + 60 + (i % 2) * 30, py + 22, 14, 5, 3);
  }
  for (int i = 0; i < 5; ++i) c.Ellipse(1900 + (i % 2) * 40, 90 + i * 40, 12, 4, 3);
}

// The park, its trees and pond.
void DrawPark(Canvas& c) {
  c.Ellipse(400, 150, 150, 85, 1.4f);
  for (int i = 0; i < 70; ++i) {
    const double a = i * 2.399, r = 12 * std::sqrt(static_cast<double>(i));
    const double tx = 400 + r * std::cos(a) * 1.6, ty = 150 + r * std::sin(a) * 0.9;
    if (std::hypot(tx - 440, ty - 165) > 34) c.Disc(tx, ty, 6, 2.7f);
  }
  c.Ellipse(440, 165, 30, 18, 2.2f);
}

// The station and its tracks.
void DrawStation(Canvas& c) {
  c.Rect(1280, 92, 1480, 130, 2);
  c.Frame(1280, 92, 1480, 130, 2, 3);
  for (int t = 0; t < 3; ++t) {
    const int ty = 140 + t * 12;
    for (int x = 1040; x < kCoast; x += 6) c.Rect(x, ty - 3, x + 2, ty + 4, 2);
    c.Rect(1040, ty - 2, kCoast, ty - 1, 3);
    c.Rect(1040, ty + 2, kCoast, ty + 3, 3);
  }
}

// The castle in its moat.
void DrawCastle(Canvas& c) {
  c.Rect(150, 335, 350, 465, 2.3f);
  c.Rect(165, 350, 335, 450, 0);
  c.Frame(178, 362, 322, 438, 8, 3);
  c.Rect(220, 385, 280, 415, 2);
  for (const int tx : {178, 322})
    for (const int ty : {362, 438}) c.Disc(tx, ty, 13, 3);
}

// The market square and its stalls.
void DrawMarket(Canvas& c) {
  c.Rect(610, 370, 790, 470, 0);
  c.Frame(610, 370, 790, 470, 2, 3);
  for (int sy = 384; sy < 460; sy += 26)
    for (int sx = 622; sx < 780; sx += 30)
      for (int k = 0; k < 16; ++k) c.Rect(sx + k, sy, sx + k + 1, sy + 14, k % 4 < 2 ? 2.0f : 0.0f);
}

// The town hall with its dome.
void DrawTownHall(Canvas& c) {
  c.Rect(930, 160, 1070, 240, 2);
  c.Frame(930, 160, 1070, 240, 2, 3);
  c.Rect(950, 176, 1050, 224, 0);
  c.Disc(1000, 200, 18, 3);
  c.Disc(1000, 200, 10, 1);
}

// The places' captions, the map's title and how to use it.
void DrawLabels(Canvas& c) {
  for (const Place& p : kPlaces) c.Caption(p.x - static_cast<int>(std::string(p.name).size()) * 4 - 6, p.y + 44, p.name);
  c.Rect(0, 0, 300, 40, 0);
  c.Text(10, 4, "FLIPSHOW CITY", 2, 3);
  c.Box(690, 318, 1040, 360);
  c.Text(698, 322, "Scroll to a place with the cursor", 1, 3);
  c.Text(698, 339, "keys, then press Enter to visit it.", 1, 3);
}

// The map, drawn layer over layer in this order.
Canvas CityMap() {
  Canvas c(kMapWidth, kMapHeight, 0);
  for (void (*layer)(Canvas&) :
       {DrawBlocks, DrawRiver, DrawSea, DrawPark, DrawStation, DrawCastle, DrawMarket, DrawTownHall, DrawLabels}) {
    layer(c);
  }
  return c;
}

// A detail view: the map around a place, twice as large, with its name and a note.
Canvas Detail(const Canvas& map, const Place& p) {
  Canvas c(640, 240, 0);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 360; ++x) {
      const int mx = std::clamp(p.x - 90 + x / 2, 0, map.w - 1), my = std::clamp(p.y - 60 + y / 2, 0, map.h - 1);
      c.Set(x, y, map.Get(mx, my));
    }
  c.Rect(360, 0, 364, 240, 3);
  c.Text(384, 40, p.name, 3, 3);
  c.Text(384, 110, p.line1, 1, 3);
  c.Text(384, 130, p.line2, 1, 3);
  c.Rect(384, 200, 620, 222, 3);
  c.Text(392, 203, "Enter: back to the map", 1, 0);
  return c;
}

// ---- The gallery: one card a picture format ----

Canvas FormatCard(const std::string& title, const std::string& line1, const std::string& line2) {
  Canvas c(640, 240);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) c.Set(x, y, static_cast<float>(0.3 + 1.2 * y / 240.0));
  for (int y = 40; y < 220; ++y)  // a sphere lit from the upper left, on its shadow
    for (int x = 60; x < 260; ++x) {
      const double dx = (x - 160) / 85.0, dy = (y - 128) / 85.0;
      const double r2 = dx * dx + dy * dy;
      const double sx = (x - 180) / 90.0, sy = (y - 208) / 14.0;
      if (sx * sx + sy * sy < 1 && r2 > 1) c.Set(x, y, 2.6f);
      if (r2 > 1) continue;
      const double dz = std::sqrt(1 - r2);
      const double lit = std::max(0.0, (-dx * 0.5 - dy * 0.6 + dz * 0.62));
      c.Set(x, y, static_cast<float>(3.0 - 3.0 * std::pow(lit, 1.4)));
    }
  c.Text(344, 24, title, 3, 3);
  c.Text(344, 86, line1, 1, 3);
  c.Text(344, 104, line2, 1, 3);
  for (int x = 344; x < 624; ++x)  // the ramp and the four flat grays
    for (int y = 138; y < 166; ++y) c.Set(x, y, static_cast<float>(x - 344) * 3.0f / 279.0f);
  for (int k = 0; k < 4; ++k) c.Rect(344 + k * 70, 176, 344 + k * 70 + 70, 204, static_cast<float>(k));
  c.Frame(344, 138, 624, 204, 1, 3);
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  g_allMgb = argc == 3 && std::string(argv[1]) == "--mgb";
  if (argc != 2 && !g_allMgb) {
    std::fprintf(stderr, "usage: demo_gen [--mgb] OUTDIR\n");
    return 2;
  }
  g_outDir = argv[argc - 1];
  Save("TITLE.MGB", TitleCard(), Kind::kMgbCoded);
  Save("KEYS.BMP", KeyCard(), Kind::kBmp1);
  Save("LAND.BMP", Landscape(), Kind::kBmp24);
  Save("TOWER.BMP", Lighthouse(), Kind::kBmp8);
  Save("PANO.MGB", Panorama(), Kind::kMgbPlain);
  const Canvas map = CityMap();
  Save("CITY.BMP", map, Kind::kBmp4);
  for (const Place& p : kPlaces) Save(p.picture, Detail(map, p), p.kind);
  Save("G24.BMP", FormatCard("24-BIT BMP", "Three bytes a pixel; each", "colour becomes one of four grays."), Kind::kBmp24);
  Save("G8.BMP", FormatCard("8-BIT BMP", "A palette of 256 colours,", "each mapped to a gray level."), Kind::kBmp8);
  Save("G4.BMP", FormatCard("4-BIT BMP", "A palette of 16 colours,", "two pixels a byte."), Kind::kBmp4);
  Save("G1.BMP", FormatCard("1-BIT BMP", "Black and white only,", "eight pixels a byte."), Kind::kBmp1);
  Save("GPLAIN.MGB", FormatCard("MGB PLAIN", "The player's own format:", "2 bits a pixel, rows plain."), Kind::kMgbPlain);
  Save("GCODED.MGB", FormatCard("MGB CODED", "The player's own format,", "rows run-length coded."), Kind::kMgbCoded);
  return 0;
}
