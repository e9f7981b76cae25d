// Whole shows played by the real flipshow program, headless, on drive trees made here.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/png_reader.h"
#include "tests/support/run_binary.h"
#include "tests/support/show_builder.h"
#include "tests/support/temp_tree.h"

namespace {

const char kList[] = "D/DATA/FLIPSHOW/FLIPSHOW.TXT";
const char kState[] = "D/登録ｿﾌﾄ/FLIPSHOW.TMP";

class ShowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.MakeDir("D/登録ｿﾌﾄ");
    tree.Write(kState, "10\r\n0\r\n");  // not a first run: no splash unless a test says so
  }
  // Plays with these keys; returns the exit status and keeps the last screen and frames.
  int Play(const std::string& keys, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"--headless", "--root", tree.Path("drives"), "--dump-screen",
                                     out.Path("screen.bin"), "--frames", out.Path("frames")};
    if (!keys.empty()) {
      args.push_back("--keys");
      args.push_back(keys);
    }
    args.insert(args.end(), extra.begin(), extra.end());
    std::error_code ec;
    std::filesystem::remove_all(out.Path("frames"), ec);
    const BinaryResult r = RunFlipshow(args);
    EXPECT_EQ(r.err, "");
    screen = out.Read("screen.bin");
    frames = ListFrames(out.Path("frames"));
    return r.status;
  }
  void Write(const std::string& path, const std::string& text) { tree.Write("drives/" + path, text); }
  void Write(const std::string& path, const std::vector<uint8_t>& bytes) { tree.Write("drives/" + path, bytes); }
  uint8_t Byte(int line, int b) const { return static_cast<uint8_t>(screen[line * 256 + b]); }
  // The frame's pixels packed back into screen bytes, for comparing with the pattern.
  uint8_t FrameByte(const FrameFile& frame, int line, int b) {
    std::vector<uint8_t> levels;
    EXPECT_TRUE(ReadScreenPng(frame.path, &levels)) << frame.path;
    if (levels.empty()) return 0;
    uint8_t v = 0;
    for (int i = 0; i < 4; ++i) v = static_cast<uint8_t>(v | (levels[line * 640 + b * 4 + i] << (2 * i)));
    return v;
  }

  TempTree tree;
  TempTree out;
  std::string screen;
  std::vector<FrameFile> frames;
};

TEST_F(ShowTest, FunctionKeysPlayTheScriptsOfTheList) {
  tree.MakeDir("drives/D/登録ｿﾌﾄ");
  Write("D/登録ｿﾌﾄ/FLIPSHOW.TMP", "10\r\n0\r\n");
  Write("D/DATA/FLIPSHOW/FLIPSHOW.TXT", "A:\\ONE.TXT\r\nA:\\TWO.TXT\r\nA:\\THREE.TXT\r\n");
  Write("A/ONE.TXT", "-c 1\r\n-k\r\n");
  Write("A/TWO.TXT", "-c 2\r\n-k\r\n");
  Write("A/THREE.TXT", "-c 3\r\n-k\r\n");
  ASSERT_EQ(Play(""), 0);
  EXPECT_EQ(Byte(100, 50), 0x55);
  ASSERT_EQ(Play("F3"), 0);
  EXPECT_EQ(Byte(100, 50), 0xFF);
  EXPECT_EQ(tree.Read("drives/D/登録ｿﾌﾄ/FLIPSHOW.TMP"), "10\r\n2\r\n");  // remembered at exit
  ASSERT_EQ(Play(""), 0);  // the next run starts with the remembered script
  EXPECT_EQ(Byte(100, 50), 0xFF);
  ASSERT_EQ(Play("F2"), 0);
  EXPECT_EQ(Byte(100, 50), 0xAA);
  ASSERT_EQ(Play("Shift+Ctrl+F10"), 0);  // line 39 does not exist: the first script
  EXPECT_EQ(Byte(100, 50), 0x55);
  EXPECT_EQ(tree.Read("drives/D/登録ｿﾌﾄ/FLIPSHOW.TMP"), "10\r\n0\r\n");
}

TEST_F(ShowTest, AStateFileLinkLeadingOutIsNeverWrittenThrough) {
  // An unpacked show may hold links: one as the state file, pointing outside every drive.
  Write("D/DATA/FLIPSHOW/FLIPSHOW.TXT", "A:\\ONE.TXT\r\n");
  Write("A/ONE.TXT", "-c 1\r\n-k\r\n");
  tree.MakeDir("drives/D/登録ｿﾌﾄ");
  std::filesystem::create_symlink(tree.Path("elsewhere/x"), tree.Path("drives/") + kState);
  ASSERT_EQ(Play("F1"), 0);
  EXPECT_FALSE(std::filesystem::exists(tree.Path("elsewhere")));
  EXPECT_TRUE(std::filesystem::is_symlink(tree.Path("drives/") + kState));
  // A plain state file is replaced whole, and nothing else is left in its folder.
  std::filesystem::remove(tree.Path("drives/") + kState);
  Write("D/登録ｿﾌﾄ/FLIPSHOW.TMP", "10\r\n5\r\n");
  ASSERT_EQ(Play(""), 0);
  EXPECT_EQ(tree.Read("drives/D/登録ｿﾌﾄ/FLIPSHOW.TMP"), "10\r\n0\r\n");
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(tree.Path("drives/D/登録ｿﾌﾄ"))) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);
}

class PlayingShowTest : public ShowTest {
 protected:
  void SetUp() override {
    tree.MakeDir("drives/D/登録ｿﾌﾄ");
    Write("D/登録ｿﾌﾄ/FLIPSHOW.TMP", "10\r\n0\r\n");
    Write("D/DATA/FLIPSHOW/FLIPSHOW.TXT", "A:\\SHOW\\S.TXT\r\n");
    Write("A/SHOW/WIDE.MGB", PatternMgb(2000, 400, true));
    Write("A/SHOW/PIC.BMP", PatternBmp(800, 300));
  }
  void Script(const std::string& text) { Write("A/SHOW/S.TXT", text); }
};

TEST_F(PlayingShowTest, PicturesWithWaitsReleasedByEnter) {
  Script("-c 0\r\nPIC.BMP x:40\r\n-k\r\nWIDE.MGB y:100\r\n-k\r\n-c 3\r\n-k\r\n");
  ASSERT_EQ(Play("wait:100,Enter,wait:100,Enter"), 0);
  ASSERT_GE(frames.size(), 3u);
  // The BMP at x 40 until the first Enter, the coded MGB at y 100 until the second.
  const FrameFile* bmp = nullptr;
  const FrameFile* mgb = nullptr;
  for (const FrameFile& f : frames) {
    if (f.time < 100) bmp = &f;
    if (f.time >= 100 && f.time < 200) mgb = &f;
  }
  ASSERT_NE(bmp, nullptr);
  ASSERT_NE(mgb, nullptr);
  for (int b : {0, 99, 149}) EXPECT_EQ(FrameByte(*bmp, 10, b), PatternByte(40 + 4 * b, 10));
  for (int b : {0, 80, 159}) EXPECT_EQ(FrameByte(*mgb, 0, b), PatternByte(4 * b, 100));
  EXPECT_EQ(Byte(0, 0), 0xFF);  // the fill after the second Enter
}

TEST_F(PlayingShowTest, APauseShowsInTheFrameTimes) {
  Script("-c 3\r\n-20\r\n-c 0\r\n-5\r\n-c 2\r\n-k\r\n");
  ASSERT_EQ(Play("", {"--until", "5000"}), 0);
  std::vector<uint32_t> fills;
  for (const FrameFile& f : frames) fills.push_back(f.time);
  // Black at the first step (1 ms); the pause starts at the second (2 ms), its timer fires
  // at 2002 and the next step fills white at 2003; the half-second pause set at 2004 ends
  // at 2504, and dark gray follows at 2505.
  ASSERT_GE(fills.size(), 3u);
  const size_t n = fills.size();
  EXPECT_EQ(fills[n - 3], 1u);
  EXPECT_EQ(fills[n - 2], 2003u);
  EXPECT_EQ(fills[n - 1], 2505u);
}

TEST_F(PlayingShowTest, AutomaticScrollingMovesByItsStepAtItsInterval) {
  Script("WIDE.MGB\r\n-x 8,5 2\r\n-k\r\n");
  ASSERT_EQ(Play("", {"--until", "3000"}), 0);
  // The picture at x 0, then five ticks of 8 pixels every 200 ms.
  ASSERT_EQ(frames.size(), 7u);  // the start, the picture, five ticks
  for (int tick = 1; tick <= 5; ++tick) {
    const FrameFile& f = frames[1 + tick];
    EXPECT_EQ(f.time, frames[1].time + 1 + 200u * tick) << tick;
    EXPECT_EQ(FrameByte(f, 0, 0), PatternByte(8 * tick, 0)) << tick;
  }
  EXPECT_EQ(Byte(50, 10), PatternByte(40 + 40, 50));
}

TEST_F(PlayingShowTest, CursorKeysStopAtTheEdgesOrWrap) {
  // Keys come before the show's own steps, so each run waits for the picture first. The
  // picture is 2000 x 400; the view's right edge stops at 2000 unless it wraps.
  Script("WIDE.MGB x:1352\r\n-k-\r\n");  // "-k-" waits with horizontal wrap on
  ASSERT_EQ(Play("wait:20,Right*3"), 0);     // 1356, 1360, then 1364 is past the edge: wrapped
  EXPECT_EQ(Byte(0, 0), PatternByte(1364, 0));
  ASSERT_EQ(Play("wait:20,Shift+Right*2"), 0);  // 1392, 1432: the screen's right part wraps
  EXPECT_EQ(Byte(0, 0), PatternByte(1432, 0));
  EXPECT_EQ(Byte(0, 159), PatternByte(1432 + 636 - 2000, 0));
  Script("WIDE.MGB x=1352\r\n-k\r\n");
  ASSERT_EQ(Play("wait:20,Right*3"), 0);  // without wrap: the right edge on 2000
  EXPECT_EQ(Byte(0, 0), PatternByte(1360, 0));
  Script("WIDE.MGB y=100\r\n-k\r\n");
  ASSERT_EQ(Play("wait:20,Up*5,Shift+Up,Left"), 0);  // 95, then 55; Left at 0 stays
  EXPECT_EQ(Byte(0, 0), PatternByte(0, 55));
  ASSERT_EQ(Play("wait:20,Shift+Down*10"), 0);  // the bottom edge: 400 - 240 = 160
  EXPECT_EQ(Byte(0, 0), PatternByte(0, 160));
}

TEST_F(PlayingShowTest, CursorKeysOnAFirstRunWithTheSplash) {
  Write("D/登録ｿﾌﾄ/FLIPSHOW.TMP", "9\r\n0\r\n");  // another version: the splash is due
  Script("WIDE.MGB\r\n-k\r\n");
  ASSERT_EQ(Play("wait:50,Right*2,Down"), 0);
  EXPECT_EQ(Byte(0, 0), PatternByte(8, 1));
  EXPECT_EQ(tree.Read("drives/D/登録ｿﾌﾄ/FLIPSHOW.TMP"), "10\r\n0\r\n");
}

TEST_F(PlayingShowTest, AHotspotJumpAfterScrolling) {
  Write("A/SHOW/SPOTS.TXT", "340,120 NEAR.TXT\r\n1000,300 FAR.TXT\r\n");
  Write("A/SHOW/NEAR.TXT", "-c 1\r\n");
  Write("A/SHOW/FAR.TXT", "PIC.BMP x:4\r\n");
  Script("WIDE.MGB\r\n-k\r\n-h SPOTS.TXT\r\n-c 3\r\n-k\r\n");
  // Scroll the centre from (320, 120) to (1000, 280): FAR.TXT is nearest then.
  ASSERT_EQ(Play("wait:20,Shift+Right*17,Shift+Down*4,Enter"), 0);
  EXPECT_EQ(Byte(0, 0), PatternByte(4, 0));  // FAR.TXT's picture, waiting for Enter
  ASSERT_EQ(Play("wait:20,Enter"), 0);  // unscrolled: NEAR.TXT
  EXPECT_EQ(Byte(0, 0), 0x55);
  ASSERT_EQ(Play("wait:20,Enter,wait:20,Enter"), 0);  // after the jump's wait, the line after "-h"
  EXPECT_EQ(Byte(0, 0), 0xFF);
}

TEST_F(PlayingShowTest, EscapeAndHomeDuringAPause) {
  Script("-c 3\r\n-10\r\n-c 0\r\n-k\r\n");
  // Escape at 100 ms shows the host screen until the key at 300; Home from 400 to 1500.
  ASSERT_EQ(Play("wait:100,Escape,wait:200,Enter,wait:100,Home,wait:1100,Enter"), 0);
  // The show was black; Escape fills light gray and the host shows its own (white) screen
  // until the key at 300, then gives the gray screen back.
  bool hostScreen = false;
  bool restored = false;
  for (const FrameFile& f : frames) {
    if (f.time >= 100 && f.time < 300 && FrameByte(f, 0, 0) == 0x00) hostScreen = true;
    if (f.time == 300 && FrameByte(f, 0, 0) == 0x55) restored = true;
  }
  EXPECT_TRUE(hostScreen);
  EXPECT_TRUE(restored);
  // The pause's timer fired at 1002 while Home held the screen: ignored then, the pause
  // ended at its next message (2002), and the white fill came with the step after it.
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.back().time, 2003u);
  EXPECT_EQ(Byte(10, 10), 0x00);
}

TEST_F(PlayingShowTest, AFailedWiderPictureAfterATallOneScrollsSafely) {
  // A tall picture, then a 4096-wide one that fails part way: the failed load leaves its
  // width beside the tall picture's height, which is more rows than that width can hold.
  // Automatic scrolling and cursor keys then redraw the view from what the bands hold.
  Write("A/SHOW/TALL.BMP", PatternBmp(640, 1000));
  std::vector<uint8_t> bmp = PatternBmp(4096, 300);
  bmp.resize(54 + 256 * 4);  // cut after the palette
  Write("A/SHOW/CUT.BMP", bmp);
  std::vector<uint8_t> mgb = PatternMgb(4096, 300, true);
  mgb.resize(mgb.size() * 19 / 20);  // cut inside the rows below those kept
  Write("A/SHOW/CUT.MGB", mgb);
  for (const char* cut : {"CUT.BMP", "CUT.MGB"}) {
    SCOPED_TRACE(cut);
    Script(std::string("TALL.BMP\r\n-k\r\n") + cut + "\r\n-y 40,20 1\r\n-k\r\n");
    ASSERT_EQ(Play("wait:20,Enter,wait:20,Enter", {"--until", "3000"}), 0);
    Script(std::string("TALL.BMP\r\n-k\r\n") + cut + "\r\n-k\r\n");
    ASSERT_EQ(Play("wait:20,Enter,wait:20,Shift+Down*20,PageDown,Up"), 0);
  }
}

TEST_F(PlayingShowTest, ThreeHundredPagesOfEnterEachActAtOnce) {
  std::string script;
  for (int i = 0; i < 300; ++i) script += "-c " + std::to_string(i % 4) + "\r\n-k\r\n";
  Script(script);
  // Every Enter posts a step beside the circulating ones, so hundreds are in flight by the
  // end; the keys still go first and each page is filled 1 ms after its key.
  std::string keys = "wait:10";
  for (int i = 0; i < 299; ++i) keys += ",Enter,wait:3";
  ASSERT_EQ(Play(keys, {"--until", "1000"}), 0);
  EXPECT_EQ(Byte(0, 0), 0xFF);  // page 300 fills with 299 % 4 = 3
  std::vector<uint32_t> times;
  for (const FrameFile& f : frames) times.push_back(f.time);
  // Page 1 fills white like the screen it starts on; every later page is a new frame, 1 ms
  // after the key that turned to it.
  ASSERT_EQ(times.size(), 300u);
  for (int page = 2; page <= 300; ++page) EXPECT_EQ(times[page - 1], 10u + 3u * (page - 2) + 1u) << page;
}

}  // namespace
