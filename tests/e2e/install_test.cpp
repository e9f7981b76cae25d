// The install tree as `cmake --install` lays it out (the program, its window part, the manual
// page, the demo show, the menu entry, its icon and the show archives' file type), and
// `flipshow --demo`: the bundled show played from the user's own copy, made once, starting at
// the tour and remembering the show chosen last. The demo target's headless run keeps its
// state apart from the window's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#if FLIPSHOW_DESKTOP
#include "frontend/desktop_loader.h"
#endif
#include "tests/support/process.h"
#include "tests/support/run_binary.h"
#include "tests/support/temp_tree.h"

#if defined(FLIPSHOW_DEMO_DRIVES) && defined(FLIPSHOW_BUILD_DIR)

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// The state file's folder on D:, 登録ｿﾌﾄ.
const std::string kStateFolder = "D/登録ｿﾌﾄ";
const std::string kTourKeys = "wait:3000,Enter,wait:500";

bool HaveTool(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// The run of a program with its own environment: its status and what it said.
struct Ran {
  int status = -1;
  std::string said;
};

Ran RunWith(const TempTree& tree, const std::vector<std::string>& args,
            const std::map<std::string, std::optional<std::string>>& env) {
  const pid_t pid = Spawn(args, env, tree.Path("run.log"));
  Ran ran;
  ran.status = WaitFor(pid, milliseconds(60000));
  if (ran.status < 0) Stop(pid);
  ran.said = tree.Read("run.log");
  return ran;
}

// Every file below a folder whose name is `name` (any case).
std::vector<std::string> FilesNamed(const std::string& folder, std::string name) {
  auto upper = [](std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
  };
  std::vector<std::string> found;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (upper(it->path().filename().string()) == upper(name)) found.push_back(it->path().string());
  }
  return found;
}

// Width and height of a PNG from its header, or {0, 0}.
std::pair<uint32_t, uint32_t> PngSize(const std::string& bytes) {
  if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.compare(12, 4, "IHDR") != 0) return {0, 0};
  auto be = [&](size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
    return v;
  };
  return {be(16), be(20)};
}

// The screen a headless run of the build's demo show leaves for the keys, played from a fresh
// copy (no state file, or the one given).
std::string BuildTreeScreen(const TempTree& tree, const std::string& keys, const std::string& state = "") {
  fs::remove_all(tree.Path("fresh"));
  fs::copy(FLIPSHOW_DEMO_DRIVES, tree.Path("fresh"), fs::copy_options::recursive);
  fs::remove(tree.Path("fresh/" + kStateFolder + "/FLIPSHOW.TMP"));
  if (!state.empty()) tree.Write("fresh/" + kStateFolder + "/FLIPSHOW.TMP", state);
  const BinaryResult r = RunFlipshow({"--headless", "--root", tree.Path("fresh"), "--keys", keys, "--dump-screen",
                                      tree.Path("fresh.bin")});
  EXPECT_EQ(r.status, 0) << r.err;
  return tree.Read("fresh.bin");
}

// A headless --demo run of `program` with HOME and XDG_DATA_HOME as given; the screen it left.
std::string PlayDemo(const TempTree& tree, const std::string& program, const std::string& keys,
                     const std::map<std::string, std::optional<std::string>>& env, int* status = nullptr) {
  fs::remove(tree.Path("demo.bin"));
  const Ran ran =
      RunWith(tree, {program, "--demo", "--headless", "--keys", keys, "--dump-screen", tree.Path("demo.bin")}, env);
  if (status != nullptr) {
    *status = ran.status;
  } else {
    EXPECT_EQ(ran.status, 0) << ran.said;
    EXPECT_EQ(ran.said, "");
  }
  return tree.Read("demo.bin");
}

TEST(InstallTest, TheInstallTreeHoldsTheProgramItsWindowTheManualTheDemoAndTheDesktopFiles) {
  TempTree tree;
  const std::string prefix = tree.Path("prefix");
  const Ran install = RunWith(tree, {FLIPSHOW_CMAKE, "--install", FLIPSHOW_BUILD_DIR, "--prefix", prefix}, {});
  ASSERT_EQ(install.status, 0) << install.said;

  const std::string program = prefix + "/bin/flipshow";
  EXPECT_TRUE(fs::is_regular_file(program));
  EXPECT_TRUE(fs::is_regular_file(prefix + "/share/man/man1/flipshow.1"));
#if FLIPSHOW_DESKTOP
  // The window part where the installed program looks for it.
  EXPECT_TRUE(fs::is_regular_file(DesktopModuleCandidates(program).at(1)));
#endif
  // The demo as the build assembled it, its drive I: holding the icon library, without a
  // state file.
  const std::string demo = prefix + "/share/flipshow/demo";
  const std::string list = "/D/DATA/FLIPSHOW/FLIPSHOW.TXT";
  EXPECT_FALSE(ReadHostFile(demo + list).empty());
  EXPECT_TRUE(ReadHostFile(demo + list) == ReadHostFile(FLIPSHOW_DEMO_DRIVES + list));
  EXPECT_FALSE(FilesNamed(demo + "/A/SHOWS/PIC", "TITLE.MGB").empty());
  const std::vector<std::string> dll = FilesNamed(demo + "/I", "UNISHELL.DLL");
  ASSERT_EQ(dll.size(), 1u);
  EXPECT_TRUE(ReadHostFile(dll[0]) == ReadHostFile(FLIPSHOW_DEMO_DRIVES + std::string("/I/UNISHELL.DLL")));
  EXPECT_EQ(FilesNamed(demo, "FLIPSHOW.TMP").size(), 0u);

  // The menu entry plays a show archive or an MGB picture, of the types the MIME file defines,
  // or else the demo, under its icon; the thumbnailer previews both.
  const std::string entry = tree.Read("prefix/share/applications/flipshow.desktop");
  for (const char* line : {"Exec=flipshow --demo %f\n", "Icon=flipshow\n", "MimeType=application/x-flipshow-show;image/x-flipshow-mgb;\n"}) {
    EXPECT_NE(entry.find(line), std::string::npos) << line;
  }
  const std::string mime = tree.Read("prefix/share/mime/packages/flipshow.xml");
  EXPECT_NE(mime.find("<mime-type type=\"application/x-flipshow-show\">"), std::string::npos) << mime;
  EXPECT_NE(mime.find("<glob pattern=\"*.fsz\"/>"), std::string::npos) << mime;
  EXPECT_NE(mime.find("<mime-type type=\"image/x-flipshow-mgb\">"), std::string::npos) << mime;
  const std::string thumbnailer = tree.Read("prefix/share/thumbnailers/flipshow.thumbnailer");
  EXPECT_NE(thumbnailer.find("Exec=flipshow thumbnail %i %o %s\n"), std::string::npos) << thumbnailer;
  EXPECT_NE(thumbnailer.find("MimeType=application/x-flipshow-show;image/x-flipshow-mgb;\n"), std::string::npos);
  for (const int size : {48, 128, 256}) {
    const std::string icon = "prefix/share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) +
                             "/apps/flipshow.png";
    EXPECT_EQ(PngSize(tree.Read(icon)), std::make_pair(static_cast<uint32_t>(size), static_cast<uint32_t>(size)))
        << icon;
  }
  if (HaveTool("desktop-file-validate")) {
    const Ran valid = RunWith(tree, {"desktop-file-validate", prefix + "/share/applications/flipshow.desktop"}, {});
    EXPECT_EQ(valid.status, 0) << valid.said;
    EXPECT_EQ(valid.said, "");
  }
  if (HaveTool("update-mime-database")) {
    // The desktop's own tool reads the type and files *.fsz under it.
    const Ran mimeDb = RunWith(tree, {"update-mime-database", prefix + "/share/mime"}, {});
    EXPECT_EQ(mimeDb.status, 0) << mimeDb.said;
    EXPECT_NE(tree.Read("prefix/share/mime/globs2").find(":application/x-flipshow-show:*.fsz"), std::string::npos);
  }

  // The installed program plays the installed demo from a copy in the user's data folder: a
  // fresh one starts at the tour, and the next run remembers the show chosen last.
  tree.MakeDir("home");
  const std::map<std::string, std::optional<std::string>> user = {{"HOME", tree.Path("home")},
                                                                    {"XDG_DATA_HOME", std::nullopt}};
  const std::string tour = PlayDemo(tree, program, kTourKeys, user);
  EXPECT_EQ(tour.size(), 61440u);
  EXPECT_TRUE(tour == BuildTreeScreen(tree, kTourKeys)) << "the installed demo did not start at the tour";
  PlayDemo(tree, program, "wait:1000,F3,wait:1000", user);
  const std::string state = tree.Read("home/.local/share/flipshow/demo/" + kStateFolder + "/FLIPSHOW.TMP");
  EXPECT_EQ(state.substr(state.find('\n') + 1), "2\r\n") << "F3 chose list line 2";
  const std::string again = PlayDemo(tree, program, "wait:1000", user);
  EXPECT_TRUE(again == BuildTreeScreen(tree, "wait:1000", state)) << "the second run did not start where the first ended";
  EXPECT_FALSE(again == BuildTreeScreen(tree, "wait:1000")) << "the city map must not look like the tour's start";
}

TEST(InstallTest, TheDemoIsCopiedOnceWithoutAStateFileAndTheCopyKeepsItsOwn) {
  TempTree tree;
  // A program in a build folder of its own, its show beside it remembering the gallery.
  tree.MakeDir("bin");
  const std::string program = tree.Path("bin/flipshow");
  fs::copy_file(FLIPSHOW_BINARY, program);
  fs::copy(FLIPSHOW_DEMO_DRIVES, tree.Path("bin/demo-drives"), fs::copy_options::recursive);
  tree.Write("bin/demo-drives/" + kStateFolder + "/FLIPSHOW.TMP", std::string("10\r\n10\r\n"));
  const std::map<std::string, std::optional<std::string>> user = {{"HOME", tree.Path("nohome")},
                                                                    {"XDG_DATA_HOME", tree.Path("data")}};
  const std::string copy = tree.Path("data/flipshow/demo");

  EXPECT_TRUE(PlayDemo(tree, program, kTourKeys, user) == BuildTreeScreen(tree, kTourKeys))
      << "the copy started where the show beside the program was left";
  EXPECT_TRUE(fs::is_directory(copy + "/I"));
  EXPECT_FALSE(fs::exists(tree.Path("nohome")));
  // Made once: what the copy holds stays, whatever becomes of the show it came from.
  tree.Write("data/flipshow/demo/A/SHOWS/TOUR.TXT", std::string("-c 3\r\n-k\r\n"));
  fs::remove_all(tree.Path("bin/demo-drives"));
  const std::string screen = PlayDemo(tree, program, "wait:500", user);
  ASSERT_EQ(screen.size(), 61440u);
  size_t black = 0;
  for (int line = 0; line < 240; ++line) black += std::count(screen.begin() + line * 256, screen.begin() + line * 256 + 160, '\xff');
  EXPECT_EQ(black, 240u * 160u) << "the copy was made again";
  EXPECT_EQ(FilesNamed(tree.Path("data/flipshow"), "FLIPSHOW.TXT").size(), 1u) << "a second copy was left";
}

TEST(InstallTest, DemoProblemsAreOneLineAndLeaveNoHalfCopy) {
  TempTree tree;
  tree.MakeDir("bin");
  const std::string alone = tree.Path("bin/flipshow");
  fs::copy_file(FLIPSHOW_BINARY, alone);
  tree.Write("file", std::string("not a folder"));
  const struct {
    const char* what;
    std::string program;
    std::map<std::string, std::optional<std::string>> env;
    std::vector<std::string> more;
    std::string said;
  } kCases[] = {
      {"no demo beside the program nor installed", alone, {{"XDG_DATA_HOME", tree.Path("data")}}, {},
       "the demo show is not installed: there is no " + tree.Path("bin/demo-drives")},
      {"no folder for the copy", FLIPSHOW_BINARY, {{"XDG_DATA_HOME", "relative"}, {"HOME", std::nullopt}}, {},
       "HOME and XDG_DATA_HOME are unset"},
      {"the copy's folder cannot be made", FLIPSHOW_BINARY, {{"XDG_DATA_HOME", tree.Path("file")}}, {},
       "cannot make a folder in " + tree.Path("file/flipshow")},
  };
  for (const auto& c : kCases) {
    std::vector<std::string> args = {c.program, "--demo", "--headless"};
    args.insert(args.end(), c.more.begin(), c.more.end());
    const Ran ran = RunWith(tree, args, c.env);
    EXPECT_EQ(ran.status, 2) << c.what;
    EXPECT_EQ(std::count(ran.said.begin(), ran.said.end(), '\n'), 1) << c.what << ": " << ran.said;
    EXPECT_NE(ran.said.find(c.said), std::string::npos) << c.what << ": " << ran.said;
  }
  EXPECT_FALSE(fs::exists(tree.Path("data/flipshow/demo")));
  EXPECT_TRUE(!fs::exists(tree.Path("data/flipshow")) || fs::is_empty(tree.Path("data/flipshow")));

  // A show named as well is played instead, and no copy is made (a launcher's --demo %f).
  tree.Write("show/BLACK.TXT", std::string("-c 3\r\n-k\r\n"));
  const BinaryResult plain = RunFlipshow({"--headless", tree.Path("show/BLACK.TXT"), "--dump-screen", tree.Path("plain.bin")});
  ASSERT_EQ(plain.status, 0) << plain.err;
  const Ran named = RunWith(tree, {FLIPSHOW_BINARY, "--demo", "--headless", tree.Path("show/BLACK.TXT"), "--dump-screen",
                                   tree.Path("named.bin")},
                            {{"XDG_DATA_HOME", tree.Path("data")}});
  EXPECT_EQ(named.status, 0) << named.said;
  EXPECT_TRUE(tree.Read("named.bin") == tree.Read("plain.bin")) << "--demo played instead of the script";
  const Ran drives = RunWith(tree, {FLIPSHOW_BINARY, "--demo", "--headless", "--drive", "D=" + tree.Path("show")},
                             {{"XDG_DATA_HOME", tree.Path("data")}});
  EXPECT_EQ(drives.status, 0) << drives.said;
  EXPECT_FALSE(fs::exists(tree.Path("data/flipshow/demo")));
}

TEST(InstallTest, TheDemoTargetsHeadlessRunKeepsItsStateApartFromTheWindows) {
  TempTree tree;
  fs::copy(FLIPSHOW_DEMO_DRIVES, tree.Path("drives"), fs::copy_options::recursive);
  // The window's copy, as a window run left it: the panorama chosen last.
  fs::copy(FLIPSHOW_DEMO_DRIVES, tree.Path("play"), fs::copy_options::recursive);
  tree.Write("play/" + kStateFolder + "/FLIPSHOW.TMP", std::string("10\r\n1\r\n"));
  const Ran ran = RunWith(tree,
                          {FLIPSHOW_CMAKE, "-DFLIPSHOW=" + std::string(FLIPSHOW_BINARY), "-DDRIVES=" + tree.Path("drives"),
                           "-DPLAY=" + tree.Path("play"), "-DHEADLESS=" + tree.Path("headless"),
                           "-DFRAMES=" + tree.Path("frames"), "-P", FLIPSHOW_DEMO_SCRIPT},
                          {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}});
  ASSERT_EQ(ran.status, 0) << ran.said;
  EXPECT_NE(ran.said.find("the demo played headless"), std::string::npos) << ran.said;
  EXPECT_FALSE(fs::is_empty(tree.Path("frames")));
  // The headless keys end on the gallery; the window's copy and the assembled show are as
  // they were.
  const std::string headless = tree.Read("headless/" + kStateFolder + "/FLIPSHOW.TMP");
  EXPECT_EQ(headless.substr(headless.find('\n') + 1), "10\r\n");
  EXPECT_EQ(tree.Read("play/" + kStateFolder + "/FLIPSHOW.TMP"), "10\r\n1\r\n");
  EXPECT_EQ(FilesNamed(tree.Path("drives"), "FLIPSHOW.TMP").size(), 0u);
}

}  // namespace

#endif  // FLIPSHOW_DEMO_DRIVES && FLIPSHOW_BUILD_DIR
