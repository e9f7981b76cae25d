// What a picture reader keeps of a picture: the FrameStore's row layout for the picture's
// width, the pixels of each row that fit in it, and, of a picture stored bottom row first, the
// top rows up to the row capacity, the bottom rows before them in the file being passed over.
#pragma once
#include <cstdint>

#include "picture/frame_store.h"

struct KeptPicture {
  int16_t groups;       // column groups of a FrameStore row
  int16_t width;        // pixels kept of each row: the width, at most groups * kGroupPixels
  int16_t height;       // rows kept: the height, at most the row capacity
  int32_t skippedRows;  // the bottom rows passed over: height less the rows kept
};

// For a picture of `width` (1 or more) pixels and `height` (0 or more) rows.
inline KeptPicture KeepPicture(int32_t width, int32_t height) {
  const int16_t groups = GroupCount(width);
  const int32_t rowPixels = groups * kGroupPixels;
  const int16_t capacity = RowCapacity(groups);
  const int32_t skipped = height > capacity ? height - capacity : 0;
  return {groups, static_cast<int16_t>(width < rowPixels ? width : rowPixels),
          static_cast<int16_t>(height - skipped), skipped};
}
