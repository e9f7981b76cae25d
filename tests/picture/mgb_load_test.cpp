// MGB files through LoadPicture: plain and coded rows, clipping at the kept bytes, tall
// pictures, and the position status of every failure.
#include <filesystem>

#include "tests/picture/picture_fixture.h"

namespace {

// Every case runs with a WorkBuffer, which takes coded records in one read, and without one,
// which reads them run by run; both must store the same bytes and stop at the same positions.
class MgbLoadTest : public PictureFixture, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    PictureFixture::SetUp();
    savedSize_ = workBufferSize;
    if (!GetParam()) workBufferSize = 0;
  }
  void TearDown() override {
    workBufferSize = savedSize_;
    PictureFixture::TearDown();
  }
  int16_t savedSize_ = 0;
};
INSTANTIATE_TEST_SUITE_P(WorkBuffer, MgbLoadTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Buffered" : "RunByRun"; });

std::vector<uint8_t> Header(uint32_t type, uint32_t width, uint32_t height) {
  std::vector<uint8_t> bytes(12, 0);
  PutLe32(&bytes, 0, type);
  PutLe32(&bytes, 4, width);
  PutLe32(&bytes, 8, height);
  return bytes;
}
void Append(std::vector<uint8_t>* bytes, std::initializer_list<uint8_t> more) {
  bytes->insert(bytes->end(), more);
}
void AppendCount(std::vector<uint8_t>* bytes, uint16_t count) {
  Append(bytes, {static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8)});
}

GrayPicture NoisePicture(int32_t width, int32_t height, uint32_t seed) {
  GrayPicture p{width, height, NoiseBytes(static_cast<size_t>(width) * height, seed)};
  // Stretches of one level so that coded rows hold repeats as well as literals.
  for (size_t i = 0; i < p.levels.size(); ++i) p.levels[i] = (i / 37) % 3 == 0 ? 2 : p.levels[i] & 3;
  return p;
}

// The reader as the format describes it, step by step, over the file's bytes: it returns what
// LoadPicture must return and makes in `memory` the changes the load must make.
class MgbModel {
 public:
  MgbModel(const std::vector<uint8_t>& file, PictureFixture::Snapshot* memory) : file_(file), memory_(memory) {}

  int32_t Load() { return Read() ? 0 : -1 - static_cast<int32_t>(at_); }

 private:
  // A read: what the file holds of the `n` bytes from the position on, the position moved past them.
  size_t Take(uint8_t* to, size_t n) {
    const size_t got = at_ >= file_.size() ? 0 : std::min(n, file_.size() - at_);
    std::copy(file_.begin() + static_cast<std::ptrdiff_t>(at_), file_.begin() + static_cast<std::ptrdiff_t>(at_ + got), to);
    at_ += got;
    return got;
  }
  bool Count(int32_t* count) {
    uint8_t b[2];
    if (Take(b, 2) != 2) return false;
    *count = b[0] | b[1] << 8;
    return *count < 0x8000;  // counts from 0x8000 up lie outside the format: the load fails
  }
  bool Read() {
    uint8_t header[12];
    if (Take(header, 12) != 12) return false;
    const int32_t width = header[4] | header[5] << 8;
    int32_t height = header[8] | header[9] << 8;
    if (header[0] > 1 || width == 0 || height == 0) return false;
    const int16_t g = GroupCount(width);
    const int32_t kept = std::min(width, g * 1024);
    const int32_t keptBytes = kept / 4, rowBytes = (width + 3) / 4;
    memory_->width = static_cast<int16_t>(kept);
    const int32_t capacity = RowCapacity(g);
    if (height > capacity) {
      for (int32_t i = 0; i < height - capacity; ++i) {
        int32_t count = 0;
        if (header[0] == 1 && !Count(&count)) return false;
        at_ += count == 0 ? rowBytes : count;
      }
      height = capacity;
    }
    memory_->height = static_cast<int16_t>(height);
    for (int32_t r = height - 1; r >= 0; --r) {
      uint8_t* row = &memory_->bands[static_cast<size_t>(r / RowsPerBand(g)) * bandRows * kGroupBytes +
                                     static_cast<size_t>(r % RowsPerBand(g)) * g * kGroupBytes];
      int32_t count = 0;
      if (header[0] == 1 && !Count(&count)) return false;
      if (count == 0) {
        if (keptBytes == 0 || Take(row, keptBytes) != static_cast<size_t>(keptBytes)) return false;
        at_ += rowBytes - keptBytes;
        continue;
      }
      int32_t consumed = 0, x = 0;
      while (consumed < count && x < keptBytes) {
        uint8_t control;
        if (Take(&control, 1) != 1) return false;
        ++consumed;
        if (control >= 0x80) {
          uint8_t value;
          if (Take(&value, 1) != 1) return false;
          ++consumed;
          const int32_t n = std::min(control - 0x80, keptBytes - x);
          std::fill(row + x, row + x + n, value);
          x += n;
        } else {
          const int32_t n = std::min<int32_t>(control, keptBytes - x);
          if (n == 0 || Take(row + x, n) != static_cast<size_t>(n)) return false;
          consumed += n;
          x += n;
        }
      }
      if (consumed < count) at_ += count - consumed;
    }
    return true;
  }

  const std::vector<uint8_t>& file_;
  PictureFixture::Snapshot* memory_;
  size_t at_ = 0;
};

TEST_P(MgbLoadTest, PlainAndCodedPicturesStoreTheirRows) {
  struct Case { const char* name; int32_t width, height; };
  const Case cases[] = {
      {"small", 16, 3},       {"width 4n+2", 30, 4}, {"row of one group", 1024, 2},
      {"two groups", 1500, 3}, {"4096 wide", 4096, 2}, {"1100 rows keep the top 1008", 8, 1100},
      {"5000 wide", 5000, 2},
  };
  for (const Case& c : cases) {
    for (MgbRows kind : {MgbRows::kPlain, MgbRows::kCoded}) {
      SCOPED_TRACE(std::string(c.name) + (kind == MgbRows::kPlain ? " plain" : " coded"));
      for (uint8_t* band : bandPtr) std::memset(band, kOldBandByte, static_cast<size_t>(bandRows) * kGroupBytes);
      const GrayPicture p = NoisePicture(c.width, c.height, static_cast<uint32_t>(c.width));
      const std::vector<uint8_t> grayMap(GrayMap, GrayMap + 256);
      ASSERT_EQ(Load("P.MGB", EncodeMgb(p, kind)), 0);
      const int16_t g = GroupCount(static_cast<int16_t>(std::min(c.width, 4096)));
      const int32_t kept = std::min(c.width, g * 1024);
      EXPECT_EQ(pictureWidth, kept);
      EXPECT_EQ(pictureHeight, std::min<int32_t>(c.height, RowCapacity(g)));
      for (int16_t r = 0; r < pictureHeight; ++r) {
        ASSERT_EQ(StoredRow(r), ExpectedRow(&p.levels[static_cast<size_t>(r) * c.width], kept, g)) << "row " << r;
      }
      EXPECT_EQ(std::vector<uint8_t>(GrayMap, GrayMap + 256), grayMap);
    }
  }
}

TEST_P(MgbLoadTest, HeaderFields) {
  // Only byte 0 of Type counts; Width and Height use their low 16 bits.
  std::vector<uint8_t> bytes = Header(0x100, 0xFFFF0004, 0x12340001);
  Append(&bytes, {0xE4});
  ASSERT_EQ(Load("P.MGB", bytes), 0);
  EXPECT_EQ(pictureWidth, 4);
  EXPECT_EQ(pictureHeight, 1);
  EXPECT_EQ(PictureRow(0, 1)[0], 0xE4);

  // Width 65535: four groups, 4096 pixels kept, 1024 of each row's 16384 bytes stored.
  bytes = Header(0, 65535, 2);
  const std::vector<uint8_t> rows = NoiseBytes(2 * 16384, 4);
  bytes.insert(bytes.end(), rows.begin(), rows.end());
  ASSERT_EQ(Load("P.MGB", bytes), 0);
  EXPECT_EQ(pictureWidth, 4096);
  EXPECT_EQ(pictureHeight, 2);
  EXPECT_TRUE(std::equal(rows.begin(), rows.begin() + 1024, PictureRow(1, 4)));
  EXPECT_TRUE(std::equal(rows.begin() + 16384, rows.begin() + 16384 + 1024, PictureRow(0, 4)));

  // Width 5: two bytes a row, one stored.
  std::memset(bandPtr[0], kOldBandByte, 512);
  bytes = Header(0, 5, 2);
  Append(&bytes, {0x11, 0x22, 0x33, 0x44});
  ASSERT_EQ(Load("P.MGB", bytes), 0);
  EXPECT_EQ(PictureRow(1, 1)[0], 0x11);
  EXPECT_EQ(PictureRow(0, 1)[0], 0x33);
  EXPECT_EQ(PictureRow(0, 1)[1], kOldBandByte);
}

TEST_P(MgbLoadTest, CodedRuns) {
  struct Case {
    const char* name;
    int32_t width;
    std::vector<uint8_t> record;  // Count and runs of the one row
    std::vector<uint8_t> stored;  // the row's first bytes afterwards
  };
  const uint8_t o = kOldBandByte;
  const Case cases[] = {
      {"repeat", 32, {2, 0, 0x85, 0xAA}, {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, o}},
      {"empty repeat", 32, {4, 0, 0x80, 0x11, 0x82, 0x22}, {0x22, 0x22, o}},
      {"literal", 32, {4, 0, 3, 1, 2, 3}, {1, 2, 3, o}},
      {"count 0 reads the row plain", 8, {0, 0, 9, 8}, {9, 8, o}},
      {"runs short of the row", 40, {3, 0, 2, 7, 7}, {7, 7, o, o}},
      {"repeat cut at the row", 8, {2, 0, 0x8A, 0x33}, {0x33, 0x33, o}},
      {"literal cut at the row, the rest skipped", 8, {9, 0, 4, 1, 2, 3, 4, 0x83, 5, 1, 6}, {1, 2, o}},
      {"row narrower than 4 pixels skips its runs", 3, {2, 0, 0x84, 0x99}, {o, o}},
      {"literal running past the count", 32, {2, 0, 3, 0x11, 0x22, 0x33}, {0x11, 0x22, 0x33, o}},
      {"repeat running past the count", 32, {1, 0, 0x82, 0x44}, {0x44, 0x44, o}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (uint8_t* band : bandPtr) std::memset(band, kOldBandByte, static_cast<size_t>(bandRows) * kGroupBytes);
    // Two rows: the case's record (bottom row, stored as row 1), then a plain top row that
    // shows the stream was left at the end of the record.
    std::vector<uint8_t> bytes = Header(1, static_cast<uint32_t>(c.width), 2);
    bytes.insert(bytes.end(), c.record.begin(), c.record.end());
    AppendCount(&bytes, 2);
    Append(&bytes, {0x81, 0xC3});
    ASSERT_EQ(Load("P.MGB", bytes), 0);
    EXPECT_EQ(std::vector<uint8_t>(PictureRow(1, 1), PictureRow(1, 1) + c.stored.size()), c.stored);
    EXPECT_EQ(PictureRow(0, 1)[0], c.width >= 4 ? 0xC3 : o);
  }
}

TEST_P(MgbLoadTest, FailuresReportThePositionWhereReadingStopped) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int32_t status;
  };
  auto with = [](std::vector<uint8_t> bytes, std::initializer_list<uint8_t> more) {
    Append(&bytes, more);
    return bytes;
  };
  const Case cases[] = {
      {"empty file", {}, -1},
      {"3 bytes", {0, 0, 0}, -4},
      {"header cut", {0, 0, 0, 0, 8, 0, 0, 0, 1}, -10},
      {"Type 2", Header(2, 8, 1), -13},
      {"width 0", Header(0, 0x10000, 1), -13},
      {"height 0", Header(1, 8, 0x10000), -13},
      {"plain row narrower than 4 pixels", with(Header(0, 3, 1), {0xFF}), -13},
      {"plain row cut", with(Header(0, 16, 2), {1, 2, 3, 4, 5, 6}), -19},
      {"count cut", with(Header(1, 16, 1), {4}), -14},
      {"count from 0x8000 up", with(Header(1, 16, 1), {0x00, 0x80, 0x81, 0}), -15},
      {"count 0xFFFF", with(Header(1, 16, 1), {0xFF, 0xFF, 0x81, 0}), -15},
      {"control byte 0", with(Header(1, 16, 1), {4, 0, 0x82, 1, 0, 7}), -18},
      {"control byte 0 at the end", with(Header(1, 16, 1), {4, 0, 0}), -16},
      {"repeat without its value", with(Header(1, 16, 1), {4, 0, 0x82}), -16},
      {"literal cut", with(Header(1, 16, 1), {4, 0, 3, 1}), -17},
      {"literal without bytes", with(Header(1, 16, 1), {4, 0, 3}), -16},
      {"skipped coded row cut", with(Header(1, 8, 1009), {1}), -14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Load("P.MGB", c.bytes), c.status);
  }
}

TEST_P(MgbLoadTest, FailedReadsLeaveWhatTheyDecoded) {
  // Refused headers change nothing.
  pictureWidth = 50;
  pictureHeight = 60;
  Snapshot before = Take();
  EXPECT_EQ(Load("P.MGB", Header(3, 8, 1)), -13);
  EXPECT_TRUE(Take() == before);

  // A failure while skipping the bottom rows has set the width only.
  std::vector<uint8_t> bytes = Header(1, 2048, 600);  // capacity 504: 96 rows to skip
  AppendCount(&bytes, 0x8001);
  EXPECT_EQ(Load("P.MGB", bytes), -15);
  EXPECT_EQ(pictureWidth, 2048);
  EXPECT_EQ(pictureHeight, 60);
  before.width = 2048;
  EXPECT_TRUE(Take() == before);

  // A failure in the rows keeps the rows decoded before it, bottom rows first; the short read
  // of the failing row has put its one byte in place.
  const GrayPicture p = NoisePicture(16, 6, 8);
  std::vector<uint8_t> file = EncodeMgb(p, MgbRows::kPlain);
  file.resize(12 + 2 * 4 + 1);
  EXPECT_EQ(Load("P.MGB", file), -22);
  EXPECT_EQ(pictureWidth, 16);
  EXPECT_EQ(pictureHeight, 6);
  for (int16_t r = 0; r < 6; ++r) {
    std::vector<uint8_t> expected = r >= 4 ? ExpectedRow(&p.levels[r * 16], 16, 1)
                                           : std::vector<uint8_t>(256, kOldBandByte);
    if (r == 3) expected[0] = file[20];
    EXPECT_EQ(StoredRow(r), expected) << "row " << r;
  }
}

TEST_P(MgbLoadTest, EveryTruncationDoesWhatTheFormatSays) {
  // Files cut at every length, plain and coded: with nothing skipped, with the bottom rows
  // skipped, with bytes skipped after each row past 4096 pixels, and with runs skipped past
  // the kept bytes. Status, failure position and every FrameStore byte are the format's.
  struct Case { const char* name; int32_t width, height; };
  const Case cases[] = {
      {"nothing skipped", 24, 5}, {"bottom rows skipped", 8, 1011}, {"a byte after each row", 4100, 3},
      {"226 bytes after each row", 5000, 3}, {"rows of no kept byte", 3, 4},
  };
  for (const Case& c : cases) {
    for (MgbRows kind : {MgbRows::kPlain, MgbRows::kCoded}) {
      SCOPED_TRACE(std::string(c.name) + (kind == MgbRows::kPlain ? ", plain" : ", coded"));
      const std::vector<uint8_t> bytes = EncodeMgb(NoisePicture(c.width, c.height, 12), kind);
      tree_.Write("A/P.MGB", bytes);
      Snapshot want, got;
      std::vector<uint8_t> file;
      for (size_t cut = bytes.size() + 1; cut-- > 0;) {  // the file cut shorter each time
        SCOPED_TRACE(::testing::Message() << "cut at " << cut);
        std::filesystem::resize_file(tree_.Path("A/P.MGB"), cut);
        file.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        for (uint8_t* band : bandPtr) std::memset(band, kOldBandByte, static_cast<size_t>(bandRows) * kGroupBytes);
        pictureWidth = 50;
        pictureHeight = 60;
        TakeInto(&want);
        const int32_t status = MgbModel(file, &want).Load();
        ASSERT_EQ(LoadNamed("P.MGB"), status);
        TakeInto(&got);
        ASSERT_TRUE(got == want);
      }
    }
  }
}

}  // namespace

namespace {

using MgbReadModesTest = PictureFixture;

TEST_F(MgbReadModesTest, OneReadAndRunByRunAgreeOnHostileFiles) {
  // Coded rows of random bytes: zero control bytes, runs past the count and past the row,
  // counts from 0x8000 up; every file cut at every length, read both ways and by the format.
  // Seed 7 is 256 rows of four groups: its first four records are skipped.
  for (uint32_t seed = 1; seed <= 7; ++seed) {
    const int rows = seed == 7 ? 256 : 4;
    std::vector<uint8_t> bytes = Header(1, seed == 7 ? 5000 : 20 + seed * 3, static_cast<uint32_t>(rows));
    const std::vector<uint8_t> noise = NoiseBytes(8 + 16 * static_cast<size_t>(rows), seed);
    for (int r = 0; r < rows; ++r) {
      AppendCount(&bytes, static_cast<uint16_t>(noise[r] % 24 + (seed == 6 && r == 3 ? 0x8000 : 0)));
      bytes.insert(bytes.end(), noise.begin() + 8 + r * 16, noise.begin() + 24 + r * 16);
    }
    for (size_t keep = 0; keep <= bytes.size(); keep += keep < 200 ? 1 : 37) {
      SCOPED_TRACE(::testing::Message() << "seed " << seed << " cut at " << keep);
      const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(keep));
      tree_.Write("A/P.MGB", cut);
      // Both ways from the same memory, and what the format says from there.
      for (uint8_t* band : bandPtr) std::memset(band, kOldBandByte, 4096);
      const Snapshot before = Take();
      Snapshot model = before;
      const int32_t status = MgbModel(cut, &model).Load();
      const int16_t size = workBufferSize;
      for (int mode = 0; mode < 2; ++mode) {
        for (uint8_t* band : bandPtr) std::memset(band, kOldBandByte, 4096);
        pictureWidth = before.width;
        pictureHeight = before.height;
        workBufferSize = mode == 0 ? 0 : size;
        const int32_t got = LoadNamed("P.MGB");
        workBufferSize = size;
        ASSERT_EQ(got, status) << (mode == 0 ? "run by run" : "in one read");
        ASSERT_TRUE(Take() == model) << (mode == 0 ? "run by run" : "in one read");
      }
    }
  }
}

}  // namespace
