// The files a run writes under the names it is given: a symbolic link at the name is replaced,
// never written through, and a temporary file of an interrupted or killed run does not stay.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/temp_folder.h"
#include "tests/e2e/headless_show.h"
#include "tests/support/process.h"
#include "tests/support/run_binary.h"
#include "tests/support/temp_tree.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr int kHeight = 240;

// The names in a folder that start with a dot: the temporary files of outputs in progress.
std::vector<std::string> Temporaries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name[0] == '.') names.push_back(name);
  }
  return names;
}

// Starts `args`, waits until a temporary file is there (and `settle` longer, for one that
// stays while the run goes on) and stops the process with it still there (SIGSTOP: nothing
// moves until the signal to test comes). The process id, or -1.
pid_t StartAndCatchWriting(const std::vector<std::string>& args, const std::string& folder, const std::string& log,
                           milliseconds settle = milliseconds(0)) {
  const pid_t pid = Spawn(args, {}, log);
  if (pid <= 0) return -1;
  const auto until = steady_clock::now() + milliseconds(20000);
  while (steady_clock::now() < until) {
    if (!Temporaries(folder).empty()) {
      std::this_thread::sleep_for(settle);
      kill(pid, SIGSTOP);
      if (!Temporaries(folder).empty()) return pid;
      kill(pid, SIGCONT);
    }
    std::this_thread::sleep_for(milliseconds(1));
  }
  Stop(pid);
  return -1;
}

// No temporary file in `folder` within a few seconds (a watcher may take a moment).
bool NoTemporariesSoon(const std::string& folder) {
  const auto until = steady_clock::now() + milliseconds(5000);
  while (!Temporaries(folder).empty() && steady_clock::now() < until) std::this_thread::sleep_for(milliseconds(20));
  return Temporaries(folder).empty();
}

TEST(NamedOutputTest, ALinkAtAnOutputsNameIsReplacedAndWhatItPointsAtIsLeftAlone) {
  HeadlessShow show;
  show.Script("SHOW.TXT", "-c 3\r\n-k\r\n");
  const TempTree& out = show.out;
  const struct {
    const char* option;
    const char* name;
  } kOutputs[] = {{"--screenshot", "shot.png"}, {"--dump-screen", "screen.bin"}, {"--log", "log.txt"},
                  {"--log-compact", "compact.txt"}};
  std::vector<std::string> args = {"--headless"};
  for (const auto& o : kOutputs) {
    const std::string target = std::string("kept-") + o.name;
    out.Write(target, "the user's own file");
    fs::create_symlink(out.Path(target), out.Path(o.name));
    args.push_back(o.option);
    args.push_back(out.Path(o.name));
  }
  const BinaryResult r = show.Run(args);
  ASSERT_EQ(r.status, 0) << r.err;
  for (const auto& o : kOutputs) {
    EXPECT_EQ(out.Read(std::string("kept-") + o.name), "the user's own file") << o.option << " wrote through the link";
    EXPECT_FALSE(fs::is_symlink(out.Path(o.name))) << o.option;
    EXPECT_GT(fs::file_size(out.Path(o.name)), 0u) << o.option;
  }
  EXPECT_EQ(out.Read("screen.bin").size(), 61440u);
  EXPECT_EQ(out.Read("shot.png").substr(1, 3), "PNG");
  EXPECT_NE(out.Read("log.txt").find("HostGetMessage"), std::string::npos);
  EXPECT_TRUE(Temporaries(out.root()).empty());
  // A device is no file to replace: it is written as it is.
  EXPECT_EQ(show.Run({"--headless", "--dump-screen", "/dev/null", "--log", "/dev/null"}).status, 0);
}

TEST(NamedOutputTest, AScreenOutputThatCannotBeWrittenSaysWhyInOneLineAndFails) {
  HeadlessShow show;
  show.Script("SHOW.TXT", "-c 3\r\n");
  const std::string shot = show.out.Path("no/such/shot.png");
  const std::string screen = show.out.Path("no/such/screen.bin");
  const BinaryResult r = show.Run({"--headless", "--screenshot", shot, "--dump-screen", screen});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "flipshow: --dump-screen: cannot write " + screen + ": No such file or directory\n"
                   "flipshow: --screenshot: cannot write " + shot + ": No such file or directory\n");
  EXPECT_TRUE(Temporaries(show.out.root()).empty());
}

TEST(NamedOutputTest, AnInterruptedOrKilledRecordingLeavesNoTemporaryFile) {
  HeadlessShow show;
  show.Picture("W.MGB", Pattern(1280, kHeight));
  // Scrolls to and fro for an hour of virtual time: many seconds of real work.
  show.Script("SHOW.TXT", "W.MGB\r\n-x:4,160 1\r\n-x:-4,160 1\r\n-x:4,160 1\r\n-x:-4,160 1\r\n");
  const std::string gif = show.out.Path("show.gif");
  const std::vector<std::string> args = {FLIPSHOW_BINARY, "--root", show.tree.Path("drives"), "--record", gif,
                                         "--until", "3600000", "--scale", "3"};
  for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
    const pid_t pid = StartAndCatchWriting(args, show.out.root(), show.tree.Path("record.log"), milliseconds(100));
    ASSERT_GT(pid, 0) << "the recording's temporary file never appeared (signal " << sig << ")";
    kill(pid, sig);
    kill(pid, SIGCONT);
    const int status = WaitFor(pid, milliseconds(10000));
    if (status < 0) Stop(pid);
    EXPECT_EQ(status, 128 + sig) << "signal " << sig;
    EXPECT_TRUE(NoTemporariesSoon(show.out.root())) << "signal " << sig << " left " << Temporaries(show.out.root())[0];
    EXPECT_FALSE(fs::exists(gif)) << "signal " << sig;
  }
}

TEST(NamedOutputTest, ConvertKilledWhileItWritesLeavesNoTemporaryFile) {
  if (!FLIPSHOW_CONVERT_BUILT) GTEST_SKIP() << "built without the converter (-DFLIPSHOW_CONVERT=OFF)";
  TempTree tree;
  // Pictures big enough that writing each takes a while, converted in one batch.
  HeadlessShow pictures;
  std::vector<std::string> args = {FLIPSHOW_BINARY, "convert"};
  for (int i = 0; i < 40; ++i) {
    const std::string name = "P" + std::to_string(i) + ".MGB";
    pictures.Picture(name, Pattern(2560, 2400));
    args.push_back(pictures.tree.Path("drives/A/" + name));
  }
  tree.MakeDir("out");
  args.push_back(tree.Path("out"));
  args.push_back("--to");
  args.push_back("bmp");
  for (const int sig : {SIGTERM, SIGKILL}) {
    for (const auto& entry : fs::directory_iterator(tree.Path("out"))) fs::remove(entry.path());
    const pid_t pid = StartAndCatchWriting(args, tree.Path("out"), tree.Path("convert.log"));
    ASSERT_GT(pid, 0) << "no temporary file of convert appeared: " << tree.Read("convert.log");
    kill(pid, sig);
    kill(pid, SIGCONT);
    const int status = WaitFor(pid, milliseconds(10000));
    if (status < 0) Stop(pid);
    EXPECT_EQ(status, 128 + sig) << "signal " << sig;
    EXPECT_TRUE(NoTemporariesSoon(tree.Path("out"))) << "signal " << sig << " left " << Temporaries(tree.Path("out"))[0];
  }
}

// The watcher removes what it was given once the program's end of the stream closes, except a
// path taken back (a temporary name another file already had).
TEST(NamedOutputTest, TheWatcherRemovesWhatItWasGivenButNotWhatWasTakenBack) {
  TempTree tree;
  tree.Write("kept", "another program's file");
  tree.Write("gone", "a temporary file");
  tree.MakeDir("folder");
  tree.Write("folder/inner", "x");
  {
    EndWatcher watcher;
    ASSERT_TRUE(watcher.Start());
    ASSERT_TRUE(watcher.Add(tree.Path("kept")));
    ASSERT_TRUE(watcher.Add(tree.Path("gone")));
    ASSERT_TRUE(watcher.Add(tree.Path("folder")));
    ASSERT_TRUE(watcher.Drop(tree.Path("kept")));
  }
  const auto until = steady_clock::now() + milliseconds(10000);
  while ((fs::exists(tree.Path("gone")) || fs::exists(tree.Path("folder"))) && steady_clock::now() < until) {
    std::this_thread::sleep_for(milliseconds(10));
  }
  EXPECT_FALSE(fs::exists(tree.Path("gone")));
  EXPECT_FALSE(fs::exists(tree.Path("folder")));
  EXPECT_TRUE(fs::exists(tree.Path("kept")));
}

}  // namespace
