// Where the web page puts a zip's entries, and how the unpacked files become drives.
#include "show/web_show.h"

#include <gtest/gtest.h>

#include "platform/dos/drives.h"
#include "show/archive_rules.h"
#include "tests/support/temp_tree.h"

namespace {

// The one name rule of every archive: what the zip says of a name (its UTF-8 flag, the
// system that made it) and its bytes give its place; a name that is neither what that says
// nor CP932 keeps its own bytes, as on the desktop.
TEST(WebShowTest, ZipNamesBecomeUtf8PathsInsideTheShow) {
  const NameOrigin kU = NameOrigin::kUtf8, kX = NameOrigin::kUnix, kO = NameOrigin::kOther;
  const struct {
    std::string name;
    NameOrigin origin;
    std::string path;  // "" when refused
    std::string why;
    bool passOver = false;
  } cases[] = {
      {"A/SHOWS/TOUR.TXT", kO, "A/SHOWS/TOUR.TXT", ""},
      {Sjis("D/登録ｿﾌﾄ/"), kO, "D/登録ｿﾌﾄ", ""},                     // a folder's entry, CP932
      {"D/登録ｿﾌﾄ/README", kU, "D/登録ｿﾌﾄ/README", ""},                // marked UTF-8
      {"D/登録ｿﾌﾄ/", kX, "D/登録ｿﾌﾄ", ""},                             // zip -r on Unix: UTF-8 bytes
      {Sjis("D/登録ｿﾌﾄ/"), kX, "D/登録ｿﾌﾄ", ""},                     // made on Unix, but CP932 bytes
      {Sjis("A/表.TXT"), kO, "A/表.TXT", ""},                         // 0x5C trails a lead byte
      {"A\\SHOWS\\X.TXT", kO, "A/SHOWS/X.TXT", ""},                   // separators of DOS
      {"./A//X.TXT", kO, "A/X.TXT", ""},
      {"A/\xF0\x9F\x98\x80.TXT", kU, "A/\xF0\x9F\x98\x80.TXT", ""},   // no CP932 form: kept as it is
      {"A/\x81\x20.TXT", kO, "A/\x81\x20.TXT", ""},                   // not CP932: its own bytes
      {"A/\xFF.TXT", kU, "A/\xFF.TXT", ""},                           // marked, but not UTF-8 at all
      {"__MACOSX/A/._X.TXT", kX, "__MACOSX/A/._X.TXT", "", true},     // what a Mac adds
      {"A/.DS_Store", kX, "A/.DS_Store", "", true},
      {"../X.TXT", kO, "", "climbs out"},
      {"A/../../X.TXT", kO, "", "climbs out"},
      {"A/B/../X.TXT", kO, "", "climbs out"},
      {"\x81/../../X.TXT", kO, "", "climbs out"},                    // '/' is no second byte
      {"/X.TXT", kO, "", "absolute"},
      {"C:\\X.TXT", kO, "", "absolute"},
      {"C:X.TXT", kO, "", "absolute"},
      {"/", kO, "", "absolute"},
      {std::string("A/X\0.TXT", 8), kO, "", "zero byte"},
      {"", kO, "", "empty"},
      {".", kO, "", "empty"},
  };
  for (const auto& c : cases) {
    EntryPlace place;
    std::string why;
    const bool folder = !c.name.empty() && c.name.back() == '/';
    const bool ok = PlaceEntry(c.name, c.origin, folder, &place, &why);
    EXPECT_EQ(ok, c.path != "") << c.name;
    if (ok) {
      EXPECT_EQ(place.path, c.path) << c.name;
      EXPECT_EQ(place.passOver, c.passOver) << c.name;
    } else {
      EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
    }
  }
  EntryPlace top;
  std::string why;
  EXPECT_TRUE(PlaceEntry("./", NameOrigin::kUnix, true, &top, &why)) << why;  // a tar's own top folder
  EXPECT_EQ(top.path, "");
}

// Where a DOS path of the mapped show leads, "" when nowhere.
std::string Resolved(const char* dosPath) {
  // Depends on the drives that MapShowDrives set last, so a test must call that first. A path
  // without a drive letter is resolved from the current drive.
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
    EXPECT_EQ(show.drives.root, tree.Path(wrapper));
    EXPECT_TRUE(show.drives.drives.empty());
    EXPECT_FALSE(tree.Exists("list"));
    MapShowDrives(show.drives);
    EXPECT_EQ(Resolved("SHOWS\\TOUR.TXT"), tree.Path(wrapper + "/A/SHOWS/TOUR.TXT"));  // from A:\ on
  }
  TempTree single;  // one drive folder is the drives, not a wrapper
  single.Write("zip/A/X.TXT", "-k\r\n");
  WebShow show;
  std::string why;
  ASSERT_TRUE(LayOutShow(single.Path("zip"), single.Path("list"), &show, &why)) << why;
  EXPECT_EQ(show.drives.root, single.Path("zip"));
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
  EXPECT_TRUE(show.drives.root.empty());
  MapShowDrives(show.drives);
  EXPECT_EQ(Resolved("B.TXT"), tree.Path("zip/scripts/b.TXT"));  // from S:\ on
  EXPECT_EQ(Resolved("D:\\DATA\\FLIPSHOW\\FLIPSHOW.TXT"), tree.Path("list/DATA/FLIPSHOW/FLIPSHOW.TXT"));
  EXPECT_FALSE(tree.Exists("list/" + std::string("登録ｿﾌﾄ")));  // as on the desktop: no state kept
}

TEST(WebShowTest, ScriptsWithLongNamesAreListedAndFoundByTheDosRule) {
  TempTree tree;
  tree.Write("zip/my_long_show.txt", "PICTURE1.BMP\r\n");  // the one with its DOS form: listed by it
  tree.Write("zip/holiday_2019.txt", "-k\r\n");         // two of one DOS form: the player finds
  tree.Write("zip/holiday_2020.txt", "-k\r\n");         // neither, so neither is listed
  tree.Write("zip/PICTURE1_V2.BMP", "BM");
  tree.Write("zip/PICTURE2_V2.BMP", "BM");
  tree.Write("zip/PICTURE2_V3.BMP", "BM");
  WebShow show;
  std::string why;
  ASSERT_TRUE(LayOutShow(tree.Path("zip"), tree.Path("list"), &show, &why)) << why;
  EXPECT_EQ(tree.Read("list/DATA/FLIPSHOW/FLIPSHOW.TXT"), "S:\\MY_LONG_.TXT\r\n");
  ASSERT_EQ(show.warnings.size(), 2u);
  EXPECT_NE(show.warnings[0].find("holiday_2019.txt is HOLIDAY_.TXT to DOS"), std::string::npos) << show.warnings[0];
  EXPECT_NE(show.warnings[1].find("holiday_2020.txt is HOLIDAY_.TXT to DOS"), std::string::npos) << show.warnings[1];
  MapShowDrives(show.drives);
  EXPECT_EQ(Resolved("MY_LONG_.TXT"), tree.Path("zip/my_long_show.txt"));
  EXPECT_EQ(Resolved("PICTURE1.BMP"), tree.Path("zip/PICTURE1_V2.BMP"));
  EXPECT_EQ(Resolved("PICTURE2.BMP"), "");
  EXPECT_EQ(Resolved("HOLIDAY_.TXT"), "");
}

// The folder's list is found under a lower-case name and copied byte for byte. Its CP932 name is
// not converted, and neither the unlisted ONE.TXT nor the absent TWO.TXT changes it.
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
  // Refused before anything is written: the list folder must not exist afterwards.
  EXPECT_FALSE(LayOutShow(none.Path("zip"), none.Path("list"), &show, &why));
  EXPECT_NE(why.find("nor scripts"), std::string::npos) << why;
  EXPECT_FALSE(none.Exists("list"));
}

}  // namespace

namespace {

// A zip of stored entries, as the page is given one: each entry's name bytes, data, and the
// system that made it (3: Unix; 0: MS-DOS); `sameData` points every directory entry at the
// first entry's header; `claimed` is each entry's size as the directory claims it (0: its own).
std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& entries, unsigned system,
                      bool sameData = false, uint32_t claimed = 0) {
  const auto le = [](uint32_t v, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
  };
  std::string locals, directory;
  for (const auto& [name, data] : entries) {
    const uint32_t offset = sameData ? 0 : static_cast<uint32_t>(locals.size());
    const std::string sizes = le(0, 4) + le(static_cast<uint32_t>(data.size()), 4) +
                              le(claimed != 0 ? claimed : static_cast<uint32_t>(data.size()), 4) +
                              le(static_cast<uint32_t>(name.size()), 2) + le(0, 2);
    if (!sameData || locals.empty()) locals += le(0x04034b50, 4) + le(20, 2) + le(0, 2) + le(0, 2) + le(0, 4) + sizes + name + data;
    directory += le(0x02014b50, 4) + le(system << 8 | 20, 2) + le(20, 2) + le(0, 2) + le(0, 2) + le(0, 4) + sizes +
                 le(0, 2) + le(0, 2) + le(0, 2) + le(0, 4) + le(offset, 4) + name;
  }
  const uint32_t count = static_cast<uint32_t>(entries.size());
  return locals + directory + le(0x06054b50, 4) + le(0, 4) + le(count, 2) + le(count, 2) +
         le(static_cast<uint32_t>(directory.size()), 4) + le(static_cast<uint32_t>(locals.size()), 4) + le(0, 2);
}

std::vector<std::string> PlannedPaths(const std::string& zip, std::string* error) {
  std::vector<WebZipEntry> plan;
  std::vector<std::string> paths;
  if (PlanWebZip(zip, &plan, error)) {
    for (const WebZipEntry& e : plan) paths.push_back(e.path);
  }
  return paths;
}

}  // namespace

// What the page unpacks of a zip is decided here: a zip -r of a show (UTF-8 names, unmarked,
// made on Unix) keeps its state folder, a Mac's additions are left out, and the limits every
// archive has hold before anything is inflated.
TEST(WebShowTest, ThePlanOfAZipReadsItsNamesAndKeepsToTheLimits) {
  std::string why;
  const std::vector<std::pair<std::string, std::string>> show = {
      {"D/登録ｿﾌﾄ/", ""}, {"D/登録ｿﾌﾄ/FLIPSHOW.TMP", "10\r\n1\r\n"}, {"A/S.TXT", "-k\r\n"},
      {"A/.DS_Store", "finder"}, {"__MACOSX/A/._S.TXT", "attributes"}};
  EXPECT_EQ(PlannedPaths(StoredZip(show, 3), &why),
            (std::vector<std::string>{"D/登録ｿﾌﾄ", "D/登録ｿﾌﾄ/FLIPSHOW.TMP", "A/S.TXT"})) << why;
  // From an MS-DOS zip the name is read as CP932; these bytes are not CP932, so they are kept.
  const std::vector<std::string> dos = PlannedPaths(StoredZip({show[1]}, 0), &why);
  ASSERT_EQ(dos.size(), 1u) << why;
  EXPECT_EQ(dos[0], "D/登録ｿﾌﾄ/FLIPSHOW.TMP");

  const struct {
    std::string zip;
    std::string says;
  } kRefused[] = {
      {StoredZip(std::vector<std::pair<std::string, std::string>>(3, {"A/X.TXT", std::string(1000, 'x')}), 3, true),
       "overlap"},
      {StoredZip(std::vector<std::pair<std::string, std::string>>(10001, {"A/X.TXT", ""}), 3), "more than 10000 entries"},
      {StoredZip({{"A/X.BMP", "x"}}, 3, false, (64u << 20) + 1), "more than 64 MiB"},
      {StoredZip({{"A/../../X.TXT", "x"}}, 3), "climbs out"},
      {"not a zip at all, only text", "not a zip"},
      {StoredZip({{"A/X.TXT", "x"}}, 3).substr(0, 40) + std::string(30, '\0'), "cut short"},
  };
  for (const auto& c : kRefused) {
    std::vector<WebZipEntry> plan;
    EXPECT_FALSE(PlanWebZip(c.zip, &plan, &why)) << c.says;
    EXPECT_NE(why.find(c.says), std::string::npos) << why;
    EXPECT_TRUE(plan.empty());
  }

  // What is inflated is counted here, chunk by chunk, and stops past the limit.
  InflateBudget budget;
  budget.Start();
  EXPECT_TRUE(budget.Add(kMostUnpackedBytes - 1));
  EXPECT_TRUE(budget.Add(1));
  EXPECT_FALSE(budget.Add(1));
  budget.Start();
  EXPECT_FALSE(budget.Add(~uint64_t{0}));
}
