// The converter under hostile pictures, run as its own program so that its peak memory can be
// read: files of many pictures give their first, pictures of huge sizes stream through in
// bounded memory or are refused with their size, damaged checksums are refused (a PNG's are
// checked as the file is read ahead of its decoder); and a batch converted on several cores
// gives what one picture after another gives.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/byte_order.h"
#include "tests/support/run_binary.h"
#include "tests/tools/convert_fixture.h"
#include "tests/tools/picture_inputs.h"
#include "verbs/convert/png_read_ahead.h"

namespace {

// The most memory a conversion may take, whatever its input.
constexpr long kMostKiB = 256 * 1024;

struct Measured {
  int status = -1;
  std::string err;
  long peakKiB = 0;  // the largest resident size the program reached
};

// Runs the converter's program; its status, what it said and its peak memory. The program is
// started by GNU time, a small process, whose child's peak is the program's own: a child of
// this process would count the pages it shares with it before it starts the program.
Measured RunMeasured(const std::vector<std::string>& args, const std::string& errFile) {
  const std::string peakFile = errFile + ".peak";
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd, 2);
    std::vector<const char*> argv = {"/usr/bin/time", "-q", "-f", "%M", "-o", peakFile.c_str(), FLIPSHOW_CONVERT_BINARY};
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    ::execv(argv[0], const_cast<char* const*>(argv.data()));
    ::_exit(127);
  }
  Measured m;
  int status = 0;
  ::waitpid(pid, &status, 0);
  m.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  const std::vector<uint8_t> peak = ReadHostFile(peakFile);
  m.peakKiB = std::atol(std::string(peak.begin(), peak.end()).c_str());
  EXPECT_GT(m.peakKiB, 0) << "GNU time (Debian's time) gave no peak";
  const std::vector<uint8_t> err = ReadHostFile(errFile);
  m.err.assign(err.begin(), err.end());
  return m;
}

// The sanitizers hold freed memory back for a while: there the peak says nothing.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPeakMeaningful = false;
#else
constexpr bool kPeakMeaningful = true;
#endif

void ExpectBounded(const Measured& m) {
  if (kPeakMeaningful) {
    EXPECT_LE(m.peakKiB, kMostKiB) << m.err;
  }
}

void AppendChunk(std::vector<uint8_t>* png, const char* type, const std::vector<uint8_t>& data) {
  for (int shift = 24; shift >= 0; shift -= 8) png->push_back(static_cast<uint8_t>(data.size() >> shift));
  const size_t start = png->size();
  png->insert(png->end(), type, type + 4);
  png->insert(png->end(), data.begin(), data.end());
  const uLong crc = crc32(0, png->data() + start, static_cast<uInt>(png->size() - start));
  for (int shift = 24; shift >= 0; shift -= 8) png->push_back(static_cast<uint8_t>(crc >> shift));
}

// A 16-bit RGBA PNG of this size, every pixel 0 (transparent), its rows deflated as they are
// made: a file of a few hundred KiB whose pixels take width x height x 8 bytes.
std::vector<uint8_t> HugeRgba16Png(uint32_t width, uint32_t height) {
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<uint8_t> ihdr;
  for (uint32_t v : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) ihdr.push_back(static_cast<uint8_t>(v >> shift));
  }
  ihdr.insert(ihdr.end(), {16, 6, 0, 0, 0});
  AppendChunk(&png, "IHDR", ihdr);
  z_stream z{};
  deflateInit(&z, 9);
  const std::vector<uint8_t> row(1 + static_cast<size_t>(width) * 8, 0);
  std::vector<uint8_t> idat, buffer(1 << 16);
  for (uint32_t y = 0; y <= height; ++y) {
    z.next_in = const_cast<Bytef*>(row.data());
    z.avail_in = y < height ? static_cast<uInt>(row.size()) : 0;
    const int flush = y < height ? Z_NO_FLUSH : Z_FINISH;
    int result;
    do {
      z.next_out = buffer.data();
      z.avail_out = static_cast<uInt>(buffer.size());
      result = deflate(&z, flush);
      idat.insert(idat.end(), buffer.data(), buffer.data() + (buffer.size() - z.avail_out));
    } while (z.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
  }
  deflateEnd(&z);
  AppendChunk(&png, "IDAT", idat);
  AppendChunk(&png, "IEND", {});
  return png;
}

// A PNG's chunks: type and data, in order.
struct Chunk {
  std::string type;
  std::vector<uint8_t> data;
};
std::vector<Chunk> ChunksOf(const std::vector<uint8_t>& png) {
  std::vector<Chunk> chunks;
  for (size_t at = 8; at + 12 <= png.size();) {
    const size_t length = size_t{png[at]} << 24 | size_t{png[at + 1]} << 16 | size_t{png[at + 2]} << 8 | png[at + 3];
    chunks.push_back({std::string(png.begin() + at + 4, png.begin() + at + 8),
                      std::vector<uint8_t>(png.begin() + at + 8, png.begin() + at + 8 + length)});
    at += 12 + length;
  }
  return chunks;
}
std::vector<uint8_t> PngOf(const std::vector<Chunk>& chunks) {
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  for (const Chunk& c : chunks) AppendChunk(&png, c.type.c_str(), c.data);
  return png;
}
// The PNG with its pixels' data cut into chunks of `size` bytes (and an empty one first), and
// a text chunk after them.
std::vector<uint8_t> Rechunked(const std::vector<uint8_t>& png, size_t size) {
  std::vector<uint8_t> pixels;
  std::vector<Chunk> chunks;
  for (const Chunk& c : ChunksOf(png)) {
    if (c.type == "IDAT") {
      pixels.insert(pixels.end(), c.data.begin(), c.data.end());
      continue;
    }
    if (c.type == "IEND") {
      chunks.push_back({"IDAT", {}});
      for (size_t at = 0; at < pixels.size(); at += size) {
        chunks.push_back({"IDAT", std::vector<uint8_t>(pixels.begin() + at, pixels.begin() + std::min(pixels.size(), at + size))});
      }
      const std::string text = "Comment\0read ahead";
      chunks.push_back({"tEXt", std::vector<uint8_t>(text.begin(), text.end())});
    }
    chunks.push_back(c);
  }
  return PngOf(chunks);
}
// Where the checksum of the chunk that starts at byte `chunk` lies.
size_t ChecksumAt(const std::vector<uint8_t>& png, size_t chunk) {
  return chunk + 8 + (size_t{png[chunk]} << 24 | size_t{png[chunk + 1]} << 16 | size_t{png[chunk + 2]} << 8 | png[chunk + 3]);
}

class ConvertBoundsTest : public ConvertTest {
 protected:
  Measured Run(const std::vector<std::string>& args) const { return RunMeasured(args, Path("err.txt")); }
};

TEST_F(ConvertBoundsTest, OnlyTheFirstPictureOfAFileOfManyIsRead) {
  // 100,000 pictures in one PNM: the first black, the rest white.
  std::string pnm;
  for (int frame = 0; frame < 100000; ++frame) {
    pnm += "P5\n8 8\n255\n" + std::string(64, frame == 0 ? '\0' : '\xFF');
  }
  Write("many.pgm", std::vector<uint8_t>(pnm.begin(), pnm.end()));
  const Measured m = Run({Path("many.pgm"), Path("MANY.MGB")});
  ASSERT_EQ(m.status, 0) << m.err;
  ExpectBounded(m);
  const PlayerLoad load = LoadWithPlayer(tree_.root(), "MANY.MGB");
  ASSERT_EQ(load.status, 0);
  EXPECT_EQ(load.width, 8);
  EXPECT_EQ(load.rows[0][0], 0xFF) << "the first picture is black";

  // An animated GIF and an animated WebP from their encoders: the first frame too.
  if (!HaveTool("convert") || !HaveTool("img2webp")) GTEST_SKIP() << "ImageMagick or img2webp is not installed";
  RgbaPicture black{16, 8, std::vector<uint8_t>(16 * 8 * 4, 0)}, white{16, 8, std::vector<uint8_t>(16 * 8 * 4, 255)};
  for (size_t i = 3; i < black.rgba.size(); i += 4) black.rgba[i] = 255;
  Write("white.png", PngFile(white, 3));
  const std::vector<uint8_t> gif =
      ToolFile(black, "convert -delay 10 {in} " + Path("white.png") + " " + Path("white.png") + " {out}", ".gif");
  const std::vector<uint8_t> webp = ToolFile(black, "img2webp -lossless {in} " + Path("white.png") + " -o {out}", ".webp");
  for (const auto& [name, bytes] : {std::pair{"anim.gif", gif}, std::pair{"anim.webp", webp}}) {
    SCOPED_TRACE(name);
    Write(name, bytes);
    ASSERT_EQ(Convert({Path(name), Path("ANIM.MGB")}), 0);
    const PlayerLoad first = LoadWithPlayer(tree_.root(), "ANIM.MGB");
    ASSERT_EQ(first.width, 16);
    EXPECT_EQ(first.rows[0][0], 0xFF);
  }
}

TEST_F(ConvertBoundsTest, AHugePictureStreamsThroughInBoundedMemoryOrIsRefusedWithItsSize) {
  // 16384 x 4096 16-bit RGBA: 512 MiB of pixels in a file of well under 1 MiB.
  const std::vector<uint8_t> huge = HugeRgba16Png(16384, 4096);
  ASSERT_LT(huge.size(), 1u << 20);
  Write("huge.png", huge);
  Measured m = Run({"--fit", "640x240", Path("huge.png"), Path("HUGE.MGB")});
  ASSERT_EQ(m.status, 0) << m.err;
  ExpectBounded(m);
  const PlayerLoad load = LoadWithPlayer(tree_.root(), "HUGE.MGB");
  EXPECT_EQ(load.width, 640);
  EXPECT_EQ(load.height, 160);
  EXPECT_EQ(load.rows[0][0], 0x00) << "transparency is white";
  // At its own size it is more than the converter makes.
  m = Run({Path("huge.png"), Path("HUGE2.MGB")});
  EXPECT_EQ(m.status, 1);
  EXPECT_NE(m.err.find("too large to convert at 16384 x 4096 pixels"), std::string::npos) << m.err;
  EXPECT_FALSE(tree_.Exists("HUGE2.MGB"));
  ExpectBounded(m);
}

TEST_F(ConvertBoundsTest, HeadersOfHugeSizesAreRefusedWithTheirSize) {
  std::vector<uint8_t> png = PngFile(PhotoLike(8, 8, 1), 3);
  for (int at : {16, 20}) {
    png[at] = 0;
    png[at + 1] = 0;
    png[at + 2] = 0xEA;
    png[at + 3] = 0x60;  // 60000
  }
  // The header's checksum follows its new size, so that only the size is wrong.
  const uLong crc = crc32(0, png.data() + 12, 17);
  for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
  const std::string pgm = "P5\n60000 60000\n255\n" + std::string(1000, '\x80');
  std::vector<uint8_t> mgb = EncodeMgb(LevelPattern(16, 8), MgbRows::kPlain);
  PutLe16(&mgb, 4, 65535);
  PutLe16(&mgb, 8, 65535);
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* size;
  } cases[] = {
      {"huge.png", png, "60000 x 60000"},
      {"huge.pgm", std::vector<uint8_t>(pgm.begin(), pgm.end()), "60000 x 60000"},
      {"huge.mgb", mgb, "65535 x 65535"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write(c.name, c.bytes);
    const Measured m = Run({"--fit", "640x240", Path(c.name), Path("OUT.MGB")});
    EXPECT_EQ(m.status, 1);
    ASSERT_EQ(Lines(m.err).size(), 1u) << m.err;
    EXPECT_NE(m.err.find("too large to convert"), std::string::npos) << m.err;
    EXPECT_NE(m.err.find(c.size), std::string::npos) << m.err;
    EXPECT_FALSE(tree_.Exists("OUT.MGB"));
    ExpectBounded(m);
  }
}

TEST_F(ConvertBoundsTest, AChunkWhoseChecksumIsWrongIsRefused) {
  const std::vector<uint8_t> png = PngFile(PhotoLike(40, 30, 3), 3);
  // The checksum of the header (bytes 29 to 32), the last byte of the pixels' chunk's, and of a
  // text chunk's after the pixels.
  std::vector<uint8_t> badHeader = png, badPixels = png, badText = Rechunked(png, 100);
  badHeader[30] ^= 0x55;
  badPixels[png.size() - 12 - 1] ^= 0x55;
  badText[badText.size() - 12 - 1] ^= 0x55;
  for (const auto& [name, bytes] :
       {std::pair{"header.png", badHeader}, std::pair{"pixels.png", badPixels}, std::pair{"text.png", badText}}) {
    SCOPED_TRACE(name);
    Write(name, bytes);
    std::string said;
    EXPECT_EQ(Convert({Path(name), Path("OUT.MGB")}, &said), 1);
    ASSERT_EQ(Lines(said).size(), 1u) << said;
    EXPECT_NE(said.find("checksum"), std::string::npos) << said;
    EXPECT_FALSE(tree_.Exists("OUT.MGB"));
  }
}

TEST_F(ConvertBoundsTest, APngReadAheadGivesItsBytesToTheEndAndStopsAtAWrongChecksum) {
  // Pixels in many chunks, an empty one among them, a text chunk after them, bytes after the end.
  std::vector<uint8_t> png = Rechunked(PngFile(PhotoLike(64, 48, 5), 3), 37);
  const size_t end = png.size();
  png.insert(png.end(), {'m', 'o', 'r', 'e'});
  // The checksum of the fifth chunk, a pixels' chunk, made wrong.
  size_t fifth = 8;
  for (int i = 0; i < 4; ++i) fifth = ChecksumAt(png, fifth) + 4;
  const size_t badAt = ChecksumAt(png, fifth);
  std::vector<uint8_t> bad = png;
  bad[badAt + 3] ^= 1;
  Write("good.png", png);
  Write("bad.png", bad);
  Write("cut.png", std::vector<uint8_t>(png.begin(), png.begin() + static_cast<ptrdiff_t>(badAt) - 5));
  // Blocks of a byte, of a few, and of more than the file; reads of every length.
  for (const size_t block : {size_t{1}, size_t{3}, size_t{7}, size_t{1} << 16}) {
    SCOPED_TRACE("blocks of " + std::to_string(block));
    const struct {
      const char* name;
      size_t handed;  // the bytes handed on
      PngReadAhead::Result then;
    } cases[] = {
        {"good.png", end, PngReadAhead::Result::kEnded},
        {"bad.png", badAt, PngReadAhead::Result::kChecksumWrong},
        {"cut.png", badAt - 5, PngReadAhead::Result::kEnded},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      const int fd = ::open(Path(c.name).c_str(), O_RDONLY);
      ASSERT_GE(fd, 0);
      std::vector<uint8_t> handed;
      PngReadAhead::Result last;
      {
        PngReadAhead ahead(fd, block, 2);
        for (size_t length = 1;; length = length % 13 + 1) {
          std::vector<uint8_t> piece(length);
          // One byte at a time near the end, so that exactly what is handed on is seen.
          if (handed.size() + 16 >= c.handed) piece.resize(1);
          last = ahead.Read(piece.data(), piece.size());
          if (last != PngReadAhead::Result::kRead) break;
          handed.insert(handed.end(), piece.begin(), piece.end());
        }
        EXPECT_EQ(ahead.Ended(), c.then);
        uint8_t byte;
        EXPECT_EQ(ahead.Read(&byte, 1), c.then) << "and so on after";
      }
      ::close(fd);
      EXPECT_EQ(last, c.then);
      ASSERT_EQ(handed.size(), c.handed);
      EXPECT_TRUE(std::equal(handed.begin(), handed.end(), png.begin()));
    }
  }
  // The picture in many chunks is the picture in one.
  Write("one.png", PngFile(PhotoLike(64, 48, 5), 3));
  ASSERT_EQ(Convert({Path("one.png"), Path("ONE.MGB")}), 0);
  ASSERT_EQ(Convert({Path("good.png"), Path("MANY.MGB")}), 0);
  EXPECT_EQ(tree_.Read("MANY.MGB"), tree_.Read("ONE.MGB"));
}

TEST_F(ConvertBoundsTest, ABatchOnSeveralCoresGivesWhatOneAfterAnotherGives) {
  // A large picture first, so that the small ones after it are done before it.
  std::vector<std::string> inputs;
  Write("big.png", PngFile(DetailedPhoto(1600, 1200), 3));
  inputs.push_back(Path("big.png"));
  for (int i = 0; i < 12; ++i) {
    const std::string name = "p" + std::to_string(i) + (i % 3 == 0 ? ".jpg" : ".png");
    Write(name, i % 3 == 0 ? MagickFile(PhotoLike(64 + i, 40, i), "JPEG") : PngFile(PhotoLike(64 + i, 40, i), 3));
    inputs.push_back(Path(name));
    if (i == 4) {
      Write("bad.png", {0x89, 'P', 'N', 'G'});
      inputs.push_back(Path("bad.png"));
    }
  }
  inputs.push_back(Path("p7.png"));  // a second IN of the same name
  std::string said[2];
  int status[2];
  for (int run = 0; run < 2; ++run) {
    const std::string out = run == 0 ? "one" : "many";
    tree_.MakeDir(out);
    std::vector<std::string> args = {"--to", "mgb", "--resize", "320x200", "--jobs", run == 0 ? "1" : "6"};
    args.insert(args.end(), inputs.begin(), inputs.end());
    args.push_back(Path(out));
    status[run] = Convert(args, &said[run]);
  }
  EXPECT_EQ(status[0], 1);
  EXPECT_EQ(status[1], 1);
  for (size_t at; (at = said[0].find("/one/")) != std::string::npos;) said[0].replace(at, 5, "/many/");
  EXPECT_EQ(said[1], said[0]) << "the messages come whole and in the order given";
  ASSERT_EQ(Lines(said[0]).size(), 2u) << said[0];
  EXPECT_NE(Lines(said[0])[0].find("bad.png"), std::string::npos);
  EXPECT_NE(Lines(said[0])[1].find("p7.png: not converted"), std::string::npos);
  const std::vector<std::string> names = Names("one");
  EXPECT_EQ(names.size(), 13u) << "no temporary file is left";
  EXPECT_EQ(Names("many"), names);
  for (const std::string& name : names) EXPECT_EQ(tree_.Read("many/" + name), tree_.Read("one/" + name)) << name;
}

}  // namespace
