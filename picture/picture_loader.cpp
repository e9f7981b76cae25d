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

bool StartsWith(const uint8_t* head, size_t got, const char* signature, size_t n) {
  return got >= n && std::memcmp(head, signature, n) == 0;
}

bool BmpStart(const uint8_t* head, size_t got) { return StartsWith(head, got, "BM", 2); }
// An MGB begins with its type byte, 0 plain or 1 coded, and keeps its width at 4 and its
// height at 8.
bool MgbStart(const uint8_t* head, size_t got) {
  return got >= 12 && head[0] <= 1 && (head[1] | head[2] | head[3] | head[6] | head[7] | head[10] | head[11]) == 0 &&
         ReadLe16(head + 4) != 0 && ReadLe16(head + 8) != 0;
}
bool PngStart(const uint8_t* head, size_t got) { return StartsWith(head, got, "\x89PNG\r\n\x1a\n", 8); }
bool JpegStart(const uint8_t* head, size_t got) { return StartsWith(head, got, "\xFF\xD8\xFF", 3); }
bool GifStart(const uint8_t* head, size_t got) {
  return StartsWith(head, got, "GIF87a", 6) || StartsWith(head, got, "GIF89a", 6);
}
bool PnmStart(const uint8_t* head, size_t got) {
  return got >= 3 && head[0] == 'P' && head[1] >= '1' && head[1] <= '7' &&
         (head[2] == ' ' || head[2] == '\t' || head[2] == '\r' || head[2] == '\n' || head[2] == '#');
}
bool WebpStart(const uint8_t* head, size_t got) {
  return StartsWith(head, got, "RIFF", 4) && got >= 12 && std::memcmp(head + 8, "WEBP", 4) == 0;
}
// An ISO media file whose "ftyp" box names one of these brands, as its major brand or among
// the compatible brands the head holds.
bool IsoBrandStart(const uint8_t* head, size_t got, const char* const* brands) {
  if (got < 12 || std::memcmp(head + 4, "ftyp", 4) != 0) return false;
  const uint32_t box = static_cast<uint32_t>(head[0]) << 24 | static_cast<uint32_t>(head[1]) << 16 |
                       static_cast<uint32_t>(head[2]) << 8 | head[3];
  for (size_t at = 8; at + 4 <= got && at + 4 <= box; at += at == 8 ? 8 : 4) {
    for (const char* const* brand = brands; *brand != nullptr; ++brand) {
      if (std::memcmp(head + at, *brand, 4) == 0) return true;
    }
  }
  return false;
}
bool AvifStart(const uint8_t* head, size_t got) {
  static const char* const kBrands[] = {"avif", "avis", nullptr};
  return IsoBrandStart(head, got, kBrands);
}
bool HeifStart(const uint8_t* head, size_t got) {
  static const char* const kBrands[] = {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1", nullptr};
  return IsoBrandStart(head, got, kBrands);
}
bool NoStart(const uint8_t*, size_t) { return false; }

// The width and height fields, their low 16 bits read as signed numbers.
bool BmpSize(const uint8_t* head, size_t got, int32_t* width, int32_t* height) {
  if (got < kFileHeaderBytes + kInfoHeaderBytes) return false;
  *width = static_cast<int16_t>(ReadLe16(head + kFileHeaderBytes + 4));
  *height = static_cast<int16_t>(ReadLe16(head + kFileHeaderBytes + 8));
  return true;
}
bool MgbSize(const uint8_t* head, size_t got, int32_t* width, int32_t* height) {
  if (got < 12) return false;
  *width = ReadLe16(head + 4);
  *height = ReadLe16(head + 8);
  return true;
}
bool PngSize(const uint8_t* head, size_t got, int32_t* width, int32_t* height) {
  if (got < 24) return false;
  const auto be32 = [&](size_t at) {
    return static_cast<int32_t>(static_cast<uint32_t>(head[at]) << 24 | static_cast<uint32_t>(head[at + 1]) << 16 |
                                static_cast<uint32_t>(head[at + 2]) << 8 | head[at + 3]);
  };
  *width = be32(16);
  *height = be32(20);
  return true;
}
bool GifSize(const uint8_t* head, size_t got, int32_t* width, int32_t* height) {
  if (got < 10) return false;
  *width = ReadLe16(head + 6);
  *height = ReadLe16(head + 8);
  return true;
}

}  // namespace

const PictureKind kPictureKinds[] = {
    {"MGB", {".MGB"}, PictureUse::kPlayed, false, MgbStart, LoadMgb, MgbSize},
    {"BMP", {".BMP", ".DIB"}, PictureUse::kPlayed, true, BmpStart, LoadBmp, BmpSize},
    {"PNG", {".PNG"}, PictureUse::kConverted, false, PngStart, nullptr, PngSize},
    {"JPEG", {".JPG", ".JPEG", ".JPE"}, PictureUse::kConverted, false, JpegStart, nullptr, nullptr},
    {"GIF", {".GIF"}, PictureUse::kConverted, false, GifStart, nullptr, GifSize},
    {"PNM", {".PNM", ".PBM", ".PGM", ".PPM"}, PictureUse::kConverted, false, PnmStart, nullptr, nullptr},
    {"TGA", {".TGA"}, PictureUse::kConverted, false, NoStart, nullptr, nullptr},
    {"WebP", {".WEBP"}, PictureUse::kConverted, false, WebpStart, nullptr, nullptr},
    // Before HEIF, whose generic brand an AVIF file may list too.
    {"AVIF", {".AVIF"}, PictureUse::kConverted, false, AvifStart, nullptr, nullptr},
    {"HEIF", {".HEIC", ".HEIF", ".HIF"}, PictureUse::kConverted, false, HeifStart, nullptr, nullptr},
};
const int kPictureKindCount = static_cast<int>(sizeof kPictureKinds / sizeof kPictureKinds[0]);

namespace {

bool HasKindEnding(const PictureKind& kind, const char* path) {
  for (const char* ending : kind.endings) {
    if (ending != nullptr && HasNameEnding(path, ending)) return true;
  }
  return false;
}

}  // namespace

int16_t SkipForward(DosFile* stream, int32_t bytes) {
  return bytes > 0 && DosSeek(stream, bytes, kDosSeekCur) != 0 ? -1 : 0;
}

const PictureKind* PlayedKindOf(const char* path) {
  const PictureKind* fallback = nullptr;
  for (const PictureKind& kind : kPictureKinds) {
    if (kind.read == nullptr) continue;
    if (kind.fallback) {
      if (fallback == nullptr) fallback = &kind;
    } else if (HasKindEnding(kind, path)) {
      return &kind;
    }
  }
  return fallback;
}

const PictureKind* KindByName(const char* path) {
  for (const PictureKind& kind : kPictureKinds) {
    if (HasKindEnding(kind, path)) return &kind;
  }
  return nullptr;
}

const PictureKind* KindByBytes(const uint8_t* head, size_t got) {
  for (const PictureKind& kind : kPictureKinds) {
    if (kind.startsLike(head, got)) return &kind;
  }
  return nullptr;
}

int32_t LoadPicture(const char* path) {
  DosFile* stream = DosOpen(path, "rb");
  if (stream == nullptr) return 2;
  const int32_t status = PlayedKindOf(path)->read(stream);
  DosClose(stream);
  return status;
}
