#include "backends/desktop/desktop_loader.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "app/player_state.h"
#include "backends/desktop/desktop_module.h"
#include "platform/module_loader.h"
#include "media/named_output.h"
#include "media/png_writer.h"
#include "platform/host/runtime.h"
#include "platform/host_fs.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kHeadlessHint = "; use --headless to play without one";

void ViewOrigin(int16_t* x, int16_t* y) {
  *x = player.viewX;
  *y = player.viewY;
}

// F12: the screen into a new file, written whole or not at all, as every file named for output
// is; one line says where, or why not.
void SaveScreenshot(const uint8_t* screen) {
  const char* pictures = std::getenv("XDG_PICTURES_DIR");
  std::error_code ec;
  const std::string folder = pictures != nullptr && pictures[0] != '\0' && fs::is_directory(pictures, ec) ? pictures : ".";
  const std::string path = ScreenshotPath(folder, std::time(nullptr));
  NamedOutput out;
  std::string why;
  bool saved = out.Open(path, NamedOutputLife::kShort, &why);
  errno = 0;
  if (saved && !WriteScreenPng(out.file(), screen)) {
    why = errno != 0 ? std::strerror(errno) : "the picture could not be made";
    saved = false;
  }
  saved = saved && out.Commit(&why);
  std::string shown = fs::absolute(path, ec).lexically_normal().string();
  if (ec) shown = path;  // the current folder is gone
  if (saved) {
    std::fprintf(stderr, "flipshow: screenshot saved as %s\n", shown.c_str());
  } else {
    std::fprintf(stderr, "flipshow: cannot save the screenshot %s: %s\n", shown.c_str(), why.c_str());
  }
}

}  // namespace

std::string ScreenshotPath(const std::string& folder, std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string stem = (fs::path(folder) / (std::string("flipshow-") + stamp)).string();
  std::string path = stem + ".png";
  for (int n = 2; FsNameExists(path); ++n) path = stem + "-" + std::to_string(n) + ".png";
  return path;
}

std::vector<std::string> DesktopModuleCandidates(const std::string& programPath) {
  return ModuleCandidates(programPath, FLIPSHOW_DESKTOP_MODULE);
}

std::unique_ptr<Backend> OpenDesktop(const FrontendSettings& given, std::string* error) {
  auto* open = reinterpret_cast<FlipshowDesktopOpen*>(
      LoadModuleEntry(FLIPSHOW_DESKTOP_MODULE, FLIPSHOW_DESKTOP_ENTRY, "the window part", error));
  if (open == nullptr) {
    *error += kHeadlessHint;
    return nullptr;
  }
  DesktopSettings settings;
  settings.scale = given.scale;
  settings.fullscreen = given.fullscreen;
  settings.palette = given.grayPalette ? Palette::kGray : Palette::kLcd;
  settings.mute = given.mute;
  settings.battery = given.batteryGiven ? given.battery : -1;
  settings.show = given.showName.c_str();
  static const DesktopHost host = {HostKeyMessageHeld, ViewOrigin, SaveScreenshot};
  char reason[1024] = "";
  std::unique_ptr<Backend> backend(open(kDesktopInterface, &host, &settings, reason, sizeof reason));
  if (backend == nullptr) *error = OneLine(reason) + kHeadlessHint;
  return backend;
}
