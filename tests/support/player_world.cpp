#include "tests/support/player_world.h"

#include <gtest/gtest.h>

#include "app/entry.h"
#include "backends/player_probe.h"
#include "platform/dos/drives.h"
#include "platform/dos/heap.h"
#include "platform/dos/stream.h"

void ResetPlayerWorld() {
  ResetPlayerState();
  HostReset();
  HostKeepCallLog(true);
  HostSetCallSink(nullptr, nullptr);
  HostSetIdleSkip(nullptr, nullptr);
  HostSetRepeatSink(nullptr, nullptr);
  HostSetCycleSink(nullptr, nullptr);
  HeapResetControls();
  DosClearDrives();
}

PlayerWorld::PlayerWorld() {
  ResetPlayerWorld();
  tree_.MapAsRoot();
  UseKeys("");
}

PlayerWorld::~PlayerWorld() {
  // The host must let go of the backend here, since the member that owns it is destroyed after
  // this body.
  HostInstallBackend(nullptr);
  ResetPlayerWorld();
}

void PlayerWorld::UseKeys(const std::string& keys, int64_t until, int16_t battery) {
  std::vector<ScriptedEvent> events;
  uint32_t last = 0;
  std::string error;
  if (!ParseKeyScript(keys, &events, &last, &error)) ADD_FAILURE() << error;
  // With the last key at 100, the default close comes at 1100.
  const uint32_t closeAt = until >= 0 ? static_cast<uint32_t>(until) : last + 1000;
  backend_ = std::make_unique<HeadlessBackend>(events, closeAt, battery);
  HostInstallBackend(backend_.get());
  HostReset();
}

int16_t PlayerWorld::Run(const std::string& programPath) {
  std::string path = programPath;
  char* argv[] = {path.data(), nullptr};
  return PlayerMain(1, argv);
}

int PlayerWorld::CountCalls(uint8_t number) const {
  int n = 0;
  for (uint8_t called : HostCalledNumbers()) n += called == number;
  return n;
}
