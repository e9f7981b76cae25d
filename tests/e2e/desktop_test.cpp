// The desktop player in a real window on a virtual X display, against the headless player fed
// the same keys; how a window run finds its module and its display; the libraries a headless
// run maps; the command line's desktop rules; a script played straight from a folder.
#if FLIPSHOW_DESKTOP
#include <SDL.h>
#endif
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "media/png_writer.h"
#if FLIPSHOW_DESKTOP
#include "backends/desktop/desktop_loader.h"
#include "program/run.h"
#include "backends/desktop/sdl_backend.h"
#endif
#include "platform/host/messages.h"
#include "tests/support/png_reader.h"
#include "tests/support/process.h"
#include "tests/support/run_binary.h"
#include "tests/support/temp_tree.h"
#include "generators/picture_writer.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

// A show that waits for Enter on a picture larger than the screen, so the cursor keys scroll.
void WriteShow(const TempTree& tree, const std::string& folder) {
  BmpPicture picture;
  picture.width = 1000;
  picture.height = 400;
  picture.bitsPerPixel = 8;
  for (int i = 0; i < 256; ++i) picture.palette.push_back(0x010101u * static_cast<uint32_t>(i));
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const bool diagonal = (x - 3 * y) % 97 == 0;
      picture.pixels.push_back(diagonal ? 0 : static_cast<uint8_t>(((x / 36 + y / 28) % 4) * 85));
    }
  }
  tree.Write(folder + "/PIC.BMP", EncodeBmp(picture));
  tree.Write(folder + "/SHOW.TXT", std::string("PIC.BMP\r\n-k\r\n"));
}

// The file names of the shared libraries a live process has mapped.
std::set<std::string> MappedLibraries(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::set<std::string> names;
  std::string line;
  while (std::getline(maps, line)) {
    const size_t path = line.find('/');
    if (path == std::string::npos) continue;
    const std::string name = fs::path(line.substr(path)).filename().string();
    if (name.find(".so") != std::string::npos) names.insert(name);
  }
  return names;
}

// Those of `names` that belong to the desktop: SDL, the window systems' and the sound
// systems' client libraries, the desktop module.
std::string DesktopLibrariesIn(const std::set<std::string>& names) {
  static const char* const kDesktop[] = {"libSDL",  "libX",     "libxcb",    "libwayland", "libdecor",
                                         "libxkb",  "libpulse", "libasound", "libdbus",    "flipshow-desktop"};
  std::string found;
  for (const std::string& name : names) {
    for (const char* prefix : kDesktop) {
      if (name.rfind(prefix, 0) == 0) found += name + " ";
    }
  }
  return found;
}

bool HasLibrary(const std::set<std::string>& names, const std::string& prefix) {
  return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return n.rfind(prefix, 0) == 0; });
}

// The show of WriteShow on drive A:, listed on drive D:; the root folder.
std::string WriteShowDrives(const TempTree& tree) {
  WriteShow(tree, "root/A");
  tree.Write("root/D/DATA/FLIPSHOW/FLIPSHOW.TXT", std::string("A:\\SHOW.TXT\r\n"));
  return tree.Path("root");
}

#if FLIPSHOW_DESKTOP

bool HaveTool(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Output of a shell command, or nullopt when it failed.
std::optional<std::string> Capture(const std::string& command) {
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  return pclose(pipe) == 0 ? std::optional<std::string>(out) : std::nullopt;
}

// A virtual X display of its own (Xvfb picks a free number), for one test.
class VirtualDisplay {
 public:
  bool Start(std::string* why) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);  // Xvfb writes its display number here
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const char* argv[] = {"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp", nullptr};
    const int rc = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) pid_ = -1;
    std::string number;
    pollfd fd{fds[0], POLLIN, 0};
    while (pid_ > 0 && poll(&fd, 1, 10000) > 0) {
      char c;
      if (read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    close(fds[0]);
    if (number.empty()) {
      *why = "Xvfb did not start";
      return false;
    }
    name_ = ":" + number;
    return true;
  }
  ~VirtualDisplay() { Stop(pid_); }
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

// Screen memory from a --dump-screen file as 640 x 240 grays 255, 170, 85, 0.
std::vector<uint8_t> GraysOfDump(const std::string& dump) {
  std::vector<uint8_t> grays(kScreenWidth * kScreenHeight);
  if (dump.size() == 61440u) ScreenToGrays(reinterpret_cast<const uint8_t*>(dump.data()), grays.data());
  return grays;
}

// The window's pixels as grays; empty when the grab failed or a pixel is not gray.
std::vector<uint8_t> GrabWindow(const std::string& display, const std::string& window, const std::string& file) {
  if (std::system(("DISPLAY=" + display + " import -window " + window + " -depth 8 rgb:" + file + " 2>/dev/null").c_str()) != 0) {
    return {};
  }
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (in == nullptr) return {};
  std::vector<uint8_t> rgb(kScreenWidth * kScreenHeight * 3 + 1);
  const size_t n = std::fread(rgb.data(), 1, rgb.size(), in);
  std::fclose(in);
  if (n != rgb.size() - 1) return {};
  std::vector<uint8_t> grays(kScreenWidth * kScreenHeight);
  for (size_t i = 0; i < grays.size(); ++i) {
    if (rgb[3 * i] != rgb[3 * i + 1] || rgb[3 * i] != rgb[3 * i + 2]) return {};
    grays[i] = rgb[3 * i];
  }
  return grays;
}

size_t Differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size()) return std::max(a.size(), b.size());
  size_t n = 0;
  for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
  return n;
}

// Grabs the window until it shows `want` or the time is up; the last grab.
std::vector<uint8_t> GrabUntil(const std::string& display, const std::string& window, const std::string& file,
                               const std::vector<uint8_t>& want) {
  const auto until = steady_clock::now() + milliseconds(15000);
  std::vector<uint8_t> got;
  do {
    got = GrabWindow(display, window, file);
    if (got == want) break;
    std::this_thread::sleep_for(milliseconds(100));
  } while (steady_clock::now() < until);
  return got;
}

// The message-bus library SDL loads keeps a read buffer to the end (a sanitizer build would
// report it as the player's leak).
std::string SuppressBusLeak(const TempTree& tree) {
  tree.Write("lsan.supp", std::string("leak:libdbus-1.so\n"));
  return "suppressions=" + tree.Path("lsan.supp") + ":print_suppressions=0";
}

// Xvfb, xdotool and ImageMagick's import, or the name of the one that is missing ("").
std::string MissingWindowTool() {
  for (const char* tool : {"Xvfb", "xdotool", "import"}) {
    if (!HaveTool(tool)) return tool;
  }
  return "";
}

// A window run of flipshow on a virtual display: started with its arguments, found by its
// title, driven with xdotool, and waited for as it ends.
class WindowRun {
 public:
  WindowRun(const VirtualDisplay& display, const TempTree& tree, const std::string& name,
            const std::vector<std::string>& args, std::map<std::string, std::optional<std::string>> env = {},
            const std::string& folder = "")
      : display_(display.name()), log_(tree.Path(name + ".log")) {
    std::vector<std::string> argv = {FLIPSHOW_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    env.emplace("DISPLAY", display_);
    env.emplace("LSAN_OPTIONS", SuppressBusLeak(tree));
    pid_ = Spawn(argv, env, log_, folder);
    const std::optional<std::string> found = Xdotool("search --sync --name 'FLIPSHOW$'");
    if (found && !found->empty()) window_ = found->substr(0, found->find('\n'));
  }
  ~WindowRun() { Stop(pid_); }
  // The window's id, "" when none appeared.
  const std::string& window() const { return window_; }
  // Runs xdotool commands ("key q", "keydown alt key Right keyup alt"); its output, or nullopt
  // when it failed.
  std::optional<std::string> Xdotool(const std::string& commands) const {
    return Capture("DISPLAY=" + display_ + " timeout 20 xdotool " + commands + " 2>/dev/null");
  }
  // Gives the window the keyboard, then the keys, each pressed and let go, 40 ms apart.
  bool Keys(const std::string& keys) const {
    return Xdotool("windowfocus --sync " + window_ + " key --delay 40 " + keys).has_value();
  }
  // The window's title once it is `want`, or the last one seen within 10 s.
  std::string TitleOnce(const std::string& want) const {
    const auto until = steady_clock::now() + milliseconds(10000);
    std::string title;
    do {
      title = Xdotool("getwindowname " + window_).value_or("");
      if (!title.empty() && title.back() == '\n') title.pop_back();
      if (title == want) break;
      std::this_thread::sleep_for(milliseconds(50));
    } while (steady_clock::now() < until);
    return title;
  }
  // The exit status once the run has ended (within 10 s), or -1.
  int End() {
    const int status = WaitFor(pid_, milliseconds(10000));
    if (status >= 0) pid_ = -1;
    return status;
  }
  std::string Log() const {
    std::ifstream in(log_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::string display_;
  std::string log_;
  pid_t pid_ = -1;
  std::string window_;
};

TEST(DesktopTest, TheWindowShowsWhatTheHeadlessPlayerShowsForTheSameKeys) {
  for (const char* tool : {"Xvfb", "xdotool", "import"}) {
    if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  TempTree tree;
  const std::string root = WriteShowDrives(tree);
  const std::vector<std::string> common = {"--root", root, "--battery", "3"};

  // The headless player settled on the picture, and after the keys the desktop gets too.
  auto headless = [&](const std::string& keys, const std::string& dump) {
    std::vector<std::string> args = common;
    for (const char* a : {"--headless", "--keys"}) args.emplace_back(a);
    args.push_back(keys);
    args.push_back("--dump-screen");
    args.push_back(tree.Path(dump));
    const BinaryResult r = RunFlipshow(args);
    EXPECT_EQ(r.status, 0) << r.err;
    return tree.Read(dump);
  };
  const std::string settled = headless("wait:1000", "settled.bin");
  const std::string scrolled = headless("wait:1000,Right,Shift+Right,Down", "scrolled.bin");
  ASSERT_EQ(settled.size(), 61440u);
  ASSERT_NE(settled, scrolled) << "the keys must change the screen for this test to show anything";

  VirtualDisplay display;
  std::string why;
  ASSERT_TRUE(display.Start(&why)) << why;
  std::vector<std::string> args = {FLIPSHOW_BINARY};
  args.insert(args.end(), common.begin(), common.end());
  for (const char* a : {"--scale", "1", "--palette", "gray", "--mute", "--dump-screen"}) args.emplace_back(a);
  args.push_back(tree.Path("desktop.bin"));
  ScopedEnv lsan("LSAN_OPTIONS", SuppressBusLeak(tree).c_str());
  const pid_t player = Spawn(args, {{"DISPLAY", display.name()}}, tree.Path("desktop.log"));
  ASSERT_GT(player, 0);

  const std::string xdotool = "DISPLAY=" + display.name() + " timeout 20 xdotool ";
  const std::optional<std::string> found = Capture(xdotool + "search --sync --name ' - FLIPSHOW$' 2>/dev/null");
  if (!found || found->empty()) Stop(player);
  ASSERT_TRUE(found && !found->empty()) << "no window appeared: " << tree.Read("desktop.log");
  const std::string window = found->substr(0, found->find('\n'));
  const std::optional<std::string> geometry = Capture(xdotool + "getwindowgeometry " + window);
  EXPECT_TRUE(geometry && geometry->find("640x240") != std::string::npos) << geometry.value_or("");

  // At a quiet point (waiting for Enter, no timer running) the window shows screen memory
  // pixel for pixel; then the keys, and the window again.
  const std::string grab = tree.Path("grab.rgb");
  std::vector<uint8_t> got = GrabUntil(display.name(), window, grab, GraysOfDump(settled));
  EXPECT_EQ(Differing(got, GraysOfDump(settled)), 0u) << "before the keys";
  EXPECT_EQ(std::system((xdotool + "windowfocus " + window + " key --delay 40 Right shift+Right Down").c_str()), 0);
  got = GrabUntil(display.name(), window, grab, GraysOfDump(scrolled));
  EXPECT_EQ(Differing(got, GraysOfDump(scrolled)), 0u) << "after the keys";

  // Ended from outside, the player closes its window the normal way and writes its outputs.
  kill(player, SIGTERM);
  const int status = WaitFor(player, milliseconds(10000));
  if (status < 0) Stop(player);
  EXPECT_EQ(status, 0) << tree.Read("desktop.log");
  EXPECT_TRUE(tree.Read("desktop.bin") == scrolled) << "the desktop run ended on other screen memory";
}

// A show packed into one file plays in the window as its folder plays headless: the new
// show's picture at its first wait. (After Enter it scrolls on the real clock, which a grab
// cannot catch at the headless run's moment.)
TEST(DesktopTest, APackedShowPlaysInTheWindowAsItsFolderPlaysHeadless) {
  for (const char* tool : {"Xvfb", "xdotool", "import"}) {
    if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  TempTree tree;
  ASSERT_EQ(RunFlipshow({"new", tree.Path("trip")}).status, 0);
  const BinaryResult packed = RunFlipshow({"pack", tree.Path("trip"), tree.Path("trip.fsz")});
  ASSERT_EQ(packed.status, 0) << packed.err;
  const BinaryResult folder = RunFlipshow({"--headless", "--root", tree.Path("trip"), "--battery", "3", "--keys",
                                           "wait:1000", "--dump-screen", tree.Path("folder.bin")});
  ASSERT_EQ(folder.status, 0) << folder.err;
  const std::string waiting = tree.Read("folder.bin");
  ASSERT_EQ(waiting.size(), 61440u);
  VirtualDisplay display;
  std::string why;
  ASSERT_TRUE(display.Start(&why)) << why;
  ScopedEnv lsan("LSAN_OPTIONS", SuppressBusLeak(tree).c_str());
  const pid_t player = Spawn({FLIPSHOW_BINARY, tree.Path("trip.fsz"), "--battery", "3", "--scale", "1", "--palette",
                              "gray", "--mute", "--dump-screen", tree.Path("window.bin")},
                             {{"DISPLAY", display.name()}}, tree.Path("window.log"));
  ASSERT_GT(player, 0);
  const std::string xdotool = "DISPLAY=" + display.name() + " timeout 20 xdotool ";
  const std::optional<std::string> found = Capture(xdotool + "search --sync --name ' - FLIPSHOW$' 2>/dev/null");
  if (!found || found->empty()) Stop(player);
  ASSERT_TRUE(found && !found->empty()) << "no window appeared: " << tree.Read("window.log");
  const std::string window = found->substr(0, found->find('\n'));
  const std::string grab = tree.Path("grab.rgb");
  EXPECT_EQ(Differing(GrabUntil(display.name(), window, grab, GraysOfDump(waiting)), GraysOfDump(waiting)), 0u);
  kill(player, SIGTERM);
  const int status = WaitFor(player, milliseconds(10000));
  if (status < 0) Stop(player);
  EXPECT_EQ(status, 0) << tree.Read("window.log");
  EXPECT_TRUE(tree.Read("window.bin") == waiting) << "the window ended on other screen memory";
}

TEST(DesktopTest, KeysBecomeVirtualKeysAndOnlyScrollingKeysRepeat) {
  const struct {
    int32_t sdlKey;
    uint16_t virtualKey;
    bool repeats;
  } kCases[] = {
      {SDLK_RETURN, kKeyEnter, false},   {SDLK_KP_ENTER, kKeyEnter, false}, {SDLK_LALT, kKeyAlt, false},
      {SDLK_RALT, kKeyAlt, false},       {SDLK_ESCAPE, kKeyEscape, false},  {SDLK_HOME, kKeyHome, false},
      {SDLK_PAGEUP, kKeyPageUp, true},   {SDLK_PAGEDOWN, kKeyPageDown, true}, {SDLK_LEFT, kKeyLeft, true},
      {SDLK_UP, kKeyUp, true},           {SDLK_RIGHT, kKeyRight, true},     {SDLK_DOWN, kKeyDown, true},
      {SDLK_F1, kKeyF1, false},          {SDLK_F10, kKeyF10, false},        {SDLK_F11, 0, false},
      {SDLK_LSHIFT, 0, false},           {SDLK_RCTRL, 0, false},            {SDLK_a, 0, false},
      {SDLK_END, 0, false},
  };
  for (const auto& c : kCases) {
    bool repeats = !c.repeats;
    EXPECT_EQ(VirtualKeyOfSdlKey(c.sdlKey, &repeats), c.virtualKey) << SDL_GetKeyName(c.sdlKey);
    EXPECT_EQ(repeats, c.repeats) << SDL_GetKeyName(c.sdlKey);
  }
}

TEST(DesktopTest, QCtrlQCtrlWF11AndF12AreTheWindowsOwnKeys) {
  const struct {
    int32_t sdlKey;
    uint16_t mod;
    WindowKey action;
  } kCases[] = {
      {SDLK_q, KMOD_NONE, WindowKey::kClose},       {SDLK_q, KMOD_LSHIFT, WindowKey::kClose},
      {SDLK_q, KMOD_RCTRL, WindowKey::kClose},      {SDLK_q, KMOD_LALT, WindowKey::kNone},
      {SDLK_w, KMOD_LCTRL, WindowKey::kClose},      {SDLK_w, KMOD_NONE, WindowKey::kNone},
      {SDLK_w, KMOD_SHIFT, WindowKey::kNone},       {SDLK_F11, KMOD_NONE, WindowKey::kFullscreen},
      {SDLK_F12, KMOD_NONE, WindowKey::kScreenshot}, {SDLK_F10, KMOD_NONE, WindowKey::kNone},
      {SDLK_RETURN, KMOD_CTRL, WindowKey::kNone},   {SDLK_ESCAPE, KMOD_NONE, WindowKey::kNone},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(WindowKeyOfSdlKey(c.sdlKey, c.mod), c.action) << SDL_GetKeyName(c.sdlKey) << " " << c.mod;
    bool repeats = false;
    // A key of the window's own is none of the player's.
    if (c.action != WindowKey::kNone) {
      EXPECT_EQ(VirtualKeyOfSdlKey(c.sdlKey, &repeats), 0) << SDL_GetKeyName(c.sdlKey);
    }
  }
  EXPECT_EQ(WindowTitle("", false, 0, 0), "FLIPSHOW");
  EXPECT_EQ(WindowTitle("demo", false, 7, 9), "demo - FLIPSHOW");
  EXPECT_EQ(WindowTitle("demo", true, -40, 1000), "demo - view -40,1000 - centre 280,1120 - FLIPSHOW");
}

TEST(DesktopTest, TheShowsNameAndTheScreenshotsNameComeFromTheCommandLineAndTheClock) {
  TempTree tree;
  Options options;
  EXPECT_EQ(ShowName(options), "");
  options.drives = {{'A', tree.Path("Drive A/")}, {'D', tree.Path("other")}};
  EXPECT_EQ(ShowName(options), "Drive A");
  options.root = tree.Path("my show") + "/.";
  EXPECT_EQ(ShowName(options), "my show");
  options.shows = {"shows/TOUR.TXT"};
  EXPECT_EQ(ShowName(options), "TOUR.TXT");
  options.shows = {tree.Path("Harbour") + "/"};
  EXPECT_EQ(ShowName(options), "Harbour");
  options.shows = {"a/ONE.BMP", "TWO.BMP", "THREE.PNG"};
  EXPECT_EQ(ShowName(options), "ONE.BMP and 2 more");

  // 2026-05-04 03:02:01 in the local time zone; the name is taken, then the next one too.
  std::tm when{};
  when.tm_year = 126;
  when.tm_mon = 4;
  when.tm_mday = 4;
  when.tm_hour = 3;
  when.tm_min = 2;
  when.tm_sec = 1;
  when.tm_isdst = -1;
  const std::time_t at = std::mktime(&when);
  const std::string folder = tree.Path("shots");
  EXPECT_EQ(ScreenshotPath(folder, at), folder + "/flipshow-20260504-030201.png");
  tree.Write("shots/flipshow-20260504-030201.png", std::string("taken"));
  EXPECT_EQ(ScreenshotPath(folder, at), folder + "/flipshow-20260504-030201-2.png");
  tree.Write("shots/flipshow-20260504-030201-2.png", std::string("taken"));
  EXPECT_EQ(ScreenshotPath(folder, at), folder + "/flipshow-20260504-030201-3.png");
}

TEST(DesktopTest, PowerStateBecomesFourBatteryLevelsOrMains) {
  const struct {
    bool onBattery;
    int percent;
    int16_t level;
  } kCases[] = {{true, 0, 0},   {true, 24, 0},  {true, 25, 1},  {true, 49, 1},   {true, 50, 2},  {true, 74, 2},
                {true, 75, 3},  {true, 100, 3}, {true, -1, 4},  {false, 10, 4},  {false, -1, 4}};
  for (const auto& c : kCases) {
    EXPECT_EQ(BatteryLevelFromPower(c.onBattery, c.percent), c.level) << c.onBattery << " " << c.percent;
  }
}

// Waits up to 20 s until a file has something in it, or the process ended.
bool WaitForBytes(const std::string& path, pid_t pid) {
  const auto until = steady_clock::now() + milliseconds(20000);
  while (steady_clock::now() < until && kill(pid, 0) == 0) {
    std::error_code ec;
    if (fs::file_size(path, ec) > 0 && !ec) return true;
    std::this_thread::sleep_for(milliseconds(20));
  }
  return false;
}

// What a window run on SDL's dummy driver (no window system at all) did: it is asked for by
// name, played until it was ended from outside like a closed window.
struct DummyWindowRun {
  int status = -1;
  std::set<std::string> mapped;  // while it played
  std::string dump;              // --dump-screen
  std::string log;               // what it said
};

DummyWindowRun RunOnTheDummyDriver(const std::string& binary, const TempTree& tree, const std::string& root) {
  const std::vector<std::string> args = {binary, "--root", root, "--mute", "--dump-screen", tree.Path("dummy.bin"),
                                         "--log", tree.Path("calls.txt")};
  const pid_t player = Spawn(args,
                             {{"DISPLAY", std::nullopt},
                              {"WAYLAND_DISPLAY", std::nullopt},
                              {"SDL_VIDEODRIVER", "dummy"},
                              {"LSAN_OPTIONS", SuppressBusLeak(tree)}},
                             tree.Path("dummy.log"));
  DummyWindowRun run;
  if (player <= 0) return run;
  // Host calls in the log: the window is open and the player plays.
  if (WaitForBytes(tree.Path("calls.txt"), player)) {
    run.mapped = MappedLibraries(player);
    kill(player, SIGTERM);
  }
  run.status = WaitFor(player, milliseconds(10000));
  if (run.status < 0) Stop(player);
  run.dump = tree.Read("dummy.bin");
  run.log = tree.Read("dummy.log");
  return run;
}

TEST(DesktopTest, WatchPlaysTheShowAgainWhenOneOfItsFilesChanges) {
  TempTree tree;
  tree.Write("show/A/S.TXT", "-c 1\r\n-k\r\n");
  tree.Write("show/D/DATA/FLIPSHOW/FLIPSHOW.TXT", "A:\\S.TXT\r\n");
  tree.MakeDir("show/D/登録ｿﾌﾄ");
  const std::vector<std::string> args = {FLIPSHOW_BINARY, "--root", tree.Path("show"), "--watch", "--mute",
                                         "--dump-screen", tree.Path("screen.bin"), "--log", tree.Path("calls.txt")};
  const pid_t player = Spawn(args,
                             {{"DISPLAY", std::nullopt},
                              {"WAYLAND_DISPLAY", std::nullopt},
                              {"SDL_VIDEODRIVER", "dummy"},
                              {"LSAN_OPTIONS", SuppressBusLeak(tree)}},
                             tree.Path("run.log"));
  ASSERT_GT(player, 0);
  ASSERT_TRUE(WaitForBytes(tree.Path("calls.txt"), player)) << tree.Read("run.log");
  std::this_thread::sleep_for(milliseconds(300));
  // An editor writes the script beside the old one and renames it over it.
  tree.Write("show/A/S.NEW", "-c 3\r\n-k\r\n");
  fs::rename(tree.Path("show/A/S.NEW"), tree.Path("show/A/S.TXT"));
  // The show starts again: the player registers its class a second time.
  const auto until = steady_clock::now() + milliseconds(20000);
  auto starts = [&] {
    const std::string log = tree.Read("calls.txt");
    size_t n = 0;
    for (size_t at = log.find("HostRegisterClass"); at != std::string::npos; at = log.find("HostRegisterClass", at + 1)) ++n;
    return n;
  };
  while (starts() < 2 && steady_clock::now() < until) std::this_thread::sleep_for(milliseconds(50));
  EXPECT_EQ(starts(), 2u) << tree.Read("run.log");
  std::this_thread::sleep_for(milliseconds(300));
  kill(player, SIGTERM);
  EXPECT_EQ(WaitFor(player, milliseconds(10000)), 0) << tree.Read("run.log");
  const std::string screen = tree.Read("screen.bin");
  ASSERT_EQ(screen.size(), 61440u);
  EXPECT_EQ(static_cast<uint8_t>(screen[100 * 256 + 50]), 0xFF);  // the edited script's black fill
  EXPECT_NE(tree.Read("run.log").find("S.TXT changed"), std::string::npos) << tree.Read("run.log");
}

TEST(DesktopTest, AWindowOpensOnAWindowSystemOrOnTheDriverSdlVideoDriverNames) {
  TempTree tree;
  const std::string root = WriteShowDrives(tree);
  // SDL's drivers without a window system are never chosen by themselves.
  ScopedEnv noX("DISPLAY", nullptr);
  ScopedEnv noWayland("WAYLAND_DISPLAY", nullptr);
  ScopedEnv noDriver("SDL_VIDEODRIVER", nullptr);
  ScopedEnv lsan("LSAN_OPTIONS", SuppressBusLeak(tree).c_str());
  // No display, or one that no server answers: one line naming it, at once (the bound is only
  // there so that a hang fails).
  const struct {
    const char* display;  // nullptr: unset
    const char* said;
  } kCases[] = {{nullptr, "without a display (DISPLAY and WAYLAND_DISPLAY are unset)"},
                {":4093", "on display :4093"},
                {"", "without a display (DISPLAY and WAYLAND_DISPLAY are unset)"}};
  for (const auto& c : kCases) {
    ScopedEnv x("DISPLAY", c.display);
    const auto start = steady_clock::now();
    const BinaryResult r = RunFlipshow({"--root", root, "--mute"});
    EXPECT_LT(steady_clock::now() - start, milliseconds(10000)) << r.err;
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.err.rfind("flipshow: cannot open a window ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
  }
  // Named, the dummy driver plays the show in a window that is nowhere; the run loaded SDL.
  const DummyWindowRun run = RunOnTheDummyDriver(FLIPSHOW_BINARY, tree, root);
  EXPECT_EQ(run.status, 0) << run.log;
  EXPECT_TRUE(HasLibrary(run.mapped, "libSDL2")) << DesktopLibrariesIn(run.mapped);
  EXPECT_TRUE(HasLibrary(run.mapped, "flipshow-desktop.so"));
  EXPECT_EQ(run.dump.size(), 61440u);
}

TEST(DesktopTest, TheWindowPartIsFoundBesideTheProgramOrInTheInstallTreeAndItsAbsenceSaidInOneLine) {
  TempTree tree;
  const std::string root = WriteShowDrives(tree);
  tree.MakeDir("bin");
  const std::string program = tree.Path("bin/flipshow");
  fs::copy_file(FLIPSHOW_BINARY, program);
  const pid_t alone = Spawn({program, "--root", root}, {{"DISPLAY", ":0"}}, tree.Path("alone.log"));
  EXPECT_EQ(WaitFor(alone, milliseconds(10000)), 2);
  const std::string said = tree.Read("alone.log");
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find(tree.Path("bin/flipshow-desktop.so")), std::string::npos) << said;
  EXPECT_NE(said.find("--headless"), std::string::npos) << said;

  // Installed: the module in lib/flipshow/ beside bin/.
  const std::vector<std::string> places = DesktopModuleCandidates(program);
  ASSERT_EQ(places.size(), 2u);
  EXPECT_EQ(places[0], tree.Path("bin/flipshow-desktop.so"));
  fs::create_directories(fs::path(places[1]).parent_path());
  fs::copy_file(fs::path(FLIPSHOW_BINARY).parent_path() / "flipshow-desktop.so", places[1]);
  const DummyWindowRun run = RunOnTheDummyDriver(program, tree, root);
  EXPECT_EQ(run.status, 0) << run.log;
  EXPECT_TRUE(HasLibrary(run.mapped, "libSDL2")) << DesktopLibrariesIn(run.mapped);
  EXPECT_EQ(run.dump.size(), 61440u);
}

// The show of WriteShowDrives with a second script (a black screen that waits) as F2, and the
// state file's folder: a run that ends normally remembers the script chosen last.
std::string WriteListedShow(const TempTree& tree) {
  const std::string root = WriteShowDrives(tree);
  tree.Write("root/A/BLACK.TXT", std::string("-c 3\r\n-k\r\n"));
  tree.Write("root/D/DATA/FLIPSHOW/FLIPSHOW.TXT", std::string("A:\\SHOW.TXT\r\nA:\\BLACK.TXT\r\n"));
  tree.MakeDir("root/D/登録ｿﾌﾄ");
  return root;
}

const char kStateFile[] = "root/D/登録ｿﾌﾄ/FLIPSHOW.TMP";

// What the headless player leaves for the same keys, closed after them: screen memory and
// the state file. `keys` are xdotool's names, which are the headless ones here.
struct HeadlessEnd {
  std::string screen;
  std::string state;
};

HeadlessEnd PlayHeadless(const TempTree& tree, const std::string& root, const std::string& keys) {
  std::string list = "wait:1000";
  std::istringstream words(keys);
  for (std::string key; words >> key;) list += "," + key + ",wait:300";
  fs::remove(tree.Path(kStateFile));
  const BinaryResult r = RunFlipshow({"--headless", "--root", root, "--battery", "3", "--keys", list,
                                      "--dump-screen", tree.Path("headless.bin")});
  EXPECT_EQ(r.status, 0) << r.err;
  HeadlessEnd end{tree.Read("headless.bin"), tree.Read(kStateFile)};
  fs::remove(tree.Path(kStateFile));
  return end;
}

// A virtual display for each test, and the show of WriteListedShow.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string tool = MissingWindowTool(); !tool.empty()) GTEST_SKIP() << tool << " is not installed";
    std::string why;
    ASSERT_TRUE(display_.Start(&why)) << why;
    root_ = WriteListedShow(tree_);
  }

  // What a window run left: its exit status, screen memory, state file and what it said.
  struct WindowEnd {
    int status = -1;
    std::string screen;
    std::string state;
    std::string said;
  };
  // Plays the show in a window, runs the xdotool commands with the window focused once it has
  // settled, then the quit key.
  WindowEnd PlayThenQuit(const std::string& commands, const std::string& quit) {
    fs::remove(tree_.Path(kStateFile));
    WindowRun run(display_, tree_, "window",
                  {"--root", root_, "--battery", "3", "--mute", "--dump-screen", tree_.Path("window.bin")});
    WindowEnd end;
    EXPECT_FALSE(run.window().empty()) << "no window appeared: " << run.Log();
    if (run.window().empty()) return end;
    std::this_thread::sleep_for(milliseconds(500));
    EXPECT_TRUE(run.Xdotool("windowfocus --sync " + run.window() + " " + commands)) << commands;
    std::this_thread::sleep_for(milliseconds(300));
    EXPECT_TRUE(run.Keys(quit));
    end.status = run.End();
    end.screen = tree_.Read("window.bin");
    end.state = tree_.Read(kStateFile);
    end.said = run.Log();
    return end;
  }

  TempTree tree_;
  VirtualDisplay display_;
  std::string root_;
};

TEST_F(WindowTest, QCtrlQAndCtrlWCloseTheWindowAsItsCloseButtonDoesAlsoOnTheHostsOwnScreen) {
  const struct {
    const char* keys;  // played first
    const char* quit;
  } kCases[] = {{"F2", "q"}, {"F2", "ctrl+q"}, {"F2", "ctrl+w"}, {"F2", "shift+q"}, {"F2 Escape", "q"},
                {"F2 Home", "ctrl+w"}, {"Right Escape", "ctrl+q"}};
  for (const auto& c : kCases) {
    const HeadlessEnd want = PlayHeadless(tree_, root_, c.keys);
    ASSERT_FALSE(want.state.empty()) << c.keys << ": the headless run kept no state";
    const WindowEnd got = PlayThenQuit("key --delay 40 " + std::string(c.keys), c.quit);
    EXPECT_EQ(got.status, 0) << c.keys << " " << c.quit << ": " << got.said;
    EXPECT_EQ(got.state, want.state) << c.keys << " " << c.quit;
    EXPECT_TRUE(got.screen == want.screen) << c.keys << " " << c.quit << ": another screen at the end";
    EXPECT_EQ(got.said, "") << c.keys << " " << c.quit;
  }
}

TEST_F(WindowTest, AltGoesToThePlayerWhenLetGoAloneAndNotInAChordNorWhenTheKeyboardWentElsewhere) {
  const std::string settled = PlayHeadless(tree_, root_, "").screen;
  ASSERT_NE(PlayHeadless(tree_, root_, "Alt").screen, settled) << "Alt must show for this test to show anything";
  const struct {
    const char* what;
    const char* xdotool;  // run with the window focused; ROOT stands for the root window
    const char* keys;     // what the player must have been given
  } kCases[] = {
      {"Alt alone", "key alt", "Alt"},
      {"the right Alt alone, twice", "key --delay 300 alt_r alt_r", "Alt Alt"},
      {"Alt with Right", "keydown alt key Right keyup alt", "Right"},
      {"Alt with Shift and Down", "keydown alt key shift+Down keyup alt", "Shift+Down"},
      {"Alt with Shift or Ctrl alone pressed while it is held", "keydown alt key shift key ctrl_r keyup alt", "Alt"},
      {"Alt let go elsewhere", "keydown alt sleep 0.2 windowfocus ROOT sleep 0.2 keyup alt", ""},
  };
  const std::optional<std::string> rootWindow =
      Capture("DISPLAY=" + display_.name() + " xdotool search --maxdepth 0 --name '' 2>/dev/null");
  ASSERT_TRUE(rootWindow && !rootWindow->empty());
  const std::string rootId = rootWindow->substr(0, rootWindow->find('\n'));
  for (const auto& c : kCases) {
    std::string commands = c.xdotool;
    if (const size_t at = commands.find("ROOT"); at != std::string::npos) commands.replace(at, 4, rootId);
    const WindowEnd got = PlayThenQuit(commands, "q");
    EXPECT_EQ(got.status, 0) << c.what << ": " << got.said;
    EXPECT_TRUE(got.screen == PlayHeadless(tree_, root_, c.keys).screen) << c.what << ": the player was not given " << c.keys;
  }
}

TEST_F(WindowTest, TheBatteryIndicatorWhileWaitingShowsTheMachinesPowerStateAsTheHeadlessRunDrawsIt) {
  // The window sleeps while it waits and wakes for the next look at the power state: after a
  // few looks the screen is still the one the headless player draws for the same level.
  tree_.Write("POWER.TXT", std::string("-c 2\r\n-a\r\n-k\r\n"));
  const std::string script = tree_.Path("POWER.TXT");
  int percent = -1;
  const SDL_PowerState state = SDL_GetPowerInfo(nullptr, &percent);
  const int level = BatteryLevelFromPower(state == SDL_POWERSTATE_ON_BATTERY, percent);
  // The indicator's pictures come from the host shell's library on drive I:.
  const std::string icons = std::string("I=") + FLIPSHOW_DEMO_DRIVES + "/I";
  auto headless = [&](int battery) {
    const BinaryResult r = RunFlipshow({"--headless", script, "--drive", icons, "--battery", std::to_string(battery),
                                        "--keys", "wait:5000", "--dump-screen", tree_.Path("headless.bin")});
    EXPECT_EQ(r.status, 0) << r.err;
    return tree_.Read("headless.bin");
  };
  const std::string want = headless(level);
  ASSERT_TRUE(want != headless(level == 0 ? 4 : 0)) << "the indicator must show for this test to show anything";

  WindowRun run(display_, tree_, "power",
                {script, "--drive", icons, "--mute", "--dump-screen", tree_.Path("window.bin")});
  ASSERT_FALSE(run.window().empty()) << "no window appeared: " << run.Log();
  std::this_thread::sleep_for(milliseconds(5000));  // past a look at the power state
  EXPECT_TRUE(run.Keys("q"));
  EXPECT_EQ(run.End(), 0) << run.Log();
  EXPECT_TRUE(tree_.Read("window.bin") == want) << "the window shows another screen than the headless run at level "
                                                << level;
}

// flipshow-YYYYMMDD-HHMMSS.png, or with -2 before the extension.
bool IsScreenshotName(const std::string& name) {
  const std::string shape = name.size() == 28 ? "flipshow-dddddddd-dddddd.png" : "flipshow-dddddddd-dddddd-2.png";
  if (name.size() != shape.size()) return false;
  for (size_t i = 0; i < shape.size(); ++i) {
    if (shape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(name[i])) : name[i] != shape[i]) return false;
  }
  return true;
}

// The PNG files in a folder.
std::vector<std::string> PngFiles(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".png") names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(WindowTest, F12SavesTheScreenAsScreenshotDoesAndF11TogglesFullscreen) {
  const TempTree& tree = tree_;
  const std::string& root = root_;
  const VirtualDisplay& display = display_;
  const BinaryResult headless = RunFlipshow({"--headless", "--root", root, "--battery", "3", "--keys",
                                             "wait:1000,Right,Down", "--screenshot", tree.Path("headless.png"),
                                             "--dump-screen", tree.Path("headless.bin")});
  ASSERT_EQ(headless.status, 0) << headless.err;
  std::vector<uint8_t> want;
  ASSERT_TRUE(ReadScreenPng(tree.Path("headless.png"), &want));
  tree.MakeDir("pictures");
  tree.MakeDir("here");

  // Into XDG_PICTURES_DIR, then (not set) into the current folder; the window's pixels are the
  // screen's by then, as a person would see them before pressing F12.
  for (const bool pictures : {true, false}) {
    const std::string folder = tree.Path(pictures ? "pictures" : "here");
    WindowRun run(display, tree, "f12", {"--root", root, "--battery", "3", "--scale", "1", "--palette", "gray", "--mute"},
                  {{"XDG_PICTURES_DIR", pictures ? std::optional<std::string>(folder) : std::nullopt}},
                  tree.Path("here"));
    ASSERT_FALSE(run.window().empty()) << "no window appeared: " << run.Log();
    EXPECT_TRUE(run.Keys("Right Down"));
    const std::vector<uint8_t> shown = GrabUntil(display.name(), run.window(), tree.Path("grab.rgb"),
                                                 GraysOfDump(tree.Read("headless.bin")));
    EXPECT_EQ(Differing(shown, GraysOfDump(tree.Read("headless.bin"))), 0u);
    EXPECT_TRUE(run.Keys(pictures ? "F12 F12" : "F12"));

    if (pictures) {
      // F11 fills the display (with nothing managing windows too), and F11 again is the window.
      const std::string geometry = "getwindowgeometry " + run.window();
      EXPECT_TRUE(run.Keys("F11"));
      auto sizeOnce = [&](const std::string& size) {
        const auto until = steady_clock::now() + milliseconds(10000);
        std::string said;
        do {
          said = run.Xdotool(geometry).value_or("");
          if (said.find(size) != std::string::npos) break;
          std::this_thread::sleep_for(milliseconds(50));
        } while (steady_clock::now() < until);
        return said;
      };
      EXPECT_NE(sizeOnce("1024x768").find("1024x768"), std::string::npos);
      EXPECT_TRUE(run.Keys("F11"));
      EXPECT_NE(sizeOnce("640x240").find("640x240"), std::string::npos);
    }
    EXPECT_TRUE(run.Keys("q"));
    EXPECT_EQ(run.End(), 0) << run.Log();

    const std::vector<std::string> files = PngFiles(folder);
    EXPECT_EQ(files.size(), pictures ? 2u : 1u) << run.Log();
    const std::string said = run.Log();
    for (const std::string& file : files) {
      EXPECT_TRUE(IsScreenshotName(file)) << file;
      std::vector<uint8_t> got;
      EXPECT_TRUE(ReadScreenPng(folder + "/" + file, &got)) << file;
      EXPECT_TRUE(got == want) << file << " is not the screen --screenshot saved";
      EXPECT_NE(said.find("flipshow: screenshot saved as " + folder + "/" + file + "\n"), std::string::npos) << said;
    }
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), static_cast<long>(files.size())) << said;
  }
  EXPECT_EQ(PngFiles(tree.Path("here")).size(), 1u) << "a screenshot went into the current folder";

  // A folder no file can be made in: one line says so and why, and the show plays on.
  WindowRun refused(display, tree, "f12-refused", {"--root", root, "--mute"}, {{"XDG_PICTURES_DIR", "/proc"}},
                    tree.Path("here"));
  ASSERT_FALSE(refused.window().empty()) << "no window appeared: " << refused.Log();
  EXPECT_TRUE(refused.Keys("F12"));
  EXPECT_TRUE(refused.Keys("q"));
  EXPECT_EQ(refused.End(), 0) << refused.Log();
  const std::string said = refused.Log();
  const std::string line = "flipshow: cannot save the screenshot /proc/";
  ASSERT_EQ(said.rfind(line, 0), 0u) << said;
  EXPECT_TRUE(IsScreenshotName(said.substr(line.size(), said.find(':', line.size()) - line.size()))) << said;
  EXPECT_NE(said.find(".png: " + std::string(std::strerror(ENOENT)) + "\n"), std::string::npos) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

TEST_F(WindowTest, TheTitleNamesTheShowAndWhileTheCursorKeysMoveTheViewItsOriginAndCentre) {
  const TempTree& tree = tree_;
  const VirtualDisplay& display = display_;
  WriteShow(tree, "Harbour walk/A");
  tree.Write("Harbour walk/D/DATA/FLIPSHOW/FLIPSHOW.TXT", std::string("A:\\SHOW.TXT\r\n"));
  {
    WindowRun run(display, tree, "title", {"--root", tree.Path("Harbour walk/"), "--mute"});
    ASSERT_FALSE(run.window().empty()) << "no window appeared: " << run.Log();
    EXPECT_EQ(run.TitleOnce("Harbour walk - FLIPSHOW"), "Harbour walk - FLIPSHOW");
    // Keys go ahead of the show's steps: give a busy machine time to show the picture first.
    std::this_thread::sleep_for(milliseconds(500));
    // Right moves the view 4 pixels, Down 1 line, Shift+Right 40 pixels; the centre is 320
    // and 120 pixels on.
    EXPECT_TRUE(run.Keys("Right Right Down"));
    const std::string moved = "Harbour walk - view 8,1 - centre 328,121 - FLIPSHOW";
    EXPECT_EQ(run.TitleOnce(moved), moved);
    EXPECT_TRUE(run.Keys("shift+Right"));
    const std::string further = "Harbour walk - view 48,1 - centre 368,121 - FLIPSHOW";
    EXPECT_EQ(run.TitleOnce(further), further);
    // Another key for the player (Page Down draws the screen again) and the title is the show's.
    EXPECT_TRUE(run.Keys("Next"));
    EXPECT_EQ(run.TitleOnce("Harbour walk - FLIPSHOW"), "Harbour walk - FLIPSHOW");
    EXPECT_TRUE(run.Keys("q"));
    EXPECT_EQ(run.End(), 0) << run.Log();
  }
  WindowRun script(display, tree, "script", {tree.Path("Harbour walk/A/SHOW.TXT"), "--mute"});
  ASSERT_FALSE(script.window().empty()) << "no window appeared: " << script.Log();
  EXPECT_EQ(script.TitleOnce("SHOW.TXT - FLIPSHOW"), "SHOW.TXT - FLIPSHOW");
  EXPECT_TRUE(script.Keys("q"));
  EXPECT_EQ(script.End(), 0) << script.Log();
}

#else

TEST(DesktopTest, WindowRuns) {
  GTEST_SKIP() << "built with FLIPSHOW_DESKTOP=OFF: there is no window to test";
}

#endif  // FLIPSHOW_DESKTOP

TEST(DesktopTest, WithoutADisplayOrWithHeadlessOptionsTheCommandLineSaysWhyInOneLine) {
  TempTree tree;
  tree.MakeDir("root");
  ScopedEnv noX("DISPLAY", nullptr);
  ScopedEnv noWayland("WAYLAND_DISPLAY", nullptr);
  const BinaryResult noDisplay = RunFlipshow({"--root", tree.Path("root")});
  EXPECT_EQ(noDisplay.status, 2);
  EXPECT_EQ(std::count(noDisplay.err.begin(), noDisplay.err.end(), '\n'), 1) << noDisplay.err;
#if FLIPSHOW_DESKTOP
  EXPECT_NE(noDisplay.err.find("display"), std::string::npos) << noDisplay.err;
#else
  EXPECT_NE(noDisplay.err.find("built without a window"), std::string::npos) << noDisplay.err;
#endif
  EXPECT_NE(noDisplay.err.find("--headless"), std::string::npos) << noDisplay.err;

  const std::map<std::string, std::vector<std::string>> headlessOnly = {
      {"--keys", {"--keys", "Enter"}}, {"--until", {"--until", "100"}}, {"--frames", {"--frames", tree.Path("f")}}};
  for (const auto& [option, args] : headlessOnly) {
    const BinaryResult r = RunFlipshow(args);
    EXPECT_EQ(r.status, 2) << option;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find(option), std::string::npos) << r.err;
  }
  for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
           {"--headless", "--scale", "0"}, {"--headless", "--palette", "green"}, {"--headless", tree.Path("none.txt")}}) {
    const BinaryResult r = RunFlipshow(bad);
    EXPECT_EQ(r.status, 2) << bad[1];
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

TEST(DesktopTest, AHeadlessRunMapsNoLibraryOfTheDesktop) {
  TempTree tree;
  const std::string root = WriteShowDrives(tree);
  const std::vector<std::string> args = {FLIPSHOW_BINARY, "--headless", "--root", root, "--keys", "wait:1000,Right,Down"};
  std::vector<std::string> toFile = args;
  toFile.insert(toFile.end(), {"--dump-screen", tree.Path("screen.bin")});
  ASSERT_EQ(WaitFor(Spawn(toFile, {}, tree.Path("file.log")), milliseconds(20000)), 0) << tree.Read("file.log");

  // The same run writes its screen into a pipe that holds less than a screen, so once the
  // screen starts to arrive it waits there, with everything it ever loaded, until it is read.
  const std::string fifo = tree.Path("screen.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int in = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(in, 0);
  ASSERT_GE(fcntl(in, F_SETPIPE_SZ, 4096), 4096);
  std::vector<std::string> toPipe = args;
  toPipe.insert(toPipe.end(), {"--dump-screen", fifo});
  const pid_t player = Spawn(toPipe, {}, tree.Path("pipe.log"));
  ASSERT_GT(player, 0);
  pollfd ready{in, POLLIN, 0};
  const bool arrived = poll(&ready, 1, 20000) == 1;
  const std::set<std::string> mapped = MappedLibraries(player);
  fcntl(in, F_SETFL, 0);
  std::string screen;
  char buffer[4096];
  ssize_t n;
  while (arrived && (n = read(in, buffer, sizeof buffer)) > 0) screen.append(buffer, static_cast<size_t>(n));
  close(in);
  const int status = WaitFor(player, milliseconds(10000));
  if (status < 0) Stop(player);
  ASSERT_TRUE(arrived) << tree.Read("pipe.log");
  EXPECT_EQ(status, 0) << tree.Read("pipe.log");
  EXPECT_TRUE(screen == tree.Read("screen.bin")) << "the run into the pipe played otherwise";

  EXPECT_TRUE(HasLibrary(mapped, "libc.so")) << "the maps were not read";
  EXPECT_EQ(DesktopLibrariesIn(mapped), "");
  EXPECT_FALSE(HasLibrary(mapped, "libpng")) << "the PNG library is for runs that write PNG files";
  EXPECT_FALSE(HasLibrary(mapped, "libgif")) << "the GIF library is for recordings only";
  EXPECT_FALSE(HasLibrary(mapped, "libz.so")) << "zlib is for runs that write PNG files or zips";
#if !defined(__SANITIZE_ADDRESS__)  // a sanitizer build keeps the shared C++ runtime, which maps it
  EXPECT_FALSE(HasLibrary(mapped, "libm.so")) << "the program calls nothing of the maths library";
#endif
}

// Names, sizes and bytes of every file below a folder.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    std::FILE* in = std::fopen(entry.path().c_str(), "rb");
    std::string bytes;
    if (in != nullptr) {
      char buffer[4096];
      size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) bytes.append(buffer, n);
      std::fclose(in);
    }
    files[fs::relative(entry.path(), folder).string()] = bytes;
  }
  return files;
}

TEST(DesktopTest, AScriptFileIsPlayedFromItsFolderWhichStaysAsItWas) {
  TempTree tree;
  WriteShow(tree, "show");
  // The same show under a name that is CP932 for the player.
  fs::rename(tree.Path("show/SHOW.TXT"), tree.Path("show/絵の本.TXT"));
  tree.MakeDir("tmp");
  WriteShowDrives(tree);
  const std::map<std::string, std::string> before = Snapshot(tree.Path("show"));

  const BinaryResult drives = RunFlipshow({"--headless", "--root", tree.Path("root"), "--keys", "wait:800,Right,Down",
                                           "--dump-screen", tree.Path("drives.bin")});
  ASSERT_EQ(drives.status, 0) << drives.err;
  ScopedEnv tmp("TMPDIR", tree.Path("tmp").c_str());
  const BinaryResult single = RunFlipshow({tree.Path("show/絵の本.TXT"), "--headless", "--keys", "wait:800,Right,Down",
                                           "--dump-screen", tree.Path("single.bin")});
  ASSERT_EQ(single.status, 0) << single.err;

  EXPECT_TRUE(tree.Read("single.bin") == tree.Read("drives.bin")) << "the script did not play as from a drive";
  EXPECT_EQ(Snapshot(tree.Path("show")), before);
  EXPECT_TRUE(fs::is_empty(tree.Path("tmp"))) << "the temporary drive was left behind";
}

}  // namespace
