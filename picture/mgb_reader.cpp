#include "picture/mgb_reader.h"

#include <cstring>

#include "picture/frame_store.h"
#include "picture/kept_picture.h"
#include "picture/picture_loader.h"
#include "platform/byte_order.h"

namespace {

constexpr int kHeaderBytes = 12;
constexpr uint8_t kRepeatFlag = 0x80;


// The Count of a coded row record; false on a short read or a count from 0x8000 up, which
// lies outside the format.
bool ReadCount(DosFile* stream, int16_t* count) {
  uint8_t bytes[2];
  if (DosRead(bytes, 1, 2, stream) != 2) return false;
  *count = static_cast<int16_t>(ReadLe16(bytes));
  return *count >= 0;
}

// Where the runs of a coded row stand: bytes of the record consumed, bytes of the row written.
struct RunState {
  int32_t consumed = 0;
  int32_t x = 0;
};

// Expands runs from `record`, the first `got` of the record's `count` bytes, as reading them
// run by run from the stream would. Returns 1 when the row is done, 0 when reading failed
// with the stream then standing at record offset *failedAt, and -1 when a run reaches past
// the record's count, which only the stream can deliver (the state then stands before it).
int ExpandBufferedRuns(const uint8_t* record, int32_t got, int32_t count, uint8_t* row, int32_t kept,
                       RunState* state, int32_t* failedAt) {
  const bool fileEnded = got < count;
  int32_t consumed = state->consumed;
  int32_t x = state->x;
  int result = 1;
  while (consumed < count && x < kept) {
    if (consumed >= got) {  // the control byte lies past the end of the file
      *failedAt = got;
      result = 0;
      break;
    }
    const uint8_t control = record[consumed];
    if (control >= kRepeatFlag) {
      if (consumed + 1 >= got) {
        if (!fileEnded) { result = -1; break; }
        *failedAt = got;
        result = 0;
        break;
      }
      int32_t n = control - kRepeatFlag;
      if (n > kept - x) n = kept - x;
      std::memset(row + x, record[consumed + 1], static_cast<size_t>(n));
      consumed += 2;
      x += n;
      continue;
    }
    if (control == 0) {
      *failedAt = consumed + 1;
      result = 0;
      break;
    }
    int32_t n = control;
    if (n > kept - x) n = kept - x;
    const int32_t available = got - consumed - 1;
    if (n > available) {
      if (!fileEnded) { result = -1; break; }
      // The short read still delivers what the file holds.
      std::memcpy(row + x, record + consumed + 1, static_cast<size_t>(available));
      *failedAt = got;
      result = 0;
      break;
    }
    std::memcpy(row + x, record + consumed + 1, static_cast<size_t>(n));
    consumed += 1 + n;
    x += n;
  }
  state->consumed = consumed;
  state->x = x;
  return result;
}

// Reads the runs of a coded row from the stream one run at a time, from `state` on, then
// skips what is left of the record.
bool ReadStreamRuns(DosFile* stream, int32_t count, uint8_t* row, int32_t kept, RunState state) {
  int32_t consumed = state.consumed;
  int32_t x = state.x;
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
  return consumed >= count || SkipForward(stream, count - consumed) == 0;
}

// Expands the runs of one coded row (`count` bytes) into `row`, keeping its first `kept`
// bytes; runs beyond them are skipped. The record is read in one piece into the WorkBuffer
// when it fits, otherwise run by run; stored bytes and stream positions come out the same.
bool ReadCodedRow(DosFile* stream, int16_t count, uint8_t* row, int32_t kept) {
  RunState state;
  if (kept > 0 && count <= workBufferSize) {
    const int32_t got = static_cast<int32_t>(DosRead(WorkBuffer, 1, static_cast<size_t>(count), stream));
    int32_t failedAt = 0;
    const int result = ExpandBufferedRuns(WorkBuffer, got, count, row, kept, &state, &failedAt);
    if (result == 0) {
      if (failedAt != got) DosSeek(stream, failedAt - got, kDosSeekCur);
      return false;
    }
    if (result == 1) return SkipForward(stream, count - got) == 0;
    // A run reaches past the record: go back to its start and read on from the stream.
    if (DosSeek(stream, state.consumed - got, kDosSeekCur) != 0) return false;
  }
  return ReadStreamRuns(stream, count, row, kept, state);
}

// One plain row: its first `kept` bytes straight into `row`, the rest skipped.
bool ReadPlainRow(DosFile* stream, uint8_t* row, int32_t kept, int32_t rowBytes) {
  if (kept == 0 || DosRead(row, 1, static_cast<size_t>(kept), stream) != static_cast<size_t>(kept)) return false;
  return SkipForward(stream, rowBytes - kept) == 0;
}

}  // namespace

int16_t ReadMgb(DosFile* stream) {
  uint8_t header[kHeaderBytes];
  if (DosRead(header, 1, kHeaderBytes, stream) != kHeaderBytes) return -1;
  const uint8_t type = header[0];
  const int32_t width = ReadLe16(header + 4);
  const int32_t height = ReadLe16(header + 8);
  if (type > 1 || width == 0 || height == 0) return -1;

  const KeptPicture keep = KeepPicture(width, height);
  pictureWidth = keep.width;
  const int32_t keptBytes = keep.width / 4;  // bytes of a row stored in the FrameStore
  const int32_t rowBytes = (width + 3) / 4;   // bytes of row data in the file

  if (keep.skippedRows > 0) {
    // The bottom rows come first in the file.
    if (type == 0) {
      if (DosSeek(stream, keep.skippedRows * rowBytes, kDosSeekCur) != 0) return -1;
    } else {
      for (int32_t i = 0; i < keep.skippedRows; ++i) {
        int16_t count;
        if (!ReadCount(stream, &count) || SkipForward(stream, count == 0 ? rowBytes : count) != 0) return -1;
      }
    }
  }
  pictureHeight = keep.height;

  RowsBottomUp rows(keep.height, keep.groups);
  for (int16_t r = static_cast<int16_t>(keep.height - 1); r >= 0; --r, rows.Up()) {
    uint8_t* row = rows.Row();
    int16_t count = 0;
    if (type == 1 && !ReadCount(stream, &count)) return -1;
    const bool ok = count == 0 ? ReadPlainRow(stream, row, keptBytes, rowBytes)
                               : ReadCodedRow(stream, count, row, keptBytes);
    if (!ok) return -1;
  }
  return 0;
}
