#include "frontend/png_writer.h"

#include <png.h>

#include <array>
#include <bit>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kRowBytes = 1 + kScreenWidth;  // a PNG row of the screen: its filter byte, then the pixels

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

void AppendBytes(png_structp png, png_bytep data, size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
void Flush(png_structp) {}

// Rows of 8-bit grays (or gray and alpha pairs) through the PNG library, into `fp` or, when
// it is null, into `memory`; at zlib's fastest level and unfiltered when `fastest` is set.
bool EncodeWithLibrary(const uint8_t* grays, int width, int height, int channels, bool fastest, FILE* fp,
                       std::vector<uint8_t>* memory) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  if (fp != nullptr) {
    png_init_io(png, fp);
  } else {
    png_set_write_fn(png, memory, AppendBytes, Flush);
  }
  if (fastest) {
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  }
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               channels == 2 ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) png_write_row(png, grays + static_cast<size_t>(y) * width * channels);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// ---- Our own encoder: one deflate block of runs and 3-bit pixel codes ----

constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

uint32_t Crc32(const uint8_t* bytes, size_t count) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < count; ++i) c = kCrcTable[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void AppendBe32(std::vector<uint8_t>* out, uint32_t v) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                            static_cast<uint8_t>(v)};
  out->insert(out->end(), bytes, bytes + 4);
}

// A chunk is begun with its type, its data appended after, and ended with its length and CRC.
size_t BeginChunk(std::vector<uint8_t>* out, const char* type) {
  AppendBe32(out, 0);
  out->insert(out->end(), type, type + 4);
  return out->size() - 4;
}
void EndChunk(std::vector<uint8_t>* out, size_t typeAt) {
  const uint32_t length = static_cast<uint32_t>(out->size() - typeAt - 4);
  for (int i = 0; i < 4; ++i) (*out)[typeAt - 4 + i] = static_cast<uint8_t>(length >> (24 - 8 * i));
  AppendBe32(out, Crc32(out->data() + typeAt, out->size() - typeAt));
}

// Bits as deflate writes them, the first bit lowest in each byte, into memory with room.
class BitSink {
 public:
  explicit BitSink(uint8_t* at) : at_(at) {}
  void Put(uint32_t bits, int count) {  // count <= 32
    pending_ |= static_cast<uint64_t>(bits) << used_;
    used_ += count;
    if (used_ >= 32) {
      for (int i = 0; i < 4; ++i) at_[i] = static_cast<uint8_t>(pending_ >> (8 * i));
      at_ += 4;
      pending_ >>= 32;
      used_ -= 32;
    }
  }
  // Writes the last bits; the end of what was written.
  uint8_t* Finish() {
    for (; used_ > 0; used_ -= 8) {
      *at_++ = static_cast<uint8_t>(pending_);
      pending_ >>= 8;
    }
    used_ = 0;
    return at_;
  }

 private:
  uint8_t* at_;
  uint64_t pending_ = 0;
  int used_ = 0;
};

struct Code {
  uint32_t bits;  // first bit lowest
  int length;
};

// The canonical Huffman codes of the given code lengths (0: the symbol is not used).
template <size_t N>
std::array<Code, N> CanonicalCodes(const std::array<uint8_t, N>& lengths) {
  int count[16] = {};
  for (uint8_t l : lengths) count[l] += l != 0;
  uint32_t next[16] = {};
  uint32_t code = 0;
  for (int bits = 1; bits < 16; ++bits) {
    code = (code + static_cast<uint32_t>(count[bits - 1])) << 1;
    next[bits] = code;
  }
  std::array<Code, N> codes{};
  for (size_t s = 0; s < N; ++s) {
    const int length = lengths[s];
    if (length == 0) continue;
    const uint32_t c = next[length]++;
    uint32_t reversed = 0;
    for (int i = 0; i < length; ++i) reversed |= ((c >> i) & 1) << (length - 1 - i);
    codes[s] = {reversed, length};
  }
  return codes;
}

constexpr int kLiteralCodes = 286;  // bytes, the end of the block, lengths 257..285
constexpr int kDistanceCodes = 19;  // up to code 18 (distances 513..768)
constexpr int kEndOfBlock = 256;
constexpr int kLongestMatch = 258;
constexpr int kRowAbove = kRowBytes;  // the distance of a match with the row above
constexpr int kByteBefore = 4;        // the distance of a match with the screen byte before

// The one Huffman table every screen is coded with, and what follows from it.
struct RunsTable {
  std::vector<uint8_t> headerBits;  // the block header, one bit a byte
  Code endOfBlock;
  Code filterByte;           // the literal 0 that opens every row
  Code pixels[256];          // the four pixels of a screen byte as literals
  Code matches[kLongestMatch + 1];  // a match of 3 to 258 bytes: its length code and extra bits
  Code rowAbove, byteBefore;        // the two distances, with their extra bits
  uint32_t sums[256];        // of a screen byte's four grays
  uint32_t weights[256];     // g1 + 2 g2 + 3 g3 of the grays g0..g3 of a screen byte

  RunsTable() {
    // The four grays 3 bits each; length 258 (long runs) 4 bits; the other lengths 6 bits,
    // the longest of them and the end of the block 7. Every code is complete.
    std::array<uint8_t, kLiteralCodes> literal{};
    for (uint8_t g : kLevelGrays) literal[g] = 3;
    for (int s = 257; s <= 283; ++s) literal[s] = 6;
    literal[284] = 7;
    literal[kEndOfBlock] = 7;
    literal[285] = 4;
    std::array<uint8_t, kDistanceCodes> distance{};
    distance[3] = 1;   // distance 4
    distance[18] = 1;  // distances 513 to 768, 641 among them
    const std::array<Code, kLiteralCodes> literalCodes = CanonicalCodes(literal);
    const std::array<Code, kDistanceCodes> distanceCodes = CanonicalCodes(distance);

    // The code lengths are sent with a code of their own, in the order deflate gives.
    std::array<uint8_t, 19> lengthsCode{};
    lengthsCode[0] = 1;
    lengthsCode[6] = 2;
    lengthsCode[1] = lengthsCode[3] = lengthsCode[4] = lengthsCode[7] = 4;
    const std::array<Code, 19> lengthCodes = CanonicalCodes(lengthsCode);
    constexpr int kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    constexpr int kSent = 18;  // up to length 1 in that order
    auto put = [this](uint32_t bits, int count) {
      for (int i = 0; i < count; ++i) headerBits.push_back(static_cast<uint8_t>((bits >> i) & 1));
    };
    put(1, 1);  // the last block
    put(2, 2);  // with Huffman codes of its own
    put(kLiteralCodes - 257, 5);
    put(kDistanceCodes - 1, 5);
    put(kSent - 4, 4);
    for (int i = 0; i < kSent; ++i) put(lengthsCode[kOrder[i]], 3);
    for (uint8_t l : literal) put(lengthCodes[l].bits, lengthCodes[l].length);
    for (uint8_t l : distance) put(lengthCodes[l].bits, lengthCodes[l].length);

    endOfBlock = literalCodes[kEndOfBlock];
    filterByte = literalCodes[0];
    for (int b = 0; b < 256; ++b) {
      pixels[b] = {0, 0};
      sums[b] = weights[b] = 0;
      for (int i = 0; i < 4; ++i) {
        const uint8_t g = kByteGrays.grays[b][i];
        pixels[b].bits |= literalCodes[g].bits << pixels[b].length;
        pixels[b].length += literalCodes[g].length;
        sums[b] += g;
        weights[b] += static_cast<uint32_t>(i) * g;
      }
    }
    constexpr int kBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                               31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    constexpr int kExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    for (int c = 0; c < 29; ++c) {
      const Code& code = literalCodes[257 + c];
      for (int extra = 0; extra < 1 << kExtra[c]; ++extra) {
        const int length = kBase[c] + extra;
        if (c < 28 && length == kLongestMatch) break;  // 258 has a code of its own
        matches[length] = {code.bits | static_cast<uint32_t>(extra) << code.length, code.length + kExtra[c]};
      }
    }
    byteBefore = distanceCodes[3];
    rowAbove = {distanceCodes[18].bits | static_cast<uint32_t>(kRowAbove - 513) << distanceCodes[18].length,
                distanceCodes[18].length + 8};
  }
};

const RunsTable& TheRunsTable() {
  static const RunsTable table;
  return table;
}

// How many of the `count` bytes from `a` on equal those from `b` on, before the first that
// differs.
int SameBytes(const uint8_t* a, const uint8_t* b, int count) {
  int n = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; n + 8 <= count; n += 8) {
      uint64_t x, y;
      std::memcpy(&x, a + n, 8);
      std::memcpy(&y, b + n, 8);
      if (x != y) return n + std::countr_zero(x ^ y) / 8;
    }
  }
  while (n < count && a[n] == b[n]) ++n;
  return n;
}

// How many of the `count` bytes from `a` on equal `value`, before the first that does not.
int RepeatedBytes(const uint8_t* a, uint8_t value, int count) {
  int n = 0;
  if constexpr (std::endian::native == std::endian::little) {
    const uint64_t all = value * 0x0101010101010101u;
    for (; n + 8 <= count; n += 8) {
      uint64_t x;
      std::memcpy(&x, a + n, 8);
      if (x != all) return n + std::countr_zero(x ^ all) / 8;
    }
  }
  while (n < count && a[n] == value) ++n;
  return n;
}

// A match of `length` bytes (3 or more) at `distance`, in pieces of at most 258 bytes, none
// shorter than 3.
void PutMatch(BitSink* sink, const RunsTable& table, int length, const Code& distance) {
  while (length > 0) {
    const int piece = length <= kLongestMatch ? length : length - kLongestMatch < 3 ? length - 3 : kLongestMatch;
    const Code& code = table.matches[piece];
    sink->Put(code.bits | distance.bits << code.length, code.length + distance.length);
    length -= piece;
  }
}

// The zlib stream of the screen's PNG rows, each a filter byte 0 and its 640 grays.
void DeflateScreen(const uint8_t* screen, std::vector<uint8_t>* out) {
  const RunsTable& table = TheRunsTable();
  // Room for the most the rows can take: 12 bits a screen byte, and a few for the rest.
  const size_t start = out->size();
  out->resize(start + 2 + kScreenHeight * (kScreenVisibleBytes * 12 + 64) / 8 + table.headerBits.size() / 8 + 16);
  uint8_t* const begin = out->data() + start;
  begin[0] = 0x78;  // deflate, 32 KiB window
  begin[1] = 0x01;  // no dictionary, fastest; the header's check
  BitSink sink(begin + 2);
  for (size_t i = 0; i < table.headerBits.size(); i += 16) {
    uint32_t bits = 0;
    int count = 0;
    for (; count < 16 && i + count < table.headerBits.size(); ++count) bits |= uint32_t{table.headerBits[i + count]} << count;
    sink.Put(bits, count);
  }
  // Adler-32 of the rows, from the sums of each screen byte's grays: with n bytes in all,
  // a = 1 + the sum of the bytes and b = n + the sum of (n - i) times byte i.
  constexpr uint64_t kTotal = static_cast<uint64_t>(kRowBytes) * kScreenHeight;
  uint64_t a = 1, b = kTotal;
  uint32_t sum = 0, placed = 0, weighted = 0;
  const uint8_t* above = nullptr;
  for (int y = 0; y < kScreenHeight; ++y) {
    const uint8_t* line = screen + y * kScreenStride;
    // The sums of a row: of its grays, of each gray by its place, as the row above when the
    // same.
    if (above == nullptr || SameBytes(line, above, kScreenVisibleBytes) != kScreenVisibleBytes) {
      sum = placed = weighted = 0;
      for (int x = 0; x < kScreenVisibleBytes; ++x) {
        const uint32_t s = table.sums[line[x]];
        sum += s;
        placed += static_cast<uint32_t>(x) * s;
        weighted += table.weights[line[x]];
      }
    }
    a += sum;
    b += (kTotal - static_cast<uint64_t>(y) * kRowBytes - 1) * sum - 4 * uint64_t{placed} - weighted;

    sink.Put(table.filterByte.bits, table.filterByte.length);
    int x = 0;
    while (x < kScreenVisibleBytes) {
      const int left = kScreenVisibleBytes - x;
      const int up = above != nullptr ? SameBytes(line + x, above + x, left) : 0;
      const int back = x > 0 ? RepeatedBytes(line + x, line[x - 1], left) : 0;
      if (back == 0 && up <= 1) {  // one byte as a match with the row above costs more
        sink.Put(table.pixels[line[x]].bits, table.pixels[line[x]].length);
        ++x;
      } else if (up >= back) {
        PutMatch(&sink, table, 4 * up, table.rowAbove);
        x += up;
      } else {
        PutMatch(&sink, table, 4 * back, table.byteBefore);
        x += back;
      }
    }
    above = line;
  }
  sink.Put(table.endOfBlock.bits, table.endOfBlock.length);
  out->resize(static_cast<size_t>(sink.Finish() - out->data()));
  AppendBe32(out, static_cast<uint32_t>((b % 65521) << 16 | (a % 65521)));
}

bool EncodeRuns(const uint8_t* screen, std::vector<uint8_t>* png) {
  static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  png->insert(png->end(), kSignature, kSignature + 8);
  size_t chunk = BeginChunk(png, "IHDR");
  AppendBe32(png, kScreenWidth);
  AppendBe32(png, kScreenHeight);
  const uint8_t format[5] = {8, 0, 0, 0, 0};  // 8-bit gray, deflate, rows filtered by type, not interlaced
  png->insert(png->end(), format, format + 5);
  EndChunk(png, chunk);
  chunk = BeginChunk(png, "IDAT");
  DeflateScreen(screen, png);
  EndChunk(png, chunk);
  EndChunk(png, BeginChunk(png, "IEND"));
  return true;
}

}  // namespace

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
  return EncodeWithLibrary(grays, width, height, channels, false, fp, nullptr) && std::ferror(fp) == 0;
}

bool EncodeScreenPng(const uint8_t* screen, PngEncoding encoding, std::vector<uint8_t>* png) {
  png->clear();
  if (encoding == PngEncoding::kRuns) return EncodeRuns(screen, png);
  static uint8_t grays[kScreenWidth * kScreenHeight];
  ScreenToGrays(screen, grays);
  return EncodeWithLibrary(grays, kScreenWidth, kScreenHeight, 1, encoding == PngEncoding::kLibraryFastest, nullptr,
                           png);
}

bool WriteScreenPng(FILE* fp, const uint8_t* screen) {
  static std::vector<uint8_t> png;
  return EncodeScreenPng(screen, PngEncoding::kRuns, &png) && std::fwrite(png.data(), 1, png.size(), fp) == png.size();
}

bool WriteScreenPng(const std::string& path, const uint8_t* screen) {
  FILE* fp = std::fopen(path.c_str(), "wb");
  if (fp == nullptr) return false;
  const bool written = WriteScreenPng(fp, screen);
  return std::fclose(fp) == 0 && written;
}
