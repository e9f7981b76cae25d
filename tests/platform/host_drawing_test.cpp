// The host's drawing into screen memory: fills, text and its settings, bitmaps from the shell's
// resource library, and the host's own screen.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "backends/headless/headless_backend.h"
#include "platform/dos/drives.h"
#include "platform/host/font.h"
#include "platform/host/resource_library.h"
#include "platform/host/runtime.h"
#include "platform/host/screen.h"
#include "platform/host/services.h"
#include "tests/support/temp_tree.h"

namespace {

constexpr uint8_t kSentinel = 0xA5;  // what bytes 160..255 of each line hold in these tests

int32_t QuietProc(uint16_t, uint16_t message, uint16_t, int32_t, int32_t, int32_t) {
  if (message == 2) HostPostQuit();
  return 0;
}

// Sets the visible bytes of lines 0 .. lines - 1 to `value`.
void FillLines(uint8_t* screen, int lines, uint8_t value) {
  for (int line = 0; line < lines; ++line) std::memset(screen + line * kScreenStride, value, kScreenVisibleBytes);
}

uint8_t Pixel(const uint8_t* screen, int x, int y) {
  return static_cast<uint8_t>((screen[y * kScreenStride + x / 4] >> (x % 4 * 2)) & 3);
}

// Keeps every screen the host presents.
class CapturingBackend : public HeadlessBackend {
 public:
  using HeadlessBackend::HeadlessBackend;
  void Present(const uint8_t* screen) override {
    shown.emplace_back(screen, screen + kScreenBytes);
    HeadlessBackend::Present(screen);
  }
  std::vector<std::vector<uint8_t>> shown;
};

class HostDrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<ScriptedEvent> events;
    uint32_t last = 0;
    std::string error;
    ASSERT_TRUE(ParseKeyScript("wait:10,Enter", &events, &last, &error)) << error;
    backend = std::make_unique<CapturingBackend>(events, 1000, 4);
    HostInstallBackend(backend.get());
    HostReset();
    HostClassRecord record{QuietProc, 1, 0, 0, "TEST"};
    ASSERT_NE(HostRegisterClass(&record), 0);
    window = HostCreateWindow(1, "TEST", 0, 0, 0, 0);
    ASSERT_NE(window, 0);
    dc = HostGetDC(window);
    ASSERT_NE(dc, 0);
    for (int line = 0; line < kScreenLines; ++line)
      std::memset(screenMemory + line * kScreenStride + kScreenVisibleBytes, kSentinel,
                  kScreenStride - kScreenVisibleBytes);
  }
  void TearDown() override {
    HostInstallBackend(nullptr);
    HostReset();
    DosClearDrives();
    ClearResourceLibraryCache();
  }
  ::testing::AssertionResult HiddenBytesUntouched() {
    for (int line = 0; line < kScreenLines; ++line)
      for (int b = kScreenVisibleBytes; b < kScreenStride; ++b)
        if (screenMemory[line * kScreenStride + b] != kSentinel)
          return ::testing::AssertionFailure() << "line " << line << " byte " << b << " written";
    return ::testing::AssertionSuccess();
  }
  // Visible pixels that differ from `expected`, as "x,y" of the first one, or "".
  std::string FirstDifference(const std::vector<uint8_t>& expected) {
    for (int y = 0; y < kScreenLines; ++y)
      for (int x = 0; x < 640; ++x)
        if (Pixel(screenMemory, x, y) != Pixel(expected.data(), x, y))
          return std::to_string(x) + "," + std::to_string(y);
    return "";
  }

  std::unique_ptr<CapturingBackend> backend;
  HostHandle window = 0;
  HostHandle dc = 0;
};

TEST_F(HostDrawingTest, FillsTheRectangleWithTheBrushClippedToTheVisibleScreen) {
  // 0x4B selects the brush: 1 the background gray (0x49), 2 the text gray (0x4D), else none.
  HostService49(dc, 0x300);  // dark gray
  HostService4D(dc, 0x500);  // light gray
  const HostRect small{3, 5, 6, 6};
  struct Case {
    int16_t brush;
    int expected;  // -1: nothing painted
  };
  for (const Case& c : {Case{kHostBackgroundBrush, 2}, Case{kHostTextBrush, 1}, Case{0, -1}, Case{3, -1}}) {
    FillLines(screenMemory, 8, 0);
    HostService4B(dc, c.brush, 0);
    EXPECT_EQ(HostService42(dc, &small), 1);
    for (int y = 4; y <= 7; ++y)
      for (int x = 0; x < 12; ++x) {
        const bool inside = x >= 3 && x <= 6 && y >= 5 && y <= 6;
        EXPECT_EQ(Pixel(screenMemory, x, y), inside && c.expected >= 0 ? c.expected : 0)
            << "brush " << c.brush << " at " << x << "," << y;
      }
  }
  // A rectangle beyond every edge paints the whole visible screen and nothing else.
  HostService4B(dc, kHostBackgroundBrush, 0);
  HostService49(dc, kHostBlack);
  const HostRect huge{-20, -7, 900, 400};
  EXPECT_EQ(HostService42(dc, &huge), 1);
  for (int y = 0; y < kScreenLines; ++y)
    for (int b = 0; b < kScreenVisibleBytes; ++b) ASSERT_EQ(screenMemory[y * kScreenStride + b], 0xFF) << y;
  EXPECT_TRUE(HiddenBytesUntouched());
  // An empty rectangle (right < left) and a context that does not exist paint nothing.
  HostService49(dc, kHostWhite);
  const HostRect empty{10, 10, 9, 20};
  HostService42(dc, &empty);
  EXPECT_EQ(Pixel(screenMemory, 10, 10), 3);
  EXPECT_EQ(HostService42(0x7777, &huge), 0);
  EXPECT_EQ(Pixel(screenMemory, 10, 10), 3);
}

TEST_F(HostDrawingTest, FillsEveryAlignmentOfEdgesPixelExactly) {
  // Left and right edges at each of the four pixels of a byte, narrow and wide, over a
  // screen of mixed grays: exactly the rectangle's pixels change.
  HostService4B(dc, kHostBackgroundBrush, 0);
  HostService49(dc, 0x300);  // dark gray, level 2
  for (int left = 0; left < 8; ++left) {
    for (int right : {left, left + 1, left + 2, left + 3, left + 5, left + 13, 636, 637, 638, 639}) {
      if (right < left) continue;
      std::vector<uint8_t> before(kScreenBytes);
      for (size_t i = 0; i < before.size(); ++i) before[i] = static_cast<uint8_t>(i * 37 + 11);
      std::memcpy(screenMemory, before.data(), kScreenBytes);
      const HostRect rect{static_cast<int16_t>(left), 3, static_cast<int16_t>(right), 4};
      ASSERT_EQ(HostService42(dc, &rect), 1);
      std::vector<uint8_t> expected = before;
      for (int y = 3; y <= 4; ++y) {
        for (int x = left; x <= right; ++x) {
          uint8_t& cell = expected[y * kScreenStride + x / 4];
          cell = static_cast<uint8_t>((cell & ~(3 << (x % 4 * 2))) | (2 << (x % 4 * 2)));
        }
      }
      ASSERT_EQ(std::vector<uint8_t>(screenMemory, screenMemory + kScreenBytes), expected) << left << ".." << right;
    }
  }
}

TEST_F(HostDrawingTest, TextTakesTheTextGrayAndTheBackgroundOnlyWhenOpaque) {
  // Gray values: high byte a brightness 0 (black) .. 7 (white), two steps a gray level.
  struct Case {
    int16_t text, back, mode;
    int textGray, backGray;  // backGray -1: cells keep what was there
  };
  const Case cases[] = {
      {kHostBlack, kHostWhite, kHostTransparent, 3, -1},  // the title screen
      {kHostBlack, kHostWhite, kHostOpaque, 3, 0},        // opaque: cells white
      {0x000, 0x200, kHostOpaque, 3, 2},
      {0x3FF, 0x400, kHostOpaque, 2, 1},
      {0x500, 0x600, kHostOpaque, 1, 0},
      {kHostWhite, kHostBlack, kHostOpaque, 0, 3},
      {kHostWhite, kHostBlack, 0, 0, -1},  // mode 0 (a fresh context) is transparent
      {static_cast<int16_t>(0xFF00), kHostBlack, kHostOpaque, 0, 3},  // only the brightness bits count
  };
  // "A\" and a full-width character: the yen sign at 0x5C comes from the font too.
  const char text[] = "A\\\x83\x74";
  for (const Case& c : cases) {
    FillLines(screenMemory, 40, 0x55);  // light gray below the text
    HostService4D(dc, c.text);
    HostService49(dc, c.back);
    HostService4A(dc, c.mode);
    EXPECT_EQ(HostTextOut(dc, 100, 10, text, 4), 1);
    std::vector<uint8_t> expected(kScreenBytes, 0);
    FillLines(expected.data(), 40, 0x55);
    DrawCp932Text(expected.data(), 100, 10, text, 4, c.textGray, c.backGray);
    EXPECT_EQ(FirstDifference(expected), "") << std::hex << c.text << " " << c.back << " " << c.mode;
  }
  // The text's length counts, not its terminator; a negative length draws nothing.
  FillLines(screenMemory, 40, 0);
  HostService4A(dc, kHostOpaque);
  HostService4D(dc, kHostBlack);
  HostService49(dc, kHostBlack);
  HostTextOut(dc, 0, 0, "AB", 1);
  EXPECT_EQ(Pixel(screenMemory, 7, 15), 3);
  EXPECT_EQ(Pixel(screenMemory, 8, 15), 0);
  EXPECT_EQ(HostTextOut(dc, 0, 20, "AB", -1), 0);
  EXPECT_EQ(Pixel(screenMemory, 0, 20), 0);
  // Clipped at the right and bottom edges.
  HostTextOut(dc, 636, 230, "WWWW", 4);
  EXPECT_EQ(Pixel(screenMemory, 639, 239), 3);
  EXPECT_TRUE(HiddenBytesUntouched());
}

// ---- Bitmaps from the shell's resource library ---------------------------------------------

#ifdef FLIPSHOW_UNISHELL_DLL

uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24);
}

// The library with every resource data entry of `from` bytes claiming `to` bytes (the data
// entries: an address inside the image, the size, then a zero code page and reserved word).
std::vector<uint8_t> WithResourceSizes(std::vector<uint8_t> dll, uint32_t from, uint32_t to, int* changed) {
  *changed = 0;
  for (size_t i = 4; i + 12 <= dll.size(); ++i) {
    if (Get32(dll, i) == from && Get32(dll, i + 4) == 0 && Get32(dll, i + 8) == 0 && Get32(dll, i - 4) >= 0x1000) {
      for (int k = 0; k < 4; ++k) dll[i + k] = static_cast<uint8_t>(to >> (8 * k));
      ++*changed;
    }
  }
  return dll;
}

class HostBitmapTest : public HostDrawingTest {
 protected:
  void SetUp() override {
    HostDrawingTest::SetUp();
    ClearResourceLibraryCache();
    dll = ReadHostFile(FLIPSHOW_UNISHELL_DLL);
    ASSERT_GT(dll.size(), 512u);
    tree.Write("I/UNISHELL.DLL", dll);
    tree.MapAsRoot();
  }
  // Describes, loads and fills a bitmap object with `name`; 0 on any failure.
  HostHandle MakeBitmap(const char* name) {
    size = 0;
    int16_t width, height, kind;
    if (HostService6C("I:\\UNISHELL.DLL", name, &size, &width, &height, &kind) == 0) return 0;
    buffer.reset(new uint8_t[size]);
    const HostHandle bitmap = HostService43(window, kind);
    uint8_t* bits = HostService5C("I:\\UNISHELL.DLL", name, buffer.get());
    if (bitmap == 0 || bits != buffer.get() || HostService47(bitmap, bits) == 0) return 0;
    return bitmap;
  }

  TempTree tree;
  std::vector<uint8_t> dll;
  std::unique_ptr<uint8_t[]> buffer;  // the bits MakeBitmap loaded
  uint32_t size = 0;
};

TEST_F(HostBitmapTest, DescribesAndLoadsTheResourceByItsDosPath) {
  uint32_t size = 0;
  int16_t width = 0, height = 0, kind = 0;
  ASSERT_EQ(HostService6C("i:\\unishell.dll", "BTL2", &size, &width, &height, &kind), 1);
  EXPECT_EQ(size, 40u + 16 + 12 * 16);
  EXPECT_EQ(width, 24);
  EXPECT_EQ(height, 16);
  EXPECT_EQ(kind, 4);
  std::unique_ptr<uint8_t[]> exact(new uint8_t[size]);  // a read past it is caught by ASan
  ASSERT_EQ(HostService5C("I:\\UNISHELL.DLL", "BTL2", exact.get()), exact.get());
  std::vector<uint8_t> direct(size);
  ASSERT_TRUE(LoadBitmapResource(tree.Path("I/UNISHELL.DLL"), "BTL2", direct.data(), size));
  EXPECT_TRUE(std::equal(direct.begin(), direct.end(), exact.get()));
  // Missing drive, file or name: 6C reports nothing; 5C of a resource never described is refused.
  size = 0;
  EXPECT_EQ(HostService6C("J:\\UNISHELL.DLL", "BTL2", &size, &width, &height, &kind), 0);
  EXPECT_EQ(HostService6C("I:\\NONE.DLL", "BTL2", &size, &width, &height, &kind), 0);
  EXPECT_EQ(HostService6C("I:\\UNISHELL.DLL", "BTL9", &size, &width, &height, &kind), 0);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(HostService5C("I:\\UNISHELL.DLL", "AC", exact.get()), nullptr);
  EXPECT_EQ(HostService5C("J:\\UNISHELL.DLL", "BTL2", exact.get()), nullptr);
}

TEST_F(HostBitmapTest, AResourceThatGrewSinceItWasDescribedIsRefused) {
  uint32_t size = 0;
  int16_t width, height, kind;
  ASSERT_EQ(HostService6C("I:\\UNISHELL.DLL", "BTL0", &size, &width, &height, &kind), 1);
  ASSERT_EQ(size, 248u);
  int changed = 0;
  tree.Write("I/UNISHELL.DLL", WithResourceSizes(dll, 248, 252, &changed));
  ASSERT_EQ(changed, 5);
  ClearResourceLibraryCache();
  // The buffer holds the 248 bytes reported: nothing is written into it.
  std::unique_ptr<uint8_t[]> small(new uint8_t[size]);
  std::memset(small.get(), 0x5A, size);
  EXPECT_EQ(HostService5C("I:\\UNISHELL.DLL", "BTL0", small.get()), nullptr);
  EXPECT_EQ(std::count(small.get(), small.get() + size, 0x5A), 248);
  // Described again, the larger resource loads into a buffer of its new size.
  ASSERT_EQ(HostService6C("I:\\UNISHELL.DLL", "BTL0", &size, &width, &height, &kind), 1);
  ASSERT_EQ(size, 252u);
  std::unique_ptr<uint8_t[]> larger(new uint8_t[size]);
  EXPECT_EQ(HostService5C("I:\\UNISHELL.DLL", "btl0", larger.get()), larger.get());
  // A resource that shrank still fits.
  tree.Write("I/UNISHELL.DLL", dll);
  ClearResourceLibraryCache();
  EXPECT_EQ(HostService5C("I:\\UNISHELL.DLL", "BTL0", larger.get()), larger.get());
}

TEST_F(HostBitmapTest, BitmapObjectsTakeOnlyBitsOfTheirKindJustLoaded) {
  EXPECT_EQ(HostService43(0, 4), 0);       // no window
  EXPECT_EQ(HostService43(window, 3), 0);  // not a depth the host decodes
  const HostHandle eight = HostService43(window, 8);
  ASSERT_NE(eight, 0);
  uint32_t size = 0;
  int16_t width, height, kind;
  ASSERT_EQ(HostService6C("I:\\UNISHELL.DLL", "AC", &size, &width, &height, &kind), 1);
  std::vector<uint8_t> bits(size);
  ASSERT_NE(HostService5C("I:\\UNISHELL.DLL", "AC", bits.data()), nullptr);
  EXPECT_EQ(HostService47(eight, bits.data()), 0);  // 4-bit bits for an 8-bit object
  const HostHandle four = HostService43(window, kind);
  ASSERT_NE(four, 0);
  std::vector<uint8_t> copy = bits;
  EXPECT_EQ(HostService47(four, copy.data()), 0);  // not what 5C loaded
  EXPECT_EQ(HostBlit(dc, 0, 0, 24, 16, four, 0, 0, 0), 0);  // still empty
  EXPECT_EQ(HostService47(four, bits.data()), 1);
  EXPECT_EQ(HostService44(four), 1);
  EXPECT_EQ(HostService44(four), 0);
  EXPECT_EQ(HostBlit(dc, 0, 0, 24, 16, four, 0, 0, 0), 0);  // freed
  EXPECT_EQ(HostService44(eight), 1);
}

TEST_F(HostBitmapTest, BlitCombinesSourceOrDestinationOrCopiesClipped) {
  const HostHandle bitmap = MakeBitmap("BTL2");
  ASSERT_NE(bitmap, 0);
  GrayBitmap icon;
  ASSERT_TRUE(DecodeDibToGray(buffer.get(), size, &icon));
  struct Case {
    int16_t x, y, w, h, sx, sy;
    uint32_t rop;
  };
  const Case cases[] = {
      {600, 2, 24, 16, 0, 0, kHostSourceOrDestination},   // the battery indicator's own copy
      {100, 50, 24, 16, 0, 0, 0x00CC0020},  // plain copy
      {630, 230, 24, 16, 0, 0, kHostSourceOrDestination}, // off the right and bottom edges
      {-10, -5, 24, 16, 0, 0, 0x00CC0020},  // off the left and top edges
      {200, 100, 40, 30, 4, 2, 0x00CC0020}, // from inside the icon, larger than what is left of it
      {300, 100, -3, 16, 0, 0, 0x00CC0020}, // nothing
  };
  for (const Case& c : cases) {
    FillLines(screenMemory, kScreenLines, 0x55);
    EXPECT_EQ(HostBlit(dc, c.x, c.y, c.w, c.h, bitmap, c.sx, c.sy, c.rop), 1);
    for (int y = 0; y < kScreenLines; ++y)
      for (int x = 0; x < 640; ++x) {
        const int ix = x - c.x + c.sx, iy = y - c.y + c.sy;
        uint8_t expected = 1;
        if (x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h && ix < icon.width && iy < icon.height) {
          expected = c.rop == kHostSourceOrDestination ? static_cast<uint8_t>(icon.At(ix, iy) | 1) : icon.At(ix, iy);
        }
        ASSERT_EQ(Pixel(screenMemory, x, y), expected) << c.x << "," << c.y << " at " << x << "," << y;
      }
    EXPECT_TRUE(HiddenBytesUntouched());
  }
}

#endif  // FLIPSHOW_UNISHELL_DLL

// ---- The host's own screen -----------------------------------------------------------------

TEST_F(HostDrawingTest, OwnScreenIsWhiteWithOneLineOfBlackTextAndGivesTheScreenBack) {
  FillLines(screenMemory, kScreenLines, 0xE4);
  const std::vector<uint8_t> before(screenMemory, screenMemory + kScreenBytes);
  backend->shown.clear();
  EXPECT_EQ(HostService8D(), 1);  // the Enter at 10 ms hands control back
  ASSERT_GE(backend->shown.size(), 1u);
  const std::vector<uint8_t>& own = backend->shown.front();
  int black = 0, minY = 240, maxY = -1, minX = 640, maxX = -1;
  for (int y = 0; y < kScreenLines; ++y)
    for (int x = 0; x < 640; ++x) {
      const uint8_t p = Pixel(own.data(), x, y);
      ASSERT_TRUE(p == 0 || p == 3) << x << "," << y;
      if (p == 3) {
        ++black;
        minY = std::min(minY, y), maxY = std::max(maxY, y);
        minX = std::min(minX, x), maxX = std::max(maxX, x);
      }
    }
  EXPECT_GT(black, 200);  // a line of text
  EXPECT_GE(minY, 112);
  EXPECT_LE(maxY, 127);
  EXPECT_NEAR(minX + maxX, 640, 24);  // centred
  for (int line = 0; line < kScreenLines; ++line)
    EXPECT_EQ(own[line * kScreenStride + 200], kSentinel) << line;
  EXPECT_EQ(std::vector<uint8_t>(screenMemory, screenMemory + kScreenBytes), before);
}

}  // namespace
