// Skipping quiet stretches changes nothing a run writes: random shows with random keys, each
// played with the skip and with --no-idle-skip, must leave the same GIF, frames, screen, state
// file and logs. A case that differs is named by its seed and written out with a script that
// plays it both ways.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "tests/support/library_icons.h"
#include "tests/support/skip_differential.h"
#include "tests/support/temp_tree.h"

namespace {

// 24 groups of 15 seeds: 360 cases, in test cases of their own that CTest runs side by side.
constexpr int kGroups = 24;
constexpr uint32_t kSeedsPerGroup = 15;

std::string IconLibrary() {
  const std::string path = BuiltUnishellLibrary();
  if (path.empty()) return "";
  const std::vector<uint8_t> bytes = ReadHostFile(path);
  return std::string(bytes.begin(), bytes.end());
}

struct GroupFigures {
  int cases = 0;
  int skippedSome = 0;
  uint64_t virtualMs = 0;
};

// Plays one seed; a failure names the seed and where its case was written. `keep`: the case
// is written out even when the runs agree.
void PlaySeed(uint32_t seed, GroupFigures* figures, bool keep = false) {
  SeededChoices choices(seed);
  const SkipCase c = MakeSkipCase(choices, IconLibrary());
  uint64_t skipped = 0;
  const std::string differences = CompareSkipping(c, &skipped);
  ++figures->cases;
  figures->skippedSome += skipped > 0;
  figures->virtualMs += c.virtualTime;
  if (differences.empty() && !keep) return;
  const std::string folder =
      std::filesystem::absolute("skip-differences/seed-" + std::to_string(seed)).string();
  const bool written = WriteSkipCase(c, folder);
  if (differences.empty()) {
    std::printf("seed %u: the same both ways; the case is in %s\n", seed, folder.c_str());
    return;
  }
  ADD_FAILURE() << "seed " << seed << " (keys " << c.keys << "): skipping changed what the run wrote:\n"
                << differences << (written ? "the case is in " + folder + " (play.sh plays it both ways)"
                                           : "the case could not be written to " + folder);
}

class SkipDifferentialTest : public ::testing::TestWithParam<int> {};

TEST_P(SkipDifferentialTest, SkippingQuietStretchesChangesNothingARunWrites) {
  // FLIPSHOW_SKIP_SEED=N plays that seed alone (in the first group) and writes its case out.
  if (const char* one = std::getenv("FLIPSHOW_SKIP_SEED"); one != nullptr && *one != '\0') {
    if (GetParam() != 0) GTEST_SKIP() << "FLIPSHOW_SKIP_SEED plays one seed";
    GroupFigures figures;
    PlaySeed(static_cast<uint32_t>(std::strtoul(one, nullptr, 10)), &figures, true);
    return;
  }
  // FLIPSHOW_SKIP_SEEDS=N plays N seeds in each group instead, for a longer search.
  uint32_t seeds = kSeedsPerGroup;
  if (const char* n = std::getenv("FLIPSHOW_SKIP_SEEDS"); n != nullptr && std::atoi(n) > 0) seeds = std::atoi(n);
  GroupFigures figures;
  const auto start = std::chrono::steady_clock::now();
  for (uint32_t i = 0; i < seeds; ++i) PlaySeed(static_cast<uint32_t>(GetParam()) * seeds + i, &figures);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  std::printf("%d cases, %llu ms of virtual time about, %d of them skipped some, in %lld ms\n", figures.cases,
              static_cast<unsigned long long>(figures.virtualMs), figures.skippedSome,
              static_cast<long long>(ms.count()));
  // The cases are worth comparing only when most of them have quiet stretches to skip.
  EXPECT_GE(figures.skippedSome * 2, figures.cases);
}

INSTANTIATE_TEST_SUITE_P(Seeds, SkipDifferentialTest, ::testing::Range(0, kGroups));

}  // namespace
