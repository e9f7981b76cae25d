// CP932 <-> Unicode tables, generated at build time by generators/cp932_table_gen.
#pragma once
#include <cstdint>

constexpr uint32_t kCp932Invalid = 0xFFFFFFFFu;  // no character
constexpr uint32_t kCp932Lead = 0xFFFFFFFEu;     // kCp932Single: the byte starts a two-byte character

// The code point of each byte that is a character by itself, or kCp932Lead / kCp932Invalid.
extern const uint32_t kCp932Single[256];
// For lead bytes 0x80..0xFF: the code point of lead + trail at (lead - 0x80) * 256 + trail.
extern const uint32_t kCp932Double[128 * 256];

struct Cp932ReverseEntry {
  uint32_t codePoint;
  uint16_t code;  // one byte, or lead << 8 | trail
};
// Every character that has a CP932 form, sorted by code point.
extern const Cp932ReverseEntry kCp932Reverse[];
extern const int kCp932ReverseCount;
