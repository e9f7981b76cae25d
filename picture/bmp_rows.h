// BMP pixel rows (1, 4, 8 or 24 bits a pixel, bottom row first) converted into gray rows of
// the FrameStore.
#pragma once
#include <cstdint>

#include "platform/dos/stream.h"

// Reads the rows from `stream`, positioned at the first stored row. Keeps at most 4096 pixels
// of a row and the top rows up to the FrameStore's row capacity; sets pictureWidth and, on
// success, pictureHeight. 0 on success, -1 on failure.
int16_t ConvertBmpRows(int16_t width, int16_t height, int16_t bitsPerPixel, DosFile* stream);
