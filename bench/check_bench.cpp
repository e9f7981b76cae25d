// flipshow check over a show of 1,000 scripts: a list naming them all, each with its own
// 640 x 240 picture, a wait and a pause, and a hotspot file that leads to the script after
// it. The show is written once to a temporary folder and read from the page cache; the
// check is meant to finish it in well under a second.
//
// And over one hotspot file of 10^3 to 10^5 entries on a 2000 x 500 picture (all kept), each
// leading to one of 100 scripts: the check grows linearly with the entries (the Big-O line
// below), and 10^5 entries are meant to check in under 2 s. The same on a 4000 x 1000 picture,
// of which the player keeps 252 rows, puts three points in four outside what is shown.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/check/check_main.h"
#include "tools/picture_writer.h"

namespace {

constexpr int kScripts = 1000;

std::string Name(const char* stem, int i, const char* extension) {
  char name[32];
  std::snprintf(name, sizeof name, "%s%04d.%s", stem, i, extension);
  return name;
}

void Write(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The show's folder, made on first use.
const std::string& ThousandScriptShow() {
  static const std::string root = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "flipshow-check-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    const std::filesystem::path dir = pattern;
    std::filesystem::create_directories(dir / "A" / "SHOW");
    std::filesystem::create_directories(dir / "D" / "DATA" / "FLIPSHOW");
    std::filesystem::create_directories(dir / "D" / "登録ｿﾌﾄ");
    GrayPicture gray{640, 240, std::vector<uint8_t>(640 * 240)};
    std::string list;
    for (int i = 0; i < kScripts; ++i) {
      for (size_t p = 0; p < gray.levels.size(); ++p) gray.levels[p] = static_cast<uint8_t>((p / 37 + i) % 4);
      WritePictureFile((dir / "A" / "SHOW" / Name("P", i, "MGB")).string(), EncodeMgb(gray, MgbRows::kCoded));
      Write(dir / "A" / "SHOW" / Name("S", i, "HOT"), "320,120 " + Name("S", (i + 1) % kScripts, "TXT") + "\r\n");
      Write(dir / "A" / "SHOW" / Name("S", i, "TXT"),
            Name("P", i, "MGB") + " xc yc\r\n-k\r\n-h " + Name("S", i, "HOT") + "\r\n-5\r\n");
      list += "A:\\SHOW\\" + Name("S", i, "TXT") + "\r\n";
    }
    Write(dir / "D" / "DATA" / "FLIPSHOW" / "FLIPSHOW.TXT", list);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(ThousandScriptShow(), ec);
    });
    return pattern;
  }();
  return root;
}

void BM_CheckThousandScriptShow(benchmark::State& state) {
  const std::string& root = ThousandScriptShow();
  FILE* sink = std::fopen("/dev/null", "w");
  for (auto _ : state) {
    const int status = CheckMain({"--root", root}, sink, sink);
    benchmark::DoNotOptimize(status);
  }
  std::fclose(sink);
  state.counters["scripts"] = kScripts;
}
BENCHMARK(BM_CheckThousandScriptShow)->Unit(benchmark::kMillisecond);

// A show whose one script shows a wide picture and jumps through a hotspot file of `entries`.
std::string HotspotShow(int entries, int width, int height) {
  std::string pattern = (std::filesystem::temp_directory_path() / "flipshow-check-spots-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  const std::filesystem::path dir = pattern;
  std::filesystem::create_directories(dir / "A" / "SHOW");
  std::filesystem::create_directories(dir / "D" / "DATA" / "FLIPSHOW");
  std::filesystem::create_directories(dir / "D" / "登録ｿﾌﾄ");
  GrayPicture gray{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height, 1)};
  WritePictureFile((dir / "A" / "SHOW" / "MAP.MGB").string(), EncodeMgb(gray, MgbRows::kCoded));
  WritePictureFile((dir / "A" / "SHOW" / "P.MGB").string(), EncodeMgb({640, 240, std::vector<uint8_t>(640 * 240, 2)}, MgbRows::kCoded));
  for (int i = 0; i < 100; ++i) Write(dir / "A" / "SHOW" / Name("S", i, "TXT"), "P.MGB\r\n");
  std::string spots;
  uint32_t seed = 12345;
  for (int i = 0; i < entries; ++i) {
    seed = seed * 1103515245u + 12345u;
    const int x = static_cast<int>((seed >> 8) % static_cast<uint32_t>(width));
    seed = seed * 1103515245u + 12345u;
    const int y = static_cast<int>((seed >> 8) % static_cast<uint32_t>(height));
    spots += std::to_string(x) + "," + std::to_string(y) + " " + Name("S", i % 100, "TXT") + "\r\n";
  }
  Write(dir / "A" / "SHOW" / "MAP.HOT", spots);
  Write(dir / "A" / "SHOW" / "MAIN.TXT", "MAP.MGB\r\n-k\r\n-h MAP.HOT\r\n");
  Write(dir / "D" / "DATA" / "FLIPSHOW" / "FLIPSHOW.TXT", "A:\\SHOW\\MAIN.TXT\r\n");
  return pattern;
}

void BM_CheckHotspotEntries(benchmark::State& state) {
  const std::string root =
      HotspotShow(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
  FILE* sink = std::fopen("/dev/null", "w");
  for (auto _ : state) {
    const int status = CheckMain({"--root", root}, sink, sink);
    benchmark::DoNotOptimize(status);
  }
  std::fclose(sink);
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CheckHotspotEntries)
    ->ArgNames({"entries", "width", "height"})
    ->ArgsProduct({{1000, 10000, 100000}, {2000}, {500}})
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_CheckHotspotEntries)
    ->Name("BM_CheckHotspotEntriesMostlyOutside")
    ->ArgNames({"entries", "width", "height"})
    ->ArgsProduct({{1000, 10000, 100000}, {4000}, {1000}})
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
