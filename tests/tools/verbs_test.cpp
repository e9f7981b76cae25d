// The verbs and play options of the real program: flipshow check and flipshow new, and the
// diagnostics of a headless run with --diagnostics, --quiet and --strict.
#include <gtest/gtest.h>

#include "platform/host_fs.h"
#include "tests/support/run_binary.h"
#include "tests/support/show_builder.h"
#include "tests/support/temp_tree.h"
#include "generators/picture_writer.h"

namespace {

class VerbsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.MakeDir("show/D/登録ｿﾌﾄ");
    tree.Write("show/D/登録ｿﾌﾄ/FLIPSHOW.TMP", "10\r\n0\r\n");
    tree.Write("show/D/DATA/FLIPSHOW/FLIPSHOW.TXT", "A:\\S.TXT\r\n");
    tree.Write("show/A/S.TXT", "P.BMP\r\n-k\r\nBAD.BMP\r\n-k\r\n");
    tree.Write("show/A/P.BMP", PatternBmp(640, 240));
    std::vector<uint8_t> bad = PatternBmp(8, 8);
    PutLe16(&bad, 28, 32);
    tree.Write("show/A/BAD.BMP", bad);
    root = FsRealPath(tree.Path("show"));
  }
  // A headless run that reaches the bad picture, with these options added.
  BinaryResult Play(std::vector<std::string> extra) {
    std::vector<std::string> args = {"--headless", "--root", tree.Path("show"), "--keys", "wait:100,Enter",
                                     "--dump-screen", tree.Path("screen.bin"), "--log", tree.Path("calls.log")};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunFlipshow(args);
  }
  std::string Diagnostic() const {
    // The advice names the program as it was started and writes a new file, never the input.
    return root + "/A/S.TXT:3: error: BAD.BMP cannot be read: bit count 32; try " FLIPSHOW_BINARY " convert " + root +
           "/A/BAD.BMP " + root + "/A/BAD.MGB, then write BAD.MGB for BAD.BMP on this line\n";
  }

  TempTree tree;
  std::string root;
};

// Follows the three kinds of status: 1 for a show with an error, as text or JSON, and 2 for an
// option the check does not know. The summary counts S.TXT as the script, and P.BMP and BAD.BMP as
// the two pictures.
TEST_F(VerbsTest, CheckReportsTheShowsProblemsAndItsStatus) {
  BinaryResult r = RunFlipshow({"check", "--root", tree.Path("show")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, Diagnostic() + "1 error, 0 warnings, 0 notes in 1 script and 2 pictures\n");
  EXPECT_EQ(r.err, "");
  r = RunFlipshow({"check", "--json", tree.Path("show")});  // a folder is the root
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("\"id\":\"bmp-bit-count\""), std::string::npos) << r.out;
  r = RunFlipshow({"check", "--headless"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "flipshow check: unknown option --headless (see flipshow check --help)\n");
  r = RunFlipshow({"--help"});
  EXPECT_NE(r.out.find("  check "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  new "), std::string::npos) << r.out;
}

// The steps build on each other: the first makes the folder, the next two read it, and the last is
// refused because the folder now has contents.
TEST_F(VerbsTest, ANewShowChecksCleanAndPlaysStrictly) {
  BinaryResult r = RunFlipshow({"new", tree.Path("fresh")});
  EXPECT_EQ(r.status, 0) << r.err;
  r = RunFlipshow({"check", "--root", tree.Path("fresh")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "0 errors, 0 warnings, 0 notes in 1 script and 1 picture\n");
  // With --strict an error would turn the status to 1, so 0 shows that the example plays without
  // one.
  r = RunFlipshow({"--headless", "--strict", "--root", tree.Path("fresh"), "--keys", "wait:500,Enter"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  r = RunFlipshow({"new", tree.Path("fresh")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "flipshow new: " + tree.Path("fresh") + " exists and is not empty\n");
}

TEST_F(VerbsTest, DiagnosticsTellTheFailureAndChangeNothingElse) {
  // The run to compare with. Its files are read at once, as the next Play replaces them.
  const BinaryResult plain = Play({});
  const std::string screen = tree.Read("screen.bin");
  const std::string calls = tree.Read("calls.log");
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.err, "");  // stderr is no terminal here: no diagnostics unless asked

  BinaryResult r = Play({"--diagnostics"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, Diagnostic());
  EXPECT_EQ(tree.Read("screen.bin"), screen);
  EXPECT_EQ(tree.Read("calls.log"), calls);

  // Strict prints the diagnostic without being asked and turns the status to 1. Quiet takes away
  // the text but leaves that status, as the runs below show.
  r = Play({"--strict"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, Diagnostic());
  r = Play({"--diagnostics", "--quiet"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  r = Play({"--strict", "--quiet"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(tree.Read("screen.bin"), screen);

  // Without --headless the option is refused as a bad command line, hence 2 and not 1.
  r = RunFlipshow({"--strict", "--root", tree.Path("show")});  // a window run
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--strict is for headless runs only"), std::string::npos) << r.err;
}

}  // namespace
