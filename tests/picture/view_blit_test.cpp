// The viewport blit and the screen fill, byte for byte on screen memory.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "picture/frame_store.h"
#include "picture/view_blit.h"
#include "platform/dos/heap.h"
#include "platform/host/screen.h"

namespace {

constexpr uint8_t kOldScreenByte = 0x3C;

// Byte b of picture row r: distinct for neighbouring rows and bytes.
uint8_t RowByte(int r, int b) { return static_cast<uint8_t>(r * 37 + b * 5 + 1); }

class ViewBlitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeapResetControls();
    ASSERT_EQ(AllocateFrameStore(), 0);
  }
  void TearDown() override { FreeFrameStore(); }

  // A picture whose rows carry RowByte over all g * 256 bytes.
  static void MakePicture(int16_t width, int16_t height) {
    pictureWidth = width;
    pictureHeight = height;
    const int16_t g = GroupCount(width);
    for (uint8_t* band : bandPtr) std::memset(band, 0xEE, static_cast<size_t>(bandRows) * kGroupBytes);
    for (int16_t r = 0; r < height; ++r) {
      for (int b = 0; b < g * kGroupBytes; ++b) PictureRow(r, g)[b] = RowByte(r, b);
    }
  }

  // Screen memory as the view is described: line l shows picture row l + y (mod H with
  // vertical wrap), byte t shows row byte t + x / 4 (mod W with horizontal wrap); everything
  // else, and bytes 160 to 255 of every line, keeps its old contents.
  static std::vector<uint8_t> Expected(int x, int y, int wrap) {
    std::vector<uint8_t> screen(kScreenBytes, kOldScreenByte);
    const int h = pictureHeight, w = pictureWidth / 4, xb = x / 4;
    if (h == 0 || w == 0) return screen;
    for (int l = 0; l < kScreenLines; ++l) {
      int r = l + y;
      if (wrap & kWrapVertical) r = ((r % h) + h) % h;
      if (r < 0 || r >= h) continue;
      for (int t = 0; t < kScreenVisibleBytes; ++t) {
        int b = t + xb;
        if (wrap & kWrapHorizontal) b = ((b % w) + w) % w;
        if (b < 0 || b >= w) continue;
        screen[l * kScreenStride + t] = RowByte(r, b);
      }
    }
    return screen;
  }

  static std::vector<uint8_t> Show(int16_t x, int16_t y, int16_t wrap) {
    std::memset(screenMemory, kOldScreenByte, sizeof screenMemory);
    const uint32_t requests = HeapGetStats().requests;
    ShowView(x, y, wrap);
    EXPECT_EQ(HeapGetStats().requests, requests);
    return std::vector<uint8_t>(screenMemory, screenMemory + kScreenBytes);
  }
};

TEST_F(ViewBlitTest, EveryPlacementMatchesTheView) {
  struct Case { int16_t width, height, x, y, wrap; };
  const Case cases[] = {
      {640, 240, 0, 0, 0},       {2048, 200, 0, 0, 0},      {2048, 200, 0, -20, 0},
      {2048, 200, 0, 150, 2},    {2048, 200, 0, -250, 0},   {2048, 200, 0, 200, 0},
      {2048, 200, 0, -250, 2},   {2048, 200, 0, 1000, 2},   {1, 1, 0, 0, 2},
      {40, 1, 0, 0, 2},          {640, 240, -6, 0, 0},      {640, 240, -3, 0, 0},
      {640, 240, 3, 0, 0},       {1000, 600, 800, 0, 1},    {1000, 600, -100, 0, 1},
      {1000, 600, 1000, 0, 0},   {1000, 600, 1000, 0, 1},   {1000, 600, 900, 500, 3},
      {1000, 600, -2000, -700, 3}, {641, 240, 0, 0, 1},     {643, 10, 4, 0, 1},
      {4096, 252, 3000, 100, 3}, {4096, 252, 4000, 0, 0},   {3000, 336, 100, 300, 2},
      {1024, 1008, 0, 1000, 2},  {1024, 1008, 0, 240, 0},   {100, 50, -40, -30, 0},
      {100, 50, 20, 7, 1},       {100, 50, -7, 3, 3},       {100, 50, 2000, -999, 3},
      {4, 3, 0, 0, 3},           {159 * 4, 5, 8, 0, 1},     {3, 100, 0, 0, 3},
      {640, 0, 0, 0, 3},         {640, 240, 640, 0, 0},     {640, 240, -640, 0, 0},
      {640, 240, -639, 0, 0},    {640, 240, -32768, -32768, 3}, {2048, 200, 32767, 32767, 3},
      {1000, 600, 936, 0, 1},    {1000, 600, 932, 7, 3},    {1000, 600, 380, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " at " << c.x << "," << c.y
                                      << " wrap " << c.wrap);
    MakePicture(c.width, c.height);
    ASSERT_EQ(Show(c.x, c.y, c.wrap), Expected(c.x, c.y, c.wrap));
  }
}

TEST_F(ViewBlitTest, NamedCasesOnTheScreen) {
  // 2048 x 200 at y = -20: lines 0 to 19 and 220 to 239 keep their contents.
  MakePicture(2048, 200);
  std::vector<uint8_t> s = Show(0, -20, 0);
  EXPECT_EQ(s[19 * 256], kOldScreenByte);
  EXPECT_EQ(s[20 * 256], RowByte(0, 0));
  EXPECT_EQ(s[219 * 256 + 159], RowByte(199, 159));
  EXPECT_EQ(s[220 * 256], kOldScreenByte);
  EXPECT_EQ(s[20 * 256 + 160], kOldScreenByte);
  // With vertical wrap at y = 150: lines 50 to 239 show rows 0 to 189.
  s = Show(0, 150, kWrapVertical);
  EXPECT_EQ(s[49 * 256], RowByte(199, 0));
  EXPECT_EQ(s[50 * 256], RowByte(0, 0));
  EXPECT_EQ(s[239 * 256], RowByte(189, 0));

  // 1000 wide with horizontal wrap at x = 800: bytes 0 to 49 show row bytes 200 to 249.
  MakePicture(1000, 600);
  s = Show(800, 0, kWrapHorizontal);
  EXPECT_EQ(s[0], RowByte(0, 200));
  EXPECT_EQ(s[49], RowByte(0, 249));
  EXPECT_EQ(s[50], RowByte(0, 0));
  EXPECT_EQ(s[159], RowByte(0, 109));
  s = Show(-100, 0, kWrapHorizontal);
  EXPECT_EQ(s[24], RowByte(0, 249));
  EXPECT_EQ(s[25], RowByte(0, 0));

  // 641 wide: row byte 160 never appears.
  MakePicture(641, 240);
  s = Show(0, 0, kWrapHorizontal);
  EXPECT_EQ(s[159], RowByte(0, 159));
  EXPECT_EQ(s[160], kOldScreenByte);
}

TEST_F(ViewBlitTest, AHeightBeyondTheRowsHeldDrawsOnlyTheRowsHeld) {
  // A failed load leaves a wide picture's width beside a taller picture's height: only the
  // rows the bands hold at that width are drawn, as if the picture were that tall.
  struct Case { int16_t width, height, y, wrap; };
  const Case cases[] = {
      {4096, 1000, 0, 0}, {4096, 1000, 200, 0}, {4096, 1000, 900, 0},  {4096, 1000, 40, 2},
      {4096, 1000, 990, 2}, {3000, 1000, 300, 2}, {2048, 600, 400, 0}, {4096, 32767, -10, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " at y " << c.y << " wrap " << c.wrap);
    const int16_t held = RowCapacity(GroupCount(c.width));
    MakePicture(c.width, held);
    const std::vector<uint8_t> expected = Expected(0, c.y, c.wrap);
    pictureHeight = c.height;
    ASSERT_EQ(Show(0, c.y, c.wrap), expected);
  }
}

TEST_F(ViewBlitTest, NarrowRowsTileWithoutReadingPastTheRow) {
  // A 40-pixel picture: 10 bytes a row, repeated across the line.
  MakePicture(40, 3);
  const std::vector<uint8_t> s = Show(-8, 0, kWrapHorizontal | kWrapVertical);
  for (int t = 0; t < 160; ++t) ASSERT_EQ(s[t], RowByte(0, (t + 8) % 10)) << t;
  EXPECT_EQ(s[3 * 256 + 5], RowByte(0, 3));
}

TEST_F(ViewBlitTest, CopyBandRowsAdvancesByTheRowStride) {
  pictureWidth = 2048;  // rows of 512 bytes
  std::vector<uint8_t> src(3 * 512);
  for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i / 512 * 100 + i % 512);
  std::vector<uint8_t> dest(4 * 256, kOldScreenByte);
  CopyBandRows(dest.data(), src.data(), -6, 3, 0);
  for (int l = 0; l < 3; ++l) {
    EXPECT_EQ(dest[l * 256], kOldScreenByte);
    EXPECT_EQ(dest[l * 256 + 1], src[l * 512]);
    EXPECT_EQ(dest[l * 256 + 159], src[l * 512 + 158]);
    EXPECT_EQ(dest[l * 256 + 160], kOldScreenByte);
  }
  EXPECT_EQ(dest[3 * 256 + 1], kOldScreenByte);
}

TEST_F(ViewBlitTest, FillScreenSetsEveryByte) {
  for (int16_t level = 0; level < 4; ++level) {
    std::memset(screenMemory, 0x12, sizeof screenMemory);
    FillScreen(level);
    const std::vector<uint8_t> s(screenMemory, screenMemory + kScreenBytes);
    EXPECT_EQ(s, std::vector<uint8_t>(kScreenBytes, static_cast<uint8_t>(level * 0x55)));
  }
}

}  // namespace
