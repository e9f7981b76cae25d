// Opening a picture of a show through the DOS layer, against opening the host file it
// resolves to with the C library, measured in the same run; and what each open asks of the
// host file system (the counters stat, statName, list, realPath and open, per open). In a run
// the drives are looked up once: DosOpen/InARun opens the picture as a show does from its
// second picture on, DosOpen/FirstOfARun with the drives looked up afresh each time. The
// picture is a 1 KiB file at A:\SHOW\PIC.BMP, read whole and closed, from the page cache.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/paired.h"
#include "platform/dos/drives.h"
#include "platform/dos/stream.h"
#include "platform/host_fs.h"

namespace {

constexpr const char* kDosPath = "A:\\SHOW\\PIC.BMP";
constexpr size_t kBytes = 1142;

void Require(bool ok) {
  if (!ok) {
    std::fprintf(stderr, "dos_path_bench: setting up failed\n");
    std::abort();
  }
}

struct Show {
  std::string root;
  std::string hostPath;
  Show() {
    char pattern[] = "/tmp/flipshow-dos-bench-XXXXXX";
    Require(mkdtemp(pattern) != nullptr);
    root = pattern;
    std::filesystem::create_directories(root + "/A/SHOW");
    hostPath = root + "/A/SHOW/PIC.BMP";
    FILE* f = std::fopen(hostPath.c_str(), "wb");
    Require(f != nullptr);
    const std::string bytes(kBytes, 'x');
    Require(std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
    Require(std::fclose(f) == 0);
  }
  ~Show() { std::filesystem::remove_all(root); }
};

const Show& TheShow() {
  static const Show show;
  return show;
}

void MapTheShow() {
  DosClearDrives();
  DosMapRoot(TheShow().root);
}

void DosOpenReadClose() {
  char buffer[4096];
  DosFile* f = DosOpen(kDosPath, "rb");
  Require(f != nullptr);
  Require(DosRead(buffer, 1, sizeof buffer, f) == kBytes);
  Require(DosClose(f) == 0);
}

void FopenReadClose() {
  char buffer[4096];
  FILE* f = std::fopen(TheShow().hostPath.c_str(), "rb");
  Require(f != nullptr);
  Require(std::fread(buffer, 1, sizeof buffer, f) == kBytes);
  std::fclose(f);
}

// What one open asks of the host, counted over a second run of the case.
void CountCalls(benchmark::State& state, bool fresh) {
  FsCallCounts counts;
  constexpr int kOpens = 100;
  FsCountCalls(&counts);
  for (int i = 0; i < kOpens; ++i) {
    if (fresh) MapTheShow();
    DosOpenReadClose();
  }
  FsCountCalls(nullptr);
  state.counters["stat"] = static_cast<double>(counts.stat) / kOpens;
  state.counters["statName"] = static_cast<double>(counts.statName) / kOpens;
  state.counters["list"] = static_cast<double>(counts.list) / kOpens;
  state.counters["realPath"] = static_cast<double>(counts.realPath) / kOpens;
  state.counters["open"] = static_cast<double>(counts.open) / kOpens;
}

void DosOpenOverFopen(benchmark::State& state, bool fresh) {
  MapTheShow();
  DosOpenReadClose();
  PairedTimes(
      state,
      [fresh] {
        if (fresh) MapTheShow();
        DosOpenReadClose();
      },
      FopenReadClose);
  CountCalls(state, fresh);
}

const bool registered = [] {
  benchmark::RegisterBenchmark("Paired/DosOpen/InARun_over_FopenHostPath", DosOpenOverFopen, false)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("Paired/DosOpen/FirstOfARun_over_FopenHostPath", DosOpenOverFopen, true)
      ->Unit(benchmark::kMicrosecond);
  return true;
}();

}  // namespace
