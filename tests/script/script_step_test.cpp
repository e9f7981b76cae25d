// One step of a script: picture lines, their placement options and scroll area, the end of
// the script, long lines, and the text routines they use.
#include <gtest/gtest.h>

#include "app/player_state.h"
#include "picture/frame_store.h"
#include "platform/host/messages.h"
#include "platform/host/screen.h"
#include "script/script_step.h"
#include "script/text_routines.h"
#include "tests/support/player_world.h"
#include "tests/support/show_builder.h"

namespace {

class ScriptStepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.tree().Write("A/SHOW/P1000.MGB", PatternMgb(1000, 600));
    world.tree().Write("A/SHOW/P2000.MGB", PatternMgb(2000, 200));
    world.tree().Write("A/SHOW/PIC.BMP", PatternBmp(641, 300));
    OpenPlayerWindow();
  }
  // Writes a one-script show and opens it as the current script.
  void Script(const std::string& text) {
    world.tree().Write("A/SHOW/S.TXT", text);
    if (player.scriptFile != nullptr) DosClose(player.scriptFile);
    OpenScript("A:\\SHOW\\S.TXT");
  }
  int16_t Step() { return RunScriptStep(player.scriptFile); }
  int Beeps() { return world.CountCalls(kHostBeep); }

  PlayerWorld world;
};

TEST(TextRoutines, BlanksTokensAndJoinedPaths) {
  EXPECT_EQ(SkipBlanks(" \t x"), 3);
  EXPECT_EQ(SkipBlanks("x"), 0);
  EXPECT_EQ(TokenLength("abc def"), 3);
  EXPECT_EQ(TokenLength("abc\tdef"), 3);
  EXPECT_EQ(TokenLength("abc"), 3);
  EXPECT_EQ(TokenLength(" abc"), 0);

  PlayerWorld world;
  CopyText(player.scriptPath, "A:\\SHOW\\S.TXT", kPathSize);
  player.scriptDirLen = 7;
  struct Case {
    const char* name;
    const char* joined;
    int16_t result;
  } cases[] = {
      {"PIC.BMP", "A:\\SHOW\\PIC.BMP", 0},
      {"SUB\\PIC.BMP", "A:\\SHOW\\SUB\\PIC.BMP", 0},
      {"C:PIC.BMP", "C:PIC.BMP", 0},
      {"\\ROOT\\PIC.BMP", "\\ROOT\\PIC.BMP", 0},
      {"", "A:\\SHOW\\", 0},
  };
  char out[kPathSize];
  for (const Case& c : cases) {
    EXPECT_EQ(JoinScriptDir(out, c.name), c.result) << c.name;
    EXPECT_STREQ(out, c.joined);
  }
  const std::string fits(81 - 8, 'N');
  EXPECT_EQ(JoinScriptDir(out, fits.c_str()), 0);
  EXPECT_EQ(std::string(out).size(), 81u);
  const std::string tooLong(81 - 7, 'N');
  EXPECT_EQ(JoinScriptDir(out, tooLong.c_str()), -1);  // refused, never written past the field
  EXPECT_EQ(std::string(out).size(), 81u);
  player.scriptDirLen = -1;  // a script named without a folder: names stand alone
  EXPECT_EQ(JoinScriptDir(out, "PIC.BMP"), 0);
  EXPECT_STREQ(out, "PIC.BMP");
}

TEST_F(ScriptStepTest, PlacementOptions) {
  struct Case {
    const char* line;
    int16_t viewX, viewY, viewWidth, viewHeight, minX, maxX, minY, maxY, wrapMode;
  } cases[] = {
      {"P1000.MGB", 0, 0, 1000, 600, 0, 1000, 0, 600, 0},
      {"P1000.MGB xc yc", 180, 180, 1000, 600, 0, 1000, 0, 600, 0},
      {"P1000.MGB x:-6 y=50", -4, 50, 1000, 600, 0, 1000, 0, 600, 1},
      {"P1000.MGB x100", 0, 0, 1000, 600, 0, 1000, 0, 600, 0},  // the number starts at "00"
      {"P1000.MGB x 100 y\t7", 100, 7, 1000, 600, 0, 1000, 0, 600, 0},
      {"P1000.MGB X:7 Y:-3", 4, -3, 1000, 600, 0, 1000, 0, 600, 3},
      {"P1000.MGB x: yc:", 0, 180, 1000, 600, 0, 1000, 0, 600, 3},  // no number, wrap all the same
      {"P1000.MGB x", 0, 0, 1000, 600, 0, 1000, 0, 600, 0},
      {"P1000.MGB h:501 v:301", 0, 0, 500, 301, 250, 750, 150, 450, 3},
      {"P1000.MGB hc vc", 180, 180, 1000, 600, 0, 1000, 0, 600, 0},
      {"P1000.MGB hc:", 180, 0, 1000, 600, 0, 1000, 0, 600, 1},
      {"P1000.MGB zz x9 x=9 q:5", 8, 0, 1000, 600, 0, 1000, 0, 600, 0},  // x9: no number after "9"
      {"P2000.MGB xc h:1000", 680, 0, 1000, 200, 500, 1500, 0, 200, 1},
      {"P2000.MGB h:1000 xc", 180, 0, 1000, 200, 500, 1500, 0, 200, 1},
      {"P2000.MGB h:3000 v:-2 x:-30000", -30000, 0, 3000, -2, -500, 2500, 101, 99, 3},
      {"PIC.BMP", 0, 0, 641, 300, 0, 640, 0, 300, 0},  // an odd width: 320 - 320 .. 320 + 320
  };
  for (const Case& c : cases) {
    Script(std::string(c.line) + "\r\n");
    player.wrapMode = 3;
    ASSERT_EQ(Step(), 0) << c.line;
    EXPECT_EQ(player.viewX, c.viewX) << c.line;
    EXPECT_EQ(player.viewY, c.viewY) << c.line;
    EXPECT_EQ(player.viewWidth, c.viewWidth) << c.line;
    EXPECT_EQ(player.viewHeight, c.viewHeight) << c.line;
    EXPECT_EQ(player.minX, c.minX) << c.line;
    EXPECT_EQ(player.maxX, c.maxX) << c.line;
    EXPECT_EQ(player.minY, c.minY) << c.line;
    EXPECT_EQ(player.maxY, c.maxY) << c.line;
    EXPECT_EQ(player.wrapMode, c.wrapMode) << c.line;
    EXPECT_STREQ(player.missingName, "") << c.line;
  }
}

TEST_F(ScriptStepTest, APictureLineShowsItsView) {
  Script("P1000.MGB x:200 y:100\r\n");
  ASSERT_EQ(Step(), 0);
  for (int line : {0, 120, 239}) {
    for (int b : {0, 80, 159}) {
      ASSERT_EQ(screenMemory[line * 256 + b], PatternByte(200 + 4 * b, 100 + line)) << line << "," << b;
    }
  }
}

TEST_F(ScriptStepTest, MissingAndBrokenPictures) {
  world.tree().Write("A/SHOW/CUT.MGB", std::string("\x00\x00\x00", 3));
  world.tree().Write("A/SHOW/BAD.BMP", "not a picture");
  struct Case {
    const char* line;
    int16_t loadStatus;
    int32_t loadError;
    const char* missing;
  } cases[] = {
      {"NONE.BMP xc", 0, 0, "A:\\SHOW\\NONE.BMP"},
      {"CUT.MGB", 2, 3, "A:\\SHOW\\CUT.MGB"},
      {"BAD.BMP", 2, 0, "A:\\SHOW\\BAD.BMP"},
      {"  ", 0, 0, "A:\\SHOW\\"},  // blanks only: an empty name
      {"A:\\ELSEWHERE\\P.BMP", 0, 0, "A:\\ELSEWHERE\\P.BMP"},
  };
  Script("P1000.MGB h:500\r\n");
  ASSERT_EQ(Step(), 0);
  for (const Case& c : cases) {
    Script(std::string(c.line) + "\r\n");
    HostClearCallLog();
    EXPECT_EQ(Step(), -3) << c.line;
    EXPECT_EQ(player.loadStatus, c.loadStatus) << c.line;
    EXPECT_EQ(player.loadError, c.loadError) << c.line;
    EXPECT_STREQ(player.missingName, c.missing) << c.line;
    EXPECT_EQ(Beeps(), 2) << c.line;
    EXPECT_EQ(HostPostedMessages().back(), kPaintMessage) << c.line;  // a repaint shows the title screen
    EXPECT_EQ(player.viewWidth, 0) << c.line;                // the view was reset ...
    EXPECT_EQ(player.minX, 250) << c.line;                   // ... the scroll area kept
  }
  // A step after a failure starts with the status cleared, but out of memory stays.
  Script("\r\n");
  player.loadStatus = 2;
  player.loadError = 9;
  EXPECT_EQ(Step(), 0);
  EXPECT_EQ(player.loadStatus, 0);
  EXPECT_EQ(player.loadError, 0);
  player.loadStatus = 1;
  EXPECT_EQ(Step(), 0);
  EXPECT_EQ(player.loadStatus, 1);
}

TEST_F(ScriptStepTest, EndOfScriptRewindsAndStopsTheTimer) {
  Script("P1000.MGB x:4\r\n\r\n\n\r\nP2000.MGB");  // blank lines, and no final line end
  const int16_t results[] = {0, 0, 0, 0, 0};
  for (int16_t expected : results) EXPECT_EQ(Step(), expected);
  EXPECT_EQ(player.viewWidth, 2000);
  player.stepTimer = 1;
  HostSetTimer(player.mainWindow, 1, 100);
  EXPECT_EQ(Step(), 0);  // the end: rewound
  EXPECT_EQ(player.stepTimer, 0);
  EXPECT_FALSE(HostTimerRunning(1));
  EXPECT_EQ(Step(), 0);
  EXPECT_EQ(player.viewWidth, 1000);  // the first line again
  EXPECT_EQ(player.viewX, 4);

  Script("");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Step(), 0);
  EXPECT_EQ(RunScriptStep(nullptr), -1);
}

TEST_F(ScriptStepTest, LongLinesRunInPiecesOf511) {
  // 511 characters of a dash command, then the rest of the line as a line of its own.
  std::string line = "-k" + std::string(509, ' ') + "P2000.MGB h:100";
  Script(line + "\r\nP1000.MGB\r\n");
  EXPECT_EQ(Step(), 0);
  EXPECT_EQ(player.waitingForKey, 1);
  EXPECT_EQ(Step(), 0);  // the rest: a picture line
  EXPECT_EQ(player.viewWidth, 100);
  EXPECT_EQ(Step(), 0);
  EXPECT_EQ(player.viewWidth, 1000);
}

}  // namespace
