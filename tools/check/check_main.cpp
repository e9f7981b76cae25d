#include "tools/check/check_main.h"

#include <filesystem>

#include "frontend/command_line.h"
#include <cstring>

#include "tools/check/report.h"
#include "tools/check/show_fix.h"
#include "tools/check/show_map.h"
#include "tools/check/show_checker.h"

namespace {

struct CheckCommand {
  ShowSetup setup;
  bool json = false;
  bool fix = false;
  bool inPlace = false;
  std::string map;
};

// An archive has no folder to fix: its name says so.
bool IsArchiveName(const std::string& path) {
  std::string lower;
  for (char c : path) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  for (const char* ending : {".zip", ".tar", ".tgz", ".tar.gz", ".tar.bz2", ".tar.xz", ".lzh", ".7z"}) {
    const size_t n = std::strlen(ending);
    if (lower.size() > n && lower.compare(lower.size() - n, n, ending) == 0) return true;
  }
  return false;
}

// A script is played from its folder; a folder is the root of the drives.
bool TakeShow(CheckCommand* c, const std::string& v, std::string* error) {
  std::error_code ec;
  ShowSetup& setup = c->setup;
  if (!setup.scriptFile.empty() || (!setup.root.empty() && std::filesystem::is_directory(v, ec))) {
    *error = "one script or folder only: " + v;
    return false;
  }
  if (std::filesystem::is_directory(v, ec)) {
    setup.root = v;
  } else if (std::filesystem::is_regular_file(v, ec)) {
    setup.scriptFile = v;
  } else {
    *error = "no such script or folder: " + v;
    return false;
  }
  return true;
}

const OptionSpec<CheckCommand> kCheckOptions[] = {
    {{"SHOW", nullptr, nullptr, "", "what to check: SCRIPT.TXT, one script from its folder (drive S:), or a folder, "
      "a copy of a device's drives (one-letter folders A, D, ...)", kEveryRun}, TakeShow},
    {kRootOption, [](CheckCommand* c, const std::string& v, std::string* e) { return TakeRootFolder(v, &c->setup.root, e); }},
    {kDriveOption,
     [](CheckCommand* c, const std::string& v, std::string* e) { return TakeDriveFolder(v, &c->setup.drives, e); }},
    {kProgramOption, [](CheckCommand* c, const std::string& v, std::string*) {
       c->setup.program = v;
       return true;
     }},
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
  if (c->inPlace && !c->fix) {
    *error = "--in-place goes with --fix";
    return false;
  }
  if (c->fix && !c->setup.scriptFile.empty() && IsArchiveName(c->setup.scriptFile)) {
    *error = "--fix: " + c->setup.scriptFile + " is an archive: unpack it and fix the folder";
    return false;
  }
  if (c->fix && c->setup.root.empty() && c->setup.scriptFile.empty()) {
    *error = "--fix: give the show's folder or script";
    return false;
  }
  if (!c->setup.root.empty() || !c->setup.drives.empty() || !c->setup.scriptFile.empty()) return true;
  *error = "nothing to check: give a script, a folder, --root or --drive";
  return false;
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

const VerbText kCheckText = {
    "flipshow check",
    "usage: flipshow check [options] [SCRIPT.TXT | FOLDER]\n"
    "Reads the show as the player would, without playing it, and reports each problem as\n"
    "PATH:LINE:COLUMN: error|warning|note: message, with the fix in the script's own words where there is\n"
    "one. Exit status 0 without errors, 1 with, 2 for a bad command line or a map or fix that cannot be written.\n",
    FindingsText()
};

}  // namespace

std::string CheckUsage() { return VerbUsage(kCheckText, CheckOptionInfos()); }

std::vector<const OptionInfo*> CheckOptionInfos() { return VerbOptionInfos<CheckCommand>(kCheckOptions); }

int CheckMain(const std::vector<std::string>& args, FILE* out, FILE* err) {
  CheckCommand command;
  const int answered = ReadCommandLine<CheckCommand>(args, kCheckOptions, kCheckText, &command, out, err, SomethingToCheck);
  if (answered != kRunTheVerb) return answered;
  std::string error;
  if (!MapShowDrives(command.setup, &error)) {
    std::fputs(BadCommandLine(kCheckText, error).c_str(), err);
    return 2;
  }
  if (command.fix) {
    // Read the show once to learn its text files, fix them, then check what was written.
    Report first;
    ShowChecker reader(&first, PictureSource::kLoad);
    reader.CheckShow(command.setup);
    namespace fs = std::filesystem;
    std::error_code ec;
    const bool single = !command.setup.scriptFile.empty();
    const std::string folder = single ? fs::absolute(command.setup.scriptFile, ec).parent_path().string()
                                      : fs::absolute(command.setup.root, ec).lexically_normal().string();
    std::string trimmed = folder;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    const std::string copy = command.inPlace ? "" : trimmed + ".fixed";
    std::vector<FixChange> changes;
    std::string list = reader.graph().list;
    if (!FixShow(trimmed, copy, reader.texts(), list, &changes, &error)) {
      std::fprintf(err, "flipshow check: %s\n", error.c_str());
      return 2;
    }
    for (const FixChange& change : changes) {
      std::fprintf(out, "fixed %s%s: %s\n", change.path.c_str(),
                   change.line > 0 ? (":" + std::to_string(change.line)).c_str() : "", change.what.c_str());
    }
    std::fprintf(out, "%zu %s in %s\n", changes.size(), changes.size() == 1 ? "change" : "changes",
                 copy.empty() ? trimmed.c_str() : copy.c_str());
    if (!copy.empty()) {
      if (single) {
        command.setup.scriptFile = copy + "/" + fs::path(command.setup.scriptFile).filename().string();
      } else {
        command.setup.root = copy;
      }
      if (!MapShowDrives(command.setup, &error)) {
        std::fputs(BadCommandLine(kCheckText, error).c_str(), err);
        return 2;
      }
    }
  }
  Report report;
  ShowChecker checker(&report, PictureSource::kLoad);
  bool mapWritten = true;
  if (!command.map.empty()) {
    checker.AtEnd([&](const ShowChecker& done) { mapWritten = WriteShowMap(command.map, done.graph(), report, &error); });
  }
  checker.CheckShow(command.setup);
  if (command.json) {
    report.WriteJson(out);
  } else {
    report.WriteText(out);
  }
  if (!mapWritten) {
    std::fprintf(err, "flipshow check: %s\n", error.c_str());
    return 2;
  }
  return report.Count(Severity::kError) > 0 ? 1 : 0;
}
