// Files that change under the player while the demo show plays: a script truncated, rewritten
// or replaced while it plays, a picture truncated or rewritten between the reads of one load,
// a drive folder removed. The player goes on with what the files now hold, shows what that
// gives, and every run ends with nothing left open or allocated.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/title_screen.h"
#include "picture/picture_loader.h"
#include "picture/view_blit.h"
#include "platform/dos/heap.h"
#include "platform/host/screen.h"
#include "tests/support/file_hook.h"
#include "tests/support/screen_texts.h"
#include "tests/support/show_builder.h"
#include "tests/support/show_runner.h"

#ifdef FLIPSHOW_DEMO_DRIVES

namespace {

namespace fs = std::filesystem;

// State files that start the list's first show (the tour), its second (the panorama) or the
// gallery, without the splash.
const std::string kTour = "10\r\n0\r\n";
const std::string kPanorama = "10\r\n1\r\n";
const std::string kGallery = "10\r\n10\r\n";

// The tour without its splash: the title picture and a pause of two seconds, then the keys
// card waiting for Enter from 2001 ms; the landscape, the tower, two fills, then it starts over.
constexpr uint32_t kKeysCardWaits = 2050;
constexpr char kToTheEnd[] = "wait:2100,Enter,wait:50,Enter,wait:50,Enter";

const ScreenText kTitle{264, 60, kTitleText};
const ScreenText kVersion{308, 80, "1.0"};

std::string Bytes(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The same file, its contents changed: the player's open stream reads the new bytes.
void Rewrite(const std::string& hostPath, const std::string& bytes) {
  std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A new file put in the old one's place: an open stream goes on reading the old one.
void ReplaceByRename(const std::string& hostPath, const std::string& bytes) {
  Rewrite(hostPath + ".new", bytes);
  fs::rename(hostPath + ".new", hostPath);
}

::testing::AssertionResult SameVisibleScreen(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want) {
  for (int line = 0; line < kScreenLines; ++line) {
    for (int b = 0; b < kScreenVisibleBytes; ++b) {
      const size_t at = static_cast<size_t>(line) * kScreenStride + b;
      if (got.at(at) != want.at(at)) return ::testing::AssertionFailure() << "line " << line << " byte " << b << " differs";
    }
  }
  return ::testing::AssertionSuccess();
}

class ChangingFiles : public ::testing::Test {
 protected:
  ChangingFiles() : show_(FLIPSHOW_DEMO_DRIVES) { FileHookWatch(true); }
  ~ChangingFiles() override { FileHookWatch(false); }

  std::string Host(const std::string& relative) { return show_.tree().Path(relative); }

  // Plays from `state` with these keys; `change` sets up the change (timed actions on the
  // backend, actions at reads of a file).
  RunOutcome Play(const std::string& state, const std::string& keys, uint32_t closeAt,
                  std::function<void(GuardedBackend&)> change) {
    RunPlan plan;
    plan.keys = keys;
    plan.closeAt = closeAt;
    plan.arrange = std::move(change);
    RunOutcome r = show_.Play(plan, state);
    EXPECT_TRUE(EndedCleanly(r));
    return r;
  }

  // The screen as the player draws the picture with its pixel (x, y) at the top-left corner,
  // on a fresh start.
  std::vector<uint8_t> PictureScreen(const char* dosPath, int16_t x = 0, int16_t y = 0) {
    ResetPlayerWorld();
    show_.tree().MapAsRoot();
    OpenPlayerWindow();
    EXPECT_EQ(LoadPicture(dosPath), 0) << dosPath;
    ShowView(x, y, 0);
    std::vector<uint8_t> screen(screenMemory, screenMemory + kScreenBytes);
    ResetPlayerWorld();
    return screen;
  }

  // Host paths opened for reading from the `from`th open on.
  std::vector<std::string> OpensFrom(size_t from) {
    const std::vector<std::string>& opens = FileHookOpens();
    return std::vector<std::string>(opens.begin() + static_cast<std::ptrdiff_t>(std::min(from, opens.size())), opens.end());
  }
  static bool Opened(const std::vector<std::string>& opens, const std::string& fileName) {
    for (const std::string& o : opens)
      if (fs::path(o).filename() == fileName) return true;
    return false;
  }

  ShowRunner show_;
};

TEST_F(ChangingFiles, AScriptChangedWhileItPlaysGoesOnWithWhatTheFileNowHolds) {
  const std::string tour = Host("A/SHOWS/TOUR.TXT");
  const std::string original = Bytes(tour);
  const std::string castle = "PIC\\CASTLE.BMP\r\n-k\r\n";
  const std::vector<uint8_t> castleScreen = PictureScreen("A:\\SHOWS\\PIC\\CASTLE.BMP");
  const std::vector<uint8_t> titleScreen = PictureScreen("A:\\SHOWS\\PIC\\TITLE.MGB");
  // Cut in the middle of the keys card's line: what is left of it names no file.
  const std::string cut = original.substr(0, original.find("PIC\\KEYS") + 6);
  ASSERT_EQ(cut.substr(cut.size() - 6), "PIC\\KE");

  struct Case {
    const char* what;
    std::function<void()> change;  // made while the keys card waits
    std::string keys;
    uint32_t closeAt;
    const std::vector<uint8_t>* picture;  // the screen it ends on, or
    std::vector<ScreenText> texts;        // the title screen it ends on
    const char* openedAfter;              // a picture that must be opened after the change
    const char* neverAfter;               // one that must not be
  };
  const Case cases[] = {
      // After the lines it had read, the end of the file comes where the cut is; from the
      // start again only the title picture is left, shown at every step (the keys card would
      // be back by 4.8 s).
      {"truncated to its first line", [&] { fs::resize_file(tour, original.find('\n') + 1); }, kToTheEnd, 5000,
       &titleScreen, {}, "TITLE.MGB", "KEYS.BMP"},
      {"emptied", [&] { fs::resize_file(tour, 0); }, kToTheEnd, 3000, nullptr, {}, nullptr, "TITLE.MGB"},
      {"cut in the middle of a line", [&] { fs::resize_file(tour, cut.size()); }, kToTheEnd, 5000, nullptr,
       {kTitle, kVersion, CentredText(110, "A:\\SHOWS\\TOUR.TXT"), CentredText(130, "A:\\SHOWS\\PIC\\KE"),
        CentredText(150, kNotFoundText)},
       "TITLE.MGB", "KEYS.BMP"},
      {"rewritten with another script", [&] { Rewrite(tour, castle); }, kToTheEnd, 3000, &castleScreen, {},
       "CASTLE.BMP", "KEYS.BMP"},
      // The open script is still the old file, played again from its start; F1 opens the new.
      {"replaced by a new file", [&] { ReplaceByRename(tour, castle); }, std::string(kToTheEnd) + ",wait:800,F1", 3400,
       &castleScreen, {}, "TITLE.MGB", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rewrite(tour, original);
    size_t opensBefore = 0;
    const RunOutcome r = Play(kTour, c.keys, c.closeAt, [&](GuardedBackend& backend) {
      backend.At(kKeysCardWaits, [&] {
        opensBefore = FileHookOpens().size();
        c.change();
      });
    });
    if (c.picture != nullptr) {
      EXPECT_TRUE(SameVisibleScreen(r.screen, *c.picture));
    } else {
      EXPECT_TRUE(ShowsTexts(r.screen, c.texts));
    }
    const std::vector<std::string> after = OpensFrom(opensBefore);
    if (c.openedAfter != nullptr) {
      EXPECT_TRUE(Opened(after, c.openedAfter)) << c.openedAfter;
    }
    if (c.neverAfter != nullptr) {
      EXPECT_FALSE(Opened(after, c.neverAfter)) << c.neverAfter;
    }
  }
  Rewrite(tour, original);
}

TEST_F(ChangingFiles, AFolderRemovedWhileTheShowRunsLeavesWhatIsStillThere) {
  struct Case {
    const char* what;
    const char* folder;
    uint32_t at;
    std::string state;
    std::string keys;
    uint32_t closeAt;
    std::vector<ScreenText> texts;
  };
  const Case cases[] = {
      {"the pictures' folder: the next picture is missing", "A/SHOWS/PIC", kKeysCardWaits, kTour, "wait:2100,Enter",
       2300,
       {kTitle, kVersion, CentredText(110, "A:\\SHOWS\\TOUR.TXT"), CentredText(130, "A:\\SHOWS\\PIC\\LAND.BMP"),
        CentredText(150, kNotFoundText)}},
      // The open script still plays; the next script chosen cannot be opened.
      {"drive A: the next script is missing", "A", kKeysCardWaits, kTour, "wait:2100,Enter,wait:50,F2", 2300,
       {kTitle, kVersion, CentredText(130, "A:\\SHOWS\\PANORAMA.TXT"), CentredText(150, kNotFoundText)}},
      // Without the list file no script can be chosen; the state file has nowhere to go.
      {"drive D: no list to choose from", "D", 1000, kTour, "wait:1100,F2", 1300,
       {kTitle, kVersion, CentredText(150, kNotFoundText)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShowRunner show(FLIPSHOW_DEMO_DRIVES);
    RunPlan plan;
    plan.keys = c.keys;
    plan.closeAt = c.closeAt;
    const std::string folder = show.tree().Path(c.folder);
    plan.arrange = [&](GuardedBackend& backend) { backend.At(c.at, [&] { fs::remove_all(folder); }); };
    const RunOutcome r = show.Play(plan, c.state);
    EXPECT_TRUE(EndedCleanly(r));
    EXPECT_FALSE(fs::exists(folder)) << "the player never makes folders";
    EXPECT_TRUE(ShowsTexts(r.screen, c.texts));
  }
}

TEST_F(ChangingFiles, TheIconLibraryRemovedDuringTheGalleryEndsTheIndicatorQuietly) {
  // The gallery turns the indicator on: each step draws it, asking for a buffer each time.
  // Its third picture, the 4-bit one, shows from 5 s on.
  const std::vector<uint8_t> g4 = PictureScreen("A:\\SHOWS\\PIC\\G4.BMP");
  uint32_t requestsAtRemoval = 0;
  const RunOutcome r = Play(kGallery, "", 6000, [&](GuardedBackend& backend) {
    backend.At(1000, [&] {
      requestsAtRemoval = HeapGetStats().requests;
      fs::remove_all(Host("I"));
    });
  });
  EXPECT_GT(requestsAtRemoval, 6u) << "icon buffers before the removal";
  EXPECT_EQ(r.heapRequests, requestsAtRemoval) << "no icon buffer without the library";
  EXPECT_TRUE(SameVisibleScreen(r.screen, g4)) << "the picture without the icon in its corner";
}

// A picture made different from TOWER.BMP in every visible pixel row: the same headers and
// palette, each pixel's palette index turned around.
std::string TurnedTower(const std::string& tower) {
  std::string turned = tower;
  for (size_t i = 54 + 4 * 256; i < turned.size(); ++i) turned[i] = static_cast<char>(~turned[i]);
  return turned;
}

TEST_F(ChangingFiles, APictureChangedDuringItsLoad) {
  const std::string tower = Host("A/SHOWS/PIC/TOWER.BMP");
  const std::string towerBytes = Bytes(tower);
  show_.tree().Write("A/SHOWS/PIC/TURNED.BMP", TurnedTower(towerBytes));
  const std::vector<uint8_t> towerScreen = PictureScreen("A:\\SHOWS\\PIC\\TOWER.BMP");
  const std::vector<uint8_t> turnedScreen = PictureScreen("A:\\SHOWS\\PIC\\TURNED.BMP");
  ASSERT_FALSE(SameVisibleScreen(towerScreen, turnedScreen));
  const std::string failedLand[] = {"A:\\SHOWS\\TOUR.TXT", "A:\\SHOWS\\PIC\\LAND.BMP"};

  struct Case {
    const char* what;
    const char* file;  // below the drive root
    std::function<void(const std::string& hostPath)> change;  // at the file's second read
    std::string keys;
    uint32_t closeAt;
    const std::vector<uint8_t>* picture;  // the screen it ends on, or
    std::vector<ScreenText> texts;        // the title screen it ends on
    uint32_t earlierAt = 0;               // and the screen at this time, if given
    const std::vector<uint8_t>* earlier = nullptr;
  };
  const Case cases[] = {
      // The rows after the first buffer are not there: a read failure.
      {"a BMP truncated after its headers were read", "A/SHOWS/PIC/LAND.BMP",
       [](const std::string& p) { fs::resize_file(p, 30000); }, "wait:2100,Enter", 2300, nullptr,
       {kTitle, kVersion, CentredText(110, failedLand[0]), CentredText(130, failedLand[1]),
        CentredText(150, kReadFailedText)}},
      // The tower is stored bottom row first: the rows in view are read last, from the new bytes.
      {"a BMP rewritten after its headers were read", "A/SHOWS/PIC/TOWER.BMP",
       [&](const std::string& p) { Rewrite(p, TurnedTower(towerBytes)); }, "wait:2100,Enter,wait:50,Enter", 2300,
       &turnedScreen, {}},
      // The load goes on in the old file; the panorama's tower, loaded next, is the new one.
      {"a BMP replaced by a new file while it loads", "A/SHOWS/PIC/TOWER.BMP",
       [&](const std::string& p) { ReplaceByRename(p, TurnedTower(towerBytes)); },
       "wait:2100,Enter,wait:50,Enter,wait:50,F2,wait:150,Enter,wait:150,Enter", 2550, &turnedScreen, {}, 2180,
       &towerScreen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rewrite(tower, towerBytes);
    const std::string path = Host(c.file);
    const std::string before = Bytes(path);
    std::vector<uint8_t> earlier;
    const RunOutcome r = Play(kTour, c.keys, c.closeAt, [&](GuardedBackend& backend) {
      FileHookWatch(true);
      FileHookBeforeRead(path, 2, [&] { c.change(path); });
      if (c.earlier != nullptr) {
        backend.At(c.earlierAt, [&] { earlier.assign(screenMemory, screenMemory + kScreenBytes); });
      }
    });
    EXPECT_EQ(FileHookActionsRun(), 1) << "the picture was not read a second time";
    if (c.picture != nullptr) {
      EXPECT_TRUE(SameVisibleScreen(r.screen, *c.picture));
      EXPECT_EQ(r.loadStatus, 0);
    } else {
      EXPECT_TRUE(ShowsTexts(r.screen, c.texts));
    }
    if (c.earlier != nullptr) {
      EXPECT_TRUE(SameVisibleScreen(earlier, *c.earlier)) << "at " << c.earlierAt << " ms";
    }
    Rewrite(path, before);
  }
}

TEST_F(ChangingFiles, AnMgbTruncatedDuringItsLoadReportsWhereItStopped) {
  const std::string pano = Host("A/SHOWS/PIC/PANO.MGB");
  constexpr uint32_t kKept = 50000;
  const RunOutcome r = Play(kPanorama, "", 300, [&](GuardedBackend&) {
    FileHookBeforeRead(pano, 2, [&] { fs::resize_file(pano, kKept); });
  });
  EXPECT_EQ(r.loadStatus, 2);
  EXPECT_GT(r.loadError, 12) << "past the header";
  EXPECT_LE(r.loadError, static_cast<int32_t>(kKept));
  EXPECT_TRUE(ShowsTexts(r.screen, {kTitle, kVersion, CentredText(110, "A:\\SHOWS\\PANORAMA.TXT"),
                                    CentredText(130, "A:\\SHOWS\\PIC\\PANO.MGB"),
                                    CentredText(150, kReadFailedText + ("[" + std::to_string(r.loadError) + "]"))}));
}

TEST_F(ChangingFiles, AWiderPictureCutShortAfterTheTallTowerStillScrolls) {
  // The panorama: its automatic scrolling stopped, the tall tower (900 rows), then the city
  // map (wider: two column groups a row, so the bands hold 504 rows) cut short during its
  // load, which leaves the tower's height and scroll area. Enter starts the automatic
  // scrolling of both axes, and Down takes the view to the tower's last rows meanwhile.
  const std::string city = Host("A/SHOWS/PIC/CITY.BMP");
  const RunOutcome r = Play(kPanorama,
                            "wait:150,Enter,wait:150,Enter,wait:150,Enter,wait:150,Enter,wait:150,Enter,Down*400,wait:200",
                            1400, [&](GuardedBackend&) {
                              FileHookBeforeRead(city, 2, [&] { fs::resize_file(city, 100000); });
                            });
  EXPECT_EQ(FileHookActionsRun(), 1) << "the city map was never loaded";
  EXPECT_EQ(r.loadStatus, 0) << "a step after the failure";
}

TEST_F(ChangingFiles, ABmpRewrittenWithAnotherShapeAfterItsHeadersLoadsWhatItFinds) {
  // The keys card (1 bit a pixel, 640 x 240) becomes the landscape (24 bits, 1280 x 240)
  // after its first read: the rest of its rows are the landscape's bytes, read as 1-bit rows.
  const std::string keys = Host("A/SHOWS/PIC/KEYS.BMP");
  const std::string keysBytes = Bytes(keys);
  const std::string land = Bytes(Host("A/SHOWS/PIC/LAND.BMP"));
  const RunOutcome r = Play(kTour, "", 2300, [&](GuardedBackend&) {
    FileHookBeforeRead(keys, 2, [&] { Rewrite(keys, land); });
  });
  Rewrite(keys, keysBytes);
  ASSERT_EQ(FileHookActionsRun(), 1);
  EXPECT_EQ(r.loadStatus, 0);
  EXPECT_EQ(r.missingName, "");
  // What the player read: the keys card up to the second read, the landscape from there on.
  const size_t offset = static_cast<size_t>(FileHookLastActionOffset());
  ASSERT_GT(offset, 54u + 8u) << "the headers and palette come with the first read";
  ASSERT_LT(offset, keysBytes.size());
  show_.tree().Write("A/SHOWS/PIC/MIXED.BMP", keysBytes.substr(0, offset) + land.substr(offset, keysBytes.size() - offset));
  EXPECT_TRUE(SameVisibleScreen(r.screen, PictureScreen("A:\\SHOWS\\PIC\\MIXED.BMP")));
  EXPECT_FALSE(SameVisibleScreen(r.screen, PictureScreen("A:\\SHOWS\\PIC\\KEYS.BMP")));
}

}  // namespace

#endif  // FLIPSHOW_DEMO_DRIVES
