#include "picture/picture_loader.h"

#include <cstdint>
#include <cstring>

#include "picture/bmp_rows.h"
#include "picture/frame_store.h"
#include "picture/mgb_reader.h"
#include "platform/dos/stream.h"
#include "platform/byte_order.h"

namespace {

constexpr int kFileHeaderBytes = 14;
constexpr int kInfoHeaderBytes = 40;
constexpr uint16_t kBmpSignature = 0x4D42;  // "BM"
constexpr int kPaletteEntryBytes = 4;
constexpr int kMaxPaletteEntries = 256;


char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// True when the path ends in `ending` (given in capitals), ASCII letters compared without
// regard to case.
bool HasNameEnding(const char* path, const char* ending) {
  const size_t length = std::strlen(path);
  const size_t endingLength = std::strlen(ending);
  if (length < endingLength) return false;
  const char* tail = path + length - endingLength;
  for (size_t i = 0; i < endingLength; ++i) {
    if (AsciiUpper(tail[i]) != ending[i]) return false;
  }
  return true;
}

// A failed MGB file reports where its reading stopped.
int32_t LoadMgb(DosFile* stream) {
  if (ReadMgb(stream) == 0) return 0;
  const int32_t position = DosTell(stream);
  return -1 - (position < 0 ? 0 : position);
}

// Reads `entries` palette entries and maps them into the GrayMap; false on a short read.
bool ReadPalette(int16_t entries, DosFile* stream) {
  const int32_t bytes = static_cast<int32_t>(entries) * kPaletteEntryBytes;
  if (bytes < bandRows * kGroupBytes) {
    // All entries in one read, through the start of band 3.
    uint8_t* scratch = bandPtr[3];
    if (DosRead(scratch, 1, static_cast<size_t>(bytes), stream) != static_cast<size_t>(bytes)) return false;
    for (int16_t i = 0; i < entries; ++i) {
      GrayMap[i] = static_cast<uint8_t>(GrayLevel(scratch + i * kPaletteEntryBytes));
    }
    return true;
  }
  for (int16_t i = 0; i < entries; ++i) {
    uint8_t entry[kPaletteEntryBytes];
    if (DosRead(entry, 1, kPaletteEntryBytes, stream) != kPaletteEntryBytes) return false;
    GrayMap[i] = static_cast<uint8_t>(GrayLevel(entry));
  }
  return true;
}

int32_t LoadBmp(DosFile* stream) {
  uint8_t fileHeader[kFileHeaderBytes];
  uint8_t info[kInfoHeaderBytes];
  if (DosRead(fileHeader, 1, kFileHeaderBytes, stream) != kFileHeaderBytes ||
      DosRead(info, 1, kInfoHeaderBytes, stream) != kInfoHeaderBytes) {
    return 1;
  }
  if (ReadLe16(fileHeader) != kBmpSignature) return 1;
  const int16_t width = static_cast<int16_t>(ReadLe16(info + 4));
  const int16_t height = static_cast<int16_t>(ReadLe16(info + 8));
  const uint16_t bitCount = ReadLe16(info + 14);
  const uint32_t colorsUsed = ReadLe32(info + 32);

  int16_t entries;
  switch (bitCount) {
    case 1: entries = 2; break;
    case 4: entries = 16; break;
    case 8: entries = 256; break;
    case 24: entries = 0; break;
    default: return 1;
  }
  if (colorsUsed != 0) {
    entries = static_cast<int16_t>(colorsUsed & 0xFFFF);
    if (entries > kMaxPaletteEntries) entries = kMaxPaletteEntries;
  }
  if (entries < 0) entries = 0;
  // Without a GrayMap (the heap refused it at start-up) no colour can be mapped: the picture
  // cannot be read, as when the bands are missing.
  if (GrayMap == nullptr) return 1;
  if (entries > 0 && !ReadPalette(entries, stream)) return 1;

  directGray = 0;
  std::memset(GrayMap + entries, 0, static_cast<size_t>(kMaxPaletteEntries - entries));
  if (colorsUsed > kMaxPaletteEntries) {
    // Entries beyond the 256th. A skip past the largest file offset cannot be made.
    const int64_t skip = (static_cast<int64_t>(colorsUsed) - kMaxPaletteEntries) * kPaletteEntryBytes;
    if (skip > INT32_MAX || DosSeek(stream, static_cast<int32_t>(skip), kDosSeekCur) != 0) return 1;
  }
  return ConvertBmpRows(width, height, static_cast<int16_t>(bitCount), stream) != 0 ? 1 : 0;
}

// The picture formats, chosen by how the file name ends; the contents play no part. Each
// reader gets the stream at offset 0 and returns LoadPicture's status. The last entry, with
// no name ending, reads every other name.
struct PictureFormat {
  const char* nameEnding;
  int32_t (*read)(DosFile* stream);
};
constexpr PictureFormat kPictureFormats[] = {
    {".MGB", LoadMgb},
    {nullptr, LoadBmp},
};

}  // namespace

int16_t SkipForward(DosFile* stream, int32_t bytes) {
  return bytes > 0 && DosSeek(stream, bytes, kDosSeekCur) != 0 ? -1 : 0;
}

int32_t LoadPicture(const char* path) {
  DosFile* stream = DosOpen(path, "rb");
  if (stream == nullptr) return 2;
  const PictureFormat* format = kPictureFormats;
  while (format->nameEnding != nullptr && !HasNameEnding(path, format->nameEnding)) ++format;
  const int32_t status = format->read(stream);
  DosClose(stream);
  return status;
}
