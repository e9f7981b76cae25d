#include "platform/host/resource_library.h"
#include "generators/picture_writer.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>

#include "tests/support/library_icons.h"
#include "tests/support/temp_tree.h"

namespace {

const char* const kIconNames[] = {"BTL0", "BTL1", "BTL2", "BTL3", "AC"};

uint16_t Get16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b.at(at) | (b.at(at + 1) << 8));
}
uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
  return Get16(b, at) | (static_cast<uint32_t>(Get16(b, at + 2)) << 16);
}

// One field of a file overwritten (16 or 32 bits), and optionally a second 16-bit one.
struct Mutation {
  const char* what;
  size_t at;
  uint32_t value;
  int bytes;
  size_t at2 = 0;  // none when 0
  uint32_t value2 = 0;
};

std::vector<uint8_t> Mutated(std::vector<uint8_t> bytes, const Mutation& m) {
  if (m.bytes == 2) PutLe16(&bytes, m.at, m.value);
  else PutLe32(&bytes, m.at, m.value);
  if (m.at2 != 0) PutLe16(&bytes, m.at2, m.value2);
  return bytes;
}

// Looks `name` up in exactly these bytes (a heap block of their size, so a read past the end
// is caught by the address sanitizer).
bool Locate(const std::vector<uint8_t>& image, const char* name, uint32_t* offset = nullptr,
            uint32_t* length = nullptr) {
  uint32_t o, l;
  std::unique_ptr<uint8_t[]> exact(new uint8_t[image.size()]);
  std::copy(image.begin(), image.end(), exact.get());
  bool found = LocateBitmapResource(exact.get(), image.size(), name, &o, &l);
  if (found) {
    EXPECT_LE(uint64_t{o} + l, image.size()) << name;
    if (offset) *offset = o;
    if (length) *length = l;
  }
  return found;
}

// A DIB made here: BITMAPINFOHEADER, `palette` (blue, green, red), rows bottom-up from
// value(x, y) (a palette index, or 0xRRGGBB for 24 bits).
std::vector<uint8_t> MakeDib(int width, int height, int bpp,
                             const std::vector<std::array<uint8_t, 3>>& palette,
                             const std::function<uint32_t(int, int)>& value) {
  std::vector<uint8_t> d;
  for (uint32_t v : {40u, static_cast<uint32_t>(width), static_cast<uint32_t>(height)}) AppendLe32(&d, v);
  AppendLe16(&d, 1);
  AppendLe16(&d, bpp);
  for (uint32_t v : {0u, 0u, 0u, 0u, static_cast<uint32_t>(palette.size()), 0u}) AppendLe32(&d, v);
  for (const auto& bgr : palette) d.insert(d.end(), {bgr[0], bgr[1], bgr[2], 0});
  size_t rowBytes = (static_cast<size_t>(width) * bpp + 31) / 32 * 4;
  for (int y = height - 1; y >= 0; --y) {
    std::vector<uint8_t> row(rowBytes, 0xAA);  // padding bytes must not matter
    std::fill(row.begin(), row.begin() + (width * bpp + 7) / 8, 0);
    for (int x = 0; x < width; ++x) {
      uint32_t v = value(x, y);
      if (bpp == 24) {
        row[3 * x] = static_cast<uint8_t>(v);
        row[3 * x + 1] = static_cast<uint8_t>(v >> 8);
        row[3 * x + 2] = static_cast<uint8_t>(v >> 16);
      } else {
        int bit = x * bpp;
        row[bit / 8] |= static_cast<uint8_t>(v << (8 - bpp - bit % 8));
      }
    }
    d.insert(d.end(), row.begin(), row.end());
  }
  return d;
}

// ---- Decoding DIBs made here -------------------------------------------------------------

TEST(DibDecodeTest, EachDepthGivesGrayLevelsTopRowFirst) {
  // Grays 0, 100, 170, 255 give black, dark, light, white.
  const std::vector<std::array<uint8_t, 3>> grays = {
      {0, 0, 0}, {100, 100, 100}, {170, 170, 170}, {255, 255, 255}};
  struct Case {
    int bpp, width, height;
    std::vector<std::array<uint8_t, 3>> palette;
    std::function<uint32_t(int, int)> value;
    std::function<uint8_t(int, int)> expected;
  };
  const Case cases[] = {
      // 1 bit, 10 wide (rows padded to 4 bytes): a checkerboard of white and black.
      {1, 10, 3, {{255, 255, 255}, {0, 0, 0}}, [](int x, int y) { return (x + y) & 1; },
       [](int x, int y) { return static_cast<uint8_t>((x + y) & 1 ? 3 : 0); }},
      // 4 bits, odd width: index x % 4 through the grays; indices 4 up lie beyond the
      // palette of 4 entries and give white.
      {4, 7, 2, grays, [](int x, int y) { return y == 0 ? x % 4 : x + 4; },
       [](int x, int y) { return static_cast<uint8_t>(y == 0 ? 3 - x % 4 : 0); }},
      // 8 bits: 200 is beyond the palette.
      {8, 5, 3, grays, [](int x, int y) { return x == 4 ? 200u : (x + y) % 4; },
       [](int x, int y) { return static_cast<uint8_t>(x == 4 ? 0 : 3 - (x + y) % 4); }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> dib = MakeDib(c.width, c.height, c.bpp, c.palette, c.value);
    GrayBitmap out;
    ASSERT_TRUE(DecodeDibToGray(dib.data(), static_cast<uint32_t>(dib.size()), &out)) << c.bpp;
    ASSERT_EQ(out.width, c.width);
    ASSERT_EQ(out.height, c.height);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        EXPECT_EQ(out.At(x, y), c.expected(x, y)) << c.bpp << " bits at " << x << "," << y;
  }

  // 24 bits: colours by brightness, at the edges of each level.
  const uint32_t colours[] = {0xFF0000 /* red, 76 */,  0x00FF00 /* green, 150 */,
                              0x0000FF /* blue, 28 */, 0xFFFF00 /* yellow, 226 */,
                              0x4F4F4F /* 79 */,       0x505050 /* 80 */,
                              0x9F9F9F /* 159 */,      0xA0A0A0 /* 160 */,
                              0xDFDFDF /* 223 */,      0xE0E0E0 /* 224 */};
  const uint8_t levels[] = {3, 2, 3, 0, 3, 2, 2, 1, 1, 0};
  std::vector<uint8_t> dib = MakeDib(5, 2, 24, {}, [&](int x, int y) { return colours[y * 5 + x]; });
  GrayBitmap out;
  ASSERT_TRUE(DecodeDibToGray(dib.data(), static_cast<uint32_t>(dib.size()), &out));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(out.At(i % 5, i / 5), levels[i]) << i;
}

TEST(DibDecodeTest, RefusesBadHeadersAndShortData) {
  const std::vector<uint8_t> good =
      MakeDib(6, 4, 8, {{0, 0, 0}, {255, 255, 255}}, [](int x, int) { return x & 1; });
  GrayBitmap out;
  ASSERT_TRUE(DecodeDibToGray(good.data(), static_cast<uint32_t>(good.size()), &out));
  const Mutation mutations[] = {
      {"header size 39", 0, 39, 4},
      {"header larger than the data", 0, 0x10000, 4},
      {"width 0", 4, 0, 4},
      {"negative width", 4, 0xFFFFFFFA, 4},
      {"top-down rows", 8, 0xFFFFFFFC, 4},
      {"height 0", 8, 0, 4},
      {"width beyond the limit", 4, kMaxDibDimension + 1, 4},
      {"height beyond the limit", 8, kMaxDibDimension + 1, 4},
      {"rows for a huge picture", 8, kMaxDibDimension, 4},
      {"two planes", 12, 2, 2},
      {"16 bits a pixel", 14, 16, 2},
      {"32 bits a pixel", 14, 32, 2},
      {"run-length compressed", 16, 1, 4},
      {"bit fields", 16, 3, 4},
      {"a palette longer than the data", 32, 200, 4},
  };
  for (const Mutation& m : mutations) {
    std::vector<uint8_t> dib = Mutated(good, m);
    EXPECT_FALSE(DecodeDibToGray(dib.data(), static_cast<uint32_t>(dib.size()), &out)) << m.what;
  }
  for (uint32_t cut : {0u, 39u, 40u, 47u, static_cast<uint32_t>(good.size() - 1)})
    EXPECT_FALSE(DecodeDibToGray(good.data(), cut, &out)) << "cut at " << cut;
  // A palette of 257 entries with all its bytes there is refused for its count alone; 256
  // entries, the most a palette holds, decode.
  for (size_t entries : {256u, 257u}) {
    const std::vector<uint8_t> dib = MakeDib(6, 4, 8, std::vector<std::array<uint8_t, 3>>(entries, {0, 0, 0}),
                                             [](int x, int) { return x & 1; });
    EXPECT_EQ(DecodeDibToGray(dib.data(), static_cast<uint32_t>(dib.size()), &out), entries <= 256) << entries;
  }
}

// ---- The built library ---------------------------------------------------------------------

#ifdef FLIPSHOW_UNISHELL_DLL

// Where the structures of the built library lie, found by reading it the way the linker
// lays it out (one resource section; the BITMAP type the only one).
struct DllMap {
  size_t peHeader, optionalHeader, resourceDirectoryEntry, sectionTable, resourceSection;
  size_t root, typeEntry, nameDirectory, btl0Entry, btl0String, languageDirectory, dataEntry;
  size_t btl0Data, btl0Bytes;
};

DllMap MapDll(const std::vector<uint8_t>& dll) {
  DllMap m{};
  m.peHeader = Get32(dll, 0x3c);
  m.optionalHeader = m.peHeader + 24;
  EXPECT_EQ(Get16(dll, m.optionalHeader), 0x20b);  // PE32+
  m.resourceDirectoryEntry = m.optionalHeader + 112 + 2 * 8;
  uint32_t resourceRva = Get32(dll, m.resourceDirectoryEntry);
  m.sectionTable = m.optionalHeader + Get16(dll, m.peHeader + 20);
  for (int i = 0; i < Get16(dll, m.peHeader + 6); ++i) {
    size_t s = m.sectionTable + 40 * i;
    if (Get32(dll, s + 12) == resourceRva) {
      m.resourceSection = s;
      m.root = Get32(dll, s + 20);
    }
  }
  auto rsrcToFile = [&](uint32_t rva) {
    return rva - Get32(dll, m.resourceSection + 12) + Get32(dll, m.resourceSection + 20);
  };
  m.typeEntry = m.root + 16;
  m.nameDirectory = m.root + (Get32(dll, m.typeEntry + 4) & 0x7FFFFFFF);
  for (int i = 0; i < Get16(dll, m.nameDirectory + 12); ++i) {
    size_t e = m.nameDirectory + 16 + 8 * i;
    size_t s = m.root + (Get32(dll, e) & 0x7FFFFFFF);
    if (Get16(dll, s) == 4 && Get16(dll, s + 2 + 6) == '0') {
      m.btl0Entry = e;
      m.btl0String = s;
    }
  }
  m.languageDirectory = m.root + (Get32(dll, m.btl0Entry + 4) & 0x7FFFFFFF);
  m.dataEntry = m.root + Get32(dll, m.languageDirectory + 16 + 4);
  m.btl0Data = rsrcToFile(Get32(dll, m.dataEntry));
  m.btl0Bytes = Get32(dll, m.dataEntry + 4);
  return m;
}

// The same library as PE32: the optional header's 64-bit fields narrowed, the rest in place.
std::vector<uint8_t> ToPe32(const std::vector<uint8_t>& dll, const DllMap& m) {
  std::vector<uint8_t> out = dll;
  const size_t o = m.optionalHeader;
  std::vector<uint8_t> header(dll.begin() + o, dll.begin() + o + 24);
  AppendLe32(&header, 0);                      // base of data
  AppendLe32(&header, Get32(dll, o + 24));     // image base, low half
  header.insert(header.end(), dll.begin() + o + 32, dll.begin() + o + 72);
  for (size_t f = 72; f < 104; f += 8) AppendLe32(&header, Get32(dll, o + f));  // stack and heap
  header.insert(header.end(), dll.begin() + o + 104, dll.begin() + o + 240);  // + directories
  PutLe16(&header, 0, 0x10b);
  size_t sections = Get16(dll, m.peHeader + 6) * 40;
  header.insert(header.end(), dll.begin() + m.sectionTable, dll.begin() + m.sectionTable + sections);
  std::copy(header.begin(), header.end(), out.begin() + o);
  std::fill(out.begin() + o + header.size(), out.begin() + m.sectionTable + sections, 0);
  PutLe16(&out, m.peHeader + 20, 224);
  return out;
}

// The library ending right where its resource directory area ends, the section shortened to
// match: still valid, and every read past the area is a read past the end of the image.
std::vector<uint8_t> WithoutSlack(const std::vector<uint8_t>& dll, const DllMap& m) {
  uint32_t areaBytes = Get32(dll, m.resourceDirectoryEntry + 4);
  std::vector<uint8_t> out(dll.begin(), dll.begin() + m.root + areaBytes);
  PutLe32(&out, m.resourceSection + 16, areaBytes);
  return out;
}

class UnishellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearResourceLibraryCache();
    dll = ReadHostFile(path);
    ASSERT_GT(dll.size(), 512u);
    map = MapDll(dll);
  }
  void TearDown() override { ClearResourceLibraryCache(); }

  const std::string path = FLIPSHOW_UNISHELL_DLL;
  std::vector<uint8_t> dll;
  DllMap map;
  TempTree tree;
};

TEST_F(UnishellTest, HoldsTheFiveIconsAsDrawn) {
  for (const char* name : kIconNames) {
    BitmapResourceInfo info;
    ASSERT_TRUE(FindBitmapResource(path, name, &info)) << name;
    EXPECT_EQ(info.width, 24) << name;
    EXPECT_EQ(info.height, 16) << name;
    EXPECT_EQ(info.bitsPerPixel, 4) << name;
    EXPECT_EQ(info.size, 40u + 4 * 4 + 12 * 16) << name;  // header, 4 colours, 16 rows of 12
  }
  for (int bars = 0; bars <= 3; ++bars) {
    std::string name = "BTL" + std::to_string(bars);
    GrayBitmap icon = DecodedIcon(path, name.c_str());
    EXPECT_EQ(icon.At(0, 3), 3) << name;    // outline, top left
    EXPECT_EQ(icon.At(19, 12), 3) << name;  // outline, bottom right
    EXPECT_EQ(icon.At(21, 7), 3) << name;   // terminal
    EXPECT_EQ(icon.At(10, 2), 0) << name;   // above the outline
    EXPECT_EQ(icon.At(1, 4), 0) << name;    // inside, before the first bar
    EXPECT_EQ(icon.At(23, 15), 0) << name;
    for (int bar = 0; bar < 3; ++bar)
      EXPECT_EQ(icon.At(3 + 6 * bar, 7), bar < bars ? 2 : 0) << name << " bar " << bar;
  }
  GrayBitmap ac = DecodedIcon(path, "AC");
  EXPECT_EQ(ac.At(0, 7), 3);    // cable
  EXPECT_EQ(ac.At(7, 3), 3);    // body outline
  EXPECT_EQ(ac.At(10, 8), 2);   // body inside
  EXPECT_EQ(ac.At(18, 5), 3);   // upper prong
  EXPECT_EQ(ac.At(18, 10), 3);  // lower prong
  EXPECT_EQ(ac.At(18, 7), 0);   // between the prongs
  EXPECT_EQ(ac.At(3, 2), 0);
}

TEST_F(UnishellTest, NamesMatchInEitherCaseAndOnlyWhole) {
  BitmapResourceInfo info;
  for (const char* name : {"btl2", "Ac", "bTl3", "aC"})
    EXPECT_TRUE(FindBitmapResource(path, name, &info)) << name;
  for (const char* name : {"BTL", "BTL00", "BTL4", "A", "ACX", "", "BTL0 "})
    EXPECT_FALSE(FindBitmapResource(path, name, &info)) << name;
  EXPECT_FALSE(FindBitmapResource(path, nullptr, &info));
  EXPECT_FALSE(FindBitmapResource(tree.Path("NONE.DLL"), "BTL0", &info));
  EXPECT_FALSE(FindBitmapResource(tree.root(), "BTL0", &info));  // a folder
  uint8_t buffer[512];
  EXPECT_FALSE(LoadBitmapResource(tree.Path("NONE.DLL"), "BTL0", buffer, sizeof buffer));
}

TEST_F(UnishellTest, LoadCopiesTheDataOnlyWhenItFits) {
  const size_t size = map.btl0Bytes;
  std::vector<uint8_t> buffer(size + 1, 0x5A);
  EXPECT_FALSE(LoadBitmapResource(path, "BTL0", buffer.data(), static_cast<uint32_t>(size - 1)));
  EXPECT_EQ(buffer, std::vector<uint8_t>(size + 1, 0x5A));
  ASSERT_TRUE(LoadBitmapResource(path, "btl0", buffer.data(), static_cast<uint32_t>(size)));
  EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + size, dll.begin() + map.btl0Data));
  EXPECT_EQ(buffer[size], 0x5A);
}

TEST_F(UnishellTest, ReadsThePe32LayoutToo) {
  std::vector<uint8_t> pe32 = ToPe32(dll, map);
  for (const char* name : kIconNames) {
    uint32_t o64, l64, o32, l32;
    ASSERT_TRUE(Locate(dll, name, &o64, &l64)) << name;
    ASSERT_TRUE(Locate(pe32, name, &o32, &l32)) << name;
    EXPECT_EQ(o32, o64);
    EXPECT_EQ(l32, l64);
  }
  // The directories of PE32 end 16 bytes earlier: a header too short for them is refused.
  PutLe16(&pe32, map.peHeader + 20, 96 + 2 * 8 + 7);
  EXPECT_FALSE(Locate(pe32, "BTL0"));
}

TEST_F(UnishellTest, RefusesTheLibraryCutAnywhere) {
  // Every length short of the whole file: every header, directory, string and data boundary.
  for (size_t cut = 0; cut < dll.size(); ++cut) {
    std::vector<uint8_t> part(dll.begin(), dll.begin() + cut);
    for (const char* name : kIconNames) ASSERT_FALSE(Locate(part, name)) << name << " cut " << cut;
  }
  // The same through the file, at the structure boundaries.
  BitmapResourceInfo info;
  for (size_t cut : {size_t{0}, size_t{2}, size_t{0x40}, map.peHeader + 4, map.optionalHeader,
                     map.sectionTable, map.resourceSection + 40, map.root, map.nameDirectory,
                     map.languageDirectory, map.dataEntry + 16, map.btl0Data + 40,
                     map.btl0Data + map.btl0Bytes}) {
    tree.Write("CUT.DLL", std::vector<uint8_t>(dll.begin(), dll.begin() + cut));
    ClearResourceLibraryCache();
    EXPECT_FALSE(FindBitmapResource(tree.Path("CUT.DLL"), "BTL0", &info)) << "cut " << cut;
  }
}

TEST_F(UnishellTest, RefusesCorruptedFieldsWithoutReadingOutside) {
  const DllMap& m = map;
  const size_t data = m.dataEntry;
  const uint32_t areaBytes = Get32(dll, m.resourceDirectoryEntry + 4);
  uint32_t offset, length;  // the map below leads where the reader goes
  ASSERT_TRUE(Locate(dll, "BTL0", &offset, &length));
  ASSERT_EQ(offset, m.btl0Data);
  ASSERT_EQ(length, m.btl0Bytes);
  const Mutation mutations[] = {
      {"no MZ", 0, 'X', 2},
      {"PE header past the end", 0x3c, 0xFFFFFFF0, 4},
      {"PE header at the last bytes", 0x3c, static_cast<uint32_t>(dll.size() - 2), 4},
      {"no PE signature", m.peHeader, 0x4550 + 1, 4},
      {"65535 sections", m.peHeader + 6, 0xFFFF, 2},
      {"optional header past the end", m.peHeader + 20, 0xFFFF, 2},
      {"optional header without the resource directory", m.peHeader + 20, 112 + 16, 2},
      {"unknown optional header", m.optionalHeader, 0x107, 2},
      {"two data directories", m.optionalHeader + 108, 2, 4},
      {"resource RVA nowhere", m.resourceDirectoryEntry, 0xFFFFFFF0, 4},
      {"resource size huge", m.resourceDirectoryEntry + 4, 0xFFFFFFFF, 4},
      {"resource size smaller than a directory", m.resourceDirectoryEntry + 4, 15, 4},
      {"section raw data past the end", m.resourceSection + 20, 0xFFFFFF00, 4},
      {"section raw size huge", m.resourceSection + 16, 0xFFFFFFFF, 4},
      {"section virtual size cuts the tree", m.resourceSection + 8, 8, 4},
      {"root with 65535 named entries", m.root + 12, 0xFFFF, 2},
      {"root with 65535 numbered entries", m.root + 14, 0xFFFF, 2},
      {"no BITMAP type", m.typeEntry, 3, 4},
      {"type leads to data", m.typeEntry + 4, Get32(dll, m.typeEntry + 4) & 0x7FFFFFFF, 4},
      {"type past the end", m.typeEntry + 4, 0xFFFFFFFF, 4},
      {"type points at the root", m.typeEntry + 4, 0x80000000, 4},
      {"names count huge", m.nameDirectory + 12, 0xFFFF, 2},
      {"name string past the end", m.btl0Entry, 0xFFFFFFFF, 4},
      {"name string length huge", m.btl0String, 0xFFFF, 2},
      {"name leads to data", m.btl0Entry + 4, Get32(dll, m.btl0Entry + 4) & 0x7FFFFFFF, 4},
      {"name points at its own directory", m.btl0Entry + 4,
       static_cast<uint32_t>(0x80000000 | (m.nameDirectory - m.root)), 4},
      {"no language", m.languageDirectory + 14, 0, 2},
      {"language points at its own directory", m.languageDirectory + 16 + 4,
       static_cast<uint32_t>(0x80000000 | (m.languageDirectory - m.root)), 4},
      {"language points at itself as data", m.languageDirectory + 16 + 4,
       static_cast<uint32_t>(m.languageDirectory - m.root), 4},
      {"data entry past the end", m.languageDirectory + 16 + 4, 0x7FFFFFF8, 4},
      {"data RVA past the end", data, 0xFFFFFFF0, 4},
      {"data RVA before the sections", data, 0x10, 4},
      {"data size huge", data + 4, 0xFFFFFFFF, 4},
      {"data size beyond its section", data + 4, 0x1000, 4},
      {"data size 0", data + 4, 0, 4},
      // Structures reaching past the end of the area by a few bytes.
      {"name directory at the end", m.typeEntry + 4, 0x80000000 | (areaBytes - 8), 4},
      {"language directory at the end", m.btl0Entry + 4, 0x80000000 | (areaBytes - 12), 4},
      {"data entry at the end", m.languageDirectory + 16 + 4, areaBytes - 8, 4},
      {"name string at the end", m.btl0Entry, 0x80000000 | (areaBytes - 2), 4, m.root + areaBytes - 2,
       4},
  };
  const std::vector<uint8_t> tight = WithoutSlack(dll, m);
  ASSERT_TRUE(Locate(tight, "BTL0"));
  const std::vector<uint8_t>* images[] = {&dll, &tight};
  for (const std::vector<uint8_t>* image : images) {
    for (const Mutation& mu : mutations) {
      std::vector<uint8_t> bad = Mutated(*image, mu);
      EXPECT_FALSE(Locate(bad, "BTL0")) << mu.what << (image == &tight ? " (no slack)" : "");
      for (const char* name : kIconNames) Locate(bad, name);  // whatever they give, in bounds
    }
  }
  // Every entry of every directory pointing back at the root: no loop, nothing found.
  std::vector<uint8_t> loops = dll;
  for (size_t dir : {m.root, m.nameDirectory, m.languageDirectory})
    for (int i = 0; i < Get16(dll, dir + 12) + Get16(dll, dir + 14); ++i)
      PutLe32(&loops, dir + 16 + 8 * i + 4, 0x80000000);
  for (const char* name : kIconNames) EXPECT_FALSE(Locate(loops, name)) << name;
}

TEST_F(UnishellTest, BitsThatAreNoUsableDibAreRefused) {
  std::vector<uint8_t> bad = dll;
  PutLe32(&bad, map.btl0Data + 16, 2);  // run-length compressed
  tree.Write("BAD.DLL", bad);
  BitmapResourceInfo info;
  uint8_t buffer[512];
  EXPECT_FALSE(FindBitmapResource(tree.Path("BAD.DLL"), "BTL0", &info));
  EXPECT_FALSE(LoadBitmapResource(tree.Path("BAD.DLL"), "BTL0", buffer, sizeof buffer));
  EXPECT_TRUE(FindBitmapResource(tree.Path("BAD.DLL"), "BTL1", &info));
}

TEST_F(UnishellTest, AChangedFileIsReadAgain) {
  namespace fs = std::filesystem;
  const std::string copy = tree.Path("UNISHELL.DLL");
  tree.Write("UNISHELL.DLL", dll);
  const auto written = fs::last_write_time(copy);
  BitmapResourceInfo info;
  ASSERT_TRUE(FindBitmapResource(copy, "BTL0", &info));
  EXPECT_EQ(DecodedIcon(copy, "BTL0").At(3, 7), 0);

  // Same size, other bits: the first bar of BTL0 drawn black (row 7 from the top is stored
  // 8th from the bottom; pixels 2..5 lie in bytes 1 and 2, indices 3 = black).
  std::vector<uint8_t> changed = dll;
  size_t row = map.btl0Data + 40 + 16 + 12 * (15 - 7);
  changed[row + 1] = 0x33;
  changed[row + 2] = 0x33;
  tree.Write("UNISHELL.DLL", changed);
  fs::last_write_time(copy, written + std::chrono::seconds(2));
  EXPECT_EQ(DecodedIcon(copy, "BTL0").At(3, 7), 3);

  // Cut short: refused; removed: refused; back in place: found again.
  tree.Write("UNISHELL.DLL", std::vector<uint8_t>(dll.begin(), dll.begin() + 600));
  EXPECT_FALSE(FindBitmapResource(copy, "BTL0", &info));
  fs::remove(copy);
  EXPECT_FALSE(FindBitmapResource(copy, "BTL0", &info));
  tree.Write("UNISHELL.DLL", dll);
  EXPECT_TRUE(FindBitmapResource(copy, "BTL0", &info));
  EXPECT_EQ(DecodedIcon(copy, "BTL0").At(3, 7), 0);
}

#endif  // FLIPSHOW_UNISHELL_DLL

}  // namespace
