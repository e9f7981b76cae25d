// Waiting that costs nothing: a run that skips its quiet stretches shows, logs and writes
// exactly what the run played millisecond by millisecond shows, logs and writes.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/player_state.h"
#include "backends/player_probe.h"
#include "platform/host/runtime.h"
#include "platform/host/screen.h"
#include "tests/support/library_icons.h"
#include "tests/support/player_world.h"
#include "tests/support/show_builder.h"
#include "tests/support/temp_tree.h"

namespace {

struct RunResult {
  int16_t exit = 0;
  std::vector<HostCallRecord> log;
  std::vector<std::pair<std::string, std::vector<uint8_t>>> frames;  // name, bytes
  std::vector<uint8_t> screen;
  std::string state;
  uint64_t skipped = 0;
};

bool operator==(const HostCallRecord& a, const HostCallRecord& b) {
  return a.time == b.time && a.number == b.number && a.args == b.args && a.texts == b.texts;
}

class IdleSkipTest : public ::testing::Test {
 protected:
  RunResult Play(bool skip, const std::string& keys, int64_t until) {
    PlayerWorld world;
    world.tree().Write("D/DATA/FLIPSHOW/FLIPSHOW.TXT", "A:\\SHOW\\S.TXT\r\n");
    if (firstRun_) {
      world.tree().MakeDir("D/登録ｿﾌﾄ");  // no state file yet: the title splash shows first
    } else {
      world.tree().Write("D/登録ｿﾌﾄ/FLIPSHOW.TMP", "10\r\n0\r\n");
    }
    world.tree().Write("A/SHOW/S.TXT", script_);
    world.tree().Write("A/SHOW/WIDE.MGB", PatternMgb(2000, 400, true));
    world.tree().Write("A/SHOW/PHOTO.BMP", PatternBmp(640, 240));
    world.tree().Write("A/SHOW/LOGO.BMP", PatternBmp(120, 60));
    const std::string dll = BuiltUnishellLibrary();
    if (!dll.empty()) world.tree().Write("I/UNISHELL.DLL", ReadHostFile(dll));
    world.UseKeys(keys, until, 2);
    TempTree frames;
    world.backend().WriteFramesTo(frames.root());
    UseIdleSkip(skip);
    RunResult r;
    r.exit = world.Run();
    r.log = HostCallLog();
    r.skipped = HostSkippedCycles();
    r.screen.assign(screenMemory, screenMemory + kScreenBytes);
    r.state = world.tree().Read("D/登録ｿﾌﾄ/FLIPSHOW.TMP");
    EXPECT_TRUE(world.backend().FinishFrames());
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(frames.root())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) r.frames.emplace_back(name, ReadHostFile(frames.Path(name)));
    return r;
  }
  void ExpectSame(const RunResult& stepped, const RunResult& skipped) {
    EXPECT_EQ(skipped.exit, stepped.exit);
    EXPECT_EQ(skipped.state, stepped.state);
    EXPECT_EQ(skipped.screen, stepped.screen);
    ASSERT_EQ(skipped.frames.size(), stepped.frames.size());
    for (size_t i = 0; i < stepped.frames.size(); ++i) {
      EXPECT_EQ(skipped.frames[i].first, stepped.frames[i].first);
      EXPECT_TRUE(skipped.frames[i].second == stepped.frames[i].second) << stepped.frames[i].first;
    }
    ASSERT_EQ(skipped.log.size(), stepped.log.size());
    for (size_t i = 0; i < stepped.log.size(); ++i) {
      ASSERT_TRUE(skipped.log[i] == stepped.log[i]) << i << ": " << HostFormatCall(skipped.log[i]) << " where "
                                                    << HostFormatCall(stepped.log[i]);
    }
  }
  std::string script_;
  bool firstRun_ = false;
};

// Keys come 1 ms apart, each taken ahead of the step message that waits its millisecond: a run
// of them is a run of 1 ms cycles with the same calls, but every one of them took a key, and
// the show must go on after them as after any other number of Enters.
TEST_F(IdleSkipTest, KeysOneMillisecondApartAreNeverTakenForAQuietStretch) {
  script_ = "PHOTO.BMP\r\n-k\r\nLOGO.BMP\r\n-k\r\n";
  firstRun_ = true;
  std::vector<std::vector<uint8_t>> oneEnter;  // the frames' bytes after one Enter
  for (const int enters : {1, 2, 3, 4, 6, 9}) {
    std::string keys = "Enter";
    for (int i = 1; i < enters; ++i) keys += ",Enter";
    const RunResult stepped = Play(false, keys, 3000);
    const RunResult skipped = Play(true, keys, 3000);
    SCOPED_TRACE(std::to_string(enters) + " Enters");
    // The splash and the picture, whatever the number of Enters.
    ASSERT_EQ(skipped.frames.size(), 2u);
    if (oneEnter.empty()) {
      for (const auto& frame : skipped.frames) oneEnter.push_back(frame.second);
    }
    for (size_t i = 0; i < oneEnter.size(); ++i) EXPECT_TRUE(skipped.frames[i].second == oneEnter[i]) << i;
    int keyDowns = 0;
    for (const HostCallRecord& call : skipped.log) {
      if (call.number == kHostDispatchMessage && call.args.size() == 2 && call.args[0] == 256) ++keyDowns;
    }
    EXPECT_EQ(keyDowns, enters);
    EXPECT_GT(skipped.skipped, 2000u);  // the wait after the keys is still skipped
    ExpectSame(stepped, skipped);
  }
}

TEST_F(IdleSkipTest, WaitsPausesScrollingAndTheBatteryIndicatorPlayAsEveryMillisecond) {
  if (BuiltUnishellLibrary().empty()) GTEST_SKIP() << "UNISHELL.DLL was not built";
  // The battery indicator is drawn at every step; Enter during a wait puts a second step
  // message in flight; Escape shows the host's screen (the player is busy meanwhile) and Alt
  // hands the screen over (paused).
  script_ = "-a\r\n-c 1\r\n-k\r\nWIDE.MGB\r\n-x 8,5 2\r\n-5\r\n-k\r\n-c 2\r\n-k\r\n-b 440,4\r\n-k\r\n";
  const std::string keys =
      "wait:3000,Enter,wait:4000,Enter,wait:2500,Escape,wait:2000,Enter,wait:1000,Alt,wait:1500,Alt,"
      "wait:700,Enter,wait:50,Right*3,wait:3000,Enter";
  const RunResult stepped = Play(false, keys, 25000);
  const RunResult skipped = Play(true, keys, 25000);
  EXPECT_EQ(stepped.skipped, 0u);
  EXPECT_GT(skipped.skipped, 20000u);  // nearly all of the 25 s were waits
  ExpectSame(stepped, skipped);
}

TEST_F(IdleSkipTest, AShowThatNeverWaitsIsPlayedStepByStep) {
  // Picture and fill lines in a loop change the stream position every step: nothing is quiet.
  script_ = "-c 1\r\nWIDE.MGB\r\n";
  const RunResult stepped = Play(false, "", 300);
  const RunResult skipped = Play(true, "", 300);
  EXPECT_EQ(skipped.skipped, 0u);
  ExpectSame(stepped, skipped);
}

TEST_F(IdleSkipTest, ArmedFailuresByCountTurnTheSkipOff) {
  script_ = "-c 1\r\n-k\r\n";
  PlayerWorld world;
  world.tree().Write("D/DATA/FLIPSHOW/FLIPSHOW.TXT", "A:\\S.TXT\r\n");
  world.tree().Write("A/S.TXT", script_);
  world.UseKeys("", 5000);
  UseIdleSkip(true);
  HostFailCall(kHostPostMessage, 4000);
  world.Run();
  EXPECT_EQ(HostSkippedCycles(), 0u);
}

}  // namespace
