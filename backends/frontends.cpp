#include "backends/frontends.h"

#include <algorithm>
#include <filesystem>

#include "backends/headless/headless_backend.h"
#if FLIPSHOW_DESKTOP
#include "backends/desktop/desktop_loader.h"
#endif

namespace {

std::unique_ptr<Backend> OpenHeadless(const FrontendSettings& settings, std::string*) {
  auto backend = std::make_unique<HeadlessBackend>(settings.keys, settings.until, settings.battery);
  backend->EndWhen(settings.ending);
  if (settings.autoEnterGiven) backend->AutoEnterAfter(settings.autoEnter);
  if (settings.progress) backend->ShowProgress(settings.progressAtOnce);
  if (!settings.frames.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(settings.frames, ec);  // a failure shows as frames not written
    backend->WriteFramesTo(settings.frames);
  }
  return backend;
}

// The headless frontend's operations get the backend its own `open` made.
HeadlessBackend& Headless(Backend& backend) { return static_cast<HeadlessBackend&>(backend); }

void RecordHeadless(Backend& backend, ScreenRecorder* recorder) { Headless(backend).RecordInto(recorder); }

std::FILE* HeadlessLines(Backend& backend) { return Headless(backend).LinesAboveProgress(); }

bool FinishHeadless(Backend& backend, const FrontendSettings& settings, std::string* error) {
  HeadlessBackend& headless = Headless(backend);
  headless.EndProgress();
  if (headless.FinishFrames()) return true;
  *error = "--frames: cannot write frames into " + settings.frames;
  return false;
}

std::vector<Frontend>& Table() {
  static std::vector<Frontend> table = {
      {kHeadlessFrontend, "no window: a virtual clock, keys from a list, screens into files",
       kScriptedKeys | kFrames | kRecording, OpenHeadless, RecordHeadless, HeadlessLines, FinishHeadless},
#if FLIPSHOW_DESKTOP
      {kDesktopFrontend, "a window on the display, with sound, the real clock and the user's keys", kWindow,
       OpenDesktop},
#endif
  };
  return table;
}

constexpr size_t kBuiltIn = FLIPSHOW_DESKTOP ? 2 : 1;

}  // namespace

std::span<const Frontend> Frontends() { return Table(); }

void RegisterFrontend(const Frontend& frontend) {
  UnregisterFrontend(frontend.name);
  Table().push_back(frontend);
}

void UnregisterFrontend(const std::string& name) {
  std::vector<Frontend>& table = Table();
  table.erase(std::remove_if(table.begin() + kBuiltIn, table.end(),
                             [&name](const Frontend& frontend) { return name == frontend.name; }),
              table.end());
}

const Frontend* ChooseFrontend(const std::string& name, std::string* error) {
  for (const Frontend& frontend : Frontends()) {
    if (name == frontend.name) return &frontend;
  }
  if (name == kDesktopFrontend) {
    *error = "this flipshow was built without a window; use --headless to play without one";
  } else {
    *error = "no frontend named " + name;
  }
  return nullptr;
}
