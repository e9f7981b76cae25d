// The battery indicator: the icon of each power state from the shell's library on I: or J:,
// drawn at the top right of the title screen, and the services each failure leaves called.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>

#include "platform/dos/heap.h"
#include "platform/host/resource_library.h"
#include "platform/host/screen.h"
#include "platform/host/services.h"
#include "tests/support/library_icons.h"
#include "tests/support/player_world.h"
#include "tests/support/temp_tree.h"

namespace {

uint8_t Pixel(int x, int y) { return static_cast<uint8_t>((screenMemory[y * kScreenStride + x / 4] >> (x % 4 * 2)) & 3); }

// The top-right band of the title screen (x 560..639, y 0..19): white, with `icon` at (600, y).
::testing::AssertionResult BandShows(const GrayBitmap* icon, int iconY) {
  for (int y = 0; y < 20; ++y)
    for (int x = 560; x < 640; ++x) {
      uint8_t expected = 0;
      if (icon != nullptr && x >= 600 && x < 600 + icon->width && y >= iconY && y < iconY + icon->height)
        expected = icon->At(x - 600, y - iconY);
      if (Pixel(x, y) != expected)
        return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is " << int{Pixel(x, y)}
                                             << ", expected " << int{expected};
    }
  return ::testing::AssertionSuccess();
}

// The services of the last battery indicator drawn: from its HostGetDC to its HostReleaseDC,
// with the library path of each 6C and 5C.
std::vector<std::string> LastIndicatorCalls() {
  const std::vector<HostCallRecord>& log = HostCallLog();
  size_t start = log.size();
  for (size_t i = 0; i < log.size(); ++i)
    if (log[i].number == kHostGetDC) start = i;
  std::vector<std::string> calls;
  for (size_t i = start; i < log.size(); ++i) {
    std::string call = HostServiceName(log[i].number);
    if (log[i].number == kHostService6C || log[i].number == kHostService5C) call += " " + log[i].texts.at(0);
    calls.push_back(call);
    if (log[i].number == kHostReleaseDC) break;
  }
  return calls;
}

class BatteryIndicatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dll = ReadHostFile(BuiltUnishellLibrary());
    if (dll.empty()) GTEST_SKIP() << "UNISHELL.DLL was not built";
    ClearResourceLibraryCache();
  }
  void TearDown() override { ClearResourceLibraryCache(); }
  // The title screen (no list file off drive A), the indicator drawn after it.
  void Run(int16_t battery) {
    world.UseKeys("", 100, battery);
    world.Run("C:\\FLIPSH10.EXE");
  }
  PlayerWorld world;
  std::vector<uint8_t> dll;
};

TEST_F(BatteryIndicatorTest, EachPowerStateDrawsItsIconAt600) {
  world.tree().Write("I/UNISHELL.DLL", dll);
  const char* const names[] = {"BTL0", "BTL1", "BTL2", "BTL3", "AC"};
  for (int16_t state = 0; state <= 4; ++state) {
    Run(state);
    const GrayBitmap icon = DecodedIcon(world.tree().Path("I/UNISHELL.DLL"), names[state]);
    ASSERT_EQ(icon.height, 16);
    EXPECT_TRUE(BandShows(&icon, 2)) << names[state];
    EXPECT_EQ(LastIndicatorCalls(),
              (std::vector<std::string>{"HostGetDC", "HostBatteryState", "HostService6C I:\\UNISHELL.DLL",
                                        "HostService43", "HostService5C I:\\UNISHELL.DLL", "HostService47",
                                        "HostBlit", "HostService44", "HostReleaseDC"}))
        << names[state];
    EXPECT_EQ(HeapGetStats().blocksInUse, 0u);
  }
  // A state without an icon draws nothing and still gives the context back.
  Run(5);
  EXPECT_TRUE(BandShows(nullptr, 0));
  EXPECT_EQ(LastIndicatorCalls(), (std::vector<std::string>{"HostGetDC", "HostBatteryState", "HostReleaseDC"}));
}

TEST_F(BatteryIndicatorTest, TheLibraryOnJIsFoundAfterI) {
  world.tree().Write("J/UNISHELL.DLL", dll);
  Run(2);
  const GrayBitmap icon = DecodedIcon(world.tree().Path("J/UNISHELL.DLL"), "BTL2");
  EXPECT_TRUE(BandShows(&icon, 2));
  EXPECT_EQ(LastIndicatorCalls(),
            (std::vector<std::string>{"HostGetDC", "HostBatteryState", "HostService6C I:\\UNISHELL.DLL",
                                      "HostService6C J:\\UNISHELL.DLL", "HostService43",
                                      "HostService5C I:\\UNISHELL.DLL", "HostService5C J:\\UNISHELL.DLL",
                                      "HostService47", "HostBlit", "HostService44", "HostReleaseDC"}));
}

TEST_F(BatteryIndicatorTest, EachFailureReleasesWhatWasObtainedAndDrawsNothing) {
  struct Case {
    const char* what;
    bool library;
    std::function<void()> fail;
    std::vector<std::string> calls;
  };
  const std::string onI = " I:\\UNISHELL.DLL", onJ = " J:\\UNISHELL.DLL";
  const Case cases[] = {
      {"no library on either drive", false, [] {},
       {"HostGetDC", "HostBatteryState", "HostService6C" + onI, "HostService6C" + onJ, "HostReleaseDC"}},
      {"no bitmap object", true, [] { HostFailCall(kHostService43, 1); },
       {"HostGetDC", "HostBatteryState", "HostService6C" + onI, "HostService43", "HostReleaseDC"}},
      {"no memory for the bits", true, [] { HeapRefuseSize(40 + 16 + 12 * 16); },
       {"HostGetDC", "HostBatteryState", "HostService6C" + onI, "HostService43", "HostService44", "HostReleaseDC"}},
      {"the bits not loadable", true, [] { HostFailCall(kHostService5C, 1); },
       {"HostGetDC", "HostBatteryState", "HostService6C" + onI, "HostService43", "HostService5C" + onI,
        "HostService5C" + onJ, "HostService44", "HostReleaseDC"}},
  };
  for (const Case& c : cases) {
    PlayerWorld fresh;
    if (c.library) fresh.tree().Write("I/UNISHELL.DLL", dll);
    fresh.UseKeys("", 100, 3);
    // The one paint of a run whose version was seen and whose list file is missing.
    fresh.tree().Write("D/登録ｿﾌﾄ/FLIPSHOW.TMP", "10\r\n0\r\n");
    c.fail();
    fresh.Run("C:\\FLIPSH10.EXE");
    EXPECT_TRUE(BandShows(nullptr, 0)) << c.what;
    EXPECT_EQ(LastIndicatorCalls(), c.calls) << c.what;
    EXPECT_EQ(HeapGetStats().blocksInUse, 0u) << c.what;
  }
}

// Icons of other heights are centred in the top 20 lines, truncating; one higher than that
// starts at the top line. The built icons' headers are rewritten to 8 pixels wide (4 bytes a
// row), so their 192 bytes of rows hold up to 48 lines.
TEST_F(BatteryIndicatorTest, IconsOfOtherHeightsAreCentredInTheTopBand) {
  const uint8_t header[] = {40, 0, 0, 0, 24, 0, 0, 0, 16, 0, 0, 0, 1, 0, 4, 0};
  for (const auto& [height, y] : {std::pair{11, 4}, std::pair{20, 0}, std::pair{19, 0}, std::pair{22, 0}}) {
    std::vector<uint8_t> resized = dll;
    int rewritten = 0;
    for (size_t i = 0; i + sizeof header <= resized.size(); ++i) {
      if (!std::equal(std::begin(header), std::end(header), resized.begin() + i)) continue;
      resized[i + 4] = 8;
      resized[i + 8] = static_cast<uint8_t>(height);
      ++rewritten;
    }
    ASSERT_EQ(rewritten, 5);
    PlayerWorld fresh;
    fresh.tree().Write("I/UNISHELL.DLL", resized);
    ClearResourceLibraryCache();
    fresh.UseKeys("", 100, 4);
    fresh.Run("C:\\FLIPSH10.EXE");
    const GrayBitmap icon = DecodedIcon(fresh.tree().Path("I/UNISHELL.DLL"), "AC");
    ASSERT_EQ(icon.height, height);
    if (height <= 20) {
      EXPECT_TRUE(BandShows(&icon, y)) << height;
    } else {
      for (int row = 0; row < 20; ++row)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(Pixel(600 + x, row), icon.At(x, row)) << height << " at " << row;
    }
  }
}

}  // namespace
