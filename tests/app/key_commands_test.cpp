// Keys: scrolling within the scroll area, script choice, Enter, Alt, Escape and Home.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "app/key_commands.h"
#include "app/player_state.h"
#include "app/window_proc.h"
#include "platform/host/messages.h"
#include "platform/host/screen.h"
#include "tests/support/player_world.h"
#include "tests/support/show_builder.h"

namespace {

class KeyTest : public ::testing::Test {
 protected:
  void SetUp() override { OpenPlayerWindow(); }
  // Presses a key as a real key message would deliver it (shift/ctrl held for that key).
  int32_t Press(uint16_t key, bool shift = false, bool ctrl = false, int16_t fromTimer = 0) {
    HostClearPostedMessages();
    held = {};
    held.shift = shift;
    held.ctrl = ctrl;
    return HandleKeyDown(player.mainWindow, key, 0, fromTimer);
  }
  int Posted(uint16_t message) {
    const auto all = HostPostedMessages();
    return static_cast<int>(std::count(all.begin(), all.end(), message));
  }
  static int Called(uint8_t number) {
    const auto calls = HostCalledNumbers();
    return static_cast<int>(std::count(calls.begin(), calls.end(), number));
  }
  void List(const std::string& lines) {
    world.tree().Write("D/DATA/FLIPSHOW/FLIPSHOW.TXT", lines);
    std::strcpy(player.listPath, "D:\\DATA\\FLIPSHOW\\FLIPSHOW.TXT");
  }
  PlayerWorld world;
  HostInput held;
};

// Shift and Ctrl come from the backend; a small one answers with the key being pressed.
class HeldKeys : public HeadlessBackend {
 public:
  explicit HeldKeys(const HostInput* held) : HeadlessBackend({}, 100000, 4), held_(held) {}
  bool KeyHeld(uint16_t key) override { return key == kKeyShift ? held_->shift : key == kKeyCtrl ? held_->ctrl : false; }

 private:
  const HostInput* held_;
};

class ScrollTest : public KeyTest {
 protected:
  void SetUp() override {
    backend = std::make_unique<HeldKeys>(&held);
    HostInstallBackend(backend.get());
    KeyTest::SetUp();
  }
  void TearDown() override { HostInstallBackend(nullptr); }
  std::unique_ptr<HeldKeys> backend;
};

TEST_F(ScrollTest, CursorKeysAtTheEdgesWithAndWithoutWrap) {
  struct Case {
    uint16_t key;
    bool shift;
    int16_t fromTimer, wrap, autoStep;
    int16_t start;  // viewX or viewY
    int16_t expected;
  } cases[] = {
      // The area is x 100..1100 (1000 wide), y 50..650.
      {kKeyLeft, false, 0, 0, 0, 500, 496},
      {kKeyLeft, true, 0, 0, 0, 500, 460},
      {kKeyLeft, false, 0, 0, 0, 102, 100},   // the left edge on minX
      {kKeyLeft, false, 0, 1, 0, 102, 1096},  // wrap: 102 - 4 + 1000 = 1098, down to a multiple of 4
      {kKeyLeft, false, 0, 1, 0, -101, 892},   // -105 + 1000 = 895, truncated
      {kKeyLeft, false, 0, 1, 0, -1003, -4},   // -1007 + 1000 = -7: toward zero, not down
      {kKeyRight, false, 0, 0, 0, 400, 404},
      {kKeyRight, false, 0, 0, 0, 458, 460},   // 458 + 640 + 4 >= 1100: the right edge on maxX
      {kKeyRight, false, 0, 1, 0, 458, 462},   // wrap, still inside
      {kKeyRight, false, 0, 1, 0, 1098, 102},  // 1102 >= maxX: back by the width
      {kKeyRight, false, 0, 0, -7, 100, 107},  // an automatic step sets the size
      {kKeyRight, false, 1, 0, 0, 458, 462},   // from the timer: no edge test
      {kKeyRight, false, 1, 0, 0, 9998, 10000},
      {kKeyLeft, false, 1, 0, 0, -9998, -10000},
      {kKeyUp, false, 0, 0, 0, 300, 299},
      {kKeyUp, true, 0, 0, 0, 300, 260},
      {kKeyUp, false, 0, 0, 0, 50, 50},
      {kKeyUp, false, 0, 2, 0, 50, 649},  // wrap vertically: no truncation
      {kKeyDown, false, 0, 0, 0, 409, 410},  // 409 + 240 + 1 >= 650: the bottom edge on maxY
      {kKeyDown, false, 0, 2, 0, 649, 50},
      {kKeyDown, false, 0, 2, 3, 300, 303},
  };
  for (const Case& c : cases) {
    const bool horizontal = c.key == kKeyLeft || c.key == kKeyRight;
    player.minX = 100, player.maxX = 1100, player.minY = 50, player.maxY = 650;
    player.viewWidth = 1000, player.viewHeight = 600;
    player.wrapMode = c.wrap;
    player.autoStepX = horizontal ? c.autoStep : 0;
    player.autoStepY = horizontal ? 0 : c.autoStep;
    player.autoCountX = player.autoCountY = 0;
    player.viewX = horizontal ? c.start : 0;
    player.viewY = horizontal ? 0 : c.start;
    EXPECT_EQ(Press(c.key, c.shift, false, c.fromTimer), 0);
    EXPECT_EQ(horizontal ? player.viewX : player.viewY, c.expected) << c.key << " from " << c.start;
    EXPECT_EQ(Posted(kPaintMessage), c.expected != c.start ? 1 : 0) << c.key << " from " << c.start;
  }
}

TEST_F(ScrollTest, SmallAreasStepBy4AndOneAndAxesRunningAutomaticallyPostNoPaint) {
  player.minX = 0, player.maxX = 10000, player.minY = 0, player.maxY = 10000;
  player.viewWidth = 40, player.viewHeight = 40;  // Shift steps need more than 40
  Press(kKeyRight, true);
  EXPECT_EQ(player.viewX, 4);
  Press(kKeyDown, true);
  EXPECT_EQ(player.viewY, 1);
  player.autoCountX = 5;  // automatic scrolling on this axis: the timer shows the view
  Press(kKeyRight);
  EXPECT_EQ(player.viewX, 8);
  EXPECT_EQ(Posted(kPaintMessage), 0);
  Press(kKeyDown);
  EXPECT_EQ(Posted(kPaintMessage), 1);
  player.viewX = 10000;
  player.maxX = 20000;
  player.autoCountX = 0;
  Press(kKeyRight);  // at the limit: unchanged, no paint
  EXPECT_EQ(player.viewX, 10000);
  EXPECT_EQ(Posted(kPaintMessage), 0);
}

TEST_F(ScrollTest, FunctionKeysChooseFromTheList) {
  std::string list;
  for (int i = 0; i < 40; ++i) {
    list += "A:\\S" + std::to_string(i) + ".TXT\r\n";
    world.tree().Write("A/S" + std::to_string(i) + ".TXT", "");
  }
  List(list);
  struct Case {
    uint16_t key;
    bool shift, ctrl;
    int16_t index;
  } cases[] = {{kKeyF1, false, false, 0}, {kKeyF10, false, false, 9}, {kKeyF1, true, false, 10},
               {kKeyF1, false, true, 20}, {kKeyF10, true, true, 39}};
  for (const Case& c : cases) {
    player.stepTimer = 1;
    HostSetTimer(player.mainWindow, 1, 100);
    player.waitingForKey = 1;
    player.autoCountX = 3;
    player.autoInterval = 100;
    player.hostPaused = 1;
    EXPECT_EQ(Press(c.key, c.shift, c.ctrl), 0);
    EXPECT_EQ(player.listIndex, c.index);
    EXPECT_EQ(player.scriptPath, "A:\\S" + std::to_string(c.index) + ".TXT");
    EXPECT_NE(player.scriptFile, nullptr);
    EXPECT_EQ(player.stepTimer, 0);
    EXPECT_FALSE(HostTimerRunning(1));
    EXPECT_EQ(player.waitingForKey, 0);
    EXPECT_EQ(player.autoCountX, 0);
    EXPECT_EQ(player.autoInterval, 0);
    EXPECT_EQ(player.hostPaused, 0);  // the common tail ends a pause too
    EXPECT_EQ(Posted(kStepMessage), 1);
    EXPECT_EQ(DosOpenStreamCount(), 1);  // the old script was closed
  }
}

TEST_F(ScrollTest, ShortListsFallBackToTheFirstEntryAndMissingScriptsAreReported) {
  List("A:\\ONE.TXT\r\n\r\nA:\\GONE.TXT\r\n");
  world.tree().Write("A/ONE.TXT", "");
  Press(kKeyF10, true, true);  // line 39: no such line
  EXPECT_EQ(player.listIndex, 0);
  EXPECT_STREQ(player.scriptPath, "A:\\ONE.TXT");
  Press(kKeyF1 + 1);  // line 1 is empty
  EXPECT_EQ(player.listIndex, 0);
  HostClearCallLog();
  Press(kKeyF1 + 2);  // line 2 names a script that is not there
  EXPECT_EQ(player.listIndex, 2);
  EXPECT_EQ(player.scriptFile, nullptr);
  EXPECT_STREQ(player.missingName, "A:\\GONE.TXT");
  EXPECT_EQ(Posted(kPaintMessage), 1);
  EXPECT_EQ(Posted(kStepMessage), 0);
  EXPECT_EQ(Called(kHostBeep), 2);
}

TEST_F(ScrollTest, WithoutAListAltEscapeAndFunctionKeysDoNothingButHomeWorks) {
  HostClearCallLog();
  for (uint16_t key : {kKeyAlt, kKeyEscape, kKeyF1}) {
    EXPECT_EQ(Press(key), 0);
    EXPECT_TRUE(HostPostedMessages().empty()) << key;
  }
  EXPECT_EQ(player.hostPaused, 0);
  EXPECT_EQ(Called(kHostService67), 0);
  // Home hands over to the host screen until the next key; none comes before the close.
  Press(kKeyHome);
  EXPECT_EQ(Called(kHostService8D), 1);
  EXPECT_EQ(player.busy, 0);
  EXPECT_EQ(Posted(kPaintMessage), 1);
}

TEST_F(ScrollTest, EnterReleasesWaitsPausesAndAutomaticScrolling) {
  List("A:\\ONE.TXT\r\n");
  player.waitingForKey = 1;
  player.hostPaused = 1;
  player.autoCountX = 4;
  player.autoStepX = 2;
  player.autoInterval = 100;
  HostClearCallLog();
  Press(kKeyEnter);
  EXPECT_EQ(player.waitingForKey, 0);
  EXPECT_EQ(player.hostPaused, 0);
  EXPECT_EQ(player.autoCountX, 4);  // a pause ended: automatic scrolling runs on
  EXPECT_EQ(Posted(kStepMessage), 1);
  EXPECT_EQ(Posted(kPaintMessage), 1);
  EXPECT_EQ(HostCalledNumbers(), (std::vector<uint8_t>{kHostKeyState, kHostKeyState, kHostPostMessage,
                                                       kHostServiceB2, kHostSwapSetting, kHostPostMessage}));
  Press(kKeyEnter);  // not paused: automatic scrolling stops
  EXPECT_EQ(player.autoCountX, 0);
  EXPECT_EQ(player.autoStepX, 0);
  EXPECT_EQ(player.autoInterval, 0);
  EXPECT_TRUE(HostPostedMessages().empty());
}

TEST_F(ScrollTest, AltTogglesThePauseAndOtherKeysGoToTheHost) {
  List("A:\\ONE.TXT\r\n");
  player.savedHostSetting = 9;
  Press(kKeyAlt);
  EXPECT_EQ(player.hostPaused, 1);
  EXPECT_EQ(HostCurrentSetting(), 9);
  Press(kKeyAlt);
  EXPECT_EQ(player.hostPaused, 0);
  EXPECT_EQ(HostCurrentSetting(), 2);
  HostClearCallLog();
  EXPECT_EQ(Press(0x41), 0);
  EXPECT_EQ(Called(kHostDefWindowProc), 1);
  player.busy = 1;
  HostClearCallLog();
  EXPECT_EQ(Press(kKeyRight), 0);  // busy: dropped before anything, not even read for Shift
  EXPECT_TRUE(HostCallLog().empty());
}

}  // namespace
