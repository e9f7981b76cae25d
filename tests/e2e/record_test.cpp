// Recording a show: the animated GIF of --record read back with the GIF library's reader and
// held against headless screenshots of the same run; the progress line; what a recording that
// cannot be written leaves.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "media/palette.h"
#include "tests/e2e/headless_show.h"
#include "tests/support/png_reader.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 640, kHeight = 240;

// One frame of a GIF: its image's rectangle and delay, and the whole picture once it is drawn.
struct GifFrame {
  int left = 0, top = 0, width = 0, height = 0;
  int delay = 0;                // hundredths of a second
  std::vector<uint8_t> canvas;  // colour indices, the GIF's width x height
};

struct Gif {
  int width = 0, height = 0;
  std::vector<uint32_t> colors;  // 0xRRGGBB
  int loopCount = -1;            // of the NETSCAPE2.0 block; -1 without one
  std::vector<GifFrame> frames;
  int TotalDelay() const {
    int total = 0;
    for (const GifFrame& f : frames) total += f.delay;
    return total;
  }
  // Where frame i starts and ends, in ms.
  int StartMs(size_t i) const {
    int t = 0;
    for (size_t k = 0; k < i; ++k) t += frames[k].delay * 10;
    return t;
  }
  int EndMs(size_t i) const { return StartMs(i + 1); }
  // "100 2 28": the delays, for messages.
  std::string Delays() const {
    std::string text;
    for (const GifFrame& f : frames) text += (text.empty() ? "" : " ") + std::to_string(f.delay);
    return text;
  }
};

// Reads a GIF with DGifSlurp and draws its frames one over the other, as a viewer does.
bool ReadGif(const std::string& path, Gif* gif, std::string* why) {
  int error = 0;
  GifFileType* file = DGifOpenFileName(path.c_str(), &error);
  if (file == nullptr) {
    *why = GifErrorString(error);
    return false;
  }
  bool ok = DGifSlurp(file) == GIF_OK && file->SColorMap != nullptr;
  if (!ok) *why = "not a whole GIF with a colour map";
  if (ok) {
    gif->width = file->SWidth;
    gif->height = file->SHeight;
    for (int i = 0; i < file->SColorMap->ColorCount; ++i) {
      const GifColorType c = file->SColorMap->Colors[i];
      gif->colors.push_back(uint32_t{c.Red} << 16 | uint32_t{c.Green} << 8 | c.Blue);
    }
    std::vector<uint8_t> canvas(static_cast<size_t>(gif->width) * gif->height, 0xFF);
    for (int i = 0; i < file->ImageCount && ok; ++i) {
      const SavedImage& image = file->SavedImages[i];
      for (int e = 0; e + 1 < image.ExtensionBlockCount; ++e) {
        const ExtensionBlock& block = image.ExtensionBlocks[e];
        if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
            std::string(reinterpret_cast<const char*>(block.Bytes), 11) == "NETSCAPE2.0") {
          const ExtensionBlock& count = image.ExtensionBlocks[e + 1];
          gif->loopCount = count.Bytes[1] | count.Bytes[2] << 8;
        }
      }
      GraphicsControlBlock control;
      if (DGifSavedExtensionToGCB(file, i, &control) != GIF_OK || control.DisposalMode != DISPOSE_DO_NOT ||
          control.TransparentColor != NO_TRANSPARENT_COLOR) {
        *why = "frame " + std::to_string(i) + " is not drawn over the one before";
        ok = false;
        break;
      }
      GifFrame frame;
      frame.left = image.ImageDesc.Left;
      frame.top = image.ImageDesc.Top;
      frame.width = image.ImageDesc.Width;
      frame.height = image.ImageDesc.Height;
      frame.delay = control.DelayTime;
      if (frame.left + frame.width > gif->width || frame.top + frame.height > gif->height) {
        *why = "frame " + std::to_string(i) + " lies outside the picture";
        ok = false;
        break;
      }
      for (int y = 0; y < frame.height; ++y) {
        std::copy_n(image.RasterBits + static_cast<size_t>(y) * frame.width, frame.width,
                    canvas.begin() + static_cast<size_t>(frame.top + y) * gif->width + frame.left);
      }
      frame.canvas = canvas;
      gif->frames.push_back(std::move(frame));
    }
  }
  DGifCloseFile(file, &error);
  return ok;
}

// The screen a canvas of the gray palette shows, one gray level a pixel, read at `scale`:
// every scale x scale block must be one level.
std::vector<uint8_t> ScreenOf(const Gif& gif, const GifFrame& frame, int scale = 1) {
  std::vector<uint8_t> levels(static_cast<size_t>(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const uint8_t index = frame.canvas[static_cast<size_t>(y * scale) * gif.width + x * scale];
      for (int dy = 0; dy < scale; ++dy) {
        for (int dx = 0; dx < scale; ++dx) {
          if (frame.canvas[static_cast<size_t>(y * scale + dy) * gif.width + x * scale + dx] != index) return {};
        }
      }
      levels[static_cast<size_t>(y) * kWidth + x] = index;
    }
  }
  return levels;
}

class RecordTest : public ::testing::Test {
 protected:
  void Script(const std::string& name, const std::string& text) { show.Script(name, text); }
  void Picture(const std::string& name, const GrayPicture& picture) { show.Picture(name, picture); }
  // Records with `args` into show.gif (with its compact log beside it) and reads it back.
  void Record(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"--record", show.out.Path("show.gif"), "--log-compact", show.out.Path("log.txt")};
    all.insert(all.end(), args.begin(), args.end());
    const BinaryResult r = show.Run(all);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.err, "");
    gif = Gif{};
    std::string why;
    ASSERT_TRUE(ReadGif(show.out.Path("show.gif"), &gif, &why)) << why;
    log = Lines(show.out.Read("log.txt"));
    ASSERT_FALSE(log.empty());
  }
  // The headless screenshot of the same run closed at virtual time `ms`.
  std::vector<uint8_t> ScreenAt(uint32_t ms, std::vector<std::string> args) {
    args.insert(args.end(), {"--headless", "--until", std::to_string(ms), "--screenshot", show.out.Path("at.png")});
    const BinaryResult r = show.Run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<uint8_t> levels;
    EXPECT_TRUE(ReadScreenPng(show.out.Path("at.png"), &levels));
    return levels;
  }
  // Every frame shows what the screenshot shows at the middle of its time.
  void ExpectFramesAreTheScreens(const std::vector<std::string>& args) {
    for (size_t i = 0; i < gif.frames.size(); ++i) {
      const uint32_t middle = static_cast<uint32_t>(gif.StartMs(i) + gif.EndMs(i)) / 2;
      EXPECT_TRUE(ScreenOf(gif, gif.frames[i]) == ScreenAt(middle, args)) << "frame " << i << " at " << middle << " ms";
    }
  }
  uint32_t EndTime() const { return LineTime(log.back()); }

  HeadlessShow show;
  Gif gif;
  std::vector<std::string> log;
};

TEST_F(RecordTest, EachScreenIsAFrameShownUntilTheNextChange) {
  const GrayPicture a = Pattern(kWidth, kHeight);
  GrayPicture b = a;
  for (int y = 50; y < 60; ++y) {
    for (int x = 100; x < 140; ++x) b.levels[y * kWidth + x] = static_cast<uint8_t>((a.levels[y * kWidth + x] + 1) % 4);
  }
  Picture("A.MGB", a);
  Picture("B.MGB", b);
  Script("SHOW.TXT", "A.MGB\r\n-5\r\nB.MGB\r\n-k\r\n-c 3\r\n-2\r\n");
  const std::vector<std::string> args = {"--auto-enter", "300"};
  Record({"--auto-enter", "300", "--frames", show.out.Path("frames")});

  // The start's own paint and the first step's picture come within 20 ms: the first frame is A.
  // A stays for the pause, B for the automatic Enter's 300 ms, black for its 200 ms; then the
  // script starts again and the run ends there.
  ASSERT_EQ(gif.frames.size(), 3u) << gif.Delays();
  EXPECT_EQ(gif.width, kWidth);
  EXPECT_EQ(gif.height, kHeight);
  EXPECT_EQ(gif.colors, (std::vector<uint32_t>{0xFFFFFF, 0xAAAAAA, 0x555555, 0x000000}));
  EXPECT_EQ(gif.loopCount, 0);  // for ever
  const std::vector<FrameFile> screens = ListFrames(show.out.Path("frames"));
  ASSERT_GE(screens.size(), 3u);
  const uint32_t bAt = screens[screens.size() - 2].time, blackAt = screens.back().time;
  EXPECT_EQ(gif.frames[0].delay, static_cast<int>((bAt + 5) / 10));
  EXPECT_EQ(gif.frames[1].delay, static_cast<int>((blackAt + 5) / 10 - (bAt + 5) / 10));
  EXPECT_EQ(gif.TotalDelay(), static_cast<int>((EndTime() + 5) / 10));
  EXPECT_NEAR(gif.frames[0].delay, 50, 1);
  EXPECT_NEAR(gif.frames[1].delay, 30, 1);
  EXPECT_NEAR(gif.frames[2].delay, 20, 1);
  // The first frame is the whole screen, B's only the rectangle where it differs from A.
  EXPECT_EQ(std::vector<int>({gif.frames[0].left, gif.frames[0].top, gif.frames[0].width, gif.frames[0].height}),
            std::vector<int>({0, 0, kWidth, kHeight}));
  EXPECT_EQ(std::vector<int>({gif.frames[1].left, gif.frames[1].top, gif.frames[1].width, gif.frames[1].height}),
            std::vector<int>({100, 50, 40, 10}));
  ExpectFramesAreTheScreens(args);
  std::vector<uint8_t> last;
  ASSERT_TRUE(ReadScreenPng(screens.back().path, &last));
  EXPECT_TRUE(ScreenOf(gif, gif.frames.back()) == last);
}

TEST_F(RecordTest, AScreenShownLessThan20MsGivesItsTimeToTheNext) {
  Picture("W.MGB", Pattern(1280, kHeight));
  Script("SHOW.TXT", "W.MGB\r\n-k\r\n");
  // Each key's paint comes 1 ms after it. The view at 4 stays 20 ms and is a frame; at 8 it
  // stays 15 ms, and the view at 12 takes its time. At 1100 a step right and back within 5 ms
  // shows nothing, and the step at 1290, 9 ms before the end, gives its time to the frame before.
  const std::vector<std::string> args = {"--keys", "wait:1000,Right,wait:20,Right,wait:15,Right,wait:65,Right,"
                                         "wait:5,Left,wait:185,Right", "--until", "1300"};
  Record(args);
  ASSERT_EQ(gif.frames.size(), 3u) << gif.Delays();
  EXPECT_EQ(gif.frames[0].delay, 100);  // the view at 0, until the first paint at 1001
  EXPECT_EQ(gif.frames[1].delay, 2);    // at 4, 1001 to 1021
  EXPECT_EQ(gif.frames[2].delay, 28);   // at 12, 1021 to the end
  EXPECT_TRUE(ScreenOf(gif, gif.frames[1]) == ScreenAt(1010, args));
  EXPECT_TRUE(ScreenOf(gif, gif.frames[2]) == ScreenAt(1200, args));
  EXPECT_TRUE(ScreenOf(gif, gif.frames[2]) == ScreenAt(1291, args));
  const std::vector<uint8_t> unseen[] = {ScreenAt(1030, args), ScreenAt(1103, args), ScreenAt(1300, args)};
  for (const std::vector<uint8_t>& screen : unseen) {
    for (const GifFrame& frame : gif.frames) EXPECT_FALSE(ScreenOf(gif, frame) == screen);
  }
}

TEST_F(RecordTest, AutomaticEnterPlaysEveryPageOnceAndLetsAHotspotsScrollingRun) {
  Picture("P1.MGB", Plain(kWidth, kHeight, 1));
  Picture("P2.MGB", Pattern(1280, kHeight));
  Picture("P3.MGB", Plain(kWidth, kHeight, 2));
  Script("SPOTS.TXT", "320,120 SCROLL.TXT\r\n");
  Script("SCROLL.TXT", "-x:8,5 1\r\n");  // five steps of 8 pixels, 100 ms apart
  Script("SHOW.TXT", "P1.MGB\r\n-k\r\nP2.MGB\r\n-k\r\n-h SPOTS.TXT\r\nP3.MGB\r\n-k\r\n");
  const std::vector<std::string> args = {"--auto-enter", "400"};
  Record(args);
  // P1, P2 (until the first step, 100 ms after the Enter), the five steps of the scrolling the
  // hotspot started (the last until the Enter after it), P3: each once, and the run ends where
  // the script starts again.
  ASSERT_EQ(gif.frames.size(), 8u) << gif.Delays();
  const std::vector<int> delays = {40, 50, 10, 10, 10, 10, 40, 40};
  for (size_t i = 0; i < delays.size(); ++i) EXPECT_NEAR(gif.frames[i].delay, delays[i], 1) << "frame " << i;
  ExpectFramesAreTheScreens(args);
  EXPECT_TRUE(ScreenOf(gif, gif.frames[0]) == std::vector<uint8_t>(kWidth * kHeight, 1));
  EXPECT_TRUE(ScreenOf(gif, gif.frames[7]) == std::vector<uint8_t>(kWidth * kHeight, 2));
}

// Runs flipshow with stderr on a new terminal; what the terminal showed.
std::string RunOnTerminal(const std::vector<std::string>& args) {
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    std::vector<char*> argv;
    std::vector<std::string> all = {FLIPSHOW_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(FLIPSHOW_BINARY, argv.data());
    _exit(127);
  }
  std::string seen;
  char buffer[4096];
  ssize_t n;
  while ((n = read(master, buffer, sizeof buffer)) > 0) seen.append(buffer, static_cast<size_t>(n));
  close(master);
  int status = 0;
  waitpid(pid, &status, 0);
  return seen;
}

TEST_F(RecordTest, ProgressShowsOnATerminalOnly) {
  Picture("A.MGB", Pattern(kWidth, kHeight));
  Script("SHOW.TXT", "A.MGB\r\n-5\r\n-c 3\r\n-5\r\n");
  const std::vector<std::string> args = {"--root", show.tree.Path("drives"), "--record", show.out.Path("show.gif")};
  std::vector<std::string> logged = args;
  logged.insert(logged.end(), {"--log", show.out.Path("log.txt")});
  // A recording shows its line from the start, and ends it with the whole run: two frames.
  const std::string terminal = RunOnTerminal(logged);
  const uint32_t end = LineTime(Lines(show.out.Read("log.txt")).back());
  char last[64];
  std::snprintf(last, sizeof last, "\rflipshow: %u.%03u s played, 2 frames", end / 1000, end % 1000);
  EXPECT_EQ(terminal.rfind("\rflipshow: 0.000 s played, ", 0), 0u) << terminal;
  EXPECT_NE(terminal.find(last), std::string::npos) << terminal;
  EXPECT_EQ(terminal.back(), '\n');
  EXPECT_EQ(std::count(terminal.begin(), terminal.end(), '\n'), 1) << terminal;
  std::vector<std::string> quiet = args;
  quiet.push_back("--quiet");
  EXPECT_EQ(RunOnTerminal(quiet), "");
  const BinaryResult toFile = RunFlipshow(args);
  EXPECT_EQ(toFile.status, 0);
  EXPECT_EQ(toFile.err, "");
}

// The lines a terminal shows after `output`: a carriage return goes back to the line's start,
// and what follows writes over what was there.
std::vector<std::string> Rendered(const std::string& output) {
  std::vector<std::string> lines(1);
  size_t column = 0;
  for (char c : output) {
    if (c == '\r') {
      column = 0;
    } else if (c == '\n') {
      lines.emplace_back();
      column = 0;
    } else {
      std::string& line = lines.back();
      if (column >= line.size()) line.resize(column + 1, ' ');
      line[column++] = c;
    }
  }
  for (std::string& line : lines) line.erase(line.find_last_not_of(' ') + 1);
  if (lines.back().empty()) lines.pop_back();
  return lines;
}

TEST_F(RecordTest, AFailureTheShowMeetsIsALineOfItsOwnAboveTheProgress) {
  Picture("A.MGB", Pattern(kWidth, kHeight));
  Script("SHOW.TXT", "A.MGB\r\n-5\r\nGONE.MGB\r\n-k\r\n");
  const std::vector<std::string> args = {"--root", show.tree.Path("drives"), "--record", show.out.Path("show.gif"),
                                         "--auto-enter", "500", "--log", show.out.Path("log.txt")};
  const std::vector<std::string> lines = Rendered(RunOnTerminal(args));
  const uint32_t end = LineTime(Lines(show.out.Read("log.txt")).back());
  char last[64];
  std::snprintf(last, sizeof last, "flipshow: %u.%03u s played, 2 frames", end / 1000, end % 1000);
  ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[0].rfind(show.tree.Path("drives/A/SHOW.TXT") + ":3: error: ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1], last);
}

TEST_F(RecordTest, ScaleLcdPaletteAndLoops) {
  Picture("A.MGB", Pattern(kWidth, kHeight));
  Script("SHOW.TXT", "A.MGB\r\n-k\r\n-c 3\r\n-k\r\n");
  const std::vector<std::string> args = {"--auto-enter", "500"};
  Record({"--auto-enter", "500", "--scale", "3", "--palette", "lcd", "--loop", "3"});
  EXPECT_EQ(gif.width, 3 * kWidth);
  EXPECT_EQ(gif.height, 3 * kHeight);
  EXPECT_EQ(gif.loopCount, 2);  // played once, then twice more
  ASSERT_EQ(gif.colors.size(), 4u);
  for (int level = 0; level < 4; ++level) EXPECT_EQ(gif.colors[level], PaletteColor(Palette::kLcd, level));
  ASSERT_EQ(gif.frames.size(), 2u) << gif.Delays();
  EXPECT_TRUE(ScreenOf(gif, gif.frames[0], 3) == ScreenAt(200, args));
  EXPECT_TRUE(ScreenOf(gif, gif.frames[1], 3) == ScreenAt(800, args));

  Record({"--auto-enter", "500", "--loop", "1"});
  EXPECT_EQ(gif.loopCount, -1);  // once: no loop block at all
  EXPECT_EQ(gif.frames.size(), 2u);
}

TEST_F(RecordTest, AStillShowGrowsWithItsChangesNotItsLength) {
  Picture("A.MGB", Pattern(kWidth, kHeight));
  Picture("B.MGB", Plain(kWidth, kHeight, 2));
  Script("SHOW.TXT", "A.MGB\r\n-k\r\nB.MGB\r\n-k\r\n");
  std::vector<uintmax_t> sizes;
  for (const char* wait : {"2000", "600000"}) {
    Record({"--auto-enter", wait});
    ASSERT_EQ(gif.frames.size(), 2u) << wait;
    sizes.push_back(fs::file_size(show.out.Path("show.gif")));
  }
  EXPECT_EQ(sizes[0], sizes[1]);
  // A screen shown longer than one frame's delay can say goes on in frames of one pixel as it was.
  Record({"--auto-enter", "1000000"});
  ASSERT_EQ(gif.frames.size(), 4u) << gif.Delays();
  EXPECT_EQ(gif.frames[0].delay, 65535);
  EXPECT_NEAR(gif.frames[0].delay + gif.frames[1].delay, 100000, 1);
  EXPECT_EQ(gif.frames[1].width * gif.frames[1].height, 1);
  EXPECT_TRUE(gif.frames[1].canvas == gif.frames[0].canvas);
  EXPECT_EQ(gif.TotalDelay(), static_cast<int>((EndTime() + 5) / 10));
}

TEST_F(RecordTest, ARecordingThatCannotBeWrittenLeavesNothing) {
  Picture("W.MGB", Pattern(1280, kHeight));
  Script("SHOW.TXT", "W.MGB\r\n-x:4,200 1\r\n");
  show.out.MakeDir("folder.gif");
  const std::string missing = show.out.Path("no/such/folder/show.gif");
  for (const std::string& path : {missing, show.out.Path("folder.gif")}) {
    const BinaryResult r = show.Run({"--record", path});
    EXPECT_EQ(r.status, 1) << path;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.err.rfind("flipshow: --record: cannot write " + path + ": ", 0), 0u) << r.err;
  }
  EXPECT_TRUE(fs::is_empty(show.out.Path("folder.gif")));
  // A file that stops growing part way (here at 64 KiB) fails at the end of the run.
  const std::string gifPath = show.out.Path("full.gif");
  const std::string command = "trap '' XFSZ; ulimit -f 64; exec '" + std::string(FLIPSHOW_BINARY) + "' --root '" +
                              show.tree.Path("drives") + "' --record '" + gifPath + "' 2>'" +
                              show.out.Path("err.txt") + "'";
  const int raw = std::system(("bash -c \"" + command + "\"").c_str());
  EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 1);
  const std::string err = show.out.Read("err.txt");
  EXPECT_EQ(err, "flipshow: --record: cannot write " + gifPath + ": File too large\n");
  size_t left = 0;
  for (const auto& entry : fs::directory_iterator(show.out.root())) left += entry.path().filename() != "folder.gif" &&
                                                                         entry.path().filename() != "err.txt";
  EXPECT_EQ(left, 0u);
}

TEST(RecordOptionsTest, BadValuesSayWhyInOneLine) {
  TempTree tree;
  const struct {
    std::vector<std::string> args;
    std::string error;
  } kCases[] = {
      {{"--headless", "--loop", "2"}, "--loop is for --record"},
      {{"--record", tree.Path("x.gif"), "--loop", "0"}, "--loop takes a number of times from 1 to 65536, not 0"},
      {{"--record="}, "--record needs a file name"},
      {{"--record", tree.Path("out.png")}, "--record writes a GIF, and " + tree.Path("out.png") + " does not end in .gif"},
      {{"--record", tree.Path("gif")}, "--record writes a GIF, and " + tree.Path("gif") + " does not end in .gif"},
      {{"--record=.gif.bak"}, "--record writes a GIF, and .gif.bak does not end in .gif"},
  };
  for (const auto& c : kCases) ExpectRefused(c.args, c.error);
  EXPECT_FALSE(fs::exists(tree.Path("x.gif")));
  EXPECT_TRUE(fs::is_empty(tree.root()));
}

}  // namespace
