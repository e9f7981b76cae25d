#include "tools/check/check_main.h"

#include <filesystem>

#include "show/show_kind.h"
#include "tools/check/mapped_show.h"
#include "tools/check/report.h"
#include "tools/check/show_checker.h"

namespace {

// Parses the arguments of a play run that say what is read. False with a reason.
bool ParseShowArgs(const std::vector<std::string>& args, ShowSetup* setup, bool* json, bool* help,
                   std::string* error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const auto value = [&](std::string* out) {
      if (i + 1 >= args.size()) {
        *error = arg + " needs a value";
        return false;
      }
      *out = args[++i];
      return true;
    };
    std::error_code ec;
    if (arg == "--json") {
      *json = true;
    } else if (arg == "--help" || arg == "-h") {
      *help = true;
    } else if (arg == "--root") {
      if (!value(&setup->root)) return false;
      if (!std::filesystem::is_directory(setup->root, ec)) {
        *error = "--root: no such folder: " + setup->root;
        return false;
      }
    } else if (arg == "--drive") {
      std::string mapping;
      if (!value(&mapping)) return false;
      const char letter = mapping.empty() ? '\0' : static_cast<char>(mapping[0] & ~0x20);
      if (mapping.size() < 3 || mapping[1] != '=' || letter < 'A' || letter > 'Z') {
        *error = "--drive: not X=DIR: " + mapping;
        return false;
      }
      if (!std::filesystem::is_directory(mapping.substr(2), ec)) {
        *error = "--drive: no such folder: " + mapping.substr(2);
        return false;
      }
      setup->drives.emplace_back(letter, mapping.substr(2));
    } else if (arg == "--program") {
      if (!value(&setup->program)) return false;
    } else if (!arg.empty() && arg[0] == '-') {
      *error = "unknown option " + arg;
      return false;
    } else if (!setup->scriptFile.empty() || (!setup->root.empty() && std::filesystem::is_directory(arg, ec))) {
      *error = "one script or folder only: " + arg;
      return false;
    } else if (std::filesystem::is_directory(arg, ec)) {
      setup->root = arg;
    } else if (std::filesystem::is_regular_file(arg, ec)) {
      setup->scriptFile = arg;
    } else {
      *error = "no such script or folder: " + arg;
      return false;
    }
  }
  if (setup->root.empty() && setup->drives.empty() && setup->scriptFile.empty()) {
    *error = "nothing to check: give a script, a folder, --root or --drive";
    return false;
  }
  return true;
}

}  // namespace

std::string CheckUsage() {
  return "usage: flipshow check [--json] [SCRIPT.TXT | FOLDER] [--root DIR] [--drive X=DIR] [--program DOSPATH]\n"
         "Reads the show as the player would, without playing it, and reports each problem as\n"
         "PATH:LINE: error|warning|note: message. Exit status 0 without errors, 1 with, 2 for a bad command line.\n";
}

int CheckMain(const std::vector<std::string>& args, FILE* out, FILE* err) {
  ShowSetup setup;
  bool json = false, help = false;
  std::string error;
  if (!ParseShowArgs(args, &setup, &json, &help, &error) && !help) {
    std::fprintf(err, "flipshow check: %s (see flipshow check --help)\n", error.c_str());
    return 2;
  }
  if (help) {
    std::fputs(CheckUsage().c_str(), out);
    return 0;
  }
  // An archive is read as it is played: unpacked, its drives or its folder of scripts mapped.
  MappedShow archive;
  if (!setup.scriptFile.empty() && ShowKindOf(setup.scriptFile) == ShowKind::kArchive) {
    if (!archive.Map(setup.scriptFile, &error)) {
      std::fprintf(err, "flipshow check: %s\n", error.c_str());
      return archive.status();
    }
    const std::string program = setup.program;
    setup = archive.setup();
    setup.program = program;
  }
  if (!MapShowDrives(setup, &error)) {
    std::fprintf(err, "flipshow check: %s\n", error.c_str());
    return 2;
  }
  Report report;
  ShowChecker checker(&report, PictureSource::kLoad);
  checker.CheckShow(setup);
  if (json) {
    report.WriteJson(out);
  } else {
    report.WriteText(out);
  }
  return report.Count(Severity::kError) > 0 ? 1 : 0;
}
