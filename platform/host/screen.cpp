/*
 * Defines the zero-filled, and so all-white, memory the screen shows.
 */
#include "platform/host/screen.h"

uint8_t screenMemory[kScreenBytes] = {};
