#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>

#include "platform/dos/drives.h"
#include "platform/dos/stream.h"
#include "platform/host_fs.h"
#include "tests/support/temp_tree.h"

namespace {

class DosPathTest : public ::testing::Test {
 protected:
  void SetUp() override { tree.MapAsRoot(); }
  void TearDown() override { DosClearDrives(); }

  // The content of the file the DOS path opens, or "<none>".
  std::string ReadVia(const std::string& dosPath) {
    DosFile* f = DosOpen(dosPath.c_str(), "rb");
    if (f == nullptr) return "<none>";
    char buffer[256];
    const size_t n = DosRead(buffer, 1, sizeof buffer, f);
    DosClose(f);
    return std::string(buffer, n);
  }

  TempTree tree;
};

TEST_F(DosPathTest, MatchesComponentsWithoutRegardToAsciiCase) {
  tree.Write("D/Data/FlipShow/List.Txt", "list");
  tree.Write("a/bmp/pic.bmp", "pic");  // a lower-case drive folder works too
  struct Case {
    const char* path;
    const char* expect;
  } cases[] = {
      {"D:\\DATA\\FLIPSHOW\\LIST.TXT", "list"}, {"d:\\data\\flipshow\\list.txt", "list"},
      {"D:/Data/FlipShow/List.Txt", "list"},    {"A:\\BMP\\PIC.BMP", "pic"},
      {"D:\\DATA\\FLIPSHOW\\LIST.TX", "<none>"}, {"E:\\LIST.TXT", "<none>"},
      {"D:\\DATA\\FLIPSHOW\\", "<none>"},        {"D:\\DATA", "<none>"},  // a folder is no file
  };
  for (const Case& c : cases) EXPECT_EQ(ReadVia(c.path), c.expect) << c.path;
}

TEST_F(DosPathTest, DotDotStaysInsideTheDrive) {
  tree.Write("D/TOP.TXT", "top");
  tree.Write("D/SUB/IN.TXT", "in");
  tree.Write("SECRET.TXT", "outside");  // beside the drive folders, not on any drive
  EXPECT_EQ(ReadVia("D:\\SUB\\..\\TOP.TXT"), "top");
  EXPECT_EQ(ReadVia("D:\\..\\SECRET.TXT"), "<none>");
  EXPECT_EQ(ReadVia("D:\\..\\..\\..\\D\\TOP.TXT"), "<none>");  // ".." at the root stays at the root
  EXPECT_EQ(ReadVia("D:\\..\\TOP.TXT"), "top");
  EXPECT_EQ(ReadVia("D:\\.\\SUB\\.\\IN.TXT"), "in");
}

TEST_F(DosPathTest, Cp932NamesIncludingATrailByte5C) {
  // 表 is 0x95 0x5C in CP932: its second byte must not split the name.
  tree.Write("D/表/ソフト.TXT", "kanji");
  tree.Write("D/登録ｿﾌﾄ/FLIPSHOW.TMP", "state");
  EXPECT_EQ(ReadVia(Sjis("D:\\表\\ソフト.TXT")), "kanji");
  EXPECT_EQ(ReadVia(Sjis("D:\\登録ｿﾌﾄ\\flipshow.tmp")), "state");
  const std::string raw = Sjis("表");
  ASSERT_EQ(raw, std::string("\x95\x5C"));
  EXPECT_EQ(DosSplitComponents(Sjis("表\\A").c_str()).size(), 2u);
  EXPECT_EQ(ReadVia("D:\\\x95"), "<none>");  // a lone lead byte is not valid CP932
}

TEST_F(DosPathTest, DriveMappingAndCurrentDirectory) {
  tree.Write("elsewhere/X.TXT", "mapped");
  tree.Write("C/X.TXT", "root");
  tree.Write("A/SUB/REL.TXT", "relative");
  DosMapDrive('c', tree.Path("elsewhere"));  // an explicit drive wins over the root
  EXPECT_EQ(ReadVia("C:\\X.TXT"), "mapped");
  DosSetCurrentDir("A:\\SUB");
  EXPECT_EQ(ReadVia("REL.TXT"), "relative");
  EXPECT_EQ(ReadVia("..\\SUB\\REL.TXT"), "relative");
  EXPECT_EQ(ReadVia("\\SUB\\REL.TXT"), "relative");
  EXPECT_EQ(ReadVia("A:REL.TXT"), "relative");  // drive-relative on the current drive
}

TEST_F(DosPathTest, WritingNeverCreatesFolders) {
  tree.MakeDir("D/EXISTS");
  DosFile* f = DosOpen("D:\\MISSING\\NEW.TXT", "w");
  EXPECT_EQ(f, nullptr);
  EXPECT_FALSE(tree.Exists("D/MISSING"));
  f = DosOpen("D:\\exists\\New.Txt", "w");
  ASSERT_NE(f, nullptr);
  DosClose(f);
  EXPECT_TRUE(tree.Exists("D/EXISTS/New.Txt"));
}

TEST_F(DosPathTest, LinksReachOnlyWhatLiesInsideTheDrive) {
  namespace fs = std::filesystem;
  tree.Write("outside/P.BMP", "outside");
  tree.Write("D/IN/P.BMP", "inside");
  tree.Write("D/IN/DEEP/Q.TXT", "deep");
  tree.Write("real/R.TXT", "via a linked drive");
  fs::create_directory_symlink(tree.Path("outside"), tree.Path("D/OUTDIR"));      // a folder outside
  fs::create_symlink(tree.Path("outside/P.BMP"), tree.Path("D/OUTFILE.BMP"));      // a file outside
  fs::create_directory_symlink("IN", tree.Path("D/SAMEDIR"));                     // a folder inside
  fs::create_symlink("IN/P.BMP", tree.Path("D/SAME.BMP"));                        // a file inside
  fs::create_directory_symlink("../../outside", tree.Path("D/IN/UP"));            // out by "..", relative
  fs::create_directory_symlink("../../IN/DEEP", tree.Path("D/IN/DEEP/BACK"));     // a loop back inside
  fs::create_directory_symlink(tree.Path("D/IN"), tree.Path("outside/BACKIN"));   // outside, pointing in
  fs::create_directory_symlink(tree.Path("D/OUTDIR"), tree.Path("D/CHAIN"));      // a chain that leaves
  fs::create_symlink(tree.Path("nowhere"), tree.Path("D/DANGLING.TXT"));
  fs::create_directory_symlink(tree.Path("real"), tree.Path("E"));                // the drive itself a link
  struct Case { const char* path; const char* expect; } cases[] = {
      {"D:\\OUTDIR\\P.BMP", "<none>"},        {"D:\\OUTFILE.BMP", "<none>"},
      {"D:\\SAMEDIR\\P.BMP", "inside"},       {"D:\\SAME.BMP", "inside"},
      {"D:\\samedir\\p.bmp", "inside"},       {"D:\\IN\\UP\\P.BMP", "<none>"},
      {"D:\\IN\\DEEP\\BACK\\BACK\\Q.TXT", "deep"}, {"D:\\CHAIN\\P.BMP", "<none>"},
      {"D:\\OUTDIR\\BACKIN\\P.BMP", "inside"}, {"D:\\DANGLING.TXT", "<none>"},
      {"D:\\OUTDIR\\..\\IN\\P.BMP", "inside"},  // ".." is taken in the DOS path, not through the link
      {"D:\\IN\\UP\\..\\..\\OUTDIR\\P.BMP", "<none>"},
      {"E:\\R.TXT", "via a linked drive"},
  };
  // The same whether the drives were looked up before (as while a show plays) or not.
  for (const bool fresh : {false, true}) {
    for (const Case& c : cases) {
      if (fresh) {
        DosClearDrives();
        tree.MapAsRoot();
      }
      EXPECT_EQ(ReadVia(c.path), c.expect) << c.path << (fresh ? " (drives looked up afresh)" : "");
    }
  }

  // Writing never goes through a link that leads out, nor creates a link's missing target.
  EXPECT_EQ(DosOpen("D:\\DANGLING.TXT", "w"), nullptr);
  EXPECT_FALSE(fs::exists(tree.Path("nowhere")));
  EXPECT_EQ(DosOpen("D:\\OUTDIR\\NEW.TXT", "w"), nullptr);
  EXPECT_EQ(DosOpen("D:\\OUTFILE.BMP", "w"), nullptr);
  EXPECT_FALSE(fs::exists(tree.Path("outside/NEW.TXT")));
  EXPECT_EQ(tree.Read("outside/P.BMP"), "outside");
  // A link inside the drive is written where it leads, and stays a link.
  DosFile* f = DosOpen("D:\\SAME.BMP", "wb");
  ASSERT_NE(f, nullptr);
  DosWrite("new", 1, 3, f);
  EXPECT_EQ(DosClose(f), 0);
  EXPECT_EQ(tree.Read("D/IN/P.BMP"), "new");
  EXPECT_TRUE(fs::is_symlink(tree.Path("D/SAME.BMP")));
  f = DosOpen("D:\\SAMEDIR\\MADE.TXT", "w");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(DosClose(f), 0);
  EXPECT_TRUE(tree.Exists("D/IN/MADE.TXT"));
}

TEST_F(DosPathTest, DrivesAreLookedUpOncePerRunAndAPathAfterThatOnlyName) {
  namespace fs = std::filesystem;
  tree.Write("A/SHOW/PIC.BMP", "pic");
  tree.Write("real/R.TXT", "via a linked drive");
  fs::create_directory_symlink(tree.Path("real"), tree.Path("E"));
  fs::create_symlink("SHOW/PIC.BMP", tree.Path("A/LINK.BMP"));
  FsCallCounts counts;
  const auto Opening = [&](const char* path, int times) {
    counts = FsCallCounts();
    FsCountCalls(&counts);
    for (int i = 0; i < times; ++i) EXPECT_NE(ReadVia(path), "<none>") << path;
    FsCountCalls(nullptr);
    return std::vector<uint64_t>{counts.stat, counts.statName, counts.list, counts.realPath, counts.open};
  };
  // The first path of a drive finds its folder and that folder's real path...
  EXPECT_EQ(Opening("A:\\SHOW\\PIC.BMP", 1), (std::vector<uint64_t>{1, 2, 0, 1, 1}));
  // ...and each one after it looks only at the names it gives, one each, and opens the file.
  EXPECT_EQ(Opening("A:\\SHOW\\PIC.BMP", 10), (std::vector<uint64_t>{0, 20, 0, 0, 10}));
  Opening("E:\\R.TXT", 1);
  EXPECT_EQ(Opening("E:\\R.TXT", 10), (std::vector<uint64_t>{0, 10, 0, 0, 10}));  // a drive that is a link
  // A link is still followed to where it really leads each time, to keep it inside the drive.
  EXPECT_EQ(Opening("A:\\LINK.BMP", 10), (std::vector<uint64_t>{10, 10, 0, 10, 10}));
  // A new mapping is looked up again.
  tree.MapAsRoot();
  EXPECT_EQ(Opening("A:\\SHOW\\PIC.BMP", 1), (std::vector<uint64_t>{1, 2, 0, 1, 1}));
}

TEST_F(DosPathTest, NamesAreFoundAsDosWouldHaveOpenedThem) {
  tree.Write("D/S0.TXT", "s0");
  tree.Write("D/MAP.HOT", "map");
  tree.Write("D/longfilename.text", "long");
  tree.Write("D/表示テスト画像.BMP", "kanji");   // 14 bytes of CP932 before the dot
  tree.Write("D/Exact.Txt ", "blank kept");      // a host name that really ends in a blank
  tree.Write("D/ABCDEFGH.TXT", "first");
  tree.Write("D/ABCDEFGHI.TXT", "second");       // the same DOS form as the one above
  tree.Write(std::string("D/") + Sjis("生ＣＰ.TXT"), "raw cp932");  // a name that is not UTF-8
  tree.Write("D/A.B.C", "two dots");
  tree.Write("D/NO SPACE.TXT", "inner blank");
  struct Case { std::string path; const char* expect; } cases[] = {
      {"D:\\S0.TXT ", "s0"},              {"D:\\S0.TXT.", "s0"},
      {"D:\\s0.txt . ", "s0"},            {"D:\\MAP.HOT  ", "map"},
      {"D:\\LONGFILE.TEX", "long"},        {"D:\\LongFileName.Text", "long"},
      {"D:\\LONGFILENAMES.TEXTS", "long"}, {Sjis("D:\\表示テスト.BMP"), "kanji"},
      {Sjis("D:\\表示テスト画.BMP"), "kanji"},  // cut at 8 bytes, not half a character
      {"D:\\Exact.Txt ", "blank kept"},    // found as written: the exact entry wins
      {"D:\\ABCDEFGHXYZ.TXT", "first"},    // DOS's own name for it wins over a longer one
      {Sjis("D:\\生ＣＰ.TXT"), "raw cp932"},  {Sjis("D:\\生ＣＰ.txt "), "raw cp932"},
      {"D:\\A.B.C ", "<none>"},            // a second dot: no DOS name, not tidied
      {"D:\\NO SPACE.TXT ", "<none>"},     // an inner blank: not tidied
      {"D:\\S0.TX", "<none>"},             {"D:\\.TXT", "<none>"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadVia(c.path), c.expect) << c.path;
}

// How each path is found, as "content | match, match": a match is "taken NAME" or
// "shared NAME NAME …", "/" after a folder's.
std::string Looked(const std::string& dosPath, DosPathUse use = DosPathUse::kExisting) {
  std::string host;
  std::vector<DosNameMatch> matches;
  const bool ok = DosResolvePath(dosPath.c_str(), use, &host, &matches);
  std::string out = ok ? host.substr(host.rfind('/') + 1) : "<none>";
  for (size_t i = 0; i < matches.size(); ++i) {
    out += std::string(i == 0 ? " | " : ", ") + (matches[i].taken ? "taken" : "shared");
    for (const std::string& name : matches[i].hostNames) out += " " + name;
    if (!matches[i].file) out += "/";
  }
  return out;
}

TEST_F(DosPathTest, ALongHostNameIsFoundByItsDosFormOnlyWhenItIsTheOneWithIt) {
  tree.Write("D/PICTURE1_V2.BMP", "v2");
  tree.Write("D/ONE/PICTURE1_V2.BMP", "one");
  tree.Write("D/ONE/SEEN.BMP", "seen");
  tree.Write("D/BOTH/PICTURE1_V2.BMP", "v2");
  tree.Write("D/BOTH/PICTURE1_V3.BMP", "v3");
  tree.Write("D/KEPT/picture1.bmp", "as written");  // beside two longer names of its form
  tree.Write("D/KEPT/PICTURE1_V2.BMP", "v2");
  tree.Write("D/KEPT/PICTURE1_V3.BMP", "v3");
  tree.Write("D/OWN/PICTURE1.BMP", "own");          // DOS's own name for PICTURE1XYZ.BMP
  tree.Write("D/OWN/PICTURE1_V2.BMP", "v2");
  tree.Write("D/my_long_show/S.TXT", "in a long folder");
  tree.Write("D/my_long_shelf/T.TXT", "");
  tree.Write("D/photos_2020/P.BMP", "");
  struct Case { const char* path; const char* expect; } cases[] = {
      {"D:\\PICTURE1.BMP", "PICTURE1_V2.BMP | taken PICTURE1_V2.BMP"},
      {"D:\\ONE\\picture1.bmp", "PICTURE1_V2.BMP | taken PICTURE1_V2.BMP"},
      {"D:\\ONE\\SEEN.BMP", "SEEN.BMP"},  // found as written: nothing to tell
      {"D:\\BOTH\\PICTURE1.BMP", "<none> | shared PICTURE1_V2.BMP PICTURE1_V3.BMP"},
      {"D:\\KEPT\\PICTURE1.BMP", "picture1.bmp"},
      {"D:\\OWN\\PICTURE1XYZ.BMP", "PICTURE1.BMP"},
      {"D:\\OWN\\PICTURE1.BMP ", "PICTURE1.BMP"},
      {"D:\\MY_LONG_\\S.TXT", "<none> | shared my_long_shelf my_long_show/"},
      {"D:\\PHOTOS_2\\P.BMP", "P.BMP | taken photos_2020/"},
  };
  for (const Case& c : cases) EXPECT_EQ(Looked(c.path), c.expect) << c.path;
  // A file made beside several of its DOS form is a new one of its own name; beside one, it
  // replaces that one, and says so.
  EXPECT_EQ(Looked("D:\\BOTH\\PICTURE1.BMP", DosPathUse::kCreate), "PICTURE1.BMP");
  EXPECT_EQ(Looked("D:\\ONE\\PICTURE1.BMP", DosPathUse::kCreate), "PICTURE1_V2.BMP | taken PICTURE1_V2.BMP");
  EXPECT_EQ(DosFindName(tree.Path("D/BOTH"), "PICTURE1.BMP"), "");
  EXPECT_EQ(DosFindName(tree.Path("D/ONE"), "PICTURE1.BMP"), "PICTURE1_V2.BMP");
  EXPECT_EQ(DosFindName(tree.Path("D/KEPT"), "PICTURE1.BMP"), "picture1.bmp");
}

TEST_F(DosPathTest, EveryDosFormMatchIsToldToTheHookWhoeverOpens) {
  tree.Write("D/PICTURE1_V2.BMP", "v2");
  tree.Write("D/DATA/FLIPSHOW/FLIPSHOW_OLD.TXT", "old list");
  tree.Write("D/BOTH/PICTURE1_V2.BMP", "v2");
  tree.Write("D/BOTH/PICTURE1_V3.BMP", "v3");
  std::vector<std::string> told;
  DosSetNameHook(
      [](void* context, const char* dosPath, const DosNameMatch& match) {
        static_cast<std::vector<std::string>*>(context)->push_back(
            std::string(dosPath) + " " + match.asked + (match.taken ? " = " : " ~ ") + match.hostNames.back());
      },
      &told);
  EXPECT_EQ(ReadVia("D:\\PICTURE1.BMP"), "v2");
  EXPECT_EQ(ReadVia("D:\\DATA\\FLIPSHOW\\FLIPSHOW.TXT"), "old list");
  EXPECT_EQ(ReadVia("D:\\BOTH\\PICTURE1.BMP"), "<none>");
  EXPECT_EQ(ReadVia("D:\\BOTH\\PICTURE1_V3.BMP"), "v3");
  DosSetNameHook(nullptr, nullptr);
  EXPECT_EQ(ReadVia("D:\\PICTURE1.BMP"), "v2");
  EXPECT_EQ(told, (std::vector<std::string>{"D:\\PICTURE1.BMP PICTURE1.BMP = PICTURE1_V2.BMP",
                                            "D:\\DATA\\FLIPSHOW\\FLIPSHOW.TXT FLIPSHOW.TXT = FLIPSHOW_OLD.TXT",
                                            "D:\\BOTH\\PICTURE1.BMP PICTURE1.BMP ~ PICTURE1_V3.BMP"}));
}

TEST_F(DosPathTest, ShortForms) {
  struct Case { std::string name; const char* form; } cases[] = {
      {"s0.txt", "S0.TXT"},    {"S0.TXT . ", "S0.TXT"},  {"abcdefghij.klmn", "ABCDEFGH.KLM"},
      {"noext", "NOEXT"},      {"noext.", "NOEXT"},      {"a.b.c", nullptr},
      {".hidden", nullptr},    {"in side.txt", nullptr}, {"q?.txt", nullptr},
      {"tab\t.txt", nullptr},
  };
  for (const Case& c : cases) {
    std::string form;
    const bool ok = DosShortForm(c.name, &form);
    EXPECT_EQ(ok, c.form != nullptr) << c.name;
    if (ok && c.form != nullptr) {
      EXPECT_EQ(form, c.form) << c.name;
    }
  }
  // Half-width kana are single bytes and keep their case; 登録ｿﾌﾄ is 7 bytes, so with two more
  // kanji the base is cut before the character that would cross byte 8.
  std::string form;
  ASSERT_TRUE(DosShortForm(Sjis("登録ｿﾌﾄ画像.txt"), &form));
  EXPECT_EQ(form, Sjis("登録ｿﾌﾄ.TXT"));
  ASSERT_TRUE(DosShortForm(Sjis("ｿﾌﾄ"), &form));
  EXPECT_EQ(form, Sjis("ｿﾌﾄ"));
}

class DosWholeWriteTest : public DosPathTest {
 protected:
  void SetUp() override {
    DosPathTest::SetUp();
    tree.Write("D/STATE.TMP", "10\r\n3\r\n");
  }
  // Writes the two numbers of a state file; the result of the close.
  int WriteState(const char* path) {
    DosFile* f = DosOpen(path, "w");
    if (f == nullptr) return -2;
    DosWriteInt(f, 10);
    DosWriteInt(f, 7);
    return DosClose(f);
  }
  // The folder holds only these names (no temporary file left behind).
  std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(tree.Path(folder))) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(DosWholeWriteTest, ReplacesTheFileWholeAndKeepsItsMode) {
  ::chmod(tree.Path("D/STATE.TMP").c_str(), 0640);
  ASSERT_EQ(WriteState("D:\\STATE.TMP"), 0);
  EXPECT_EQ(tree.Read("D/STATE.TMP"), "10\r\n7\r\n");
  struct stat st;
  ASSERT_EQ(::stat(tree.Path("D/STATE.TMP").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(Names("D"), std::vector<std::string>{"STATE.TMP"});
  // Until the stream is closed the old contents stay.
  DosFile* f = DosOpen("D:\\STATE.TMP", "w");
  ASSERT_NE(f, nullptr);
  DosWriteInt(f, 99);
  EXPECT_EQ(tree.Read("D/STATE.TMP"), "10\r\n7\r\n");
  EXPECT_EQ(DosClose(f), 0);
  EXPECT_EQ(tree.Read("D/STATE.TMP"), "99\r\n");
}

TEST_F(DosWholeWriteTest, NothingIsWrittenWhereDosWouldRefuse) {
  EXPECT_EQ(WriteState("D:\\MISSING\\STATE.TMP"), -2);
  EXPECT_FALSE(tree.Exists("D/MISSING"));
  ::chmod(tree.Path("D/STATE.TMP").c_str(), 0444);  // read-only, even for the superuser
  EXPECT_EQ(WriteState("D:\\STATE.TMP"), -2);
  EXPECT_EQ(tree.Read("D/STATE.TMP"), "10\r\n3\r\n");
  EXPECT_EQ(Names("D"), std::vector<std::string>{"STATE.TMP"});
}

TEST_F(DosWholeWriteTest, AFailedWriteKeepsTheOldState) {
  // A file-size limit stands for a full disk: the new contents cannot be written whole.
  struct rlimit old;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit tiny = old;
  tiny.rlim_cur = 3;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
  const int r = WriteState("D:\\STATE.TMP");
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(r, -1);
  EXPECT_EQ(tree.Read("D/STATE.TMP"), "10\r\n3\r\n");
  EXPECT_EQ(Names("D"), std::vector<std::string>{"STATE.TMP"});
}

}  // namespace
