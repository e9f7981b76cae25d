#include "verbs/check/check_main.h"

#include <cstring>
#include <filesystem>

#include "verbs/command_line.h"
#include "show/show.h"
#include "verbs/check/picture_probe.h"
#include "verbs/check/report.h"
#include "verbs/check/show_checker.h"
#include "verbs/check/show_fix.h"
#include "verbs/check/show_map.h"

namespace {

struct CheckCommand {
  ShowSettings show;
  bool json = false;
  bool fix = false;
  bool inPlace = false;
  std::string map;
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
    {{"--map", nullptr, "FILE", "Output",
      "also draw the show into FILE.svg (or FILE.html): each script a box with a thumbnail of its first picture, "
      "arrows for the F-keys and the -h jumps, the hotspot points, and each file's findings marked", kEveryRun},
     [](CheckCommand* c, const std::string& v, std::string* e) {
       if (!IsMapName(v)) {
         *e = "--map: the map is FILE.svg or FILE.html: " + v;
         return false;
       }
       c->map = v;
       return true;
     }},
    {{"--fix", nullptr, nullptr, "Fixing",
      "rewrite what has one certain fix (lines ending in CR alone, a UTF-8 byte-order mark, '/' in list paths) into a "
      "copy of the show's folder, FOLDER.fixed, say what changed, and check the copy", kEveryRun},
     [](CheckCommand* c, const std::string&, std::string*) {
       c->fix = true;
       return true;
     }},
    {{"--in-place", nullptr, nullptr, "Fixing", "with --fix: change the show's own files instead of a copy", kEveryRun},
     [](CheckCommand* c, const std::string&, std::string*) {
       c->inPlace = true;
       return true;
     }},
};

bool SomethingToCheck(CheckCommand* c, std::string* error) {
  const ShowSettings& s = c->show;
  if (c->inPlace && !c->fix) {
    *error = "--in-place goes with --fix";
    return false;
  }
  if (!s.root.empty() || !s.drives.empty() || !s.shows.empty() || s.demo) return true;
  *error = "nothing to check: give a script, a folder, an archive, pictures, --demo, --root or --drive";
  return false;
}

// The problems as the user knows the show: files of an unpacked archive or a slideshow by the
// names given, and nothing said of the private drive's state folder, which a folder of scripts
// has none of by design.
Report AsNamed(const Report& found, const Show& show, bool oneScript) {
  Report named;
  named.scripts = found.scripts;
  named.pictures = found.pictures;
  for (Problem problem : found.problems()) {
    if (problem.reason == Reason::kNoStateFolder && show.OnPrivateDrive(problem.path)) continue;
    // One script checked alone: its folder's other scripts are not the show's.
    if (problem.reason == Reason::kScriptUnreached && oneScript) continue;
    problem.path = show.Shown(problem.path);
    problem.message = show.ShownText(problem.message);
    named.Add(problem);
  }
  return named;
}

// The findings by their ids, as the reasons' table has them, wrapped to the usage's width.
std::string FindingsText() {
  std::string text = "\nFindings, by the id --json gives each (errors, then warnings, then notes):\n";
  for (const Severity severity : {Severity::kError, Severity::kWarning, Severity::kNote}) {
    std::string line = std::string("  ") + SeverityName(severity) + ":";
    for (size_t i = 0; i < static_cast<size_t>(Reason::kCount); ++i) {
      const ReasonInfo& info = ReasonOf(static_cast<Reason>(i));
      if (info.severity != severity) continue;
      const std::string word = std::string(" ") + info.id;
      if (line.size() + word.size() > 100) {
        text += line + "\n";
        line = "   ";
      }
      line += word;
    }
    text += line + "\n";
  }
  return text;
}

// Made on first use, so that the runs of other verbs never build it.
const VerbText& CheckText() {
  static const VerbText text = {
      "flipshow check",
      "usage: flipshow check [options] [SCRIPT.TXT | FOLDER | ARCHIVE | PICTURE...]\n"
      "Reads the show as the player would, without playing it, and reports each problem as\n"
      "PATH:LINE:COLUMN: error|warning|note: message, with the fix in the script's own words where there is\n"
      "one. Exit status 0 without errors, 1 with, 2 for a bad command line or a map or fix that cannot be written.\n",
      FindingsText()};
  return text;
}

// The folder --fix copies: the one named, a script's own, or --root's. False with the reason
// for a show that is no folder of the user's (an archive, pictures, the demo, drives alone).
bool FolderToFix(const ShowSettings& settings, ShowKind kind, std::string* folder, std::string* error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (settings.shows.size() == 1 && kind == ShowKind::kArchive) {
    *error = "--fix: " + settings.shows[0] + " is an archive: unpack it and fix the folder";
    return false;
  }
  if (settings.shows.size() == 1 && (kind == ShowKind::kScript || kind == ShowKind::kFolder)) {
    const fs::path named = fs::absolute(settings.shows[0], ec);
    *folder = (kind == ShowKind::kScript ? named.parent_path() : named).lexically_normal().string();
  } else if (settings.shows.empty() && !settings.root.empty()) {
    *folder = fs::absolute(settings.root, ec).lexically_normal().string();
  } else {
    *error = "--fix: give the show's folder, a script or --root";
    return false;
  }
  while (folder->size() > 1 && folder->back() == '/') folder->pop_back();
  return true;
}

// The show's problems, as found and as named for the user.
struct Checked {
  Report found;
  Report named;
  std::set<std::string> texts;
  std::string list;
};

bool CheckOnce(const ShowSettings& settings, const std::string& map, Show* show, Checked* checked, FILE* err,
               int* status) {
  std::string error;
  if (!show->Prepare(settings, &error)) {
    std::fputs(show->FailureStatus() == 2 ? BadCommandLine(CheckText(), error).c_str()
                                          : ("flipshow check: " + error + "\n").c_str(),
               err);
    *status = show->FailureStatus();
    return false;
  }
  for (const std::string& warning : show->warnings()) std::fprintf(err, "flipshow check: %s\n", warning.c_str());
  ShowSetup setup;
  setup.root = show->drives().root;
  setup.drives = show->drives().drives;
  setup.program = settings.program;
  setup.currentDir = show->drives().current;
  ShowChecker checker(&checked->found, PictureSource::kLoad);
  bool mapWritten = true;
  if (!map.empty()) {
    checker.AtEnd([&](const ShowChecker& done) {
      const auto named = [&](const std::string& text) { return show->ShownText(text); };
      mapWritten = WriteShowMap(map, done.graph(), checked->found, &error, named);
    });
  }
  // Advice for a file of an unpacked archive names it by its place in the archive.
  SetAdviceTemporaryFolder(show->UnpackedFolder());
  checker.CheckShow(setup);
  SetAdviceTemporaryFolder("");
  checked->named = AsNamed(checked->found, *show, settings.shows.size() == 1 && show->kind() == ShowKind::kScript);
  checked->texts = checker.texts();
  checked->list = checker.graph().list;
  if (!mapWritten) {
    std::fprintf(err, "flipshow check: %s\n", error.c_str());
    *status = 2;
    return false;
  }
  return true;
}

// Fixes the show's folder into its copy (or in place) and prints what changed; then the
// settings name the copy. False with the exit status.
bool Fix(CheckCommand* command, ShowKind kind, const Checked& checked, FILE* out, FILE* err, int* status) {
  std::string folder, error;
  if (!FolderToFix(command->show, kind, &folder, &error)) {
    std::fputs(BadCommandLine(CheckText(), error).c_str(), err);
    *status = 2;
    return false;
  }
  const std::string copy = command->inPlace ? "" : folder + ".fixed";
  std::vector<FixChange> changes;
  if (!FixShow(folder, copy, checked.texts, checked.list, &changes, &error)) {
    std::fprintf(err, "flipshow check: %s\n", error.c_str());
    *status = 2;
    return false;
  }
  for (const FixChange& change : changes) {
    std::fprintf(out, "fixed %s%s: %s\n", change.path.c_str(),
                 change.line > 0 ? (":" + std::to_string(change.line)).c_str() : "", change.what.c_str());
  }
  std::fprintf(out, "%zu %s in %s\n", changes.size(), changes.size() == 1 ? "change" : "changes",
               copy.empty() ? folder.c_str() : copy.c_str());
  if (copy.empty()) return true;
  namespace fs = std::filesystem;
  ShowSettings& s = command->show;
  if (!s.shows.empty()) {
    s.shows[0] = kind == ShowKind::kScript ? copy + "/" + fs::path(s.shows[0]).filename().string() : copy;
  } else {
    s.root = copy;
  }
  return true;
}


}  // namespace

std::string CheckUsage() { return VerbUsage(CheckText(), CheckOptionInfos()); }

std::vector<const OptionInfo*> CheckOptionInfos() { return VerbOptionInfos<CheckCommand>(kCheckOptions); }

int CheckMain(const std::vector<std::string>& args, FILE* out, FILE* err, const ShowSettings& base) {
  CheckCommand command;
  command.show = base;
  const int answered = ReadCommandLine<CheckCommand>(args, kCheckOptions, CheckText(), &command, out, err, SomethingToCheck);
  if (answered != kRunTheVerb) return answered;
  int status = 0;
  if (command.fix) {
    // An archive is refused before it is unpacked: there is no folder of the user's to fix.
    ShowKind kind = ShowKind::kScript;
    std::string why;
    if (command.show.shows.size() == 1 && KindOfShows(command.show.shows, nullptr, &kind, &why) &&
        kind == ShowKind::kArchive) {
      std::fputs(BadCommandLine(CheckText(), "--fix: " + command.show.shows[0] +
                                                " is an archive: unpack it and fix the folder").c_str(),
                 err);
      return 2;
    }
    // Read the show once to learn its text files, fix them, then check what was written.
    Show first;
    Checked before;
    if (!CheckOnce(command.show, "", &first, &before, err, &status)) return status;
    if (!Fix(&command, first.kind(), before, out, err, &status)) return status;
  }
  Show show;
  Checked checked;
  if (!CheckOnce(command.show, command.map, &show, &checked, err, &status)) return status;
  const Report& report = checked.named;
  if (command.json) {
    report.WriteJson(out);
  } else {
    report.WriteText(out);
  }
  return report.Count(Severity::kError) > 0 ? 1 : 0;
}

int CheckMain(const std::vector<std::string>& args, FILE* out, FILE* err) { return CheckMain(args, out, err, {}); }
