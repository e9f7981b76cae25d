// The paint message: the picture again, or the title screen with the reason none is shown.
#pragma once
#include <cstdint>

void PaintTitleScreen(uint16_t window);

// The texts of the title screen (CP932), for anyone who needs to find them on the screen.
extern const char kTitleText[];
extern const char kOutOfMemoryText[];
extern const char kReadFailedText[];
extern const char kNotFoundText[];
extern const char* const kCreditLines[3];
