#include "backends/run_ending.h"

#include "app/player_state.h"
#include "platform/dos/stream.h"
#include "platform/host/messages.h"
#include "platform/host/runtime.h"

PlayerMoment LookAtPlayer() {
  PlayerMoment m;
  const bool script = player.scriptFile != nullptr;
  const bool hostHasControl = player.busy != 0 || player.hostPaused != 0;
  m.timerRuns = player.stepTimer != 0;
  const bool waits = script && player.waitingForKey != 0 && !m.timerRuns;
  m.waitsForEnter = waits && !hostHasControl;
  m.onlyKeysGoOn = !script || waits || hostHasControl;
  m.scriptAt = script ? DosTell(player.scriptFile) : -1;
  const HostInput* key = HostKeyBeingHandled();
  m.choosing = key != nullptr && key->key >= kKeyF1 && key->key <= kKeyF10;
  return m;
}

bool LoopWatch::StartedAgain(const PlayerMoment& now) {
  const bool again = !now.choosing && lastAt_ > 0 && now.scriptAt == 0;
  lastAt_ = now.scriptAt;
  return again;
}
