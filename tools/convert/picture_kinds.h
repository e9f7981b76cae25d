// The kinds of picture file the converter reads, one row each: the name, the endings a file of
// the kind is given, the test of its first bytes, and the decoder that reads it. The converter
// picks its decoder here, and everything else that asks whether a file is a picture the
// converter takes (the slideshow, check) asks here too. Header only and free of any decoder's
// library, so that a program that never converts can include it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

enum class PictureDecoder { kPng, kJpeg, kGif, kBmp, kPnm, kTga, kMgb, kWebp, kHeif };

// The first bytes of a file that the tests below look at (fewer when the file is shorter).
constexpr size_t kPictureHeadBytes = 32;

struct PictureKind {
  const char* name;         // as messages name it: "PNG", "HEIF"
  const char* endings[6];   // lower case with the dot; unused entries are nullptr
  // True when a file beginning with these bytes is of the kind; nullptr for a kind told by its
  // name alone (MGB and TGA have no signature).
  bool (*signature)(const uint8_t* head, size_t size);
  PictureDecoder decoder;
};

namespace picture_kinds {

inline bool Begins(const uint8_t* head, size_t size, const char* bytes, size_t n, size_t at = 0) {
  return size >= at + n && std::memcmp(head + at, bytes, n) == 0;
}

inline bool Png(const uint8_t* h, size_t n) { return Begins(h, n, "\x89PNG\r\n\x1a\n", 8); }
inline bool Jpeg(const uint8_t* h, size_t n) { return Begins(h, n, "\xFF\xD8\xFF", 3); }
inline bool Gif(const uint8_t* h, size_t n) { return Begins(h, n, "GIF87a", 6) || Begins(h, n, "GIF89a", 6); }
inline bool Bmp(const uint8_t* h, size_t n) { return Begins(h, n, "BM", 2); }
inline bool Pnm(const uint8_t* h, size_t n) {
  return n >= 3 && h[0] == 'P' && h[1] >= '1' && h[1] <= '7' &&
         (h[2] == ' ' || h[2] == '\t' || h[2] == '\r' || h[2] == '\n' || h[2] == '#');
}
inline bool Webp(const uint8_t* h, size_t n) { return Begins(h, n, "RIFF", 4) && Begins(h, n, "WEBP", 4, 8); }

// An ISO media file's "ftyp" box whose major brand, or one of the compatible brands that the
// first bytes hold, is one of the still-picture brands of HEIF and AVIF.
inline bool IsoBrand(const uint8_t* h, size_t n, const char* const* brands) {
  if (!Begins(h, n, "ftyp", 4, 4)) return false;
  const size_t box = static_cast<size_t>(h[0]) << 24 | static_cast<size_t>(h[1]) << 16 |
                     static_cast<size_t>(h[2]) << 8 | h[3];
  for (size_t at = 8; at + 4 <= n && at + 4 <= box; at += at == 8 ? 8 : 4) {
    for (const char* const* b = brands; *b != nullptr; ++b) {
      if (std::memcmp(h + at, *b, 4) == 0) return true;
    }
  }
  return false;
}
inline constexpr const char* kAvifBrands[] = {"avif", "avis", nullptr};
inline constexpr const char* kHeifBrands[] = {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1", nullptr};
inline bool Avif(const uint8_t* h, size_t n) { return IsoBrand(h, n, kAvifBrands); }
inline bool Heif(const uint8_t* h, size_t n) { return IsoBrand(h, n, kHeifBrands); }

inline bool EndsWith(const std::string& name, const char* ending) {
  const size_t n = std::strlen(ending);
  if (name.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = name[name.size() - n + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != ending[i]) return false;
  }
  return true;
}

}  // namespace picture_kinds

// MGB comes first: the player tells it by the name alone, whatever its bytes. AVIF comes
// before HEIF, whose generic brand an AVIF file may list too.
inline constexpr PictureKind kPictureKinds[] = {
    {"MGB", {".mgb"}, nullptr, PictureDecoder::kMgb},
    {"PNG", {".png"}, picture_kinds::Png, PictureDecoder::kPng},
    {"JPEG", {".jpg", ".jpeg", ".jpe", ".jfif"}, picture_kinds::Jpeg, PictureDecoder::kJpeg},
    {"GIF", {".gif"}, picture_kinds::Gif, PictureDecoder::kGif},
    {"BMP", {".bmp", ".dib"}, picture_kinds::Bmp, PictureDecoder::kBmp},
    {"PNM", {".pnm", ".pbm", ".pgm", ".ppm", ".pam"}, picture_kinds::Pnm, PictureDecoder::kPnm},
    {"WebP", {".webp"}, picture_kinds::Webp, PictureDecoder::kWebp},
    {"AVIF", {".avif"}, picture_kinds::Avif, PictureDecoder::kHeif},
    {"HEIF", {".heic", ".heif", ".hif"}, picture_kinds::Heif, PictureDecoder::kHeif},
    {"TGA", {".tga"}, nullptr, PictureDecoder::kTga},
};

// True when the name has one of the kind's endings (in any case).
inline bool PictureKindNamed(const PictureKind& kind, const std::string& name) {
  for (const char* ending : kind.endings) {
    if (ending != nullptr && picture_kinds::EndsWith(name, ending)) return true;
  }
  return false;
}

// The kind of a file by its name and first bytes, as the converter reads it: a kind told by
// name alone where the name says so, otherwise the first kind whose signature the bytes have;
// nullptr for none.
inline const PictureKind* PictureKindOf(const std::string& name, const uint8_t* head, size_t size) {
  for (const PictureKind& kind : kPictureKinds) {
    if (kind.signature == nullptr && kind.decoder == PictureDecoder::kMgb && PictureKindNamed(kind, name)) return &kind;
  }
  for (const PictureKind& kind : kPictureKinds) {
    if (kind.signature != nullptr && kind.signature(head, size)) return &kind;
  }
  for (const PictureKind& kind : kPictureKinds) {
    if (kind.signature == nullptr && PictureKindNamed(kind, name)) return &kind;
  }
  return nullptr;
}

// The names of the kinds, for messages: "PNG, JPEG, ..., TGA".
inline std::string PictureKindNames() {
  std::string names;
  for (const PictureKind& kind : kPictureKinds) names += (names.empty() ? "" : ", ") + std::string(kind.name);
  return names;
}
