// Writes the seed corpora of the fuzz targets: fuzz_corpus_gen DIR [UNISHELL.DLL] makes
// DIR/<target>/<seed> for every target, in the input layouts the targets describe. The
// committed corpora in fuzz/corpus were made with it (cmake --build build-fuzz --target
// fuzz_corpus).
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "tests/support/show_builder.h"
#include "tests/support/skip_differential.h"
#include "tests/support/temp_tree.h"
#include "generators/picture_writer.h"

namespace {

namespace fs = std::filesystem;

fs::path corpus;
// Set by any seed or library that fails and never cleared: the other seeds are still written, and
// the exit value tells of it at the end.
bool failed = false;

void Seed(const std::string& target, const std::string& name, const std::vector<uint8_t>& bytes) {
  fs::create_directories(corpus / target);
  if (!WritePictureFile((corpus / target / name).string(), bytes)) {
    std::fprintf(stderr, "fuzz_corpus_gen: cannot write %s\n", (corpus / target / name).c_str());
    failed = true;
  }
}

std::vector<uint8_t> Text(const std::string& text) { return {text.begin(), text.end()}; }

// A BMP of stripes, one palette index (or one colour) per column.
std::vector<uint8_t> StripesBmp(int width, int height, int bits, int64_t colorsUsed = -1) {
  BmpPicture p;
  p.width = width;
  p.height = height;
  p.bitsPerPixel = static_cast<int16_t>(bits);
  // Kept apart from the palette's real length, so that a seed can ask for 300 colours while the
  // palette made below has 256.
  p.colorsUsed = colorsUsed;
  const int entries = bits == 24 ? 0 : 1 << bits;
  // An even ramp from black to white: with 4 bits the step is 255 / 15 = 17, so entry 1 is
  // 0x111111 and entry 15 is 0xFFFFFF. With 24 bits there are no entries, and the division is not
  // reached.
  for (int i = 0; i < entries; ++i) p.palette.push_back(static_cast<uint32_t>(i * 0x010101 * (255 / (entries - 1))));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The value changes every three columns and moves on by one with each row, so neighbouring
      // rows differ. At 24 bits it stays within 0 to 3, which times 85 gives the grays 0, 85, 170
      // and 255.
      const int v = (x / 3 + y) % (bits == 24 ? 4 : entries);
      if (bits == 24) {
        // Three equal bytes a pixel, so the order of the colours does not matter; the other depths
        // store one index a pixel.
        for (int c = 0; c < 3; ++c) p.pixels.push_back(static_cast<uint8_t>(v * 85));
      } else {
        p.pixels.push_back(static_cast<uint8_t>(v));
      }
    }
  }
  return EncodeBmp(p);
}

// An MGB of bands of one gray level each, which codes to a few bytes a row.
std::vector<uint8_t> BandsMgb(int width, int height, MgbRows rows) {
  GrayPicture p;
  p.width = width;
  p.height = height;
  for (int y = 0; y < height; ++y) {
    // Levels change every 256 columns and every 4 rows: a row 640 wide starting at level 0 has 256
    // pixels of 0, 256 of 1 and 128 of 2.
    for (int x = 0; x < width; ++x) p.levels.push_back(static_cast<uint8_t>((x / 256 + y / 4) % 4));
  }
  return EncodeMgb(p, rows);
}

// The picture target's set-up byte and three views, then the file.
std::vector<uint8_t> PictureInput(uint8_t setUp, const std::vector<uint8_t>& file) {
  FuzzInputWriter w;
  w.Byte(setUp);
  w.Byte(0).Int16(0).Int16(0);               // the script's view at the origin
  // The low two bits choose the wrapping and the bits above them the place: 1 << 2 | 3 is 7, place
  // 1 with both directions wrapped.
  w.Byte(1 << 2 | 3).Int16(0).Int16(0);      // the far corner, wrapping both ways
  w.Byte(2 << 2 | 1).Int16(-6).Int16(-20);   // near the centre, wrapping across
  return w.Bytes(file).bytes();
}

void PictureSeeds() {
  // The flags share one byte without overlapping: kMgb | kTallBefore | k240 is 0x51. kSmallBuffer
  // is no single flag but the number 3 in a field above the lowest bit; the last seed puts 4 there
  // instead.
  const uint8_t kMgb = 0x40, kTallBefore = 0x10, kWideBefore = 0x20, k240 = 1, kSmallBuffer = 3 << 1;
  Seed("picture", "bmp8", PictureInput(0, StripesBmp(40, 30, 8)));
  Seed("picture", "bmp1", PictureInput(k240, StripesBmp(70, 9, 1)));
  Seed("picture", "bmp4-after-tall", PictureInput(kTallBefore, StripesBmp(21, 10, 4)));
  Seed("picture", "bmp24-step-by-step", PictureInput(kSmallBuffer, StripesBmp(1100, 2, 24)));
  Seed("picture", "bmp8-long-palette", PictureInput(kWideBefore, StripesBmp(8, 3, 8, 300)));
  Seed("picture", "mgb-plain", PictureInput(kMgb, BandsMgb(100, 50, MgbRows::kPlain)));
  Seed("picture", "mgb-coded-wide", PictureInput(kMgb | kTallBefore | k240, BandsMgb(2100, 12, MgbRows::kCoded)));
  Seed("picture", "mgb-coded-tall-twice", PictureInput(kMgb | 0x80 | (4 << 1), BandsMgb(640, 1100, MgbRows::kCoded)));
}

void ResourceLibrarySeeds(const char* dll) {
  // The library is optional: without it the target still gets the four bitmap seeds below.
  if (dll != nullptr) {
    const std::vector<uint8_t> library = ReadHostFile(dll);
    if (library.empty()) {
      std::fprintf(stderr, "fuzz_corpus_gen: cannot read %s\n", dll);
      failed = true;
    }
    Seed("resource_library", "unishell.dll", library);
  }
  // Bitmaps alone (the file header dropped), for the decoder.
  for (int bits : {1, 4, 8, 24}) {
    std::vector<uint8_t> bmp = StripesBmp(13, 5, bits);
    // A BMP's file header is 14 bytes long; what is left begins with the info header, as a bitmap
    // resource in a DLL does.
    Seed("resource_library", "dib" + std::to_string(bits), std::vector<uint8_t>(bmp.begin() + 14, bmp.end()));
  }
}

// The show target's set-up byte and its three parts.
std::vector<uint8_t> ShowInput(uint8_t setUp, const std::string& script, const std::vector<uint8_t>& keys,
                               const std::string& hotspots) {
  // The keys become a string by their range, not as C text, because Enter is 0 and would end it
  // early.
  return FuzzInputWriter().Byte(setUp).Parts({script, std::string(keys.begin(), keys.end()), hotspots}).bytes();
}

void ShowSeeds() {
  // The order matters: each name's value is the key's number in the low four bits of a key byte,
  // from Enter at 0 to Home at 12.
  enum : uint8_t { Enter, Left, Right, Up, Down, PageUp, PageDown, F1, F2, F3, Alt, Escape, Home };
  // Combined with a key by |: kShift | Down is 0x14. The top two bits are one field of four
  // choices, so kTimed equals k50ms | k500ms and is a choice of its own, not both waits together.
  const uint8_t kShift = 0x10, kCtrl = 0x20, k50ms = 0x40, k500ms = 0x80, kTimed = 0xC0;
  Seed("show", "scroll-and-wait",
       ShowInput(4, "P.MGB x:8 y:4\r\n-k\r\n-c 2\r\n-5\r\n", {Right, Right, kShift | Down, k50ms | Enter}, ""));
  Seed("show", "hotspot-and-battery",
       ShowInput(1, "P.BMP xc yc\r\n-k+\r\n-a\r\n-b 440,2 880,3\r\n-h H.TXT\r\n-k\r\n",
                 {k500ms | Left, Left, Left, Enter, k50ms | Enter, k500ms | Enter},
                 "320,120 A.TXT\r\n0,0 B.TXT\r\n"));
  // The 80 after kTimed | Down is a plain number, not a key.
  Seed("show", "auto-scroll-and-keys",
       ShowInput(4, "TALL.MGB y:900\r\n-y:2,30 1\r\n-x:-4,10 x:8,5 2\r\nGONE.BMP\r\n-k\r\n",
                 {kTimed | Down, 80, PageUp, Escape, Enter, Home, Enter, k500ms | Alt, Alt, kCtrl | kShift | F1},
                 "10,10 S.TXT\r\n"));
  Seed("show", "second-script", ShowInput(2, "-k\r\n", {k50ms | F2, k500ms | Enter, k500ms | Enter, F3}, ""));
  Seed("show", "first-run", ShowInput(8, "-c 0\r\n-k|\r\n", {k500ms | Enter}, ""));
}

// Choices from a seed, kept as the bytes from which ByteChoices makes the same case: each value
// in as many bytes as ByteChoices reads for its range, the highest first.
class RecordingChoices : public Choices {
 public:
  explicit RecordingChoices(uint32_t seed) : seeded_(seed) {}
  uint32_t Below(uint32_t n) override {
    const uint32_t value = seeded_.Below(n);
    int bytes = 0;
    for (uint32_t range = 1; range < n; range <<= 8) ++bytes;
    for (int i = bytes - 1; i >= 0; --i) bytes_.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return value;
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  SeededChoices seeded_;
  std::vector<uint8_t> bytes_;
};

// Cases of the differential test's seeds: runs of Enter 1 ms apart at the splash, cursor keys
// at a wait, F-keys, Alt and a hotspot jump.
void SkipSeeds() {
  for (uint32_t seed : {1u, 15u, 45u, 62u, 73u, 91u, 146u, 200u}) {
    RecordingChoices choices(seed);
    MakeSkipCase(choices, "", kSkipFuzzLimits);
    Seed("skip", "seed-" + std::to_string(seed), choices.bytes());
  }
}

std::vector<uint8_t> LaunchInput(uint8_t setUp, int16_t listLine, int16_t viewX, int16_t viewY,
                                 const std::vector<std::string>& parts) {
  return FuzzInputWriter().Byte(setUp).Int16(listLine).Int16(viewX).Int16(viewY).Parts(parts).bytes();
}

void LaunchFileSeeds() {
  Seed("launch_files", "list-and-hotspots",
       LaunchInput(0, 1, 0, 0,
                   {"10\r\n0\r\n", "A:\\H\\A.TXT\r\nA:\\H\\P.TXT\r\n", "320,120 A.TXT\r\n400,100 P.TXT\r\n"}));
  Seed("launch_files", "inbox-nested-jump",
       LaunchInput(4, 0, 100, 50, {"10\r\n1\r\n", "A:\\H\\K.TXT\r\nA:\\H\\NONE.TXT\r\n", "0,0 N.TXT\n"}));
  // The view's coordinates are the two ends of int16_t, and the list line is negative.
  Seed("launch_files", "other-program",
       LaunchInput(1, -1, -32768, 32767, {"7 x", "C:\\NONE.TXT\r\n\r\n", "-5,-5 P.TXT 7,7 K.TXT"}));
  // Two empty parts, then a hotspot with a position but no file name.
  Seed("launch_files", "macos", LaunchInput(3, 2, 0, 0, {"", "", "1,2"}));
  // The literal is split after \x1A because a hex escape takes every hex digit that follows, and
  // would swallow the 5. That byte is the DOS end-of-file mark, here with text after it.
  Seed("launch_files", "drive-a-inbox",
       LaunchInput(8 | 4 | 2, 39, 320, 120, {"0\r\n\x1A" "5\r\n", "A:\\H\\P.TXT", "640,240 P.TXT\r\n"}));
}

std::vector<uint8_t> PathInput(uint8_t setUp, const std::string& path) {
  return FuzzInputWriter().Byte(setUp).Bytes(Text(path)).bytes();
}

void DosPathSeeds() {
  // Only kCreate is a flag; the others are the numbers 1 to 3 in the field above it, one to a
  // seed. kInSub | kOnC would be 6, which is kOnE.
  const uint8_t kCreate = 1, kInSub = 1 << 1, kOnC = 2 << 1, kOnE = 3 << 1;
  Seed("dos_path", "plain", PathInput(0, "A:\\README.TXT"));
  Seed("dos_path", "rooted", PathInput(kInSub, "\\SUB\\INNER.TXT"));
  Seed("dos_path", "relative-up", PathInput(kInSub, "..\\..\\SUB\\DEEP\\X.BIN"));
  Seed("dos_path", "linked-drive", PathInput(kOnC, "IN.TXT"));
  Seed("dos_path", "mapped-drive", PathInput(kOnE, "E.TXT"));
  Seed("dos_path", "inside-link", PathInput(0, "a:/inside/Inner.txt"));
  Seed("dos_path", "create", PathInput(kCreate | kInSub, "DEEP\\NEW.TXT"));
  // The second byte of 表 in CP932 is 0x5C, the same as a backslash, so this path tests that a
  // character is not cut in two at a separator.
  Seed("dos_path", "cp932", PathInput(0, "A:\\" + Sjis("日本語") + "\\" + Sjis("表") + ".TXT"));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: fuzz_corpus_gen DIR [UNISHELL.DLL]\n");
    return 2;
  }
  corpus = argv[1];
  PictureSeeds();
  ResourceLibrarySeeds(argc == 3 ? argv[2] : nullptr);
  ShowSeeds();
  LaunchFileSeeds();
  DosPathSeeds();
  SkipSeeds();
  return failed ? 1 : 0;
}
