#include "frontend/verbs.h"

#include <cstdio>
#include <string>

#include "frontend/options.h"
#include "frontend/run.h"

namespace {

// flipshow [options] [SCRIPT.TXT]: plays, in a window or headless.
int PlayMain(std::span<const std::string> args) {
  Options options;
  std::string error;
  if (!ParseOptions(args, &options, &error)) {
    std::fprintf(stderr, "flipshow: %s (see flipshow --help)\n", error.c_str());
    return 2;
  }
  if (options.help) {
    std::fputs((UsageText() + VerbsUsage(FlipshowVerbs())).c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("flipshow %s\n", FLIPSHOW_VERSION);
    return 0;
  }
  return RunPlayer(options);
}

const Verb kVerbs[] = {
    {nullptr, "play picture scripts, in a window or headless", PlayMain},
};

}  // namespace

std::span<const Verb> FlipshowVerbs() { return kVerbs; }
