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

// The picture kinds, one row each: how a name and its first bytes are recognised, how the
// player reads the kind (or that only `flipshow convert` does), and where its header keeps the
// size the player takes. LoadPicture runs from this table: it reads a file as the first kind
// it reads whose name ending the path has, and as the fallback kind when there is none, so
// the name decides and the contents never do. The tools read the same rows to tell a
// picture's kind, what the player makes of it and whether it must be converted first.
enum class PictureUse : uint8_t {
  kPlayed,     // the player reads it
  kConverted,  // only the converter reads it; it must become a BMP or an MGB first
};
constexpr int kMaxKindEndings = 4;
struct PictureKind {
  const char* name;                         // "BMP", "MGB", "PNG", ...
  const char* endings[kMaxKindEndings];     // name endings in capitals (".BMP"); unused ones null
  PictureUse use;
  bool fallback;                            // the player reads every name no other kind claims so
  // True when the first `got` bytes of a file look like this kind.
  bool (*startsLike)(const uint8_t* head, size_t got);
  // The player's reader, given the stream at offset 0; LoadPicture's status. Null when
  // the player does not read the kind.
  int32_t (*read)(DosFile* stream);
  // The size the player takes from the header (its first kSizeHeadBytes bytes); false when
  // `got` is too short or the kind keeps no size there.
  bool (*size)(const uint8_t* head, size_t got, int32_t* width, int32_t* height);
};
constexpr size_t kSizeHeadBytes = 54;

extern const PictureKind kPictureKinds[];
extern const int kPictureKindCount;

// The kind the player reads a path as (never null).
const PictureKind* PlayedKindOf(const char* path);
// The first kind of any use whose name ending the path has; null when none has.
const PictureKind* KindByName(const char* path);
// The first kind whose first bytes the head has; null when none.
const PictureKind* KindByBytes(const uint8_t* head, size_t got);

// Seeks a picture stream `bytes` forward (past the end of the file if need be); a skip of 0
// bytes does nothing. 0 on success.
int16_t SkipForward(DosFile* stream, int32_t bytes);
