// The title screen as it shows on the screen: each text found by its pixels at its place.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "app/player_state.h"
#include "app/title_screen.h"
#include "platform/host/font.h"
#include "platform/host/screen.h"
#include "tests/support/player_world.h"
#include "tests/support/run_binary.h"

namespace {

constexpr int16_t kNoBattery = 5;  // a power state without an icon: the title screen alone

struct Text {
  int x, y;
  std::string bytes;
};

// Screen memory after each paint was drawn (taken as the paint ends).
std::vector<std::vector<uint8_t>> paints;

void KeepPaints(const HostCallRecord& call, void*) {
  if (call.number == kHostEndPaint) paints.emplace_back(screenMemory, screenMemory + kScreenBytes);
}

uint8_t Pixel(const uint8_t* screen, int x, int y) {
  return static_cast<uint8_t>((screen[y * kScreenStride + x / 4] >> (x % 4 * 2)) & 3);
}

// The title screen with these texts: white, each text in black with its first cell at (x, y).
std::vector<uint8_t> Expected(const std::vector<Text>& texts) {
  std::vector<uint8_t> screen(kScreenBytes, 0);
  for (const Text& t : texts) {
    DrawCp932Text(screen.data(), t.x, t.y, t.bytes.data(), static_cast<int>(t.bytes.size()), 3, -1);
  }
  return screen;
}

// Compares the visible screen pixel by pixel; names the text at the first difference.
::testing::AssertionResult Shows(const std::vector<uint8_t>& screen, const std::vector<Text>& texts) {
  const std::vector<uint8_t> expected = Expected(texts);
  for (int y = 0; y < kScreenLines; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (Pixel(screen.data(), x, y) == Pixel(expected.data(), x, y)) continue;
      std::string near = "no text";
      for (const Text& t : texts) {
        if (y >= t.y && y < t.y + kFontHeight && x >= t.x && x < t.x + 8 * static_cast<int>(t.bytes.size()))
          near = "text at " + std::to_string(t.x) + "," + std::to_string(t.y);
      }
      return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is " << int{Pixel(screen.data(), x, y)}
                                           << ", expected " << int{Pixel(expected.data(), x, y)} << " (" << near << ")";
    }
  }
  for (int y = 0; y < kScreenLines; ++y)
    for (int b = kScreenVisibleBytes; b < kScreenStride; ++b)
      if (screen[y * kScreenStride + b] != 0) return ::testing::AssertionFailure() << "line " << y << " byte " << b;
  return ::testing::AssertionSuccess();
}

int Centred(const std::string& text) { return 320 - 4 * static_cast<int>(text.size()); }

const Text kTitle{264, 60, kTitleText};
const Text kVersion10{308, 80, "1.0"};
const Text kNotFound{216, 150, kNotFoundText};
const Text kScriptAt110{260, 110, "A:\\SHOW\\ONE.TXT"};

std::vector<Text> WithCredits(std::vector<Text> texts) {
  for (int i = 0; i < 3; ++i) {
    const int y[] = {130, 150, 175};
    texts.push_back({Centred(kCreditLines[i]), y[i], kCreditLines[i]});
  }
  return texts;
}

// An MGB picture header: plain rows, width x height.
std::string MgbHeader(uint16_t width, uint16_t height) {
  std::string h(12, '\0');
  h[4] = static_cast<char>(width), h[5] = static_cast<char>(width >> 8);
  h[8] = static_cast<char>(height), h[9] = static_cast<char>(height >> 8);
  return h;
}

// A show of one script, A:\SHOW\ONE.TXT, holding these lines; the state file says this
// version was seen, so no splash is due.
void WriteShow(const TempTree& tree, const std::string& script) {
  tree.Write("D/DATA/FLIPSHOW/FLIPSHOW.TXT", "A:\\SHOW\\ONE.TXT\r\n");
  tree.Write("A/SHOW/ONE.TXT", script);
  tree.Write("D/登録ｿﾌﾄ/FLIPSHOW.TMP", "10\r\n0\r\n");
}

// Runs the player, keeping the screen of every paint.
void RunKeepingPaints(PlayerWorld& world, const std::string& program = "A:\\FLIPSH10.EXE") {
  paints.clear();
  HostSetCallSink(KeepPaints, nullptr);
  world.Run(program);
  HostSetCallSink(nullptr, nullptr);
}

std::vector<uint8_t> ScreenNow() { return std::vector<uint8_t>(screenMemory, screenMemory + kScreenBytes); }

TEST(TitleScreenTest, SplashWithCreditsThenTheRepaintWithoutThem) {
  // Started off drive A with no list file: the bare list name and the not-found text.
  PlayerWorld world;
  world.UseKeys("", 200, kNoBattery);
  RunKeepingPaints(world, "C:\\FLIPSH10.EXE");
  ASSERT_GE(paints.size(), 2u);
  EXPECT_TRUE(Shows(paints[0], WithCredits({kTitle, kVersion10})));
  EXPECT_TRUE(Shows(paints[1], {kTitle, kVersion10, {272, 130, "FLIPSHOW.TXT"}, kNotFound}));
  EXPECT_EQ(paints.size(), 2u);
  EXPECT_TRUE(Shows(ScreenNow(), {kTitle, kVersion10, {272, 130, "FLIPSHOW.TXT"}, kNotFound}));
}

TEST(TitleScreenTest, EachStatusShowsItsTextsAtTheirPlaces) {
  const std::string failed = kReadFailedText;
  struct Case {
    const char* what;
    std::function<void(const TempTree&)> setUp;
    std::string program;
    std::vector<Text> texts;
  };
  const Case cases[] = {
      {"no list file, started from drive A", [](const TempTree&) {}, "A:\\FLIPSH10.EXE",
       {kTitle, kVersion10, {204, 130, "A:\\DATA\\FLIPSHOW\\FLIPSHOW.TXT"}, kNotFound}},
      {"a missing picture", [](const TempTree& t) { WriteShow(t, "NOPE.BMP\r\n"); }, "A:\\FLIPSH10.EXE",
       {kTitle, kVersion10, kScriptAt110, {256, 130, "A:\\SHOW\\NOPE.BMP"}, kNotFound}},
      {"the script itself missing",
       [](const TempTree& t) {
         t.Write("D/DATA/FLIPSHOW/FLIPSHOW.TXT", "A:\\SHOW\\GONE.TXT\r\n");
         t.Write("D/登録ｿﾌﾄ/FLIPSHOW.TMP", "10\r\n0\r\n");
       },
       "A:\\FLIPSH10.EXE", {kTitle, kVersion10, {256, 130, "A:\\SHOW\\GONE.TXT"}, kNotFound}},
      // An MGB file of its 4 type bytes only: the reader stops at position 4.
      {"a read failure at 4",
       [](const TempTree& t) {
         WriteShow(t, "CUT.MGB\r\n");
         t.Write("A/SHOW/CUT.MGB", std::string(4, '\0'));
       },
       "A:\\FLIPSH10.EXE", {kTitle, kVersion10, kScriptAt110, {260, 130, "A:\\SHOW\\CUT.MGB"}, {172, 150, failed + "[4]"}}},
      // 400 pixels (100 bytes) a row, cut inside the row that starts at 39,912.
      {"a read failure at 40000",
       [](const TempTree& t) {
         WriteShow(t, "LONG.MGB\r\n");
         std::string mgb = MgbHeader(400, 500);
         mgb.resize(40000, '\x55');
         t.Write("A/SHOW/LONG.MGB", mgb);
       },
       "A:\\FLIPSH10.EXE", {kTitle, kVersion10, kScriptAt110, {256, 130, "A:\\SHOW\\LONG.MGB"}, {156, 150, failed + "[40000]"}}},
      // A bad type fails with the header read: position 12.
      {"a read failure at 12",
       [](const TempTree& t) {
         WriteShow(t, "BAD.MGB\r\n");
         std::string mgb = MgbHeader(8, 1);
         mgb[0] = 2;
         t.Write("A/SHOW/BAD.MGB", mgb + "ab");
       },
       "A:\\FLIPSH10.EXE", {kTitle, kVersion10, kScriptAt110, {260, 130, "A:\\SHOW\\BAD.MGB"}, {168, 150, failed + "[12]"}}},
      {"version 0.0", [](const TempTree& t) { WriteShow(t, "NOPE.BMP\r\n"); }, "A:\\FLIPSHOW.EXE",
       {kTitle, {308, 80, "0.0"}, kScriptAt110, {256, 130, "A:\\SHOW\\NOPE.BMP"}, kNotFound}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerWorld world;
    world.UseKeys("", 200, kNoBattery);
    c.setUp(world.tree());
    RunKeepingPaints(world, c.program);
    ASSERT_FALSE(paints.empty());
    // The last paint, and the screen as the run ended.
    EXPECT_TRUE(Shows(paints.back(), c.texts));
    EXPECT_TRUE(Shows(ScreenNow(), c.texts));
  }
}

TEST(TitleScreenTest, PausedTitleShowsTheCreditsAndNoStatus) {
  PlayerWorld world;
  WriteShow(world.tree(), "NOPE.BMP\r\n");
  world.UseKeys("wait:50,Alt", 200, kNoBattery);
  RunKeepingPaints(world);
  ASSERT_FALSE(paints.empty());
  EXPECT_TRUE(player.hostPaused);
  EXPECT_TRUE(Shows(paints.back(), WithCredits({kTitle, kVersion10})));
}

// The real program, headless: out of memory and the version read from the program's name,
// from the screen memory it dumps, and a screenshot written beside it.
TEST(TitleScreenBinaryTest, OutOfMemoryAndVersionFromTheProgramName) {
  struct Case {
    std::vector<std::string> args;
    std::vector<Text> texts;
  };
  const Case cases[] = {
      {{"--heap-limit", "1000"}, {kTitle, kVersion10, {260, 110, kOutOfMemoryText}}},
      {{"--program", "A:\\FLIPSHOW.EXE"},
       {kTitle, {308, 80, "0.0"}, {204, 130, "A:\\DATA\\FLIPSHOW\\FLIPSHOW.TXT"}, kNotFound}},
  };
  for (const Case& c : cases) {
    TempTree tree;
    tree.MakeDir("root/A");
    tree.MakeDir("root/D");
    std::vector<std::string> args = {"--headless", "--root", tree.Path("root"), "--battery", "5",
                                     "--until", "300", "--dump-screen", tree.Path("screen.bin"),
                                     "--screenshot", tree.Path("shot.png")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const BinaryResult r = RunFlipshow(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string dump = tree.Read("screen.bin");
    ASSERT_EQ(dump.size(), static_cast<size_t>(kScreenBytes));
    EXPECT_TRUE(Shows(std::vector<uint8_t>(dump.begin(), dump.end()), c.texts)) << c.args[0];
    EXPECT_EQ(tree.Read("shot.png").substr(1, 3), "PNG");
  }
}

}  // namespace
