// The converter against the decoding it cannot do without, measured in the same run:
//   a 4096 x 1008 PNG made into a coded MGB, beside stb_image decoding the same PNG alone;
//   a 6000 x 4000 (24-megapixel) JPEG fitted to 640 x 240, beside libjpeg's full decode of it.
// Both sides start from the file's bytes in memory or the page cache; the conversion also
// writes its file (beside its target, then renamed over it).
#include <benchmark/benchmark.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>  // after <cstdio>: it uses FILE

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

#include "bench/paired.h"
#include "tools/convert/convert.h"
#include "tools/convert/magick_encode.h"
#include "tools/picture_writer.h"

namespace {

// A picture of the kind a show is made of: a sky gradient, flat shapes with edges, a textured
// ground and some fine detail, in colour.
std::vector<uint8_t> Scene(int width, int height) {
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  uint32_t seed = 3;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Advances for every pixel, even where the value goes unused, so the fixed seed gives the
      // same picture on each run. The unsigned product wraps at 32 bits, as such a generator
      // needs.
      seed = seed * 1664525u + 1013904223u;
      uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
      // Measures from the centre of a 900 x 700 tile, so the disc of radius 250 repeats across the
      // picture.
      const int dx = x % 900 - 450, dy = y % 700 - 350;
      if (y < height / 3) {
        // y stays below a third of the height, so the bytes cannot overflow: at height 1008 the
        // last sky row, 335, gives red 120 + 33 = 153 and green 160 + 26 = 186.
        p[0] = static_cast<uint8_t>(120 + 100 * y / height);
        p[1] = static_cast<uint8_t>(160 + 80 * y / height);
        p[2] = 250;
      } else if (dx * dx + dy * dy < 250 * 250) {
        p[0] = 200; p[1] = 60; p[2] = 40;
      } else if (y > height * 2 / 3) {
        // The top six bits, 0 to 63, vary better than the low ones of such a generator. The
        // largest sum is 110 + 63 = 173.
        const int t = static_cast<int>(seed >> 26);
        p[0] = static_cast<uint8_t>(70 + t); p[1] = static_cast<uint8_t>(110 + t); p[2] = 50;
      } else {
        p[0] = p[1] = p[2] = static_cast<uint8_t>((x / 16 + y / 16) % 2 ? 230 : 30);
      }
    }
  }
  return rgb;
}

struct Inputs {
  std::string dir;
  std::vector<uint8_t> png, jpeg;
};

// Kept apart from Inputs because of the order at exit. The handler is registered while inputs is
// still being built, so inputs is destroyed before it runs, whereas this string, built before
// main, outlives it.
std::string benchDir;
void RemoveBenchDir() {
  if (!benchDir.empty() && std::system(("rm -rf '" + benchDir + "'").c_str()) != 0) std::perror("rm");
}

// The first call encodes and writes both pictures. Each benchmark calls this ahead of its timed
// loop, so that cost stays out of the figures.
const Inputs& TheInputs() {
  static Inputs inputs = [] {
    Inputs in;
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/flipshow_convert_bench_XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    in.dir = benchDir = pattern;
    std::atexit(RemoveBenchDir);
    in.png = MagickEncode(Scene(4096, 1008).data(), 4096, 1008, "RGB", "PNG", 75);
    in.jpeg = MagickEncode(Scene(6000, 4000).data(), 6000, 4000, "RGB", "JPEG", 85);
    // The same bytes are kept in memory and on disk: the baselines decode the former, the
    // converter reads the latter.
    if (in.png.empty() || in.jpeg.empty() || !WritePictureFile(in.dir + "/scene.png", in.png) || !WritePictureFile(in.dir + "/photo.jpg", in.jpeg)) {
      std::abort();
    }
    return in;
  }();
  return inputs;
}

void ConvertOrDie(const std::vector<std::string>& args) {
  if (ConvertMain(args, stderr) != 0) std::abort();
}

void DecodePng() {
  const std::vector<uint8_t>& png = TheInputs().png;
  int w = 0, h = 0, channels = 0;
  uint8_t* pixels = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &channels, 0);
  if (pixels == nullptr) std::abort();
  // Using the last byte keeps the decode from being optimised away. With 3 channels its index is
  // 4096 * 1008 * 3 - 1 = 12386303.
  benchmark::DoNotOptimize(pixels[w * h * channels - 1]);
  stbi_image_free(pixels);
}

// The manager must stay the first member: libjpeg knows only its address, and error_exit casts
// that back to JpegJump to find the jump buffer.
struct JpegJump {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

void DecodeJpegFully() {
  const std::vector<uint8_t>& jpeg = TheInputs().jpeg;
  jpeg_decompress_struct cinfo;
  JpegJump errors;
  cinfo.err = jpeg_std_error(&errors.manager);
  // libjpeg expects error_exit not to return, hence the jump out; a decoding error then aborts the
  // run.
  errors.manager.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<JpegJump*>(c->err)->jump, 1); };
  jpeg_create_decompress(&cinfo);
  if (setjmp(errors.jump)) std::abort();
  jpeg_mem_src(&cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&cinfo, TRUE);
  // Has to stand between reading the header, which sets a default, and starting the decode. The 3
  // bytes per pixel below depend on it.
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  std::vector<uint8_t> pixels(static_cast<size_t>(cinfo.output_width) * cinfo.output_height * 3);
  while (cinfo.output_scanline < cinfo.output_height) {
    // jpeg_read_scanlines advances output_scanline, so the row address moves on with each call.
    // The full buffer takes 6000 * 4000 * 3 = 72000000 bytes.
    JSAMPROW row = pixels.data() + static_cast<size_t>(cinfo.output_scanline) * cinfo.output_width * 3;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  benchmark::DoNotOptimize(pixels.back());
}

void BM_Convert_PngToCodedMgb(benchmark::State& state) {
  const std::string dir = TheInputs().dir;
  for (auto _ : state) ConvertOrDie({"--coded", dir + "/scene.png", dir + "/SCENE.MGB"});
}
void BM_Convert_PngDecodeAlone(benchmark::State& state) {
  // Called only to have the inputs made before timing starts.
  TheInputs();
  for (auto _ : state) DecodePng();
}
void BM_Convert_JpegFitted(benchmark::State& state) {
  const std::string dir = TheInputs().dir;
  for (auto _ : state) ConvertOrDie({"--fit", "640x240", dir + "/photo.jpg", dir + "/PHOTO.MGB"});
}
void BM_Convert_JpegFullDecode(benchmark::State& state) {
  TheInputs();
  for (auto _ : state) DecodeJpegFully();
}

void BM_Paired_PngToCodedMgb_OverPngDecode(benchmark::State& state) {
  const std::string dir = TheInputs().dir;
  // The inputs exist by now, so DecodePng, which runs first in each pair, does not pay for making
  // them.
  PairedTimes(state, [&] { ConvertOrDie({"--coded", dir + "/scene.png", dir + "/SCENE.MGB"}); }, DecodePng);
}
void BM_Paired_JpegFitted_OverFullJpegDecode(benchmark::State& state) {
  const std::string dir = TheInputs().dir;
  PairedTimes(state, [&] { ConvertOrDie({"--fit", "640x240", dir + "/photo.jpg", dir + "/PHOTO.MGB"}); },
              DecodeJpegFully);
}

// The first four time each side alone; the two paired ones give the ratio, which is less open to
// changes in machine speed.
BENCHMARK(BM_Convert_PngToCodedMgb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convert_PngDecodeAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convert_JpegFitted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convert_JpegFullDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paired_PngToCodedMgb_OverPngDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paired_JpegFitted_OverFullJpegDecode)->Unit(benchmark::kMillisecond);

}  // namespace
