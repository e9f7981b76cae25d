// The machine's power state as the host reports it, for the frontends that ask the machine
// (the window through SDL, the web page through the browser).
#pragma once
#include <cstdint>

// 0..3 on battery for 0-24, 25-49, 50-74 and 75-100 percent; 4 for mains power, charging,
// charged, no battery or an unknown state (percent below 0).
constexpr int16_t BatteryLevelFromPower(bool onBattery, int percent) {
  if (!onBattery || percent < 0) return 4;
  if (percent < 25) return 0;
  if (percent < 50) return 1;
  if (percent < 75) return 2;
  return 3;
}
