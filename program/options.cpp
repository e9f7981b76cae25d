#include "program/options.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "show/show.h"
#include "show/slideshow.h"

namespace {

bool IsFolder(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

bool IsFile(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// Takes a whole number from min to max; otherwise says "OPTION takes WHAT, not TEXT".
bool TakeNumber(const std::string& text, int64_t min, int64_t max, const char* option, const char* what,
                int64_t* value, std::string* error) {
  if (WholeNumber(text, min, max, value)) return true;
  *error = std::string(option) + " takes " + what + ", not " + text;
  return false;
}

bool TakeShow(Options* o, const std::string& v, std::string* error) {
  if (!IsFile(v) && !IsFolder(v)) {
    *error = "no such file or folder: " + v;
    return false;
  }
  o->shows.push_back(v);
  return true;
}

bool TakeFit(Options* o, const std::string& v, std::string* error) { return ParseSlideshowFit(v, &o->fit, error); }

bool TakeDelay(Options* o, const std::string& v, std::string* error) { return ParseSlideshowDelay(v, &o->delay, error); }

bool TakeRoot(Options* o, const std::string& v, std::string* error) { return TakeRootFolder(v, &o->root, error); }

bool TakeDrive(Options* o, const std::string& v, std::string* error) { return TakeDriveFolder(v, &o->drives, error); }

bool TakeKeys(Options* o, const std::string& v, std::string* error) {
  std::string why;
  if (ParseKeyScript(v, &o->keys, &o->lastKeyTime, &why)) return true;
  *error = "--keys: " + why;
  return false;
}

bool TakeUntil(Options* o, const std::string& v, std::string* error) {
  o->untilGiven = true;
  if (v == "loop" || v == "idle") {
    o->ending = v == "loop" ? RunEnd::kLoop : RunEnd::kIdle;
    return true;
  }
  int64_t n = 0;
  if (!TakeNumber(v, 0, kLatestRunTime, "--until", "milliseconds, loop or idle", &n, error)) return false;
  o->until = static_cast<uint32_t>(n);
  o->ending = RunEnd::kAtTime;
  return true;
}

bool TakeAutoEnter(Options* o, const std::string& v, std::string* error) {
  int64_t n = 0;
  if (!TakeNumber(v, 0, 100000000, "--auto-enter", "milliseconds from 0 to 100000000", &n, error)) return false;
  o->autoEnter = static_cast<uint32_t>(n);
  o->autoEnterGiven = true;
  return true;
}

bool TakeRecord(Options* o, const std::string& v, std::string* error) {
  if (v.empty()) {
    *error = "--record needs a file name";
    return false;
  }
  // The recording is a GIF: a name that says otherwise would hand its reader the wrong kind.
  const std::string ending = v.size() >= 4 ? v.substr(v.size() - 4) : "";
  if (ending.size() != 4 || ending[0] != '.' || std::tolower(static_cast<unsigned char>(ending[1])) != 'g' ||
      std::tolower(static_cast<unsigned char>(ending[2])) != 'i' ||
      std::tolower(static_cast<unsigned char>(ending[3])) != 'f') {
    *error = "--record writes a GIF, and " + v + " does not end in .gif";
    return false;
  }
  o->record = v;
  o->headless = true;
  return true;
}

bool TakeLoops(Options* o, const std::string& v, std::string* error) {
  int64_t n = 0;
  if (!TakeNumber(v, 1, 65536, "--loop", "a number of times from 1 to 65536", &n, error)) return false;
  o->loops = static_cast<int>(n);
  return true;
}

bool TakeBattery(Options* o, const std::string& v, std::string* error) {
  int64_t n = 0;
  if (!TakeNumber(v, -32768, 32767, "--battery", "a number", &n, error)) return false;
  o->battery = static_cast<int16_t>(n);
  o->batteryGiven = true;
  return true;
}

bool TakeHeapLimit(Options* o, const std::string& v, std::string* error) {
  int64_t n = 0;
  if (!TakeNumber(v, 1, 1ll << 40, "--heap-limit", "a number of bytes", &n, error)) return false;
  o->heapLimit = static_cast<uint64_t>(n);
  return true;
}

bool TakeScale(Options* o, const std::string& v, std::string* error) {
  int64_t n = 0;
  if (!TakeNumber(v, 1, 16, "--scale", "a whole number from 1 to 16", &n, error)) return false;
  o->scale = static_cast<int>(n);
  o->scaleGiven = true;
  return true;
}

bool TakePalette(Options* o, const std::string& v, std::string* error) {
  if (v != "gray" && v != "lcd") {
    *error = "--palette takes gray or lcd, not " + v;
    return false;
  }
  o->grayPalette = v == "gray";
  o->paletteGiven = true;
  return true;
}

// Options that only set a field.
template <std::string Options::*field>
bool TakeText(Options* o, const std::string& v, std::string*) {
  o->*field = v;
  return true;
}

template <bool Options::*field>
bool TakeSwitch(Options* o, const std::string&, std::string*) {
  o->*field = true;
  return true;
}

const OptionSpec<Options> kPlayOptions[] = {
    {{"SHOW", nullptr, nullptr, "", "what to play: SCRIPT.TXT, one script from its folder (drive S:); a folder, "
      "a copy of a device's drives (one-letter folders A, D, …: played as --root) or a folder of scripts (drive S:, "
      "its FLIPSHOW.TXT the list, or else its .TXT files in name order); an archive (.zip, .lzh, .tar, .7z, …) "
      "holding either, unpacked into a temporary folder; or picture files, a slideshow. Nothing is written into "
      "the show", kEveryRun}, TakeShow},

    {kRootOption, TakeRoot},
    {kDriveOption, TakeDrive},
    {{"--demo", nullptr, nullptr, "Drives", "unless a show, --root or --drive is given, play the bundled demo "
      "show from your own copy of it, made on first use in $XDG_DATA_HOME/flipshow/demo "
      "(~/.local/share/flipshow/demo), which keeps the show chosen last", kEveryRun}, TakeSwitch<&Options::demo>},
    {kProgramOption, TakeText<&Options::program>},

    {{"--delay", nullptr, "MS", "Slideshow", "each picture for MS milliseconds (100 to 60000, in steps of 100) "
      "instead of until Enter", kEveryRun}, TakeDelay},

    {{"--fit", nullptr, "WxH", "Slideshow", "pictures the player does not read as they are, converted for the "
      "slideshow, are made as large as fits in W x H (640x240 is one screen; default: their own size)",
      kEveryRun}, TakeFit},

    {{"--scale", nullptr, "N", "Window", "each screen pixel as N x N pixels (default 2; in a --record GIF, "
      "default 1)", kEveryRun}, TakeScale},
    {{"--fullscreen", nullptr, nullptr, "Window", "fill the display, the screen centred at its integer scale",
      kWindowRun}, TakeSwitch<&Options::fullscreen>},
    {{"--palette", nullptr, "P", "Window", "gray (plain grays) or lcd (the tint of a reflective LCD; default, "
      "but a --record GIF is gray unless lcd is given)", kEveryRun}, TakePalette},
    {{"--mute", nullptr, nullptr, "Window", "no beeps", kWindowRun}, TakeSwitch<&Options::mute>},
    {{"--watch", nullptr, nullptr, "Window", "play the show again, at the script being played, when one of its "
      "files changes on disk", kWindowRun}, TakeSwitch<&Options::watch>},

    {{"--headless", nullptr, nullptr, "Running", "no window: a virtual clock, keys from --keys", kEveryRun},
     TakeSwitch<&Options::headless>},
    {{"--keys", nullptr, "LIST", "Running", "keys separated by commas or new lines: Enter (Return), Alt, Escape "
      "(Esc), Home, PageUp (PgUp, Prior), PageDown (PgDn, Next), Left, Up, Right, Down, F1..F10, with Shift+ "
      "and/or Ctrl+ before and *N after; wait:MS lets MS milliseconds pass", kHeadlessRun, ValueLength::kList},
     TakeKeys},
    {{"--until", nullptr, "MS", "Running", "close the window at virtual time MS; loop: once the script chosen "
      "last has played to its end and starts again; idle: 1 s after nothing more can happen (default 1000 ms "
      "after the last key; loop with --record or --auto-enter)", kHeadlessRun}, TakeUntil},
    {{"--auto-enter", nullptr, "MS", "Running", "Enter comes by itself MS milliseconds after the show began to "
      "wait for it with no pause or automatic scrolling running", kHeadlessRun}, TakeAutoEnter},
    {{"--battery", nullptr, "N", "Running", "power state the host reports: 0..3 battery levels, 4 mains; any "
      "other number from -32768 to 32767 is a state the host does not know, and the indicator draws no icon "
      "(default: 4 headless, the machine's own in a window)", kEveryRun}, TakeBattery},
    {{"--heap-limit", nullptr, "BYTES", "Running", "the player's heap refuses requests beyond this many bytes in "
      "use", kEveryRun}, TakeHeapLimit},
    {{"--no-idle-skip", nullptr, nullptr, "Running", "play every millisecond as it comes, where the host would skip "
      "a stretch in which the show only waits (slow; to check that skipping changes nothing)", kEveryRun},
     TakeSwitch<&Options::noIdleSkip>},

    {{"--dump-screen", nullptr, "FILE", "Output", "the 61,440 bytes of screen memory as the run ended", kEveryRun},
     TakeText<&Options::dumpScreen>},
    {{"--screenshot", nullptr, "FILE", "Output", "the visible 640 x 240 screen as a PNG", kEveryRun},
     TakeText<&Options::screenshot>},
    {{"--frames", nullptr, "DIR", "Output", "a PNG for every screen that differs from the one before",
      kHeadlessRun}, TakeText<&Options::frames>},
    {{"--record", nullptr, "FILE.gif", "Output", "record the run as an animated GIF, each screen shown for the "
      "virtual time it stayed (implies --headless)", kHeadlessRun}, TakeRecord},
    {{"--loop", nullptr, "N", "Output", "the --record GIF plays N times (default: for ever)", kHeadlessRun},
     TakeLoops},
    {{"--log", nullptr, "FILE", "Output", "one line per host service call: time, number, name, arguments",
      kEveryRun}, TakeText<&Options::log>},
    {{"--log-compact", nullptr, "FILE", "Output", "the same log, with a stretch where one quiet cycle of calls "
      "repeats (a show waiting for a key) written once and a line saying how often it repeated", kEveryRun},
     TakeText<&Options::logCompact>},

    {{"--diagnostics", nullptr, nullptr, "Diagnostics", "write each failure the screen shows to stderr as one line "
      "PATH:LINE: error: message, as flipshow check does (the default when stderr is a terminal)", kEveryRun},
     TakeSwitch<&Options::diagnostics>},
    {{"--quiet", nullptr, nullptr, "Diagnostics", "no diagnostics, and no progress line on a terminal",
      kEveryRun}, TakeSwitch<&Options::quiet>},
    {{"--strict", nullptr, nullptr, "Diagnostics", "diagnostics on, and exit status 1 when any error happened",
      kHeadlessRun}, TakeSwitch<&Options::strict>},
};

}  // namespace

std::span<const OptionSpec<Options>> PlayOptions() { return kPlayOptions; }

VerbText PlayText() {
  return {"flipshow",
          "usage: flipshow [options] [SHOW]\n"
          "Plays picture scripts of the pocket computer's 640 x 240 four-gray screen, in a window, or\n"
          "headless with --headless.\n",
          "\nKeys in the window, besides the player's (Enter, the cursor keys, F1-F10, Alt, Escape,\n"
          "Home, Page Up/Down); they mean nothing to the player:\n"
          "  q, Ctrl+Q, Ctrl+W  close the window, as its close button does (the state file is saved)\n"
          "  F11                fullscreen, and back\n"
          "  F12                save the screen as flipshow-YYYYMMDD-HHMMSS.png in $XDG_PICTURES_DIR\n"
          "                     or the current folder\n"
          "Alt goes to the player when it is let go with no other key pressed meanwhile (Alt+Tab is\n"
          "not the Alt key). The title shows the view and its centre while the cursor keys move it.\n"};
}

std::string UsageText() { return VerbUsage(PlayText(), VerbOptionInfos(PlayOptions())); }

std::string HintText() {
  return "flipshow plays picture scripts; say what to play:\n"
         "  flipshow SCRIPT.TXT      one script, from its folder\n"
         "  flipshow FOLDER          a folder of scripts, or a copy of a device's drives (A/, D/, ...)\n"
         "  flipshow SHOW.ZIP        an archive (.zip, .lzh, ...) that holds either\n"
         "  flipshow PICTURE...      pictures, one after another at each Enter\n"
         "  flipshow --demo          the demo show\n"
         "flipshow --help lists every option.\n";
}

// The show's kind, and what it may be given with. False with a one-line reason.
bool CheckShows(Options* o, const std::vector<const OptionInfo*>& given, std::string* error) {
  const char* drivesNamed = !o->root.empty() ? "--root" : !o->drives.empty() ? "--drive" : nullptr;
  if (!KindOfShows(o->shows, drivesNamed, &o->showKind, error)) return false;
  for (const OptionInfo* info : given) {
    if (std::string(info->section) == "Slideshow" && o->showKind != ShowKind::kPicture) {
      *error = std::string(info->name) + " is for a slideshow of pictures";
      return false;
    }
  }
  return true;
}

CommandAnswer ParsePlayCommand(std::span<const std::string> args, Options* o, std::string* error) {
  std::vector<const OptionInfo*> given;
  const CommandAnswer answer = ParseCommand(args, PlayOptions(), o, &given, error);
  if (answer != CommandAnswer::kRun) return answer;
  if (!CheckShows(o, given, error)) return CommandAnswer::kBad;
  if (!o->headless) {
    // Options of headless runs only are refused in a window run (in the table's order); the
    // window's options are taken in a headless run too, and change nothing there.
    for (const OptionSpec<Options>& spec : PlayOptions()) {
      if ((spec.info.runs & kWindowRun) != 0) continue;
      if (std::find(given.begin(), given.end(), &spec.info) == given.end()) continue;
      *error = std::string(spec.info.name) + " is for headless runs only: add --headless";
      return CommandAnswer::kBad;
    }
  }
  if (o->loops != 0 && o->record.empty()) {
    *error = "--loop is for --record";
    return CommandAnswer::kBad;
  }
  if (!o->untilGiven) {
    o->ending = !o->record.empty() || o->autoEnterGiven ? RunEnd::kLoop : RunEnd::kAtTime;
    o->until = o->lastKeyTime + kLastScreenMs;  // keys come by kLatestKeyTime, well before the latest run time
  }
  return CommandAnswer::kRun;
}

bool ParseOptions(std::span<const std::string> args, Options* o, std::string* error) {
  return ParsePlayCommand(args, o, error) != CommandAnswer::kBad;
}
