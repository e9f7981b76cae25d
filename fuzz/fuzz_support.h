// What the fuzz targets share: the layout of an input (fixed fields at the front, then text
// parts), the player's world made once per process, and checks that stop the run.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/player_world.h"
#include "tests/support/skip_differential.h"

// How long a case of the skip target may play: shorter waits than the CTest cases' (every
// millisecond is played once without the skip), so that more cases run a second.
constexpr SkipCaseLimits kSkipFuzzLimits = {10, 600, false};

// Between the text parts of an input (a script, a key list, a hotspot file, ...).
constexpr char kPartSeparator[] = "\n=====\n";

// Takes an input apart: little-endian fields from the front (0 once the input is used up),
// then the rest, whole or split into parts.
class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte();
  int16_t Int16();
  std::string Rest();
  // The rest split at its first count - 1 separators; parts that are missing are empty.
  std::vector<std::string> Parts(size_t count);

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// Puts an input together in the same layout (for the seed corpora).
class FuzzInputWriter {
 public:
  FuzzInputWriter& Byte(uint8_t value);
  FuzzInputWriter& Int16(int16_t value);
  FuzzInputWriter& Bytes(const std::vector<uint8_t>& bytes);
  FuzzInputWriter& Parts(const std::vector<std::string>& parts);
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// The player, host, heap and drive table as a fresh process has them, with drive X: mapped to
// the folder X of a drive tree made once per process (a private folder under $TMPDIR, removed
// when the process ends). Files written into the tree stay from one input to the next.
PlayerWorld& FreshWorld();

// Stops the run when a property does not hold; the fuzzer keeps the input that did it.
[[noreturn]] void FuzzFail(const char* file, int line, const std::string& what);
#define FUZZ_CHECK(condition, what)                                   \
  do {                                                                \
    if (!(condition)) FuzzFail(__FILE__, __LINE__, std::string(what)); \
  } while (0)
