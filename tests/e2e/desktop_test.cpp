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
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "frontend/png_writer.h"
#if FLIPSHOW_DESKTOP
#include "frontend/desktop_loader.h"
#include "frontend/sdl_backend.h"
#endif
#include "platform/host/messages.h"
#include "tests/support/run_binary.h"
#include "tests/support/temp_tree.h"
#include "tools/picture_writer.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

// An environment variable set (or unset) for one test and put back after it.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Starts a program with the environment of the test, the variables in `set` set (to nullopt:
// unset); its output goes to `log`.
pid_t Spawn(const std::vector<std::string>& args, const std::map<std::string, std::optional<std::string>>& set,
            const std::string& log) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (set.count(entry.substr(0, entry.find('='))) == 0) env.push_back(entry);
  }
  for (const auto& [name, value] : set) {
    if (value) env.push_back(name + "=" + *value);
  }
  std::vector<char*> argv, envp;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Waits up to `limit` for a child to end; its exit status, or -1 when it did not end.
int WaitFor(pid_t pid, milliseconds limit) {
  const auto until = steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (steady_clock::now() > until) return -1;
    std::this_thread::sleep_for(milliseconds(20));
  }
}

void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGKILL);
  WaitFor(pid, milliseconds(5000));
}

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
  const std::optional<std::string> found = Capture(xdotool + "search --sync --name '^FLIPSHOW$' 2>/dev/null");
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

TEST(DesktopTest, AWindowOpensOnAWindowSystemOrOnTheDriverSdlVideoDriverNames) {
  TempTree tree;
  const std::string root = WriteShowDrives(tree);
  // SDL's drivers without a window system are never chosen by themselves.
  ScopedEnv noX("DISPLAY", nullptr);
  ScopedEnv noWayland("WAYLAND_DISPLAY", nullptr);
  ScopedEnv noDriver("SDL_VIDEODRIVER", nullptr);
  ScopedEnv lsan("LSAN_OPTIONS", SuppressBusLeak(tree).c_str());
  const BinaryResult none = RunFlipshow({"--root", root, "--mute"});
  EXPECT_EQ(none.status, 2);
  EXPECT_NE(none.err.find("without a display (DISPLAY and WAYLAND_DISPLAY are unset)"), std::string::npos) << none.err;
  {
    ScopedEnv x("DISPLAY", ":4093");  // no such server
    const BinaryResult absent = RunFlipshow({"--root", root, "--mute"});
    EXPECT_EQ(absent.status, 2);
    EXPECT_EQ(std::count(absent.err.begin(), absent.err.end(), '\n'), 1) << absent.err;
    EXPECT_NE(absent.err.find("on display :4093"), std::string::npos) << absent.err;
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
  EXPECT_TRUE(HasLibrary(mapped, "libpng")) << "the maps were not read";
  EXPECT_EQ(DesktopLibrariesIn(mapped), "");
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
