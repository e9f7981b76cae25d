/*
 * Makes DOS heap requests fail by exact size, by position in the sequence or by byte budget, then
 * checks the usage counters. The controls are global, so the fixture resets them around each test.
 */
#include <gtest/gtest.h>

#include "platform/dos/heap.h"

namespace {

class HeapTest : public ::testing::Test {
 protected:
  void SetUp() override { HeapResetControls(); }
  void TearDown() override { HeapResetControls(); }
};

TEST_F(HeapTest, RefusesBySizeCountAndBudget) {
  HeapRefuseSize(100);
  EXPECT_EQ(DosAlloc(100), nullptr);
  void* other = DosAlloc(101);
  EXPECT_NE(other, nullptr);
  DosFree(other);
  HeapResetControls();

  HeapRefuseNth(2);
  void* first = DosAlloc(8);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(DosAlloc(8), nullptr);
  void* third = DosAlloc(8);
  EXPECT_NE(third, nullptr);
  DosFree(first);
  DosFree(third);
  HeapResetControls();

  // 600 + 401 exceeds 1000, while 600 + 400 fills it exactly, so the refused request must not
  // consume budget.
  HeapSetBudget(1000);
  void* a = DosAlloc(600);
  EXPECT_NE(a, nullptr);
  EXPECT_EQ(DosAlloc(401), nullptr);
  void* b = DosAlloc(400);
  EXPECT_NE(b, nullptr);
  DosFree(a);
  void* c = DosAlloc(600);  // freed bytes come back to the budget
  EXPECT_NE(c, nullptr);
  DosFree(b);
  DosFree(c);
}

TEST_F(HeapTest, CountsRequestsAndBytes) {
  // Requests are compared with a starting count, but the byte checks are absolute and need nothing
  // outstanding here.
  const uint32_t before = HeapGetStats().requests;
  void* a = DosAlloc(10);
  void* b = DosAlloc(20);
  EXPECT_EQ(HeapGetStats().requests, before + 2);
  EXPECT_EQ(HeapGetStats().bytesInUse, 30u);
  DosFree(a);
  DosFree(b);
  DosFree(nullptr);
  EXPECT_EQ(HeapGetStats().bytesInUse, 0u);
  EXPECT_EQ(HeapGetStats().peakBytes, 30u);
}

}  // namespace
