// BMP files through LoadPicture: headers, palettes, GrayMap, row conversion and every failure.
#include <algorithm>
#include <filesystem>

#include "picture/bmp_rows.h"
#include "picture/kept_picture.h"
#include "tests/picture/picture_fixture.h"

namespace {

using BmpLoadTest = PictureFixture;

TEST(GrayLevelTest, BoundaryColours) {
  struct Case { uint8_t blue, green, red, level; };
  const Case cases[] = {
      {255, 255, 255, 0}, {0, 0, 0, 3},       {0, 0, 255, 3},     {0, 255, 0, 2},
      {255, 0, 0, 3},     {0, 255, 255, 0},   {79, 79, 79, 3},    {80, 80, 80, 2},
      {159, 159, 159, 2}, {160, 160, 160, 1}, {223, 223, 223, 1}, {224, 224, 224, 0},
  };
  for (const Case& c : cases) {
    const uint8_t bgr[3] = {c.blue, c.green, c.red};
    EXPECT_EQ(GrayLevel(bgr), c.level) << int(c.blue) << "," << int(c.green) << "," << int(c.red);
  }
  // Every colour agrees with the rule written plainly (a coarse sweep over the cube).
  for (int b = 0; b < 256; b += 3)
    for (int g = 0; g < 256; g += 5)
      for (int r = 0; r < 256; r += 7) {
        const uint8_t bgr[3] = {uint8_t(b), uint8_t(g), uint8_t(r)};
        ASSERT_EQ(GrayLevel(bgr), ExpectedGray(b, g, r));
      }
}

struct ConvertCase {
  const char* name;
  int16_t bits;
  int32_t width, height;
  int32_t paletteEntries;  // entries written to the file
  int64_t colorsUsed;      // -1: the writer's default
  int paletteZeroLevel;    // 1 bit: -1 random palette, else gray of entry 0 (0 white or 3 black)
};

// The picture of a case with random pixels and palette, and the gray levels it must give.
struct Expected {
  BmpPicture picture;
  std::vector<uint8_t> levels;  // one a pixel, top row first
  std::vector<uint8_t> grayMap;
  int32_t entriesRead = 0;
};

Expected MakeCase(const ConvertCase& c) {
  Expected e;
  BmpPicture& p = e.picture;
  p.width = c.width;
  p.height = c.height;
  p.bitsPerPixel = c.bits;
  p.colorsUsed = c.colorsUsed;
  const std::vector<uint8_t> colours = NoiseBytes(3 * static_cast<size_t>(c.paletteEntries), c.width * 31 + c.bits);
  for (int32_t i = 0; i < c.paletteEntries; ++i) {
    p.palette.push_back(colours[3 * i] | (colours[3 * i + 1] << 8) | (colours[3 * i + 2] << 16));
  }
  if (c.paletteZeroLevel == 0) p.palette = {0xFFFFFF, 0x000000};
  if (c.paletteZeroLevel == 3) p.palette = {0x000000, 0xFFFFFF};
  const size_t pixels = static_cast<size_t>(c.width) * c.height;
  p.pixels = NoiseBytes(pixels * (c.bits == 24 ? 3 : 1), c.height * 7 + c.bits);
  if (c.bits < 8) for (auto& v : p.pixels) v = static_cast<uint8_t>(v & ((1 << c.bits) - 1));

  int32_t read = c.bits == 1 ? 2 : c.bits == 4 ? 16 : c.bits == 8 ? 256 : 0;
  const int64_t used = c.colorsUsed >= 0 ? c.colorsUsed : (static_cast<int32_t>(p.palette.size()) == read ? 0 : p.palette.size());
  if (used != 0) read = static_cast<int32_t>(std::min<int64_t>(used, 256));
  e.entriesRead = read;
  e.grayMap.assign(256, 0);
  for (int32_t i = 0; i < read; ++i) e.grayMap[i] = ExpectedGray(p.palette[i]);

  e.levels.resize(pixels);
  for (size_t i = 0; i < pixels; ++i) {
    if (c.bits == 24) {
      e.levels[i] = ExpectedGray(p.pixels[3 * i], p.pixels[3 * i + 1], p.pixels[3 * i + 2]);
    } else if (c.bits == 1) {
      const bool zeroIsWhite = e.grayMap[0] == 0;
      e.levels[i] = (p.pixels[i] == 0) == zeroIsWhite ? 0 : 3;
    } else {
      e.levels[i] = e.grayMap[p.pixels[i]];
    }
  }
  return e;
}

// Row r of `groups` column groups before the rows are converted: the old contents, and in
// band 3 the palette bytes that passed through the start of it.
std::vector<uint8_t> RowBefore(int16_t r, int16_t groups, const Expected& e, const std::vector<uint8_t>& file) {
  std::vector<uint8_t> before(static_cast<size_t>(groups) * kGroupBytes, kOldBandByte);
  const int16_t perBand = RowsPerBand(groups);
  const size_t paletteBytes = 4 * static_cast<size_t>(e.entriesRead);
  const size_t offset = static_cast<size_t>(r % perBand) * groups * kGroupBytes;
  for (size_t i = 0; r / perBand == 3 && offset + i < paletteBytes && i < before.size(); ++i) {
    before[i] = file[54 + offset + i];
  }
  return before;
}

const ConvertCase kConvertCases[] = {
    {"24 bits, width 4n+1", 24, 37, 5, 0, -1, -1},
    {"24 bits, the widest row", 24, 4096, 2, 0, -1, -1},
    {"24 bits, palette of 16 read and unused", 24, 12, 3, 16, -1, -1},
    {"24 bits, narrower than one step", 24, 3, 2, 0, -1, -1},
    {"8 bits, 641 wide", 8, 641, 3, 256, -1, -1},
    {"8 bits, 5000 wide", 8, 5000, 2, 256, -1, -1},
    {"8 bits, 2000 rows keep the top 1008", 8, 8, 2000, 256, -1, -1},
    {"8 bits, palette of 2", 8, 21, 3, 2, -1, -1},
    {"8 bits, biClrUsed 300", 8, 16, 2, 300, 300, -1},
    {"4 bits, two groups", 4, 1025, 3, 16, -1, -1},
    {"4 bits, palette of 5", 4, 9, 3, 5, -1, -1},
    {"4 bits, palette longer than 16", 4, 30, 4, 40, -1, -1},
    {"1 bit, 644 wide, entry 0 white", 1, 644, 2, 2, -1, 0},
    {"1 bit, 13 wide, entry 0 black", 1, 13, 3, 2, -1, 3},
    {"1 bit, random palette", 1, 40, 2, 2, -1, -1},
    {"1 bit, narrower than one step", 1, 7, 2, 2, -1, 3},
    {"24 bits, whole blocks of 32 pixels and a step after", 24, 260, 3, 0, -1, -1},
    {"8 bits, blocks and seven steps after", 8, 1023, 2, 256, -1, -1},
    {"1 bit, blocks and 31 bytes after", 1, 2040, 2, 2, -1, 0},
    {"8 bits, rows across many fills of the stream's buffer", 8, 1000, 300, 256, -1, -1},
    {"24 bits, 4096 wide, rows across fills of the stream's buffer", 24, 4096, 30, 0, -1, -1},
};

TEST_F(BmpLoadTest, ConvertsEveryDepthToTheGrayRowsOfItsPixels) {
  // By every way of converting rows this processor has.
  for (int path = 0; path < BmpRowPathCount(); ++path) {
    UseBmpRowPath(path);
    SCOPED_TRACE(BmpRowPathName(path));
    for (const ConvertCase& c : kConvertCases) {
      SCOPED_TRACE(c.name);
      for (uint8_t* band : bandPtr) std::memset(band, kOldBandByte, static_cast<size_t>(bandRows) * kGroupBytes);
      const Expected e = MakeCase(c);
      const std::vector<uint8_t> file = EncodeBmp(e.picture);
      ASSERT_EQ(Load("P.BMP", file), 0);

      const int16_t g = GroupCount(static_cast<int16_t>(c.width));
      const int32_t kept = std::min(c.width, g * 1024);
      const int32_t converted = c.bits == 1 ? kept / 8 * 8 : kept / 4 * 4;
      const int32_t rows = std::min<int32_t>(c.height, RowCapacity(g));
      EXPECT_EQ(pictureWidth, kept);
      EXPECT_EQ(pictureHeight, rows);
      EXPECT_EQ(std::vector<uint8_t>(GrayMap, GrayMap + 256), e.grayMap);
      EXPECT_EQ(directGray, 0);
      const int16_t perBand = RowsPerBand(g);
      for (int16_t r = 0; r < rows; ++r) {
        ASSERT_EQ(StoredRow(r), ExpectedRow(&e.levels[static_cast<size_t>(r) * c.width], converted, RowBefore(r, g, e, file)))
            << "row " << r;
      }
      if (rows < RowCapacity(g) && rows != 3 * perBand) {  // rows past the picture keep their contents
        EXPECT_EQ(StoredRow(static_cast<int16_t>(rows)), std::vector<uint8_t>(g * kGroupBytes, kOldBandByte));
      }
    }
  }
  UseBmpRowPath(-1);
}

TEST_F(BmpLoadTest, FourBitAndOneBitStepsPackLeftmostPixelLowest) {
  // Palette entries 0 to 3 with gray levels 3, 2, 1, 0; pixels 0 1 2 3 make 0x1B.
  BmpPicture p{4, 1, 4, {0, 1, 2, 3}, {0x000000, 0x646464, 0xC8C8C8, 0xFFFFFF}};
  ASSERT_EQ(Load("P.BMP", EncodeBmp(p)), 0);
  EXPECT_EQ(PictureRow(0, 1)[0], 0x1B);
  EXPECT_EQ(PictureRow(0, 1)[1], kOldBandByte);

  // One source byte 0x0F: four black then four white pixels, inverted when entry 0 is white.
  BmpPicture one{8, 1, 1, {0, 0, 0, 0, 1, 1, 1, 1}, {0x000000, 0xFFFFFF}};
  ASSERT_EQ(Load("P.BMP", EncodeBmp(one)), 0);
  EXPECT_EQ(PictureRow(0, 1)[0], 0xFF);
  EXPECT_EQ(PictureRow(0, 1)[1], 0x00);
  one.palette = {0xFFFFFF, 0x000000};
  ASSERT_EQ(Load("P.BMP", EncodeBmp(one)), 0);
  EXPECT_EQ(PictureRow(0, 1)[0], 0x00);
  EXPECT_EQ(PictureRow(0, 1)[1], 0xFF);
}

TEST_F(BmpLoadTest, StepByStepReadingStoresTheSameRows) {
  const Expected e = MakeCase({"24 bits, 1100 wide", 24, 1100, 4, 0, -1, -1});
  tree_.Write("A/P.BMP", EncodeBmp(e.picture));
  ASSERT_EQ(LoadNamed("P.BMP"), 0);
  std::vector<std::vector<uint8_t>> whole;
  for (int16_t r = 0; r < 4; ++r) whole.push_back(StoredRow(r));
  for (uint8_t* band : bandPtr) std::memset(band, kOldBandByte, static_cast<size_t>(bandRows) * kGroupBytes);

  const int16_t size = workBufferSize;
  workBufferSize = 0x0C00;  // U = 3300 no longer fits
  const int32_t status = LoadNamed("P.BMP");
  workBufferSize = size;
  ASSERT_EQ(status, 0);
  for (int16_t r = 0; r < 4; ++r) EXPECT_EQ(StoredRow(r), whole[r]) << "row " << r;
  EXPECT_EQ(whole[0], ExpectedRow(&e.levels[0], 1100, 2));
}

TEST_F(BmpLoadTest, RowsConvertedWhereTheStreamHoldsThemMatchStepByStepReading) {
  // Rows of 4000 pixels are converted in the stream's buffer, or across its end through the
  // WorkBuffer; with a WorkBuffer smaller than a row they are read a step at a time.
  for (const ConvertCase& c : {ConvertCase{"8 bits", 8, 4000, 100, 256, -1, -1}, ConvertCase{"24 bits", 24, 4000, 40, 0, -1, -1}}) {
    SCOPED_TRACE(c.name);
    const Expected e = MakeCase(c);
    tree_.Write("A/P.BMP", EncodeBmp(e.picture));
    for (uint8_t* band : bandPtr) std::memset(band, kOldBandByte, static_cast<size_t>(bandRows) * kGroupBytes);
    ASSERT_EQ(LoadNamed("P.BMP"), 0);
    std::vector<std::vector<uint8_t>> inPlace;
    for (int16_t r = 0; r < c.height; ++r) inPlace.push_back(StoredRow(r));
    for (uint8_t* band : bandPtr) std::memset(band, kOldBandByte, static_cast<size_t>(bandRows) * kGroupBytes);

    const int16_t size = workBufferSize;
    workBufferSize = 0x0C00;
    const int32_t status = LoadNamed("P.BMP");
    workBufferSize = size;
    ASSERT_EQ(status, 0);
    for (int16_t r = 0; r < c.height; ++r) {
      ASSERT_EQ(StoredRow(r), inPlace[r]) << "row " << r;
      ASSERT_EQ(inPlace[r], ExpectedRow(&e.levels[static_cast<size_t>(r) * c.width], 4000, GroupCount(4000))) << "row " << r;
    }
  }
}

TEST_F(BmpLoadTest, FileNamesChooseTheFormat) {
  BmpPicture bmp{8, 2, 24, std::vector<uint8_t>(48, 0x80), {}};
  const std::vector<uint8_t> bmpBytes = EncodeBmp(bmp);
  const std::vector<uint8_t> mgbBytes = EncodeMgb({4, 1, {1, 2, 3, 0}}, MgbRows::kPlain);
  struct Case { const char* file; const char* path; bool mgb; };
  const Case cases[] = {
      {"X.MGB", "A:\\X.MGB", true},   {"Y.mgb", "A:\\Y.mgb", true}, {"Z.Mgb", "A:\\Z.Mgb", true},
      {"X.BMP", "A:\\X.BMP", false},  {"X.TXT", "A:\\X.TXT", false}, {"PIC", "A:\\PIC", false},
      {"X.MGB.BMP", "A:\\X.MGB.BMP", false}, {"MGB", "MGB", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // An MGB file is refused at its header when read as a BMP, and the other way round.
    tree_.Write(std::string("A/") + c.file, c.mgb ? mgbBytes : bmpBytes);
    EXPECT_EQ(LoadPicture(c.path), 0);
    tree_.Write(std::string("A/") + c.file, c.mgb ? bmpBytes : mgbBytes);
    EXPECT_EQ(LoadPicture(c.path), c.mgb ? -13 : 1);
  }
  EXPECT_EQ(LoadPicture("A:\\NONE.BMP"), 2);
  EXPECT_EQ(LoadPicture("A:\\NONE.MGB"), 2);
}

TEST_F(BmpLoadTest, ThePictureKindTableSaysWhatTheLoaderReads) {
  const std::vector<uint8_t> bmpBytes = EncodeBmp({8, 2, 24, std::vector<uint8_t>(48, 0x80), {}});
  const std::vector<uint8_t> mgbBytes = EncodeMgb({4, 1, {1, 2, 3, 0}}, MgbRows::kPlain);
  // Every kind's first-byte test knows its own files, and the loader reads a file as the
  // kind PlayedKindOf names: a kind only the converter reads is read as a BMP.
  EXPECT_STREQ(KindByBytes(bmpBytes.data(), bmpBytes.size())->name, "BMP");
  EXPECT_STREQ(KindByBytes(mgbBytes.data(), mgbBytes.size())->name, "MGB");
  int32_t width = 0, height = 0;
  ASSERT_TRUE(PlayedKindOf("X.BMP")->size(bmpBytes.data(), bmpBytes.size(), &width, &height));
  EXPECT_EQ(std::pair(width, height), std::pair(8, 2));
  ASSERT_TRUE(PlayedKindOf("X.MGB")->size(mgbBytes.data(), mgbBytes.size(), &width, &height));
  EXPECT_EQ(std::pair(width, height), std::pair(4, 1));
  int fallbacks = 0;
  for (int i = 0; i < kPictureKindCount; ++i) {
    const PictureKind& kind = kPictureKinds[i];
    SCOPED_TRACE(kind.name);
    fallbacks += kind.fallback;
    EXPECT_EQ(kind.read != nullptr, kind.use == PictureUse::kPlayed);
    for (const char* ending : kind.endings) {
      if (ending == nullptr) continue;
      const std::string name = std::string("K") + ending;
      EXPECT_EQ(KindByName(name.c_str()), &kind);
      const PictureKind* played = PlayedKindOf(name.c_str());
      EXPECT_EQ(played == &kind, kind.use == PictureUse::kPlayed);
      tree_.Write("A/" + name, std::strcmp(played->name, "MGB") == 0 ? mgbBytes : bmpBytes);
      EXPECT_EQ(LoadPicture(("A:\\" + name).c_str()), 0);
    }
  }
  EXPECT_EQ(fallbacks, 1);
}

// A valid 8-bit picture to break in various ways.
std::vector<uint8_t> SmallEightBit() {
  BmpPicture p{16, 10, 8, NoiseBytes(160, 5), {}};
  for (int i = 0; i < 256; ++i) p.palette.push_back(static_cast<uint32_t>(i * 0x010101));
  return EncodeBmp(p);
}

TEST_F(BmpLoadTest, RefusedHeadersChangeNothing) {
  const std::vector<uint8_t> good = SmallEightBit();
  struct Case { const char* name; size_t keep; size_t offset; uint32_t value; int width; };
  // keep: bytes of the file kept; offset/width: a field set to value (width 0: none).
  const Case cases[] = {
      {"empty file", 0, 0, 0, 0},
      {"file header cut", 13, 0, 0, 0},
      {"info header cut", 53, 0, 0, 0},
      {"not BM", good.size(), 0, 0x4142, 2},
      {"16 bits a pixel", good.size(), 28, 16, 2},
      {"32 bits a pixel", good.size(), 28, 32, 2},
      {"0 bits a pixel", good.size(), 28, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(c.keep));
    if (c.width == 2) PutLe16(&bytes, c.offset, c.value);
    const Snapshot before = Take();
    EXPECT_EQ(Load("P.BMP", bytes), 1);
    EXPECT_TRUE(Take() == before);
  }
}

TEST_F(BmpLoadTest, RefusedSizesLeaveTheRowsAndSizeAlone) {
  BmpPicture p{8, 4, 24, NoiseBytes(96, 3), {}};
  struct Case { const char* name; size_t offset; uint32_t value; };
  const Case cases[] = {
      {"top-down rows", 22, static_cast<uint32_t>(-4)},
      {"height whose low 16 bits are 0", 22, 0x10000},
      {"height whose low 16 bits are negative", 22, 0x8004},
      {"width 0", 18, 0},
      {"width whose low 16 bits are negative", 18, 0xFFFF},
  };
  pictureWidth = 123;
  pictureHeight = 45;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = EncodeBmp(p);
    PutLe32(&bytes, c.offset, c.value);
    const Snapshot before = Take();
    EXPECT_EQ(Load("P.BMP", bytes), 1);
    Snapshot after = Take();
    EXPECT_EQ(after.grayMap, std::vector<uint8_t>(256, 0));  // no palette: all white
    after.grayMap = before.grayMap;
    EXPECT_TRUE(after == before);
  }
}

TEST_F(BmpLoadTest, ShortPaletteLeavesItsBytesInBandThree) {
  const std::vector<uint8_t> good = SmallEightBit();
  const std::vector<uint8_t> cut(good.begin(), good.begin() + 54 + 100);
  const std::vector<uint8_t> grayMap(GrayMap, GrayMap + 256);
  EXPECT_EQ(Load("P.BMP", cut), 1);
  EXPECT_EQ(std::vector<uint8_t>(GrayMap, GrayMap + 256), grayMap);
  EXPECT_TRUE(std::equal(cut.begin() + 54, cut.end(), bandPtr[3]));
  EXPECT_EQ(bandPtr[3][100], kOldBandByte);
  EXPECT_EQ(pictureWidth, 0);
}

TEST_F(BmpLoadTest, PaletteSkipsAndHugeCounts) {
  // biClrUsed beyond 256: the extra entries are skipped, so the rows still line up.
  BmpPicture p{4, 2, 8, {1, 2, 3, 4, 5, 6, 7, 255}, {}};
  for (int i = 0; i < 300; ++i) p.palette.push_back(i < 256 ? 0xFFFFFF : 0x000000);
  p.palette[255] = 0;
  p.colorsUsed = 300;
  ASSERT_EQ(Load("P.BMP", EncodeBmp(p)), 0);
  EXPECT_EQ(PictureRow(0, 1)[0], 0x00);
  EXPECT_EQ(PictureRow(1, 1)[0], 0xC0);  // index 255 is black

  // A bfOffBits pointing past the palette is not followed.
  std::vector<uint8_t> bytes = EncodeBmp({4, 1, 24, std::vector<uint8_t>(12, 0), {}});
  PutLe32(&bytes, 10, 1000);
  ASSERT_EQ(Load("P.BMP", bytes), 0);
  EXPECT_EQ(PictureRow(0, 1)[0], 0xFF);

  struct Case { const char* name; uint32_t colorsUsed; };
  const Case huge[] = {{"all ones", 0xFFFFFFFF},
                       {"skip wrapping 32 bits", 0x40000100 + 13},
                       {"low 16 bits negative", 0x8000},
                       {"beyond the file", 100000}};
  for (const Case& c : huge) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> b = SmallEightBit();
    PutLe32(&b, 46, c.colorsUsed);
    EXPECT_EQ(Load("P.BMP", b), 1);
  }
}

TEST_F(BmpLoadTest, OversizedDimensionsFailWithoutReadingPastTheFile) {
  for (int16_t bits : {1, 4, 8, 24}) {
    SCOPED_TRACE(bits);
    std::vector<uint8_t> bytes = EncodeBmp({8, 1, bits, std::vector<uint8_t>(bits == 24 ? 24 : 8, 1), {0, 0xFFFFFF}});
    PutLe32(&bytes, 18, 32767);
    PutLe32(&bytes, 22, 32767);
    EXPECT_EQ(Load("P.BMP", bytes), 1);
    EXPECT_EQ(pictureWidth, 4096);
  }
}

TEST_F(BmpLoadTest, NoWorkBufferRefusesEveryBmpAfterSettingTheWidth) {
  const std::vector<uint8_t> bytes = SmallEightBit();
  const int16_t size = workBufferSize;
  workBufferSize = 0;
  pictureHeight = 9;
  const int32_t status = Load("P.BMP", bytes);
  workBufferSize = size;
  EXPECT_EQ(status, 1);
  EXPECT_EQ(pictureWidth, 16);
  EXPECT_EQ(pictureHeight, 9);
  EXPECT_EQ(StoredRow(9), std::vector<uint8_t>(256, kOldBandByte));
}

TEST_F(BmpLoadTest, FileEndingInsideTheRowsKeepsTheRowsRead) {
  const std::vector<uint8_t> good = SmallEightBit();  // 16 x 10, rows of 16 bytes
  const size_t rowsStart = 54 + 1024;
  const std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(rowsStart + 4 * 16 + 7));
  pictureHeight = 77;
  EXPECT_EQ(Load("P.BMP", cut), 1);
  EXPECT_EQ(pictureWidth, 16);
  EXPECT_EQ(pictureHeight, 77);
  for (int16_t r = 0; r < 10; ++r) {
    const bool read = r >= 6;  // the bottom four rows come first
    EXPECT_EQ(PictureRow(r, 1)[0] != kOldBandByte, read) << "row " << r;
    EXPECT_EQ(PictureRow(r, 1)[4], kOldBandByte) << "row " << r;
  }
}

TEST_F(BmpLoadTest, EveryTruncationStoresTheRowsThatCameInWhole) {
  // Files cut at every length: rows read several at a time (fill of 0 to 3 bytes) and row by
  // row with a skip after each (more than 3 bytes unused), bottom rows skipped, and rows past
  // 4096 pixels. Whatever the cut, the rows stored are those whose converted part lies wholly
  // before it, bottom row first, and the load succeeds only when every kept row did.
  const ConvertCase cases[] = {
      {"1 bit, fill 3", 1, 40, 3, 2, -1, 0},       {"1 bit, fill 2", 1, 20, 3, 2, -1, 3},
      {"4 bits, fill 2", 4, 6, 3, 16, -1, -1},     {"4 bits, 4 bytes skipped", 4, 10, 3, 16, -1, -1},
      {"8 bits, no fill", 8, 8, 3, 256, -1, -1},   {"8 bits, 4 bytes skipped", 8, 9, 3, 256, -1, -1},
      {"24 bits, no fill", 24, 4, 3, 0, -1, -1},   {"24 bits, 12 bytes skipped", 24, 7, 3, 0, -1, -1},
      {"8 bits, 1010 rows", 8, 8, 1010, 256, -1, -1}, {"8 bits, 4100 wide", 8, 4100, 2, 256, -1, -1},
      {"24 bits, 5000 wide", 24, 5000, 2, 0, -1, -1},
  };
  // Read through a mapping of the file and through host reads alike.
  const MappingSetting keep;
  for (const ConvertCase& c : cases) for (const int64_t mappedFrom : {int64_t{0}, int64_t{-1}}) {
    SCOPED_TRACE(::testing::Message() << c.name << (mappedFrom < 0 ? ", read" : ", mapped"));
    DosMapFilesFrom(mappedFrom);
    const Expected e = MakeCase(c);
    const std::vector<uint8_t> file = EncodeBmp(e.picture);
    const int16_t g = GroupCount(c.width);
    const KeptPicture keep = KeepPicture(c.width, c.height);
    const int32_t rowBytes = (c.width * c.bits + 31) / 32 * 4;
    const int32_t converted = c.bits == 1 ? keep.width / 8 * 8 : keep.width / 4 * 4;  // pixels
    const int32_t convertedBytes = converted * c.bits / 8;
    const size_t rowsStart = 54 + 4 * static_cast<size_t>(e.entriesRead);
    tree_.Write("A/P.BMP", file);
    for (size_t cut = file.size() + 1; cut-- > rowsStart;) {  // the file cut shorter each time
      // In long files, every cut near the start or end of a row's converted part, and some.
      const size_t inRow = (cut - rowsStart) % rowBytes;
      const bool near = inRow < 3 || inRow + 3 > static_cast<size_t>(rowBytes) ||
                        (inRow + 3 > static_cast<size_t>(convertedBytes) && inRow < static_cast<size_t>(convertedBytes) + 3);
      if (file.size() > 5000 && !near && cut % 193 != 0) continue;
      SCOPED_TRACE(::testing::Message() << "cut at " << cut);
      for (uint8_t* band : bandPtr) std::memset(band, kOldBandByte, static_cast<size_t>(bandRows) * kGroupBytes);
      pictureHeight = 77;
      std::filesystem::resize_file(tree_.Path("A/P.BMP"), cut);
      const int32_t status = LoadNamed("P.BMP");
      int32_t whole = 0;  // kept rows whose converted part came in whole, bottom row first
      while (whole < keep.height &&
             rowsStart + static_cast<size_t>(keep.skippedRows + whole) * rowBytes + convertedBytes <= cut) {
        ++whole;
      }
      ASSERT_EQ(status, whole == keep.height ? 0 : 1);
      ASSERT_EQ(pictureHeight, whole == keep.height ? keep.height : 77);
      for (int16_t r = 0; r < keep.height; ++r) {
        std::vector<uint8_t> want = RowBefore(r, g, e, file);
        if (r >= keep.height - whole) want = ExpectedRow(&e.levels[static_cast<size_t>(r) * c.width], converted, want);
        ASSERT_EQ(StoredRow(r), want) << "row " << r;
      }
    }
  }
}

TEST_F(BmpLoadTest, RowsOfAFileCutShortWhileTheyAreReadFailTheLoad) {
  // Another program cuts the file short after the rows' start was found: read through a
  // mapping (all rows held at once) or by host reads, the rows wholly before the cut are
  // stored, bottom row first, and the conversion fails.
  const MappingSetting keep;
  const ConvertCase c = {"8 bits, 1000 x 300", 8, 1000, 300, 256, -1, -1};
  const Expected e = MakeCase(c);
  const std::vector<uint8_t> file = EncodeBmp(e.picture);
  const size_t rowsStart = 54 + 1024;
  for (const int64_t mappedFrom : {int64_t{0}, int64_t{-1}}) {
    SCOPED_TRACE(mappedFrom < 0 ? "read" : "mapped");
    DosMapFilesFrom(mappedFrom);
    tree_.Write("A/P.BMP", file);
    DosFile* stream = DosOpen("A:\\P.BMP", "rb");
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(DosSeek(stream, static_cast<int32_t>(rowsStart), kDosSeekSet), 0);
    std::filesystem::resize_file(tree_.Path("A/P.BMP"), rowsStart + 150 * 1000 + 500);
    std::copy(e.grayMap.begin(), e.grayMap.end(), GrayMap);
    EXPECT_EQ(ConvertBmpRows(1000, 300, 8, stream), -1);
    DosClose(stream);
    for (int16_t r = 150; r < 300; ++r) {
      const std::vector<uint8_t> want = ExpectedRow(&e.levels[static_cast<size_t>(r) * c.width], 1000, RowBefore(r, 1, e, file));
      ASSERT_EQ(StoredRow(r), want) << "row " << r;
    }
  }
}

}  // namespace
