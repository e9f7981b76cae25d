// The automatic Enter and where a headless run ends: --auto-enter, --until loop and --until idle,
// seen in the host call log and the frames of the real program's runs.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/e2e/headless_show.h"
#include "tests/support/png_reader.h"

namespace {

constexpr int kWidth = 640, kHeight = 240;

// The last frame shown before virtual time `end`.
const FrameFile* LastBefore(const std::vector<FrameFile>& frames, uint32_t end) {
  const auto last = std::find_if(frames.rbegin(), frames.rend(), [&](const FrameFile& f) { return f.time < end; });
  return last == frames.rend() ? nullptr : &*last;
}

// A show of two pages of one gray each (1 and 2), each waiting for Enter.
void TwoPages(const HeadlessShow& show) {
  show.Picture("P1.MGB", Plain(kWidth, kHeight, 1));
  show.Picture("P2.MGB", Plain(kWidth, kHeight, 2));
  show.Script("SHOW.TXT", "P1.MGB\r\n-k\r\nP2.MGB\r\n-k\r\n");
}

bool ShowsLevel(const FrameFile& frame, uint8_t level) {
  std::vector<uint8_t> levels;
  return ReadScreenPng(frame.path, &levels) && levels == std::vector<uint8_t>(kWidth * kHeight, level);
}

TEST(RunEndingTest, TheAutomaticEnterIsAKeyAtTheWaitsStartPlusItsTime) {
  HeadlessShow show;
  TwoPages(show);
  const BinaryResult automatic = show.Run({"--headless", "--auto-enter", "700", "--until", "3000", "--log",
                                           show.out.Path("auto.txt"), "--frames", show.out.Path("frames")});
  ASSERT_EQ(automatic.status, 0) << automatic.err;
  // The keys the player handled (it asks for Shift with each).
  std::vector<uint32_t> keys;
  for (const std::string& line : Lines(show.out.Read("auto.txt"))) {
    if (line.find("HostKeyState 16") != std::string::npos) keys.push_back(LineTime(line));
  }
  ASSERT_EQ(keys.size(), 4u);  // P1's wait, P2's, P1's and P2's again
  // The first wait begins at the step after P1's: its frame is the last before the first key.
  const std::vector<FrameFile> frames = ListFrames(show.out.Path("frames"));
  const FrameFile* p1 = LastBefore(frames, keys[0]);
  ASSERT_NE(p1, nullptr);
  EXPECT_EQ(keys[0], p1->time + 1 + 700);
  // The same keys scripted make the same run, call for call.
  std::string scripted;
  for (size_t i = 0; i < keys.size(); ++i) {
    scripted += "wait:" + std::to_string(keys[i] - (i == 0 ? 0 : keys[i - 1])) + ",Enter,";
  }
  const BinaryResult byKeys =
      show.Run({"--headless", "--keys", scripted, "--until", "3000", "--log", show.out.Path("keys.txt")});
  ASSERT_EQ(byKeys.status, 0) << byKeys.err;
  EXPECT_TRUE(show.out.Read("auto.txt") == show.out.Read("keys.txt"));
}

TEST(RunEndingTest, UntilIdleEndsASecondAfterTheLastWaitWithNoKeyLeft) {
  HeadlessShow show;
  TwoPages(show);
  const BinaryResult r = show.Run({"--headless", "--keys", "wait:500,Enter", "--until", "idle", "--log-compact",
                                   show.out.Path("log.txt"), "--frames", show.out.Path("frames")});
  ASSERT_EQ(r.status, 0) << r.err;
  const uint32_t end = LineTime(Lines(show.out.Read("log.txt")).back());
  const std::vector<FrameFile> frames = ListFrames(show.out.Path("frames"));
  ASSERT_FALSE(frames.empty());
  EXPECT_TRUE(ShowsLevel(frames.back(), 2));
  EXPECT_EQ(end, frames.back().time + 1 + 1000);  // P2's wait began at the step after it
}

TEST(RunEndingTest, UntilLoopWaitsForTheScriptChosenLast) {
  HeadlessShow show;
  show.List({"A:\\ONE.TXT", "A:\\TWO.TXT"});
  show.Picture("P1.MGB", Plain(kWidth, kHeight, 1));
  show.Picture("P2.MGB", Plain(kWidth, kHeight, 2));
  show.Picture("P3.MGB", Plain(kWidth, kHeight, 3));
  show.Script("ONE.TXT", "P1.MGB\r\n-k\r\n");
  show.Script("TWO.TXT", "P2.MGB\r\n-5\r\nP3.MGB\r\n-5\r\n");
  // F2 comes while ONE waits at its end: reading TWO from its top is no end of ONE.
  const BinaryResult r = show.Run({"--headless", "--keys", "wait:300,F2", "--until", "loop", "--log-compact",
                                   show.out.Path("log.txt"), "--frames", show.out.Path("frames")});
  ASSERT_EQ(r.status, 0) << r.err;
  const uint32_t end = LineTime(Lines(show.out.Read("log.txt")).back());
  const std::vector<FrameFile> frames = ListFrames(show.out.Path("frames"));
  ASSERT_GE(frames.size(), 3u);
  EXPECT_TRUE(ShowsLevel(frames[frames.size() - 3], 1));
  EXPECT_TRUE(ShowsLevel(frames[frames.size() - 2], 2));
  EXPECT_TRUE(ShowsLevel(frames.back(), 3));
  // TWO's second pause ends, and the next step finds the end of the script and starts again.
  EXPECT_EQ(end, frames.back().time + 1 + 500 + 1);
}

TEST(RunEndingTest, AShowThatCanDoNothingMoreEndsASecondLater) {
  const struct {
    const char* what;
    const char* script;     // nullptr: the list names a script that is not there
    const char* keys;
    const char* autoEnter;  // "" for none: it never comes while paused or busy
  } kCases[] = {
      {"waits for Enter with no key left", "-c 2\r\n-k\r\n", "", ""},
      {"an empty script", "", "", "500"},
      {"no script", nullptr, "", "500"},
      {"paused for the host during a pause", "-c 2\r\n-50\r\n-c 3\r\n", "wait:200,Alt", ""},
      {"paused for the host during a wait", "-c 2\r\n-k\r\n", "wait:10,Alt", "500"},
      {"the host's own screen during a wait", "-c 2\r\n-k\r\n", "wait:10,Home", "500"},
  };
  for (const auto& c : kCases) {
    for (const char* until : {"idle", "loop"}) {
      HeadlessShow show;
      if (c.script != nullptr) show.Script("SHOW.TXT", c.script);
      std::vector<std::string> args = {"--headless", "--keys", c.keys, "--until", until, "--log-compact",
                                       show.out.Path("log.txt"), "--frames", show.out.Path("frames")};
      if (c.autoEnter[0] != '\0') args.insert(args.end(), {"--auto-enter", c.autoEnter});
      const BinaryResult r = show.Run(args);
      ASSERT_EQ(r.status, 0) << c.what << ": " << r.err;
      const std::vector<std::string> log = Lines(show.out.Read("log.txt"));
      ASSERT_FALSE(log.empty());
      const uint32_t end = LineTime(log.back());
      // The last screen before the close (the host's own screen gives the player's back at the
      // close) is the one nothing more changed, and it stayed a second.
      const std::vector<FrameFile> frames = ListFrames(show.out.Path("frames"));
      const FrameFile* last = LastBefore(frames, end);
      ASSERT_NE(last, nullptr) << c.what;
      EXPECT_NEAR(static_cast<double>(end) - last->time, 1000, 10) << c.what << ", until " << until;
    }
  }
}

TEST(RunEndingTest, BadValuesSayWhyInOneLine) {
  const struct {
    std::vector<std::string> args;
    std::string error;
  } kCases[] = {
      {{"--headless", "--until", "soon"}, "--until takes milliseconds, loop or idle, not soon"},
      {{"--headless", "--auto-enter", "-1"}, "--auto-enter takes milliseconds from 0 to 100000000, not -1"},
      {{"--auto-enter", "10"}, "--auto-enter is for headless runs only: add --headless"},
  };
  for (const auto& c : kCases) ExpectRefused(c.args, c.error);
}

}  // namespace
