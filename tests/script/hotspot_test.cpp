// "-h": the hotspot nearest the view's centre runs the first line of its script.
#include <gtest/gtest.h>

#include <cstring>

#include "app/player_state.h"
#include "platform/host/screen.h"
#include "script/script_step.h"
#include "script/text_routines.h"
#include "tests/support/player_world.h"
#include "tests/support/show_builder.h"

namespace {

class HotspotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OpenPlayerWindow();
    world.tree().Write("A/H/A.TXT", "-c 3\r\n");
    world.tree().Write("A/H/B.TXT", "-c 2\r\n");
    world.tree().Write("A/H/PIC.TXT", "P.MGB x:8 y:4\r\n-c 0\r\n");
    world.tree().Write("A/H/P.MGB", PatternMgb(800, 400));
  }
  int16_t Jump(const std::string& spots, const std::string& command = "-h SPOTS.TXT") {
    world.tree().Write("A/H/SPOTS.TXT", spots);
    world.tree().Write("A/H/S.TXT", command + "\r\n-c 1\r\n");
    if (player.scriptFile != nullptr) DosClose(player.scriptFile);
    OpenScript("A:\\H\\S.TXT");
    player.waitingForKey = 0;
    return RunScriptStep(player.scriptFile);
  }
  PlayerWorld world;
};

TEST_F(HotspotTest, TheNearestPointWinsAndTheEarlierOfEqualOnes) {
  struct Case {
    std::string spots;
    int16_t viewX, viewY;
    uint8_t screen;  // 0xFF: A ran, 0xAA: B ran, 0x11: nothing ran
  } cases[] = {
      {"400,100 A.TXT\r\n240,140 B.TXT\r\n", 0, 0, 0xFF},  // both at 6800: the earlier
      {"240,140 B.TXT\r\n400,100 A.TXT\r\n", 0, 0, 0xAA},
      {"0,0 A.TXT 320,120 B.TXT", 0, 0, 0xAA},             // distance 0; one line, blanks between
      {"1000,1000 A.TXT\n1320,1120 B.TXT\n", 1000, 1000, 0xAA},  // scrolled: the centre moves
      {"-32768,-32768 A.TXT\r\n32767,32767 B.TXT\r\n", 0, 0, 0x11},  // too far: never chosen
      {"", 0, 0, 0x11},
      {"400 100 A.TXT\r\n320,120 B.TXT\r\n", 0, 0, 0x11},  // the first entry lacks its comma
      {"320,120 A.TXT\r\nx,1 B.TXT\r\n", 0, 0, 0xFF},      // a bad entry ends the reading
  };
  for (const Case& c : cases) {
    std::memset(screenMemory, 0x11, sizeof screenMemory);
    player.viewX = c.viewX;
    player.viewY = c.viewY;
    EXPECT_EQ(Jump(c.spots), 0) << c.spots;
    EXPECT_EQ(screenMemory[1000], c.screen) << c.spots;
    EXPECT_EQ(player.waitingForKey, c.screen != 0x11 ? 1 : 0) << c.spots;
    EXPECT_STREQ(player.missingName, "") << c.spots;
    EXPECT_EQ(DosOpenStreamCount(), 1) << c.spots;  // only the outer script stays open
  }
}

TEST_F(HotspotTest, AChosenPictureLineShowsItsPictureAndTheOuterScriptGoesOn) {
  EXPECT_EQ(Jump("320,120 PIC.TXT\r\n"), 0);
  EXPECT_EQ(player.waitingForKey, 1);
  EXPECT_EQ(player.viewX, 8);
  EXPECT_EQ(player.viewWidth, 800);
  EXPECT_EQ(screenMemory[0], PatternByte(8, 4));
  EXPECT_EQ(RunScriptStep(player.scriptFile), 0);  // the line after "-h"
  EXPECT_EQ(screenMemory[0], 0x55);
}

TEST_F(HotspotTest, FailuresGiveMinus2WithTheNameInMissingName) {
  struct Case {
    std::string command;
    std::string spots;
    std::string missing;
  } cases[] = {
      {"-h", "", "-h"},
      {"-h   ", "", "-h   "},
      {"-h NOFILE.TXT", "", "A:\\H\\NOFILE.TXT"},
      {"-h SPOTS.TXT", "320,120 GONE.TXT\r\n", "A:\\H\\GONE.TXT"},
      {"-h SPOTS.TXT", "320,120 " + std::string(100, 'N') + "\r\n", "A:\\H\\" + std::string(76, 'N')},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Jump(c.spots, c.command), -2) << c.command;
    EXPECT_EQ(player.missingName, c.missing) << c.command;
    EXPECT_EQ(player.waitingForKey, 0) << c.command;
    EXPECT_EQ(DosOpenStreamCount(), 1) << c.command;
  }
}

TEST_F(HotspotTest, ANestedStepThatFailsStillReturns0AndKeepsItsMessage) {
  world.tree().Write("A/H/BROKEN.TXT", "NOPE.BMP\r\n");
  EXPECT_EQ(Jump("320,120 BROKEN.TXT"), 0);
  EXPECT_STREQ(player.missingName, "A:\\H\\NOPE.BMP");
  EXPECT_EQ(player.waitingForKey, 0);
}

TEST_F(HotspotTest, JumpsNestEightDeep) {
  // Each level's script jumps again through its own hotspot file.
  for (int i = 0; i < 10; ++i) {
    const std::string n = std::to_string(i);
    world.tree().Write("A/H/L" + n + ".TXT", "-h L" + n + ".SPT\r\n");
    world.tree().Write("A/H/L" + n + ".SPT", "320,120 L" + std::to_string(i + 1) + ".TXT\r\n");
  }
  EXPECT_EQ(Jump("320,120 L0.TXT"), 0);
  // Levels 0..7 opened; the jump that would open L8.TXT is refused, and its name is kept
  // by the levels around it, which all return 0.
  EXPECT_STREQ(player.missingName, "A:\\H\\L8.TXT");
  EXPECT_EQ(DosOpenStreamCount(), 1);
}

}  // namespace
