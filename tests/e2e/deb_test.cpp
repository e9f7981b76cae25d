// The Debian package as `cpack -G DEB` makes it from this build: what it holds and depends on,
// lintian's verdict, and the demo played from it unpacked into a scratch root (dpkg -x).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

#include "tests/support/process.h"
#include "tests/support/run_binary.h"
#include "tests/support/temp_tree.h"

#if defined(FLIPSHOW_CPACK) && defined(FLIPSHOW_BUILD_DIR) && defined(FLIPSHOW_DEMO_DRIVES)

namespace {

namespace fs = std::filesystem;

bool HaveTool(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a program to its end (at most two minutes); its status, and what it said in *said.
int RunTool(const TempTree& tree, const std::vector<std::string>& args, std::string* said,
        const std::map<std::string, std::optional<std::string>>& env = {}) {
  const pid_t pid = Spawn(args, env, tree.Path("run.log"));
  const int status = WaitFor(pid, std::chrono::milliseconds(120000));
  if (status < 0) Stop(pid);
  *said = tree.Read("run.log");
  return status;
}

TEST(DebPackageTest, HoldsEverythingDependsOnWhatItOpensIsLintianCleanAndPlaysTheDemoUnpacked) {
  for (const char* tool : {"dpkg-deb", "dpkg-shlibdeps"}) {
    if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed (apt-get install dpkg-dev)";
  }
  TempTree tree;
  std::string said;
  ASSERT_EQ(RunTool(tree, {FLIPSHOW_CPACK, "-G", "DEB", "--config", std::string(FLIPSHOW_BUILD_DIR) + "/CPackConfig.cmake",
                       "-B", tree.Path("pkg")}, &said), 0) << said;
  std::string deb;
  for (const auto& entry : fs::directory_iterator(tree.Path("pkg"))) {
    if (entry.path().extension() == ".deb") deb = entry.path().string();
  }
  ASSERT_FALSE(deb.empty()) << said;

  ASSERT_EQ(RunTool(tree, {"dpkg-deb", "-f", deb, "Depends"}, &said), 0) << said;
  for (const char* needed : {"libarchive13", "libsdl2-2.0-0", "libpng16-16", "zlib1g", "libc6"}) {
    EXPECT_NE(said.find(needed), std::string::npos) << needed << " not in Depends: " << said;
  }

  const std::string root = tree.Path("root");
  ASSERT_EQ(RunTool(tree, {"dpkg-deb", "-x", deb, root}, &said), 0) << said;
  std::vector<std::string> held = {
      "usr/bin/flipshow", "usr/share/man/man1/flipshow.1.gz",
      "usr/share/applications/flipshow.desktop", "usr/share/mime/packages/flipshow.xml",
      "usr/share/thumbnailers/flipshow.thumbnailer", "usr/share/doc/flipshow/copyright",
      "usr/share/doc/flipshow/changelog.gz", "usr/share/flipshow/demo/I/UNISHELL.DLL",
      "usr/share/flipshow/demo/D/DATA/FLIPSHOW/FLIPSHOW.TXT", "usr/share/icons/hicolor/48x48/apps/flipshow.png"};
#if FLIPSHOW_DESKTOP
  held.push_back("usr/lib/flipshow/flipshow-desktop.so");
#endif
  if (FLIPSHOW_CONVERT_BUILT) held.push_back("usr/lib/flipshow/flipshow-convert.so");
  if (fs::is_regular_file(std::string(FLIPSHOW_WEB_SITE) + "/flipshow.wasm")) {
    for (const char* name : {"index.html", "player.js", "flipshow.wasm", "demo.zip"}) {
      held.push_back(std::string("usr/share/flipshow/web/") + name);
    }
  }
  for (const std::string& file : held) EXPECT_TRUE(fs::is_regular_file(root + "/" + file)) << file;
  EXPECT_FALSE(fs::exists(root + "/usr/share/flipshow/demo/D/登録ｿﾌﾄ/FLIPSHOW.TMP"));

  // The program from the scratch root plays its own demo (from a copy of the user's) as this
  // build plays its demo, and finds its converter module beside it.
  const std::string keys = "wait:3000,Enter,wait:500";
  ASSERT_EQ(RunTool(tree, {root + "/usr/bin/flipshow", "--demo", "--headless", "--keys", keys, "--screenshot",
                       tree.Path("unpacked.png")},
                &said, {{"XDG_DATA_HOME", tree.Path("data")}, {"HOME", tree.root()}}), 0) << said;
  fs::copy(FLIPSHOW_DEMO_DRIVES, tree.Path("fresh"), fs::copy_options::recursive);
  fs::remove(tree.Path("fresh/D/登録ｿﾌﾄ/FLIPSHOW.TMP"));
  const BinaryResult built = RunFlipshow({"--headless", "--root", tree.Path("fresh"), "--keys", keys, "--screenshot",
                                          tree.Path("built.png")});
  ASSERT_EQ(built.status, 0) << built.err;
  EXPECT_EQ(ReadHostFile(tree.Path("unpacked.png")), ReadHostFile(tree.Path("built.png")));
  EXPECT_TRUE(fs::is_directory(tree.Path("data/flipshow/demo/A")));
  if (FLIPSHOW_CONVERT_BUILT) {
    EXPECT_EQ(RunTool(tree, {root + "/usr/bin/flipshow", "convert", "--help"}, &said), 0) << said;
  }
  EXPECT_EQ(RunTool(tree, {root + "/usr/bin/flipshow", "thumbnail", root + "/usr/share/flipshow/demo",
                       tree.Path("thumb.png"), "128"}, &said), 0) << said;
  EXPECT_TRUE(fs::is_regular_file(tree.Path("thumb.png")));

  if (!HaveTool("lintian")) GTEST_SKIP() << "lintian is not installed (apt-get install lintian): not checked";
  RunTool(tree, {"lintian", "--fail-on", "error", deb}, &said);
  EXPECT_EQ(said.find("\nE: "), std::string::npos) << said;
  EXPECT_NE(said.rfind("E: ", 0), 0u) << said;
}

}  // namespace

#endif
