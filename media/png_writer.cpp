#include "media/png_writer.h"

#include "media/named_output.h"

#include <png.h>
#include <zlib.h>

#include <dlfcn.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace {


// The grays of the four pixels of every screen byte, leftmost first.
struct ByteGrays {
  uint8_t grays[256][4];
  constexpr ByteGrays() : grays() {
    for (int b = 0; b < 256; ++b) {
      for (int i = 0; i < 4; ++i) grays[b][i] = kLevelGrays[(b >> (2 * i)) & 3];
    }
  }
};
constexpr ByteGrays kByteGrays;

// ---- The PNG library's encoder ----

// The library as the system installs it, by its interface version. It is loaded by the first
// PNG a run writes, so that a run that writes none (most runs) maps neither it nor zlib.
constexpr const char* kLibpng = "libpng16.so.16";

// The functions of libpng that are used, loaded with it.
#define FLIPSHOW_LIBPNG_FUNCTIONS(X)                                                                     \
  X(png_create_write_struct) X(png_create_info_struct) X(png_destroy_write_struct) X(png_set_longjmp_fn) \
  X(png_init_io) X(png_set_write_fn) X(png_get_io_ptr) X(png_set_compression_level)                     \
  X(png_set_compression_strategy) X(png_set_filter) X(png_set_IHDR) X(png_write_info) X(png_write_row)    \
  X(png_write_end)

struct Libpng {
#define FLIPSHOW_DECLARE(name) decltype(&::name) name = nullptr;
  FLIPSHOW_LIBPNG_FUNCTIONS(FLIPSHOW_DECLARE)
#undef FLIPSHOW_DECLARE
};

// libpng, loaded on first use and kept; nullptr when it cannot be loaded. Threads writing
// frames may ask at once: the first does the loading.
const Libpng* LoadLibpng() {
  static const Libpng* const lib = []() -> const Libpng* {
    void* module = dlopen(kLibpng, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) return nullptr;
    static Libpng loaded;
#define FLIPSHOW_LOAD(name)                                                  \
  loaded.name = reinterpret_cast<decltype(loaded.name)>(dlsym(module, #name)); \
  if (loaded.name == nullptr) return nullptr;
    FLIPSHOW_LIBPNG_FUNCTIONS(FLIPSHOW_LOAD)
#undef FLIPSHOW_LOAD
    return &loaded;
  }();
  return lib;
}

void AppendBytes(png_structp png, png_bytep data, size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(LoadLibpng()->png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
void Flush(png_structp) {}

}  // namespace

bool EncodeGrayPng(const uint8_t* grays, int width, int height, int channels, bool fastest, FILE* fp,
                   std::vector<uint8_t>* memory) {
  const Libpng* lib = LoadLibpng();
  if (lib == nullptr) return false;
  png_structp png = lib->png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? lib->png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr || setjmp(*lib->png_set_longjmp_fn(png, longjmp, sizeof(jmp_buf)))) {
    lib->png_destroy_write_struct(&png, &info);
    return false;
  }
  if (fp != nullptr) {
    lib->png_init_io(png, fp);
  } else {
    lib->png_set_write_fn(png, memory, AppendBytes, Flush);
  }
  if (fastest) {
    // zlib's fastest level, matching runs only, rows unfiltered: the screens a show makes are
    // flat fills, pictures of four grays and dither, which this compresses about as well as
    // the defaults in a fifth of their time or less (bench/png_bench.cpp).
    lib->png_set_compression_level(png, 1);
    lib->png_set_compression_strategy(png, Z_RLE);
    lib->png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  }
  lib->png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                    channels == 2 ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                    PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  lib->png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    lib->png_write_row(png, const_cast<png_bytep>(grays + static_cast<size_t>(y) * width * channels));
  }
  lib->png_write_end(png, nullptr);
  lib->png_destroy_write_struct(&png, &info);
  return true;
}


void PackedRowToGrays(const uint8_t* packed, int width, uint8_t* grays) {
  int x = 0;
  for (; x + 4 <= width; x += 4) std::memcpy(grays + x, kByteGrays.grays[packed[x >> 2]], 4);
  for (; x < width; ++x) grays[x] = kLevelGrays[(packed[x >> 2] >> ((x & 3) * 2)) & 3];
}

void ScreenToGrays(const uint8_t* screen, uint8_t* grays) {
  for (int y = 0; y < kScreenHeight; ++y) {
    PackedRowToGrays(screen + y * kScreenStride, kScreenWidth, grays + y * kScreenWidth);
  }
}

bool WriteGrayPng(FILE* fp, const uint8_t* grays, int width, int height, int channels) {
  return EncodeGrayPng(grays, width, height, channels, false, fp, nullptr) && std::ferror(fp) == 0;
}

bool EncodeScreenPng(const uint8_t* screen, PngEncoding encoding, std::vector<uint8_t>* png) {
  png->clear();
  // Frames are written by several threads at once: each has its buffers, made by its first
  // screen (held in the thread's own storage, they would be zeroed at the start of every run).
  thread_local std::vector<uint8_t> grays;
  grays.resize(kScreenWidth * kScreenHeight);
  ScreenToGrays(screen, grays.data());
  return EncodeGrayPng(grays.data(), kScreenWidth, kScreenHeight, 1, encoding == PngEncoding::kLibraryFastest, nullptr,
                       png);
}

bool WriteScreenPng(FILE* fp, const uint8_t* screen) {
  thread_local std::vector<uint8_t> png;
  return EncodeScreenPng(screen, PngEncoding::kLibraryFastest, &png) && std::fwrite(png.data(), 1, png.size(), fp) == png.size();
}

bool WriteScreenPng(const std::string& path, const uint8_t* screen, std::string* why) {
  NamedOutput out;
  std::string reason;
  bool written = out.Open(path, NamedOutputLife::kShort, &reason);
  if (written && !WriteScreenPng(out.file(), screen)) {
    reason = LoadLibpng() == nullptr ? std::string(kLibpng) + " cannot be loaded" : std::strerror(errno);
    written = false;
  }
  written = written && out.Commit(&reason);
  if (!written && why != nullptr) *why = reason;
  return written;
}

std::string Base64(const std::vector<uint8_t>& bytes) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const uint32_t n = static_cast<uint32_t>(bytes[i]) << 16 |
                       (i + 1 < bytes.size() ? static_cast<uint32_t>(bytes[i + 1]) << 8 : 0) |
                       (i + 2 < bytes.size() ? bytes[i + 2] : 0);
    out += kDigits[n >> 18 & 63];
    out += kDigits[n >> 12 & 63];
    out += i + 1 < bytes.size() ? kDigits[n >> 6 & 63] : '=';
    out += i + 2 < bytes.size() ? kDigits[n & 63] : '=';
  }
  return out;
}
