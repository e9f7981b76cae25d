// Shared set-up of the picture tests: an allocated FrameStore with recognisable old contents,
// a drive A: in a temporary folder, and the gray rule written out plainly.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "picture/frame_store.h"
#include "picture/picture_loader.h"
#include "platform/dos/drives.h"
#include "platform/dos/heap.h"
#include "platform/dos/stream.h"
#include "tests/support/temp_tree.h"
#include "generators/picture_writer.h"

constexpr uint8_t kOldBandByte = 0x5A;  // what the bands hold before a load

// The gray level of a colour, straight from its definition.
inline uint8_t ExpectedGray(int blue, int green, int red) {
  const int t = (11 * blue + 59 * green + 30 * red) / 100;
  if (t < 80) return 3;
  if (t < 160) return 2;
  if (t < 224) return 1;
  return 0;
}
inline uint8_t ExpectedGray(uint32_t rgb) {
  return ExpectedGray(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

// Deterministic pseudo-random bytes.
inline std::vector<uint8_t> NoiseBytes(size_t count, uint32_t seed) {
  std::vector<uint8_t> bytes(count);
  for (auto& b : bytes) {
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(seed >> 24);
  }
  return bytes;
}

// Puts back, when it goes, the size from which files are read through a mapping.
struct MappingSetting {
  const int64_t was = DosMapFilesFrom(-1);
  ~MappingSetting() { DosMapFilesFrom(was); }
};

class PictureFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    HeapResetControls();
    ASSERT_EQ(AllocateFrameStore(), 0);
    for (uint8_t* band : bandPtr) std::memset(band, kOldBandByte, static_cast<size_t>(bandRows) * kGroupBytes);
    std::memset(GrayMap, 0x77, 256);
    pictureWidth = 0;
    pictureHeight = 0;
    tree_.MakeDir("A");
    tree_.MapAsRoot();
  }
  void TearDown() override {
    EXPECT_EQ(DosOpenStreamCount(), 0);
    FreeFrameStore();
    pictureWidth = 0;
    pictureHeight = 0;
    DosClearDrives();
    HeapResetControls();
  }

  // Writes A:\<name> and loads it, checking that the load asks the heap for nothing.
  int32_t Load(const std::string& name, const std::vector<uint8_t>& bytes) {
    tree_.Write("A/" + name, bytes);
    return LoadNamed(name);
  }
  int32_t LoadNamed(const std::string& name) {
    const uint32_t requests = HeapGetStats().requests;
    const int32_t status = LoadPicture(("A:\\" + name).c_str());
    EXPECT_EQ(HeapGetStats().requests, requests) << "the load allocated";
    return status;
  }

  // Row r of the current picture, all g * 256 bytes.
  static std::vector<uint8_t> StoredRow(int16_t r) {
    const int16_t g = GroupCount(pictureWidth);
    const uint8_t* row = PictureRow(r, g);
    return std::vector<uint8_t>(row, row + g * kGroupBytes);
  }
  // The FrameStore row expected for these gray levels when `converted` pixels are written:
  // packed levels, the rest of the row's g * 256 bytes keeping the old contents.
  static std::vector<uint8_t> ExpectedRow(const uint8_t* levels, int32_t converted, int16_t groups) {
    return ExpectedRow(levels, converted, std::vector<uint8_t>(static_cast<size_t>(groups) * kGroupBytes, kOldBandByte));
  }
  // The same over a row that held `row` before.
  static std::vector<uint8_t> ExpectedRow(const uint8_t* levels, int32_t converted, std::vector<uint8_t> row) {
    for (int32_t b = 0; b < converted / 4; ++b) {
      row[b] = static_cast<uint8_t>(levels[4 * b] | (levels[4 * b + 1] << 2) | (levels[4 * b + 2] << 4) |
                                    (levels[4 * b + 3] << 6));
    }
    return row;
  }
 public:
  // A copy of everything a failed load might touch.
  struct Snapshot {
    std::vector<uint8_t> bands, grayMap;
    int16_t width, height;
    bool operator==(const Snapshot&) const = default;
  };
 protected:
  static Snapshot Take() {
    Snapshot s;
    TakeInto(&s);
    return s;
  }
  // The same into `s`, reusing its memory.
  static void TakeInto(Snapshot* s) {
    s->bands.clear();
    for (uint8_t* band : bandPtr) s->bands.insert(s->bands.end(), band, band + bandRows * kGroupBytes);
    s->grayMap.assign(GrayMap, GrayMap + 256);
    s->width = pictureWidth;
    s->height = pictureHeight;
  }

  TempTree tree_;
};
