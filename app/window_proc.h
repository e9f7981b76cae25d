// The player's window procedure: messages become script steps, paints, timers and keys.
#pragma once
#include <cstdint>

constexpr uint16_t kStepMessage = 0x401;
constexpr uint16_t kPaintMessage = 15;
constexpr uint16_t kTimerMessage = 275;
constexpr uint16_t kKeyDownMessage = 256;

int32_t WindowProc(uint16_t window, uint16_t message, uint16_t word, int32_t lng, int32_t, int32_t);
// fromTimer is 1 only for the direction keys of automatic scrolling.
int32_t HandleMessage(uint16_t window, uint16_t message, uint16_t word, int32_t lng, int16_t fromTimer);
