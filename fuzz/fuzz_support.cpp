/*
 * Reads a fuzz input front to back through one cursor, builds inputs in the same layout, resets
 * the world between runs and aborts on a failed check. Fixed fields must be taken before the text,
 * because taking the rest moves the cursor to the end. Reader and writer share byte order and
 * separator, so they must change together.
 */
#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

uint8_t FuzzInput::Byte() { return at_ < size_ ? data_[at_++] : 0; }

int16_t FuzzInput::Int16() {
  // Separate statements fix the read order: bytes 34 12 give 0x1234.
  const uint8_t low = Byte();
  const uint8_t high = Byte();
  return static_cast<int16_t>(low | (high << 8));
}

std::string FuzzInput::Rest() {
  std::string rest(reinterpret_cast<const char*>(data_) + at_, size_ - at_);
  at_ = size_;
  return rest;
}

std::vector<std::string> FuzzInput::Parts(size_t count) {
  std::string rest = Rest();
  std::vector<std::string> parts;
  const size_t separator = std::strlen(kPartSeparator);
  size_t from = 0;
  // Stops at count - 1 parts, so the last one keeps any further separators as text.
  while (parts.size() + 1 < count) {
    const size_t at = rest.find(kPartSeparator, from);
    if (at == std::string::npos) break;
    parts.push_back(rest.substr(from, at - from));
    from = at + separator;
  }
  parts.push_back(rest.substr(from));
  // Adds empty strings for missing parts, so callers can index up to count - 1.
  parts.resize(count);
  return parts;
}

FuzzInputWriter& FuzzInputWriter::Byte(uint8_t value) {
  bytes_.push_back(value);
  return *this;
}

FuzzInputWriter& FuzzInputWriter::Int16(int16_t value) {
  // Unsigned bits make the shift well defined for negatives: -2 is stored as FE FF.
  const uint16_t bits = static_cast<uint16_t>(value);
  return Byte(static_cast<uint8_t>(bits & 0xFF)).Byte(static_cast<uint8_t>(bits >> 8));
}

FuzzInputWriter& FuzzInputWriter::Bytes(const std::vector<uint8_t>& bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

FuzzInputWriter& FuzzInputWriter::Parts(const std::vector<std::string>& parts) {
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) bytes_.insert(bytes_.end(), kPartSeparator, kPartSeparator + std::strlen(kPartSeparator));
    bytes_.insert(bytes_.end(), parts[i].begin(), parts[i].end());
  }
  return *this;
}

PlayerWorld& FreshWorld() {
  static PlayerWorld world;  // made at the first input, its folder removed at exit
  ResetPlayerWorld();
  // Mapped again on each call, after the reset.
  world.tree().MapAsRoot();
  return world;
}

void FuzzFail(const char* file, int line, const std::string& what) {
  std::fprintf(stderr, "%s:%d: property does not hold: %s\n", file, line, what.c_str());
  std::abort();
}
