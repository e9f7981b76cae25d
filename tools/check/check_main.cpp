#include "tools/check/check_main.h"

#include <cstdlib>
#include <filesystem>

#include "show/show.h"
#include "tools/check/report.h"
#include "tools/check/show_checker.h"

namespace {

// A play run's arguments that say what is played, as the show layer takes them. False with a
// reason.
bool ParseShowArgs(const std::vector<std::string>& args, ShowSettings* settings, bool* json, bool* help,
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
    } else if (arg == "--demo") {
      settings->demo = true;
    } else if (arg == "--root") {
      if (!value(&settings->root)) return false;
      if (!std::filesystem::is_directory(settings->root, ec)) {
        *error = "--root: no such folder: " + settings->root;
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
      settings->drives.emplace_back(letter, mapping.substr(2));
    } else if (arg == "--program") {
      if (!value(&settings->program)) return false;
    } else if (arg == "--fit") {
      if (!value(&settings->slideshow.fit)) return false;
    } else if (arg == "--delay") {
      std::string ms;
      if (!value(&ms)) return false;
      char* end = nullptr;
      const unsigned long delay = std::strtoul(ms.c_str(), &end, 10);
      if (ms.empty() || *end != '\0' || delay > kMostDelay || delay % kDelayStep != 0) {
        *error = "--delay: not a time of 0 to " + std::to_string(kMostDelay) + " ms in steps of " +
                 std::to_string(kDelayStep) + ": " + ms;
        return false;
      }
      settings->slideshow.delay = static_cast<uint32_t>(delay);
    } else if (!arg.empty() && arg[0] == '-') {
      *error = "unknown option " + arg;
      return false;
    } else if (!std::filesystem::exists(arg, ec)) {
      *error = "no such file or folder: " + arg;
      return false;
    } else {
      settings->shows.push_back(arg);
    }
  }
  if (settings->root.empty() && settings->drives.empty() && settings->shows.empty() && !settings->demo) {
    *error = "nothing to check: give a script, a folder, an archive, pictures, --demo, --root or --drive";
    return false;
  }
  return true;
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

}  // namespace

std::string CheckUsage() {
  return "usage: flipshow check [--json] [SCRIPT.TXT | FOLDER | ARCHIVE | PICTURE... | --demo] [--root DIR]\n"
         "                      [--drive X=DIR] [--program DOSPATH] [--delay MS] [--fit WxH]\n"
         "Reads the show as the player would, without playing it, and reports each problem as\n"
         "PATH:LINE: error|warning|note: message. Exit status 0 without errors, 1 with, 2 for a bad command line.\n";
}

int CheckMain(const std::vector<std::string>& args, FILE* out, FILE* err, const ShowSettings& base) {
  ShowSettings settings = base;
  bool json = false, help = false;
  std::string error;
  if (!ParseShowArgs(args, &settings, &json, &help, &error) && !help) {
    std::fprintf(err, "flipshow check: %s (see flipshow check --help)\n", error.c_str());
    return 2;
  }
  if (help) {
    std::fputs(CheckUsage().c_str(), out);
    return 0;
  }
  Show show;
  if (!show.Prepare(settings, &error)) {
    std::fprintf(err, "flipshow check: %s\n", error.c_str());
    return show.FailureStatus();
  }
  for (const std::string& warning : show.warnings()) std::fprintf(err, "flipshow check: %s\n", warning.c_str());
  ShowSetup setup;
  setup.root = show.drives().root;
  setup.drives = show.drives().drives;
  setup.program = settings.program;
  setup.currentDir = show.drives().current;
  Report found;
  ShowChecker checker(&found, PictureSource::kLoad);
  checker.CheckShow(setup);
  const Report report = AsNamed(found, show);
  if (json) {
    report.WriteJson(out);
  } else {
    report.WriteText(out);
  }
  return report.Count(Severity::kError) > 0 ? 1 : 0;
}

int CheckMain(const std::vector<std::string>& args, FILE* out, FILE* err) { return CheckMain(args, out, err, {}); }
