#include <gtest/gtest.h>

#include "platform/dos/drives.h"
#include "platform/dos/stream.h"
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

}  // namespace
