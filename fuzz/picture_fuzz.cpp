// The picture loader on fuzzed BMP and MGB files, under each heap set-up the frame store can
// have, each load followed by the views the player would draw next.
//
// Input: a set-up byte, three views of 5 bytes each, then the picture file.
//   set-up bit 0       bands of 240 rows (the heap refused bands of 252)
//   set-up bits 1-3    the WorkBuffer the heap gave: 12,288, 9,216, 6,144, 3,072 bytes or none
//   set-up bits 4-5    the picture loaded and shown before: none, a tall one (640 x 1100,
//                      more rows than the bands hold), a wide one (4096 x 300), a tall BMP
//                      (16 x 1100, which fails without a WorkBuffer)
//   set-up bit 6       the file is named .MGB (otherwise .BMP)
//   set-up bit 7       afterwards the same bytes load again under the other name, and the
//                      views are drawn again
//   view               kind and wrap byte (bits 0-1 wrapMode, bits 2-3 where x and y count
//                      from: the origin, the picture's far corner as the cursor keys reach
//                      it, its centre, or one picture size on as a wrap leaves it), x, y
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "picture/frame_store.h"
#include "picture/picture_loader.h"
#include "picture/view_blit.h"
#include "platform/dos/heap.h"
#include "platform/dos/stream.h"
#include "platform/host/screen.h"
#include "tests/support/show_builder.h"

namespace {

constexpr int16_t kWorkBufferSizes[] = {0x3000, 0x2400, 0x1800, 0x0C00, 0};
constexpr int kViews = 3;
constexpr uint8_t kOffScreenByte = 0x5A;  // bytes 160 to 255 of each line, never drawn

struct View {
  uint8_t kindAndWrap;
  int16_t x, y;
};

// The frame store as start-up leaves it on a heap that refuses what the set-up says.
void AllocateOnHeap(int32_t rows, int16_t workBuffer) {
  if (rows == 240) HeapRefuseSize(252 * kGroupBytes);
  for (int32_t size = 0x3000; size > workBuffer; size -= 0x0C00) HeapRefuseSize(static_cast<uint32_t>(size));
  FUZZ_CHECK(AllocateFrameStore() == 0, "frame store allocation");
  FUZZ_CHECK(bandRows == rows && workBufferSize == workBuffer, "heap set-up as intended");
  HeapResetControls();
}

// Draws one view of the picture now loaded, checking that it allocates nothing and that it
// leaves the screen bytes beyond the visible 640 pixels alone.
void Draw(const View& view) {
  int16_t width, height;
  GetPictureSize(&width, &height);
  int x = view.x, y = view.y;
  switch ((view.kindAndWrap >> 2) & 3) {
    case 1: x += width - 640; y += height - 240; break;
    case 2: x += width / 2 - 320; y += height / 2 - 120; break;
    case 3: x += width; y += height; break;
    default: break;
  }
  const uint32_t requests = HeapGetStats().requests;
  ShowView(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(view.kindAndWrap & 3));
  FUZZ_CHECK(HeapGetStats().requests == requests, "ShowView allocates nothing");
  static uint8_t untouched[kScreenStride - kScreenVisibleBytes];
  std::memset(untouched, kOffScreenByte, sizeof untouched);
  for (int line = 0; line < kScreenLines; ++line) {
    const uint8_t* tail = screenMemory + line * kScreenStride + kScreenVisibleBytes;
    FUZZ_CHECK(std::memcmp(tail, untouched, sizeof untouched) == 0,
               "ShowView wrote past the visible part of line " + std::to_string(line));
  }
}

// Loads a picture as the script player does, with the properties every load keeps.
int32_t Load(const char* dosPath, bool mgb) {
  const uint32_t requests = HeapGetStats().requests;
  const int32_t status = LoadPicture(dosPath);
  FUZZ_CHECK(HeapGetStats().requests == requests, "LoadPicture allocates nothing");
  FUZZ_CHECK(DosOpenStreamCount() == 0, "LoadPicture closes its file");
  FUZZ_CHECK(mgb ? status <= 0 : (status == 0 || status == 1), "status " + std::to_string(status));
  if (status == 0) {
    const int16_t groups = GroupCount(pictureWidth);
    FUZZ_CHECK(pictureWidth >= 1 && pictureWidth <= kMaxPictureWidth, "pictureWidth " + std::to_string(pictureWidth));
    FUZZ_CHECK(pictureHeight >= 1 && pictureHeight <= RowCapacity(groups),
               "pictureHeight " + std::to_string(pictureHeight) + " for width " + std::to_string(pictureWidth));
  }
  return status;
}

struct Earlier {
  const char* dosPath;
  bool mgb;
};
constexpr Earlier kEarlier[] = {{"A:\\TALL.MGB", true}, {"A:\\WIDE.MGB", true}, {"A:\\TALL.BMP", false}};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Pictures loaded before the fuzzed one: more rows than any band set-up holds at one column
  // group, all four column groups, and a tall BMP.
  PlayerWorld& world = FreshWorld();
  world.tree().Write("A/TALL.MGB", PatternMgb(640, 1100, true));
  world.tree().Write("A/WIDE.MGB", PatternMgb(4096, 300, true));
  world.tree().Write("A/TALL.BMP", PatternBmp(16, 1100));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  const uint8_t setUp = input.Byte();
  View views[kViews];
  for (View& view : views) {
    view.kindAndWrap = input.Byte();
    view.x = input.Int16();
    view.y = input.Int16();
  }
  const std::string file = input.Rest();

  PlayerWorld& world = FreshWorld();
  world.tree().Write("A/PIC.MGB", file);
  world.tree().Write("A/PIC.BMP", file);
  AllocateOnHeap((setUp & 1) != 0 ? 240 : 252, kWorkBufferSizes[((setUp >> 1) & 7) % 5]);
  std::memset(screenMemory, kOffScreenByte, sizeof screenMemory);

  const int earlier = (setUp >> 4) & 3;
  if (earlier != 0) {
    const Earlier& e = kEarlier[earlier - 1];
    const int32_t status = Load(e.dosPath, e.mgb);
    FUZZ_CHECK(status == 0 || (!e.mgb && workBufferSize == 0), "the earlier picture loads");
    Draw(View{0, 0, 0});
    Draw(View{1 << 2, 0, 0});  // its bottom rows
  }

  const bool mgb = (setUp & 0x40) != 0;
  Load(mgb ? "A:\\PIC.MGB" : "A:\\PIC.BMP", mgb);
  for (const View& view : views) Draw(view);
  if ((setUp & 0x80) != 0) {
    Load(mgb ? "A:\\PIC.BMP" : "A:\\PIC.MGB", !mgb);
    for (const View& view : views) Draw(view);
  }
  return 0;
}
