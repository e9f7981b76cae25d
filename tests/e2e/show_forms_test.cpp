// The forms of what flipshow plays, through the real program: nothing (a hint), a folder of
// scripts or a copy of a device's drives, an archive, picture files; and the command line's
// smaller forms: -V, key names and key lists over several lines, --frames on an old folder.
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "program/options.h"
#include "tests/support/png_reader.h"
#include "tests/support/run_binary.h"
#include "tests/support/temp_tree.h"
#include "generators/picture_writer.h"

namespace {

namespace fs = std::filesystem;

// A run of flipshow with its temporary folder in `tmp`, so that what it leaves there shows.
BinaryResult RunWithTemp(const std::string& tmp, const std::vector<std::string>& args) {
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old != nullptr ? old : "";
  setenv("TMPDIR", tmp.c_str(), 1);
  BinaryResult r = RunFlipshow(args);
  if (old != nullptr) {
    setenv("TMPDIR", saved.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  return r;
}

int Lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// Every script of these tests shows one picture, PIC.MGB, from a view origin of its own, 4 x N
// pixels across, so the screen tells which script plays: the picture's groups of four pixels
// are of levels that repeat nowhere.
constexpr int kPatternWidth = 1200;
uint8_t GroupLevel(int group, int y) {
  return static_cast<uint8_t>(((static_cast<uint32_t>(group) * 2654435761u) >> 30 ^ static_cast<uint32_t>(y)) & 3);
}

std::vector<uint8_t> Pattern() {
  GrayPicture picture{kPatternWidth, 240, {}};
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < kPatternWidth; ++x) picture.levels.push_back(GroupLevel(x / 4, y));
  }
  return EncodeMgb(picture, MgbRows::kPlain);
}

std::string ScriptShowing(int n, const std::string& picture = "PIC.MGB") {
  return picture + " x=" + std::to_string(4 * n) + "\r\n-k\r\n";
}

// The N of the script whose picture the screen shows, or -1.
int ScriptOnScreen(const std::string& screen) {
  if (screen.size() != 61440) return -1;
  for (int n = 0; n < 100; ++n) {
    bool all = true;
    for (int y = 0; y < 240 && all; ++y) {
      for (int b = 0; b < 160 && all; ++b) {
        const uint8_t level = GroupLevel(n + b, y);
        all = static_cast<uint8_t>(screen[y * 256 + b]) == level * 0x55;
      }
    }
    if (all) return n;
  }
  return -1;
}

// The script a show plays after the keys: its screen at the end, told by ScriptOnScreen.
struct Played {
  BinaryResult run;
  int script = -1;
};
Played PlayShow(const TempTree& tree, const std::vector<std::string>& show, const std::string& keys) {
  std::vector<std::string> args = show;
  const std::string screen = tree.Path("screen.bin");
  fs::remove(screen);
  args.insert(args.end(), {"--headless", "--keys", "wait:800," + keys, "--dump-screen", screen});
  Played p;
  p.run = RunWithTemp(tree.Path("tmp"), args);
  p.script = ScriptOnScreen(tree.Read("screen.bin"));
  return p;
}

void WritePattern(const TempTree& tree, const std::string& path) { tree.Write(path, Pattern()); }

TEST(ShowFormsTest, NothingToPlayGetsAHintAndVersionIsDashV) {
  const BinaryResult hint = RunFlipshow({});
  EXPECT_EQ(hint.status, 2);
  EXPECT_EQ(hint.out, "");
  for (const char* form : {"flipshow SCRIPT.TXT", "flipshow FOLDER", "flipshow SHOW.ZIP", "flipshow PICTURE",
                           "flipshow --demo", "--help"}) {
    EXPECT_NE(hint.err.find(form), std::string::npos) << form << " is not in the hint:\n" << hint.err;
  }
  const BinaryResult version = RunFlipshow({"-V"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, RunFlipshow({"--version"}).out);
  EXPECT_EQ(version.out.rfind("flipshow ", 0), 0u);
}

TEST(ShowFormsTest, AFolderOfScriptsListsItsTxtFilesInNameOrderWithoutHotspotsOrNamesDosHasNot) {
  TempTree tree;
  tree.MakeDir("tmp");
  WritePattern(tree, "show/PIC.MGB");
  // 43 scripts the list can take, in name order without regard to case: a01 .. A43, where
  // script N shows the picture from 8 x N pixels.
  for (int n = 1; n <= 43; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, n % 2 ? "a%02d.txt" : "A%02d.TXT", n);
    tree.Write(std::string("show/") + name, ScriptShowing(n));
  }
  // Not in the list: a hotspot file that a script names, the script it names, and a name with
  // no DOS form. A name DOS cuts short is listed by its DOS form.
  tree.Write("show/A02.TXT", ScriptShowing(2) + "-h HOT.TXT\r\n");
  tree.Write("show/HOT.TXT", std::string("100,100 DETAIL.TXT\r\n"));
  tree.Write("show/DETAIL.TXT", ScriptShowing(60));
  tree.Write("show/two dots.a.txt", ScriptShowing(61));
  tree.Write("show/A03LONGNAME.TXT", ScriptShowing(62));  // after A03.TXT, before a04.txt
  const auto before = fs::last_write_time(tree.Path("show/a01.txt"));

  const struct {
    std::string key;
    int script;
  } kKeys[] = {
      {"Enter", 1}, {"F2", 2}, {"F3", 3}, {"F4", 62}, {"F5", 4}, {"Shift+F1", 10}, {"Shift+Ctrl+F10", 39},
  };
  for (const auto& k : kKeys) {
    const Played p = PlayShow(tree, {tree.Path("show")}, k.key);
    ASSERT_EQ(p.run.status, 0) << p.run.err;
    EXPECT_EQ(p.script, k.script) << k.key << p.run.err;
    // Warned of, one line each: the name with no DOS form, and the scripts beyond the 40th.
    EXPECT_EQ(Lines(p.run.err), 2) << p.run.err;
    EXPECT_NE(p.run.err.find("two dots.a.txt has no DOS name"), std::string::npos) << p.run.err;
    EXPECT_NE(p.run.err.find("44 scripts, and a list names 40: A40.TXT and the 3 after it left out"),
              std::string::npos) << p.run.err;
  }
  EXPECT_TRUE(fs::is_empty(tree.Path("tmp"))) << "the temporary drive was left behind";
  EXPECT_EQ(fs::last_write_time(tree.Path("show/a01.txt")), before);
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(tree.Path("show"))) names.insert(entry.path().filename().string());
  EXPECT_EQ(names.size(), 48u) << "something was written into the show's folder";
}

TEST(ShowFormsTest, AFolderWithItsOwnListPlaysThatListAndADriveTreePlaysAsTheRoot) {
  TempTree tree;
  tree.MakeDir("tmp");
  WritePattern(tree, "show/PIC.MGB");
  for (int n = 1; n <= 3; ++n) tree.Write("show/S" + std::to_string(n) + ".TXT", ScriptShowing(n));
  // The list's lines as the player reads them: a name alone is in the show's folder.
  tree.Write("show/flipshow.txt", std::string("S3.TXT\r\nS:\\S1.TXT\r\n"));
  EXPECT_EQ(PlayShow(tree, {tree.Path("show")}, "Enter").script, 3);
  EXPECT_EQ(PlayShow(tree, {tree.Path("show")}, "F2").script, 1);
  EXPECT_EQ(PlayShow(tree, {tree.Path("show")}, "F2").run.err, "");

  // One-letter folders at the top: a copy of a device's drives, with its state file kept.
  WritePattern(tree, "drives/A/PIC.MGB");
  tree.Write("drives/A/ONE.TXT", ScriptShowing(5));
  tree.Write("drives/A/TWO.TXT", ScriptShowing(6));
  tree.Write("drives/D/DATA/FLIPSHOW/FLIPSHOW.TXT", std::string("A:\\ONE.TXT\r\nA:\\TWO.TXT\r\n"));
  tree.MakeDir("drives/D/登録ｿﾌﾄ");
  tree.Write("drives/README.TXT", std::string("not a script\r\n"));
  const Played drives = PlayShow(tree, {tree.Path("drives")}, "F2");
  ASSERT_EQ(drives.run.status, 0) << drives.run.err;
  EXPECT_EQ(drives.script, 6);
  EXPECT_EQ(tree.Read("drives/D/登録ｿﾌﾄ/FLIPSHOW.TMP"), "10\r\n1\r\n");
  EXPECT_EQ(PlayShow(tree, {"--root", tree.Path("drives")}, "Enter").script, 6) << "not the same state file";
}

TEST(ShowFormsTest, AShowThatSetsUpItsOwnDrivesTakesNoOtherDrivesAndComesAlone) {
  TempTree tree;
  WritePattern(tree, "show/PIC.MGB");
  tree.Write("show/S1.TXT", ScriptShowing(1));
  tree.Write("one.mgb", Pattern());
  const struct {
    std::vector<std::string> args;
    std::string says;
  } kCases[] = {
      {{tree.Path("show"), "--root", tree.Path("show")}, "is a folder, which sets up drives of its own: not with --root"},
      {{"--drive", "A=" + tree.Path("show"), tree.Path("show")}, "not with --drive"},
      {{tree.Path("one.mgb"), "--drive", "A=" + tree.Path("show")}, "is a picture, which sets up drives"},
      {{tree.Path("show"), tree.Path("one.mgb")}, "one show at a time (or pictures only)"},
      {{tree.Path("one.mgb"), tree.Path("show/S1.TXT")}, "one show at a time (or pictures only)"},
      {{tree.Path("show"), "--delay", "500"}, "--delay is for a slideshow of pictures"},
      {{tree.Path("one.mgb"), "--delay", "250"}, "--delay takes milliseconds from 100 to 60000 in steps of 100, not 250"},
      {{tree.Path("one.mgb"), "--delay", "60100"}, "--delay takes milliseconds from 100 to 60000"},
      {{tree.Path("nothing-here")}, "no such file or folder"},
  };
  for (const auto& c : kCases) {
    std::vector<std::string> args = c.args;
    args.push_back("--headless");
    const BinaryResult r = RunFlipshow(args);
    EXPECT_EQ(r.status, 2) << c.says;
    EXPECT_EQ(Lines(r.err), 1) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  // A single script keeps taking other drives, as before.
  const BinaryResult script = RunFlipshow({tree.Path("show/S1.TXT"), "--drive", "I=" + tree.Path("show"), "--headless"});
  EXPECT_EQ(script.status, 0) << script.err;
}

// An archive entry to write.
struct Entry {
  std::string name;  // as stored: raw bytes, or UTF-8 for a UTF-8-marked archive
  std::string data;
  unsigned type = AE_IFREG;
  std::string link = "";  // a symbolic link's target, or a hard link's other name
  uint64_t zeros = 0;     // this many zero bytes after the data
};

// Writes an archive with libarchive: `format` and `filter` as archive_write_set_format and
// archive_write_add_filter take them; `utf8` marks the names UTF-8.
void WriteArchive(const std::string& path, int format, int filter, const std::vector<Entry>& entries, bool utf8 = false) {
  archive* a = archive_write_new();
  ASSERT_EQ(archive_write_set_format(a, format), ARCHIVE_OK) << archive_error_string(a);
  if (filter != ARCHIVE_FILTER_NONE) {
    ASSERT_EQ(archive_write_add_filter(a, filter), ARCHIVE_OK);
  }
  if (utf8) {
    ASSERT_EQ(archive_write_set_options(a, "hdrcharset=UTF-8"), ARCHIVE_OK);
  }
  ASSERT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK) << archive_error_string(a);
  for (const Entry& e : entries) {
    archive_entry* entry = archive_entry_new();
    if (utf8) {
      archive_entry_set_pathname_utf8(entry, e.name.c_str());
    } else {
      archive_entry_set_pathname(entry, e.name.c_str());
    }
    archive_entry_set_filetype(entry, e.type);
    archive_entry_set_perm(entry, e.type == AE_IFDIR ? 0755 : 0644);
    if (e.type == AE_IFLNK) archive_entry_set_symlink(entry, e.link.c_str());
    if (e.type == AE_IFREG && !e.link.empty()) archive_entry_set_hardlink(entry, e.link.c_str());
    if (e.type == AE_IFCHR) archive_entry_set_rdev(entry, 0x0103);
    const uint64_t size = e.type == AE_IFREG && e.link.empty() ? e.data.size() + e.zeros : 0;
    archive_entry_set_size(entry, static_cast<la_int64_t>(size));
    ASSERT_GE(archive_write_header(a, entry), ARCHIVE_WARN) << e.name << ": " << archive_error_string(a);
    if (size != 0) {
      archive_write_data(a, e.data.data(), e.data.size());
      const std::string zeros(1 << 20, '\0');
      for (uint64_t left = e.zeros; left > 0;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(left, zeros.size()));
        archive_write_data(a, zeros.data(), n);
        left -= n;
      }
    }
    archive_entry_free(entry);
  }
  ASSERT_EQ(archive_write_close(a), ARCHIVE_OK) << archive_error_string(a);
  archive_write_free(a);
}

std::string Bytes(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// An LZH archive of stored (-lh0-) files with level-0 headers, names as raw bytes: libarchive
// reads the format but cannot write it.
std::string Lzh(const std::vector<Entry>& entries) {
  auto crc16 = [](const std::string& data) {
    uint16_t crc = 0;
    for (unsigned char c : data) {
      crc ^= c;
      for (int k = 0; k < 8; ++k) crc = static_cast<uint16_t>(crc & 1 ? (crc >> 1) ^ 0xA001 : crc >> 1);
    }
    return crc;
  };
  auto le = [](uint32_t v, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
  };
  std::string out;
  for (const Entry& e : entries) {
    std::string header = "-lh0-" + le(static_cast<uint32_t>(e.data.size()), 4) + le(static_cast<uint32_t>(e.data.size()), 4) +
                         le(0x5A210000, 4) + std::string("\x20\x00", 2) + static_cast<char>(e.name.size()) + e.name +
                         le(crc16(e.data), 2);
    uint8_t sum = 0;
    for (unsigned char c : header) sum = static_cast<uint8_t>(sum + c);
    out += static_cast<char>(header.size()) + std::string(1, static_cast<char>(sum)) + header + e.data;
  }
  return out + std::string(1, '\0');
}

TEST(ShowFormsTest, ArchivesPlayAsTheFolderTheyHoldWithCp932OrUtf8Names) {
  TempTree tree;
  tree.MakeDir("tmp");
  const std::string picture = Bytes(Pattern());
  // A script and its picture under CP932 names, the script naming the picture in CP932.
  const std::string script = Sjis(ScriptShowing(7, "絵.MGB"));
  // The same show: a CP932-named zip in one top folder, a UTF-8-marked zip, an LZH, and a
  // gzipped tar of a device's drives.
  WriteArchive(tree.Path("cp932.zip"), ARCHIVE_FORMAT_ZIP, ARCHIVE_FILTER_NONE,
               {{Sjis("ショー/"), "", AE_IFDIR}, {Sjis("ショー/絵の本.TXT"), script}, {Sjis("ショー/絵.MGB"), picture}});
  WriteArchive(tree.Path("utf8.zip"), ARCHIVE_FORMAT_ZIP, ARCHIVE_FILTER_NONE,
               {{"絵の本.TXT", script}, {"絵.MGB", picture}}, true);
  tree.Write("show.lzh", Lzh({{Sjis("絵の本.TXT"), script}, {Sjis("絵.MGB"), picture}}));
  WriteArchive(tree.Path("drives.tar.gz"), ARCHIVE_FORMAT_TAR_USTAR, ARCHIVE_FILTER_GZIP,
               {{Sjis("A/絵の本.TXT"), script}, {Sjis("A/絵.MGB"), picture},
                {"D/DATA/FLIPSHOW/FLIPSHOW.TXT", Sjis("A:\\絵の本.TXT\r\n")}});
  // A name with no UTF-8 form (0x85 0x40 is no CP932 character) is unpacked as its bytes.
  WriteArchive(tree.Path("raw.zip"), ARCHIVE_FORMAT_ZIP, ARCHIVE_FILTER_NONE,
               {{"SHOW.TXT", ScriptShowing(9)}, {"PIC.MGB", picture}, {"\x85\x40.DAT", "data"}});
  // So is one in an LZH, as in every kind of archive.
  tree.Write("raw.lzh", Lzh({{"SHOW.TXT", ScriptShowing(9)}, {"PIC.MGB", picture}, {"\x85\x40.DAT", "data"}}));
  // A zip made on a Mac: the attributes beside the show are passed over.
  WriteArchive(tree.Path("mac.zip"), ARCHIVE_FORMAT_ZIP, ARCHIVE_FILTER_NONE,
               {{"show/SHOW.TXT", ScriptShowing(9)}, {"show/PIC.MGB", picture}, {"show/.DS_Store", "finder"},
                {"__MACOSX/show/._SHOW.TXT", "attributes"}});
  const struct {
    const char* archive;
    int script;
  } kArchives[] = {{"cp932.zip", 7}, {"utf8.zip", 7}, {"show.lzh", 7}, {"drives.tar.gz", 7}, {"raw.zip", 9},
                   {"raw.lzh", 9}, {"mac.zip", 9}};
  for (const auto& a : kArchives) {
    const Played p = PlayShow(tree, {tree.Path(a.archive)}, "Enter");
    EXPECT_EQ(p.run.status, 0) << a.archive << ": " << p.run.err;
    EXPECT_EQ(p.run.err, "") << a.archive;
    EXPECT_EQ(p.script, a.script) << a.archive << " did not show its picture";
    EXPECT_TRUE(fs::is_empty(tree.Path("tmp"))) << a.archive << " was left unpacked";
  }
}

TEST(ShowFormsTest, HostileArchivesAreRefusedInOneLineAndLeaveNothing) {
  TempTree tree;
  tree.MakeDir("tmp");
  tree.MakeDir("tmp/inner");  // "../" from the unpacking folder's parts
  const std::string script = ScriptShowing(1);
  std::vector<Entry> many;
  for (int i = 0; i <= 10000; ++i) many.push_back({"F" + std::to_string(i) + ".TXT", ""});
  const struct {
    const char* archive;
    int format;
    std::vector<Entry> entries;
    std::string says;
  } kCases[] = {
      {"up.zip", ARCHIVE_FORMAT_ZIP, {{"S.TXT", script}, {"../../inner/UP.TXT", script}},
       "../../inner/UP.TXT climbs out of the archive with \"..\""},
      {"absolute.zip", ARCHIVE_FORMAT_ZIP, {{"S.TXT", script}, {"/tmp/ABS.TXT", script}}, "/tmp/ABS.TXT is an absolute name"},
      // (The zip's '\' between names is read as '/'.)
      {"drive.zip", ARCHIVE_FORMAT_ZIP, {{"C:\\ABS.TXT", script}}, "C:/ABS.TXT is an absolute name"},
      {"link.zip", ARCHIVE_FORMAT_ZIP, {{"S.TXT", script}, {"L.TXT", "", AE_IFLNK, "/etc/passwd"}}, "L.TXT is a symbolic link"},
      {"hard.tar", ARCHIVE_FORMAT_TAR_USTAR, {{"S.TXT", script}, {"H.TXT", "", AE_IFREG, "S.TXT"}}, "H.TXT is a hard link"},
      {"device.tar", ARCHIVE_FORMAT_TAR_USTAR, {{"S.TXT", script}, {"TTY", "", AE_IFCHR}}, "TTY is a device or other special file"},
      {"bomb.zip", ARCHIVE_FORMAT_ZIP, {{"S.TXT", script}, {"ZEROS.MGB", "", AE_IFREG, "", (64 << 20) + 1}},
       "unpacks to more than 64 MiB"},
      {"many.zip", ARCHIVE_FORMAT_ZIP, many, "holds more than 10000 entries"},
      // What is passed over is counted all the same.
      {"macbomb.zip", ARCHIVE_FORMAT_ZIP, {{"S.TXT", script}, {"__MACOSX/ZEROS", "", AE_IFREG, "", (64 << 20) + 1}},
       "unpacks to more than 64 MiB"},
      {"dot.tar", ARCHIVE_FORMAT_TAR_USTAR, {{"S.TXT", script}, {"./", "x"}}, "an entry has an empty name"},
  };
  for (const auto& c : kCases) {
    WriteArchive(tree.Path(c.archive), c.format, ARCHIVE_FILTER_NONE, c.entries);
    const BinaryResult r = RunWithTemp(tree.Path("tmp"), {tree.Path(c.archive), "--headless"});
    EXPECT_EQ(r.status, 1) << c.archive;
    EXPECT_EQ(Lines(r.err), 1) << r.err;
    EXPECT_EQ(r.err, "flipshow: " + tree.Path(c.archive) + ": " + c.says + ": not unpacked\n");
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(tree.Path("tmp"))) left.push_back(entry.path().string());
    EXPECT_EQ(left, std::vector<std::string>{tree.Path("tmp/inner")}) << c.archive << " left files behind";
  }
  // The bomb is small: its size was counted as it inflated.
  EXPECT_LT(fs::file_size(tree.Path("bomb.zip")), 1u << 20);
}

// A tar, compressed, whose one entry claims `claimed` bytes and holds 1 MiB of zeros.
std::string ClaimingTar(const std::string& name, uint64_t claimed) {
  std::string header(512, '\0');
  header.replace(0, name.size(), name);
  header.replace(100, 7, "0000644");
  header[124] = static_cast<char>(0x80);  // the size in base 256, as GNU tar writes large ones
  for (int i = 0; i < 8; ++i) header[135 - i] = static_cast<char>((claimed >> (8 * i)) & 0xFF);
  header.replace(136, 11, "00000000000");
  header[156] = '0';
  header.replace(257, 8, std::string("ustar  \0", 8));
  header.replace(148, 8, "        ");
  unsigned sum = 0;
  for (unsigned char c : header) sum += c;
  char octal[8];
  std::snprintf(octal, sizeof octal, "%06o", sum);
  header.replace(148, 7, std::string(octal, 6) + '\0');
  return header + std::string(1 << 20, '\0');
}

// Writes `bytes` through libarchive's zstd filter.
void WriteZstd(const std::string& path, const std::string& bytes) {
  archive* a = archive_write_new();
  ASSERT_EQ(archive_write_set_format_raw(a), ARCHIVE_OK);
  ASSERT_EQ(archive_write_add_filter_zstd(a), ARCHIVE_OK) << archive_error_string(a);
  ASSERT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK);
  archive_entry* entry = archive_entry_new();
  archive_entry_set_pathname(entry, "data");
  archive_entry_set_filetype(entry, AE_IFREG);
  ASSERT_EQ(archive_write_header(a, entry), ARCHIVE_OK) << archive_error_string(a);
  archive_write_data(a, bytes.data(), bytes.size());
  archive_entry_free(entry);
  ASSERT_EQ(archive_write_close(a), ARCHIVE_OK);
  archive_write_free(a);
}

// A zip whose directory names the one entry of `zip` `count` times: one stream behind many entries.
std::string Overlapping(const std::string& zip, uint16_t count) {
  const size_t end = zip.size() - 22;
  const size_t directory = static_cast<uint8_t>(zip[end + 16]) | static_cast<uint8_t>(zip[end + 17]) << 8 |
                           static_cast<uint8_t>(zip[end + 18]) << 16 | static_cast<size_t>(static_cast<uint8_t>(zip[end + 19])) << 24;
  const std::string entry = zip.substr(directory, end - directory);
  std::string entries;
  for (uint16_t i = 0; i < count; ++i) entries += entry;
  std::string tail = zip.substr(end);
  for (const size_t at : {size_t{8}, size_t{10}}) {
    tail[at] = static_cast<char>(count & 0xFF);
    tail[at + 1] = static_cast<char>(count >> 8);
  }
  const uint32_t size = static_cast<uint32_t>(entries.size());
  for (int i = 0; i < 4; ++i) tail[12 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
  return zip.substr(0, directory) + entries + tail;
}

TEST(ShowFormsTest, ArchivesThatClaimMoreThanTheLimitOrShareOneStreamAreRefusedAtOnce) {
  TempTree tree;
  tree.MakeDir("tmp");
  // 1 MiB of tar claiming 32 GiB, under a name that reduces to nothing and under a plain one:
  // refused by their headers, before anything is inflated.
  WriteZstd(tree.Path("dot.tar.zst"), ClaimingTar(".", uint64_t{32} << 30));
  WriteZstd(tree.Path("big.tar.zst"), ClaimingTar("BIG.MGB", uint64_t{32} << 30));
  WriteArchive(tree.Path("one.zip"), ARCHIVE_FORMAT_ZIP, ARCHIVE_FILTER_NONE, {{"ZEROS.MGB", "", AE_IFREG, "", 1 << 20}});
  tree.Write("shared.zip", Overlapping(tree.Read("one.zip"), 1000));
  const struct {
    const char* archive;
    std::string says;
  } kCases[] = {
      {"dot.tar.zst", ". is a file with an empty name: not unpacked"},
      {"big.tar.zst", "unpacks to more than 64 MiB: not unpacked"},
      {"shared.zip", "its entries overlap (one entry's data is another's): not unpacked"},
  };
  for (const auto& c : kCases) {
    EXPECT_LT(fs::file_size(tree.Path(c.archive)), 1u << 20) << c.archive;
    for (const char* verb : {"play", "check"}) {
      std::vector<std::string> args = {tree.Path(c.archive)};
      if (std::string(verb) == "check") args.insert(args.begin(), "check");
      const BinaryResult r = RunWithTemp(tree.Path("tmp"), args);
      EXPECT_EQ(r.status, 1) << c.archive << " " << verb << ": " << r.err;
      EXPECT_NE(r.err.find(tree.Path(c.archive) + ": " + c.says), std::string::npos) << verb << ": " << r.err;
      EXPECT_EQ(Lines(r.err), 1) << r.err;
      EXPECT_TRUE(fs::is_empty(tree.Path("tmp"))) << c.archive << " left files behind";
    }
  }
}

// Waits up to 20 s for the folder to be empty (or not); true when it came to be so.
bool WaitForEmpty(const std::string& folder, bool empty) {
  for (int i = 0; i < 400; ++i) {
    if (fs::is_empty(folder) == empty) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

TEST(ShowFormsTest, ARunKilledWhilePlayingAnArchiveLeavesNothingUnpacked) {
  TempTree tree;
  tree.MakeDir("tmp");
  WriteArchive(tree.Path("show.zip"), ARCHIVE_FORMAT_ZIP, ARCHIVE_FILTER_NONE,
               {{"S.TXT", ScriptShowing(1)}, {"PIC.MGB", Bytes(Pattern())}});
  // The run stops where it writes its screen, into a pipe nobody reads, until it is killed.
  const std::string fifo = tree.Path("screen.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string tmp = tree.Path("tmp"), archive = tree.Path("show.zip");
  const pid_t player = fork();
  if (player == 0) {
    setenv("TMPDIR", tmp.c_str(), 1);
    std::freopen("/dev/null", "w", stderr);
    execl(FLIPSHOW_BINARY, FLIPSHOW_BINARY, archive.c_str(), "--headless", "--until", "10", "--dump-screen", fifo.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(player, 0);
  const bool unpacked = WaitForEmpty(tmp, false);
  kill(player, SIGKILL);
  int status = 0;
  waitpid(player, &status, 0);
  ASSERT_TRUE(unpacked) << "the run never unpacked the archive";
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_TRUE(WaitForEmpty(tmp, true)) << "the killed run left its temporary folder";
}

// A picture of one gray level all over, as an MGB or an 8-bit BMP.
std::vector<uint8_t> Plain(int width, int height, uint8_t level, bool bmp) {
  if (!bmp) {
    GrayPicture p{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height, level)};
    return EncodeMgb(p, MgbRows::kPlain);
  }
  BmpPicture p;
  p.width = width;
  p.height = height;
  p.bitsPerPixel = 8;
  p.palette = {0xFFFFFF, 0xAAAAAA, 0x555555, 0x000000};
  p.pixels.assign(static_cast<size_t>(width) * height, level);
  return EncodeBmp(p);
}

// The slideshow's pictures: each of one level, of its own size.
struct Slide {
  int level, width, height;
};
constexpr Slide kSlides[] = {{1, 64, 40}, {2, 100, 60}, {3, 32, 20}};

// The level of the slide a screen PNG shows whole on white, or 0.
int SlideOnScreen(const std::string& png) {
  std::vector<uint8_t> levels;
  if (!ReadScreenPng(png, &levels)) return 0;
  int counts[4] = {};
  for (uint8_t level : levels) ++counts[level & 3];
  for (const Slide& slide : kSlides) {
    const int area = slide.width * slide.height;
    if (counts[slide.level] == area && counts[0] == 640 * 240 - area) return slide.level;
  }
  return 0;
}

TEST(ShowFormsTest, PicturesPlayAsASlideshowCentredOnAClearedScreen) {
  TempTree tree;
  tree.MakeDir("tmp");
  tree.Write("pics/one.mgb", Plain(kSlides[0].width, kSlides[0].height, 1, false));
  tree.Write("pics/two.bmp", Plain(kSlides[1].width, kSlides[1].height, 2, true));
  tree.Write("three.MGB", Plain(kSlides[2].width, kSlides[2].height, 3, false));
  const std::vector<std::string> pictures = {tree.Path("pics/one.mgb"), tree.Path("pics/two.bmp"), tree.Path("three.MGB")};

  // One picture a press of Enter, round again after the last.
  std::vector<std::string> args = pictures;
  args.insert(args.end(), {"--headless", "--keys", "wait:800,Enter,wait:800,Enter,wait:800,Enter", "--frames",
                           tree.Path("frames")});
  const BinaryResult keys = RunWithTemp(tree.Path("tmp"), args);
  ASSERT_EQ(keys.status, 0) << keys.err;
  std::vector<int> shown;
  for (const FrameFile& frame : ListFrames(tree.Path("frames"))) {
    const int slide = SlideOnScreen(frame.path);
    if (slide != 0 && (shown.empty() || shown.back() != slide)) shown.push_back(slide);
  }
  EXPECT_EQ(shown, (std::vector<int>{1, 2, 3, 1}));
  EXPECT_TRUE(fs::is_empty(tree.Path("tmp")));

  // Or each for a set time: a picture every 1.5 s.
  args = pictures;
  args.insert(args.end(), {"--headless", "--delay", "1500", "--until", "5000", "--frames", tree.Path("timed")});
  const BinaryResult timed = RunWithTemp(tree.Path("tmp"), args);
  ASSERT_EQ(timed.status, 0) << timed.err;
  std::vector<std::pair<int, uint32_t>> changes;  // level, time
  for (const FrameFile& frame : ListFrames(tree.Path("timed"))) {
    const int slide = SlideOnScreen(frame.path);
    if (slide != 0 && (changes.empty() || changes.back().first != slide)) changes.push_back({slide, frame.time});
  }
  ASSERT_EQ(changes.size(), 4u);
  for (size_t i = 0; i < changes.size(); ++i) EXPECT_EQ(changes[i].first, static_cast<int>(i % 3) + 1);
  for (size_t i = 1; i < changes.size(); ++i) EXPECT_NEAR(changes[i].second - changes[i - 1].second, 1500, 20);

}

// True when a screen PNG shows only white and `area` pixels of `level`.
bool ShowsOnly(const std::string& png, int level, int area) {
  std::vector<uint8_t> levels;
  if (!ReadScreenPng(png, &levels)) return false;
  int counts[4] = {};
  for (uint8_t l : levels) ++counts[l & 3];
  return counts[level] == area && counts[0] == 640 * 240 - area;
}

TEST(ShowFormsTest, PicturesThePlayerDoesNotReadAreConvertedForTheSlideshowAndFitted) {
  TempTree tree;
  tree.MakeDir("tmp");
  // A gray picture (170: light gray) of 200 x 100, and an 8 x 8 black BMP stored top-down.
  std::string pgm = "P5\n200 100\n255\n" + std::string(200 * 100, static_cast<char>(170));
  tree.Write("gray.pgm", pgm);
  BmpPicture topDown;
  topDown.width = 8;
  topDown.height = 8;
  topDown.pixels.assign(8 * 8 * 3, 0);
  topDown.topDown = true;
  tree.Write("down.bmp", EncodeBmp(topDown));
  const BinaryResult r = RunWithTemp(tree.Path("tmp"), {tree.Path("gray.pgm"), tree.Path("down.bmp"), "--fit", "100x100",
                                                        "--headless", "--keys", "wait:800,Enter", "--frames",
                                                        tree.Path("frames")});
  if (!FLIPSHOW_CONVERT_BUILT) {
    // A build without the converter refuses them in one line, and leaves nothing.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(Lines(r.err), 1) << r.err;
    EXPECT_NE(r.err.find("flipshow: " + tree.Path("gray.pgm") + ": a PNM picture, which the player does not read as it is, "
                         "and the converter cannot be loaded"), std::string::npos)
        << r.err;
    EXPECT_TRUE(fs::is_empty(tree.Path("tmp")));
    GTEST_SKIP() << "built without the converter (-DFLIPSHOW_CONVERT=OFF)";
  }
  ASSERT_EQ(r.status, 0) << r.err;
  bool gray = false, black = false;
  for (const FrameFile& frame : ListFrames(tree.Path("frames"))) {
    gray = gray || ShowsOnly(frame.path, 1, 100 * 50);
    black = black || (gray && ShowsOnly(frame.path, 3, 100 * 100));
  }
  EXPECT_TRUE(gray) << "the gray picture was not shown fitted into 100 x 100";
  EXPECT_TRUE(black) << "the BMP was not shown after it, fitted";
  EXPECT_TRUE(fs::is_empty(tree.Path("tmp")));

  // A picture that cannot be converted either: refused, after the converter's own line.
  tree.Write("photo.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
  const BinaryResult bad = RunWithTemp(tree.Path("tmp"), {tree.Path("down.bmp"), tree.Path("photo.png"), "--headless"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(Lines(bad.err), 2) << bad.err;
  EXPECT_NE(bad.err.find("flipshow: " + tree.Path("photo.png") + ": a PNG picture, which the player does not read as "
                         "it is, and the converter could not convert it"), std::string::npos) << bad.err;
  EXPECT_TRUE(fs::is_empty(tree.Path("tmp")));
  tree.Write("photo.avif", std::string("\0\0\0\x1c" "ftypavif\0\0\0\0avifmif1", 24));
  const BinaryResult badAvif = RunWithTemp(tree.Path("tmp"), {tree.Path("photo.avif"), "--headless"});
  EXPECT_EQ(badAvif.status, 1);
  EXPECT_NE(badAvif.err.find("flipshow: " + tree.Path("photo.avif") + ": an AVIF picture, which the player does not read"),
            std::string::npos) << badAvif.err;
  const BinaryResult badFit = RunFlipshow({tree.Path("down.bmp"), "--fit", "100", "--headless"});
  EXPECT_EQ(badFit.status, 2);
  EXPECT_NE(badFit.err.find("--fit takes WxH"), std::string::npos) << badFit.err;
}

// A folder zipped with the system's zip -r, as a user shares a show (names as the host has them,
// in UTF-8, unmarked; the zip says Unix made it).
bool ZipFolder(const std::string& folder, const std::string& zip) {
  const std::string command = "cd '" + folder + "' && zip -qr '" + zip + "' . 2>/dev/null";
  return std::system(command.c_str()) == 0;
}

// check reads each form of show the player plays, with the same arguments, and agrees with it:
// a good show checks clean and plays strictly; a missing picture is named by its script and
// line as the user knows them, never by a temporary folder.
TEST(ShowFormsTest, CheckAgreesWithThePlayerOnEveryFormOfShow) {
  TempTree tree;
  tree.MakeDir("tmp");
  const std::string picture = Bytes(Pattern());
  tree.Write("show/S1.TXT", ScriptShowing(1));
  tree.Write("show/PIC.MGB", picture);
  tree.Write("drives/A/S1.TXT", ScriptShowing(1));
  tree.Write("drives/A/PIC.MGB", picture);
  tree.Write("drives/D/DATA/FLIPSHOW/FLIPSHOW.TXT", "A:\\S1.TXT\r\n");
  tree.MakeDir("drives/D/登録ｿﾌﾄ");
  tree.Write("one.mgb", Plain(64, 40, 1, false));
  tree.Write("two.bmp", Plain(32, 20, 2, true));
  tree.Write("bad/TWO.TXT", "PHOTO.BMP\r\n-k\r\n");
  WriteArchive(tree.Path("show.zip"), ARCHIVE_FORMAT_ZIP, ARCHIVE_FILTER_NONE, {{"S1.TXT", ScriptShowing(1)}, {"PIC.MGB", picture}});
  WriteArchive(tree.Path("drives.tar"), ARCHIVE_FORMAT_TAR_USTAR, ARCHIVE_FILTER_NONE,
               {{"A/S1.TXT", ScriptShowing(1)}, {"A/PIC.MGB", picture}, {"D/DATA/FLIPSHOW/FLIPSHOW.TXT", "A:\\S1.TXT\r\n"},
                {Sjis("D/登録ｿﾌﾄ/"), "", AE_IFDIR}});
  WriteArchive(tree.Path("bad.zip"), ARCHIVE_FORMAT_ZIP, ARCHIVE_FILTER_NONE, {{"TWO.TXT", "PHOTO.BMP\r\n-k\r\n"}});
  // The demo's copy goes into the test's own folder.
  const char* data = std::getenv("XDG_DATA_HOME");
  const std::string savedData = data != nullptr ? data : "";
  setenv("XDG_DATA_HOME", tree.Path("data").c_str(), 1);

  const std::vector<std::vector<std::string>> kGood = {
      {tree.Path("show")},         {tree.Path("show/S1.TXT")}, {tree.Path("drives")},   {"--root", tree.Path("drives")},
      {tree.Path("show.zip")},     {tree.Path("drives.tar")},  {tree.Path("one.mgb")},  {tree.Path("one.mgb"), tree.Path("two.bmp")},
      {"--demo"},
  };
  for (const std::vector<std::string>& show : kGood) {
    std::vector<std::string> args = show;
    args.insert(args.begin(), "check");
    const BinaryResult checked = RunWithTemp(tree.Path("tmp"), args);
    EXPECT_EQ(checked.status, 0) << show[0] << ": " << checked.out << checked.err;
    // (The demo's list leaves F4 to F10 empty, which check warns of; the others say nothing.)
    const std::string clean = show[0] == "--demo" ? "0 errors, " : "0 errors, 0 warnings, 0 notes";
    EXPECT_NE(checked.out.find(clean), std::string::npos) << show[0] << ": " << checked.out;
    EXPECT_EQ(checked.err, "") << show[0];
    args = show;
    args.insert(args.end(), {"--headless", "--strict", "--until", "2000"});
    const BinaryResult played = RunWithTemp(tree.Path("tmp"), args);
    EXPECT_EQ(played.status, 0) << show[0] << ": " << played.err;
    EXPECT_TRUE(fs::is_empty(tree.Path("tmp"))) << show[0] << " left files behind";
  }

  // A missing picture, in a folder of scripts and in a zip of it: the same line from both.
  const struct {
    std::string show;
    std::string at;
  } kBad[] = {{tree.Path("bad"), tree.Path("bad") + "/TWO.TXT:1: error: picture S:\\PHOTO.BMP not found in " + tree.Path("bad")},
              {tree.Path("bad.zip"), tree.Path("bad.zip") + "/TWO.TXT:1: error: picture S:\\PHOTO.BMP not found in " +
                                         tree.Path("bad.zip")}};
  for (const auto& bad : kBad) {
    const BinaryResult checked = RunWithTemp(tree.Path("tmp"), {"check", bad.show});
    EXPECT_EQ(checked.status, 1) << checked.out << checked.err;
    EXPECT_EQ(checked.out, bad.at + "\n1 error, 0 warnings, 0 notes in 1 script and 0 pictures\n");
    const BinaryResult played = RunWithTemp(tree.Path("tmp"), {bad.show, "--headless", "--strict", "--diagnostics",
                                                               "--until", "2000"});
    EXPECT_EQ(played.status, 1);
    EXPECT_NE(played.err.find(bad.at + "\n"), std::string::npos) << played.err;
    EXPECT_EQ(played.err.find(tree.Path("tmp")), std::string::npos) << "a temporary folder is named: " << played.err;
  }
  // What neither can make ready is refused by both with the same line and status.
  const BinaryResult checkedMissing = RunFlipshow({"check", tree.Path("one.mgb"), tree.Path("gone.bmp")});
  const BinaryResult playedMissing = RunFlipshow({tree.Path("one.mgb"), tree.Path("gone.bmp"), "--headless"});
  EXPECT_EQ(checkedMissing.status, 2);
  EXPECT_EQ(playedMissing.status, 2);
  EXPECT_NE(checkedMissing.err.find("no such file or folder: " + tree.Path("gone.bmp")), std::string::npos);
  EXPECT_NE(playedMissing.err.find("no such file or folder: " + tree.Path("gone.bmp")), std::string::npos);
  if (data != nullptr) {
    setenv("XDG_DATA_HOME", savedData.c_str(), 1);
  } else {
    unsetenv("XDG_DATA_HOME");
  }
}

// A picture of an archive the player cannot show: the advice a play run gives names the file by
// its place in the archive, as check does, even where the name must be quoted.
TEST(ShowFormsTest, AnArchivesAdviceNamesItsEntriesNeverTheFolderItWasUnpackedInto) {
  TempTree tree;
  tree.MakeDir("tmp");
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, '\0');
  WriteArchive(tree.Path("top.zip"), ARCHIVE_FORMAT_ZIP, ARCHIVE_FILTER_NONE,
               {{Sjis("ショー/"), "", AE_IFDIR},
                {Sjis("ショー/S.TXT"), Sjis("写真\\絵.PNG\r\n-k\r\n")},
                {Sjis("ショー/写真/絵.PNG"), png}});
  tree.Write("flat.lzh", Lzh({{"S.TXT", Sjis("絵.PNG\r\n-k\r\n")}, {Sjis("絵.PNG"), png}}));
  const struct {
    const char* archive;
    std::string script;  // as messages name it, below the archive
    std::string shown;   // the picture as the script names it
    std::string place;   // the picture's place in the archive
  } kShows[] = {{"top.zip", "ショー/S.TXT", "写真\\絵.PNG", "ショー/写真/絵"}, {"flat.lzh", "S.TXT", "絵.PNG", "絵"}};
  for (const auto& show : kShows) {
    SCOPED_TRACE(show.archive);
    const std::string archive = tree.Path(show.archive);
    const std::string made = show.shown.substr(0, show.shown.size() - 4) + ".BMP";
    const std::string at = archive + "/" + show.script + ":1: error: " + show.shown +
                           " cannot be read: it is a picture in the PNG format, which the player does not show; try " +
                           FLIPSHOW_BINARY + " convert '" + show.place + ".PNG' '" + show.place +
                           ".BMP' in the show's folder, unpacked, then write " + made + " for " + show.shown +
                           " on this line";
    const BinaryResult checked = RunWithTemp(tree.Path("tmp"), {"check", archive});
    EXPECT_EQ(checked.out, at + "\n1 error, 0 warnings, 0 notes in 1 script and 1 picture\n") << checked.err;
    const BinaryResult played = RunWithTemp(tree.Path("tmp"), {archive, "--headless", "--strict", "--diagnostics",
                                                               "--until", "2000"});
    EXPECT_EQ(played.status, 1);
    EXPECT_EQ(played.err, at + "\n");
    EXPECT_TRUE(fs::is_empty(tree.Path("tmp")));
  }
}

// A show made with flipshow new, zipped with zip -r: its state folder D\登録ｿﾌﾄ (UTF-8 bytes,
// unmarked) is found as the state folder, so the choice is kept, and it checks and plays clean.
TEST(ShowFormsTest, AZipDashROfANewShowKeepsItsStateFolder) {
  TempTree tree;
  tree.MakeDir("tmp");
  ASSERT_EQ(RunFlipshow({"new", tree.Path("fresh")}).status, 0);
  ASSERT_TRUE(ZipFolder(tree.Path("fresh"), tree.Path("fresh.zip"))) << "zip -r failed (apt-get install zip)";
  const BinaryResult checked = RunWithTemp(tree.Path("tmp"), {"check", tree.Path("fresh.zip")});
  EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
  EXPECT_EQ(checked.out, "0 errors, 0 warnings, 0 notes in 1 script and 1 picture\n");
  const BinaryResult played = RunWithTemp(tree.Path("tmp"), {tree.Path("fresh.zip"), "--headless", "--strict",
                                                             "--keys", "wait:500,Enter"});
  EXPECT_EQ(played.status, 0) << played.err;
  EXPECT_EQ(played.err, "");
  EXPECT_TRUE(fs::is_empty(tree.Path("tmp")));
}

TEST(ShowFormsTest, FramesReplaceTheFramesOfAnEarlierRunAndNothingElse) {
  TempTree tree;
  tree.MakeDir("root");
  const std::vector<std::string> old = {"000000123ms-00001.png", "000000999ms-00042.png", "1234567890ms-123456.png"};
  const std::vector<std::string> kept = {"keep.png", "12ms-1.png", "000000123ms-00001.png.txt", "x000000123ms-00001.png",
                                         "000000123ms-0001.png"};
  for (const auto& name : old) tree.Write("frames/" + name, std::string("old"));
  for (const auto& name : kept) tree.Write("frames/" + name, std::string("mine"));
  tree.MakeDir("frames/000000777ms-00003.png");  // a folder, not a frame
  const BinaryResult r = RunFlipshow({"--headless", "--root", tree.Path("root"), "--until", "50", "--frames",
                                      tree.Path("frames")});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const auto& name : kept) EXPECT_EQ(tree.Read("frames/" + name), "mine") << name;
  EXPECT_TRUE(fs::is_directory(tree.Path("frames/000000777ms-00003.png")));
  const std::vector<FrameFile> frames = ListFrames(tree.Path("frames"));
  ASSERT_GE(frames.size(), 1u);
  for (const FrameFile& frame : frames) {
    if (fs::is_directory(frame.path)) continue;
    EXPECT_NE(tree.Read(fs::relative(frame.path, tree.root()).string()), "old") << frame.path;
  }
  EXPECT_FALSE(tree.Exists("frames/000000999ms-00042.png"));
  EXPECT_FALSE(tree.Exists("frames/1234567890ms-123456.png"));
}

TEST(ShowFormsTest, KeysGoByTheirOtherNamesAndOnLinesOfTheirOwn) {
  TempTree tree;
  tree.Write("root/A/S.TXT", std::string("-c 1\r\n-k\r\n-c 2\r\n-k\r\n"));
  tree.Write("root/D/DATA/FLIPSHOW/FLIPSHOW.TXT", std::string("A:\\S.TXT\r\nA:\\S.TXT\r\n"));
  tree.Write("lines.txt", std::string("wait:20\nReturn\n\nPgUp, Prior,\r\nPgDn\nNext\nEsc\n  shift+f2  \n"));
  auto logOf = [&](const std::string& keys, const std::string& name) {
    const BinaryResult r = RunFlipshow({"--headless", "--root", tree.Path("root"), "--keys", keys, "--until", "200",
                                        "--log", tree.Path(name)});
    EXPECT_EQ(r.status, 0) << r.err;
    return tree.Read(name);
  };
  const std::string plain = logOf("wait:20,Enter,PageUp,PageUp,PageDown,PageDown,Escape,Shift+F2", "plain.log");
  EXPECT_NE(plain.find("\n21 0x02 HostGetMessage"), std::string::npos) << "the keys did not come";
  EXPECT_EQ(logOf("wait:20,return,PRIOR,Page_Up,pgdn,Page_Down,esc,Shift+F2", "names.log"), plain);
  EXPECT_EQ(logOf("@" + tree.Path("lines.txt"), "lines.log"), plain);
  for (const char* bad : {"Enter,,Down", "Space", "Enter\n,Down"}) {
    const BinaryResult r = RunFlipshow({"--headless", "--root", tree.Path("root"), "--keys", bad});
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_EQ(Lines(r.err), 1) << r.err;
  }
}

TEST(ShowFormsTest, AKeyListFileOfAHundredThousandKeysIsTakenAndEndlessListsAreNot) {
  TempTree tree;
  std::string keys;
  for (int i = 0; i < 100000; ++i) keys += i % 2 ? "wait:10,Shift+Ctrl+PageDown\n" : "Ctrl+Right\n";
  ASSERT_GT(keys.size(), 1u << 20);  // beyond what other values may hold
  tree.Write("keys.txt", keys);
  Options options;
  std::string error;
  ASSERT_TRUE(ParseOptions(std::vector<std::string>{"--headless", "--keys", "@" + tree.Path("keys.txt")}, &options, &error))
      << error;
  EXPECT_EQ(options.keys.size(), 100000u);
  EXPECT_EQ(options.lastKeyTime, 100000u + 50000u * 10u - 50000u);

  std::string many, long_;
  for (int i = 0; i < 11; ++i) many += "Enter*100000,";
  for (int i = 0; i < 41; ++i) long_ += "wait:100000000,";
  for (const auto& [list, says] : std::vector<std::pair<std::string, std::string>>{
           {many, "the key list holds more than 1000000 keys at Enter*100000"},
           {long_, "the key list runs past 4000000000 ms at wait:100000000"}}) {
    Options o;
    EXPECT_FALSE(ParseOptions(std::vector<std::string>{"--headless", "--keys", list}, &o, &error));
    EXPECT_EQ(error, "--keys: " + says);
  }
}

}  // namespace
