// Start-up, the loop and shutdown: their order and every failure path.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/player_state.h"
#include "picture/frame_store.h"
#include "platform/dos/heap.h"
#include "platform/dos/stream.h"
#include "tests/support/player_world.h"

namespace {

// The services that start-up and shutdown call themselves (the window procedure's own calls
// and the loop's per-message calls are left out).
std::vector<uint8_t> StartAndStopCalls() {
  // Numbers missing from this list are dropped without a message, so a service newly called by
  // start-up or shutdown stays invisible to the order test until it is added here. Order and
  // repeats are kept.
  static const uint8_t kKept[] = {kHostSwapSetting,  kHostGetInstance, kHostRegisterClass, kHostBeep,
                                  kHostCreateWindow, kHostShowWindow,  kHostUpdateWindow,  kHostService2B,
                                  kHostService80,    kHostService82,   kHostService84,     kHostServiceB2,
                                  kHostUnregisterClass, kHostReleaseInstance};
  std::vector<uint8_t> out;
  for (uint8_t n : HostCalledNumbers()) {
    if (std::find(std::begin(kKept), std::end(kKept), n) != std::end(kKept)) out.push_back(n);
  }
  return out;
}

// Joins the arguments of the matching calls in log order, so the boundaries between calls are
// lost: two beeps with 1400 and 2 come back as 1400, 2, 1400, 2.
std::vector<int64_t> ArgsOfCalls(uint8_t number) {
  std::vector<int64_t> args;
  for (const HostCallRecord& call : HostCallLog()) {
    if (call.number == number) args.insert(args.end(), call.args.begin(), call.args.end());
  }
  return args;
}

class StartupTest : public ::testing::Test {
 protected:
  // A list naming one script that holds a single blank line. Tests that leave this out run with no
  // list file.
  void WriteShow() {
    world.tree().Write("D/DATA/FLIPSHOW/FLIPSHOW.TXT", "A:\\SHOW\\ONE.TXT\r\n");
    world.tree().Write("A/SHOW/ONE.TXT", "\r\n");
    world.tree().MakeDir("D/登録ｿﾌﾄ");  // the state file's folder
  }
  // WriteShow makes the folder but not this file, so finding it means the run itself saved the
  // state.
  bool StateWritten() { return world.tree().Exists("D/登録ｿﾌﾄ/FLIPSHOW.TMP"); }

  PlayerWorld world;
};

TEST_F(StartupTest, NormalRunFollowsTheFixedOrderAndLeavesNothingBehind) {
  WriteShow();
  world.UseKeys("", 50);
  EXPECT_EQ(world.Run(), 0);
  const std::vector<uint8_t> expected = {
      kHostSwapSetting, kHostGetInstance, kHostRegisterClass, kHostCreateWindow, kHostShowWindow,
      kHostUpdateWindow, kHostService2B, kHostService80, kHostService82, kHostService84,
      kHostServiceB2, kHostSwapSetting,  // take the setting back over
      kHostUnregisterClass, kHostReleaseInstance, kHostSwapSetting, kHostServiceB2};
  EXPECT_EQ(StartAndStopCalls(), expected);
  // One value per call, matching the three swaps above: 2 at the start, 2 again after the window
  // is up, then the initial setting on the way out.
  EXPECT_EQ(ArgsOfCalls(kHostSwapSetting), (std::vector<int64_t>{2, 2, kHostInitialSetting}));
  EXPECT_EQ(ArgsOfCalls(kHostServiceB2), (std::vector<int64_t>{1, 0}));
  EXPECT_EQ(HostCurrentSetting(), kHostInitialSetting);
  EXPECT_EQ(world.CountCalls(kHostBeep), 0);
  EXPECT_EQ(world.tree().Read("D/登録ｿﾌﾄ/FLIPSHOW.TMP"), "10\r\n0\r\n");
  EXPECT_EQ(HeapGetStats().blocksInUse, 0u);  // the frame store was given back
  EXPECT_EQ(DosOpenStreamCount(), 0);          // and the script closed
  EXPECT_EQ(player.scriptFile, nullptr);
  EXPECT_FALSE(HostWindowExists());
}

TEST_F(StartupTest, ClassRegistrationFailsWith255AndOnlyUndoesTheInstanceAndSetting) {
  WriteShow();
  HostFailCall(kHostRegisterClass, 1);
  EXPECT_EQ(world.Run(), 255);
  // Compared with the unfiltered log, so this also shows that no window was created and no message
  // loop was entered.
  EXPECT_EQ(HostCalledNumbers(), (std::vector<uint8_t>{kHostSwapSetting, kHostGetInstance, kHostRegisterClass,
                                                       kHostReleaseInstance, kHostSwapSetting}));
  EXPECT_EQ(HostCurrentSetting(), kHostInitialSetting);
  // Counts requests rather than blocks in use, so memory that was obtained and freed again would
  // still be noticed.
  EXPECT_EQ(HeapGetStats().requests, 0u);  // no frame store asked for
  EXPECT_FALSE(StateWritten());
}

TEST_F(StartupTest, WindowCreationFailsWith255WithoutSavingStateOrFreeingTheFrameStore) {
  WriteShow();
  HostFailCall(kHostCreateWindow, 1);
  EXPECT_EQ(world.Run(), 255);
  const std::vector<uint8_t> expected = {kHostSwapSetting, kHostGetInstance, kHostRegisterClass, kHostCreateWindow,
                                         kHostUnregisterClass, kHostReleaseInstance, kHostSwapSetting};
  // Unlike the class failure, the class is registered by now and has to be unregistered before the
  // instance is released.
  EXPECT_EQ(HostCalledNumbers(), expected);
  EXPECT_EQ(DosOpenStreamCount(), 0);  // the script was closed
  EXPECT_EQ(player.scriptFile, nullptr);
  EXPECT_FALSE(StateWritten());
  // Blocks in use here also show that the frame store is set up before the window is created.
  EXPECT_GT(HeapGetStats().blocksInUse, 0u);  // the bands are still held
  EXPECT_NE(bandPtr[0], nullptr);
}

TEST_F(StartupTest, FrameStoreFailureRunsOnWithoutScriptOrBeep) {
  WriteShow();
  world.UseKeys("", 50);
  // Refuses by size, so the window and the loop still come up while the frame store fails.
  HeapRefuseSize(256);  // the GrayMap
  EXPECT_EQ(world.Run(), 0);
  EXPECT_EQ(player.loadStatus, 1);
  EXPECT_EQ(world.CountCalls(kHostBeep), 0);
  EXPECT_EQ(world.CountCalls(kHostCreateWindow), 1);
  EXPECT_GT(world.CountCalls(kHostGetMessage), 1);  // the loop ran
  EXPECT_STREQ(player.scriptPath, "A:\\SHOW\\ONE.TXT");
  // The script's path is known but no file is reported missing: a memory failure shows in
  // loadStatus instead.
  EXPECT_STREQ(player.missingName, "");
  EXPECT_TRUE(StateWritten());
}

TEST_F(StartupTest, AScriptThatFailsToOpenBeepsExactlyTwice) {
  // The fixed script of a program called MACOS... is taken without looking for it first.
  world.UseKeys("", 50);
  EXPECT_EQ(world.Run("A:\\MACOS.EXE"), 0);
  // Two calls with two arguments each, not four beeps.
  EXPECT_EQ(ArgsOfCalls(kHostBeep), (std::vector<int64_t>{1400, 2, 1400, 2}));
  EXPECT_STREQ(player.missingName, "A:\\BMP\\MACBMP.TXT");
  EXPECT_EQ(world.CountCalls(kHostCreateWindow), 1);
  EXPECT_FALSE(StateWritten());  // no list file: nothing to remember
}

TEST_F(StartupTest, NoScriptAtAllGivesNoBeep) {
  world.UseKeys("", 50);
  EXPECT_EQ(world.Run("C:\\FLIPSH10.EXE"), 0);
  // A missing list file leaves scriptPath empty, so there is no script to open; a name in
  // missingName does not by itself cause a beep.
  EXPECT_EQ(world.CountCalls(kHostBeep), 0);
  EXPECT_STREQ(player.scriptPath, "");
  EXPECT_STREQ(player.missingName, "FLIPSHOW.TXT");  // what the launch files left
}

TEST_F(StartupTest, CloseAtTheSetTimeEndsTheRunThroughDestroyAndQuit) {
  world.UseKeys("", 300);
  EXPECT_EQ(world.Run(), 0);
  EXPECT_EQ(world.backend().Now(), 300u);
  const std::vector<uint8_t> calls = HostCalledNumbers();
  const auto destroy = std::find(calls.begin(), calls.end(), kHostDestroyWindow);
  ASSERT_NE(destroy, calls.end());
  // The log is unfiltered, so these two must follow the destroy call directly, with no other
  // service in between.
  EXPECT_EQ(*(destroy + 1), kHostService81);
  EXPECT_EQ(*(destroy + 2), kHostPostQuit);
  // Service 81 must get the value that start-up passed first to service 82, whatever that value
  // is, and be called just once.
  EXPECT_EQ(ArgsOfCalls(kHostService81), (std::vector<int64_t>{ArgsOfCalls(kHostService82)[0]}));
}

}  // namespace
