#include "app/player_state.h"

PlayerState player;

void HandBackToHost() {
  HostSwapSetting(player.savedHostSetting);
  HostServiceB2(0);
}

void ReclaimFromHost() {
  HostServiceB2(1);
  HostSwapSetting(player.hostSetting);
}
