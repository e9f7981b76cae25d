#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <iterator>
#include <vector>

#include "platform/dos/drives.h"
#include "platform/dos/stream.h"
#include "tests/support/temp_tree.h"

namespace {

class DosStreamTest : public ::testing::Test {
 protected:
  void SetUp() override { tree.MapAsRoot(); }
  void TearDown() override {
    // A stream left open fails the test here, also when a fatal assertion returned before its
    // DosClose.
    EXPECT_EQ(DosOpenStreamCount(), 0);
    DosClearDrives();
  }

  // Writes the bytes as a file and collects what DosGets returns until null. The size is passed on
  // as given, so it must not exceed the 600 bytes of the buffer.
  std::vector<std::string> Lines(const std::string& bytes, int size = 82) {
    tree.Write("D/T.TXT", bytes);
    DosFile* f = DosOpen("D:\\T.TXT", "r");
    std::vector<std::string> lines;
    char buffer[600];
    while (DosGets(buffer, size, f) != nullptr) lines.push_back(buffer);
    DosClose(f);
    return lines;
  }

  TempTree tree;
};

// A bus error outside the streams' mappings is not taken for a file cut short: the program
// ends as it would have.
TEST_F(DosStreamTest, OtherBusErrorsStillEndTheProgram) {
  const int64_t mappedFrom = DosMapFilesFrom(0);
  tree.Write("D/B.BIN", std::string(20000, 'b'));
  DosFile* f = DosOpen("D:\\B.BIN", "rb");
  ASSERT_NE(f, nullptr);
  size_t held = 0;
  ASSERT_NE(DosHeldBytes(f, &held), nullptr);  // the streams' handler is in place
  DosMapFilesFrom(mappedFrom);
  const std::string other = tree.Path("D/OTHER.BIN");
  tree.Write("D/OTHER.BIN", std::string(20000, 'o'));
  const auto busError = [](int status) {
    return (WIFSIGNALED(status) && WTERMSIG(status) == SIGBUS) || (WIFEXITED(status) && WEXITSTATUS(status) != 0);
  };
  EXPECT_EXIT(
      {
        const int fd = ::open(other.c_str(), O_RDONLY);
        const volatile uint8_t* bytes =
            static_cast<const uint8_t*>(::mmap(nullptr, 20000, PROT_READ, MAP_SHARED, fd, 0));
        std::filesystem::resize_file(other, 0);
        std::exit(bytes[12000] == 0 ? 0 : 0);
      },
      busError, "");
  EXPECT_EQ(DosClose(f), 0);
}

TEST_F(DosStreamTest, TextLinesTranslateCrLfKeepLoneCrAndStopAtCtrlZ) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Lines("a\r\nb\nc"), (V{"a\n", "b\n", "c"}));
  EXPECT_EQ(Lines("a\rb\r\n"), (V{"a\rb\n"}));
  // Only the CR directly before the LF is dropped; the one ahead of it is data.
  EXPECT_EQ(Lines("a\r\r\nb"), (V{"a\r\n", "b"}));
  EXPECT_EQ(Lines("a\r\n\x1A" "hidden\r\n"), (V{"a\n"}));
  EXPECT_EQ(Lines(""), V{});
  // With size 4 a read holds three characters and the terminator, so the line end is left for a
  // third read.
  EXPECT_EQ(Lines("abcdef\n", 4), (V{"abc", "def", "\n"}));  // size - 1 characters a read
}

TEST_F(DosStreamTest, BinaryPassesBytesAndSeeksByteOffsets) {
  // The explicit length is needed because the data holds a zero byte, which would end a plain
  // literal.
  tree.Write("D/B.BIN", std::string("\r\n\x1A\x00xyz", 7));
  DosFile* f = DosOpen("D:\\B.BIN", "rb");
  ASSERT_NE(f, nullptr);
  char buffer[8];
  EXPECT_EQ(DosRead(buffer, 1, 8, f), 7u);
  EXPECT_EQ(std::string(buffer, 7), std::string("\r\n\x1A\x00xyz", 7));
  EXPECT_EQ(DosTell(f), 7);
  // From offset 7 back 3 is offset 4, just past the zero byte, where the 'x' stands.
  EXPECT_EQ(DosSeek(f, -3, kDosSeekCur), 0);
  EXPECT_EQ(DosGetc(f), 'x');
  EXPECT_NE(DosSeek(f, -100, kDosSeekSet), 0);
  DosRewind(f);
  EXPECT_EQ(DosTell(f), 0);
  EXPECT_EQ(DosRead(buffer, 4, 2, f), 1u);  // whole items only
  DosClose(f);
}

TEST_F(DosStreamTest, BinaryReadingMatchesTheCLibraryOverEveryWindow) {
  // Reads of every size from a byte to past the largest window, seeks within what was read
  // and far out of it, before the start and past the end, and the end met on the way: the
  // stream delivers what the C library's own stream does, and stands where it stands; read
  // from a mapping of the file (once its held bytes were asked for) and by host reads.
  const int64_t mappedFrom = DosMapFilesFrom(-1);
  for (const int64_t mapping : {int64_t{0}, int64_t{-1}}) {
  SCOPED_TRACE(mapping < 0 ? "read" : "mapped");
  DosMapFilesFrom(mapping);
  std::string bytes(300000, '\0');
  uint32_t seed = 5;
  for (char& c : bytes) {
    seed = seed * 1664525u + 1013904223u;
    c = static_cast<char>(seed >> 24);
  }
  tree.Write("D/B.BIN", bytes);
  DosFile* f = DosOpen("D:\\B.BIN", "rb");
  FILE* ref = std::fopen(tree.Path("D/B.BIN").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  ASSERT_NE(ref, nullptr);
  size_t held = 0;
  ASSERT_NE(DosHeldBytes(f, &held), nullptr);
  ASSERT_EQ(held == bytes.size(), mapping >= 0);
  std::vector<char> got(200000), want(200000);
  const int32_t sizes[] = {1, 2, 3, 12, 255, 4095, 4096, 4097, 12288, 65535, 65536, 70000, 150000};
  const int32_t moves[] = {0, 1, -1, 2, -7, 3000, -5000, 11712, 70000, -200000, 400000};
  for (int step = 0; step < 3000; ++step) {
    seed = seed * 1664525u + 1013904223u;
    const uint32_t pick = seed >> 8;
    SCOPED_TRACE(::testing::Message() << "step " << step << ", position " << std::ftell(ref));
    switch (pick % 7) {
      case 0: case 1: case 2: {
        const size_t n = static_cast<size_t>(sizes[(pick / 7) % std::size(sizes)]);
        const size_t item = (pick / 100) % 4 == 0 ? 4 : 1;
        ASSERT_EQ(DosRead(got.data(), item, n / item, f), std::fread(want.data(), item, n / item, ref));
        ASSERT_EQ(std::memcmp(got.data(), want.data(), n / item * item), 0);
        break;
      }
      case 3:
        ASSERT_EQ(DosGetc(f), std::fgetc(ref));
        break;
      case 4: {
        const int32_t by = moves[(pick / 7) % std::size(moves)];
        ASSERT_EQ(DosSeek(f, by, kDosSeekCur) == 0, std::fseek(ref, by, SEEK_CUR) == 0) << "by " << by;
        break;
      }
      case 5: {
        const int32_t to = static_cast<int32_t>((pick / 7) % 320000) - 10000;
        const int whence = (pick / 3000000) % 2 == 0 ? kDosSeekSet : kDosSeekEnd;
        const int32_t offset = whence == kDosSeekSet ? to : to - 300000;
        ASSERT_EQ(DosSeek(f, offset, whence) == 0, std::fseek(ref, offset, whence == kDosSeekSet ? SEEK_SET : SEEK_END) == 0)
            << offset;
        break;
      }
      default:
        if ((pick / 7) % 50 == 0) {
          DosRewind(f);
          std::rewind(ref);
        }
        break;
    }
    ASSERT_EQ(DosTell(f), std::ftell(ref));
  }
  // The end, once met, stays until a seek, even when the file grows meanwhile.
  ASSERT_EQ(DosSeek(f, -10, kDosSeekEnd), 0);
  ASSERT_EQ(std::fseek(ref, -10, SEEK_END), 0);
  ASSERT_EQ(DosRead(got.data(), 1, 20, f), 10u);
  ASSERT_EQ(std::fread(want.data(), 1, 20, ref), 10u);
  tree.Write("D/B.BIN", bytes + "more");
  EXPECT_EQ(DosRead(got.data(), 1, 4, f), std::fread(want.data(), 1, 4, ref));
  EXPECT_EQ(DosGetc(f), std::fgetc(ref));
  ASSERT_EQ(DosSeek(f, 0, kDosSeekCur), 0);
  ASSERT_EQ(std::fseek(ref, 0, SEEK_CUR), 0);
  EXPECT_EQ(DosRead(got.data(), 1, 4, f), std::fread(want.data(), 1, 4, ref));
  EXPECT_EQ(std::string(got.data(), 4), std::string(want.data(), 4));
  std::fclose(ref);
  DosClose(f);
  }
  DosMapFilesFrom(mappedFrom);
}

// A file cut short by another program while it is read: through a mapping, the bytes it no
// longer holds are never delivered (and never end the program), as with host reads: a read
// running past the cut comes up short there, held bytes skipped past it count only those
// before it, and the end stays. Both ways stand at the same places with the same bytes.
TEST_F(DosStreamTest, AFileCutShortWhileOpenReadsAsFarAsItStillGoes) {
  std::string bytes(300000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 4096);
  const int64_t mappedFrom = DosMapFilesFrom(-1);
  struct Outcome {
    size_t first, second, skipped, afterSkip;
    int32_t at;
    std::string got;
    bool operator==(const Outcome&) const = default;
  };
  Outcome outcomes[2];
  for (int mapped = 0; mapped < 2; ++mapped) {
    SCOPED_TRACE(mapped ? "mapped" : "read");
    DosMapFilesFrom(mapped ? 0 : -1);
    tree.Write("D/B.BIN", bytes);
    DosFile* f = DosOpen("D:\\B.BIN", "rb");
    ASSERT_NE(f, nullptr);
    size_t held = 0;
    const uint8_t* heldBytes = DosHeldBytes(f, &held);
    ASSERT_NE(heldBytes, nullptr);
    // Through a mapping the whole file is held at once.
    EXPECT_EQ(held == bytes.size(), mapped == 1);
    Outcome& o = outcomes[mapped];
    std::string got(200000, '\0');
    o.first = DosRead(got.data(), 1, 1000, f);
    // Cut in the middle of a page, far past what the host reads hold.
    std::filesystem::resize_file(tree.Path("D/B.BIN"), 100001);
    o.second = DosRead(got.data() + 1000, 1, 150000, f);
    o.got = got.substr(0, o.first + o.second);
    o.afterSkip = DosRead(got.data(), 1, 10, f);
    ASSERT_EQ(DosSeek(f, 60000, kDosSeekSet), 0);
    heldBytes = DosHeldBytes(f, &held);
    volatile unsigned sum = 0;
    for (size_t i = 0; i < held; ++i) sum = sum + heldBytes[i];  // reads what is held, as a reader would
    o.skipped = DosSkipHeld(f, held);
    o.at = DosTell(f);
    EXPECT_EQ(DosClose(f), 0);
    // Cut again, to a page boundary, while everything is held: skipping it counts the rest.
    tree.Write("D/B.BIN", bytes);
    f = DosOpen("D:\\B.BIN", "rb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(DosSeek(f, 4000, kDosSeekSet), 0);
    heldBytes = DosHeldBytes(f, &held);
    std::filesystem::resize_file(tree.Path("D/B.BIN"), 8192);
    for (size_t i = 0; i < held; ++i) sum = sum + heldBytes[i];
    const size_t skipped = DosSkipHeld(f, held);
    EXPECT_EQ(skipped, mapped ? 8192u - 4000u : held);  // host reads hold a window read before the cut
    EXPECT_EQ(DosClose(f), 0);
  }
  DosMapFilesFrom(mappedFrom);
  EXPECT_EQ(outcomes[0].first, 1000u);
  EXPECT_EQ(outcomes[0].second, 100001u - 1000u);
  EXPECT_EQ(outcomes[0].got, bytes.substr(0, 100001));
  EXPECT_EQ(outcomes[0].afterSkip, 0u);
  EXPECT_TRUE(outcomes[1] == outcomes[0]);
  EXPECT_EQ(outcomes[1].at, outcomes[0].at);
}

TEST_F(DosStreamTest, TextTellCountsFileBytesAndRewindRestarts) {
  tree.Write("D/T.TXT", "ab\r\ncd\r\n");
  DosFile* f = DosOpen("D:\\T.TXT", "r");
  char buffer[16];
  ASSERT_NE(DosGets(buffer, 16, f), nullptr);
  // The position counts the four bytes "ab\r\n" in the file, though the buffer received only three
  // characters.
  EXPECT_EQ(DosTell(f), 4);
  DosRewind(f);
  ASSERT_NE(DosGets(buffer, 16, f), nullptr);
  EXPECT_STREQ(buffer, "ab\n");
  DosClose(f);
}

TEST_F(DosStreamTest, ReadIntFollowsScanfWithSixteenBitResults) {
  // Values wrap to 16 bits: 70000 - 65536 is 4464, and -32769 + 65536 is 32767. A count of 0 means
  // text that is no number, -1 that the end came first; both leave the preset 99. The split
  // literal keeps the 5 from being read as part of the hex escape.
  struct Case {
    const char* text;
    int count;
    int16_t value;
  } cases[] = {
      {"12", 1, 12},       {"  \r\n -7", 1, -7}, {"+5x", 1, 5},     {"70000", 1, 4464},
      {"-32769", 1, 32767}, {"65535", 1, -1},     {"x12", 0, 99},   {"-", 0, 99},
      {"", -1, 99},         {" \r\n ", -1, 99},   {"\x1A" "5", -1, 99},
  };
  for (const Case& c : cases) {
    tree.Write("D/N.TXT", c.text);
    DosFile* f = DosOpen("D:\\N.TXT", "r");
    int16_t v = 99;
    EXPECT_EQ(DosReadInt(f, &v), c.count) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
    DosClose(f);
    v = 99;
    // Ctrl-Z as an end mark is checked on the text stream only, so that case is not given to the
    // string scan.
    if (std::strchr(c.text, '\x1A') == nullptr) {
      EXPECT_EQ(DosScanInt(c.text, &v), c.count) << c.text;
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

TEST_F(DosStreamTest, SuccessiveReadsContinueAfterTheNumber) {
  tree.Write("D/S.TXT", "12\r\n5\r\n");
  DosFile* f = DosOpen("D:\\S.TXT", "r");
  int16_t a = 0, b = 0;
  EXPECT_EQ(DosReadInt(f, &a), 1);
  EXPECT_EQ(DosReadInt(f, &b), 1);
  EXPECT_EQ(a, 12);
  EXPECT_EQ(b, 5);
  // Only a line end is left after the 5, and skipping it meets the end of the file.
  EXPECT_EQ(DosReadInt(f, &b), -1);
  DosClose(f);
}

TEST_F(DosStreamTest, PairsAndNamedEntries) {
  int16_t x = 0, y = 0;
  EXPECT_EQ(DosScanPair("440,10", &x, &y), 2);
  EXPECT_EQ(y, 10);
  EXPECT_EQ(DosScanPair("8, 80", &x, &y), 2);  // blanks after the comma are fine
  EXPECT_EQ(y, 80);
  EXPECT_EQ(DosScanPair("440 ,10", &x, &y), 1);  // but not before it
  EXPECT_EQ(DosScanPair("abc", &x, &y), 0);

  const std::string longName(100, 'N');
  // The second entry has its name on the next line, since line ends count as blanks between the
  // fields. The fourth is read correctly only if the overlong name before it was consumed whole.
  tree.Write("D/H.TXT", "400,100 A.TXT\r\n  240, 140\r\nB.TXT\r\n1,2 " + longName + "\r\n3,4 C.TXT\r\n5 6 D.TXT");
  DosFile* f = DosOpen("D:\\H.TXT", "r");
  char name[80];
  EXPECT_EQ(DosReadPairName(f, &x, &y, name, sizeof name), 3);
  EXPECT_EQ(x, 400);
  EXPECT_STREQ(name, "A.TXT");
  EXPECT_EQ(DosReadPairName(f, &x, &y, name, sizeof name), 3);
  EXPECT_EQ(y, 140);
  EXPECT_STREQ(name, "B.TXT");
  EXPECT_EQ(DosReadPairName(f, &x, &y, name, sizeof name), 3);
  EXPECT_EQ(std::strlen(name), 79u);  // cut to the buffer, the rest of the word dropped
  EXPECT_EQ(DosReadPairName(f, &x, &y, name, sizeof name), 3);
  EXPECT_STREQ(name, "C.TXT");
  EXPECT_EQ(DosReadPairName(f, &x, &y, name, sizeof name), 1);  // "5 6": no comma
  DosClose(f);
}

TEST_F(DosStreamTest, TextWritesEndLinesWithCrLf) {
  tree.MakeDir("D");
  DosFile* f = DosOpen("D:\\OUT.TMP", "w");
  ASSERT_NE(f, nullptr);
  DosWriteInt(f, 12);
  DosWriteInt(f, -5);
  DosClose(f);
  EXPECT_EQ(tree.Read("D/OUT.TMP"), "12\r\n-5\r\n");
  // Opening for writing and closing with nothing written must still leave an empty file, not the
  // old numbers.
  f = DosOpen("D:\\OUT.TMP", "w");  // "w" empties the file
  DosClose(f);
  EXPECT_EQ(tree.Read("D/OUT.TMP"), "");
}

TEST_F(DosStreamTest, UnknownModesAndMissingFilesFail) {
  tree.Write("D/A.TXT", "x");
  // The file exists, so these two opens can fail only because of their mode.
  EXPECT_EQ(DosOpen("D:\\A.TXT", "r+"), nullptr);
  EXPECT_EQ(DosOpen("D:\\A.TXT", "a"), nullptr);
  EXPECT_EQ(DosOpen("D:\\NONE.TXT", "r"), nullptr);
  EXPECT_EQ(DosOpen("", "r"), nullptr);
}

}  // namespace
