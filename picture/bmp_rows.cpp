#include "picture/bmp_rows.h"

#include <cstdint>
#include <cstring>

#include "picture/frame_store.h"
#include "picture/kept_picture.h"
#include "picture/picture_loader.h"

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace {

// FrameStore bytes for the four 1-bit pixels of a nibble (bit 3 leftmost): black for a 0 bit,
// white for a 1 bit.
constexpr uint8_t kOneBitNibble[16] = {0xff, 0x3f, 0xcf, 0x0f, 0xf3, 0x33, 0xc3, 0x03,
                                       0xfc, 0x3c, 0xcc, 0x0c, 0xf0, 0x30, 0xc0, 0x00};

constexpr int kLongestStep = 12;

// Lookup tables of one conversion, built from the GrayMap when the conversion starts.
struct RowTables {
  uint8_t pairGray[256];   // 4 bits: both pixels of a source byte, in the low four bits
  uint8_t oneBit[256][2];  // 1 bit: the two FrameStore bytes of a source byte
  uint8_t nibble[16];      // 1 bit: the FrameStore byte of a nibble, black and white as they fall
  // 8 bits, by bit planes: bit h of planes[p][t][l] is bit p of the gray level of palette
  // index 128t + 16h + l.
  uint8_t planes[2][2][16];
};

void BuildTables(int16_t bitsPerPixel, RowTables* tables) {
  if (bitsPerPixel == 4) {
    for (int b = 0; b < 256; ++b) {
      tables->pairGray[b] = static_cast<uint8_t>(GrayMap[b >> 4] | (GrayMap[b & 15] << 2));
    }
  } else if (bitsPerPixel == 1) {
    const uint8_t flip = GrayMap[0] == 0 ? 0xFF : 0x00;  // palette entry 0 white: 0 bits white
    for (int n = 0; n < 16; ++n) tables->nibble[n] = static_cast<uint8_t>(kOneBitNibble[n] ^ flip);
    for (int b = 0; b < 256; ++b) {
      tables->oneBit[b][0] = tables->nibble[b >> 4];
      tables->oneBit[b][1] = tables->nibble[b & 15];
    }
  } else if (bitsPerPixel == 8) {
    std::memset(tables->planes, 0, sizeof tables->planes);
    for (int i = 0; i < 256; ++i) {
      for (int p = 0; p < 2; ++p) {
        tables->planes[p][i >> 7][i & 15] |= static_cast<uint8_t>(((GrayMap[i] >> p) & 1) << ((i >> 4) & 7));
      }
    }
  }
}

// The conversion written out step by step, one function a depth: every way of converting rows
// stores what these store.
void Convert1Plainly(const RowTables& tables, const uint8_t* src, uint8_t* dst, int32_t steps) {
  for (int32_t i = 0; i < steps; ++i) std::memcpy(dst + 2 * i, tables.oneBit[src[i]], 2);
}
void Convert4Plainly(const RowTables& tables, const uint8_t* src, uint8_t* dst, int32_t steps) {
  for (int32_t i = 0; i < steps; ++i) {
    dst[i] = static_cast<uint8_t>(tables.pairGray[src[2 * i]] | (tables.pairGray[src[2 * i + 1]] << 4));
  }
}
void Convert8Plainly(const RowTables&, const uint8_t* src, uint8_t* dst, int32_t steps) {
  const uint8_t* map = GrayMap;
  for (int32_t i = 0; i < steps; ++i) {
    const uint8_t* p = src + 4 * i;
    dst[i] = static_cast<uint8_t>(map[p[0]] | (map[p[1]] << 2) | (map[p[2]] << 4) | (map[p[3]] << 6));
  }
}
void Convert24Plainly(const RowTables&, const uint8_t* src, uint8_t* dst, int32_t steps) {
  for (int32_t i = 0; i < steps; ++i) {
    const uint8_t* p = src + 12 * i;
    dst[i] = static_cast<uint8_t>(GrayLevel(p) | (GrayLevel(p + 3) << 2) | (GrayLevel(p + 6) << 4) | (GrayLevel(p + 9) << 6));
  }
}

// Converts `steps` steps of a row from `src` into FrameStore bytes at `dst`.
using RowConverter = void (*)(const RowTables& tables, const uint8_t* src, uint8_t* dst, int32_t steps);

// A way of converting rows: its converter for 1, 4, 8 and 24 bits a pixel.
struct RowPath {
  const char* name;
  RowConverter depth1, depth4, depth8, depth24;
  RowConverter For(int16_t bitsPerPixel) const {
    return bitsPerPixel == 1 ? depth1 : bitsPerPixel == 4 ? depth4 : bitsPerPixel == 8 ? depth8 : depth24;
  }
};

constexpr RowPath kPlainPath = {"plain", Convert1Plainly, Convert4Plainly, Convert8Plainly, Convert24Plainly};

#if defined(__x86_64__)

// The same conversions 32 pixels (256 at 1 bit) at a time with AVX2; the steps left over go
// the plain way. Sources are read only within their steps.
#define FLIPSHOW_AVX2 __attribute__((target("avx2")))

// Eight pixels of 24 bits, each spread to a 32-bit lane as blue, green, red and a byte
// weighted 0, by `pattern`, from 32 bytes whose halves hold four pixels each; then their
// weighted sums 11 * blue + 59 * green + 30 * red, as 32-bit lanes.
FLIPSHOW_AVX2 inline __m256i ColourSums(__m256i bytes, __m256i pattern) {
  const __m256i weighted = _mm256_maddubs_epi16(_mm256_shuffle_epi8(bytes, pattern), _mm256_set1_epi32(0x001E3B0B));
  return _mm256_madd_epi16(weighted, _mm256_set1_epi16(1));
}

// The four FrameStore bytes of 16 pixels from their sums: pixels 0 to 7 in `first`, 8 to 15
// in `second`. A pixel's level is the number of the gray rule's thresholds its sum lies
// below: level bit 1 is set below the middle one, bit 0 below an odd number of them. Here
// they are found from the thresholds a sum reaches, bit 0 in the low byte of the pixel's
// 16-bit lane and bit 1 in the high one, inverted, so that the lanes' sign bits are the
// stored bits inverted, in order but for the two middle bytes, which the packing leaves
// swapped.
FLIPSHOW_AVX2 inline uint32_t SixteenPixels(__m256i first, __m256i second) {
  const __m256i sums = _mm256_packs_epi32(first, second);  // pixels 0-3, 8-11 | 4-7, 12-15
  const __m256i reaches1 = _mm256_cmpgt_epi16(sums, _mm256_set1_epi16(8000 - 1));
  const __m256i reaches2 = _mm256_cmpgt_epi16(sums, _mm256_set1_epi16(16000 - 1));
  const __m256i reaches3 = _mm256_cmpgt_epi16(sums, _mm256_set1_epi16(22400 - 1));
  const __m256i bits =
      _mm256_xor_si256(reaches2, _mm256_and_si256(_mm256_xor_si256(reaches1, reaches3), _mm256_set1_epi16(0x00FF)));
  const uint32_t m = ~static_cast<uint32_t>(_mm256_movemask_epi8(bits));
  const uint32_t swap = ((m >> 8) ^ (m >> 16)) & 0xFF;
  return m ^ (swap << 8) ^ (swap << 16);
}

FLIPSHOW_AVX2 inline __m256i Load32(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
FLIPSHOW_AVX2 inline __m256i LoadHalves(const uint8_t* low, const uint8_t* high) {
  return _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(high), reinterpret_cast<const __m128i*>(low));
}

FLIPSHOW_AVX2 void Convert24Avx2(const RowTables& tables, const uint8_t* src, uint8_t* dst, int32_t steps) {
  // Four steps at a time, 16 pixels in 48 bytes, eight pixels a load. A load of 32 bytes
  // from 4 bytes before eight pixels holds their first four at byte 4 of its low half and
  // the other four at byte 0 of its high half. The first eight of the row, which have no
  // bytes before them, are loaded a half at a time from their start, and the last eight,
  // which may have none after them, a half at a time from 4 bytes before each four.
  const __m256i atFourThenZero = _mm256_setr_epi8(4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1, 0, 1, 2, -1,
                                                  3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m256i atZero = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1, 2, -1, 3, 4, 5,
                                          -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m256i atFour = _mm256_setr_epi8(4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1, 4, 5, 6, -1, 7, 8,
                                          9, -1, 10, 11, 12, -1, 13, 14, 15, -1);
  const int32_t units = steps / 4;
  if (units > 0) {
    __m256i first = ColourSums(LoadHalves(src, src + 12), atZero);
    for (int32_t u = 0;; ++u) {
      const uint8_t* p = src + 48 * u;
      const bool last = u + 1 == units;
      const __m256i second = last && steps % 4 == 0 ? ColourSums(LoadHalves(p + 20, p + 32), atFour)
                                                    : ColourSums(Load32(p + 20), atFourThenZero);
      const uint32_t bytes = SixteenPixels(first, second);
      std::memcpy(dst + 4 * u, &bytes, 4);
      if (last) break;
      first = ColourSums(Load32(p + 44), atFourThenZero);
    }
  }
  if (steps % 4 != 0) Convert24Plainly(tables, src + 48 * units, dst + 4 * units, steps % 4);
}

// All ones where bit p of the gray level of each of 32 8-bit indexes, one a byte, is set, by
// the bit planes of the tables. A byte shuffle looks an index up by its low four bits, and
// gives 0 where its top bit is set: the index picks the byte of planes[p][0] or, with its
// top bit flipped, of planes[p][1], and bits 4 to 6 the bit in it.
FLIPSHOW_AVX2 inline void LevelBits(const __m256i planes[2][2], __m256i index, __m256i set[2]) {
  const __m256i bits = _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 4, 8, 16, 32, 64,
                                        -128, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m256i flipped = _mm256_xor_si256(index, _mm256_set1_epi8(-128));
  const __m256i bit = _mm256_shuffle_epi8(bits, _mm256_and_si256(_mm256_srli_epi16(index, 4), _mm256_set1_epi8(7)));
  for (int p = 0; p < 2; ++p) {
    const __m256i byte =
        _mm256_or_si256(_mm256_shuffle_epi8(planes[p][0], index), _mm256_shuffle_epi8(planes[p][1], flipped));
    set[p] = _mm256_cmpeq_epi8(_mm256_and_si256(byte, bit), bit);
  }
}

// The eight FrameStore bytes of 32 pixels: the two planes' bits interleaved a byte at a time
// are the stored bits in the masks' sign bits. With the indexes' quarters ordered 0, 2, 1, 3,
// pixels 0 to 15 are in the low bytes' and 16 to 31 in the high bytes'.
struct InterleavedBytes {
  FLIPSHOW_AVX2 uint64_t operator()(const __m256i planes[2][2], __m256i pixels) const {
    __m256i set[2];
    LevelBits(planes, _mm256_permute4x64_epi64(pixels, 0xD8), set);
    const uint32_t low = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_unpacklo_epi8(set[0], set[1])));
    const uint32_t high = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_unpackhi_epi8(set[0], set[1])));
    return low | static_cast<uint64_t>(high) << 32;
  }
};

// The same with the masks' bits deposited in the even and odd bits of the eight bytes by
// BMI2's PDEP, for processors that deposit bits quickly: fewer byte shuffles, which limit the
// speed. (The instruction is written out, so that the code around it stays AVX2's.)
inline uint64_t Deposit(uint64_t bits, uint64_t mask) {
  uint64_t out;
  __asm__("pdep %2, %1, %0" : "=r"(out) : "r"(bits), "rm"(mask));
  return out;
}
struct DepositedBytes {
  FLIPSHOW_AVX2 uint64_t operator()(const __m256i planes[2][2], __m256i pixels) const {
    __m256i set[2];
    LevelBits(planes, pixels, set);
    return Deposit(static_cast<uint32_t>(_mm256_movemask_epi8(set[0])), 0x5555555555555555ull) |
           Deposit(static_cast<uint32_t>(_mm256_movemask_epi8(set[1])), 0xAAAAAAAAAAAAAAAAull);
  }
};

template <class Bytes>
FLIPSHOW_AVX2 void Convert8Avx2(const RowTables& tables, const uint8_t* src, uint8_t* dst, int32_t steps) {
  __m256i planes[2][2];
  for (int p = 0; p < 2; ++p) {
    for (int t = 0; t < 2; ++t) {
      planes[p][t] = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(tables.planes[p][t])));
    }
  }
  int32_t i = 0;
  for (; i + 8 <= steps; i += 8) {
    const uint64_t bytes = Bytes()(planes, Load32(src + 4 * i));
    std::memcpy(dst + i, &bytes, 8);
  }
  if (i < steps) Convert8Plainly(tables, src + 4 * i, dst + i, steps - i);
}

FLIPSHOW_AVX2 void Convert1Avx2(const RowTables& tables, const uint8_t* src, uint8_t* dst, int32_t steps) {
  const __m256i nibble = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(tables.nibble)));
  const __m256i lowNibble = _mm256_set1_epi8(0x0F);
  int32_t i = 0;
  for (; i + 32 <= steps; i += 32) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    const __m256i high = _mm256_shuffle_epi8(nibble, _mm256_and_si256(_mm256_srli_epi16(bytes, 4), lowNibble));
    const __m256i low = _mm256_shuffle_epi8(nibble, _mm256_and_si256(bytes, lowNibble));
    const __m256i first = _mm256_unpacklo_epi8(high, low);  // source bytes 0-7 and 16-23
    const __m256i second = _mm256_unpackhi_epi8(high, low);  // 8-15 and 24-31
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 2 * i), _mm256_permute2x128_si256(first, second, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 2 * i + 32), _mm256_permute2x128_si256(first, second, 0x31));
  }
  if (i < steps) Convert1Plainly(tables, src + i, dst + 2 * i, steps - i);
}

// 8-bit indexes 64 at a time, each the GrayMap entry it selects from the 256 bytes held in
// four registers; the rest as with AVX2.
#define FLIPSHOW_AVX512 __attribute__((target("avx2,avx512f,avx512bw,avx512vbmi")))

FLIPSHOW_AVX512 void Convert8Avx512(const RowTables& tables, const uint8_t* src, uint8_t* dst, int32_t steps) {
  const __m512i map0 = _mm512_loadu_si512(GrayMap);
  const __m512i map1 = _mm512_loadu_si512(GrayMap + 64);
  const __m512i map2 = _mm512_loadu_si512(GrayMap + 128);
  const __m512i map3 = _mm512_loadu_si512(GrayMap + 192);
  int32_t i = 0;
  for (; i + 16 <= steps; i += 16) {
    const __m512i index = _mm512_loadu_si512(src + 4 * i);
    const __m512i low = _mm512_permutex2var_epi8(map0, index, map1);   // entries 0 to 127
    const __m512i high = _mm512_permutex2var_epi8(map2, index, map3);  // entries 128 to 255
    const __m512i levels = _mm512_mask_blend_epi8(_mm512_movepi8_mask(index), low, high);
    const __m512i pairs = _mm512_maddubs_epi16(levels, _mm512_set1_epi16(0x0401));
    const __m512i bytes = _mm512_madd_epi16(pairs, _mm512_set1_epi32(0x00100001));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm512_maskz_cvtepi32_epi8(0xFFFF, bytes));
  }
  if (i < steps) Convert8Avx2<InterleavedBytes>(tables, src + 4 * i, dst + i, steps - i);
}

// What the processor and the system offer, asked of the processor itself when rows are first
// converted (and not by a start-up routine that asks at every start): AVX2, and the AVX-512
// parts the 8-bit path uses, each only where the system saves the registers they need.
struct VectorSupport {
  bool avx2 = false;
  bool quickDeposit = false;  // BMI2's bit deposit in a cycle or so: Intel's, and AMD's from family 19h
  bool avx512 = false;
};

VectorSupport AskProcessor() {
  // Each question costs the time of a trap to the hypervisor on a virtual machine: three, and
  // the register states the system saves.
  VectorSupport support;
  unsigned highest = 0, b = 0, c = 0, d = 0;
  __cpuid(0, highest, b, c, d);
  if (highest < 7) return support;
  const bool intel = b == 0x756E6547 && d == 0x49656E69 && c == 0x6C65746E;  // "GenuineIntel"
  const bool amd = b == 0x68747541 && d == 0x69746E65 && c == 0x444D4163;    // "AuthenticAMD"
  unsigned a = 0;
  __cpuid(1, a, b, c, d);
  const unsigned family = ((a >> 8) & 0xF) == 0xF ? 0xF + ((a >> 20) & 0xFF) : (a >> 8) & 0xF;
  constexpr unsigned kOsXsave = 1u << 27, kAvx = 1u << 28;
  if ((c & (kOsXsave | kAvx)) != (kOsXsave | kAvx)) return support;
  unsigned low = 0, high = 0;
  __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));  // which register states the system saves
  constexpr unsigned kYmmState = 0x06, kZmmState = 0xE6;
  if ((low & kYmmState) != kYmmState) return support;
  __cpuid_count(7, 0, a, b, c, d);
  support.avx2 = (b & (1u << 5)) != 0;
  support.quickDeposit = support.avx2 && (b & (1u << 8)) != 0 && (intel || (amd && family >= 0x19));
  constexpr unsigned kAvx512F = 1u << 16, kAvx512Bw = 1u << 30, kAvx512Vbmi = 1u << 1;
  support.avx512 = support.avx2 && (low & kZmmState) == kZmmState && (b & (kAvx512F | kAvx512Bw)) == (kAvx512F | kAvx512Bw) &&
                   (c & kAvx512Vbmi) != 0;
  return support;
}

#endif  // __x86_64__

// The ways of converting rows this processor has, the plain one first.
int pathCount = 0;
RowPath paths[4];
int chosenPath = -1;

void FindPaths() {
  if (pathCount > 0) return;
  paths[pathCount++] = kPlainPath;
#if defined(__x86_64__)
  const VectorSupport support = AskProcessor();
  if (support.avx2) {
    paths[pathCount++] = {"avx2", Convert1Avx2, Convert4Plainly, Convert8Avx2<InterleavedBytes>, Convert24Avx2};
    if (support.quickDeposit) {
      paths[pathCount++] = {"avx2-deposit", Convert1Avx2, Convert4Plainly, Convert8Avx2<DepositedBytes>, Convert24Avx2};
    }
    if (support.avx512) paths[pathCount++] = {"avx512", Convert1Avx2, Convert4Plainly, Convert8Avx512, Convert24Avx2};
  }
#endif
  if (chosenPath < 0) chosenPath = pathCount - 1;
}

}  // namespace

int BmpRowPathCount() {
  FindPaths();
  return pathCount;
}

const char* BmpRowPathName(int path) {
  FindPaths();
  return path >= 0 && path < pathCount ? paths[path].name : "";
}

void UseBmpRowPath(int path) {
  FindPaths();
  chosenPath = path >= 0 && path < pathCount ? path : pathCount - 1;
}

void ConvertBmpSteps(int path, int16_t bitsPerPixel, const uint8_t* src, uint8_t* dst, int32_t steps) {
  FindPaths();
  RowTables tables;
  BuildTables(bitsPerPixel, &tables);
  paths[path >= 0 && path < pathCount ? path : 0].For(bitsPerPixel)(tables, src, dst, steps);
}

int16_t ConvertBmpRows(int16_t width, int16_t height, int16_t bitsPerPixel, DosFile* stream) {
  if (height <= 0 || width <= 0) return -1;
  const KeptPicture keep = KeepPicture(width, height);
  pictureWidth = keep.width;

  int16_t stepBytes;     // source bytes of one step
  int32_t convertBytes;  // source bytes converted in each row: the whole steps of its kept pixels
  int16_t outPerStep = 1;  // FrameStore bytes one step writes
  switch (bitsPerPixel) {
    case 1: stepBytes = 1; convertBytes = keep.width / 8; outPerStep = 2; break;
    case 4: stepBytes = 2; convertBytes = 2 * (keep.width / 4); break;
    case 8: stepBytes = 4; convertBytes = 4 * (keep.width / 4); break;
    case 24: stepBytes = 12; convertBytes = 12 * (keep.width / 4); break;
    default: return -1;
  }
  // A stored row's bytes: its pixels, filled up to a multiple of 4 bytes.
  const int32_t rowBytes = ((static_cast<int32_t>(width) * bitsPerPixel + 31) / 32) * 4;
  if (workBufferSize < stepBytes) return -1;
  const bool wholeRows = convertBytes <= workBufferSize;

  if (keep.skippedRows > 0) {
    // The bottom rows come first in the file. A skip past the largest file offset cannot be
    // made.
    const int64_t skip = static_cast<int64_t>(keep.skippedRows) * rowBytes;
    if (skip > INT32_MAX || DosSeek(stream, static_cast<int32_t>(skip), kDosSeekCur) != 0) return -1;
  }

  FindPaths();
  const RowConverter convert = paths[chosenPath].For(bitsPerPixel);
  RowTables tables;
  BuildTables(bitsPerPixel, &tables);
  const int32_t steps = convertBytes / stepBytes;
  const int32_t padding = rowBytes - convertBytes;
  RowsBottomUp rows(keep.height, keep.groups);
  if (wholeRows && padding < 4 && rowBytes <= workBufferSize) {
    // Rows holding nothing after their converted part but the fill are converted where the
    // stream holds them, as many as it holds whole; a row that runs past what it holds is
    // read into the WorkBuffer. The same bytes are stored as by reading row by row: a short
    // read stores each row whose converted part came in whole, and fails at the next.
    int32_t left = keep.height;
    while (left > 0) {
      size_t held = 0;
      const uint8_t* bytes = DosHeldBytes(stream, &held);
      int32_t now = static_cast<int32_t>(held / static_cast<size_t>(rowBytes));
      if (now > left) now = left;
      if (now > 0) {
        for (int32_t j = 0; j < now; ++j, rows.Up()) convert(tables, bytes + j * rowBytes, rows.Row(), steps);
        const size_t bytesHeld = static_cast<size_t>(now) * static_cast<size_t>(rowBytes);
        // Bytes the file lost while they were held (cut short by another program) were not read.
        if (DosSkipHeld(stream, bytesHeld) != bytesHeld) return -1;
        left -= now;
        continue;
      }
      const size_t got = DosRead(WorkBuffer, 1, static_cast<size_t>(rowBytes), stream);
      if (got < static_cast<size_t>(convertBytes)) return -1;
      convert(tables, WorkBuffer, rows.Row(), steps);
      rows.Up();
      --left;
    }
    pictureHeight = keep.height;
    return 0;
  }
  for (int16_t r = static_cast<int16_t>(keep.height - 1); r >= 0; --r, rows.Up()) {
    uint8_t* dest = rows.Row();
    if (wholeRows) {
      if (convertBytes > 0 &&
          DosRead(WorkBuffer, 1, static_cast<size_t>(convertBytes), stream) != static_cast<size_t>(convertBytes)) {
        return -1;
      }
      convert(tables, WorkBuffer, dest, steps);
    } else {
      uint8_t step[kLongestStep];
      for (int32_t i = 0; i < steps; ++i) {
        if (DosRead(step, 1, static_cast<size_t>(stepBytes), stream) != static_cast<size_t>(stepBytes)) return -1;
        kPlainPath.For(bitsPerPixel)(tables, step, dest + i * outPerStep, 1);
      }
    }
    if (SkipForward(stream, padding) != 0) return -1;
  }
  pictureHeight = keep.height;
  return 0;
}
