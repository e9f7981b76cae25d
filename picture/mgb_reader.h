// The player's own picture format: a 12-byte header (Type, Width, Height, 4 bytes each,
// little-endian) and the rows bottom row first, 2 bits a pixel as the FrameStore packs them,
// stored plain (Type 0) or as run-length coded records (Type 1).
#pragma once
#include <cstdint>

#include "platform/dos/stream.h"

// Reads the picture from `stream`, positioned at offset 0, straight into the FrameStore.
// 0 on success, -1 on failure (the stream is left where reading stopped).
int16_t ReadMgb(DosFile* stream);
