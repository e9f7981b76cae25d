// Opening a picture file, telling BMP from MGB by its name, reading a BMP's headers and
// palette into the GrayMap, and the gray level of a colour.
#pragma once
#include <cstdint>

#include "platform/dos/stream.h"
#include "platform/host/screen.h"

// 0: loaded. 1: a BMP outside the accepted subset, or a read or seek failed. 2: the file
// cannot be opened. -1 - p: an MGB file whose reading failed at stream position p.
int32_t LoadPicture(const char* path);

// Gray level (0 white .. 3 black) of a colour given as blue, green, red bytes: the screen's
// rule, GrayOfColour.
inline int16_t GrayLevel(const uint8_t* bgr) { return GrayOfColour(bgr[0], bgr[1], bgr[2]); }

// Seeks a picture stream `bytes` forward (past the end of the file if need be); a skip of 0
// bytes does nothing. 0 on success.
int16_t SkipForward(DosFile* stream, int32_t bytes);
