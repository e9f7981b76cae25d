// flipshow: plays picture scripts in a window, or headless on a virtual clock.
#include <cstdio>
#include <string>

#include "frontend/options.h"
#include "frontend/run.h"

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
  return RunPlayer(options);
}
