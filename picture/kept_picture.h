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

// The FrameStore rows of a kept picture in the order its file holds them: from the bottom
// kept row (height - 1) up to row 0, each found from the one before without dividing. Row()
// is the current one; Up() moves to the row above it.
class RowsBottomUp {
 public:
  RowsBottomUp(int16_t height, int16_t groups)
      : stride_(static_cast<int32_t>(groups) * kGroupBytes), perBand_(RowsPerBand(groups)) {
    if (height > 0 && perBand_ > 0) {  // a picture keeps no rows without bands
      band_ = static_cast<int16_t>((height - 1) / perBand_);
      inBand_ = static_cast<int16_t>((height - 1) % perBand_);
    }
  }
  uint8_t* Row() const { return bandPtr[band_] + inBand_ * stride_; }
  void Up() {
    if (inBand_ > 0) {
      --inBand_;
    } else {
      --band_;
      inBand_ = static_cast<int16_t>(perBand_ - 1);
    }
  }

 private:
  int32_t stride_;
  int16_t perBand_;
  int16_t band_ = 0;
  int16_t inBand_ = 0;
};
