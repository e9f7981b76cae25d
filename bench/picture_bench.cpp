// Picture loading and the viewport blit, each against a baseline that does the same work,
// measured in the same run.
//
// Pictures come in three sizes: 1024 x 1008, where the FrameStore keeps every row and every
// pixel, so that LoadPicture must read the whole file; 4096 x 1008, of which it keeps the top
// 252 rows; and 8000 x 1008, of which it keeps the top 252 rows and the left 4096 pixels of
// each. The baseline of a load opens the same file, reads with fread just the bytes the loader
// must read (headers, palette and the kept part of each kept row), seeking over the rest, and
// closes it: at 1024 x 1008 that is one fread of the whole file. Coded MGB is measured over
// plain MGB of the same picture, and at 1024 x 1008 the BMPs also over a general image decoder
// reading the same file from memory followed by the gray rule written plainly and 2-bit
// packing into the same FrameStore rows. The view is measured over 240 block copies of 160
// bytes between the same buffers. The files are written once to a temporary folder and read
// from the page cache.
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
#include "picture/bmp_rows.h"
#include "picture/frame_store.h"
#include "picture/kept_picture.h"
#include "picture/picture_loader.h"
#include "picture/view_blit.h"
#include "platform/dos/drives.h"
#include "platform/host/screen.h"
#include "generators/picture_writer.h"

namespace {

constexpr int kHeight = 1008;
constexpr int kWidths[] = {1024, 4096, 8000};
constexpr int kWidthCount = 3;

enum Format { kBmp24, kBmp8, kBmp1, kMgbPlain, kMgbCoded, kFormatCount };
constexpr const char* kFormatNames[kFormatCount] = {"Bmp24", "Bmp8", "Bmp1", "MgbPlain", "MgbCoded"};
constexpr const char* kFileNames[kFormatCount] = {"P24.BMP", "P8.BMP", "P1.BMP", "PLAIN.MGB", "CODED.MGB"};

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

// A stretch of a file: `length` bytes from `start`.
struct Range {
  int64_t start, length;
};

struct PictureFile {
  std::string dosPath, hostPath;
  std::vector<uint8_t> bytes;
  std::vector<Range> needed;  // what the loader must read, in file order, stretches merged
};

void Need(std::vector<Range>* ranges, int64_t start, int64_t length) {
  if (length <= 0) return;
  if (!ranges->empty() && ranges->back().start + ranges->back().length == start) {
    ranges->back().length += length;
  } else {
    ranges->push_back({start, length});
  }
}

// The headers and palette, then the converted bytes of each kept row. The kept rows are the
// top rows, stored last.
std::vector<Range> NeededBmpBytes(int width, int bitsPerPixel, int paletteEntries) {
  const KeptPicture keep = KeepPicture(width, kHeight);
  const int64_t rowsStart = 54 + 4 * paletteEntries;
  const int64_t rowBytes = ((static_cast<int64_t>(width) * bitsPerPixel + 31) / 32) * 4;
  const int64_t converted = bitsPerPixel == 1 ? keep.width / 8 : static_cast<int64_t>(keep.width / 4) * 4 * bitsPerPixel / 8;
  std::vector<Range> ranges;
  Need(&ranges, 0, rowsStart);
  for (int64_t j = keep.skippedRows; j < kHeight; ++j) Need(&ranges, rowsStart + j * rowBytes, converted);
  return ranges;
}

std::vector<Range> NeededPlainMgbBytes(int width) {
  const KeptPicture keep = KeepPicture(width, kHeight);
  const int64_t rowBytes = (width + 3) / 4;
  std::vector<Range> ranges;
  Need(&ranges, 0, 12);
  for (int64_t j = keep.skippedRows; j < kHeight; ++j) Need(&ranges, 12 + j * rowBytes, keep.width / 4);
  return ranges;
}

struct Files {
  std::string dir;
  PictureFile pictures[kWidthCount][kFormatCount];
};

std::string benchDir;
void RemoveBenchDir() {
  FreeFrameStore();
  if (!benchDir.empty() && std::system(("rm -rf '" + benchDir + "'").c_str()) != 0) std::perror("rm");
}

void Require(bool ok) {
  if (!ok) std::abort();
}

// Every picture of one width, in its own folder on drive A:.
void WritePictures(const std::string& dir, int w, PictureFile* files) {
  const std::string folder = "W" + std::to_string(w);
  Require(std::system(("mkdir -p " + dir + "/A/" + folder).c_str()) == 0);
  const std::vector<uint8_t> colours = TestColours(w, kHeight);
  const size_t pixels = static_cast<size_t>(w) * kHeight;
  BmpPicture eight{w, kHeight, 8, std::vector<uint8_t>(pixels), {}};
  BmpPicture one{w, kHeight, 1, std::vector<uint8_t>(pixels), {0, 0xFFFFFF}};
  GrayPicture gray{w, kHeight, std::vector<uint8_t>(pixels)};
  for (size_t i = 0; i < pixels; ++i) {
    const uint8_t* p = &colours[3 * i];
    eight.pixels[i] = static_cast<uint8_t>((p[0] >> 5) | ((p[1] >> 5) << 3) | ((p[2] >> 6) << 6));
    gray.levels[i] = static_cast<uint8_t>(GrayLevel(p));
    one.pixels[i] = gray.levels[i] < 2 ? 1 : 0;
  }
  for (int i = 0; i < 256; ++i) {
    eight.palette.push_back(static_cast<uint32_t>(((i & 7) << 5) | (((i >> 3) & 7) << 13) | ((i >> 6) << 22)));
  }
  files[kBmp24].bytes = EncodeBmp({w, kHeight, 24, colours, {}});
  files[kBmp8].bytes = EncodeBmp(eight);
  files[kBmp1].bytes = EncodeBmp(one);
  files[kMgbPlain].bytes = EncodeMgb(gray, MgbRows::kPlain);
  files[kMgbCoded].bytes = EncodeMgb(gray, MgbRows::kCoded);
  files[kBmp24].needed = NeededBmpBytes(w, 24, 0);
  files[kBmp8].needed = NeededBmpBytes(w, 8, 256);
  files[kBmp1].needed = NeededBmpBytes(w, 1, 2);
  files[kMgbPlain].needed = NeededPlainMgbBytes(w);
  for (int f = 0; f < kFormatCount; ++f) {
    PictureFile& file = files[f];
    file.dosPath = "A:\\" + folder + "\\" + kFileNames[f];
    file.hostPath = dir + "/A/" + folder + "/" + kFileNames[f];
    Require(WritePictureFile(file.hostPath, file.bytes));
  }
}

const Files& TheFiles() {
  static Files files = [] {
    Files f;
    char pattern[] = "/tmp/flipshow_bench_XXXXXX";
    Require(mkdtemp(pattern) != nullptr);
    f.dir = pattern;
    benchDir = f.dir;
    std::atexit(RemoveBenchDir);
    // The FrameStore first: what a reader keeps depends on its rows.
    Require(AllocateFrameStore() == 0);
    for (int w = 0; w < kWidthCount; ++w) WritePictures(f.dir, kWidths[w], f.pictures[w]);
    DosClearDrives();
    DosMapDrive('A', f.dir + "/A");
    return f;
  }();
  return files;
}

const PictureFile& Picture(int widthIndex, int format) { return TheFiles().pictures[widthIndex][format]; }

void LoadOrDie(const PictureFile& file) { Require(LoadPicture(file.dosPath.c_str()) == 0); }

// Opens the file, reads each needed stretch with fread into the same place of `buffer`,
// seeking only where a stretch does not follow the one before, and closes the file.
void ReadNeededBytes(const PictureFile& file, std::vector<uint8_t>* buffer) {
  FILE* f = std::fopen(file.hostPath.c_str(), "rb");
  Require(f != nullptr);
  int64_t at = 0;
  for (const Range& r : file.needed) {
    if (r.start != at) Require(std::fseek(f, static_cast<long>(r.start), SEEK_SET) == 0);
    Require(std::fread(buffer->data() + r.start, 1, static_cast<size_t>(r.length), f) == static_cast<size_t>(r.length));
    at = r.start + r.length;
  }
  std::fclose(f);
}

uint8_t PlainGray(int blue, int green, int red) {
  const int t = (11 * blue + 59 * green + 30 * red) / 100;
  if (t < 80) return 3;
  if (t < 160) return 2;
  if (t < 224) return 1;
  return 0;
}

// Decoding from memory, the gray rule per pixel and packing into the FrameStore rows.
void DecodeWithGrayRule(const std::vector<uint8_t>& file) {
  int w = 0, h = 0, channels = 0;
  uint8_t* rgb = stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &w, &h, &channels, 3);
  Require(rgb != nullptr);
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

// One picture loaded, timed alone.
void LoadAlone(benchmark::State& state, int widthIndex, int format) {
  const PictureFile& file = Picture(widthIndex, format);
  for (auto _ : state) {
    LoadOrDie(file);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.bytes.size()));
}

// A case and its baseline in pairs (paired.h), once the files are there.
template <class Case, class Baseline>
void Paired(benchmark::State& state, Case runCase, Baseline runBaseline) {
  TheFiles();
  PairedTimes(state, runCase, runBaseline);
}

void LoadOverNeededBytes(benchmark::State& state, int widthIndex, int format) {
  const PictureFile& file = Picture(widthIndex, format);
  std::vector<uint8_t> buffer(file.bytes.size());
  // At the narrowest size every byte is needed: one stretch, the whole file.
  Require(widthIndex != 0 || (file.needed.size() == 1 && file.needed[0].length == static_cast<int64_t>(file.bytes.size())));
  Paired(state, [&] { LoadOrDie(file); }, [&] { ReadNeededBytes(file, &buffer); });
}
void CodedOverPlain(benchmark::State& state, int widthIndex) {
  const PictureFile& coded = Picture(widthIndex, kMgbCoded);
  const PictureFile& plain = Picture(widthIndex, kMgbPlain);
  Paired(state, [&] { LoadOrDie(coded); }, [&] { LoadOrDie(plain); });
}
void LoadOverDecoder(benchmark::State& state, int widthIndex, int format) {
  const PictureFile& file = Picture(widthIndex, format);
  Paired(state, [&] { LoadOrDie(file); }, [&] { DecodeWithGrayRule(file.bytes); });
}

// 240 copies of 160 bytes from the bands to screen memory.
void BlitBaseline() {
  for (int l = 0; l < kScreenLines; ++l) {
    std::memcpy(screenMemory + l * kScreenStride, bandPtr[l / 252] + (l % 252) * kGroupBytes, kScreenVisibleBytes);
  }
}
void ShowPlainView() {
  pictureWidth = 640;
  pictureHeight = 240;
  ShowView(0, 0, 0);
}
void ShowWrappedView() {
  pictureWidth = 1000;
  pictureHeight = 600;
  ShowView(900, 500, kWrapHorizontal | kWrapVertical);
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
  for (auto _ : state) {
    ShowPlainView();
    benchmark::ClobberMemory();
  }
}
void BM_View_ShowViewWrapped(benchmark::State& state) {
  TheFiles();
  for (auto _ : state) {
    ShowWrappedView();
    benchmark::ClobberMemory();
  }
}
void BM_Paired_ShowView_OverCopies(benchmark::State& s) { Paired(s, ShowPlainView, BlitBaseline); }
void BM_Paired_ShowViewWrapped_OverCopies(benchmark::State& s) { Paired(s, ShowWrappedView, BlitBaseline); }

BENCHMARK(BM_View_Baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_View_ShowView)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_View_ShowViewWrapped)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Paired_ShowView_OverCopies)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Paired_ShowViewWrapped_OverCopies)->Unit(benchmark::kMicrosecond);

// The row conversion alone by each way of converting rows, from memory into memory: the
// 1024 x 1008 pixels of noise as one row.
void ConvertRowsAlone(benchmark::State& state, int16_t bits, int path) {
  TheFiles();
  const int32_t steps = (bits == 1 ? 1024 / 8 : 1024 / 4) * kHeight;
  const std::vector<uint8_t> source = Noise(static_cast<size_t>(steps) * (bits == 1 ? 1 : bits / 2), 3);
  std::vector<uint8_t> rows(1024 / 4 * kHeight);
  for (int i = 0; i < 256; ++i) GrayMap[i] = static_cast<uint8_t>(i % 4);
  for (auto _ : state) {
    ConvertBmpSteps(path, bits, source.data(), rows.data(), steps);
    benchmark::ClobberMemory();
  }
}

// Load/<format>/<size>, and the pairs: Paired/<format>/<size>/LoadPicture_over_<baseline>.
const bool registered = [] {
  for (int path = 0; path < BmpRowPathCount(); ++path) {
    for (int16_t bits : {24, 8, 1}) {
      const std::string name = "Rows/Bmp" + std::to_string(bits) + "/1024x1008/" + BmpRowPathName(path);
      benchmark::RegisterBenchmark(name.c_str(), ConvertRowsAlone, bits, path)->Unit(benchmark::kMicrosecond);
    }
  }
  for (int w = 0; w < kWidthCount; ++w) {
    const std::string size = std::to_string(kWidths[w]) + "x" + std::to_string(kHeight);
    for (int f = 0; f < kFormatCount; ++f) {
      const std::string name = std::string(kFormatNames[f]) + "/" + size;
      benchmark::RegisterBenchmark(("Load/" + name).c_str(), LoadAlone, w, f)->Unit(benchmark::kMicrosecond);
    }
    for (int f = 0; f < kFormatCount; ++f) {
      const std::string name = "Paired/" + std::string(kFormatNames[f]) + "/" + size + "/LoadPicture_over_";
      if (f == kMgbCoded) {
        benchmark::RegisterBenchmark((name + "PlainMgbLoadPicture").c_str(), CodedOverPlain, w)
            ->Unit(benchmark::kMicrosecond);
        continue;
      }
      // At 1024 x 1008 every byte of the file is needed: the baseline is one fread of it.
      const char* baseline = w == 0 ? "OpenFreadWholeFileClose" : "OpenFreadNeededBytesClose";
      benchmark::RegisterBenchmark((name + baseline).c_str(), LoadOverNeededBytes, w, f)->Unit(benchmark::kMicrosecond);
      if (w == 0 && f <= kBmp1) {
        benchmark::RegisterBenchmark((name + "DecoderAndGrayRule").c_str(), LoadOverDecoder, w, f)
            ->Unit(benchmark::kMicrosecond);
      }
    }
  }
  return true;
}();

}  // namespace
