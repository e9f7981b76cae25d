// The converter against the decoding it cannot do without, measured in the same run:
//   a 4096 x 1008 PNG made into a coded MGB, beside stb_image decoding the same PNG alone;
//   a 6000 x 4000 (24-megapixel) JPEG fitted to 640 x 240, beside libjpeg's full decode of it.
// Both sides start from the file's bytes in memory or the page cache; the conversion also
// writes its file (beside its target, then renamed over it).
// And the converter as a user runs it, a process each time:
//   a 4000 x 3000 photo as a PNG fitted to 640 x 240 by `flipshow convert`, its time and peak
//   memory, beside PIL (Debian's python3-pil) doing the same job: open, luminance, resample,
//   four dithered grays, a file written; PIL's time is taken inside Python, its start-up (with
//   the import of its format plugins) left out; medians of interleaved pairs;
//   100 photos converted into a folder by one process on every core, beside one process a
//   photo run on every core at once (xargs -P).
// The machine (processor, cores) is printed with the figures (bench/machine.cpp).
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <jpeglib.h>  // after <cstdio>: it uses FILE

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

#include "bench/paired.h"
#ifdef FLIPSHOW_CONVERT_BINARY
#include "tests/tools/picture_inputs.h"
#endif
#include "verbs/convert/convert.h"
#include "verbs/convert/magick_encode.h"
#include "generators/picture_writer.h"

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
  PairedTimes(state, [&] { ConvertOrDie({"--coded", dir + "/scene.png", dir + "/SCENE.MGB"}); }, DecodePng);
}
void BM_Paired_JpegFitted_OverFullJpegDecode(benchmark::State& state) {
  const std::string dir = TheInputs().dir;
  PairedTimes(state, [&] { ConvertOrDie({"--fit", "640x240", dir + "/photo.jpg", dir + "/PHOTO.MGB"}); },
              DecodeJpegFully);
}

// --- Whole processes -------------------------------------------------------------------------
// Built where the tests' picture writers are (a build with BUILD_TESTING).
#ifdef FLIPSHOW_CONVERT_BINARY

struct ProcessRun {
  double seconds = 0;
  long peakKiB = 0;
};

// The folder of the processes' files, removed at exit.
const std::string& ProcessDir();

// Runs a program to its end (its output thrown away); its wall time and, with `peak`, its peak
// memory, which GNU time (a small process) reads: a child of this one would count the pages it
// shares with the benchmark before it starts the program.
ProcessRun RunProcess(std::vector<std::string> argv, bool peak = false) {
  const std::string peakFile = ProcessDir() + "/peak.txt";
  if (peak) argv.insert(argv.begin(), {"/usr/bin/time", "-q", "-f", "%M", "-o", peakFile});
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    std::freopen("/dev/null", "w", stdout);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", argv[0].c_str());
    std::abort();
  }
  long peakKiB = 0;
  if (peak) std::ifstream(peakFile) >> peakKiB;
  return {seconds, peakKiB};
}

std::string processDir;
void RemoveProcessDir() {
  if (!processDir.empty() && std::system(("rm -rf '" + processDir + "'").c_str()) != 0) std::perror("rm");
}

const std::string& ProcessDir() {
  if (processDir.empty()) {
    char pattern[] = "/tmp/flipshow_convert_processes_XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    processDir = pattern;
    std::atexit(RemoveProcessDir);
  }
  return processDir;
}

const std::string& PhotoPng() {
  static const std::string path = [] {
    const std::string p = ProcessDir() + "/photo4000.png";
    if (!WritePictureFile(p, PngFile(DetailedPhoto(4000, 3000), 3))) std::abort();
    return p;
  }();
  return path;
}

// PIL's part: the job's time inside Python, printed in seconds; its start-up (Python's, and the
// import of PIL and of the plugins of the common formats, which the first Image.open would
// otherwise do inside the time) is left out.
constexpr const char* kPilJob =
    "import sys, time\n"
    "from PIL import Image\n"
    "Image.preinit()\n"
    "t = time.perf_counter()\n"
    "im = Image.open(sys.argv[1]).convert('L')\n"
    "im.thumbnail((640, 240), Image.Resampling.LANCZOS)\n"
    "pal = Image.new('P', (1, 1))\n"
    "pal.putpalette([0, 0, 0, 85, 85, 85, 170, 170, 170, 255, 255, 255] + [0] * 756)\n"
    "im.convert('RGB').quantize(palette=pal, dither=Image.Dither.FLOYDSTEINBERG).save(sys.argv[2])\n"
    "print(time.perf_counter() - t)\n";

struct PilRun {
  double job = 0;      // the job's time inside Python
  double process = 0;  // the whole process's, Python's start-up with it
};

PilRun RunPil(const std::string& in, const std::string& out) {
  const std::string script = ProcessDir() + "/pil_job.py";
  std::ofstream(script) << kPilJob;
  const auto start = std::chrono::steady_clock::now();
  FILE* pipe = popen(("/usr/bin/python3 '" + script + "' '" + in + "' '" + out + "'").c_str(), "r");
  PilRun run;
  if (pipe == nullptr || std::fscanf(pipe, "%lf", &run.job) != 1 || pclose(pipe) != 0) {
    std::fprintf(stderr, "PIL (python3-pil) could not run\n");
    std::abort();
  }
  run.process = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return run;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n == 0 ? 0 : n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The photo converted as a user converts it (`flipshow convert`, which loads the converter's
// module, with its default options but the size) and by PIL, in pairs: each iteration runs
// both, the one first and then the other, in turn, after one run of each that is not counted
// (it brings the files and the programs into the page cache). The figures are the medians over
// the pairs, and the ratio is the median of the pairs' own ratios, so that a moment when the
// machine is busy with something else falls on both sides of a pair and on few pairs.
void BM_Process_PhotoPngFitted_OverPil(benchmark::State& state) {
  const std::string& png = PhotoPng();
  const std::string pilOut = ProcessDir() + "/pil.bmp";
  const std::vector<std::string> convert = {FLIPSHOW_BINARY, "convert", "--fit", "640x240", png,
                                            ProcessDir() + "/PHOTO.MGB"};
  RunPil(png, pilOut);
  RunProcess(convert);
  std::vector<double> ours, pil, pilProcess, ratios;
  long peak = 0;
  for (auto _ : state) {
    const bool pilFirst = ours.size() % 2 == 0;
    PilRun pilRun;
    if (pilFirst) pilRun = RunPil(png, pilOut);
    const ProcessRun run = RunProcess(convert, true);
    if (!pilFirst) pilRun = RunPil(png, pilOut);
    ours.push_back(run.seconds);
    pil.push_back(pilRun.job);
    pilProcess.push_back(pilRun.process);
    ratios.push_back(pilRun.job / run.seconds);
    peak = std::max(peak, run.peakKiB);
  }
  state.counters["convert_ms"] = 1000 * Median(ours);
  state.counters["pil_ms"] = 1000 * Median(pil);
  state.counters["pil_process_ms"] = 1000 * Median(pilProcess);
  state.counters["pil_over_convert"] = Median(ratios);  // the goal: at least 1.2
  state.counters["pil_over_convert_lowest"] = *std::min_element(ratios.begin(), ratios.end());
  state.counters["pil_over_convert_highest"] = *std::max_element(ratios.begin(), ratios.end());
  state.counters["peak_MB"] = peak / 1024.0;  // the goal: under 40
}

// 100 photos of 2000 x 1500 as JPEG, and one as PNG in ten.
const std::vector<std::string>& BatchPhotos() {
  static const std::vector<std::string> photos = [] {
    std::vector<std::string> paths;
    const std::string dir = ProcessDir() + "/photos";
    if (mkdir(dir.c_str(), 0755) != 0) std::abort();
    for (int i = 0; i < 100; ++i) {
      const RgbaPicture photo = PhotoLike(2000, 1500, static_cast<uint32_t>(i + 1));
      const std::string path = dir + "/photo" + std::to_string(i) + (i % 10 == 0 ? ".png" : ".jpg");
      if (!WritePictureFile(path, i % 10 == 0 ? PngFile(photo, 3) : MagickFile(photo, "JPEG", 85))) std::abort();
      paths.push_back(path);
    }
    return paths;
  }();
  return photos;
}

void BM_Process_BatchOf100_OverXargsP(benchmark::State& state) {
  const std::vector<std::string>& photos = BatchPhotos();
  const std::string one = ProcessDir() + "/batch", each = ProcessDir() + "/each";
  mkdir(one.c_str(), 0755);
  mkdir(each.c_str(), 0755);
  const std::string list = ProcessDir() + "/photos.txt";
  {
    std::ofstream out(list);
    for (const std::string& p : photos) out << p << "\n";
  }
  const std::string cores = std::to_string(std::thread::hardware_concurrency());
  double batch = 0, xargs = 0;
  for (auto _ : state) {
    std::vector<std::string> args = {FLIPSHOW_CONVERT_BINARY, "--to", "mgb", "--fit", "640x240"};
    args.insert(args.end(), photos.begin(), photos.end());
    args.push_back(one);
    batch += RunProcess(args).seconds;
    xargs += RunProcess({"sh", "-c", "xargs -P " + cores + " -I{} " + FLIPSHOW_CONVERT_BINARY + " --to mgb --fit 640x240 {} " +
                                         each + " < " + list})
                 .seconds;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["batch_ms"] = 1000 * batch / n;
  state.counters["xargs_ms"] = 1000 * xargs / n;
  state.counters["ratio"] = batch / xargs;  // the goal: at most 1.15
}

BENCHMARK(BM_Process_PhotoPngFitted_OverPil)->Unit(benchmark::kMillisecond)->Iterations(21);
BENCHMARK(BM_Process_BatchOf100_OverXargsP)->Unit(benchmark::kMillisecond)->Iterations(3);
#endif
BENCHMARK(BM_Convert_PngToCodedMgb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convert_PngDecodeAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convert_JpegFitted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convert_JpegFullDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paired_PngToCodedMgb_OverPngDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paired_JpegFitted_OverFullJpegDecode)->Unit(benchmark::kMillisecond);

}  // namespace
