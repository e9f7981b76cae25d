// Sharing a show through the real program: `flipshow pack` writes one zip of exactly the files
// the show uses, which plays as the folder does and packs again to the same bytes; its
// refusals and exit statuses; `flipshow publish` writes the page that plays it with its poster;
// `flipshow thumbnail` draws a show or a picture, or writes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/png_reader.h"
#include "tests/support/run_binary.h"
#include "tests/support/temp_tree.h"

namespace {

namespace fs = std::filesystem;

struct ZipName {
  std::string name;
  bool utf8;
};

// The names of a zip's central directory, in order, and whether each is flagged UTF-8.
std::vector<ZipName> ZipNames(const std::string& path) {
  const std::vector<uint8_t> zip = ReadHostFile(path);
  const auto le = [&](size_t at, int bytes) {
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | zip.at(at + static_cast<size_t>(i));
    return value;
  };
  std::vector<ZipName> names;
  if (zip.size() < 22) return names;
  const size_t end = zip.size() - 22;
  size_t at = le(end + 16, 4);
  for (uint32_t n = 0; n < le(end + 10, 2); ++n) {
    const uint32_t nameLength = le(at + 28, 2);
    names.push_back({std::string(zip.begin() + static_cast<long>(at) + 46,
                                 zip.begin() + static_cast<long>(at) + 46 + nameLength),
                     (le(at + 8, 2) & 0x0800) != 0});
    at += 46 + nameLength + le(at + 30, 2) + le(at + 32, 2);
  }
  return names;
}

// The frames of a headless run of `show` with `keys`, as their files' bytes.
std::vector<std::vector<uint8_t>> Frames(const TempTree& tree, const std::string& show, const std::string& keys) {
  const std::string folder = tree.Path("frames-" + std::to_string(std::hash<std::string>{}(show + keys)));
  fs::remove_all(folder);
  const BinaryResult run = RunFlipshow({"--headless", show, "--keys", keys, "--frames", folder, "--quiet"});
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<std::vector<uint8_t>> frames;
  for (const FrameFile& frame : ListFrames(folder)) frames.push_back(ReadHostFile(frame.path));
  return frames;
}

// A copy of the demo show with what a shared folder should never carry beside it.
void CopyDemoWithClutter(const TempTree& tree, const std::string& to) {
  fs::copy(FLIPSHOW_DEMO_DRIVES, tree.Path(to), fs::copy_options::recursive);
  tree.Write(to + "/D/登録ｿﾌﾄ/FLIPSHOW.TMP", std::string("state"));
  tree.Write(to + "/A/SHOWS/.DS_Store", std::string("x"));
  tree.Write(to + "/__MACOSX/A/._TOUR.TXT", std::string("x"));
  tree.Write(to + "/A/SHOWS/TOUR.TXT~", std::string("old"));
  tree.Write(to + "/A/SHOWS/UNUSED.BMP", std::string("not shown by any script"));
}

TEST(PackTest, ANewShowPacksToExactlyItsFilesAndPlaysAsTheFolder) {
  TempTree tree;
  ASSERT_EQ(RunFlipshow({"new", tree.Path("trip")}).status, 0);
  tree.Write("trip/A/SHOW/NOTES.TXT~", std::string("an editor's backup"));
  const BinaryResult packed = RunFlipshow({"pack", tree.Path("trip"), tree.Path("trip.fsz")});
  ASSERT_EQ(packed.status, 0) << packed.err;
  std::vector<std::string> names;
  for (const ZipName& entry : ZipNames(tree.Path("trip.fsz"))) {
    names.push_back(entry.name);
    EXPECT_EQ(entry.utf8, entry.name == "D/登録ｿﾌﾄ/") << entry.name;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"A/SHOW/SHOW.TXT", "A/SHOW/WELCOME.BMP", "D/DATA/FLIPSHOW/FLIPSHOW.TXT",
                                             "D/登録ｿﾌﾄ/"}));

  // check passes it; it plays as the folder; packed again (after a run wrote its state into
  // the folder), the same bytes.
  const BinaryResult check = RunFlipshow({"check", tree.Path("trip.fsz")});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  const std::string keys = "wait:1500,Enter,wait:1500";
  const auto folderFrames = Frames(tree, tree.Path("trip"), keys);
  EXPECT_FALSE(folderFrames.empty());
  EXPECT_EQ(Frames(tree, tree.Path("trip.fsz"), keys), folderFrames);
  ASSERT_EQ(RunFlipshow({"--headless", "--root", tree.Path("trip"), "--keys", "wait:500"}).status, 0);
  ASSERT_EQ(RunFlipshow({"pack", tree.Path("trip"), tree.Path("again.fsz")}).status, 0);
  EXPECT_EQ(ReadHostFile(tree.Path("again.fsz")), ReadHostFile(tree.Path("trip.fsz")));
}

TEST(PackTest, TheDemoPacksWithoutItsStateAndClutterAndPlaysFrameForFrame) {
  TempTree tree;
  CopyDemoWithClutter(tree, "demo");
  const BinaryResult list = RunFlipshow({"pack", tree.Path("demo"), tree.Path("demo.fsz"), "--list"});
  ASSERT_EQ(list.status, 0) << list.err;
  EXPECT_FALSE(tree.Exists("demo.fsz"));
  EXPECT_NE(list.out.find("A/SHOWS/CITY.HOT\ta hotspot file\n"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("A/SHOWS/HALL.TXT\ta script a hotspot file names\n"), std::string::npos);
  EXPECT_NE(list.out.find("I/UNISHELL.DLL\tthe battery icon's library\n"), std::string::npos);
  EXPECT_NE(list.out.find("D/登録ｿﾌﾄ/\tthe state file's folder, empty\n"), std::string::npos);

  ASSERT_EQ(RunFlipshow({"pack", tree.Path("demo"), tree.Path("demo.fsz")}).status, 0);
  for (const ZipName& entry : ZipNames(tree.Path("demo.fsz"))) {
    for (const char* never : {"FLIPSHOW.TMP", ".DS_Store", "__MACOSX", "~", "UNUSED"}) {
      EXPECT_EQ(entry.name.find(never), std::string::npos) << entry.name;
    }
  }
  // Without its state file the folder starts afresh, as the pack does.
  fs::remove(tree.Path("demo/D/登録ｿﾌﾄ/FLIPSHOW.TMP"));
  const std::string keys = "wait:3000,Enter,wait:800,Right*30,Enter,wait:800,F3,wait:1500,Shift+Right*18,"
                           "Shift+Down*3,wait:800,Enter,wait:2500,Enter,wait:500,Shift+F1,wait:3000";
  const auto folderFrames = Frames(tree, tree.Path("demo"), keys);
  EXPECT_GT(folderFrames.size(), 5u);
  EXPECT_EQ(Frames(tree, tree.Path("demo.fsz"), keys), folderFrames);
}

TEST(PackTest, EveryFormOfShowPacksAndPlaysAsItself) {
  TempTree tree;
  ASSERT_EQ(RunFlipshow({"new", tree.Path("made")}).status, 0);
  // A folder of scripts (two, F1 and F2), one script of it, and a zip of the folder.
  tree.Write("scripts/ONE.TXT", std::string("PIC.BMP\r\n-k\r\n"));
  tree.Write("scripts/TWO.TXT", std::string("PIC.BMP xc yc\r\n-k\r\n"));
  fs::copy_file(tree.Path("made/A/SHOW/WELCOME.BMP"), tree.Path("scripts/PIC.BMP"));
  tree.Write("scripts/SPARE.BMP", std::string("nobody shows this"));
  ASSERT_EQ(RunFlipshow({"pack", tree.Path("scripts"), tree.Path("scripts.fsz")}).status, 0);
  ASSERT_EQ(RunFlipshow({"pack", tree.Path("scripts/TWO.TXT"), tree.Path("two.fsz")}).status, 0);
  ASSERT_EQ(RunFlipshow({"pack", tree.Path("made"), tree.Path("made.zip")}).status, 0);
  ASSERT_EQ(RunFlipshow({"pack", tree.Path("made.zip"), tree.Path("made-again.fsz")}).status, 0);

  const auto names = [&](const std::string& zip) {
    std::vector<std::string> out;
    for (const ZipName& entry : ZipNames(tree.Path(zip))) out.push_back(entry.name);
    return out;
  };
  EXPECT_EQ(names("scripts.fsz"), (std::vector<std::string>{"ONE.TXT", "PIC.BMP", "TWO.TXT"}));
  EXPECT_EQ(names("two.fsz"), (std::vector<std::string>{"PIC.BMP", "TWO.TXT"}));
  EXPECT_EQ(ReadHostFile(tree.Path("made-again.fsz")), ReadHostFile(tree.Path("made.zip")));

  const std::string keys = "wait:1000,F2,wait:1000";
  EXPECT_EQ(Frames(tree, tree.Path("scripts.fsz"), keys), Frames(tree, tree.Path("scripts"), keys));
  EXPECT_EQ(Frames(tree, tree.Path("two.fsz"), keys), Frames(tree, tree.Path("scripts/TWO.TXT"), keys));
  for (const char* packed : {"scripts.fsz", "two.fsz", "made-again.fsz"}) {
    EXPECT_EQ(RunFlipshow({"check", tree.Path(packed)}).status, 0) << packed;
  }
}

TEST(PackTest, RefusalsAndExitStatuses) {
  TempTree tree;
  ASSERT_EQ(RunFlipshow({"new", tree.Path("ok")}).status, 0);
  ASSERT_EQ(RunFlipshow({"new", tree.Path("broken")}).status, 0);
  fs::remove(tree.Path("broken/A/SHOW/WELCOME.BMP"));
  tree.Write("there.fsz", std::string("old"));
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
    const char* target;  // what must not be there afterwards ("" for none)
  };
  const Case cases[] = {
      {{"pack", tree.Path("broken"), tree.Path("b.fsz")}, 1, "WELCOME.BMP", "b.fsz"},
      {{"pack", tree.Path("ok"), tree.Path("there.fsz")}, 2, "already there", ""},
      {{"pack", tree.Path("ok"), tree.Path("ok/A/inside.fsz")}, 2, "inside the show", "ok/A/inside.fsz"},
      {{"pack", tree.Path("ok"), tree.Path("no/such/folder/x.fsz")}, 1, "cannot write", "no/such/folder"},
      {{"pack", tree.Path("missing"), tree.Path("m.fsz")}, 2, "no such show", "m.fsz"},
      {{"pack", tree.Path("ok")}, 2, "give the show", ""},
      {{"pack", tree.Path("ok"), tree.Path("x.fsz"), "--quick"}, 2, "unknown option --quick", "x.fsz"},
      {{"publish", tree.Path("broken"), tree.Path("site")}, 1, "WELCOME.BMP", "site"},
      {{"thumbnail", tree.Path("there.fsz"), tree.Path("t.png"), "128"}, 1, "neither", "t.png"},
      {{"thumbnail", tree.Path("ok"), tree.Path("t.png"), "0"}, 2, "SIZE", "t.png"},
  };
  for (const Case& c : cases) {
    const BinaryResult r = RunFlipshow(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[1] << " " << c.args.back() << ": " << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    if (c.target[0] != '\0') {
      EXPECT_FALSE(tree.Exists(c.target)) << c.target;
    }
  }
  EXPECT_EQ(tree.Read("there.fsz"), "old");
  const BinaryResult forced = RunFlipshow({"pack", tree.Path("ok"), tree.Path("there.fsz"), "--force"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(ZipNames(tree.Path("there.fsz")).size(), 4u);
  for (const auto& entry : fs::directory_iterator(tree.root())) {
    EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos) << entry.path();
  }
}

// A stand-in for the web player's site: its page as the source has it, and the player's files.
void FakeSite(const TempTree& tree) {
  for (const char* name : {"index.html", "player.js", "zip.js", "style.css", "favicon.svg"}) {
    fs::copy_file(std::string(FLIPSHOW_SOURCE_DIR) + "/web/" + name, tree.Path(std::string("site/") + name),
                  fs::copy_options::overwrite_existing);
  }
  tree.Write("site/flipshow.js", std::string("var createFlipshow;"));
  tree.Write("site/flipshow.wasm", std::string("\0asm", 4));
}

TEST(PublishTest, APageThatPlaysTheShowWithItsTitleShareLinkAndPoster) {
  TempTree tree;
  tree.MakeDir("site");
  FakeSite(tree);
  CopyDemoWithClutter(tree, "City Tour");
  fs::remove(tree.Path("City Tour/D/登録ｿﾌﾄ/FLIPSHOW.TMP"));
  const BinaryResult r = RunFlipshow({"publish", tree.Path("City Tour"), tree.Path("out"), "--site", tree.Path("site")});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* name : {"index.html", "player.js", "zip.js", "style.css", "favicon.svg", "flipshow.js",
                           "flipshow.wasm", "show.fsz", "poster.png"}) {
    EXPECT_TRUE(tree.Exists(std::string("out/") + name)) << name;
  }
  ASSERT_EQ(RunFlipshow({"pack", tree.Path("City Tour"), tree.Path("packed.fsz")}).status, 0);
  EXPECT_EQ(ReadHostFile(tree.Path("out/show.fsz")), ReadHostFile(tree.Path("packed.fsz")));
  const std::string page = tree.Read("out/index.html");
  for (const char* part : {"<title>City Tour – FLIPSHOW</title>", "<meta property=\"og:image\" content=\"poster.png\">",
                           "<meta name=\"flipshow-show\" content=\"show.fsz\">", "href=\"?show=show.fsz\""}) {
    EXPECT_NE(page.find(part), std::string::npos) << part;
  }
  // The poster: the screen at the first wait for Enter after one Enter (the landscape, past
  // the title and the key card).
  ASSERT_EQ(RunFlipshow({"--headless", tree.Path("packed.fsz"), "--keys", "wait:3000,Enter,wait:500", "--screenshot",
                         tree.Path("landscape.png")}).status, 0);
  std::vector<uint8_t> poster, landscape;
  ASSERT_TRUE(ReadScreenPng(tree.Path("out/poster.png"), &poster));
  ASSERT_TRUE(ReadScreenPng(tree.Path("landscape.png"), &landscape));
  EXPECT_EQ(poster, landscape);

  // There already: refused, or replaced with --force; one file with everything in it.
  EXPECT_EQ(RunFlipshow({"publish", tree.Path("City Tour"), tree.Path("out"), "--site", tree.Path("site")}).status, 2);
  const BinaryResult single = RunFlipshow({"publish", tree.Path("City Tour"), tree.Path("out"), "--site",
                                           tree.Path("site"), "--single-file", "--force", "--url",
                                           "https://example.org/tour/"});
  ASSERT_EQ(single.status, 0) << single.err;
  std::vector<std::string> written;
  for (const auto& entry : fs::directory_iterator(tree.Path("out"))) written.push_back(entry.path().filename());
  EXPECT_EQ(written, std::vector<std::string>{"index.html"});
  const std::string one = tree.Read("out/index.html");
  for (const char* part : {"id=\"flipshow-wasm\"", "id=\"flipshow-show\"", "og:image\" content=\"data:image/png;base64,",
                           "<meta property=\"og:url\" content=\"https://example.org/tour/\">", "<style>"}) {
    EXPECT_NE(one.find(part), std::string::npos) << part;
  }
  EXPECT_EQ(one.find("src=\"player.js\""), std::string::npos);
  EXPECT_EQ(one.find("\nimport {"), std::string::npos);
}

TEST(ThumbnailTest, AShowsPosterOrAPictureAtMostSizePixels) {
  TempTree tree;
  ASSERT_EQ(RunFlipshow({"pack", FLIPSHOW_DEMO_DRIVES, tree.Path("demo.fsz")}).status, 0);
  struct Case {
    std::string in;
    const char* size;
    int width;
    int height;
  };
  const Case cases[] = {
      {tree.Path("demo.fsz"), "256", 256, 96},
      {tree.Path("demo.fsz"), "1000", 640, 240},  // never above the screen's own size
      {std::string(FLIPSHOW_DEMO_DRIVES) + "/A/SHOWS/PIC/HALL.MGB", "128", 128, 48},
      {std::string(FLIPSHOW_DEMO_DRIVES) + "/A/SHOWS/PIC/KEYS.BMP", "64", 64, 24},
  };
  for (const Case& c : cases) {
    fs::remove(tree.Path("t.png"));
    const BinaryResult r = RunFlipshow({"thumbnail", c.in, tree.Path("t.png"), c.size});
    ASSERT_EQ(r.status, 0) << c.in << ": " << r.err;
    std::ifstream png(tree.Path("t.png"), std::ios::binary);
    std::vector<uint8_t> header(24);
    png.read(reinterpret_cast<char*>(header.data()), 24);
    const auto be32 = [&](int at) { return header[at] << 24 | header[at + 1] << 16 | header[at + 2] << 8 | header[at + 3]; };
    EXPECT_EQ(be32(16), c.width) << c.in;
    EXPECT_EQ(be32(20), c.height) << c.in;
  }
  // At full size the poster is the screen in the player's grays.
  ASSERT_EQ(RunFlipshow({"thumbnail", tree.Path("demo.fsz"), tree.Path("full.png"), "640"}).status, 0);
  ASSERT_EQ(RunFlipshow({"--headless", tree.Path("demo.fsz"), "--keys", "wait:3000,Enter,wait:500", "--screenshot",
                         tree.Path("shot.png")}).status, 0);
  std::vector<uint8_t> full, shot;
  ASSERT_TRUE(ReadScreenPng(tree.Path("full.png"), &full));
  ASSERT_TRUE(ReadScreenPng(tree.Path("shot.png"), &shot));
  EXPECT_EQ(full, shot);
  // A cut archive: nothing written.
  const std::vector<uint8_t> whole = ReadHostFile(tree.Path("demo.fsz"));
  tree.Write("cut.fsz", std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2)));
  EXPECT_EQ(RunFlipshow({"thumbnail", tree.Path("cut.fsz"), tree.Path("cut.png"), "128"}).status, 1);
  EXPECT_FALSE(tree.Exists("cut.png"));
}

}  // namespace
