// The key-down branch of the window procedure: scrolling, script choice, Enter, and handing
// control to the host.
#pragma once
#include <cstdint>

int32_t HandleKeyDown(uint16_t window, uint16_t key, int32_t lng, int16_t fromTimer);
