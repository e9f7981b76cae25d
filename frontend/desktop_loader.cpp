#include "frontend/desktop_loader.h"

#include <dlfcn.h>

#include <filesystem>

#include "frontend/desktop_module.h"
#include "platform/host/runtime.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kHeadlessHint = "; use --headless to play without one";

// The program's own file, as the system knows it.
std::string ProgramPath() {
#if defined(__linux__)
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) return self.string();
#endif
  return "";
}

std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

// Loads the module once; its entry point, or nullptr with a one-line reason.
FlipshowDesktopOpen* LoadEntry(std::string* error) {
  const std::vector<std::string> candidates = DesktopModuleCandidates(ProgramPath());
  for (const std::string& path : candidates) {
    std::error_code ec;
    if (!fs::exists(path, ec)) continue;
    // Kept loaded to the end of the process: SDL leaves threads and handlers behind.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      *error = "the window part cannot be loaded: " + OneLine(dlerror());
      return nullptr;
    }
    void* entry = dlsym(module, FLIPSHOW_DESKTOP_ENTRY);
    if (entry == nullptr) {
      *error = "the window part cannot be loaded: " + path + " has no " FLIPSHOW_DESKTOP_ENTRY;
      return nullptr;
    }
    return reinterpret_cast<FlipshowDesktopOpen*>(entry);
  }
  std::string where;
  for (const std::string& path : candidates) where += (where.empty() ? "" : " nor ") + path;
  *error = "the window part cannot be loaded: there is no " + (where.empty() ? std::string(FLIPSHOW_DESKTOP_MODULE) : where);
  return nullptr;
}

}  // namespace

std::vector<std::string> DesktopModuleCandidates(const std::string& programPath) {
  if (programPath.empty()) return {};
  const fs::path folder = fs::path(programPath).parent_path();
  return {(folder / FLIPSHOW_DESKTOP_MODULE).string(),
          (folder / FLIPSHOW_DESKTOP_MODULE_FROM_BIN / FLIPSHOW_DESKTOP_MODULE).lexically_normal().string()};
}

std::unique_ptr<Backend> OpenDesktop(const Options& options, std::string* error) {
  FlipshowDesktopOpen* open = LoadEntry(error);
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
