// BMP pixel rows (1, 4, 8 or 24 bits a pixel, bottom row first) converted into gray rows of
// the FrameStore.
#pragma once
#include <cstdint>

#include "platform/dos/stream.h"

// Reads the rows from `stream`, positioned at the first stored row. Keeps at most 4096 pixels
// of a row and the top rows up to the FrameStore's row capacity; sets pictureWidth and, on
// success, pictureHeight. 0 on success, -1 on failure.
int16_t ConvertBmpRows(int16_t width, int16_t height, int16_t bitsPerPixel, DosFile* stream);

// The ways of converting rows this processor has: the plain one (path 0), then those with
// AVX2 where the processor has it (with BMI2's bit deposit where that is quick, and with
// AVX-512). Every path stores the same bytes; ConvertBmpRows takes the last one unless told
// otherwise.
int BmpRowPathCount();
const char* BmpRowPathName(int path);
// Makes ConvertBmpRows convert by `path`; -1 goes back to the last one.
void UseBmpRowPath(int path);
// Converts `steps` steps of one row of `bitsPerPixel` (1, 4, 8 or 24) bits a pixel from
// `src` into FrameStore bytes at `dst` by `path`, with the GrayMap as it is.
void ConvertBmpSteps(int path, int16_t bitsPerPixel, const uint8_t* src, uint8_t* dst, int32_t steps);
