// A fresh player, host and heap for one test, on a drive tree of its own, with the headless
// backend on a virtual clock.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "backends/headless/headless_backend.h"
#include "platform/host/runtime.h"
#include "tests/support/temp_tree.h"

// Puts the player's record, the frame store, the host, the heap controls and the drive
// table back to their starting state.
void ResetPlayerWorld();

class PlayerWorld {
 public:
  PlayerWorld();
  ~PlayerWorld();

  TempTree& tree() { return tree_; }
  HeadlessBackend& backend() { return *backend_; }
  // A new backend with these keys ("Enter,wait:100,F2"), closing at `until` (default: 1000 ms
  // after the last key). Resets the host too.
  void UseKeys(const std::string& keys, int64_t until = -1, int16_t battery = 4);
  // Runs the player's entry with this program path (CP932) and returns its exit value.
  int16_t Run(const std::string& programPath = "A:\\FLIPSH10.EXE");
  // The numbers of the host services the run called, and how often one was called.
  std::vector<uint8_t> Calls() const { return HostCalledNumbers(); }
  int CountCalls(uint8_t number) const;

 private:
  TempTree tree_;
  std::unique_ptr<HeadlessBackend> backend_;
};
