#include "picture/mgb_reader.h"

#include <cstring>

#include "picture/frame_store.h"

namespace {

constexpr int kHeaderBytes = 12;
constexpr uint8_t kRepeatFlag = 0x80;

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// The Count of a coded row record; false on a short read or a count from 0x8000 up, which
// lies outside the format.
bool ReadCount(DosFile* stream, int16_t* count) {
  uint8_t bytes[2];
  if (DosRead(bytes, 1, 2, stream) != 2) return false;
  *count = static_cast<int16_t>(Le16(bytes));
  return *count >= 0;
}

// Expands the runs of one coded row (`count` bytes) into `row`, keeping its first `kept`
// bytes; runs beyond them are skipped.
bool ReadCodedRow(DosFile* stream, int16_t count, uint8_t* row, int32_t kept) {
  int32_t consumed = 0;
  int32_t x = 0;
  while (consumed < count && x < kept) {
    // The control byte is read together with the byte after it: the value of a repeated run,
    // or the first literal byte.
    uint8_t head[2];
    const size_t got = DosRead(head, 1, 2, stream);
    if (got == 0) return false;
    const uint8_t control = head[0];
    if (control >= kRepeatFlag) {
      if (got != 2) return false;
      consumed += 2;
      int32_t n = control - kRepeatFlag;
      if (n > kept - x) n = kept - x;
      std::memset(row + x, head[1], static_cast<size_t>(n));
      x += n;
      continue;
    }
    consumed += 1;
    if (control == 0) {
      // A zero length fails with the stream just past the control byte.
      if (got == 2) DosSeek(stream, -1, kDosSeekCur);
      return false;
    }
    if (got != 2) return false;
    int32_t n = control;
    if (n > kept - x) n = kept - x;
    row[x] = head[1];
    const size_t rest = static_cast<size_t>(n - 1);
    if (rest > 0 && DosRead(row + x + 1, 1, rest, stream) != rest) return false;
    consumed += n;
    x += n;
  }
  if (consumed < count && DosSeek(stream, count - consumed, kDosSeekCur) != 0) return false;
  return true;
}

// One plain row: its first `kept` bytes straight into `row`, the rest skipped.
bool ReadPlainRow(DosFile* stream, uint8_t* row, int32_t kept, int32_t rowBytes) {
  if (kept == 0 || DosRead(row, 1, static_cast<size_t>(kept), stream) != static_cast<size_t>(kept)) return false;
  return rowBytes == kept || DosSeek(stream, rowBytes - kept, kDosSeekCur) == 0;
}

}  // namespace

int16_t ReadMgb(DosFile* stream) {
  uint8_t header[kHeaderBytes];
  if (DosRead(header, 1, kHeaderBytes, stream) != kHeaderBytes) return -1;
  const uint8_t type = header[0];
  const int32_t width = Le16(header + 4);
  int32_t height = Le16(header + 8);
  if (type > 1 || width == 0 || height == 0) return -1;

  int32_t groups = (width - 1) / 1024 + 1;
  if (groups > 4) groups = 4;
  const int32_t kept = width < groups * 1024 ? width : groups * 1024;
  pictureWidth = static_cast<int16_t>(kept);
  const int32_t keptBytes = kept / 4;          // U
  const int32_t rowBytes = (width + 3) / 4;    // bytes of row data in the file
  const int16_t g16 = static_cast<int16_t>(groups);
  const int32_t capacity = RowCapacity(g16);

  if (height > capacity) {
    // The bottom rows come first in the file; only the top `capacity` rows are kept.
    if (type == 0) {
      if (DosSeek(stream, (height - capacity) * rowBytes, kDosSeekCur) != 0) return -1;
    } else {
      for (int32_t i = capacity; i < height; ++i) {
        int16_t count;
        if (!ReadCount(stream, &count)) return -1;
        const int32_t skip = count == 0 ? rowBytes : count;
        if (DosSeek(stream, skip, kDosSeekCur) != 0) return -1;
      }
    }
    height = capacity;
  }
  pictureHeight = static_cast<int16_t>(height);

  for (int16_t r = static_cast<int16_t>(height - 1); r >= 0; --r) {
    uint8_t* row = PictureRow(r, g16);
    int16_t count = 0;
    if (type == 1 && !ReadCount(stream, &count)) return -1;
    const bool ok = count == 0 ? ReadPlainRow(stream, row, keptBytes, rowBytes)
                               : ReadCodedRow(stream, count, row, keptBytes);
    if (!ok) return -1;
  }
  return 0;
}
