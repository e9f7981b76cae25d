// Opening a picture file, telling BMP from MGB by its name, reading a BMP's headers and
// palette into the GrayMap, and the colour to gray level rule.
#pragma once
#include <cstdint>

#include "platform/dos/stream.h"

// 0: loaded. 1: a BMP outside the accepted subset, or a read or seek failed. 2: the file
// cannot be opened. -1 - p: an MGB file whose reading failed at stream position p.
int32_t LoadPicture(const char* path);

// Gray level (0 white .. 3 black) of a colour given as blue, green, red bytes.
int16_t GrayLevel(const uint8_t* bgr);

// The same rule on the weighted sum 11 * blue + 59 * green + 30 * red: the level of
// t = sum / 100 is 3 below 80, 2 below 160, 1 below 224 and 0 from 224 up.
inline uint8_t GrayOfSum(int32_t sum) {
  return static_cast<uint8_t>((sum < 8000) + (sum < 16000) + (sum < 22400));
}

// Moves a picture stream `bytes` (0 or more) forward, past the end of the file if need be, as
// a seek does; skips that fit in the WorkBuffer are read into it, which a buffered stream
// does without a system call. 0 on success.
int16_t SkipForward(DosFile* stream, int32_t bytes);
