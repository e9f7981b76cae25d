// The version, the state file, the list file search and the list entries.
#include <gtest/gtest.h>

#include "app/player_state.h"
#include "platform/dos/stream.h"
#include "script/launch_files.h"
#include "script/text_routines.h"
#include "tests/support/player_world.h"

namespace {

const char kStateFolder[] = "D/登録ｿﾌﾄ";
const char kStateFile[] = "D/登録ｿﾌﾄ/FLIPSHOW.TMP";

class LaunchFilesTest : public ::testing::Test {
 protected:
  // The check runs before the world is torn down, so a lookup that returns early without closing
  // its file fails here even when its results are right.
  void TearDown() override { EXPECT_EQ(DosOpenStreamCount(), 0); }
  TempTree& tree() { return world.tree(); }
  void Resolve(const std::string& program) { ResolveLaunchFiles(program.c_str()); }
  PlayerWorld world;
};

TEST_F(LaunchFilesTest, VersionComesFromTheDigitsBeforeTheExtension) {
  struct Case {
    const char* program;
    int16_t version;
  } cases[] = {
      {"A:\\FLIPSH12.EXE", 12}, {"C:\\BIN\\FLIPSHOW.EXE", 0}, {"A:\\F7.EXE", 7},       {"12.EXE", 12},
      {".EXE", 0},              {"A:\\FLIPSH12", 0},          {"A:\\V1.2\\X", 1},      {"A:\\F123456.EXE", -7616},
      {"A:\\F0012.E.X", 0},     {"A:\\F0012.EXE", 12},
  };
  for (const Case& c : cases) {
    Resolve(c.program);
    EXPECT_EQ(player.versionNumber, c.version) << c.program;
  }
}

// The first number is compared with the program's version, here 12: equal hides the title,
// anything else shows it. The second is the list index and is kept even when the versions differ,
// as in 11 and 5. A first field that is no number leaves the index at 0, and so does a 0x1A byte,
// which ends the text before the 3.
TEST_F(LaunchFilesTest, StateFileDecidesTheSplashAndTheRememberedScript) {
  struct Case {
    const char* content;  // nullptr: no state file
    int16_t showTitle;
    int16_t listIndex;
  } cases[] = {
      {nullptr, 1, 0},       {"12\r\n5\r\n", 0, 5}, {"11\r\n5\r\n", 1, 5}, {"12\r\n", 0, 0},
      {"", 1, 0},            {"x\r\n5\r\n", 1, 0},  {"12 3", 0, 3},         {"12\r\n\x1A" "3\r\n", 0, 0},
  };
  tree().Write("D/DATA/FLIPSHOW/FLIPSHOW.TXT", "");  // a list with no lines: no script found
  for (const Case& c : cases) {
    if (c.content != nullptr) {
      tree().Write(kStateFile, c.content);
    } else {
      // Written and then removed, so that the folder exists and only the file is absent.
      tree().Write(kStateFile, "");
      std::remove(tree().Path(kStateFile).c_str());
    }
    Resolve("A:\\FLIPSH12.EXE");
    EXPECT_EQ(player.showTitle, c.showTitle) << (c.content ? c.content : "(none)");
    // An empty list sends any index back to 0; look at what the state file gave first.
    player.listIndex = -1;
    // The -1 set before this call shows that resolving sets the index itself and does not just
    // leave the earlier 0 standing.
    Resolve("A:\\FLIPSH12.EXE");
    EXPECT_EQ(player.listIndex, 0);
  }
  // With a list long enough the remembered index is kept.
  std::string list;
  // Eight entries cover the largest remembered index, 5, and each script exists, so none is
  // reported missing.
  for (int i = 0; i < 8; ++i) {
    list += "A:\\S" + std::to_string(i) + ".TXT\r\n";
    tree().Write("A/S" + std::to_string(i) + ".TXT", "");
  }
  tree().Write("D/DATA/FLIPSHOW/FLIPSHOW.TXT", list);
  for (const Case& c : cases) {
    if (c.content == nullptr) continue;
    tree().Write(kStateFile, c.content);
    Resolve("A:\\FLIPSH12.EXE");
    EXPECT_EQ(player.listIndex, c.listIndex) << c.content;
    EXPECT_EQ(player.scriptPath, "A:\\S" + std::to_string(c.listIndex) + ".TXT");
  }
}

// On D the 受信BOX folder is tried before FLIPSHOW. Drive A is searched only when the program path
// starts with A, in either case. With nothing found, a program on A reports the full
// A:\DATA\FLIPSHOW path as missing, one on C just the bare file name.
TEST_F(LaunchFilesTest, ListFileSearchOrderAndDriveA) {
  const std::string inbox = "D/DATA/受信BOX/FLIPSHOW.TXT";
  struct Case {
    std::vector<std::string> lists;  // host paths that exist
    const char* program;
    std::string listPath;            // expected, CP932
    std::string missing;
  } cases[] = {
      {{inbox, "D/DATA/FLIPSHOW/FLIPSHOW.TXT"}, "C:\\FLIPSH10.EXE", Sjis("D:\\DATA\\受信BOX\\FLIPSHOW.TXT"), ""},
      {{"D/DATA/FLIPSHOW/FLIPSHOW.TXT"}, "C:\\FLIPSH10.EXE", "D:\\DATA\\FLIPSHOW\\FLIPSHOW.TXT", ""},
      {{"A/DATA/FLIPSHOW/FLIPSHOW.TXT"}, "C:\\FLIPSH10.EXE", "", "FLIPSHOW.TXT"},
      {{"A/DATA/FLIPSHOW/FLIPSHOW.TXT"}, "a:\\FLIPSH10.EXE", "A:\\DATA\\FLIPSHOW\\FLIPSHOW.TXT", ""},
      {{"A/DATA/受信BOX/FLIPSHOW.TXT"}, "A:\\FLIPSH10.EXE", Sjis("A:\\DATA\\受信BOX\\FLIPSHOW.TXT"), ""},
      {{}, "A:\\FLIPSH10.EXE", "", "A:\\DATA\\FLIPSHOW\\FLIPSHOW.TXT"},
      {{}, "C:\\BIN\\FLIPSHOW.EXE", "", "FLIPSHOW.TXT"},
  };
  for (const Case& c : cases) {
    // A new tree is mapped for each case, so a list written for an earlier one cannot be found by
    // a later one.
    TempTree fresh;
    fresh.MapAsRoot();
    for (const std::string& path : c.lists) fresh.Write(path, "");
    Resolve(c.program);
    EXPECT_EQ(player.listPath, c.listPath) << c.program;
    EXPECT_EQ(player.missingName, c.missing) << c.program;
    EXPECT_EQ(player.scriptPath, std::string()) << c.program;  // the lists are empty
  }
}

// A file name that begins with "macos", in any case and with or without a folder, selects the
// fixed script. A list and a state file are present to show that neither is used: the index is 0,
// not 3, and the title stays off for macos1.exe although its digit 1 differs from the stored 0.
TEST_F(LaunchFilesTest, MacosNamesPlayTheFixedScript) {
  tree().Write("D/DATA/FLIPSHOW/FLIPSHOW.TXT", "A:\\OTHER.TXT\r\n");
  tree().Write("A/OTHER.TXT", "");
  tree().Write(kStateFile, "0\r\n3\r\n");
  for (const char* program : {"A:\\macos1.exe", "C:\\BIN\\MacOS.exe", "MACOSX"}) {
    Resolve(program);
    EXPECT_STREQ(player.scriptPath, "A:\\BMP\\MACBMP.TXT") << program;
    // The length is the position of the last backslash, so the first 6 characters are A:\BMP.
    EXPECT_EQ(player.scriptDirLen, 6) << program;
    EXPECT_STREQ(player.listPath, "") << program;
    EXPECT_EQ(player.listIndex, 0) << program;
    EXPECT_EQ(player.showTitle, 0) << program;
  }
  // One letter short of the prefix, the normal search is back. The remembered index 3 is past the
  // single entry, so entry 0 is played.
  Resolve("A:\\MACO.EXE");
  EXPECT_STREQ(player.scriptPath, "A:\\OTHER.TXT");
  EXPECT_STREQ(player.listPath, "D:\\DATA\\FLIPSHOW\\FLIPSHOW.TXT");
}

TEST_F(LaunchFilesTest, ListEntries) {
  const std::string line81(81, 'X');
  tree().Write("D/DATA/FLIPSHOW/FLIPSHOW.TXT",
               "A:\\SHOW\\ONE.TXT\r\nTWO.TXT  \r\n\r\nA:\\NOPE.TXT\r\n" + line81 + "\r\nA:\\SHOW\\ONE.TXT");
  tree().Write("A/SHOW/ONE.TXT", "");
  tree().Write("A/TWO.TXT  ", "");  // blanks at the end of a line stay part of the name
  Resolve("A:\\FLIPSH10.EXE");
  ASSERT_STREQ(player.listPath, "D:\\DATA\\FLIPSHOW\\FLIPSHOW.TXT");
  // A script that is found leaves the missing name empty; one that is not keeps its path, repeats
  // it as the missing name and has folder length 0. An empty line or an index outside the list
  // clears all three. Length -1 means the name has no folder part, which differs from 0.
  struct Case {
    int16_t n;
    std::string script, missing;
    int16_t dirLen;
  } cases[] = {
      {0, "A:\\SHOW\\ONE.TXT", "", 7},
      {1, "TWO.TXT  ", "", -1},               // relative to the current folder (A:\)
      {2, "", "", 0},                         // an empty line
      {3, "A:\\NOPE.TXT", "A:\\NOPE.TXT", 0},  // a missing script
      {4, line81, line81, 0},                 // 81 characters: one read
      {5, "", "", 0},                         // its bare line end is the next entry
      {6, "A:\\SHOW\\ONE.TXT", "", 7},         // no final line end
      {7, "", "", 0},                         // past the end
      {-1, "", "", 0},
  };
  for (const Case& c : cases) {
    ReadListEntry(c.n);
    EXPECT_EQ(player.scriptPath, c.script) << c.n;
    EXPECT_EQ(player.missingName, c.missing) << c.n;
    EXPECT_EQ(player.scriptDirLen, c.dirLen) << c.n;
  }
}

// Index 7 in a list of three goes to entry 0, not to the last one. The stored version 10 still
// matches the program, so the title stays hidden.
TEST_F(LaunchFilesTest, ARememberedIndexPastTheListFallsBackToTheFirstEntry) {
  tree().Write("D/DATA/FLIPSHOW/FLIPSHOW.TXT", "A:\\A.TXT\r\nA:\\B.TXT\r\nA:\\C.TXT\r\n");
  for (const char* s : {"A/A.TXT", "A/B.TXT", "A/C.TXT"}) tree().Write(s, "");
  tree().Write(kStateFile, "10\r\n7\r\n");
  Resolve("A:\\FLIPSH10.EXE");
  EXPECT_EQ(player.listIndex, 0);
  EXPECT_STREQ(player.scriptPath, "A:\\A.TXT");
  EXPECT_EQ(player.showTitle, 0);
}

TEST_F(LaunchFilesTest, SaveStateWritesTwoCrLfLinesOnlyWithAList) {
  player.versionNumber = 12;
  player.listIndex = 5;
  SaveState();  // no list file in use
  EXPECT_FALSE(tree().Exists(kStateFile));
  CopyText(player.listPath, "D:\\DATA\\FLIPSHOW\\FLIPSHOW.TXT", kListPathSize);
  SaveState();  // the folder does not exist: nothing is written, nothing made
  EXPECT_FALSE(tree().Exists(kStateFolder));
  tree().MakeDir(kStateFolder);
  // The old text is longer than the seven new bytes, so the exact comparison below fails if the
  // file is overwritten without being cut short.
  tree().Write(kStateFile, "old contents that are longer\r\n");
  SaveState();
  EXPECT_EQ(tree().Read(kStateFile), "12\r\n5\r\n");
}

// All CR and LF characters at the end go, in any order, while blanks and a CR inside the text
// stay. The result is the index of the last character left, so an empty text gives -1.
TEST(TextRoutinesTest, TrimLineEndAndLastSeparator) {
  struct Trim {
    const char* in;
    const char* out;
    int16_t last;
  } trims[] = {{"abc\r\n", "abc", 2}, {"ab \n\r\n\r", "ab ", 2}, {"\r\n", "", -1}, {"", "", -1}, {"a\rb", "a\rb", 2}};
  for (const Trim& t : trims) {
    char buffer[32];
    // The text is trimmed in place, so each literal is copied to a writable buffer first.
    CopyText(buffer, t.in, 32);
    EXPECT_EQ(TrimLineEnd(buffer), t.last) << t.in;
    EXPECT_STREQ(buffer, t.out);
  }
  EXPECT_EQ(LastSeparator("A:\\BMP\\MACBMP.TXT"), 6);
  // A colon counts as a separator too, so a drive without a backslash gives 1.
  EXPECT_EQ(LastSeparator("A:X.TXT"), 1);
  EXPECT_EQ(LastSeparator("X.TXT"), -1);
  EXPECT_EQ(LastSeparator(""), -1);
}

}  // namespace
