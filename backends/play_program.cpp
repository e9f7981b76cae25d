#include "backends/play_program.h"

#include <vector>

#include "app/entry.h"
#include "backends/player_probe.h"
#include "platform/host/runtime.h"

void BeginPlay(Backend* backend, bool idleSkip) {
  ResetPlayerState();
  HostInstallBackend(backend);
  HostReset();
  HostKeepCallLog(false);
  UseIdleSkip(idleSkip);
}

int16_t PlayProgram(const std::string& program) {
  std::vector<char> programArg(program.begin(), program.end());
  programArg.push_back('\0');
  char* argv[] = {programArg.data(), nullptr};
  return PlayerMain(1, argv);
}

void EndPlay() {
  HostSetIdleSkip(nullptr, nullptr);
  HostInstallBackend(nullptr);
}
