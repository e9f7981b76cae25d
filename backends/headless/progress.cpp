#include "backends/headless/progress.h"

#include <time.h>
#include <unistd.h>

namespace {

// A run that is not recorded shows no line before this; then one every kInterval.
constexpr int64_t kFirstLineNs = 500'000'000;
constexpr int64_t kIntervalNs = 250'000'000;

int64_t RealNs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

}  // namespace

Progress::~Progress() {
  if (above_ != nullptr) std::fclose(above_);
}

void Progress::Start(bool atOnce) {
  on_ = isatty(STDERR_FILENO) == 1;
  nextAt_ = atOnce ? 0 : RealNs() + kFirstLineNs;
}

void Progress::Tick(uint32_t ms, int frames) {
  if (!on_) return;
  const int64_t now = RealNs();
  if (now < nextAt_) return;
  nextAt_ = now + kIntervalNs;
  Print(ms, frames);
}

void Progress::End(uint32_t ms, int frames) {
  if (begun_ && on_) {
    Print(ms, frames);
    std::fputc('\n', stderr);
    std::fflush(stderr);
  }
  on_ = shown_ = false;
}

std::FILE* Progress::LinesAbove() {
  if (above_ != nullptr) return above_;
  cookie_io_functions_t io{};
  io.write = [](void* cookie, const char* bytes, size_t size) -> ssize_t {
    static_cast<Progress*>(cookie)->Clear();
    const size_t written = std::fwrite(bytes, 1, size, stderr);
    std::fflush(stderr);
    return static_cast<ssize_t>(written);
  };
  above_ = fopencookie(this, "w", io);
  if (above_ == nullptr) return stderr;
  setvbuf(above_, nullptr, _IOLBF, 0);
  return above_;
}

void Progress::Print(uint32_t ms, int frames) {
  char line[96];
  const int n = std::snprintf(line, sizeof line, "flipshow: %u.%03u s played, %d frame%s", ms / 1000, ms % 1000,
                              frames, frames == 1 ? "" : "s");
  std::fprintf(stderr, "\r%s%*s", line, width_ > n ? width_ - n : 0, "");
  std::fflush(stderr);
  width_ = n;
  shown_ = begun_ = true;
}

void Progress::Clear() {
  if (!shown_) return;
  std::fprintf(stderr, "\r%*s\r", width_, "");
  shown_ = false;
  width_ = 0;
  nextAt_ = 0;
}
