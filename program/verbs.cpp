#include "program/verbs.h"

#include <cstdio>
#include <string>
#include <vector>

#include "program/convert_module.h"
#include "backends/frontends.h"
#include "platform/module_loader.h"
#include "program/options.h"
#include "program/poster.h"
#include "program/run.h"
#include "verbs/check/check_main.h"
#include "verbs/share/share_verbs.h"

namespace {

// flipshow [options] [SHOW]: plays, in a window or headless; with no argument at all, says how.
int PlayMain(std::span<const std::string> args) {
  if (args.empty()) {
    std::fputs(HintText().c_str(), stderr);
    return 2;
  }
  Options options;
  std::string error;
  const CommandAnswer answer = ParsePlayCommand(args, &options, &error);
  if (answer == CommandAnswer::kRun) return RunPlayer(options);  // no usage text is needed
  VerbText text = PlayText();
  text.tail += FrontendsUsage() + VerbsUsage(FlipshowVerbs());
  return AnswerCommand(answer, text, VerbOptionInfos(PlayOptions()), error, stdout, stderr);
}

// flipshow check [the arguments of a play run]: the show's problems in plain words.
int CheckVerb(std::span<const std::string> args) {
  ShowSettings found;  // what a show needs of this program: its file (the demo beside it), the converter
  found.programFile = ProgramPath();
  found.slideshow.convert = RunConverter;
  return CheckMain(std::vector<std::string>(args.begin(), args.end()), stdout, stderr, found);
}

// flipshow new DIR: a ready drive tree for a new show.
int NewVerb(std::span<const std::string> args) {
  return NewShowMain(std::vector<std::string>(args.begin(), args.end()), stdout, stderr);
}

// flipshow convert IN... OUT [options]: pictures made into the player's files, by the
// converter's module, which only this verb loads.
int ConvertVerb(std::span<const std::string> args) {
  std::string error;
  const int status = RunConverter(std::vector<std::string>(args.begin(), args.end()), &error);
  if (status < 0) {
    std::fprintf(stderr, "flipshow convert: %s\n", error.c_str());
    return 2;
  }
  return status;
}

// flipshow pack, publish, thumbnail: a show shared as one file, a web page, a preview.
int PackVerb(std::span<const std::string> args) { return PackMain({args.begin(), args.end()}); }
int PublishVerb(std::span<const std::string> args) { return PublishMain({args.begin(), args.end()}, RenderPoster); }
int ThumbnailVerb(std::span<const std::string> args) { return ThumbnailMain({args.begin(), args.end()}, RenderPoster); }

const Verb kVerbs[] = {
    {nullptr, "play picture scripts, in a window or headless", PlayMain,
     [] { return VerbOptionInfos(PlayOptions()); }},
    {"check", "read a show as the player would, without playing it, and report its problems", CheckVerb,
     CheckOptionInfos},
    {"new", "make a drive tree for a new show: DIR/A/SHOW, its list file and state folder", NewVerb,
     NewShowOptionInfos},
    {"convert", "make pictures into the player's BMP and MGB files, in its four grays and at a size it shows, "
                "or into PNG previews of them", ConvertVerb},
    {"pack", "check a show and write one zip (.fsz) of exactly the files it uses, the same bytes every time",
     PackVerb, PackOptionInfos},
    {"publish", "write a folder of static web files (or one page) that plays the show in a browser", PublishVerb,
     PublishOptionInfos},
    {"thumbnail", "draw a show's poster or a picture as a PNG preview for a file manager", ThumbnailVerb,
     ThumbnailOptionInfos},
};

}  // namespace

std::string FrontendsUsage() {
  std::string text = "\nFrontends (--headless chooses the first, a run without it the desktop):\n";
  for (const Frontend& frontend : Frontends()) text += UsageRow(frontend.name, frontend.description);
  return text;
}

std::span<const Verb> FlipshowVerbs() { return kVerbs; }
