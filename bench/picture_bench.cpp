// Picture loading and the viewport blit against baselines measured in the same run:
// a general image decoder reading the same BMP from memory followed by the gray rule written
// plainly and 2-bit packing into the same FrameStore rows; one fread of the same MGB bytes;
// 240 block copies of 160 bytes between the same buffers. The files are written once to a
// temporary folder and read from the page cache.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#include <stb/stb_image.h>

#include "bench/paired.h"
#include "picture/frame_store.h"
#include "picture/picture_loader.h"
#include "picture/view_blit.h"
#include "platform/dos/drives.h"
#include "platform/host/screen.h"
#include "tools/picture_writer.h"

namespace {

constexpr int kWidth = 4096;
constexpr int kHeight = 1008;

std::vector<uint8_t> Noise(size_t count, uint32_t seed) {
  std::vector<uint8_t> bytes(count);
  for (auto& b : bytes) {
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(seed >> 24);
  }
  return bytes;
}

// A picture of the kind a show holds: flat shapes, a smooth gradient and a textured area.
std::vector<uint8_t> TestColours(int width, int height) {
  std::vector<uint8_t> bgr(static_cast<size_t>(width) * height * 3);
  const std::vector<uint8_t> noise = Noise(bgr.size(), 11);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &bgr[(static_cast<size_t>(y) * width + x) * 3];
      const int dx = x % 700 - 350, dy = y % 500 - 250;
      if (dx * dx + dy * dy < 200 * 200) {
        p[0] = 40; p[1] = 120; p[2] = 200;
      } else if (x < width / 4) {
        const size_t i = (static_cast<size_t>(y) * width + x) * 3;
        p[0] = noise[i]; p[1] = noise[i + 1]; p[2] = noise[i + 2];
      } else if (y < height / 2) {
        p[0] = p[1] = p[2] = static_cast<uint8_t>(x * 255 / width);
      } else {
        p[0] = 250; p[1] = 245; p[2] = 240;
      }
    }
  }
  return bgr;
}

struct Files {
  std::string dir;
  std::vector<uint8_t> bmp24, bmp8, bmp1, mgbPlain, mgbCoded;
};

std::string WriteInto(const std::string& dir, const char* name, const std::vector<uint8_t>& bytes) {
  const std::string path = dir + "/A/" + name;
  if (!WritePictureFile(path, bytes)) std::abort();
  return path;
}

std::string benchDir;
void RemoveBenchDir() {
  FreeFrameStore();
  if (!benchDir.empty() && std::system(("rm -rf '" + benchDir + "'").c_str()) != 0) std::perror("rm");
}

const Files& TheFiles() {
  static Files files = [] {
    Files f;
    char pattern[] = "/tmp/flipshow_bench_XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    f.dir = pattern;
    benchDir = f.dir;
    std::atexit(RemoveBenchDir);
    if (std::system(("mkdir -p " + f.dir + "/A").c_str()) != 0) std::abort();

    const std::vector<uint8_t> colours = TestColours(kWidth, kHeight);
    f.bmp24 = EncodeBmp({kWidth, kHeight, 24, colours, {}});
    BmpPicture eight{kWidth, kHeight, 8, std::vector<uint8_t>(static_cast<size_t>(kWidth) * kHeight), {}};
    BmpPicture one{kWidth, kHeight, 1, std::vector<uint8_t>(static_cast<size_t>(kWidth) * kHeight), {0, 0xFFFFFF}};
    GrayPicture gray{kWidth, kHeight, std::vector<uint8_t>(static_cast<size_t>(kWidth) * kHeight)};
    for (size_t i = 0; i < eight.pixels.size(); ++i) {
      const uint8_t* p = &colours[3 * i];
      eight.pixels[i] = static_cast<uint8_t>((p[0] >> 5) | ((p[1] >> 5) << 3) | ((p[2] >> 6) << 6));
      gray.levels[i] = static_cast<uint8_t>(GrayLevel(p));
      one.pixels[i] = gray.levels[i] < 2 ? 1 : 0;
    }
    for (int i = 0; i < 256; ++i) {
      eight.palette.push_back(static_cast<uint32_t>(((i & 7) << 5) | (((i >> 3) & 7) << 13) | ((i >> 6) << 22)));
    }
    f.bmp8 = EncodeBmp(eight);
    f.bmp1 = EncodeBmp(one);
    f.mgbPlain = EncodeMgb(gray, MgbRows::kPlain);
    f.mgbCoded = EncodeMgb(gray, MgbRows::kCoded);
    WriteInto(f.dir, "P24.BMP", f.bmp24);
    WriteInto(f.dir, "P8.BMP", f.bmp8);
    WriteInto(f.dir, "P1.BMP", f.bmp1);
    WriteInto(f.dir, "PLAIN.MGB", f.mgbPlain);
    WriteInto(f.dir, "CODED.MGB", f.mgbCoded);

    if (AllocateFrameStore() != 0) std::abort();
    DosClearDrives();
    DosMapDrive('A', f.dir + "/A");
    return f;
  }();
  return files;
}

uint8_t PlainGray(int blue, int green, int red) {
  const int t = (11 * blue + 59 * green + 30 * red) / 100;
  if (t < 80) return 3;
  if (t < 160) return 2;
  if (t < 224) return 1;
  return 0;
}

// Decoding from memory, the gray rule per pixel and packing into the FrameStore rows.
void BaselineDecode(const std::vector<uint8_t>& file) {
  int w = 0, h = 0, channels = 0;
  uint8_t* rgb = stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &w, &h, &channels, 3);
  if (rgb == nullptr) std::abort();
  const int16_t g = GroupCount(static_cast<int16_t>(w));
  for (int r = 0; r < h && r < RowCapacity(g); ++r) {
    uint8_t* row = PictureRow(static_cast<int16_t>(r), g);
    const uint8_t* p = rgb + static_cast<size_t>(r) * w * 3;
    for (int b = 0; b < w / 4; ++b, p += 12) {
      row[b] = static_cast<uint8_t>(PlainGray(p[2], p[1], p[0]) | (PlainGray(p[5], p[4], p[3]) << 2) |
                                    (PlainGray(p[8], p[7], p[6]) << 4) | (PlainGray(p[11], p[10], p[9]) << 6));
    }
  }
  stbi_image_free(rgb);
}

void DecoderBaseline(benchmark::State& state, const std::vector<uint8_t>& file) {
  TheFiles();
  for (auto _ : state) {
    BaselineDecode(file);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
}

void Load(benchmark::State& state, const char* path, size_t bytes) {
  TheFiles();
  for (auto _ : state) {
    if (LoadPicture(path) != 0) std::abort();
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

void BM_Bmp24_Baseline(benchmark::State& s) { DecoderBaseline(s, TheFiles().bmp24); }
void BM_Bmp24_LoadPicture(benchmark::State& s) { Load(s, "A:\\P24.BMP", TheFiles().bmp24.size()); }
void BM_Bmp8_Baseline(benchmark::State& s) { DecoderBaseline(s, TheFiles().bmp8); }
void BM_Bmp8_LoadPicture(benchmark::State& s) { Load(s, "A:\\P8.BMP", TheFiles().bmp8.size()); }
void BM_Bmp1_Baseline(benchmark::State& s) { DecoderBaseline(s, TheFiles().bmp1); }
void BM_Bmp1_LoadPicture(benchmark::State& s) { Load(s, "A:\\P1.BMP", TheFiles().bmp1.size()); }

// One fread of the whole plain MGB file.
void BM_MgbPlain_Baseline(benchmark::State& state) {
  const Files& f = TheFiles();
  const std::string path = f.dir + "/A/PLAIN.MGB";
  std::vector<uint8_t> buffer(f.mgbPlain.size());
  for (auto _ : state) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr || std::fread(buffer.data(), 1, buffer.size(), file) != buffer.size()) std::abort();
    std::fclose(file);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(buffer.size()));
}
void BM_MgbPlain_LoadPicture(benchmark::State& s) { Load(s, "A:\\PLAIN.MGB", TheFiles().mgbPlain.size()); }
void BM_MgbCoded_LoadPicture(benchmark::State& s) { Load(s, "A:\\CODED.MGB", TheFiles().mgbCoded.size()); }

// 240 copies of 160 bytes from the bands to screen memory.
void BlitBaseline() {
  for (int l = 0; l < kScreenLines; ++l) {
    std::memcpy(screenMemory + l * kScreenStride, bandPtr[l / 252] + (l % 252) * kGroupBytes, kScreenVisibleBytes);
  }
}
void BM_View_Baseline(benchmark::State& state) {
  TheFiles();
  for (auto _ : state) {
    BlitBaseline();
    benchmark::ClobberMemory();
  }
}
void BM_View_ShowView(benchmark::State& state) {
  TheFiles();
  pictureWidth = 640;
  pictureHeight = 240;
  for (auto _ : state) {
    ShowView(0, 0, 0);
    benchmark::ClobberMemory();
  }
}
void BM_View_ShowViewWrapped(benchmark::State& state) {
  TheFiles();
  pictureWidth = 1000;
  pictureHeight = 600;
  for (auto _ : state) {
    ShowView(900, 500, kWrapHorizontal | kWrapVertical);
    benchmark::ClobberMemory();
  }
}

// The same comparisons made in pairs (see paired.h).
template <class Case, class Baseline>
void Paired(benchmark::State& state, Case runCase, Baseline runBaseline) {
  TheFiles();
  PairedTimes(state, runCase, runBaseline);
}

void Require(bool ok) {
  if (!ok) std::abort();
}
void LoadOrDie(const char* path) { Require(LoadPicture(path) == 0); }
void FreadOrDie(const std::string& path, std::vector<uint8_t>* buffer) {
  FILE* file = std::fopen(path.c_str(), "rb");
  Require(file != nullptr && std::fread(buffer->data(), 1, buffer->size(), file) == buffer->size());
  std::fclose(file);
}

void BM_Paired_Bmp24_OverDecoder(benchmark::State& s) {
  Paired(s, [] { LoadOrDie("A:\\P24.BMP"); }, [] { BaselineDecode(TheFiles().bmp24); });
}
void BM_Paired_Bmp8_OverDecoder(benchmark::State& s) {
  Paired(s, [] { LoadOrDie("A:\\P8.BMP"); }, [] { BaselineDecode(TheFiles().bmp8); });
}
void BM_Paired_Bmp1_OverDecoder(benchmark::State& s) {
  Paired(s, [] { LoadOrDie("A:\\P1.BMP"); }, [] { BaselineDecode(TheFiles().bmp1); });
}
void BM_Paired_MgbPlain_OverFread(benchmark::State& s) {
  static std::vector<uint8_t> buffer(TheFiles().mgbPlain.size());
  static const std::string path = TheFiles().dir + "/A/PLAIN.MGB";
  Paired(s, [] { LoadOrDie("A:\\PLAIN.MGB"); }, [] { FreadOrDie(path, &buffer); });
}
void BM_Paired_MgbCoded_OverPlain(benchmark::State& s) {
  Paired(s, [] { LoadOrDie("A:\\CODED.MGB"); }, [] { LoadOrDie("A:\\PLAIN.MGB"); });
}
void BM_Paired_ShowView_OverCopies(benchmark::State& s) {
  Paired(s, [] {
    pictureWidth = 640;
    pictureHeight = 240;
    ShowView(0, 0, 0);
  }, BlitBaseline);
}
void BM_Paired_ShowViewWrapped_OverCopies(benchmark::State& s) {
  Paired(s, [] {
    pictureWidth = 1000;
    pictureHeight = 600;
    ShowView(900, 500, kWrapHorizontal | kWrapVertical);
  }, BlitBaseline);
}

BENCHMARK(BM_Bmp24_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bmp24_LoadPicture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bmp8_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bmp8_LoadPicture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bmp1_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bmp1_LoadPicture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MgbPlain_Baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MgbPlain_LoadPicture)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MgbCoded_LoadPicture)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_View_Baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_View_ShowView)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_View_ShowViewWrapped)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Paired_Bmp24_OverDecoder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paired_Bmp8_OverDecoder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paired_Bmp1_OverDecoder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paired_MgbPlain_OverFread)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Paired_MgbCoded_OverPlain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Paired_ShowView_OverCopies)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Paired_ShowViewWrapped_OverCopies)->Unit(benchmark::kMicrosecond);

}  // namespace
