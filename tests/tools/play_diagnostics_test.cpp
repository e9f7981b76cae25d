// The diagnostics of a playing show: each failure the device shows on its screen comes out
// once as a line in the form of flipshow check, and the run itself is the same with or
// without them: screen memory and host calls alike.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/dos/stream.h"
#include "platform/host/screen.h"
#include "platform/host_fs.h"
#include "tests/support/player_world.h"
#include "tests/support/show_builder.h"
#include "tests/tools/tool_output.h"
#include "verbs/check/play_diagnostics.h"
#include "generators/picture_writer.h"

namespace {

// What one run leaves behind. The first two fields are compared with the expected text, the last
// two with a second run of the same show, so both runs fill all four.
struct Played {
  std::string diagnostics;
  int errors = 0;
  std::vector<uint8_t> calls;
  std::vector<uint8_t> screen;
};

// One row of the table below. The files are host paths inside the world's tree with their bytes,
// and the keys are handed to UseKeys as they stand. An empty expected list means that the watched
// run must stay silent and count no error.
struct FailingShow {
  const char* what;
  std::vector<std::pair<std::string, std::string>> files;
  const char* keys;
  std::vector<std::string> expected;  // "@" stands for the show's folder
};

std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Plays the show in a fresh world, with the diagnostics watching or not.
Played Play(const FailingShow& show, bool diagnose, std::string* root) {
  PlayerWorld world;
  world.tree().Write("D/登録ｿﾌﾄ/FLIPSHOW.TMP", "10\r\n0\r\n");
  bool ownList = false;
  for (const auto& file : show.files) ownList = ownList || file.first.rfind("D/DATA/FLIPSHOW/", 0) == 0;
  if (!ownList) world.tree().Write("D/DATA/FLIPSHOW/FLIPSHOW.TXT", "A:\\SHOW\\S.TXT\r\n");
  for (const auto& [path, bytes] : show.files) world.tree().Write(path, bytes);
  *root = FsRealPath(world.tree().root());
  world.UseKeys(show.keys);
  Played played;
  FILE* out = std::tmpfile();
  if (diagnose) {
    PlayDiagnostics diagnostics(out);
    DiagnosingBackend watched(&world.backend(), &diagnostics);
    HostInstallBackend(&watched);
    world.Run();
    HostInstallBackend(&world.backend());
    played.errors = diagnostics.errors();
  } else {
    world.Run();
  }
  played.diagnostics = ReadBack(out);
  std::fclose(out);
  played.calls = world.Calls();
  played.screen.assign(screenMemory, screenMemory + kScreenBytes);
  return played;
}

TEST(PlayDiagnosticsTest, EachFailureOnTheScreenIsToldOnceAndTheRunStaysTheSame) {
  std::vector<uint8_t> wide = PatternBmp(8, 8);
  PutLe16(&wide, 28, 32);
  GrayPicture gray{64, 4, std::vector<uint8_t>(256, 1)};
  std::vector<uint8_t> broken = EncodeMgb(gray, MgbRows::kCoded);
  broken[14] = 0;
  const std::string picture = Text(PatternBmp(640, 240));
  const std::string convert =
      "try flipshow convert @/A/SHOW/BAD.BMP @/A/SHOW/BAD.MGB, then write BAD.MGB for BAD.BMP on this line";
  const std::vector<FailingShow> shows = {
      {"a clean show", {{"A/SHOW/S.TXT", "P.BMP\r\n-k\r\n"}, {"A/SHOW/P.BMP", picture}}, "Enter*3", {}},
      {"a picture the player refuses",
       {{"A/SHOW/S.TXT", "P.BMP\r\n-k\r\nBAD.BMP\r\n-k\r\n"}, {"A/SHOW/P.BMP", picture}, {"A/SHOW/BAD.BMP", Text(wide)}},
       "wait:100,Enter",
       {"@/A/SHOW/S.TXT:3: error: BAD.BMP cannot be read: bit count 32; " + convert}},
      {"a missing picture, shown again on every loop",
       {{"A/SHOW/S.TXT", "NOPE.BMP\r\n"}},
       "wait:100,Enter,wait:100,Enter,wait:100,Enter",
       {"@/A/SHOW/S.TXT:1: error: picture A:\\SHOW\\NOPE.BMP not found in @/A/SHOW"}},
      {"a broken MGB row, at the byte the screen shows",
       {{"A/SHOW/S.TXT", "P.MGB\r\n"}, {"A/SHOW/P.MGB", Text(broken)}},
       "",
       {"@/A/SHOW/S.TXT:1: error: P.MGB cannot be read: MGB coded row broken at byte 15; try flipshow convert "
        "@/A/SHOW/P.MGB @/A/SHOW/P.BMP, then write P.BMP for P.MGB on this line"}},
      {"a scroll that does not start",
       {{"A/SHOW/S.TXT", "-x:8,80\r\n"}},
       "",
       {"@/A/SHOW/S.TXT:1: error: \"-x:8,80\" will not start: no interval (add the tenths of a second between "
        "steps)"}},
      {"a missing hotspot file", {{"A/SHOW/S.TXT", "-h NOPE.HOT\r\n"}}, "",
       {"@/A/SHOW/S.TXT:1: error: hotspot file A:\\SHOW\\NOPE.HOT not found in @/A/SHOW"}},
      {"a missing hotspot script",
       {{"A/SHOW/S.TXT", "P.BMP\r\n-h MAP.HOT\r\n"}, {"A/SHOW/P.BMP", picture}, {"A/SHOW/MAP.HOT", "320,120 GONE.TXT\r\n"}},
       "",
       {"@/A/SHOW/S.TXT:2: error: hotspot script A:\\SHOW\\GONE.TXT not found in @/A/SHOW"}},
      {"a list entry whose script is missing",
       {{"D/DATA/FLIPSHOW/FLIPSHOW.TXT", "A:\\SHOW\\S.TXT\r\nA:\\SHOW\\GONE.TXT\r\n"},
        {"A/SHOW/S.TXT", "-k\r\n"}},
       "F2",
       {"@/D/DATA/FLIPSHOW/FLIPSHOW.TXT:2: error: script A:\\SHOW\\GONE.TXT not found in @/A/SHOW"}},
      {"a picture found by its DOS form",
       {{"A/SHOW/S.TXT", "PICTURE1.BMP\r\n-k\r\n"}, {"A/SHOW/PICTURE1_V2.BMP", picture}},
       "Enter*3",
       {"@/A/SHOW/S.TXT:1: warning: PICTURE1.BMP is found as the host file PICTURE1_V2.BMP by its DOS form"}},
      {"a DOS form two pictures share",
       {{"A/SHOW/S.TXT", "PICTURE1.BMP\r\n"}, {"A/SHOW/PICTURE1_V2.BMP", picture}, {"A/SHOW/PICTURE1_V3.BMP", picture}},
       "wait:100,Enter",
       {"@/A/SHOW/S.TXT:1: error: PICTURE1.BMP not found: it is the DOS form of the host files PICTURE1_V2.BMP and "
        "PICTURE1_V3.BMP, so none is taken (rename the one meant to PICTURE1.BMP)"}},
      {"an old list kept beside no list, and a script named by its DOS form",
       {{"D/DATA/FLIPSHOW/FLIPSHOW_OLD.TXT", "A:\\SHOW\\S.TXT\r\nA:\\SHOW\\LONGNAME.TXT\r\n"},
        {"A/SHOW/S.TXT", "-k\r\n"},
        {"A/SHOW/LongNamedScript.txt", "-k\r\n"}},
       "F2,F1,F2",
       {"@/D/DATA/FLIPSHOW/FLIPSHOW_OLD.TXT: warning: FLIPSHOW.TXT is found as the host file FLIPSHOW_OLD.TXT by "
        "its DOS form",
        "@/D/DATA/FLIPSHOW/FLIPSHOW_OLD.TXT:2: warning: LONGNAME.TXT is found as the host file LongNamedScript.txt "
        "by its DOS form"}},
      {"a byte-order mark",
       {{"A/SHOW/S.TXT", "\xEF\xBB\xBFP.BMP\r\n"}, {"A/SHOW/P.BMP", picture}},
       "",
       {"@/A/SHOW/S.TXT:1: error: the file starts with a UTF-8 byte-order mark; the player reads it as part of the "
        "first line (save without it, in CP932)"}},
  };
  for (const FailingShow& show : shows) {
    SCOPED_TRACE(show.what);
    std::string root;
    const Played plain = Play(show, false, &root);
    const Played watched = Play(show, true, &root);
    std::string expected;
    for (const std::string& line : show.expected) {
      for (char c : line) expected += c == '@' ? root : std::string(1, c);
      expected += "\n";
    }
    EXPECT_EQ(watched.diagnostics, expected);
    int errors = 0;
    for (const std::string& line : show.expected) errors += line.find(": error: ") != std::string::npos;
    EXPECT_EQ(watched.errors, errors);
    EXPECT_EQ(watched.calls, plain.calls);
    EXPECT_TRUE(watched.screen == plain.screen);
    EXPECT_EQ(plain.diagnostics, "");
  }
}

// What an observer of the DOS streams is told.
struct Seen {
  std::vector<std::string> events;
};

// Reads a file of three lines whose middle one is longer than the buffer and whose last has no
// line end, then checks the whole sequence of events at once, so a missing, extra or misplaced
// event fails the test.
TEST(DosObserverTest, OpensAndLinesAreToldWithTheirHostPathAndLineNumber) {
  PlayerWorld world;
  world.tree().Write("A/T.TXT", "one\r\n" + std::string(20, 'x') + "\r\nthree");
  const std::string root = FsRealPath(world.tree().root());
  Seen seen;
  DosObserver observer;
  // The callbacks capture nothing; they find the list of events through the context pointer set
  // below.
  observer.opened = [](void* context, const char* dosPath, const char* mode, const std::string& hostPath,
                       const DosFile* file) {
    static_cast<Seen*>(context)->events.push_back(std::string("open ") + dosPath + " " + mode + " " + hostPath +
                                                   (file != nullptr ? " ok" : " failed"));
  };
  observer.lineRead = [](void* context, const DosFile*, const std::string& hostPath, int32_t line, const char* text) {
    static_cast<Seen*>(context)->events.push_back(hostPath + ":" + std::to_string(line) + " " + text);
  };
  observer.context = &seen;
  DosSetObserver(&observer);
  // A failed open is told too, with an empty host path, which leaves the two spaces before
  // \"failed\" in the expected event.
  EXPECT_EQ(DosOpen("A:\\NONE.TXT", "r"), nullptr);
  DosFile* f = DosOpen("A:\\T.TXT", "r");
  ASSERT_NE(f, nullptr);
  // Room for 15 characters and the closing zero. The line of 20 x therefore arrives as 15 and then
  // 5 with its line end, and both pieces must carry line number 2.
  char piece[16];
  while (DosGets(piece, sizeof piece, f) != nullptr) {
  }
  DosRewind(f);
  DosGets(piece, sizeof piece, f);
  DosClose(f);
  // The open and read after this must add no event, so the expected list ends with the line read
  // after the rewind. It also drops the pointer to the local observer.
  DosSetObserver(nullptr);
  f = DosOpen("A:\\T.TXT", "r");
  DosGets(piece, sizeof piece, f);
  DosClose(f);
  const std::string t = root + "/A/T.TXT";
  // The file's \"one\\r\\n\" is told as \"one\\n\", since the stream is opened as text.
  EXPECT_EQ(seen.events, std::vector<std::string>({
                             "open A:\\NONE.TXT r  failed",
                             "open A:\\T.TXT r " + t + " ok",
                             t + ":1 one\n",
                             t + ":2 " + std::string(15, 'x'),
                             t + ":2 xxxxx\n",
                             t + ":3 three",
                             t + ":1 one\n",
                         }));
}

}  // namespace

namespace {

// The file is no terminal, so the first or the third flag alone has to turn the diagnostics on;
// the second flag wins over both.
TEST(PlayDiagnosticsTest, TheyAreOnWhenAskedOrOnATerminalAndNeverWhenQuiet) {
  FILE* file = std::tmpfile();  // not a terminal
  EXPECT_FALSE(DiagnosticsWanted(false, false, false, file));
  EXPECT_TRUE(DiagnosticsWanted(true, false, false, file));
  EXPECT_TRUE(DiagnosticsWanted(false, false, true, file));
  EXPECT_FALSE(DiagnosticsWanted(true, true, true, file));
  std::fclose(file);
}

}  // namespace
