/*
 * Holds the player's global record and passes the host setting back and forth, with the two calls
 * in mirrored order.
 */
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

void StopAutoScroll() {
  player.autoCountY = player.autoCountX = 0;
  player.autoStepY = player.autoStepX = 0;
  player.autoInterval = 0;
}

void AlertBeep() { HostBeep(1400, 2); }

void FailureBeeps() {
  AlertBeep();
  AlertBeep();
}
