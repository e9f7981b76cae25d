#include "tools/share/poster.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend/headless_backend.h"
#include "frontend/png_writer.h"
#include "frontend/play_program.h"
#include "frontend/run_ending.h"
#include "platform/host/screen.h"
#include "show/show.h"

namespace {

// The headless run with an Enter at every wait, which keeps the screen of the second wait and
// ends the run there.
class PosterBackend : public HeadlessBackend {
 public:
  PosterBackend() : HeadlessBackend({}, kPosterLatestMs, 4) {
    AutoEnterAfter(1);
    EndWhen(RunEnd::kIdle);
  }

  void Present(const uint8_t* screen) override {
    HeadlessBackend::Present(screen);
    screen_.assign(screen, screen + kScreenBytes);
    const bool waits = LookAtPlayer().waitsForEnter;
    if (waits && !waiting_ && ++waits_ == 2) done_ = true;
    waiting_ = waits;
  }

  bool PollInput(HostInput* input) override {
    if (done_) {
      if (closed_) return false;
      closed_ = true;
      *input = HostInput{};
      input->kind = HostInput::Kind::kClose;
      return true;
    }
    return HeadlessBackend::PollInput(input);
  }

  bool Exhausted() override { return closed_ || HeadlessBackend::Exhausted(); }

  const std::vector<uint8_t>& screen() const { return screen_; }

 private:
  std::vector<uint8_t> screen_;
  int waits_ = 0;
  bool waiting_ = false;
  bool done_ = false;
  bool closed_ = false;
};

}  // namespace

bool RenderPoster(const std::string& show, std::vector<uint8_t>* screen, std::string* error) {
  ShowSettings settings;
  settings.shows = {show};
  Show prepared;
  if (!prepared.Prepare(settings, error)) return false;
  PosterBackend backend;
  BeginPlay(&backend);
  PlayProgram(prepared.program());
  EndPlay();
  *screen = backend.screen();
  if (screen->size() != kScreenBytes) screen->assign(screenMemory, screenMemory + kScreenBytes);
  return true;
}

void ScaleGrays(const std::vector<uint8_t>& grays, int width, int height, int size, std::vector<uint8_t>* out,
                int* outWidth, int* outHeight) {
  const int longer = std::max(width, height);
  const int target = std::clamp(size, 1, longer);
  const int w = std::max(1, width * target / longer);
  const int h = std::max(1, height * target / longer);
  out->assign(static_cast<size_t>(w) * h, 0);
  for (int y = 0; y < h; ++y) {
    const int y0 = y * height / h, y1 = std::max(y0 + 1, (y + 1) * height / h);
    for (int x = 0; x < w; ++x) {
      const int x0 = x * width / w, x1 = std::max(x0 + 1, (x + 1) * width / w);
      uint32_t sum = 0;
      for (int sy = y0; sy < y1; ++sy) {
        for (int sx = x0; sx < x1; ++sx) sum += grays[static_cast<size_t>(sy) * width + sx];
      }
      const uint32_t count = static_cast<uint32_t>((y1 - y0) * (x1 - x0));
      (*out)[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>((sum + count / 2) / count);
    }
  }
  *outWidth = w;
  *outHeight = h;
}

bool EncodeGrayPng(const std::vector<uint8_t>& grays, int width, int height, std::vector<uint8_t>* png) {
  char* buffer = nullptr;
  size_t size = 0;
  FILE* stream = open_memstream(&buffer, &size);
  if (stream == nullptr) return false;
  const bool written = WriteGrayPng(stream, grays.data(), width, height);
  const bool closed = std::fclose(stream) == 0;
  if (written && closed) png->assign(buffer, buffer + size);
  std::free(buffer);
  return written && closed;
}
