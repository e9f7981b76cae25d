// flipshow: plays picture scripts in a window, or headless on a virtual clock.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "frontend/options.h"
#include "frontend/run.h"

namespace {

bool HasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && value[0] != '\0') return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string error;
  if (!ParseOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "flipshow: %s (see flipshow --help)\n", error.c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(UsageText().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("flipshow %s\n", FLIPSHOW_VERSION);
    return 0;
  }
  if (!options.headless && !HasDisplay()) {
    std::fprintf(stderr, "flipshow: no display to open a window on (DISPLAY and WAYLAND_DISPLAY are unset); "
                         "use --headless to play without one\n");
    return 2;
  }
  return RunPlayer(options);
}
