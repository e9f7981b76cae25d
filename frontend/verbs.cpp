#include "frontend/verbs.h"

#include <cstdio>
#include <string>
#include <vector>

#include "frontend/options.h"
#include "frontend/run.h"
#include "tools/check/check_main.h"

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

// flipshow check [the arguments of a play run]: the show's problems in plain words.
int CheckVerb(std::span<const std::string> args) {
  return CheckMain(std::vector<std::string>(args.begin(), args.end()), stdout, stderr);
}

// flipshow new DIR: a ready drive tree for a new show.
int NewVerb(std::span<const std::string> args) {
  return NewShowMain(std::vector<std::string>(args.begin(), args.end()), stdout, stderr);
}

const Verb kVerbs[] = {
    {nullptr, "play picture scripts, in a window or headless", PlayMain},
    {"check", "read a show as the player would, without playing it, and report its problems", CheckVerb},
    {"new", "make a drive tree for a new show: DIR/A/SHOW, its list file and state folder", NewVerb},
};

}  // namespace

std::span<const Verb> FlipshowVerbs() { return kVerbs; }
