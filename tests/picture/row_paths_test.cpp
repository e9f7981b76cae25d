// The ways of converting BMP rows (the plain one and the processor's vector instructions)
// store the same bytes: the screen's gray rule for every colour, and every depth for every
// length of row, read only within its steps and written only within its bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "picture/bmp_rows.h"
#include "picture/frame_store.h"
#include "platform/host/screen.h"
#include "tests/picture/picture_fixture.h"

namespace {

#if defined(__x86_64__)
// The paths offered are those the compiler's own reading of the processor allows.
TEST(RowPathsTest, PathsFollowTheProcessor) {
  const bool avx2 = __builtin_cpu_supports("avx2");
  const bool avx512 = avx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                      __builtin_cpu_supports("avx512vbmi");
  // Bit deposit is offered where it is quick: not on AMD's processors before family 19h.
  const bool slowDeposit = __builtin_cpu_is("amd") && (__builtin_cpu_is("amdfam10h") || __builtin_cpu_is("amdfam15h") ||
                                                       __builtin_cpu_is("amdfam17h"));
  const bool deposit = avx2 && __builtin_cpu_supports("bmi2") && !slowDeposit;
  std::vector<std::string> want = {"plain"};
  if (avx2) want.push_back("avx2");
  std::vector<std::string> got;
  for (int path = 0; path < BmpRowPathCount(); ++path) got.push_back(BmpRowPathName(path));
  // Processors of other makers may or may not be offered the deposit.
  if (deposit && (__builtin_cpu_is("intel") || __builtin_cpu_is("amd"))) want.push_back("avx2-deposit");
  else if (deposit && got.size() > want.size() && got[want.size()] == "avx2-deposit") want.push_back("avx2-deposit");
  if (avx512) want.push_back("avx512");
  EXPECT_EQ(got, want);
}
#endif

TEST(RowPathsTest, EveryColourGetsTheGrayRuleLevel) {
  // All 2^24 colours as one row of 24-bit pixels, blue fastest.
  constexpr int32_t kColours = 1 << 24;
  std::vector<uint8_t> pixels(3 * static_cast<size_t>(kColours));
  for (int32_t c = 0; c < kColours; ++c) {
    pixels[3 * c] = static_cast<uint8_t>(c);
    pixels[3 * c + 1] = static_cast<uint8_t>(c >> 8);
    pixels[3 * c + 2] = static_cast<uint8_t>(c >> 16);
  }
  std::vector<uint8_t> want(kColours / 4);
  for (int32_t b = 0; b < kColours / 4; ++b) {
    uint8_t byte = 0;
    for (int i = 0; i < 4; ++i) {
      const int32_t c = 4 * b + i;
      byte = static_cast<uint8_t>(byte | GrayOfColour(c & 0xFF, (c >> 8) & 0xFF, c >> 16) << (2 * i));
    }
    want[b] = byte;
  }
  ASSERT_GE(BmpRowPathCount(), 1);
  for (int path = 0; path < BmpRowPathCount(); ++path) {
    SCOPED_TRACE(BmpRowPathName(path));
    std::vector<uint8_t> got(want.size());
    ConvertBmpSteps(path, 24, pixels.data(), got.data(), kColours / 4);
    for (size_t b = 0; b < want.size(); ++b) ASSERT_EQ(got[b], want[b]) << "colours from " << 4 * b;
  }
}

// The bytes in a block of exactly their size, so that a read or write past it is caught.
std::unique_ptr<uint8_t[]> Exact(const std::vector<uint8_t>& bytes) {
  std::unique_ptr<uint8_t[]> block(new uint8_t[bytes.size()]);
  std::copy(bytes.begin(), bytes.end(), block.get());
  return block;
}

TEST(RowPathsTest, EveryDepthAndEveryRowLengthStoresThePlainBytes) {
  std::vector<uint8_t> grayMap(256);
  uint8_t* const savedMap = GrayMap;
  GrayMap = grayMap.data();
  struct Depth { int16_t bits; int32_t stepBytes, outBytes; };
  const Depth depths[] = {{1, 1, 2}, {4, 2, 1}, {8, 4, 1}, {24, 12, 1}};
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    // Random levels, and for 1 bit both choices of palette entry 0.
    const std::vector<uint8_t> levels = NoiseBytes(256, seed);
    for (int i = 0; i < 256; ++i) grayMap[i] = levels[i] & 3;
    if (seed % 2 == 0) grayMap[0] = 0;
    for (const Depth& d : depths) {
      for (int32_t steps = 0; steps <= 100; ++steps) {
        SCOPED_TRACE(::testing::Message() << d.bits << " bits, " << steps << " steps, seed " << seed);
        const std::vector<uint8_t> source = NoiseBytes(static_cast<size_t>(steps) * d.stepBytes, seed * 1000 + steps);
        // What the row must hold, pixel by pixel from the depth's rule.
        std::vector<uint8_t> want(static_cast<size_t>(steps) * d.outBytes);
        for (int32_t i = 0; i < steps; ++i) {
          const uint8_t* s = &source[static_cast<size_t>(i) * d.stepBytes];
          if (d.bits == 1) {
            for (int k = 0; k < 8; ++k) {
              const bool one = (s[0] >> (7 - k)) & 1;
              const uint8_t level = one == (grayMap[0] == 0) ? 3 : 0;
              want[2 * i + k / 4] = static_cast<uint8_t>(want[2 * i + k / 4] | level << (2 * (k % 4)));
            }
            continue;
          }
          for (int k = 0; k < 4; ++k) {
            const uint8_t level = d.bits == 24 ? ExpectedGray(s[3 * k], s[3 * k + 1], s[3 * k + 2])
                                  : d.bits == 8 ? grayMap[s[k]]
                                                : grayMap[(s[k / 2] >> (k % 2 == 0 ? 4 : 0)) & 15];
            want[i] = static_cast<uint8_t>(want[i] | level << (2 * k));
          }
        }
        for (int path = 0; path < BmpRowPathCount(); ++path) {
          SCOPED_TRACE(BmpRowPathName(path));
          const std::unique_ptr<uint8_t[]> src = Exact(source);
          const std::unique_ptr<uint8_t[]> dst = Exact(std::vector<uint8_t>(want.size(), 0xA5));
          ConvertBmpSteps(path, d.bits, src.get(), dst.get(), steps);
          ASSERT_EQ(std::vector<uint8_t>(dst.get(), dst.get() + want.size()), want);
        }
      }
    }
  }
  GrayMap = savedMap;
}

}  // namespace
