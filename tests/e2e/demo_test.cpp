// The bundled demo show as the build assembles it: every kind of picture is there and fits
// the frame store, every name in its list, scripts and hotspot file leads to a file, its
// scripts use every command, and the real program plays each of its shows.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_binary.h"
#include "tests/support/temp_tree.h"

#ifdef FLIPSHOW_DEMO_DRIVES

namespace {

namespace fs = std::filesystem;

// The build defines the macro as the folder that holds one subfolder for each drive letter.
// Without it, none of these tests are compiled.
const std::string kDrives = FLIPSHOW_DEMO_DRIVES;
const std::string kListFile = "D:\\DATA\\FLIPSHOW\\FLIPSHOW.TXT";
// The state file's folder on D:, 登録ｿﾌﾄ, as its host folder's UTF-8 name.
const std::string kStateFolder = "D/\xe7\x99\xbb\xe9\x8c\xb2\xef\xbd\xbf\xef\xbe\x8c\xef\xbe\x84";

// Binary mode keeps CR LF as it is for DosLines to check. A file that cannot be opened reads as
// empty.
std::string Slurp(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// "A:\SHOWS\X.TXT" -> <drives>/A/SHOWS/X.TXT (the demo's names are stored as written).
std::string HostPath(const std::string& dosPath) {
  // Drops the letter and the colon but keeps the backslash after them, which becomes the
  // separator. The name must therefore be a full one with its drive.
  std::string rest = dosPath.substr(2);
  for (char& c : rest) c = c == '\\' ? '/' : c;
  return kDrives + "/" + dosPath.substr(0, 1) + rest;
}

// The separator is kept so that a file name can be appended directly: A:\SHOWS\X.TXT gives
// A:\SHOWS\. With no separator at all, npos + 1 wraps to 0 and the result is empty.
std::string DirOf(const std::string& dosPath) { return dosPath.substr(0, dosPath.find_last_of("\\:") + 1); }

// The lines of a DOS text file, which must end in CR LF each.
std::vector<std::string> DosLines(const std::string& dosPath) {
  const std::string text = Slurp(HostPath(dosPath));
  // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that returns
  // void.
  EXPECT_FALSE(text.empty()) << dosPath;
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t lf = text.find('\n', start);
    EXPECT_NE(lf, std::string::npos) << dosPath << ": last line has no line end";
    // Needed to end the loop: npos + 1 would wrap `start` to 0 and read the file again without
    // end.
    if (lf == std::string::npos) break;
    EXPECT_TRUE(lf > start && text[lf - 1] == '\r') << dosPath << ": a line not ending in CR LF";
    // Leaves out the CR: "AB\r\n" at 0 has its LF at 3, so 3 - 0 - 1 = 2 characters are kept. The
    // test on `lf` stops a bare LF from giving a length below zero.
    lines.push_back(text.substr(start, lf > start ? lf - start - 1 : 0));
    start = lf + 1;
  }
  return lines;
}

bool Exists(const std::string& dosPath) { return fs::is_regular_file(HostPath(dosPath)); }

uint32_t Le(const std::string& bytes, size_t at, int size) {
  uint32_t v = 0;
  // Goes from the highest byte down: 80 02 gives 0x02, then 0x0280 = 640. The cast keeps bytes
  // from 0x80 up from being sign-extended over the bits already gathered.
  for (int i = size - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
  return v;
}

// `kind` means different things for the two formats, so values may be compared only between
// pictures with the same `mgb`.
struct PictureHeader {
  bool mgb = false;
  int kind = 0;  // BMP: bits a pixel; MGB: the row type
  int width = 0;
  int height = 0;
};

PictureHeader ReadHeader(const std::string& hostPath) {
  const std::string bytes = Slurp(hostPath);
  PictureHeader h;
  std::string upper = hostPath.substr(hostPath.size() - 4);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (upper == ".MGB") {
    EXPECT_GE(bytes.size(), 12u) << hostPath;
    // An MGB begins with three 4-byte little-endian numbers, hence the minimum of 12 bytes. Any
    // other extension is read as a BMP.
    h = {true, static_cast<int>(Le(bytes, 0, 4)), static_cast<int>(Le(bytes, 4, 4)), static_cast<int>(Le(bytes, 8, 4))};
  } else {
    EXPECT_GE(bytes.size(), 54u) << hostPath;
    EXPECT_EQ(bytes.substr(0, 2), "BM") << hostPath;
    // The 54 bytes are the 14 of the BMP file header and the 40 of the info header. A top-down BMP
    // stores a negative height, which stays negative here and fails the test's minimum height.
    h = {false, static_cast<int>(Le(bytes, 28, 2)), static_cast<int>(Le(bytes, 18, 4)), static_cast<int>(Le(bytes, 22, 4))};
  }
  return h;
}

// Every script the list names.
std::vector<std::string> ListedScripts() {
  // Skipping empty lines loses the line positions, so a check that needs a line's number must read
  // the list with DosLines.
  std::vector<std::string> scripts;
  for (const std::string& line : DosLines(kListFile))
    if (!line.empty()) scripts.push_back(line);
  return scripts;
}

std::string FirstToken(const std::string& line) { return line.substr(0, line.find_first_of(" \t")); }

struct Hotspot {
  int x;
  int y;
  std::string name;
};

std::vector<Hotspot> ReadHotspots(const std::string& dosPath) {
  std::vector<Hotspot> spots;
  for (const std::string& line : DosLines(dosPath)) {
    int x = 0, y = 0;
    char name[80] = {};
    // The width 79 leaves room for the closing zero in `name`. The name ends at the first white
    // space, so a hotspot's file name cannot contain a space.
    EXPECT_EQ(std::sscanf(line.c_str(), "%d,%d %79s", &x, &y, name), 3) << dosPath << ": " << line;
    spots.push_back({x, y, name});
  }
  return spots;
}

TEST(DemoTest, PicturesCoverEveryKindAndFitTheFrameStore) {
  std::set<int> bmpDepths, mgbTypes;
  bool wide = false, tall = false, map = false;
  int pictures = 0;
  for (const auto& entry : fs::directory_iterator(kDrives + "/A/SHOWS/PIC")) {
    const PictureHeader h = ReadHeader(entry.path().string());
    ++pictures;
    (h.mgb ? mgbTypes : bmpDepths).insert(h.kind);
    // The width in units of 1024 pixels, rounded up: 1024 gives 1 and 1025 gives 2.
    const int groups = (h.width - 1) / 1024 + 1;
    EXPECT_LE(groups, 4) << entry.path();
    // The division drops the remainder. One group allows 4 * 252 = 1008 rows, two allow 504, three
    // 336 and four 252.
    EXPECT_LE(h.height, 4 * (252 / groups)) << entry.path() << ": rows beyond the frame store's capacity";
    EXPECT_GE(h.width, 640) << entry.path();
    EXPECT_GE(h.height, 240) << entry.path();
    wide = wide || h.width > 1024;
    tall = tall || h.height > 240;
    // Needs one picture that is both; `wide` and `tall` may come from different ones.
    map = map || (h.width > 1024 && h.height > 240);
  }
  EXPECT_GE(pictures, 6);
  EXPECT_EQ(bmpDepths, (std::set<int>{1, 4, 8, 24}));
  EXPECT_EQ(mgbTypes, (std::set<int>{0, 1}));
  EXPECT_TRUE(wide && tall && map);
  EXPECT_TRUE(fs::is_directory(kDrives + "/" + kStateFolder)) << "the state file's folder";
}

TEST(DemoTest, EveryNameLeadsToAFileAndEveryCommandIsUsed) {
  const std::vector<std::string> list = DosLines(kListFile);
  ASSERT_GE(list.size(), 11u);
  // The lines are counted from 0, as in the state file, where Shift+F1 is remembered as 10.
  for (const size_t line : {0u, 1u, 2u, 10u}) EXPECT_FALSE(list[line].empty()) << "list line " << line;

  std::set<std::string> commands;  // the forms seen: "-k-", "-c 3", "-x", "pause", ...
  std::map<std::string, int> options;
  for (const std::string& script : ListedScripts()) {
    ASSERT_TRUE(Exists(script)) << script;
    const std::string dir = DirOf(script);
    for (const std::string& line : DosLines(script)) {
      if (line.empty()) continue;
      // A line without a dash names a picture in the script's own folder, followed by its options.
      if (line[0] != '-') {
        EXPECT_TRUE(Exists(dir + FirstToken(line))) << script << ": " << line;
        std::istringstream words(line.substr(FirstToken(line).size()));
        // Counts options by letter without their numbers: x10 counts as x, and xc10 as xc because
        // its second character is c.
        for (std::string w; words >> w;) ++options[w.substr(0, w.size() > 1 && w[1] == 'c' ? 2 : 1)];
        continue;
      }
      const char letter = line.size() > 1 ? line[1] : ' ';
      if (letter == 'k' || letter == 'c') {
        // The whole line is kept, since the forms wanted below differ in what follows the letter,
        // as -c 0 and -c 3 do.
        commands.insert(line);
      } else if (letter == 'x' || letter == 'y') {
        // Both axes in one command count as a form of their own: "-x 10 y 20" is -xy, while "-x
        // 10" is -x.
        commands.insert(line.find(' ') != std::string::npos && line.find(letter == 'x' ? 'y' : 'x', 2) != std::string::npos
                            ? "-xy"
                            : std::string("-") + letter);
      } else if (letter == 'b' || letter == 'a') {
        commands.insert(std::string("-") + letter);
      } else if (letter == 'h') {
        commands.insert("-h");
        const std::string hot = line.substr(line.find_first_not_of(' ', 2));
        ASSERT_TRUE(Exists(dir + hot)) << script << ": " << line;
        const std::vector<Hotspot> spots = ReadHotspots(dir + hot);
        EXPECT_GE(spots.size(), 3u);
        for (const Hotspot& spot : spots) {
          // The chosen script's first line runs with the outer script's folder.
          ASSERT_TRUE(Exists(dir + spot.name)) << hot << ": " << spot.name;
          const std::vector<std::string> first = DosLines(dir + spot.name);
          ASSERT_FALSE(first.empty()) << spot.name;
          EXPECT_NE(first[0][0], '-') << spot.name << " does not begin with a picture";
          // An empty first line passes the check above but fails here, because the name is then
          // just the folder.
          EXPECT_TRUE(Exists(dir + FirstToken(first[0]))) << spot.name << ": " << first[0];
        }
      } else if (std::isdigit(static_cast<unsigned char>(letter))) {
        commands.insert("pause");
      }
    }
  }
  for (const char* want : {"-k", "-k-", "-k|", "-k+", "-c 0", "-c 3", "-x", "-y", "-xy", "-b", "-a", "-h", "pause"})
    EXPECT_TRUE(commands.count(want)) << "no script uses " << want;
  // Indexing adds a missing option with a count of 0, which then fails the comparison.
  for (const char* want : {"x", "y", "xc", "yc", "h", "v"}) EXPECT_GT(options[want], 0) << "no picture line uses " << want;
}

// Counts the gray levels of the visible screen in a dump of screen memory.
std::set<int> VisibleLevels(const std::string& screen) {
  std::set<int> levels;
  for (int line = 0; line < 240; ++line)
    for (int b = 0; b < 160; ++b) {
      // Rows are 256 bytes apart and the first 160 bytes are visible: 640 pixels, four to a byte
      // with two bits each. A byte of 0xE4 holds all four levels.
      const uint8_t byte = static_cast<uint8_t>(screen[static_cast<size_t>(line) * 256 + b]);
      for (int i = 0; i < 4; ++i) levels.insert((byte >> (2 * i)) & 3);
    }
  return levels;
}

// Each test plays a copy of the drives, because the program writes its state file there. Runs
// within one test share the copy, so each finds the state the one before it left.
class DemoPlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    out_.MakeDir("drives");
    fs::copy(kDrives, out_.Path("drives"), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // A state file copied along would carry an earlier choice into the test. Removing one that
    // does not exist is no error.
    fs::remove(out_.Path("drives/" + kStateFolder + "/FLIPSHOW.TMP"));
  }
  // Plays the show with the keys; returns the screen memory at the end.
  std::string Play(const std::string& keys, const std::vector<std::string>& more = {}) {
    std::vector<std::string> args = {"--headless", "--root", out_.Path("drives"), "--keys", keys,
                                     "--dump-screen", out_.Path("screen.bin")};
    args.insert(args.end(), more.begin(), more.end());
    const BinaryResult r = RunFlipshow(args);
    EXPECT_EQ(r.status, 0) << keys << ": " << r.err;
    return out_.Read("screen.bin");
  }
  TempTree out_;
};

TEST_F(DemoPlayTest, EachShowOfTheListShowsItsOwnPicture) {
  std::set<std::string> screens;
  for (const char* key : {"F1", "F2", "F3", "Shift+F1"}) {
    const std::string screen = Play(std::string(key) + ",wait:100");
    // 240 rows of 256 bytes. Checked fatally because VisibleLevels indexes the dump without
    // looking at its size.
    ASSERT_EQ(screen.size(), 61440u) << key;
    EXPECT_GE(VisibleLevels(screen).size(), 3u) << key << " shows no picture";
    screens.insert(screen);
  }
  // The set drops equal screens, so four are left only when every key led to a different one.
  EXPECT_EQ(screens.size(), 4u) << "two shows start with the same screen";
}

TEST_F(DemoPlayTest, PlaysThroughEveryShowAndRemembersTheLastChoice) {
  const std::string screen =
      Play("wait:2500,Enter,wait:300,Right*20,Enter,wait:300,Shift+Down*5,Enter,"
           "F2,wait:3000,Enter,wait:3000,Enter,wait:2000,Enter,"
           "F3,wait:300,Shift+Left*10,Enter,wait:500,Enter,wait:300,Enter,"
           "Shift+F1,wait:6000",
           {"--screenshot", out_.Path("shot.png")});
  EXPECT_GE(VisibleLevels(screen).size(), 3u);
  EXPECT_GT(out_.Read("shot.png").size(), 1000u);
  const std::string state = out_.Read("drives/" + kStateFolder + "/FLIPSHOW.TMP");
  // Everything after the first line must be exactly the number and its line end, so extra lines
  // fail as well.
  EXPECT_EQ(state.substr(state.find('\n') + 1), "10\r\n") << "Shift+F1 chose list line 10";
}

}  // namespace

#endif  // FLIPSHOW_DEMO_DRIVES
