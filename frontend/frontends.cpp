#include "frontend/frontends.h"

#include <filesystem>

#include "frontend/headless_backend.h"
#include "frontend/sdl_backend.h"

namespace {

std::unique_ptr<Backend> OpenHeadless(const Options& options, std::string*) {
  auto backend = std::make_unique<HeadlessBackend>(options.keys, options.until, options.battery);
  if (!options.frames.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(options.frames, ec);  // a failure shows as frames not written
    backend->WriteFramesTo(options.frames);
  }
  return backend;
}

bool FinishHeadless(Backend& backend, const Options& options, std::string* error) {
  if (!static_cast<HeadlessBackend&>(backend).frameWriteFailed()) return true;
  *error = "--frames: cannot write frames into " + options.frames;
  return false;
}

std::unique_ptr<Backend> OpenDesktop(const Options& options, std::string* error) {
  DesktopSettings settings;
  settings.scale = options.scale;
  settings.fullscreen = options.fullscreen;
  settings.palette = options.grayPalette ? Palette::kGray : Palette::kLcd;
  settings.mute = options.mute;
  settings.battery = options.batteryGiven ? options.battery : -1;
  auto backend = std::make_unique<SdlBackend>();
  if (!backend->Open(settings, error)) {
    *error += "; try --headless";
    return nullptr;
  }
  return backend;
}

const Frontend kFrontends[] = {
    {"headless", true, OpenHeadless, FinishHeadless},
    {"desktop", false, OpenDesktop, nullptr},
};

}  // namespace

std::span<const Frontend> Frontends() { return kFrontends; }

const Frontend* ChooseFrontend(const Options& options, std::string* error) {
  for (const Frontend& frontend : Frontends()) {
    if (frontend.headless == options.headless) return &frontend;
  }
  *error = "this flipshow was built without a window; use --headless to play without one";
  return nullptr;
}
