#include "tests/support/show_builder.h"

#include <gtest/gtest.h>

#include "app/player_state.h"
#include "app/window_proc.h"
#include "picture/frame_store.h"
#include "script/text_routines.h"
#include "generators/picture_writer.h"

// The four pixels of a byte share x / 4 and so one level. At (20, 7) the sum is 35 + 21 + 1 + 1 =
// 58, level 2.
uint8_t PatternLevel(int x, int y) { return static_cast<uint8_t>(((x / 4) * 7 + y * 3 + (x / 4) / 5 + y / 7) % 4); }

uint8_t PatternByte(int x, int y) {
  uint8_t b = 0;
  for (int i = 0; i < 4; ++i) b = static_cast<uint8_t>(b | (PatternLevel(x + i, y) << (2 * i)));
  return b;
}

std::vector<uint8_t> PatternMgb(int width, int height, bool coded) {
  GrayPicture picture;
  picture.width = width;
  picture.height = height;
  picture.levels.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) picture.levels[static_cast<size_t>(y) * width + x] = PatternLevel(x, y);
  }
  return EncodeMgb(picture, coded ? MgbRows::kCoded : MgbRows::kPlain);
}

std::vector<uint8_t> PatternBmp(int width, int height) {
  BmpPicture picture;
  picture.width = width;
  picture.height = height;
  picture.bitsPerPixel = 8;
  // The palette runs from white to black, so a pixel's index is its gray level.
  picture.palette = {0xFFFFFF, 0xAAAAAA, 0x555555, 0x000000};
  picture.pixels.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) picture.pixels[static_cast<size_t>(y) * width + x] = PatternLevel(x, y);
  }
  return EncodeBmp(picture);
}

void OpenPlayerWindow() {
  // Static, so the record stays valid after this function returns.
  static HostClassRecord record;
  record = HostClassRecord{WindowProc, 1, 0, 0, player.appName};
  ASSERT_NE(HostRegisterClass(&record), 0);
  player.mainWindow = HostCreateWindow(1, player.appName, 0, 0, 0, 0);
  ASSERT_NE(player.mainWindow, 0);
  ASSERT_EQ(AllocateFrameStore(), 0);
}

void OpenScript(const char* dosPath) {
  CopyText(player.scriptPath, dosPath, kPathSize);
  player.scriptDirLen = LastSeparator(player.scriptPath);
  player.scriptFile = DosOpen(dosPath, "r");
  ASSERT_NE(player.scriptFile, nullptr) << dosPath;
}
