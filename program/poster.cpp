#include "program/poster.h"

#include "backends/headless/headless_backend.h"
#include "backends/play_program.h"
#include "backends/run_ending.h"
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

