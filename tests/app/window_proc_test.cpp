// The window procedure: step and timer handling, and the message table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "app/player_state.h"
#include "app/window_proc.h"
#include "platform/host/screen.h"
#include "tests/support/player_world.h"
#include "tests/support/show_builder.h"

namespace {

class WindowProcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.tree().Write("A/P.MGB", PatternMgb(2000, 600));
    world.tree().Write("A/S.TXT", "-c 3\r\n-c 2\r\n-c 1\r\n");
    OpenPlayerWindow();
    OpenScript("A:\\S.TXT");
    HostClearPostedMessages();
    HostClearCallLog();
  }
  int32_t Send(uint16_t message, uint16_t word = 0) { return HandleMessage(player.mainWindow, message, word, 0, 0); }
  static int Called(uint8_t number) {
    const auto calls = HostCalledNumbers();
    return static_cast<int>(std::count(calls.begin(), calls.end(), number));
  }
  int Posted(uint16_t message) {
    const auto all = HostPostedMessages();
    return static_cast<int>(std::count(all.begin(), all.end(), message));
  }
  // Shows the picture at (x, y) with a scroll area of the whole picture, wrapping both ways
  // when asked.
  void ShowPicture(int16_t x, int16_t y, bool wrap = false) {
    const char* sep = wrap ? ":" : "=";
    world.tree().Write("A/V.TXT", "P.MGB x" + std::string(sep) + std::to_string(x) + " y" + sep + std::to_string(y) + "\r\n");
    DosClose(player.scriptFile);
    OpenScript("A:\\V.TXT");
    Send(kStepMessage);
    HostClearPostedMessages();
    HostClearCallLog();
  }
  PlayerWorld world;
};

TEST_F(WindowProcTest, StepMessagesRunOneLineEachAndCirculate) {
  Send(kStepMessage);
  EXPECT_EQ(screenMemory[0], 0xFF);
  EXPECT_EQ(Posted(kStepMessage), 1);
  Send(kTimerMessage, 5);  // a timer message that is not the step timer's: a step all the same
  EXPECT_EQ(screenMemory[0], 0xAA);
  EXPECT_EQ(Posted(kStepMessage), 2);
}

TEST_F(WindowProcTest, NoScriptNothingCirculates) {
  DosClose(player.scriptFile);
  player.scriptFile = nullptr;
  Send(kStepMessage);
  EXPECT_TRUE(HostPostedMessages().empty());
  EXPECT_TRUE(HostCallLog().empty());
}

TEST_F(WindowProcTest, WaitingForEnterRepostsWithoutStepping) {
  player.waitingForKey = 1;
  Send(kStepMessage);
  EXPECT_EQ(screenMemory[0], 0x00);
  EXPECT_EQ(Posted(kStepMessage), 1);
  // Enter posts a second step beside the circulating one: two in flight.
  Send(kKeyDownMessage, kKeyEnter);
  EXPECT_EQ(player.waitingForKey, 0);
  EXPECT_EQ(Posted(kStepMessage), 2);
}

TEST_F(WindowProcTest, TimedPauseDropsStepsUntilItsTimerFires) {
  player.stepTimer = 1;
  HostSetTimer(player.mainWindow, 1, 500);
  Send(kStepMessage);  // dropped while the timer runs
  EXPECT_EQ(Posted(kStepMessage), 0);
  EXPECT_EQ(screenMemory[0], 0x00);
  Send(kTimerMessage, 1);
  EXPECT_EQ(player.stepTimer, 0);
  EXPECT_FALSE(HostTimerRunning(1));
  EXPECT_EQ(Posted(kStepMessage), 1);
  EXPECT_EQ(screenMemory[0], 0x00);  // the timer only ends the pause; the next step runs the line
}

TEST_F(WindowProcTest, BusyAndPausedLeaveTheTimerAlone) {
  player.stepTimer = 1;
  HostSetTimer(player.mainWindow, 1, 500);
  player.showBattery = 1;
  player.busy = 1;
  Send(kTimerMessage, 1);
  EXPECT_EQ(player.stepTimer, 1);
  EXPECT_TRUE(HostTimerRunning(1));
  EXPECT_EQ(Posted(kStepMessage), 0);  // a timer runs: nothing re-posted
  EXPECT_EQ(Called(kHostGetDC), 0);  // no battery indicator while busy
  player.busy = 0;
  player.hostPaused = 1;
  Send(kTimerMessage, 1);
  EXPECT_EQ(player.stepTimer, 1);
  EXPECT_TRUE(HostTimerRunning(1));
  player.hostPaused = 0;
  Send(kTimerMessage, 1);  // handled normally once the state ends
  EXPECT_EQ(player.stepTimer, 0);
  EXPECT_EQ(Posted(kStepMessage), 1);
  // Busy with no timer: the step is re-posted, nothing else happens.
  player.busy = 1;
  HostClearPostedMessages();
  Send(kStepMessage);
  EXPECT_EQ(Posted(kStepMessage), 1);
  EXPECT_EQ(screenMemory[0], 0x00);
}

TEST_F(WindowProcTest, AutomaticScrollTicksMoveBothAxesWithOneRedraw) {
  ShowPicture(100, 100);
  player.autoStepX = -8;
  player.autoCountX = 2;
  player.autoStepY = 3;
  player.autoCountY = 1;
  player.autoInterval = 200;
  player.stepTimer = 1;
  HostSetTimer(player.mainWindow, 1, 200);
  Send(kTimerMessage, 1);
  EXPECT_EQ(player.viewX, 92);
  EXPECT_EQ(player.viewY, 103);
  EXPECT_EQ(player.autoCountY, 0);
  EXPECT_EQ(player.autoStepY, 0);  // cleared when its count ran out
  EXPECT_EQ(player.stepTimer, 1);  // restarted: a count remains
  EXPECT_TRUE(HostTimerRunning(1));
  EXPECT_EQ(Posted(kPaintMessage), 0);  // the timer draws the view itself
  EXPECT_EQ(Posted(kStepMessage), 0);
  EXPECT_EQ(screenMemory[0], PatternByte(92, 103));
  Send(kTimerMessage, 1);
  EXPECT_EQ(player.viewX, 84);
  EXPECT_EQ(player.autoStepX, 0);
  EXPECT_EQ(player.stepTimer, 0);
  EXPECT_EQ(Posted(kStepMessage), 1);  // both counts done: the script goes on
}

TEST_F(WindowProcTest, AutomaticStepsIgnoreTheAreaButNotTheLimit) {
  ShowPicture(-9996, 0, true);  // wrapping: every redraw fills the whole screen
  player.autoStepX = -8;
  player.autoCountX = 3;
  player.autoInterval = 100;
  player.stepTimer = 1;
  Send(kTimerMessage, 1);
  EXPECT_EQ(player.viewX, -10000);  // far outside the scroll area, stopped by the limit
  EXPECT_EQ(screenMemory[0], PatternByte(0, 0));  // -10000 is five picture widths: wrapped to 0
  std::memset(screenMemory, 0x33, sizeof screenMemory);
  Send(kTimerMessage, 1);  // at the limit: no move, so no redraw
  EXPECT_EQ(player.viewX, -10000);
  EXPECT_EQ(player.autoCountX, 1);
  EXPECT_EQ(screenMemory[0], 0x33);
}

TEST_F(WindowProcTest, AFailedTimerRestartLetsTheScriptGoOn) {
  ShowPicture(0, 0);
  player.autoStepX = 4;
  player.autoCountX = 5;
  player.autoInterval = 100;
  player.stepTimer = 1;
  HostFailCall(kHostSetTimer, 1);
  Send(kTimerMessage, 1);
  EXPECT_EQ(player.stepTimer, 0);
  EXPECT_EQ(player.autoCountX, 4);  // the counts keep their values
  EXPECT_EQ(Posted(kStepMessage), 1);
}

TEST_F(WindowProcTest, MessageTable) {
  struct Case {
    uint16_t message, word;
    bool toDefault;
  } cases[] = {{kHostMessage111, 0, false}, {kHostMessage503, 0, true}, {kHostMessage503, 1, false},
               {kHostMessage505, 9, true},   {kHostMessage505, 0, false}, {0x600, 3, true},
               {512, 0, true}};
  for (const Case& c : cases) {
    HostClearCallLog();
    EXPECT_EQ(Send(c.message, c.word), 0);
    EXPECT_EQ(Called(kHostDefWindowProc), c.toDefault ? 1 : 0) << c.message;
  }
  // A create whose first step cannot be posted beeps once.
  HostFailCall(kHostPostMessage, 1);
  HostClearCallLog();
  Send(kCreateMessage);
  EXPECT_EQ(Called(kHostBeep), 1);
}

}  // namespace
