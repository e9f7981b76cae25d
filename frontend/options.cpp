#include "frontend/options.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>

namespace {

// Accepts an optional minus sign and digits only, so "+5", " 5" and "5ms" are refused. The limit
// of 18 characters, sign included, keeps the value well inside 64 bits, so strtoll cannot
// overflow. *value is written before the range test, so it may hold an out-of-range number when
// this returns false.
bool ParseNumber(const std::string& text, int64_t min, int64_t max, int64_t* value) {
  if (text.empty() || text.size() > 18) return false;
  size_t i = text[0] == '-' ? 1 : 0;
  // A lone "-" has no digits; without this test the loop would not run and the text would count as
  // 0.
  if (i == text.size()) return false;
  for (; i < text.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  *value = std::strtoll(text.c_str(), nullptr, 10);
  return *value >= min && *value <= max;
}

// The error_code overload does not throw on a file system error: a path that cannot be examined
// simply counts as no folder. IsFile works the same way.
bool IsFolder(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

bool IsFile(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

std::string UsageText() {
  return R"(usage: flipshow [options] [SCRIPT.TXT]
Plays picture scripts of the pocket computer's 640 x 240 four-gray screen, in a window, or
headless with --headless.

SCRIPT.TXT          play this one script from its folder, without setting up drives (the
                    folder is drive S:; nothing is written into it)

Drives:
  --root DIR          drive X: is the folder DIR/X (or DIR/x)
  --drive X=DIR       drive X: is DIR (repeatable; wins over --root)
  --program DOSPATH   the program's own path as the player sees it (default A:\FLIPSH10.EXE)

Window:
  --scale N           each screen pixel as N x N pixels (default 2)
  --fullscreen        fill the display, the screen centred at its integer scale
  --palette P         gray (plain grays) or lcd (the tint of a reflective LCD; default)
  --mute              no beeps

Running:
  --headless          no window: a virtual clock, keys from --keys
  --keys LIST         (headless) comma-separated keys: Enter, Alt, Escape, Home, PageUp, PageDown, Left,
                      Up, Right, Down, F1..F10, with Shift+ and/or Ctrl+ before and *N after;
                      wait:MS lets MS milliseconds pass
  --until MS          (headless) close the window at virtual time MS (default 1000 ms after the last key)
  --battery N         power state the host reports: 0..3 battery levels, 4 mains (default:
                      4 headless, the machine's own in a window)
  --heap-limit BYTES  the player's heap refuses requests beyond this many bytes in use

Output:
  --dump-screen FILE  the 61,440 bytes of screen memory as the run ended
  --screenshot FILE   the visible 640 x 240 screen as a PNG
  --frames DIR        (headless) a PNG for every screen that differs from the one before
  --log FILE          one line per host service call: time, number, name, arguments

  --help, --version
)";
}

bool ParseOptions(int argc, char** argv, Options* o, std::string* error) {
  bool keysGiven = false;
  bool framesGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) {
        *error = arg + " needs a value";
        return false;
      }
      *out = argv[++i];
      return true;
    };
    std::string v;
    int64_t n = 0;
    if (arg == "--help" || arg == "-h") {
      o->help = true;
    } else if (arg == "--version") {
      o->version = true;
    } else if (arg == "--headless") {
      o->headless = true;
    } else if (arg == "--root") {
      if (!value(&o->root)) return false;
      if (!IsFolder(o->root)) {
        *error = "--root: no such folder: " + o->root;
        return false;
      }
    } else if (arg == "--drive") {
      if (!value(&v)) return false;
      if (v.size() < 3 || v[1] != '=' || !std::isalpha(static_cast<unsigned char>(v[0]))) {
        *error = "--drive takes X=DIR, not " + v;
        return false;
      }
      if (!IsFolder(v.substr(2))) {
        *error = "--drive: no such folder: " + v.substr(2);
        return false;
      }
      o->drives.emplace_back(static_cast<char>(std::toupper(static_cast<unsigned char>(v[0]))), v.substr(2));
    } else if (arg == "--program") {
      if (!value(&o->program)) return false;
    } else if (arg == "--keys") {
      if (!value(&v)) return false;
      std::string why;
      if (!ParseKeyScript(v, &o->keys, &o->lastKeyTime, &why)) {
        *error = "--keys: " + why;
        return false;
      }
      keysGiven = true;
    } else if (arg == "--until") {
      if (!value(&v)) return false;
      if (!ParseNumber(v, 0, 0xFFFFFFF0ll, &n)) {
        *error = "--until takes milliseconds, not " + v;
        return false;
      }
      o->until = static_cast<uint32_t>(n);
      o->untilGiven = true;
    } else if (arg == "--battery") {
      if (!value(&v)) return false;
      if (!ParseNumber(v, -32768, 32767, &n)) {
        *error = "--battery takes a number, not " + v;
        return false;
      }
      o->battery = static_cast<int16_t>(n);
      o->batteryGiven = true;
    } else if (arg == "--scale") {
      if (!value(&v)) return false;
      if (!ParseNumber(v, 1, 16, &n)) {
        *error = "--scale takes a whole number from 1 to 16, not " + v;
        return false;
      }
      o->scale = static_cast<int>(n);
    } else if (arg == "--fullscreen") {
      o->fullscreen = true;
    } else if (arg == "--palette") {
      if (!value(&v)) return false;
      if (v != "gray" && v != "lcd") {
        *error = "--palette takes gray or lcd, not " + v;
        return false;
      }
      o->grayPalette = v == "gray";
    } else if (arg == "--mute") {
      o->mute = true;
    } else if (arg == "--heap-limit") {
      if (!value(&v)) return false;
      if (!ParseNumber(v, 1, 1ll << 40, &n)) {
        *error = "--heap-limit takes a number of bytes, not " + v;
        return false;
      }
      o->heapLimit = static_cast<uint64_t>(n);
    } else if (arg == "--dump-screen") {
      if (!value(&o->dumpScreen)) return false;
    } else if (arg == "--screenshot") {
      if (!value(&o->screenshot)) return false;
    } else if (arg == "--frames") {
      if (!value(&o->frames)) return false;
      framesGiven = true;
    } else if (arg == "--log") {
      if (!value(&o->log)) return false;
    } else if (!arg.empty() && arg[0] != '-') {
      if (!o->scriptFile.empty()) {
        *error = "one script at a time, not also " + arg;
        return false;
      }
      if (!IsFile(arg)) {
        *error = "no such script file: " + arg;
        return false;
      }
      o->scriptFile = arg;
    } else {
      *error = "unknown option " + arg;
      return false;
    }
  }
  if (!o->headless && !o->help && !o->version) {
    const char* headlessOnly = keysGiven ? "--keys" : o->untilGiven ? "--until" : framesGiven ? "--frames" : nullptr;
    if (headlessOnly != nullptr) {
      *error = std::string(headlessOnly) + " is for headless runs only: add --headless";
      return false;
    }
  }
  if (!o->untilGiven) o->until = o->lastKeyTime + 1000;
  return true;
}
