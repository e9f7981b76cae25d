// flipshow new: a drive tree that checks clean and plays its picture at once, and a folder
// that is not empty left alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/byte_order.h"
#include "tests/support/player_world.h"
#include "tests/support/run_binary.h"
#include "tests/support/temp_tree.h"
#include "tests/tools/tool_output.h"
#include "verbs/check/check_main.h"

namespace {

// The steps build on each other: NewShowMain makes the tree, CheckMain reads it, and the player
// then shows it, so the first status is asserted before anything else looks at the folder.
TEST(NewShowTest, TheNewShowChecksCleanAndPlaysItsPicture) {
  TempTree tree;
  const std::string dir = tree.Path("show");
  const ToolRun made = RunTool(NewShowMain, {dir});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.err, "");
  EXPECT_TRUE(tree.Exists("show/A/SHOW/SHOW.TXT"));
  EXPECT_TRUE(tree.Exists("show/A/SHOW/WELCOME.BMP"));
  EXPECT_EQ(tree.Read("show/D/DATA/FLIPSHOW/FLIPSHOW.TXT"), "A:\\SHOW\\SHOW.TXT\r\n");
  EXPECT_TRUE(std::filesystem::is_directory(tree.Path("show/D/登録ｿﾌﾄ")));

  ResetPlayerWorld();
  const ToolRun checked = RunTool(CheckMain, {"--root", dir});
  ResetPlayerWorld();
  EXPECT_EQ(checked.status, 0);
  EXPECT_EQ(checked.out, "0 errors, 0 warnings, 0 notes in 1 script and 1 picture\n");

  const BinaryResult played =
      RunFlipshow({"--headless", "--root", dir, "--dump-screen", tree.Path("screen.bin")});
  EXPECT_EQ(played.status, 0);
  EXPECT_EQ(played.err, "");
  // The screen shows the picture's left 640 columns: its palette lists the gray levels in order.
  const std::vector<uint8_t> bmp = ReadHostFile(tree.Path("show/A/SHOW/WELCOME.BMP"));
  const std::string screen = tree.Read("screen.bin");
  // 240 rows of 256 bytes make 61440. The size is asserted because the loop below reads up to byte
  // 239 * 256 + 159.
  ASSERT_EQ(screen.size(), 61440u);
  const int32_t width = static_cast<int32_t>(ReadLe32(bmp.data() + 18));
  const int32_t height = static_cast<int32_t>(ReadLe32(bmp.data() + 22));
  const uint32_t rows = ReadLe32(bmp.data() + 10);
  int differing = 0;
  for (int y = 0; y < 240; ++y) {
    // With a positive height the BMP stores its bottom row first, so screen row 0 is file row
    // height - 1. Using the width as the stride needs one byte per pixel and a width divisible by
    // 4, because BMP rows are padded to 4 bytes.
    const uint8_t* row = bmp.data() + rows + static_cast<size_t>(height - 1 - y) * width;
    for (int b = 0; b < 160; ++b) {
      uint8_t expected = 0;
      // Four pixels share a byte, the leftmost in the lowest two bits: indexes 0, 1, 2, 3 give 0 +
      // 4 + 32 + 192 = 0xE4.
      for (int i = 0; i < 4; ++i) expected = static_cast<uint8_t>(expected | (row[4 * b + i] << (2 * i)));
      // Counting gives one failure with a total instead of up to 38400 separate ones.
      differing += static_cast<uint8_t>(screen[y * 256 + b]) != expected;
    }
  }
  EXPECT_EQ(differing, 0);
  // The state folder takes the choice of show.
  EXPECT_EQ(tree.Read("show/D/登録ｿﾌﾄ/FLIPSHOW.TMP"), "10\r\n0\r\n");
}

TEST(NewShowTest, AFolderThatIsNotEmptyIsLeftAlone) {
  TempTree tree;
  tree.Write("busy/KEEP.TXT", "mine");
  const ToolRun refused = RunTool(NewShowMain, {tree.Path("busy")});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "flipshow new: " + tree.Path("busy") + " exists and is not empty\n");
  EXPECT_EQ(tree.Read("busy/KEEP.TXT"), "mine");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tree.Path("busy")), {}), 1);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tree.root()), {}), 1);  // nothing left beside it

  tree.MakeDir("empty");
  // A folder that exists is accepted as long as it is empty.
  EXPECT_EQ(RunTool(NewShowMain, {tree.Path("empty")}).status, 0);
  EXPECT_TRUE(tree.Exists("empty/A/SHOW/SHOW.TXT"));

  // A wrong number of arguments gives 2, distinct from the 1 of a refused folder.
  EXPECT_EQ(RunTool(NewShowMain, {}).status, 2);
  EXPECT_EQ(RunTool(NewShowMain, {"a", "b"}).status, 2);
}

TEST(NewShowTest, MissingFoldersAboveTheShowAreMadeAsMkdirPMakesThem) {
  TempTree tree;
  const ToolRun made = RunTool(NewShowMain, {tree.Path("shows/2027/first")});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_TRUE(tree.Exists("shows/2027/first/A/SHOW/SHOW.TXT"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tree.Path("shows/2027")), {}), 1);

  // A file where a folder above it must be: one line, and nothing made.
  tree.Write("plain", "a file");
  const ToolRun refused = RunTool(NewShowMain, {tree.Path("plain/show")});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err.rfind("flipshow new: cannot make the folder " + tree.Path("plain") + ": ", 0), 0u) << refused.err;
  EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1);
  EXPECT_EQ(tree.Read("plain"), "a file");
}

}  // namespace
