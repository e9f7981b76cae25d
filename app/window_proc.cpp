#include "app/window_proc.h"

#include "app/player_state.h"
#include "platform/host/services.h"

int32_t WindowProc(uint16_t window, uint16_t message, uint16_t word, int32_t lng, int32_t, int32_t) {
  return HandleMessage(window, message, word, lng, 0);
}

int32_t HandleMessage(uint16_t window, uint16_t message, uint16_t word, int32_t lng, int16_t fromTimer) {
  (void)fromTimer;
  switch (message) {
    case 1:  // create: start the steps circulating
      HostService9C(window, 0x700);
      if (HostPostMessage(window, kStepMessage, 0, 0) == 0) HostBeep(1400, 2);
      return 0;
    case 2:  // destroy
      HostService81(player.hostObject80);
      HostPostQuit();
      return 0;
    case 16:  // close
      HostDestroyWindow(window);
      return 0;
    default:
      return HostDefWindowProc(window, message, word, lng);
  }
}
