// How the screen's four gray levels (0 white .. 3 black) look in a picture made of them: the
// window, the recorded GIF and the web page take their colours from here.
#pragma once
#include <cstdint>

#include "media/png_writer.h"

// Plain grays (those of the PNG files), or the tint of a reflective LCD.
enum class Palette { kGray, kLcd };

// 0xRRGGBB of gray level 0..3 in a palette.
constexpr uint32_t PaletteColor(Palette palette, int level) {
  // A reflective LCD: a pale grey-green ground and dark segments with a trace of green.
  constexpr uint32_t kLcd[4] = {0xD6DCC6, 0xA2A994, 0x686F5F, 0x262B22};
  return palette == Palette::kGray ? kLevelGrays[level & 3] * 0x010101u : kLcd[level & 3];
}
