// Every failure a run of the demo show can meet, one at a time: each host service made to fail
// on its first calls in turn and on a sample of its later ones, and the heap made to refuse
// each request of start-up, the first battery-indicator requests and a sample of the later
// ones, and every shape of short heap the frame store can meet. Each run must end by its
// close, with the exit value its failure path gives, no stream left open, and nothing left on
// the heap but the frame store a failed window creation keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/title_screen.h"
#include "platform/dos/heap.h"
#include "platform/host/runtime.h"
#include "platform/host/screen.h"
#include "platform/host/services.h"
#include "tests/support/screen_texts.h"
#include "tests/support/show_runner.h"

#ifdef FLIPSHOW_DEMO_DRIVES

namespace {

// The sweep's run of the demo show: the splash and the tour (an MGB picture, pauses, beeps,
// three BMP pictures scrolled with wrap, fills), Page Down and Up, Alt twice, Escape and Home
// each with a key to come back, the panorama's automatic scrolling stopped by Enter on each
// axis, the city map and a hotspot visit, the format gallery with the battery indicator on, an
// empty list line, a list line past the end and, last, a key the player hands on to the host.
constexpr char kSweepKeys[] =
    "wait:2100,Enter,wait:50,Right*3,Left,PageDown,Enter,wait:50,Down*2,Shift+Up,Enter,"
    "wait:400,PageUp,Alt,wait:50,Alt,Escape,wait:50,Enter,Home,wait:50,Enter,"
    "F2,wait:350,Enter,wait:50,Enter,wait:250,Enter,wait:50,Enter,wait:250,Enter,wait:50,Enter,"
    "F3,wait:50,Shift+Right*5,Enter,wait:100,Shift+F1,wait:16500,F4,wait:50,Ctrl+F10,wait:50";
constexpr uint32_t kUnhandledKeyAt = 20600;
constexpr uint16_t kUnhandledKey = 0x41;  // the letter A
constexpr uint32_t kSweepClose = 20700;

// Calls of one site made to fail from the first on, and further calls sampled after them
// (evenly up to the last).
constexpr int kFirstCalls = 10;
constexpr int kSampledCalls = 10;

constexpr int16_t kStartFailed = 255;

RunPlan SweepPlan(std::function<void()> fail) {
  RunPlan plan;
  plan.keys = kSweepKeys;
  plan.closeAt = kSweepClose;
  plan.arrange = [fail](GuardedBackend& backend) {
    backend.At(kUnhandledKeyAt, [&backend] { backend.Press(kUnhandledKey); });
    if (fail) fail();
  };
  return plan;
}

// The calls of a site that has `calls` calls in the run that the sweep makes fail: 1..N, then
// a sample of the rest, the last call included.
std::vector<uint32_t> FailurePoints(uint32_t first, uint32_t calls) {
  std::vector<uint32_t> points;
  for (uint32_t n = first; n <= calls && n < first + kFirstCalls; ++n) points.push_back(n);
  const uint32_t sampledFrom = first + kFirstCalls - 1;
  if (calls > sampledFrom) {
    for (uint32_t i = 1; i <= kSampledCalls; ++i) {
      const uint32_t n = sampledFrom + (calls - sampledFrom) * i / kSampledCalls;
      if (n != points.back()) points.push_back(n);
    }
  }
  return points;
}

struct FailurePath {
  int16_t exitValue = 0;
  bool keepsFrameStore = false;  // start-up ended after the frame store was allocated
};

// The numbers of the host services the player uses.
std::vector<uint8_t> EveryService() {
  std::vector<uint8_t> numbers;
  for (int number = 0; number < 256; ++number) {
    if (std::string(HostServiceName(static_cast<uint8_t>(number))) != "?") numbers.push_back(static_cast<uint8_t>(number));
  }
  return numbers;
}

class FailureSweep : public ::testing::Test {
 protected:
  FailureSweep() : show_(FLIPSHOW_DEMO_DRIVES) {}
  RunOutcome Play(std::function<void()> fail = nullptr, const std::string& state = "") {
    return show_.Play(SweepPlan(std::move(fail)), state);
  }
  bool StateWritten() { return show_.tree().Exists(kStateFileHostPath); }
  ShowRunner show_;
};

TEST_F(FailureSweep, TheUndisturbedRunPlaysEveryShowAndCallsEveryService) {
  const RunOutcome r = Play();
  EXPECT_TRUE(EndedCleanly(r));
  EXPECT_EQ(r.closes, 1);
  EXPECT_EQ(r.bandRows, 252);
  EXPECT_EQ(r.workBufferSize, 12288);
  EXPECT_EQ(r.requestsBeforeWindow, 6u) << "the GrayMap, four bands and the WorkBuffer";
  EXPECT_GT(r.heapRequests, r.requestsBeforeWindow + 30) << "the battery indicator's buffers";
  EXPECT_EQ(r.loadStatus, 0);
  EXPECT_TRUE(StateWritten());
  EXPECT_EQ(r.hostSetting, kHostInitialSetting);
  EXPECT_EQ(r.heapRefused, 0u);
  ASSERT_EQ(EveryService().size(), 48u);
  for (const uint8_t number : EveryService()) EXPECT_GT(r.calls.count(number), 0u) << HostServiceName(number) << " is never called";
}

// One test per service, so that ctest spreads them.
class ServiceFailureSweep : public FailureSweep, public ::testing::WithParamInterface<uint8_t> {};

FailurePath PathOfServiceFailure(uint8_t number) {
  if (number == kHostRegisterClass) return {kStartFailed, false};
  if (number == kHostCreateWindow) return {kStartFailed, true};
  return {};
}

TEST_P(ServiceFailureSweep, EachCallFailsInTurnAndTheRunEndsOnItsFailurePath) {
  const uint8_t number = GetParam();
  const RunOutcome baseline = Play();
  ASSERT_TRUE(baseline.ended);
  const auto counted = baseline.calls.find(number);
  ASSERT_NE(counted, baseline.calls.end()) << "the sweep's run never calls " << HostServiceName(number);
  for (const uint32_t nth : FailurePoints(1, static_cast<uint32_t>(counted->second))) {
    SCOPED_TRACE(std::string(HostServiceName(number)) + " fails on call " + std::to_string(nth));
    const RunOutcome r = Play([number, nth] { HostFailCall(number, nth); });
    const FailurePath path = PathOfServiceFailure(number);
    EXPECT_TRUE(EndedCleanly(r, path.exitValue, path.keepsFrameStore));
    EXPECT_GE(r.calls.at(number), static_cast<int>(nth)) << "the failing call was never made";
    EXPECT_EQ(StateWritten(), path.exitValue == 0) << "the state file is written when the run got going";
    // A failed close leaves the window open until the user closes again; so does a close
    // message whose dispatch failed.
    if (number == kHostDestroyWindow) {
      EXPECT_EQ(r.closes, 2);
    } else {
      EXPECT_LE(r.closes, number == kHostDispatchMessage ? 2 : 1);
    }
    if (number != kHostSwapSetting) {
      EXPECT_EQ(r.hostSetting, kHostInitialSetting);
    }
    if (path.exitValue == kStartFailed) {
      EXPECT_EQ(r.screen, std::vector<uint8_t>(kScreenBytes, 0)) << "nothing is drawn without a window";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryService, ServiceFailureSweep, ::testing::ValuesIn(EveryService()),
                         [](const ::testing::TestParamInfo<uint8_t>& info) { return HostServiceName(info.param); });

// The frame store's shape after start-up met a refused request, by the algorithm's order of
// requests: GrayMap, bands 0 to 3 of 252 rows, WorkBuffer of 12,288 bytes.
struct FrameStoreShape {
  int32_t bandRows;
  int16_t workBufferSize;
};
FrameStoreShape ShapeAfterRefusing(uint32_t request) {
  if (request == 1) return {0, 0};        // no GrayMap: nothing else is asked for
  if (request <= 5) return {240, 12288};  // a band: the smaller bands are taken
  if (request == 6) return {252, 9216};   // the WorkBuffer: the next size down
  return {252, 12288};
}

TEST_F(FailureSweep, EachStartUpRequestIsRefusedInTurn) {
  const RunOutcome baseline = Play();
  ASSERT_EQ(baseline.requestsBeforeWindow, 6u);
  // Request 1, the GrayMap, is left to the disabled test below.
  for (uint32_t nth = 2; nth <= baseline.requestsBeforeWindow; ++nth) {
    SCOPED_TRACE("heap request " + std::to_string(nth) + " refused");
    const RunOutcome r = Play([nth] { HeapRefuseNth(nth); });
    EXPECT_TRUE(EndedCleanly(r));
    EXPECT_EQ(r.heapRefused, 1u);
    const FrameStoreShape shape = ShapeAfterRefusing(nth);
    EXPECT_EQ(r.bandRows, shape.bandRows);
    EXPECT_EQ(r.workBufferSize, shape.workBufferSize);
    EXPECT_EQ(r.loadStatus, 0);
  }
}

// Known crash, kept here until the player is fixed: without a GrayMap start-up rightly goes on
// with loadStatus 1 and no script, but F1..F10 still open one, and its first BMP picture line
// writes the palette's gray levels through the null GrayMap (ReadPalette, entry by entry since
// bandRows is 0; a 24-bit BMP would reach the memset of the rest of the map). Run it with
// --gtest_also_run_disabled_tests.
TEST_F(FailureSweep, NoGrayMapAndAScriptChosenByKey) {
  const RunOutcome r = Play([] { HeapRefuseNth(1); });
  EXPECT_TRUE(EndedCleanly(r));
  EXPECT_EQ(r.bandRows, ShapeAfterRefusing(1).bandRows);
}

TEST_F(FailureSweep, EachBatteryIndicatorRequestIsRefusedInTurn) {
  const RunOutcome baseline = Play();
  const std::vector<uint32_t> points = FailurePoints(baseline.requestsBeforeWindow + 1, baseline.heapRequests);
  ASSERT_GE(points.size(), static_cast<size_t>(kFirstCalls + kSampledCalls - 1));
  for (const uint32_t nth : points) {
    SCOPED_TRACE("heap request " + std::to_string(nth) + " refused");
    const RunOutcome r = Play([nth] { HeapRefuseNth(nth); });
    EXPECT_TRUE(EndedCleanly(r));
    EXPECT_EQ(r.heapRefused, 1u);
    EXPECT_EQ(r.bandRows, 252);
    EXPECT_EQ(r.heapRequests, baseline.heapRequests) << "a refused icon buffer changes nothing else";
  }
}

TEST_F(FailureSweep, EveryShapeOfShortHeap) {
  constexpr uint64_t kFullFrameStore = 256 + 4 * 64512 + 12288;
  struct Case {
    const char* what;
    std::vector<uint32_t> refusedSizes;
    uint64_t budget;
    FrameStoreShape shape;
    int16_t loadStatus;  // as the run ended
  };
  const Case cases[] = {
      {"no room for bands of 252 rows", {64512}, 0, {240, 12288}, 0},
      // Out of memory until an F-key's script meets a BMP, which fails to load (status 2); the
      // next step clears the status.
      {"no room for bands of either size", {64512, 61440}, 0, {0, 0}, 0},
      {"a WorkBuffer of 6,144 bytes", {12288, 9216}, 0, {252, 6144}, 0},
      {"a WorkBuffer of 3,072 bytes", {12288, 9216, 6144}, 0, {252, 3072}, 0},
      // Every BMP is refused then; the run ends on the tour's first picture, an MGB.
      {"no WorkBuffer", {12288, 9216, 6144, 3072}, 0, {252, 0}, 0},
      {"just the frame store: no icon buffer ever", {}, kFullFrameStore, {252, 12288}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunOutcome r = Play([&c] {
      for (uint32_t size : c.refusedSizes) HeapRefuseSize(size);
      HeapSetBudget(c.budget);
    });
    EXPECT_TRUE(EndedCleanly(r));
    EXPECT_GT(r.heapRefused, 0u);
    EXPECT_EQ(r.bandRows, c.shape.bandRows);
    EXPECT_EQ(r.workBufferSize, c.shape.workBufferSize);
    EXPECT_EQ(r.loadStatus, c.loadStatus);
  }
}

// A few failure paths end on a title screen that says why.
TEST_F(FailureSweep, FailurePathsShowTheirTitleStatus) {
  const ScreenText title{264, 60, kTitleText};
  const ScreenText version{308, 80, "1.0"};
  const ScreenText outOfMemory{260, 110, kOutOfMemoryText};
  const std::string seen = "10\r\n";  // the state file of a run that saw this version: no splash
  struct Case {
    const char* what;
    std::string state;  // list line in the state file
    std::string keys;
    uint32_t closeAt;
    std::function<void()> fail;
    std::vector<ScreenText> texts;
  };
  const Case cases[] = {
      {"no GrayMap", "0\r\n", "", 300, [] { HeapRefuseNth(1); }, {title, version, outOfMemory}},
      {"no bands of either size",
       "0\r\n",
       "",
       300,
       [] {
         HeapRefuseSize(64512);
         HeapRefuseSize(61440);
       },
       {title, version, outOfMemory}},
      // The tour's first picture is MGB, which needs no WorkBuffer; its second is a BMP.
      {"no WorkBuffer",
       "0\r\n",
       "",
       2500,
       [] {
         for (uint32_t size : {12288u, 9216u, 6144u, 3072u}) HeapRefuseSize(size);
       },
       {title, version, CentredText(110, "A:\\SHOWS\\TOUR.TXT"), CentredText(130, "A:\\SHOWS\\PIC\\KEYS.BMP"),
        CentredText(150, kReadFailedText)}},
      // The panorama's automatic scrolling cannot start: the line is reported as missing at
      // the next paint.
      {"no timer for automatic scrolling",
       "1\r\n",
       "wait:50,PageUp",
       300,
       [] { HostFailCall(kHostSetTimer, 1); },
       {title, version, CentredText(110, "A:\\SHOWS\\PANORAMA.TXT"), CentredText(130, "-x:8,150 1"),
        CentredText(150, kNotFoundText)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunPlan plan;
    plan.keys = c.keys;
    plan.closeAt = c.closeAt;
    plan.arrange = [&c](GuardedBackend&) { c.fail(); };
    const RunOutcome r = show_.Play(plan, seen + c.state);
    EXPECT_TRUE(EndedCleanly(r));
    EXPECT_TRUE(ShowsTexts(r.screen, c.texts));
  }
}

}  // namespace

#endif  // FLIPSHOW_DEMO_DRIVES
