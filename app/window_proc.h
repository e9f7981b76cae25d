// The player's window procedure: messages become script steps, paints, timers and keys.
#pragma once
#include <cstdint>

#include "platform/host/messages.h"

// The player's own message: each one runs at most one step of the script.
constexpr uint16_t kStepMessage = 0x401;

// Posts the step message to the player's window.
void PostStep();
// Posts a paint message to the window, so that it is drawn again.
void PostPaint(uint16_t window);
// Kills the step timer if it runs; stepTimer is 0 afterwards.
void StopStepTimer();

int32_t WindowProc(uint16_t window, uint16_t message, uint16_t word, int32_t lng, int32_t, int32_t);
// fromTimer is 1 only for the direction keys of automatic scrolling.
int32_t HandleMessage(uint16_t window, uint16_t message, uint16_t word, int32_t lng, int16_t fromTimer);
