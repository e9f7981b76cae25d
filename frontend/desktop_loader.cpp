#include "frontend/desktop_loader.h"

#include "frontend/desktop_module.h"
#include "frontend/module_loader.h"
#include "platform/host/runtime.h"

namespace {

constexpr const char* kHeadlessHint = "; use --headless to play without one";

}  // namespace

std::vector<std::string> DesktopModuleCandidates(const std::string& programPath) {
  return ModuleCandidates(programPath, FLIPSHOW_DESKTOP_MODULE);
}

std::unique_ptr<Backend> OpenDesktop(const Options& options, std::string* error) {
  auto* open = reinterpret_cast<FlipshowDesktopOpen*>(
      LoadModuleEntry(FLIPSHOW_DESKTOP_MODULE, FLIPSHOW_DESKTOP_ENTRY, "the window part", error));
  if (open == nullptr) {
    *error += kHeadlessHint;
    return nullptr;
  }
  DesktopSettings settings;
  settings.scale = options.scale;
  settings.fullscreen = options.fullscreen;
  settings.palette = options.grayPalette ? Palette::kGray : Palette::kLcd;
  settings.mute = options.mute;
  settings.battery = options.batteryGiven ? options.battery : -1;
  static const DesktopHost host = {HostKeyMessageHeld};
  char reason[1024] = "";
  std::unique_ptr<Backend> backend(open(kDesktopInterface, &host, &settings, reason, sizeof reason));
  if (backend == nullptr) *error = OneLine(reason) + kHeadlessHint;
  return backend;
}
