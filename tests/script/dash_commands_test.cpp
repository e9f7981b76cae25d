// Dash commands: what each line does to the player's fields, the screen and the host.
#include <gtest/gtest.h>

#include "app/player_state.h"
#include "platform/host/screen.h"
#include "script/script_step.h"
#include "script/text_routines.h"
#include "tests/support/player_world.h"
#include "tests/support/show_builder.h"

namespace {

// Each test writes one dash command into a script file, plays it as a single step through Run, and
// checks the returned code, the fields of the global player, screen memory or the host's call log.
// Player fields outlive a Run, so tests that loop over cases reset the ones a previous line could
// have left set. Run clears the log right before the step, so Args sees only the calls of the
// latest command.
class DashCommandTest : public ::testing::Test {
 protected:
  void SetUp() override { OpenPlayerWindow(); }
  // Runs one command line as a step and returns its result.
  int16_t Run(const std::string& line) {
    world.tree().Write("A/S.TXT", line + "\r\n");
    // The previous Run leaves its script open in player.scriptFile, so that stream is closed
    // before OpenScript replaces it.
    if (player.scriptFile != nullptr) DosClose(player.scriptFile);
    OpenScript("A:\\S.TXT");
    HostClearCallLog();
    return RunScriptStep(player.scriptFile);
  }
  // Joins the arguments of every logged call with this number in call order: beeps of 440,10 and
  // 880,5 give {440, 10, 880, 5}, and no call gives an empty list.
  std::vector<int64_t> Args(uint8_t number) {
    std::vector<int64_t> args;
    for (const HostCallRecord& call : HostCallLog()) {
      if (call.number == number) args.insert(args.end(), call.args.begin(), call.args.end());
    }
    return args;
  }
  PlayerWorld world;
};

TEST_F(DashCommandTest, WaitForEnterAndItsWrapVariants) {
  struct Case {
    const char* line;
    int16_t wrap;
  } cases[] = {{"-k", 0}, {"-K", 0}, {"-k-", 1}, {"-k|", 2}, {"-k+", 3}, {"-k +", 3}, {"-k\t+", 3}, {"-kx", 0}};
  for (const Case& c : cases) {
    player.waitingForKey = 0;
    // Starting from 3 shows that a plain "-k" writes 0 instead of leaving the old mode.
    player.wrapMode = 3;
    EXPECT_EQ(Run(c.line), 0);
    EXPECT_EQ(player.waitingForKey, 1) << c.line;
    EXPECT_EQ(player.wrapMode, c.wrap) << c.line;
  }
}

TEST_F(DashCommandTest, FillTheScreen) {
  // The level 0 to 3 fills all four 2-bit pixels of a byte, so 2 gives binary 10101010, 0xAA. A
  // missing or out-of-range level fills like level 1, 0x55.
  struct Case {
    const char* line;
    uint8_t byte;
  } cases[] = {{"-c", 0x55}, {"-c 7", 0x55}, {"-c -1", 0x55}, {"-c 0", 0x00}, {"-c 3", 0xFF}, {"-C2", 0xAA}, {"-cx", 0x55}};
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.line), 0);
    for (int at : {0, 159, 160, 255, 61439}) EXPECT_EQ(screenMemory[at], c.byte) << c.line << " @" << at;
  }
}

TEST_F(DashCommandTest, Beeps) {
  // Without a readable first pair the beep is 1400,2; after a good pair, unreadable text ends the
  // list. Durations keep 16 bits: 70000 - 65536 = 4464.
  struct Case {
    const char* line;
    std::vector<int64_t> beeps;
  } cases[] = {
      {"-b", {1400, 2}},
      {"-b 440,10 abc 880,10", {440, 10}},
      {"-b 440 ,10", {1400, 2}},
      {"-b 440,10 880, 5  220,1", {440, 10, 880, 5}},  // "880, 5" is a pair; then "5" is not
      {"-b440,3 660,4", {440, 3, 660, 4}},
      {"-b -1,70000", {-1, 4464}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.line), 0);
    EXPECT_EQ(Args(kHostBeep), c.beeps) << c.line;
  }
}

TEST_F(DashCommandTest, BatteryToggleAndHostSetting) {
  EXPECT_EQ(Run("-a"), 0);
  EXPECT_EQ(player.showBattery, 1);
  EXPECT_EQ(Run("-A"), 0);
  EXPECT_EQ(player.showBattery, 0);
  EXPECT_EQ(Run("-p 7"), 0);
  EXPECT_EQ(player.hostSetting, 7);
  EXPECT_EQ(HostCurrentSetting(), 7);
  EXPECT_EQ(Run("-p"), 0);  // no number: nothing happens
  EXPECT_EQ(Args(kHostSwapSetting), std::vector<int64_t>{});
  EXPECT_EQ(player.hostSetting, 7);
}

TEST_F(DashCommandTest, TimedPauses) {
  // The count is in tenths of a second and stops at 600, so 601 also gives 60000 ms. For "--4", -4
  // * 100 = -400, which as 16 bits is 65536 - 400 = 65136.
  struct Case {
    const char* line;
    int64_t ms;
  } cases[] = {{"-5", 500}, {"-", 1000}, {"-z", 1000}, {"-600", 60000}, {"-601", 60000}, {"-0", 0},
               {"-20 seconds", 2000}, {"-  3", 300}, {"--4", 65136}};  // a negative count as its 16-bit pattern
  for (const Case& c : cases) {
    player.stepTimer = 0;
    EXPECT_EQ(Run(c.line), 0);
    EXPECT_EQ(player.stepTimer, 1) << c.line;
    EXPECT_EQ(Args(kHostSetTimer), (std::vector<int64_t>{player.mainWindow, 1, c.ms})) << c.line;
  }
  HostFailCall(kHostSetTimer, 1);
  player.stepTimer = 0;
  EXPECT_EQ(Run("-5"), 0);  // refused: no pause, and the show goes on
  EXPECT_EQ(player.stepTimer, 0);
}

TEST_F(DashCommandTest, AutomaticScrolling) {
  // A colon after x contributes 1 to the wrap mode and one after y contributes 2, so both give 3.
  // The interval is in tenths of a second, capped at 60000 ms; a count or interval that is not
  // positive fails the line.
  struct Case {
    const char* line;
    int16_t result, stepX, countX, stepY, countY;
    uint16_t interval;
    int16_t wrap;
    bool timer;
  } cases[] = {
      {"-x:8,80 2", 0, 8, 80, 0, 0, 200, 1, true},
      {"-x 8,80", 0, 8, 80, 0, 0, 800, 0, true},  // the pair's own token is read as the interval
      {"-y:2,100 x:-4,50 1", 0, -4, 50, 2, 100, 100, 3, true},
      {"-X:8,80 700", 0, 8, 80, 0, 0, 60000, 1, true},
      {"-x:8,80", -2, 0, 0, 0, 0, 0, 1, false},  // no interval: fails, the wrap stays on
      {"-x:8,0 5", -2, 0, 0, 0, 0, 0, 1, false},
      {"-x 8,-3 5", -2, 0, 0, 0, 0, 0, 0, false},
      {"-x:8,80 0", -2, 0, 0, 0, 0, 0, 1, false},
      {"-y 0,5 2", 0, 0, 0, 0, 5, 200, 0, true},
  };
  for (const Case& c : cases) {
    player.wrapMode = 0;
    player.stepTimer = 0;
    player.missingName[0] = '\0';
    EXPECT_EQ(Run(c.line), c.result) << c.line;
    EXPECT_EQ(player.autoStepX, c.stepX) << c.line;
    EXPECT_EQ(player.autoCountX, c.countX) << c.line;
    EXPECT_EQ(player.autoStepY, c.stepY) << c.line;
    EXPECT_EQ(player.autoCountY, c.countY) << c.line;
    EXPECT_EQ(player.autoInterval, c.interval) << c.line;
    EXPECT_EQ(player.wrapMode, c.wrap) << c.line;
    EXPECT_EQ(player.stepTimer, c.timer ? 1 : 0) << c.line;
    EXPECT_EQ(HostTimerRunning(1), c.timer) << c.line;
    EXPECT_STREQ(player.missingName, c.result == 0 ? "" : c.line) << c.line;
    // Stops this case's timer so that HostTimerRunning answers for the next line alone.
    HostKillTimer(player.mainWindow, 1);
  }
  // The zero count makes this 107-character line fail, and missingName keeps its first 81
  // characters.
  const std::string longLine = "-x:8,0 " + std::string(100, '9');
  EXPECT_EQ(Run(longLine), -2);
  EXPECT_EQ(std::string(player.missingName), longLine.substr(0, 81));
  // Unlike a timed pause, scrolling fails the step when its timer is refused, and the count of 80
  // does not stay behind.
  HostFailCall(kHostSetTimer, 1);
  EXPECT_EQ(Run("-x:8,80 2"), -2);  // the host refuses the timer
  EXPECT_EQ(player.stepTimer, 0);
  EXPECT_EQ(player.autoCountX, 0);
}

}  // namespace
