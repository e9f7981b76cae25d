// Where the web page puts a zip's entries, and how the unpacked files become drives.
#include "show/web_show.h"

#include <gtest/gtest.h>

#include "platform/dos/drives.h"
#include "tests/support/temp_tree.h"

namespace {

TEST(WebShowTest, ZipNamesBecomeUtf8PathsInsideTheShow) {
  const struct {
    std::string name;
    bool utf8;
    std::string path;  // "" when refused
    std::string why;
  } cases[] = {
      {"A/SHOWS/TOUR.TXT", false, "A/SHOWS/TOUR.TXT", ""},
      {Sjis("D/登録ｿﾌﾄ/"), false, "D/登録ｿﾌﾄ", ""},                  // a folder's entry, CP932
      {"D/登録ｿﾌﾄ/README", true, "D/登録ｿﾌﾄ/README", ""},             // marked UTF-8
      {Sjis("A/表.TXT"), false, "A/表.TXT", ""},                      // 0x5C trails a lead byte
      {"A\\SHOWS\\X.TXT", false, "A/SHOWS/X.TXT", ""},                // separators of DOS
      {"./A//X.TXT", false, "A/X.TXT", ""},
      {"../X.TXT", false, "", "climbs out"},
      {"A/../../X.TXT", false, "", "climbs out"},
      {"A/B/../X.TXT", false, "", "climbs out"},
      {"/X.TXT", false, "", "absolute"},
      {"C:\\X.TXT", false, "", "absolute"},
      {"C:X.TXT", false, "", "absolute"},
      {"/", false, "", "absolute"},
      {"A/\xF0\x9F\x98\x80.TXT", true, "", "no CP932 form"},
      {"A/\x81\x20.TXT", false, "", "not CP932"},
      {"A/\xFF.TXT", true, "", "no CP932 form"},                      // not UTF-8 at all
      {std::string("A/X\0.TXT", 8), false, "", "zero byte"},
      {"", false, "", "empty"},
      {".", false, "", "empty"},
  };
  for (const auto& c : cases) {
    std::string path = "unchanged", why;
    const bool ok = ZipEntryHostPath(c.name, c.utf8, &path, &why);
    EXPECT_EQ(ok, c.path != "") << c.name;
    if (ok) {
      EXPECT_EQ(path, c.path) << c.name;
    } else {
      EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
    }
  }
}

// Where a DOS path of the mapped show leads, "" when nowhere.
std::string Resolved(const char* dosPath) {
  std::string host;
  return DosResolvePath(dosPath, DosPathUse::kExisting, &host) ? host : "";
}

TEST(WebShowTest, OneLetterFoldersAreTheDrivesAndAWrappingFolderIsLookedThrough) {
  for (const std::string wrapper : {"zip", "zip/my show", "zip/outer/inner"}) {
    TempTree tree;
    tree.Write(wrapper + "/A/SHOWS/TOUR.TXT", "-k\r\n");
    tree.MakeDir(wrapper + "/D");
    tree.MakeDir("zip/__MACOSX/A");
    WebShow show;
    std::string why;
    ASSERT_TRUE(LayOutShow(tree.Path("zip"), tree.Path("list"), &show, &why)) << why;
    EXPECT_EQ(show.root, tree.Path(wrapper));
    EXPECT_TRUE(show.scripts.empty());
    EXPECT_FALSE(tree.Exists("list"));
    MapShowDrives(show);
    EXPECT_EQ(Resolved("SHOWS\\TOUR.TXT"), tree.Path(wrapper + "/A/SHOWS/TOUR.TXT"));  // from A:\ on
  }
  TempTree single;  // one drive folder is the drives, not a wrapper
  single.Write("zip/A/X.TXT", "-k\r\n");
  WebShow show;
  std::string why;
  ASSERT_TRUE(LayOutShow(single.Path("zip"), single.Path("list"), &show, &why)) << why;
  EXPECT_EQ(show.root, single.Path("zip"));
}

TEST(WebShowTest, AFolderOfScriptsIsDriveSWithItsScriptsListedOnD) {
  TempTree tree;
  tree.Write("zip/scripts/b.TXT", "-k\r\n");
  tree.Write("zip/scripts/A.Txt", "-k\r\n");
  tree.Write("zip/scripts/LONGER NAME.TXT", "-k\r\n");  // no DOS form: left out, and told
  tree.Write("zip/scripts/PIC.BMP", "BM");
  WebShow show;
  std::string why;
  ASSERT_TRUE(LayOutShow(tree.Path("zip"), tree.Path("list"), &show, &why)) << why;
  EXPECT_EQ(tree.Read("list/DATA/FLIPSHOW/FLIPSHOW.TXT"), "S:\\A.TXT\r\nS:\\B.TXT\r\n");
  ASSERT_EQ(show.warnings.size(), 1u);
  EXPECT_NE(show.warnings[0].find("LONGER NAME.TXT"), std::string::npos) << show.warnings[0];
  EXPECT_TRUE(show.root.empty());
  MapShowDrives(show);
  EXPECT_EQ(Resolved("B.TXT"), tree.Path("zip/scripts/b.TXT"));  // from S:\ on
  EXPECT_EQ(Resolved("D:\\DATA\\FLIPSHOW\\FLIPSHOW.TXT"), tree.Path("list/DATA/FLIPSHOW/FLIPSHOW.TXT"));
  EXPECT_FALSE(tree.Exists("list/" + std::string("登録ｿﾌﾄ")));  // as on the desktop: no state kept
}

TEST(WebShowTest, AFolderWithItsOwnListKeepsItAndNoScriptIsRefused) {
  TempTree tree;
  const std::string list = Sjis("S:\\ショー.TXT\r\nTWO.TXT\r\n");
  tree.Write("zip/flipshow.txt", list);
  tree.Write("zip/ONE.TXT", "-k\r\n");
  WebShow show;
  std::string why;
  ASSERT_TRUE(LayOutShow(tree.Path("zip"), tree.Path("list"), &show, &why)) << why;
  EXPECT_EQ(tree.Read("list/DATA/FLIPSHOW/FLIPSHOW.TXT"), list);

  TempTree none;
  none.Write("zip/README", "pictures only");
  none.Write("zip/PIC.BMP", "BM");
  EXPECT_FALSE(LayOutShow(none.Path("zip"), none.Path("list"), &show, &why));
  EXPECT_NE(why.find("nor scripts"), std::string::npos) << why;
  EXPECT_FALSE(none.Exists("list"));
}

}  // namespace
