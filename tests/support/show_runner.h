// A show played in-process again and again, each time from a fresh player, host and heap,
// with failures or file changes arranged by the test, and what each run left behind.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/guarded_backend.h"
#include "tests/support/player_world.h"

struct RunPlan {
  std::string keys;
  uint32_t closeAt = 1000;
  int16_t battery = 4;
  // Called once the host and heap are fresh and the backend is installed, just before the
  // player starts: set failures (HostFailCall, HeapRefuse...) and timed actions here.
  std::function<void(GuardedBackend&)> arrange;
};

struct RunOutcome {
  bool ended = false;  // false: still running at the time limit (whyNot says when)
  std::string whyNot;
  int16_t exitValue = -1;
  int closes = 0;  // close requests it took to end the run
  // The heap as the player left it, and what of it the frame store holds.
  uint64_t bytesInUse = 0;
  uint32_t blocksInUse = 0;
  uint64_t frameStoreBytes = 0;
  uint32_t heapRequests = 0;
  uint32_t heapRefused = 0;
  uint32_t requestsBeforeWindow = 0;  // heap requests made before HostCreateWindow was called
  int32_t bandRows = 0;
  int16_t workBufferSize = 0;
  int openStreams = 0;
  int16_t hostSetting = 0;
  std::map<uint8_t, int> calls;  // service number -> calls made
  std::vector<uint8_t> screen;   // screen memory at the end
  // The player's record at the end.
  int16_t loadStatus = 0;
  int32_t loadError = 0;
  std::string missingName;
  std::string scriptPath;
  bool scriptOpen = false;
};

class ShowRunner {
 public:
  // Copies the drive folders under `showRoot` (A/, D/, ...) into a tree of its own.
  explicit ShowRunner(const std::string& showRoot);
  TempTree& tree() { return world_.tree(); }

  // Plays the show once. The state file is removed first unless `state` is given, in which
  // case it is written with that content.
  RunOutcome Play(const RunPlan& plan, const std::string& state = "");

 private:
  PlayerWorld world_;
};

// Success when the run ended by its close with this exit value, no stream left open, and
// nothing on the heap but the frame store when `keepsFrameStore` (a start-up that stopped
// after allocating it); otherwise says what was wrong.
::testing::AssertionResult EndedCleanly(const RunOutcome& r, int16_t exitValue = 0, bool keepsFrameStore = false);

// The host path of the demo show's state file below a drive root.
extern const char kStateFileHostPath[];
