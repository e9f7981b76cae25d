/*
 * Checks how the GrayMap, the four bands and the WorkBuffer are allocated when the heap refuses
 * requests by size or by number, and how a row is found in the bands. The tests read the results
 * from shared globals such as bandRows and from the heap's counters, so the fixture resets the
 * heap controls around each test, then frees the store and expects no block left. A refused band
 * makes the allocation start again with smaller bands, while a refused WorkBuffer only makes that
 * buffer smaller or absent.
 */
#include <gtest/gtest.h>

#include "picture/frame_store.h"
#include "platform/dos/heap.h"

namespace {

class FrameStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { HeapResetControls(); }
  void TearDown() override {
    FreeFrameStore();
    HeapResetControls();
    EXPECT_EQ(HeapGetStats().blocksInUse, 0u);
  }
};

TEST_F(FrameStoreTest, FullAllocation) {
  ASSERT_EQ(AllocateFrameStore(), 0);
  EXPECT_EQ(bandRows, 252);
  EXPECT_EQ(workBufferSize, 12288);
  EXPECT_NE(GrayMap, nullptr);
  EXPECT_NE(WorkBuffer, nullptr);
  // A row of one group takes 256 bytes, so a band of 252 rows is 64512 bytes and one of 240 rows
  // is 61440.
  EXPECT_EQ(HeapGetStats().bytesInUse, 256u + 4u * 64512u + 12288u);
}

TEST_F(FrameStoreTest, FallsBackTo240RowsThenFails) {
  HeapRefuseSize(64512);
  ASSERT_EQ(AllocateFrameStore(), 0);
  EXPECT_EQ(bandRows, 240);
  EXPECT_EQ(HeapGetStats().bytesInUse, 256u + 4u * 61440u + 12288u);
  FreeFrameStore();

  HeapRefuseSize(61440);
  // The count already includes the successful allocation above, so only the difference belongs to
  // the failing call.
  const uint32_t before = HeapGetStats().requests;
  EXPECT_EQ(AllocateFrameStore(), -1);
  EXPECT_EQ(bandRows, 0);
  EXPECT_EQ(HeapGetStats().requests - before, 1u + 4u + 4u);  // GrayMap, 4 x 252, 4 x 240
  for (uint8_t* band : bandPtr) EXPECT_EQ(band, nullptr);
  EXPECT_NE(GrayMap, nullptr);
  EXPECT_EQ(workBufferSize, 0);
  EXPECT_EQ(HeapGetStats().bytesInUse, 256u);  // only the GrayMap is left for FreeFrameStore
  FreeFrameStore();
  EXPECT_EQ(HeapGetStats().bytesInUse, 0u);
  FreeFrameStore();  // twice is harmless
}

TEST_F(FrameStoreTest, ASingleRefusedBandStillRequestsAllFour) {
  HeapRefuseNth(2);  // the GrayMap is request 1, band 0 of 252 rows request 2
  ASSERT_EQ(AllocateFrameStore(), 0);
  EXPECT_EQ(bandRows, 240);
  // The GrayMap, four bands of 252 rows with the first refused, four of 240 rows, then the
  // WorkBuffer.
  EXPECT_EQ(HeapGetStats().requests, 1u + 4u + 4u + 1u);
}

TEST_F(FrameStoreTest, GrayMapRefusedAsksForNothingElse) {
  HeapRefuseSize(256);
  EXPECT_EQ(AllocateFrameStore(), -1);
  EXPECT_EQ(bandRows, 0);
  EXPECT_EQ(HeapGetStats().requests, 1u);
}

TEST_F(FrameStoreTest, WorkBufferSizesStepDown) {
  struct Case {
    std::vector<uint32_t> refused;
    int16_t size;
  } cases[] = {
      {{12288}, 9216}, {{12288, 9216}, 6144}, {{12288, 9216, 6144}, 3072}, {{12288, 9216, 6144, 3072}, 0},
  };
  for (const Case& c : cases) {
    HeapResetControls();
    for (uint32_t s : c.refused) HeapRefuseSize(s);
    // Even with all four sizes refused the call succeeds, leaving WorkBuffer null and its size 0.
    ASSERT_EQ(AllocateFrameStore(), 0);
    EXPECT_EQ(workBufferSize, c.size);
    EXPECT_EQ(WorkBuffer == nullptr, c.size == 0);
    FreeFrameStore();
  }
}

TEST_F(FrameStoreTest, RowAddressing) {
  ASSERT_EQ(AllocateFrameStore(), 0);
  struct G {
    int16_t width, groups;
  } groups[] = {{0, 1}, {1, 1}, {1024, 1}, {1025, 2}, {3072, 3}, {3073, 4}, {4096, 4}};
  // A group covers 1024 pixels and a part counts as a whole one; width 0 still gives one group.
  for (const G& c : groups) EXPECT_EQ(GroupCount(c.width), c.groups) << c.width;
  EXPECT_EQ(RowCapacity(1), 1008);
  EXPECT_EQ(RowCapacity(4), 252);
  // Four groups leave 252 / 4 = 63 rows a band, each of 1024 bytes. Row 200 is 3 * 63 + 11, so it
  // lies 11 * 1024 = 11264 bytes into band 3.
  EXPECT_EQ(PictureRow(63, 4), bandPtr[1]);
  EXPECT_EQ(PictureRow(251, 4), bandPtr[3] + 62 * 1024);
  EXPECT_EQ(PictureRow(200, 4), bandPtr[3] + 11264);
  bandRows = 240;
  EXPECT_EQ(RowsPerBand(3), 80);
  EXPECT_EQ(RowCapacity(3), 320);
  // Put back so that bandRows again matches the bands still allocated.
  bandRows = 252;
}

TEST_F(FrameStoreTest, PictureSizeBeforeAnyPicture) {
  // Starting from -1 shows that both outputs are really written.
  int16_t w = -1, h = -1;
  GetPictureSize(&w, &h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
}

}  // namespace
