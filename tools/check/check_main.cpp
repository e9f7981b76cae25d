#include "tools/check/check_main.h"

#include <filesystem>

#include "frontend/command_line.h"
#include "show/show.h"
#include "tools/check/report.h"
#include "tools/check/show_checker.h"

namespace {

struct CheckCommand {
  ShowSettings show;
  bool json = false;
};

// What to check, as the player takes what to play.
bool TakeShow(CheckCommand* c, const std::string& v, std::string* error) {
  std::error_code ec;
  if (!std::filesystem::exists(v, ec)) {
    *error = "no such file or folder: " + v;
    return false;
  }
  c->show.shows.push_back(v);
  return true;
}

const OptionSpec<CheckCommand> kCheckOptions[] = {
    {{"SHOW", nullptr, nullptr, "", "what to check, as flipshow plays it: SCRIPT.TXT, one script from its folder "
      "(drive S:); a folder, a copy of a device's drives (one-letter folders A, D, ...) or a folder of scripts; an "
      "archive holding either; or picture files, a slideshow", kEveryRun}, TakeShow},
    {kRootOption, [](CheckCommand* c, const std::string& v, std::string* e) { return TakeRootFolder(v, &c->show.root, e); }},
    {kDriveOption,
     [](CheckCommand* c, const std::string& v, std::string* e) { return TakeDriveFolder(v, &c->show.drives, e); }},
    {{"--demo", nullptr, nullptr, "Drives", "unless a show, --root or --drive is given, the bundled demo show, "
      "from your own copy of it as flipshow --demo plays it", kEveryRun},
     [](CheckCommand* c, const std::string&, std::string*) {
       c->show.demo = true;
       return true;
     }},
    {kProgramOption, [](CheckCommand* c, const std::string& v, std::string*) {
       c->show.program = v;
       return true;
     }},
    {{"--delay", nullptr, "MS", "Slideshow", "each picture for MS milliseconds, as flipshow --delay shows them",
      kEveryRun},
     [](CheckCommand* c, const std::string& v, std::string* e) { return ParseSlideshowDelay(v, &c->show.slideshow.delay, e); }},
    {{"--fit", nullptr, "WxH", "Slideshow", "pictures converted for the slideshow made as large as fits in W x H",
      kEveryRun},
     [](CheckCommand* c, const std::string& v, std::string* e) { return ParseSlideshowFit(v, &c->show.slideshow.fit, e); }},
    {{"--json", nullptr, nullptr, "Output", "the report as one JSON document", kEveryRun},
     [](CheckCommand* c, const std::string&, std::string*) {
       c->json = true;
       return true;
     }},
};

bool SomethingToCheck(CheckCommand* c, std::string* error) {
  const ShowSettings& s = c->show;
  if (!s.root.empty() || !s.drives.empty() || !s.shows.empty() || s.demo) return true;
  *error = "nothing to check: give a script, a folder, an archive, pictures, --demo, --root or --drive";
  return false;
}

// The problems as the user knows the show: files of an unpacked archive or a slideshow by the
// names given, and nothing said of the private drive's state folder, which a folder of scripts
// has none of by design.
Report AsNamed(const Report& found, const Show& show) {
  Report named;
  named.scripts = found.scripts;
  named.pictures = found.pictures;
  for (Problem problem : found.problems()) {
    if (problem.reason == Reason::kNoStateFolder && show.OnPrivateDrive(problem.path)) continue;
    problem.path = show.Shown(problem.path);
    problem.message = show.ShownText(problem.message);
    named.Add(problem);
  }
  return named;
}

const VerbText kCheckText = {
    "flipshow check",
    "usage: flipshow check [options] [SCRIPT.TXT | FOLDER | ARCHIVE | PICTURE...]\n"
    "Reads the show as the player would, without playing it, and reports each problem as\n"
    "PATH:LINE: error|warning|note: message. Exit status 0 without errors, 1 with, 2 for a bad command line.\n",
    ""};

}  // namespace

std::string CheckUsage() { return VerbUsage(kCheckText, CheckOptionInfos()); }

std::vector<const OptionInfo*> CheckOptionInfos() { return VerbOptionInfos<CheckCommand>(kCheckOptions); }

int CheckMain(const std::vector<std::string>& args, FILE* out, FILE* err, const ShowSettings& base) {
  CheckCommand command;
  command.show = base;
  const int answered = ReadCommandLine<CheckCommand>(args, kCheckOptions, kCheckText, &command, out, err, SomethingToCheck);
  if (answered != kRunTheVerb) return answered;
  std::string error;
  Show show;
  if (!show.Prepare(command.show, &error)) {
    std::fputs(show.FailureStatus() == 2 ? BadCommandLine(kCheckText, error).c_str()
                                         : ("flipshow check: " + error + "\n").c_str(),
               err);
    return show.FailureStatus();
  }
  for (const std::string& warning : show.warnings()) std::fprintf(err, "flipshow check: %s\n", warning.c_str());
  ShowSetup setup;
  setup.root = show.drives().root;
  setup.drives = show.drives().drives;
  setup.program = command.show.program;
  setup.currentDir = show.drives().current;
  Report found;
  ShowChecker checker(&found, PictureSource::kLoad);
  checker.CheckShow(setup);
  const Report report = AsNamed(found, show);
  if (command.json) {
    report.WriteJson(out);
  } else {
    report.WriteText(out);
  }
  return report.Count(Severity::kError) > 0 ? 1 : 0;
}

int CheckMain(const std::vector<std::string>& args, FILE* out, FILE* err) { return CheckMain(args, out, err, {}); }
