/*
 * Allocates and frees the buffers that the picture readers share through globals.
 * AllocateFrameStore has to succeed before rows are addressed, because bandRows decides how many
 * rows a band holds. The WorkBuffer is optional, and allocation succeeds without it.
 */
#include "picture/frame_store.h"

#include "platform/dos/heap.h"

int32_t bandRows = 0;
uint8_t* GrayMap = nullptr;
uint8_t* bandPtr[kBandCount] = {nullptr, nullptr, nullptr, nullptr};
int16_t pictureWidth = 0;
int16_t pictureHeight = 0;
int16_t directGray = 0;
uint8_t* WorkBuffer = nullptr;
int16_t workBufferSize = 0;

namespace {

constexpr int16_t kWorkBufferLargest = 0x3000;
constexpr int16_t kWorkBufferStep = 0x0C00;

// Tries 12288, 9216, 6144 and 3072 bytes in turn; if all fail, WorkBuffer stays null with size 0.
void AllocateWorkBuffer() {
  workBufferSize = kWorkBufferLargest;
  while (workBufferSize > 0) {
    WorkBuffer = static_cast<uint8_t*>(DosAlloc(static_cast<uint32_t>(workBufferSize)));
    if (WorkBuffer != nullptr) return;
    workBufferSize = static_cast<int16_t>(workBufferSize - kWorkBufferStep);
    if (workBufferSize <= 0) workBufferSize = 0;
  }
}

}  // namespace

int16_t AllocateFrameStore() {
  WorkBuffer = nullptr;
  workBufferSize = 0;
  bandRows = 0;
  GrayMap = static_cast<uint8_t*>(DosAlloc(256));
  if (GrayMap == nullptr) return -1;
  bandRows = 252;
  // Tries 252 rows (64512 bytes a band), then 240; both divide evenly by 1 to 4 column groups.
  while (bandRows >= 240) {
    const uint32_t bandBytes = static_cast<uint32_t>(bandRows) * kGroupBytes;
    bool all = true;
    for (uint8_t*& band : bandPtr) {
      band = static_cast<uint8_t*>(DosAlloc(bandBytes));
      if (band == nullptr) all = false;
    }
    if (all) {
      AllocateWorkBuffer();
      return 0;
    }
    for (uint8_t*& band : bandPtr) {
      DosFree(band);
      band = nullptr;
    }
    bandRows -= 12;
  }
  // The GrayMap stays allocated after this failure until FreeFrameStore.
  bandRows = 0;
  return -1;
}

int16_t FreeFrameStore() {
  // Pointers are cleared so that a second call frees nothing twice.
  for (uint8_t*& band : bandPtr) {
    if (band != nullptr) DosFree(band);
    band = nullptr;
  }
  if (GrayMap != nullptr) DosFree(GrayMap);
  if (WorkBuffer != nullptr) DosFree(WorkBuffer);
  WorkBuffer = nullptr;
  GrayMap = nullptr;
  return 0;
}

void GetPictureSize(int16_t* width, int16_t* height) {
  *width = pictureWidth;
  *height = pictureHeight;
}
