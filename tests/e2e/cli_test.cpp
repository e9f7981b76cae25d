// The flipshow program itself: its command line, its outputs and its exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "tests/support/run_binary.h"
#include "tests/support/temp_tree.h"

namespace {

// Runs the flipshow program with a different command line in each test and judges it from outside:
// by exit status, by what it prints, and by the screen dumps, logs and pictures it leaves in a
// temporary tree. The logs are the main evidence. They are split into lines here, and stripped of
// time and call number where only the order of calls matters. Runs that must agree are compared
// through their whole logs, times included.
std::vector<std::string> LogLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// "123 0x68 HostSwapSetting 2" -> "HostSwapSetting 2"
std::string WithoutTime(const std::string& line) { return line.substr(line.find(' ', line.find(' ') + 1) + 1); }

TEST(CliTest, EmptyRootPlaysToTheCloseAndWritesScreenAndLog) {
  TempTree out;
  out.MakeDir("root");
  const BinaryResult r = RunFlipshow({"--headless", "--root", out.Path("root"), "--until", "100", "--dump-screen",
                                      out.Path("screen.bin"), "--log", out.Path("log.txt")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(out.Read("screen.bin").size(), 61440u);
  const std::vector<std::string> lines = LogLines(out.Read("log.txt"));
  // Stops the test here on a short log: the loops below index lines directly, and lines.size() -
  // end.size() is unsigned, so fewer than four lines would wrap to a huge index.
  ASSERT_GT(lines.size(), 10u);
  const std::vector<std::string> start = {"HostSwapSetting 2", "HostGetInstance", "HostRegisterClass 256 \"FLIPSHOW\""};
  for (size_t i = 0; i < start.size(); ++i) EXPECT_EQ(WithoutTime(lines[i]), start[i]);
  const std::vector<std::string> end = {"HostUnregisterClass 256 \"FLIPSHOW\"", "HostReleaseInstance 256",
                                        "HostSwapSetting 0", "HostServiceB2 0"};
  for (size_t i = 0; i < end.size(); ++i) EXPECT_EQ(WithoutTime(lines[lines.size() - end.size() + i]), end[i]);
  EXPECT_EQ(lines.back().substr(0, 4), "100 ");  // the close came at 100 ms
}

TEST(CliTest, BadCommandLinesSayWhyInOneLineAndExitWith2) {
  TempTree out;
  const std::vector<std::vector<std::string>> bad = {
      {"--bogus"},
      {"--headless", "--root", out.Path("missing")},
      {"--headless", "--keys", "Enter,Jump"},
      {"--headless", "--until", "soon"},
      {"--headless", "--drive", "Q"},
      {"--headless", "--root"},
  };
  for (const auto& args : bad) {
    const BinaryResult r = RunFlipshow(args);
    EXPECT_EQ(r.status, 2) << args[0];
    // Exactly one newline means the message is a single finished line, with no usage text after
    // it.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("flipshow:"), std::string::npos) << r.err;
  }
}

TEST(CliTest, ValuesAfterAnEqualsSignOrFromAFilePlayAsTheSeparateForm) {
  TempTree out;
  out.MakeDir("root");
  // Ends in a newline that the command-line form lacks, so the equal logs below also show that it
  // does not change the keys.
  out.Write("keys.txt", std::string("wait:20,Enter,Shift+F2\n"));
  out.Write("log-name.txt", out.Path("log2.txt"));
  const BinaryResult separate = RunFlipshow({"--headless", "--root", out.Path("root"), "--keys", "wait:20,Enter,Shift+F2",
                                             "--until", "60", "--dump-screen", out.Path("screen1.bin"), "--log",
                                             out.Path("log1.txt")});
  ASSERT_EQ(separate.status, 0) << separate.err;
  // Mixes the forms on purpose: "=" with a plain value, "=" with an @ file, and an @ file as a
  // separate argument.
  const BinaryResult joined = RunFlipshow({"--headless", "--root=" + out.Path("root"), "--keys=@" + out.Path("keys.txt"),
                                           "--until=60", "--dump-screen=" + out.Path("screen2.bin"), "--log",
                                           "@" + out.Path("log-name.txt")});
  ASSERT_EQ(joined.status, 0) << joined.err;
  EXPECT_EQ(out.Read("screen1.bin").size(), 61440u);
  // Compared inside EXPECT_TRUE so that a failure does not print two binary screens.
  EXPECT_TRUE(out.Read("screen1.bin") == out.Read("screen2.bin"));
  const std::string log = out.Read("log1.txt");
  // Two runs that both ignored their keys would agree as well, so this looks for a message fetched
  // at 21 ms, just after the 20 ms wait. The leading newline keeps a time such as 121 from
  // matching.
  EXPECT_NE(log.find("\n21 0x02 HostGetMessage"), std::string::npos) << "the keys did not come";
  EXPECT_TRUE(log == out.Read("log2.txt"));

  const BinaryResult missing = RunFlipshow({"--headless", "--root", out.Path("root"), "--keys", "@" + out.Path("none.txt")});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(std::count(missing.err.begin(), missing.err.end(), '\n'), 1) << missing.err;
  EXPECT_NE(missing.err.find("cannot read " + out.Path("none.txt")), std::string::npos) << missing.err;
}

TEST(CliTest, ScreenshotAndFramesArePngFiles) {
  TempTree out;
  out.MakeDir("root");
  const BinaryResult r = RunFlipshow({"--headless", "--root", out.Path("root"), "--until", "50", "--screenshot",
                                      out.Path("shot.png"), "--frames", out.Path("frames")});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string png = out.Read("shot.png");
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // PNG numbers have their high byte first. The casts stop a signed char from spreading its sign
  // bit: 640 is 00 00 02 80, and 0x80 taken as -128 would spoil the sum 2 * 256 + 128.
  auto be32 = [&](size_t at) {
    return (static_cast<uint8_t>(png[at]) << 24) | (static_cast<uint8_t>(png[at + 1]) << 16) |
           (static_cast<uint8_t>(png[at + 2]) << 8) | static_cast<uint8_t>(png[at + 3]);
  };
  // Width and height follow the 8-byte signature and the first chunk's 4-byte length and 4-byte
  // type, hence offsets 16 and 20.
  EXPECT_EQ(be32(16), 640);
  EXPECT_EQ(be32(20), 240);
  int frames = 0;
  for (const auto& entry : std::filesystem::directory_iterator(out.Path("frames"))) {
    frames += entry.path().extension() == ".png";
  }
  EXPECT_GE(frames, 1);  // the first screen is always kept
}

TEST(CliTest, ACompactLogExpandsToTheFullLog) {
  // A show that waits for Enter: the step message circulates, one quiet cycle a millisecond.
  TempTree tree;
  tree.Write("root/A/S.TXT", "-c 1\r\n-k\r\n");
  tree.Write("root/D/DATA/FLIPSHOW/FLIPSHOW.TXT", "A:\\S.TXT\r\n");
  // One run writes both logs, so they describe the same calls and can be compared exactly. Enter
  // at 3000 ms splits the idle time into two stretches.
  const BinaryResult r = RunFlipshow({"--headless", "--root", tree.Path("root"), "--keys", "wait:3000,Enter",
                                      "--until", "6000", "--log", tree.Path("full.txt"), "--log-compact",
                                      tree.Path("compact.txt")});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> full = LogLines(tree.Read("full.txt"));
  const std::vector<std::string> compact = LogLines(tree.Read("compact.txt"));
  // About 30000 lines are expected; the lower bound leaves room for milliseconds with fewer calls.
  ASSERT_GT(full.size(), 20000u);  // five calls a millisecond for six seconds
  EXPECT_LT(compact.size(), 200u);
  // Each "repeat" line stands for the K lines above it played N more times, 1 ms apart.
  std::vector<std::string> expanded;
  int repeats = 0;
  for (const std::string& line : compact) {
    unsigned at = 0, count = 0, times = 0, until = 0;
    // Only a repeat line fills all four numbers. An ordinary call line stops matching after its
    // time, gives 1, and is kept as it stands.
    if (std::sscanf(line.c_str(), "%u ... the %u calls above repeat %u more times, 1 ms apart, until %u", &at, &count,
                    &times, &until) == 4) {
      ++repeats;
      ASSERT_LE(count, expanded.size());
      // A copy, because the appends below move the end of the vector and may reallocate it.
      const std::vector<std::string> cycle(expanded.end() - count, expanded.end());
      for (unsigned k = 1; k <= times; ++k) {
        for (const std::string& call : cycle) {
          // stoul stops at the space after the time. Each round shifts the original lines by k,
          // not the previous round's: a call at 7 ms comes back at 8, 9 and 10 for k = 1 to 3.
          const unsigned time = static_cast<unsigned>(std::stoul(call)) + k;
          expanded.push_back(std::to_string(time) + call.substr(call.find(' ')));
        }
      }
      continue;
    }
    expanded.push_back(line);
  }
  EXPECT_EQ(repeats, 2);  // before the Enter and after it
  EXPECT_EQ(expanded, full);
}

TEST(CliTest, HelpAndVersion) {
  const BinaryResult help = RunFlipshow({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* option : {"--root", "--drive", "--program", "--headless", "--keys", "--until", "--battery",
                             "--heap-limit", "--dump-screen", "--screenshot", "--frames", "--log", "--scale",
                             "--fullscreen", "--palette", "--mute", "SCRIPT.TXT"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  const BinaryResult version = RunFlipshow({"--version"});
  EXPECT_EQ(version.status, 0);
  // rfind from position 0 can match only at the very start, which makes this a prefix test.
  EXPECT_EQ(version.out.rfind("flipshow ", 0), 0u);
}

}  // namespace
