// flipshow check on small planted shows: every problem as PATH:LINE: severity: message, the
// JSON form, the exit statuses, and a show left exactly as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>

#include "platform/dos/cp932.h"
#include "platform/host_fs.h"
#include "tests/support/player_world.h"
#include "tests/support/png_reader.h"
#include "tests/support/show_builder.h"
#include "tests/support/temp_tree.h"
#include "tests/tools/tool_output.h"
#include "app/player_state.h"
#include "picture/view_blit.h"
#include "platform/host/runtime.h"
#include "platform/host/services.h"
#include "script/player_rules.h"
#include "script/script_step.h"
#include "verbs/check/check_main.h"
#include "verbs/check/hotspot_cells.h"
#include "generators/picture_writer.h"

namespace {

// Both are host paths below a tree's root, where the first folder is the drive letter.
const char kList[] = "D/DATA/FLIPSHOW/FLIPSHOW.TXT";
const char kScript[] = "A/SHOW/S.TXT";

std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The bytes are taken by value, so patching leaves the caller's picture whole for the next use.
std::string Patched32(std::vector<uint8_t> bytes, size_t offset, uint32_t value) {
  PutLe32(&bytes, offset, value);
  return Text(bytes);
}
std::string Patched16(std::vector<uint8_t> bytes, size_t offset, uint32_t value) {
  PutLe16(&bytes, offset, value);
  return Text(bytes);
}

// A plain gray MGB whose rows are all coded as runs.
std::vector<uint8_t> CodedGrayMgb(int width, int height) {
  // Every pixel has level 1, so each row is a single repeated value; the broken-row case below
  // depends on that.
  GrayPicture picture{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height, 1)};
  return EncodeMgb(picture, MgbRows::kCoded);
}

// Each test starts from a tree that holds a list file naming one script, and the folder for the
// state file, so neither is reported as missing. The script itself is not written here: a test
// adds it with whatever pictures it needs.
class CheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPlayerWorld();
    // Messages carry the resolved path, which differs from tree.root() when the temporary folder
    // lies behind a symbolic link. Expected lines are therefore built from this one.
    root = FsRealPath(tree.root());
    tree.MakeDir("D/登録ｿﾌﾄ");
    tree.Write(kList, "A:\\SHOW\\S.TXT\r\n");
  }
  void TearDown() override { ResetPlayerWorld(); }

  // Without arguments the whole tree is checked. CheckMain runs inside the test process, so the
  // player's globals are reset after it. A test of a truly empty command line has to call RunTool
  // itself.
  ToolRun Check(std::vector<std::string> args = {}) {
    if (args.empty()) args = {"--root", tree.root()};
    ToolRun run = RunTool(CheckMain, args);
    ResetPlayerWorld();
    return run;
  }
  // "@" in an expected line stands for the show's folder.
  std::string At(const std::string& text) const {
    std::string out;
    // The value of `root` is taken at the time of the call, so a test that changes `root` must do
    // so before it expands its lines.
    for (char c : text) out += c == '@' ? root : std::string(1, c);
    return out;
  }
  std::string Convert(const std::string& relative) const {
    return "flipshow convert " + root + "/" + relative + " " + root + "/" + relative;
  }

  TempTree tree;
  std::string root;
};

// One row of the table below. Paths in `files` may include the list file, and expected lines are
// written with "@" because the folder is not known until the show is planted.
struct PlantedShow {
  const char* what;
  std::vector<std::pair<std::string, std::string>> files;  // below the show's folder
  std::vector<std::string> expected;                       // the problems, in order
};

TEST_F(CheckTest, PlantedShowsGiveTheirProblemsInOrder) {
  // The expected lines name the convert commands of the show being checked, made below.
  // The advice writes a new file beside the input, and says how the script line changes.
  const auto Convert = [](const std::string& relative, const std::string& made = "") {
    const std::string name = relative.substr(relative.rfind('/') + 1);
    const std::string out = made.empty() ? name.substr(0, name.size() - 4) + ".MGB" : made;
    const std::string folder = relative.substr(0, relative.rfind('/') + 1);
    return "flipshow convert @/" + relative + " @/" + folder + out + ", then write " + out + " for " + name +
           " on this line";
  };
  const std::string bmp = Text(PatternBmp(640, 240));
  std::vector<uint8_t> rle = PatternBmp(64, 64);
  PutLe32(&rle, 30, 1);
  rle.resize(600);
  BmpPicture topDown{8, 8, 24, std::vector<uint8_t>(8 * 8 * 3, 0), {}, -1, true};
  std::vector<uint8_t> broken = CodedGrayMgb(64, 4);
  ASSERT_GE(broken[14], 0x80);  // the first row is one repeated run
  broken[14] = 0;
  const std::vector<uint8_t> plain = PatternBmp(64, 8);
  const uint32_t offBits = plain[10] | (plain[11] << 8);
  const std::string longName(80, 'N');
  const std::string twice = [] {
    std::string utf8;
    EXPECT_TRUE(Cp932ToUtf8("\xE7\x94\xBB", &utf8));  // the UTF-8 bytes of 画 read as CP932
    return utf8;
  }();

  const std::vector<PlantedShow> shows = {
      {"a clean show", {{kScript, "P.BMP\r\n-k\r\n"}, {"A/SHOW/P.BMP", bmp}}, {}},
      {"a missing picture",
       {{kScript, "NOPE.BMP\r\n"}},
       {"@/A/SHOW/S.TXT:1: error: picture A:\\SHOW\\NOPE.BMP not found in @/A/SHOW"}},
      {"a 32-bit picture",
       {{kScript, "P.BMP\r\n"}, {"A/SHOW/P.BMP", Patched16(PatternBmp(8, 8), 28, 32)}},
       {"@/A/SHOW/S.TXT:1: error: P.BMP cannot be read: bit count 32; try " + Convert("A/SHOW/P.BMP")}},
      {"a run-length coded picture",
       {{kScript, "P.BMP\r\n"}, {"A/SHOW/P.BMP", Text(rle)}},
       {"@/A/SHOW/S.TXT:1: error: P.BMP cannot be read: RLE8 compression; try " + Convert("A/SHOW/P.BMP")}},
      {"a top-down picture",
       {{kScript, "P.BMP\r\n"}, {"A/SHOW/P.BMP", Text(EncodeBmp(topDown))}},
       {"@/A/SHOW/S.TXT:1: error: P.BMP cannot be read: height negative (top-down); try " + Convert("A/SHOW/P.BMP")}},
      {"a picture too wide for 16 bits",
       {{kScript, "P.BMP\r\n"}, {"A/SHOW/P.BMP", Patched32(PatternBmp(8, 8), 18, 40000)}},
       {"@/A/SHOW/S.TXT:1: error: P.BMP cannot be read: width 40000 over the 16-bit range; try " +
        Convert("A/SHOW/P.BMP")}},
      {"a picture cut short",
       {{kScript, "P.BMP\r\n"}, {"A/SHOW/P.BMP", bmp.substr(0, 500)}},
       {"@/A/SHOW/S.TXT:1: error: P.BMP cannot be read: file cut short at byte 500; try " + Convert("A/SHOW/P.BMP")}},
      {"an MGB with a broken coded row",
       {{kScript, "P.MGB\r\n"}, {"A/SHOW/P.MGB", Text(broken)}},
       {"@/A/SHOW/S.TXT:1: error: P.MGB cannot be read: MGB coded row broken at byte 15; try " +
        Convert("A/SHOW/P.MGB", "P.BMP")}},
      {"an MGB too narrow for its plain rows",
       {{kScript, "P.MGB\r\n"}, {"A/SHOW/P.MGB", Text(EncodeMgb({3, 2, std::vector<uint8_t>(6, 1)}, MgbRows::kPlain))}},
       {"@/A/SHOW/S.TXT:1: error: P.MGB cannot be read: MGB width 3 (the player reads rows stored plain only from 4 "
        "pixels wide); try " + Convert("A/SHOW/P.MGB", "P.BMP")}},
      {"BMPs read from the wrong place",
       {{kScript, "H.BMP\r\nC.BMP\r\nO.BMP\r\n"},
        {"A/SHOW/H.BMP", Patched32(plain, 14, 108)},
        {"A/SHOW/C.BMP", Patched32(plain, 30, 3)},
        {"A/SHOW/O.BMP", Patched32(plain, 10, 2000)}},
       {"@/A/SHOW/S.TXT:1: warning: H.BMP: info header of 108 bytes; the player takes 40 and reads the palette and "
        "rows from there; try " + Convert("A/SHOW/H.BMP"),
        "@/A/SHOW/S.TXT:2: warning: C.BMP: compression field 3; the player reads the rows as uncompressed; try " +
            Convert("A/SHOW/C.BMP"),
        "@/A/SHOW/S.TXT:3: warning: O.BMP: its rows start at byte 2000 (bfOffBits), but the player reads them from "
        "byte " + std::to_string(offBits) + "; try " + Convert("A/SHOW/O.BMP")}},
      {"pictures the player cuts",
       {{kScript, "W.MGB\r\nT.MGB\r\n"},
        {"A/SHOW/W.MGB", Text(PatternMgb(5000, 8))},
        {"A/SHOW/T.MGB", Text(PatternMgb(640, 1100, true))}},
       {"@/A/SHOW/S.TXT:1: warning: W.MGB: the player keeps 4096 of its 5000 columns (the left ones)",
        "@/A/SHOW/S.TXT:2: warning: T.MGB: the player keeps 1008 of its 1100 rows (the top ones)"}},
      {"a path and a line too long",
       {{kScript, longName + ".BMP\r\n-k" + std::string(600, ' ') + "\r\n"}},
       {"@/A/SHOW/S.TXT:1: error: the path A:\\SHOW\\" + longName +
            ".BMP is 92 characters; the player keeps 81 and treats it as not found",
        "@/A/SHOW/S.TXT:2: error: picture A:\\SHOW\\ not found in @/A/SHOW",
        "@/A/SHOW/S.TXT:2: warning: line of 602 characters; the player reads 511 at a time, so it plays as 2 lines"}},
      {"dash commands",
       {{kScript, "-z\r\n-x:8,80\r\n-x:8,0 5\r\n-b 440,10 880\r\n-h\r\n-h NOPE.HOT\r\n-5\r\n-x 8,80\r\n-b\r\n"}},
       {"@/A/SHOW/S.TXT:1: warning: -z is not a command: the player takes the line for a pause",
        "@/A/SHOW/S.TXT:2: error: \"-x:8,80\" will not start: no interval (add the tenths of a second between steps)",
        "@/A/SHOW/S.TXT:3: error: \"-x:8,0 5\" will not start: no step count above 0 (write x:STEP,COUNT)",
        "@/A/SHOW/S.TXT:4: warning: -b reads frequency,duration pairs; \"880\" is not one, so it and the rest of the "
        "line are not played",
        "@/A/SHOW/S.TXT:5: error: -h names no hotspot file",
        "@/A/SHOW/S.TXT:6: error: hotspot file A:\\SHOW\\NOPE.HOT not found in @/A/SHOW",
        "@/A/SHOW/S.TXT:8:4: warning: \"8,80\": the player reads 8 tenths of a second and ignores \",80\"; write -x "
        "8,80 8"}},
      {"hotspot files",
       {{kScript, "MAP.BMP\r\n-k\r\n-h MAP.HOT\r\n-h E.HOT\r\n"},
        {"A/SHOW/MAP.BMP", Text(PatternBmp(1280, 480))},
        {"A/SHOW/MAP.HOT", "100,100 A.TXT\r\n100,100 B.TXT\r\n900,300 NOPE.TXT\r\n\r\n50 ,60 A.TXT\r\n"},
        {"A/SHOW/E.HOT", ""},
        {"A/SHOW/A.TXT", "P.BMP\r\n-k\r\n"},
        {"A/SHOW/B.TXT", "P.BMP\r\n"},
        {"A/SHOW/P.BMP", bmp}},
       {"@/A/SHOW/MAP.HOT:5: warning: reading of the hotspots stops here (a blank before the comma): this entry and "
        "those after it are ignored",
        "@/A/SHOW/A.TXT:2: warning: a hotspot jump plays only the first line of A:\\SHOW\\A.TXT; what follows it is "
        "never read (1 more)",
        "@/A/SHOW/MAP.HOT:2: warning: hotspot 100,100 B.TXT is never chosen: wherever the view's centre is in the "
        "1280 x 480 picture MAP.BMP, another hotspot is nearer or as near and earlier",
        "@/A/SHOW/MAP.HOT:3: error: hotspot script A:\\SHOW\\NOPE.TXT not found in @/A/SHOW",
        "@/A/SHOW/E.HOT: warning: no hotspot can be read from A:\\SHOW\\E.HOT, so -h never jumps"}},
      {"hotspot files that stop at once",
       {{kScript, "-h COMMA.HOT\r\n-h BOM.HOT\r\n"},
        {"A/SHOW/COMMA.HOT", "\r\n  100 100 A.TXT\r\n"},
        {"A/SHOW/BOM.HOT", "\xEF\xBB\xBF" "100,100 A.TXT\r\n"}},
       {"@/A/SHOW/COMMA.HOT:2: warning: reading of the hotspots stops here (no comma after the first number): this "
        "entry and those after it are ignored",
        "@/A/SHOW/COMMA.HOT: warning: no hotspot can be read from A:\\SHOW\\COMMA.HOT, so -h never jumps",
        "@/A/SHOW/BOM.HOT:1: warning: reading of the hotspots stops here (a UTF-8 byte-order mark before the first "
        "number): this entry and those after it are ignored",
        "@/A/SHOW/BOM.HOT: warning: no hotspot can be read from A:\\SHOW\\BOM.HOT, so -h never jumps"}},
      {"a line meant as a comment",
       {{kScript, "//note\r\n"}},
       {"@/A/SHOW/S.TXT:1: error: \"//note\" is read as a picture name: scripts have no comments, so this line "
        "shows nothing but the failure"}},
      {"text",
       {{kList, "A:\\SHOW\\S.TXT  \r\n"},
        {kScript, "\xEF\xBB\xBFP.BMP\r\n\x80X.BMP\r\n絵.BMP\r\n# intro\r\n" + Sjis("画.BMP") + "\r\n図.BMP\r\n"},
        {"A/SHOW/" + Sjis("図.BMP"), bmp},  // named in raw CP932 bytes, as an unpacked archive leaves it
        {"A/SHOW/P.BMP", bmp},
        {"A/SHOW/絵.BMP", bmp},
        {"A/SHOW/" + twice + ".BMP", bmp}},
       {"@/D/DATA/FLIPSHOW/FLIPSHOW.TXT:1: note: the name \"S.TXT  \" ends in blanks; DOS drops them and finds S.TXT",
        "@/A/SHOW/S.TXT:1: error: the file starts with a UTF-8 byte-order mark; the player reads it as part of the "
        "first line (save without it, in CP932)",
        "@/A/SHOW/S.TXT:2: warning: the bytes from column 1 are not valid CP932",
        "@/A/SHOW/S.TXT:2: error: picture A:\\SHOW\\\\x80X.BMP not found in @/A/SHOW",
        "@/A/SHOW/S.TXT:3: error: A:\\SHOW\\絵.BMP not found: the name is written in UTF-8, the player reads CP932; "
        "the file is there as @/A/SHOW/絵.BMP (save the file in CP932)",
        "@/A/SHOW/S.TXT:4: error: \"#\" is read as a picture name: scripts have no comments, so this line shows "
        "nothing but the failure",
        "@/A/SHOW/S.TXT:5: error: A:\\SHOW\\画.BMP not found: the file on disk is named " + twice +
            ".BMP, its name converted to UTF-8 twice (rename it to 画.BMP)",
        "@/A/SHOW/S.TXT:6: error: A:\\SHOW\\図.BMP not found: the name is written in UTF-8, the player reads CP932; "
        "the file is there as @/A/SHOW/" + Sjis("図.BMP") + " (save the file in CP932)"}},
  };
  for (const PlantedShow& show : shows) {
    SCOPED_TRACE(show.what);
    TempTree planted;
    root = FsRealPath(planted.root());
    planted.MakeDir("D/登録ｿﾌﾄ");
    planted.Write(kList, "A:\\SHOW\\S.TXT\r\n");
    for (const auto& [path, bytes] : show.files) planted.Write(path, bytes);
    std::vector<std::string> expected;
    for (const std::string& line : show.expected) expected.push_back(At(line));
    const ToolRun run = Check({"--root", planted.root()});
    EXPECT_EQ(run.Problems(), expected) << run.out;
    EXPECT_EQ(run.status, run.out.find(": error: ") != std::string::npos ? 1 : 0);
    EXPECT_EQ(run.err, "");
  }
}

TEST_F(CheckTest, APictureOfAnotherKindIsNamedByItsKind) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string told;  // after "NAME cannot be read: "
  };
  const std::string bmp = Text(PatternBmp(8, 8));
  const std::string mgb = Text(PatternMgb(8, 8));
  const std::string tail(40, '\0');
  const auto converted = [&](const std::string& name, const char* kind, const char* made) {
    return std::string("it is a picture in the ") + kind + " format, which the player does not show; try flipshow convert @/A/SHOW/" +
           name + " @/A/SHOW/" + made + ", then write " + made + " for " + name + " on this line";
  };
  const std::vector<Case> cases = {
      {"P.PNG", "\x89PNG\r\n\x1a\n" + tail, converted("P.PNG", "PNG", "P.BMP")},
      {"J.JPG", "\xFF\xD8\xFF\xE0" + tail, converted("J.JPG", "JPEG", "J.BMP")},
      {"G.GIF", "GIF89a" + tail, converted("G.GIF", "GIF", "G.BMP")},
      {"N.PGM", "P5\n8 8\n255\n" + tail, converted("N.PGM", "PNM", "N.BMP")},
      {"W.WEBP", std::string("RIFF\x30\0\0\0WEBPVP8 ", 16) + tail, converted("W.WEBP", "WebP", "W.BMP")},
      {"H.HEIC", std::string("\0\0\0\x18" "ftypheic\0\0\0\0mif1heic", 24) + tail, converted("H.HEIC", "HEIF", "H.BMP")},
      {"V.AVIF", std::string("\0\0\0\x1C" "ftypavif\0\0\0\0avifmif1miaf", 28) + tail, converted("V.AVIF", "AVIF", "V.BMP")},
      // The name decides what the player reads, whatever the bytes are.
      {"X.BMP", "\x89PNG\r\n\x1a\n" + tail, converted("X.BMP", "PNG", "X.MGB")},
      {"M.BMP", mgb, "it is a picture in the MGB format, but its name makes the player read it as BMP; give it a name "
                     "ending in .MGB"},
      {"B.MGB", bmp, "it is a picture in the BMP format, but its name makes the player read it as MGB; give it a name "
                     "ending in .BMP"},
      {"U.BMP", "ZZ" + tail, "not a BMP (it starts with \"ZZ\"); try flipshow convert @/A/SHOW/U.BMP @/A/SHOW/U.MGB, then "
                             "write U.MGB for U.BMP on this line"},
  };
  std::string script;
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    tree.Write(std::string("A/SHOW/") + c.name, c.bytes);
    script += std::string(c.name) + "\r\n";
    expected.push_back(At("@/A/SHOW/S.TXT:" + std::to_string(expected.size() + 1) + ": error: " + c.name +
                          " cannot be read: " + c.told));
  }
  tree.Write(kScript, script);
  const ToolRun run = Check();
  EXPECT_EQ(run.Problems(), expected) << run.out;
  EXPECT_EQ(run.status, 1);
}

TEST_F(CheckTest, TheListFileItsEntriesAndItsKeys) {
  std::string list = "A:\\SHOW\\S.TXT\r\n\r\nA:\\" + std::string(82, 'L') + "\r\n";
  for (int i = 0; i < 42; ++i) list += "A:\\SHOW\\S.TXT\r\n";
  tree.Write(kList, list);
  tree.Write(kScript, "-k\r\n");
  const ToolRun run = Check();
  EXPECT_EQ(run.Problems(),
            std::vector<std::string>({
                At("@/D/DATA/FLIPSHOW/FLIPSHOW.TXT:3: warning: list line of 85 characters; the player reads 81 at a "
                   "time, so it takes 2 entries and moves the entries after it"),
                At("@/D/DATA/FLIPSHOW/FLIPSHOW.TXT:40: warning: line 40 and those after it cannot be chosen: F1-F10 "
                   "with Shift and Ctrl choose the first 40 entries"),
                At("@/D/DATA/FLIPSHOW/FLIPSHOW.TXT:2: warning: entry 1 is empty: F2 plays entry 0 instead"),
                At("@/D/DATA/FLIPSHOW/FLIPSHOW.TXT:3: error: script A:\\" + std::string(78, 'L') +
                   " not found in @/A"),
                At("@/D/DATA/FLIPSHOW/FLIPSHOW.TXT:3: error: script LLLL not found in @/A"),
                At("@/D/DATA/FLIPSHOW/FLIPSHOW.TXT:4: warning: the list names A:\\SHOW\\S.TXT again (first on line "
                   "1); F5 plays the same script"),
            }))
      << run.out;
  EXPECT_EQ(run.status, 1);
  // The script named 43 times is read once.
  EXPECT_NE(run.out.find("in 1 script and 0 pictures"), std::string::npos) << run.out;
}

TEST_F(CheckTest, WhatTheLaunchFilesLackIsToldForADriveTreeOnly) {
  // Takes away the folder that SetUp made, and it stays away for the rest of the test.
  std::filesystem::remove_all(tree.Path("D/登録ｿﾌﾄ"));
  tree.Write(kScript, "-k\r\n");
  ToolRun run = Check();
  EXPECT_EQ(run.Problems(), std::vector<std::string>({At(
                                "@/D: warning: no folder D:\\登録ｿﾌﾄ, so the choice of show is not remembered "
                                "between runs")}));
  EXPECT_EQ(run.status, 0);  // warnings alone

  run = Check({tree.Path(kScript)});  // a single script has no state to keep
  EXPECT_EQ(run.Problems(), std::vector<std::string>());
  EXPECT_EQ(run.status, 0);

  // A program whose name starts with MACOS plays one fixed script and no list.
  run = Check({"--root", tree.root(), "--program", "A:\\MACOS1.EXE"});
  // The state folder is still missing here, but only the script is reported: the warning belongs
  // to the program that offers a choice of shows.
  EXPECT_EQ(run.Problems(), std::vector<std::string>({At("@/D: error: script A:\\BMP\\MACBMP.TXT not found")}));
  tree.Write("A/BMP/MACBMP.TXT", "-k\r\n");
  EXPECT_EQ(Check({"--root", tree.root(), "--program", "A:\\MACOS1.EXE"}).status, 0);

  std::filesystem::remove(tree.Path(kList));
  run = Check();
  // The message names the four places in the order they are searched, D: before A:. The missing
  // list is the only problem told, though the state folder is missing too.
  EXPECT_EQ(run.Problems(),
            std::vector<std::string>({At("@/D: error: no list file: the player looks for D:\\DATA\\受信BOX\\FLIPSHOW."
                                         "TXT, D:\\DATA\\FLIPSHOW\\FLIPSHOW.TXT, A:\\DATA\\受信BOX\\FLIPSHOW.TXT, "
                                         "A:\\DATA\\FLIPSHOW\\FLIPSHOW.TXT")}));
  EXPECT_EQ(run.status, 1);
}

TEST_F(CheckTest, ANameFoundByItsDosFormIsToldAndOneSharedIsNotFound) {
  // An author's old list kept beside nothing else is the list only by its DOS form.
  std::filesystem::remove(tree.Path(kList));
  tree.Write("D/DATA/FLIPSHOW/FLIPSHOW_OLD.TXT", "A:\\SHOW\\S.TXT\r\n");
  tree.Write(kScript, "PICTURE1.BMP\r\nPICTURE2.BMP\r\npicture3.bmp\r\n-k\r\n");
  const std::string bmp = Text(PatternBmp(64, 8));
  tree.Write("A/SHOW/PICTURE1_V2.BMP", bmp);
  tree.Write("A/SHOW/PICTURE2_V2.BMP", bmp);
  tree.Write("A/SHOW/PICTURE2_V3.BMP", bmp);
  tree.Write("A/SHOW/PICTURE3.BMP", bmp);  // found as written: the longer ones beside it never count
  tree.Write("A/SHOW/PICTURE3_V2.BMP", bmp);
  ToolRun run = Check();
  EXPECT_EQ(run.Problems(),
            std::vector<std::string>({
                At("@/D/DATA/FLIPSHOW/FLIPSHOW_OLD.TXT: warning: FLIPSHOW.TXT is found as the host file "
                   "FLIPSHOW_OLD.TXT by its DOS form"),
                At("@/A/SHOW/S.TXT:1: warning: PICTURE1.BMP is found as the host file PICTURE1_V2.BMP by its DOS "
                   "form"),
                At("@/A/SHOW/S.TXT:2: error: PICTURE2.BMP not found: it is the DOS form of the host files "
                   "PICTURE2_V2.BMP and PICTURE2_V3.BMP, so none is taken (rename the one meant to PICTURE2.BMP)"),
            }))
      << run.out;
  EXPECT_EQ(run.status, 1);

  // Two old lists: neither is the list, and both are named.
  tree.Write("D/DATA/FLIPSHOW/FLIPSHOW_NEW.TXT", "A:\\SHOW\\S.TXT\r\n");
  run = Check();
  ASSERT_GE(run.Problems().size(), 1u) << run.out;
  EXPECT_EQ(run.Problems()[0], At("@/D: error: FLIPSHOW.TXT not found: it is the DOS form of the host files "
                                  "FLIPSHOW_NEW.TXT and FLIPSHOW_OLD.TXT, so none is taken (rename the one meant to "
                                  "FLIPSHOW.TXT)"))
      << run.out;
  EXPECT_NE(run.out.find("error: no list file"), std::string::npos) << run.out;
}

TEST_F(CheckTest, ASingleScriptIsReadFromItsFolder) {
  // The script lies outside any drive folder. Its own folder is then shown as drive S:, so the
  // missing picture is S:\Q.BMP, while P.BMP beside the script is found and not mentioned.
  tree.Write("solo/SHOW.TXT", "P.BMP\r\nQ.BMP\r\n");
  tree.Write("solo/P.BMP", PatternBmp(64, 8));
  const ToolRun run = Check({tree.Path("solo/SHOW.TXT")});
  EXPECT_EQ(run.Problems(),
            std::vector<std::string>({At("@/solo/SHOW.TXT:2: error: picture S:\\Q.BMP not found in @/solo")}));
  EXPECT_EQ(run.status, 1);
}

TEST_F(CheckTest, JsonHoldsTheSameProblems) {
  // One error and one warning, so the summary has two counts that are not zero. The missing
  // picture is not counted among the pictures.
  tree.Write(kScript, "NOPE.BMP\r\n-z\r\n");
  const ToolRun run = Check({"--json", "--root", tree.root()});
  EXPECT_EQ(run.status, 1);
  // The whole output is compared, so field order and line breaks are part of what is fixed here. A
  // DOS backslash is doubled once by JSON and again by the C++ literal.
  EXPECT_EQ(run.out, At("{\"problems\":[\n"
                        "{\"path\":\"@/A/SHOW/S.TXT\",\"line\":1,\"severity\":\"error\",\"id\":\"picture-missing\","
                        "\"message\":\"picture A:\\\\SHOW\\\\NOPE.BMP not found in @/A/SHOW\"},\n"
                        "{\"path\":\"@/A/SHOW/S.TXT\",\"line\":2,\"severity\":\"warning\",\"id\":\"dash-unknown\","
                        "\"message\":\"-z is not a command: the player takes the line for a pause\"}],\n"
                        "\"summary\":{\"errors\":1,\"warnings\":1,\"notes\":0,\"scripts\":1,\"pictures\":0}}\n"));
}

TEST_F(CheckTest, ExitStatusesAndTheSummary) {
  tree.Write(kScript, "P.BMP\r\n");
  tree.Write("A/SHOW/P.BMP", PatternBmp(64, 8));
  ToolRun run = Check();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "0 errors, 0 warnings, 0 notes in 1 script and 1 picture\n");

  // An unknown option, a folder that does not exist, a drive of two letters, and no arguments at
  // all. RunTool is called directly because Check would turn the empty list into a check of the
  // tree.
  for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
           {"--frobnicate", tree.root()},
           {"--root", tree.Path("nowhere")},
           {"--drive", "AB"},
           {},
       }) {
    run = RunTool(CheckMain, bad);
    // Status 2 sets a command that could not be carried out apart from 1, a show with errors.
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    // Exactly one line on stderr, which must start with the program's name.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.err.rfind("flipshow check: ", 0), 0u) << run.err;
  }
}

// What one line does in the player, in a few fields: the view after a picture line, the
// timer asked for, the screen's first byte, and the flags a dash command sets.
std::string PlayLine(const std::string& line) {
  PlayerWorld world;
  OpenPlayerWindow();
  world.tree().Write("A/P.BMP", PatternBmp(2000, 480));
  world.tree().Write("A/S.TXT", line + "\r\n");
  OpenScript("A:\\S.TXT");
  player.hostSetting = 2;
  HostClearCallLog();
  const int16_t result = RunScriptStep(player.scriptFile);
  int64_t timer = -1;
  for (const HostCallRecord& call : HostCallLog()) {
    if (call.number == kHostSetTimer && call.args.size() >= 3) timer = call.args[2];
  }
  if (player.stepTimer != 0) HostKillTimer(player.mainWindow, player.stepTimer);
  player.stepTimer = 0;
  // A picture line's screen is its picture; a dash line's may be a fill.
  const int screen = line[0] == '-' ? screenMemory[0] : 0;
  char out[160];
  std::snprintf(out, sizeof out, "r=%d view=%d,%d,%d,%d wrap=%d timer=%lld screen=%d battery=%d host=%d wait=%d",
                result, player.viewX, player.viewY, player.viewWidth, player.viewHeight, player.wrapMode,
                static_cast<long long>(timer), screen, player.showBattery, player.hostSetting,
                player.waitingForKey);
  DosClose(player.scriptFile);
  player.scriptFile = nullptr;
  return out;
}

struct LineCase {
  const char* line;
  const char* played;   // PlayLine's account of it
  const char* checked;  // the finding after "S.TXT:1", "" for none
};

// Each row of the player's dash and placement tables has lines here, played by the player and
// read by the checker: the checker says what the player does with each.
TEST_F(CheckTest, EachLineIsCheckedAsThePlayerPlaysIt) {
  const LineCase cases[] = {
      // Placement options.
      {"P.BMP x=100 y=20", "r=0 view=100,20,2000,480 wrap=0 timer=-1 screen=0 battery=0 host=2 wait=0", ""},
      {"P.BMP x = 100", "r=0 view=0,0,2000,480 wrap=0 timer=-1 screen=0 battery=0 host=2 wait=0",
       ":7: warning: \"x = 100\": no number right after the separator, so the view origin x stays as it was; write "
       "P.BMP x=100"},
      {"P.BMP x=abc", "r=0 view=0,0,2000,480 wrap=0 timer=-1 screen=0 battery=0 host=2 wait=0",
       ":7: warning: \"x=abc\": no number right after the separator, so the view origin x stays as it was; write "
       "P.BMP x=NUMBER"},
      {"P.BMP x=100,y=20", "r=0 view=100,0,2000,480 wrap=0 timer=-1 screen=0 battery=0 host=2 wait=0",
       ":7: warning: \"x=100,y=20\": the player reads x=100 and ignores \",y=20\"; write P.BMP x=100 y=20"},
      {"P.BMP x100", "r=0 view=0,0,2000,480 wrap=0 timer=-1 screen=0 battery=0 host=2 wait=0",
       ":7: warning: \"x100\": the character after the letter is taken as the separator, so the number read is 0; "
       "write P.BMP x=100"},
      {"P.BMP x:102", "r=0 view=100,0,2000,480 wrap=1 timer=-1 screen=0 battery=0 host=2 wait=0",
       ":7: note: \"x:102\": the view origin x becomes 100, a multiple of 4"},
      {"P.BMP y", "r=0 view=0,0,2000,480 wrap=0 timer=-1 screen=0 battery=0 host=2 wait=0",
       ":7: warning: \"y\": no number right after the separator, so the view origin y stays as it was; write P.BMP "
       "y=NUMBER"},
      {"P.BMP h=1000 v:300", "r=0 view=0,0,1000,300 wrap=2 timer=-1 screen=0 battery=0 host=2 wait=0", ""},
      {"P.BMP h=1001", "r=0 view=0,0,1000,480 wrap=0 timer=-1 screen=0 battery=0 host=2 wait=0",
       ":7: note: \"h=1001\": the scroll area width becomes 1000, a multiple of 4"},
      {"P.BMP vcx", "r=0 view=0,120,2000,480 wrap=0 timer=-1 screen=0 battery=0 host=2 wait=0",
       ":7: warning: \"vcx\": the player reads vc and ignores \"x\"; write P.BMP vc"},
      {"P.BMP xc yc", "r=0 view=680,120,2000,480 wrap=0 timer=-1 screen=0 battery=0 host=2 wait=0", ""},
      {"P.BMP zoom:2", "r=0 view=0,0,2000,480 wrap=0 timer=-1 screen=0 battery=0 host=2 wait=0",
       ":7: warning: \"zoom:2\" is not a placement option: the player skips it (the options are x, y, h, v with "
       "=NUMBER, and xc, yc)"},
      {" P.BMP", "r=-3 view=0,0,0,0 wrap=0 timer=-1 screen=0 battery=0 host=2 wait=0",
       ":1: warning: the line starts with a blank, so the player reads an empty picture name and shows only the "
       "failure; write \"P.BMP\""},
      // Dash commands, a row of the table each at least.
      {"-k+", "r=0 view=0,0,0,0 wrap=3 timer=-1 screen=0 battery=0 host=2 wait=1", ""},
      {"-kx", "r=0 view=0,0,0,0 wrap=0 timer=-1 screen=0 battery=0 host=2 wait=1",
       ":3: warning: \"-kx\": 'x' is not a wrap mode ('-', '|' or '+'), so scrolling while it waits does not wrap; "
       "write -k (or -k- -k| -k+)"},
      {"-c 3", "r=0 view=0,0,0,0 wrap=0 timer=-1 screen=255 battery=0 host=2 wait=0", ""},
      {"-c 5", "r=0 view=0,0,0,0 wrap=0 timer=-1 screen=85 battery=0 host=2 wait=0",
       ":4: warning: \"-c 5\": level 5 is outside 0 to 3, so the player fills with level 1 (light gray); write -c 0 "
       "(white) to -c 3 (black)"},
      {"-c black", "r=0 view=0,0,0,0 wrap=0 timer=-1 screen=85 battery=0 host=2 wait=0",
       ":4: warning: \"-c black\": no level can be read, so the player fills with level 1 (light gray); write -c 0 "
       "(white) to -c 3 (black)"},
      {"-b 440,10", "r=0 view=0,0,0,0 wrap=0 timer=-1 screen=0 battery=0 host=2 wait=0", ""},
      {"-b 440 ,10", "r=0 view=0,0,0,0 wrap=0 timer=-1 screen=0 battery=0 host=2 wait=0",
       ": warning: -b reads frequency,duration pairs; \"440\" is not one, so nothing of the line is played but the "
       "default beep"},
      {"-a", "r=0 view=0,0,0,0 wrap=0 timer=-1 screen=0 battery=1 host=2 wait=0", ""},
      {"-a on", "r=0 view=0,0,0,0 wrap=0 timer=-1 screen=0 battery=1 host=2 wait=0",
       ":4: warning: \"-a on\": -a (show or hide the battery indicator) reads nothing after its letter; \"on\" is "
       "ignored; write -a"},
      {"-x:8,80 2", "r=0 view=0,0,0,0 wrap=1 timer=200 screen=0 battery=0 host=2 wait=0", ""},
      {"-x:8,80 -3", "r=0 view=0,0,0,0 wrap=1 timer=65236 screen=0 battery=0 host=2 wait=0",
       ":9: warning: \"-3\": a negative time reaches the timer as a 16-bit count of 65236 ms (65.2 s); write "
       "-x:8,80 3"},
      {"-y:2,10 900", "r=0 view=0,0,0,0 wrap=2 timer=60000 screen=0 battery=0 host=2 wait=0",
       ":9: warning: \"900\": times above 600 tenths of a second are one minute; write -y:2,10 600"},
      {"-x:8,80 -16384", "r=-2 view=0,0,0,0 wrap=1 timer=-1 screen=0 battery=0 host=2 wait=0",
       ": error: \"-x:8,80 -16384\" will not start: no interval (add the tenths of a second between steps)"},
      {"-p 3", "r=0 view=0,0,0,0 wrap=0 timer=-1 screen=0 battery=0 host=3 wait=0", ""},
      {"-pause", "r=0 view=0,0,0,0 wrap=0 timer=-1 screen=0 battery=0 host=2 wait=0",
       ":2: warning: \"-pause\": no number after -p, so nothing happens; write -p NUMBER, or -10 for a pause of a "
       "second"},
      {"-h", "r=-2 view=0,0,0,0 wrap=0 timer=-1 screen=0 battery=0 host=2 wait=0",
       ": error: -h names no hotspot file"},
      {"-30", "r=0 view=0,0,0,0 wrap=0 timer=3000 screen=0 battery=0 host=2 wait=0", ""},
      {"-3s", "r=0 view=0,0,0,0 wrap=0 timer=300 screen=0 battery=0 host=2 wait=0",
       ":1: warning: \"-3s\": the player reads 3 tenths of a second and ignores \"s\"; write -30"},
      {"-900", "r=0 view=0,0,0,0 wrap=0 timer=60000 screen=0 battery=0 host=2 wait=0",
       ":1: warning: \"-900\": times above 600 tenths of a second are one minute; write -600 and -300 on the next "
       "line"},
      {"--5", "r=0 view=0,0,0,0 wrap=0 timer=65036 screen=0 battery=0 host=2 wait=0",
       ":1: warning: \"--5\": a negative time reaches the timer as a 16-bit count of 65036 ms (65.0 s); write -5"},
      {"-z", "r=0 view=0,0,0,0 wrap=0 timer=1000 screen=0 battery=0 host=2 wait=0",
       ": warning: -z is not a command: the player takes the line for a pause"},
  };
  std::set<char> dashRows, optionRows;
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string line = c.line;
    if (line[0] == '-') {
      dashRows.insert(DashCommandFor(line.size() > 1 ? line[1] : '\0').letter);
    } else {
      for (size_t i = 6; i < line.size(); ++i) {
        if ((i == 6 || line[i - 1] == ' ') && PlacementOptionFor(line[i]) != nullptr) {
          optionRows.insert(PlacementOptionFor(line[i])->letter);
        }
      }
    }
    EXPECT_EQ(PlayLine(line), c.played);
    TempTree show;
    show.Write("S.TXT", line + "\r\n");
    show.Write("P.BMP", PatternBmp(2000, 480));
    const ToolRun run = Check({show.Path("S.TXT")});
    std::vector<std::string> expected;
    const std::string script = FsRealPath(show.root()) + "/S.TXT:1";
    if (c.checked[0] != '\0') expected.push_back(script + c.checked);
    if (line[0] == ' ') expected.push_back(script + ": error: picture S:\\ not found in " + FsRealPath(show.root()));
    if (line == "-h") expected = {script + c.checked};
    EXPECT_EQ(run.Problems(), expected) << run.out;
  }
  EXPECT_EQ(dashRows.size(), static_cast<size_t>(kDashCommandCount));
  EXPECT_EQ(optionRows.size(), static_cast<size_t>(kPlacementOptionCount));
}

// The slips of a new author, one a line: each line has its finding, a clean show none.
TEST_F(CheckTest, EachCommonSlipHasAFindingOnItsLine) {
  tree.Write(kScript,
             "PHOTO.PNG\r\n P.BMP\r\nP.BMP x = 100\r\nP.BMP x=abc\r\nP.BMP x=100,y=20\r\nP.BMP zoom:2\r\n"
             "-pause\r\n-3s\r\n-900\r\n-c 5\r\n-x:8,80 -3\r\n");
  tree.Write("A/SHOW/P.BMP", PatternBmp(640, 240));
  tree.Write("A/SHOW/PHOTO.PNG", "\x89PNG\r\n\x1a\n0000IHDR");
  const ToolRun run = Check();
  std::set<int> lines;
  for (const std::string& problem : run.Problems()) {
    const std::string prefix = root + "/A/SHOW/S.TXT:";
    ASSERT_EQ(problem.rfind(prefix, 0), 0u) << problem;
    lines.insert(std::stoi(problem.substr(prefix.size())));
  }
  EXPECT_EQ(lines, std::set<int>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11})) << run.out;
  // The advice for the PNG writes a new file and names the line's change.
  EXPECT_NE(run.out.find("try flipshow convert " + root + "/A/SHOW/PHOTO.PNG " + root +
                         "/A/SHOW/PHOTO.BMP, then write PHOTO.BMP for PHOTO.PNG on this line"),
            std::string::npos)
      << run.out;

  // The JSON form gives each its id and column, for an editor to underline.
  const ToolRun json = Check({"--json", "--root", tree.root()});
  EXPECT_NE(json.out.find("\"line\":3,\"column\":7,\"severity\":\"warning\",\"id\":\"option-no-number\""),
            std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find("\"line\":8,\"column\":1,\"severity\":\"warning\",\"id\":\"time-rest-ignored\""),
            std::string::npos)
      << json.out;

  tree.Write(kScript, "P.BMP xc yc\r\n-k\r\n-c 0\r\n-30\r\n-x:8,80 2\r\n-b 440,10\r\n");
  EXPECT_EQ(Check().Problems(), std::vector<std::string>());
}

// An existing file is never a convert advice's output: the next free name is taken.
TEST_F(CheckTest, AdviceNeverWritesOverAFile) {
  tree.Write(kScript, "P.BMP\r\n");
  tree.Write("A/SHOW/P.BMP", Patched16(PatternBmp(8, 8), 28, 32));
  tree.Write("A/SHOW/P.MGB", "taken");
  ToolRun run = Check();
  EXPECT_NE(run.out.find("flipshow convert " + root + "/A/SHOW/P.BMP " + root +
                         "/A/SHOW/P-1.BMP, then write P-1.BMP for P.BMP on this line"),
            std::string::npos)
      << run.out;
  // An archive's advice names the files by their places in it, never the folder it was
  // unpacked into for the check.
  tree.Write("zipped/S.TXT", "P.BMP\r\n");
  tree.Write("zipped/P.BMP", Patched16(PatternBmp(8, 8), 28, 32));
  ASSERT_EQ(std::system(("cd " + tree.root() + " && zip -qr show.zip zipped").c_str()), 0);
  run = Check({tree.Path("show.zip")});
  EXPECT_EQ(run.Problems(),
            std::vector<std::string>({tree.Path("show.zip") + "/zipped/S.TXT:1: error: P.BMP cannot be read: bit count "
                                      "32; try flipshow convert zipped/P.BMP zipped/P.MGB in the show's folder, "
                                      "unpacked, then write P.MGB for P.BMP on this line"}))
      << run.out;
}

// Whole files: line ends, a Ctrl-Z inside, UTF-8, the list's doubles and slashes, names too
// long for the player, points outside the picture.
TEST_F(CheckTest, WholeFilesAreReadAsThePlayerReadsThem) {
  tree.Write(kList, "A:\\SHOW\\S.TXT\r\nA:\\SHOW\\T.TXT\r\nA:\\SHOW\\S.TXT\r\nA:/SHOW/V.TXT\r\n");
  tree.Write("A/SHOW/V.TXT", "-k\r\n");
  tree.Write(kScript, "P.BMP\r-k\r");
  tree.Write("A/SHOW/T.TXT", "MAP.BMP\r\n-h MAP.HOT\r\n\x1A" "P.BMP\r\n");
  tree.Write("A/SHOW/U.TXT", "P.BMP\r\n-k\r\n");
  tree.Write("A/SHOW/P.BMP", PatternBmp(640, 240));
  tree.Write("A/SHOW/MAP.BMP", PatternBmp(640, 240));
  tree.Write("A/SHOW/MAP.HOT", "10,10 " + std::string(80, 'A') + "\r\n700,10 S.TXT\r\n");
  const ToolRun run = Check();
  EXPECT_EQ(run.Problems(),
            std::vector<std::string>({
                At("@/A/SHOW/S.TXT:1: warning: the lines end in CR alone; the player ends a line only at LF, so it "
                   "reads the whole file as one line (flipshow check --fix writes CR LF)"),
                At("@/A/SHOW/S.TXT:1: error: picture A:\\SHOW\\P.BMP\r-k not found in @/A/SHOW"),
                At("@/A/SHOW/T.TXT:3:1: warning: a Ctrl-Z ends the file for the player: the 7 bytes after it are "
                   "never read"),
                At("@/A/SHOW/MAP.HOT:1: warning: script name of 80 characters; the player keeps 79 and opens " +
                   std::string(79, 'A')),
                At("@/A/SHOW/MAP.HOT:1: error: the path A:\\SHOW\\" + std::string(79, 'A') +
                   " is 87 characters; the player keeps 81 and treats it as not found"),
                At("@/A/SHOW/MAP.HOT:2: warning: hotspot 700,10 S.TXT lies outside the 640 x 240 picture MAP.BMP "
                   "that the -h follows"),
                At("@/D/DATA/FLIPSHOW/FLIPSHOW.TXT:3: warning: the list names A:\\SHOW\\S.TXT again (first on line "
                   "1); F3 plays the same script"),
                At("@/D/DATA/FLIPSHOW/FLIPSHOW.TXT:4:3: warning: the path A:/SHOW/V.TXT has '/' where DOS wants '\\'; "
                   "write A:\\SHOW\\V.TXT (flipshow check --fix does)"),
                At("@/A/SHOW/U.TXT: warning: U.TXT looks like a script, but no list line or hotspot leads to it"),
            }))
      << run.out;

  // A file in UTF-8 is told of once, at its first character that is not ASCII.
  tree.Write(kList, "A:\\SHOW\\S.TXT\r\n");
  std::filesystem::remove(tree.Path("A/SHOW/U.TXT"));
  tree.Write(kScript, "-k\r\n-5 ü\r\n-5 ß\r\n");
  EXPECT_EQ(Check().Problems(),
            std::vector<std::string>({At("@/A/SHOW/S.TXT:2:4: warning: the file is UTF-8 (first at this place); the "
                                         "player reads CP932, so save the file in CP932"),
                                      At("@/A/SHOW/T.TXT: warning: T.TXT looks like a script, but no list line or "
                                         "hotspot leads to it"),
                                      At("@/A/SHOW/V.TXT: warning: V.TXT looks like a script, but no list line or "
                                         "hotspot leads to it")}));
}

// Every file below `folder` with its bytes and time of change.
std::map<std::string, std::pair<std::string, int64_t>> Snapshot(const std::string& folder) {
  std::map<std::string, std::pair<std::string, int64_t>> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    FsInfo info;
    FsStat(entry.path().string(), &info);
    // A folder has no bytes of its own, but its time of change is recorded, so a file made and
    // removed again inside it would still show.
    const std::vector<uint8_t> bytes = entry.is_regular_file() ? ReadHostFile(entry.path().string()) : std::vector<uint8_t>();
    files[entry.path().string()] = {Text(bytes), info.modifiedNs};
  }
  return files;
}

TEST_F(CheckTest, TheShowIsNeverWritten) {
  // With a state file in place, a check that saved the choice of show as the player does would
  // change its bytes or time.
  tree.Write("D/登録ｿﾌﾄ/FLIPSHOW.TMP", "10\r\n0\r\n");
  tree.Write(kScript, "P.BMP\r\n-h MAP.HOT\r\n");
  tree.Write("A/SHOW/P.BMP", PatternBmp(640, 240));
  tree.Write("A/SHOW/MAP.HOT", "10,10 S.TXT\r\n");
  // Taken after the last write of the test, so a difference can only come from the check.
  const auto before = Snapshot(tree.root());
  const ToolRun run = Check();
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(Snapshot(tree.root()), before);
}

TEST_F(CheckTest, FixRewritesOnlyTheCertainFixesIntoACopy) {
  tree.Write(kList, "\xEF\xBB\xBF" "A:/SHOW/S.TXT\r\n");
  tree.Write(kScript, "P.BMP\r-k\r-3s\r");
  tree.Write("A/SHOW/P.BMP", PatternBmp(640, 240));
  const auto before = Snapshot(tree.root());
  const std::string copy = root + ".fixed";
  ToolRun run = Check({"--fix", tree.root()});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(Snapshot(tree.root()), before);  // the show itself is left as it was
  EXPECT_EQ(Text(ReadHostFile(copy + "/" + kList)), "A:\\SHOW\\S.TXT\r\n");
  EXPECT_EQ(Text(ReadHostFile(copy + "/" + kScript)), "P.BMP\r\n-k\r\n-3s\r");
  EXPECT_EQ(Text(ReadHostFile(copy + "/A/SHOW/P.BMP")), Text(PatternBmp(640, 240)));
  // What changed, then the copy's own report: the guess about "-3s" stays a warning.
  EXPECT_EQ(run.Problems(),
            std::vector<std::string>({
                "fixed " + copy + "/A/SHOW/S.TXT:1: 2 line ends of CR alone made CR LF",
                "fixed " + copy + "/D/DATA/FLIPSHOW/FLIPSHOW.TXT:1: the UTF-8 byte-order mark removed",
                "fixed " + copy + "/D/DATA/FLIPSHOW/FLIPSHOW.TXT:1: '/' made '\\' in the path",
                "3 changes in " + copy,
                copy + "/A/SHOW/S.TXT:3:1: warning: \"-3s\": the player reads 3 tenths of a second and ignores \"s\"; "
                       "write -30",
            }))
      << run.out;
  // A second fix does not write over the first.
  run = Check({"--fix", tree.root()});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "flipshow check: " + copy + " is there already: remove it, or fix the show in place with --in-place\n");
  std::filesystem::remove_all(copy);

  run = Check({"--fix", "--in-place", tree.root()});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(Text(ReadHostFile(tree.Path(kScript))), "P.BMP\r\n-k\r\n-3s\r");
  EXPECT_FALSE(std::filesystem::exists(copy));

  // An archive has no folder to fix; --in-place alone is a slip of the command line.
  tree.Write("SHOW.zip", "PK\x03\x04");
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--fix", tree.Path("SHOW.zip")}, {"--in-place", tree.root()}}) {
    run = Check(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
  EXPECT_NE(Check({"--fix", tree.Path("SHOW.zip")}).err.find("is an archive: unpack it"), std::string::npos);
}

// The hotspots a -h can choose, found with the points near each, are those found by cutting
// each point's cell with every other: points on, at the edge of and outside the picture, and
// points at the same place.
TEST(HotspotCellsTest, TheQuickWayChoosesWhatThePlainWayChooses) {
  uint32_t seed = 7;
  const auto next = [&](int range) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % static_cast<uint32_t>(range));
  };
  int outsideChosen = 0, outsideNot = 0;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    const double w = 100 + next(600), h = 50 + next(300);
    std::vector<SpotPoint> spots;
    const int n = 2 + next(120);
    for (int i = 0; i < n; ++i) {
      const int kind = next(4);
      if (kind == 0 && !spots.empty()) {
        spots.push_back(spots[static_cast<size_t>(next(static_cast<int>(spots.size())))]);  // at an earlier place
      } else if (kind == 1) {
        spots.push_back({static_cast<double>(next(static_cast<int>(w) * 3) - static_cast<int>(w)),
                         static_cast<double>(next(static_cast<int>(h) * 3) - static_cast<int>(h))});  // often outside
      } else {
        spots.push_back({static_cast<double>(next(static_cast<int>(w) + 1)), static_cast<double>(next(static_cast<int>(h) + 1))});
      }
    }
    const std::vector<bool> quick = EverChosenSpots(spots, w, h);
    for (size_t i = 0; i < spots.size(); ++i) {
      EXPECT_EQ(quick[i], EverChosenPlain(spots, i, w, h)) << "point " << i << " at " << spots[i].x << "," << spots[i].y;
      if (spots[i].x < 0 || spots[i].y < 0 || spots[i].x > w || spots[i].y > h) (quick[i] ? outsideChosen : outsideNot)++;
    }
  }
  // Points outside the picture were both chosen and not, so both ways of telling were tried.
  EXPECT_GT(outsideChosen, 20);
  EXPECT_GT(outsideNot, 20);
}

// Attribute values of the elements an XPath expression finds.
std::vector<std::string> Attributes(xmlDocPtr doc, const char* path, const char* attribute) {
  std::vector<std::string> out;
  xmlXPathContextPtr context = xmlXPathNewContext(doc);
  xmlXPathRegisterNs(context, BAD_CAST "s", BAD_CAST "http://www.w3.org/2000/svg");
  xmlXPathObjectPtr found = xmlXPathEvalExpression(BAD_CAST path, context);
  for (int i = 0; found != nullptr && found->nodesetval != nullptr && i < found->nodesetval->nodeNr; ++i) {
    xmlChar* value = xmlGetProp(found->nodesetval->nodeTab[i], BAD_CAST attribute);
    out.push_back(value == nullptr ? "" : reinterpret_cast<const char*>(value));
    xmlFree(value);
  }
  xmlXPathFreeObject(found);
  xmlXPathFreeContext(context);
  return out;
}

std::vector<uint8_t> FromBase64(const std::string& text) {
  std::vector<uint8_t> out;
  uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const char* at = std::strchr(digits, c);
    if (c == '=' || at == nullptr) break;
    bits = bits << 6 | static_cast<uint32_t>(at - digits);
    if ((count += 6) >= 8) out.push_back(static_cast<uint8_t>(bits >> (count -= 8)));
  }
  return out;
}

TEST_F(CheckTest, TheMapDrawsEachScriptItsKeysJumpsPointsAndFindings) {
  tree.Write(kList, "A:\\SHOW\\S.TXT\r\nA:\\SHOW\\B.TXT\r\n");
  tree.Write(kScript, "MAP.BMP\r\n-k\r\n-h MAP.HOT\r\n");
  tree.Write("A/SHOW/MAP.BMP", PatternBmp(1280, 480));
  tree.Write("A/SHOW/MAP.HOT", "100,100 A.TXT\r\n900,300 B.TXT\r\n");
  tree.Write("A/SHOW/A.TXT", "P.MGB x=abc\r\n");
  tree.Write("A/SHOW/B.TXT", "P.MGB\r\n");
  tree.Write("A/SHOW/U.TXT", "P.MGB\r\n");
  tree.Write("A/SHOW/P.MGB", Text(EncodeMgb({640, 240, std::vector<uint8_t>(640 * 240, 3)}, MgbRows::kCoded)));
  const std::string svg = tree.Path("map.svg");
  const ToolRun run = Check({"--root", tree.root(), "--map", svg});
  EXPECT_EQ(run.status, 0) << run.out << run.err;

  xmlDocPtr doc = xmlReadFile(svg.c_str(), nullptr, XML_PARSE_NONET);
  ASSERT_NE(doc, nullptr) << "not well-formed XML";
  // A box for the list, each script (the one nothing leads to too) and the hotspot file.
  EXPECT_EQ(Attributes(doc, "//s:g[@class='list']", "data-path"), std::vector<std::string>({root + "/" + kList}));
  EXPECT_EQ(Attributes(doc, "//s:g[@class='script']", "data-path"),
            std::vector<std::string>({root + "/A/SHOW/S.TXT", root + "/A/SHOW/A.TXT", root + "/A/SHOW/B.TXT",
                                      root + "/A/SHOW/U.TXT"}));
  EXPECT_EQ(Attributes(doc, "//s:g[@class='hotspots']", "data-path"), std::vector<std::string>({root + "/A/SHOW/MAP.HOT"}));
  // Arrows: F1 and F2 from the list; -h to the hotspot file and on to both of its scripts.
  EXPECT_EQ(Attributes(doc, "//s:path[@class='key']", "d").size(), 2u);
  EXPECT_EQ(Attributes(doc, "//s:path[@class='jump']", "d").size(), 3u);
  EXPECT_EQ(Attributes(doc, "//s:circle[@class='spot']", "cx").size(), 2u);
  // The finding of A.TXT is marked on its box alone.
  EXPECT_EQ(Attributes(doc, "//s:g[s:g[@class='finding']]", "data-path"), std::vector<std::string>({root + "/A/SHOW/A.TXT", root + "/A/SHOW/U.TXT"}));
  // Thumbnails are PNG pictures of the scripts' first pictures: P.MGB is all black.
  const std::vector<std::string> images = Attributes(doc, ("//s:g[@data-path='" + root + "/A/SHOW/B.TXT']/s:image").c_str(), "href");
  ASSERT_EQ(images.size(), 1u);
  const std::string prefix = "data:image/png;base64,";
  ASSERT_EQ(images[0].rfind(prefix, 0), 0u);
  const std::vector<uint8_t> png = FromBase64(images[0].substr(prefix.size()));
  tree.Write("thumb.png", Text(png));
  int width = 0, height = 0;
  std::vector<uint8_t> levels;
  ASSERT_TRUE(ReadGrayPng(tree.Path("thumb.png"), &width, &height, &levels));
  EXPECT_EQ(std::pair(width, height), std::pair(200, 75));
  EXPECT_EQ(std::count(levels.begin(), levels.end(), 3), width * height);
  EXPECT_EQ(Attributes(doc, "//s:image", "href").size(), 4u);  // S, A, B and the hotspot file's; U is not read
  xmlFreeDoc(doc);

  // The same drawing in a page.
  const std::string html = tree.Path("map.html");
  EXPECT_EQ(Check({"--root", tree.root(), "--map", html}).status, 0);
  const std::string page = Text(ReadHostFile(html));
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(page.find("<svg xmlns=\"http://www.w3.org/2000/svg\""), std::string::npos);
  EXPECT_EQ(Check({"--root", tree.root(), "--map", tree.Path("map.pdf")}).status, 2);
}

TEST_F(CheckTest, APictureThePlayerCannotOpenIsTold) {
  // Reading permissions do not bind the superuser, so the check runs as nobody in a child.
  tree.Write(kScript, "P.BMP\r\n");
  tree.Write("A/SHOW/P.BMP", PatternBmp(64, 8));
  // Takes away every permission on the picture alone, so it is found but cannot be opened.
  chmod(tree.Path("A/SHOW/P.BMP").c_str(), 0);
  // mkdtemp makes a folder that only its owner may enter. The root and each folder on the way to
  // the list and the script are opened up, or the child would fail before it reached the picture.
  for (const std::string& folder : {std::string(""), std::string("/A"), std::string("/A/SHOW"), std::string("/D"),
                                    std::string("/D/DATA"), std::string("/D/DATA/FLIPSHOW")}) {
    chmod((tree.root() + folder).c_str(), 0755);
  }
  chmod(tree.Path(kList).c_str(), 0644);
  chmod(tree.Path(kScript).c_str(), 0644);
  // The child's output comes back through this pipe, since what it writes to memory is not seen by
  // the parent.
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipeFds[0]);
    // The group goes first, because after setuid the process may no longer change it. Status 99
    // tells a failed switch from a result of the check. A test already run by an ordinary user
    // skips the switch, as the permissions bind it anyway.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(99);
    FILE* out = fdopen(pipeFds[1], "w");
    // Both streams go into the pipe, so an unexpected complaint shows up in the failure message.
    const int status = CheckMain({"--root", tree.root()}, out, out);
    // _exit does not flush stdio, so the output must be closed first. _exit is used so that the
    // child runs none of the exit handlers it inherited from the test program.
    std::fclose(out);
    _exit(status);
  }
  // While the parent holds a write end open, the loop below would never see the end of the output.
  close(pipeFds[1]);
  std::string out;
  char buffer[512];
  // Read to the end before waiting: a child blocked on a full pipe would never exit.
  for (ssize_t got; (got = read(pipeFds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(got));
  close(pipeFds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1) << out;
  // Only the first line is compared; the summary follows it.
  EXPECT_EQ(out.substr(0, out.find('\n')),
            At("@/A/SHOW/S.TXT:1: error: picture A:\\SHOW\\P.BMP cannot be opened: Permission denied"));
}

}  // namespace

#ifdef FLIPSHOW_DEMO_DRIVES
namespace {

TEST(DemoCheckTest, TheBundledDemoShowChecksWithoutAnError) {
  ResetPlayerWorld();
  const ToolRun run = RunTool(CheckMain, {"--root", FLIPSHOW_DEMO_DRIVES});
  ResetPlayerWorld();
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out.find(": error: "), std::string::npos) << run.out;
  // Entries 3 to 9 are left empty on purpose, so that the gallery is Shift+F1.
  EXPECT_EQ(run.Problems(), std::vector<std::string>({std::string(FLIPSHOW_DEMO_DRIVES) +
                                                      "/D/DATA/FLIPSHOW/FLIPSHOW.TXT:4: warning: entries 3 to 9 are "
                                                      "empty: F4 to F10 play entry 0 instead"}));
}

}  // namespace
#endif
