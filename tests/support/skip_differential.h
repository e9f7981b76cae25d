// Random shows with random key lists, each played twice by the real run (options, drives,
// headless backend, outputs): once with the host skipping its quiet stretches and once with
// --no-idle-skip, every output compared byte for byte.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

// Where the choices that make a case come from.
class Choices {
 public:
  virtual ~Choices() = default;
  // A number from 0 to n - 1 (n at least 1).
  virtual uint32_t Below(uint32_t n) = 0;
  uint32_t Between(uint32_t low, uint32_t high) { return low + Below(high - low + 1); }
  bool OneIn(uint32_t n) { return Below(n) == 0; }
  template <typename T, size_t N>
  const T& Pick(const T (&items)[N]) {
    return items[Below(N)];
  }
};

// Choices from a seed.
class SeededChoices : public Choices {
 public:
  explicit SeededChoices(uint32_t seed) : engine_(seed) {}
  uint32_t Below(uint32_t n) override { return std::uniform_int_distribution<uint32_t>(0, n - 1)(engine_); }

 private:
  std::mt19937 engine_;
};

// Choices read from bytes (a fuzzer's input): one byte for a choice among at most 256, two
// for more; 0 once the bytes are used up.
class ByteChoices : public Choices {
 public:
  ByteChoices(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint32_t Below(uint32_t n) override;

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// A show on a drive tree of its own and how it is played: a list file for F1-F3, scripts,
// pictures, a hotspot file, with or without the state file (the title splash shows on a first
// run), and a key list.
struct SkipCase {
  std::map<std::string, std::string> files;  // host path below the drive root ("A/SHOW/S1.TXT") -> bytes
  std::string keys;                          // the --keys list
  std::vector<std::string> options;          // how the run ends, the power state
  uint32_t virtualTime = 0;                  // how far the keys and the ending reach, roughly (ms)
};

// How long a case may play: every millisecond of it is played once without the skip.
struct SkipCaseLimits {
  uint32_t mostKeys = 12;       // entries of the key list, waits counted
  uint32_t longestWait = 3000;  // ms of a wait:, and of the time after the last key
  // Now and then a script that never waits for Enter, and so plays its lines in a loop, a
  // picture loaded every few milliseconds for as long as the run lasts.
  bool busyScripts = true;
};

// Makes a case. `iconLibrary`: the bytes of the battery icons' library for drive I: ("" for none).
SkipCase MakeSkipCase(Choices& choices, const std::string& iconLibrary, const SkipCaseLimits& limits = {});

// Plays the case in a folder of its own with and without the skip. "" when the --record GIF,
// the frames, the final screen, the state file, --log and --log-compact and the exit status
// are the same byte for byte; otherwise what differed, a line each. *skipped: the cycles the
// skipping run skipped.
std::string CompareSkipping(const SkipCase& c, uint64_t* skipped = nullptr);

// Writes the case into `folder` (made if needed) so that it can be played again: the drive
// tree in drives/, the key list in keys.txt and both command lines in play.sh.
bool WriteSkipCase(const SkipCase& c, const std::string& folder);
