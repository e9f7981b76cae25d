// Draws the battery-level icons BTL0 to BTL3 (a battery outline with 0 to 3 bars) and the
// mains icon AC (a plug on its cable), 24 x 16 pixels in the four gray levels, writes each as
// a 4-bit BMP file, and writes the resource script that names them as BITMAP resources.
//
//   icon_gen OUTDIR   writes OUTDIR/BTL0.bmp .. BTL3.bmp, OUTDIR/AC.bmp, OUTDIR/unishell.rc
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "generators/picture_writer.h"

namespace {

constexpr int kWidth = 24;
constexpr int kHeight = 16;
constexpr uint8_t kDarkGray = 2, kBlack = 3;

// The palette index of each gray level is the level itself: white, light gray, dark gray, black.
const std::vector<uint32_t> kPalette = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x000000};

struct Canvas {
  uint8_t level[kHeight][kWidth] = {};  // gray level a pixel, row 0 at the top

  void Fill(int x0, int y0, int x1, int y1, uint8_t gray) {  // inclusive corners
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) level[y][x] = gray;
  }
  void Frame(int x0, int y0, int x1, int y1, uint8_t gray) {
    Fill(x0, y0, x1, y0, gray);
    Fill(x0, y1, x1, y1, gray);
    Fill(x0, y0, x0, y1, gray);
    Fill(x1, y0, x1, y1, gray);
  }
};

// A battery lying on its side, terminal to the right: outline x 0..19, y 3..12; terminal
// x 20..21, y 6..9; bar i (0..2, filled from the left) at x 2 + 6i .. 5 + 6i, y 5..10.
Canvas Battery(int bars) {
  Canvas c;
  c.Frame(0, 3, 19, 12, kBlack);
  c.Fill(20, 6, 21, 9, kBlack);
  for (int i = 0; i < bars; ++i) c.Fill(2 + 6 * i, 5, 5 + 6 * i, 10, kDarkGray);
  return c;
}

// A mains plug: cable x 0..6, y 7..8; body outline x 7..14, y 3..12, filled dark gray inside;
// two prongs x 15..21 at y 5..6 and y 9..10.
Canvas Plug() {
  Canvas c;
  c.Fill(0, 7, 6, 8, kBlack);
  c.Frame(7, 3, 14, 12, kBlack);
  c.Fill(8, 4, 13, 11, kDarkGray);
  c.Fill(15, 5, 21, 6, kBlack);
  c.Fill(15, 9, 21, 10, kBlack);
  return c;
}

// A 4-bit BMP file of the canvas, its palette index the gray level.
std::vector<uint8_t> EncodeIcon(const Canvas& c) {
  BmpPicture picture;
  picture.width = kWidth;
  picture.height = kHeight;
  picture.bitsPerPixel = 4;
  picture.palette = kPalette;
  picture.pixels.assign(&c.level[0][0], &c.level[0][0] + kWidth * kHeight);
  return EncodeBmp(picture);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: icon_gen OUTDIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  struct Icon {
    const char* name;
    Canvas canvas;
  };
  const Icon icons[] = {{"BTL0", Battery(0)}, {"BTL1", Battery(1)}, {"BTL2", Battery(2)},
                        {"BTL3", Battery(3)}, {"AC", Plug()}};
  std::string script;  // read without a C preprocessor, so no comments
  for (const Icon& icon : icons) {
    std::string file = std::string(icon.name) + ".bmp";
    if (!WritePictureFile(dir + "/" + file, EncodeIcon(icon.canvas))) {
      std::fprintf(stderr, "icon_gen: cannot write %s/%s\n", dir.c_str(), file.c_str());
      return 1;
    }
    script += std::string(icon.name) + " BITMAP \"" + file + "\"\n";
  }
  if (!WritePictureFile(dir + "/unishell.rc", std::vector<uint8_t>(script.begin(), script.end()))) {
    std::fprintf(stderr, "icon_gen: cannot write %s/unishell.rc\n", dir.c_str());
    return 1;
  }
  return 0;
}
