#include "tools/check/check_main.h"

#include <filesystem>

#include "frontend/command_line.h"
#include "show/show_kind.h"
#include "tools/check/mapped_show.h"
#include "tools/check/report.h"
#include "tools/check/show_checker.h"

namespace {

struct CheckCommand {
  ShowSetup setup;
  bool json = false;
};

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
};

bool SomethingToCheck(CheckCommand* c, std::string* error) {
  if (!c->setup.root.empty() || !c->setup.drives.empty() || !c->setup.scriptFile.empty()) return true;
  *error = "nothing to check: give a script, a folder, --root or --drive";
  return false;
}

const VerbText kCheckText = {
    "flipshow check",
    "usage: flipshow check [options] [SCRIPT.TXT | FOLDER]\n"
    "Reads the show as the player would, without playing it, and reports each problem as\n"
    "PATH:LINE: error|warning|note: message. Exit status 0 without errors, 1 with, 2 for a bad command line.\n",
    ""};

}  // namespace

std::string CheckUsage() { return VerbUsage(kCheckText, CheckOptionInfos()); }

std::vector<const OptionInfo*> CheckOptionInfos() { return VerbOptionInfos<CheckCommand>(kCheckOptions); }

int CheckMain(const std::vector<std::string>& args, FILE* out, FILE* err) {
  CheckCommand command;
  const int answered = ReadCommandLine<CheckCommand>(args, kCheckOptions, kCheckText, &command, out, err, SomethingToCheck);
  if (answered != kRunTheVerb) return answered;
  std::string error;
  // An archive is read as it is played: unpacked, its drives or its folder of scripts mapped.
  MappedShow archive;
  if (!command.setup.scriptFile.empty() && ShowKindOf(command.setup.scriptFile) == ShowKind::kArchive) {
    if (!archive.Map(command.setup.scriptFile, &error)) {
      std::fprintf(err, "flipshow check: %s\n", error.c_str());
      return archive.status();
    }
    const std::string program = command.setup.program;
    command.setup = archive.setup();
    command.setup.program = program;
  }
  if (!MapShowDrives(command.setup, &error)) {
    std::fputs(BadCommandLine(kCheckText, error).c_str(), err);
    return 2;
  }
  Report report;
  ShowChecker checker(&report, PictureSource::kLoad);
  checker.CheckShow(command.setup);
  if (command.json) {
    report.WriteJson(out);
  } else {
    report.WriteText(out);
  }
  return report.Count(Severity::kError) > 0 ? 1 : 0;
}
