// The watcher behind --watch: a change to a file of the show is noticed, one to any other
// file is not; the files of a show are those the check reads.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/host_fs.h"
#include "tests/support/player_world.h"
#include "tests/support/show_builder.h"
#include "tests/support/temp_tree.h"
#include "verbs/check/show_checker.h"
#include "verbs/check/show_watcher.h"

namespace {

TEST(ShowWatcherTest, AChangeToAFileOfTheShowIsNoticed) {
  TempTree tree;
  tree.Write("A/S.TXT", "P.BMP\r\n");
  tree.Write("A/P.BMP", "old");
  tree.Write("A/OTHER.TXT", "x");
  const std::string root = FsRealPath(tree.root());
  ShowWatcher watcher;
  ASSERT_TRUE(watcher.Watch({root + "/A/S.TXT", root + "/A/P.BMP"}));
  EXPECT_FALSE(watcher.Changed(0));

  tree.Write("A/OTHER.TXT", "y");
  EXPECT_FALSE(watcher.Changed(50));

  tree.Write("A/S.TXT", "Q.BMP\r\n");
  std::string which;
  EXPECT_TRUE(watcher.Changed(2000, &which));
  EXPECT_EQ(which, root + "/A/S.TXT");
  EXPECT_FALSE(watcher.Changed(0));  // taken once

  // An editor's save: written beside the file, then renamed over it.
  tree.Write("A/P.BMP.tmp", "new");
  ASSERT_EQ(std::rename(tree.Path("A/P.BMP.tmp").c_str(), tree.Path("A/P.BMP").c_str()), 0);
  EXPECT_TRUE(watcher.Changed(2000, &which));
  EXPECT_EQ(which, root + "/A/P.BMP");
}

TEST(ShowWatcherTest, TheFilesOfAShowAreThoseThePlayerReads) {
  ResetPlayerWorld();
  TempTree tree;
  tree.Write("D/DATA/FLIPSHOW/FLIPSHOW.TXT", "A:\\S.TXT\r\n");
  tree.Write("A/S.TXT", "P.BMP\r\n-h MAP.HOT\r\n");
  tree.Write("A/P.BMP", PatternBmp(640, 240));
  tree.Write("A/MAP.HOT", "10,10 H.TXT\r\n");
  tree.Write("A/H.TXT", "P.BMP\r\n");
  tree.Write("A/UNUSED.BMP", PatternBmp(8, 8));
  ShowSetup setup;
  setup.root = tree.root();
  const std::string root = FsRealPath(tree.root());
  EXPECT_EQ(ShowFiles(setup), std::set<std::string>({root + "/A/H.TXT", root + "/A/MAP.HOT", root + "/A/P.BMP",
                                                      root + "/A/S.TXT", root + "/D/DATA/FLIPSHOW/FLIPSHOW.TXT"}));
  ResetPlayerWorld();
}

}  // namespace
