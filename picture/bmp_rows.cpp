#include "picture/bmp_rows.h"

#include <cstdint>
#include <cstring>

#include "picture/frame_store.h"
#include "picture/kept_picture.h"
#include "picture/picture_loader.h"

namespace {

// FrameStore bytes for the four 1-bit pixels of a nibble (bit 3 leftmost): black for a 0 bit,
// white for a 1 bit.
constexpr uint8_t kOneBitNibble[16] = {0xff, 0x3f, 0xcf, 0x0f, 0xf3, 0x33, 0xc3, 0x03,
                                       0xfc, 0x3c, 0xcc, 0x0c, 0xf0, 0x30, 0xc0, 0x00};

constexpr int kLongestStep = 12;

// Lookup tables of one conversion, built from the GrayMap when the conversion starts.
struct RowTables {
  uint8_t pairGray[256];   // 4 bits: both pixels of a source byte, in the low four bits
  uint8_t oneBit[256][2];  // 1 bit: the two FrameStore bytes of a source byte
};

void BuildTables(int16_t bitsPerPixel, RowTables* tables) {
  if (bitsPerPixel == 4) {
    for (int b = 0; b < 256; ++b) {
      tables->pairGray[b] = static_cast<uint8_t>(GrayMap[b >> 4] | (GrayMap[b & 15] << 2));
    }
  } else if (bitsPerPixel == 1) {
    const uint8_t flip = GrayMap[0] == 0 ? 0xFF : 0x00;  // palette entry 0 white: 0 bits white
    for (int b = 0; b < 256; ++b) {
      tables->oneBit[b][0] = static_cast<uint8_t>(kOneBitNibble[b >> 4] ^ flip);
      tables->oneBit[b][1] = static_cast<uint8_t>(kOneBitNibble[b & 15] ^ flip);
    }
  }
}

// Converts `steps` steps from `src` into FrameStore bytes at `dst`.
void ConvertSteps(int16_t bitsPerPixel, const RowTables& tables, const uint8_t* src, uint8_t* dst,
                  int32_t steps) {
  switch (bitsPerPixel) {
    case 1:
      for (int32_t i = 0; i < steps; ++i) {
        std::memcpy(dst + 2 * i, tables.oneBit[src[i]], 2);
      }
      break;
    case 4:
      for (int32_t i = 0; i < steps; ++i) {
        dst[i] = static_cast<uint8_t>(tables.pairGray[src[2 * i]] | (tables.pairGray[src[2 * i + 1]] << 4));
      }
      break;
    case 8: {
      const uint8_t* map = GrayMap;
      for (int32_t i = 0; i < steps; ++i) {
        const uint8_t* p = src + 4 * i;
        dst[i] = static_cast<uint8_t>(map[p[0]] | (map[p[1]] << 2) | (map[p[2]] << 4) | (map[p[3]] << 6));
      }
      break;
    }
    default:
      for (int32_t i = 0; i < steps; ++i) {
        const uint8_t* p = src + 12 * i;
        dst[i] = static_cast<uint8_t>(GrayLevel(p) | (GrayLevel(p + 3) << 2) | (GrayLevel(p + 6) << 4) |
                                      (GrayLevel(p + 9) << 6));
      }
      break;
  }
}

}  // namespace

int16_t ConvertBmpRows(int16_t width, int16_t height, int16_t bitsPerPixel, DosFile* stream) {
  if (height <= 0 || width <= 0) return -1;
  const KeptPicture keep = KeepPicture(width, height);
  pictureWidth = keep.width;

  int16_t stepBytes;     // source bytes of one step
  int32_t convertBytes;  // source bytes converted in each row: the whole steps of its kept pixels
  int16_t outPerStep = 1;  // FrameStore bytes one step writes
  switch (bitsPerPixel) {
    case 1: stepBytes = 1; convertBytes = keep.width / 8; outPerStep = 2; break;
    case 4: stepBytes = 2; convertBytes = 2 * (keep.width / 4); break;
    case 8: stepBytes = 4; convertBytes = 4 * (keep.width / 4); break;
    case 24: stepBytes = 12; convertBytes = 12 * (keep.width / 4); break;
    default: return -1;
  }
  // A stored row's bytes: its pixels, filled up to a multiple of 4 bytes.
  const int32_t rowBytes = ((static_cast<int32_t>(width) * bitsPerPixel + 31) / 32) * 4;
  if (workBufferSize < stepBytes) return -1;
  const bool wholeRows = convertBytes <= workBufferSize;

  if (keep.skippedRows > 0) {
    // The bottom rows come first in the file. A skip past the largest file offset cannot be
    // made.
    const int64_t skip = static_cast<int64_t>(keep.skippedRows) * rowBytes;
    if (skip > INT32_MAX || DosSeek(stream, static_cast<int32_t>(skip), kDosSeekCur) != 0) return -1;
  }

  RowTables tables;
  BuildTables(bitsPerPixel, &tables);
  const int32_t steps = convertBytes / stepBytes;
  const int32_t padding = rowBytes - convertBytes;
  for (int16_t r = static_cast<int16_t>(keep.height - 1); r >= 0; --r) {
    uint8_t* dest = PictureRow(r, keep.groups);
    if (wholeRows) {
      if (convertBytes > 0 &&
          DosRead(WorkBuffer, 1, static_cast<size_t>(convertBytes), stream) != static_cast<size_t>(convertBytes)) {
        return -1;
      }
      ConvertSteps(bitsPerPixel, tables, WorkBuffer, dest, steps);
    } else {
      uint8_t step[kLongestStep];
      for (int32_t i = 0; i < steps; ++i) {
        if (DosRead(step, 1, static_cast<size_t>(stepBytes), stream) != static_cast<size_t>(stepBytes)) return -1;
        ConvertSteps(bitsPerPixel, tables, step, dest + i * outPerStep, 1);
      }
    }
    if (padding > 0 && SkipForward(stream, padding) != 0) return -1;
  }
  pictureHeight = keep.height;
  return 0;
}
