// The flipshow command line.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "verbs/command_line.h"
#include "backends/headless/key_script.h"
#include "backends/run_ending.h"
#include "show/show_kind.h"

struct Options {
  std::string root;
  std::vector<std::pair<char, std::string>> drives;
  std::string program = "A:\\FLIPSH10.EXE";  // UTF-8 as given; converted to CP932 for the player
  bool headless = false;
  // The frontend to play on, by name; "" for the one --headless chooses (headless, or else the
  // desktop). Set by the program's callers, not on the command line.
  std::string frontend;
  std::vector<ScriptedEvent> keys;
  uint32_t lastKeyTime = 0;
  bool untilGiven = false;
  uint32_t until = 0;
  RunEnd ending = RunEnd::kAtTime;  // kAtTime: the window is closed at `until`
  bool autoEnterGiven = false;
  uint32_t autoEnter = 0;  // ms from the start of a wait for Enter to the Enter
  bool batteryGiven = false;
  int16_t battery = 4;  // headless default; a window asks the machine unless --battery is given
  uint64_t heapLimit = 0;
  bool noIdleSkip = false;  // every millisecond played, no quiet stretch skipped
  std::string dumpScreen;
  std::string screenshot;
  std::string frames;
  std::string log;
  std::string logCompact;
  std::string record;  // the GIF to record the run into ("" for none)
  int loops = 0;       // times the GIF plays; 0 for ever
  // The window.
  int scale = 2;
  bool scaleGiven = false;
  bool fullscreen = false;
  bool grayPalette = false;  // plain grays instead of the LCD tint
  bool paletteGiven = false;
  bool mute = false;
  bool watch = false;  // play again when a file of the show changes
  // Diagnostics: each failure the screen shows, also written to stderr in plain words.
  bool diagnostics = false;
  bool quiet = false;
  bool strict = false;  // (headless) exit status 1 after any
  // What to play from the host, as given: one script, folder or archive, or pictures; and
  // which of these it is.
  std::vector<std::string> shows;
  ShowKind showKind = ShowKind::kScript;
  // A slideshow's time for each picture (ms); 0: until Enter. The box ("WxH") that pictures
  // converted for it are fitted into ("" for their own size).
  uint32_t delay = 0;
  std::string fit;
  bool demo = false;  // the bundled demo show, from the user's copy of it, when no other is named
};

// The play run's options, in the order the usage text lists them.
std::span<const OptionSpec<Options>> PlayOptions();

// Parses the play run's arguments (--help and --version too): kBad with a one-line message in
// *error for a bad command line.
CommandAnswer ParsePlayCommand(std::span<const std::string> args, Options* options, std::string* error);
// The same, false for a bad command line and true for any other.
bool ParseOptions(std::span<const std::string> args, Options* options, std::string* error);
// What the play run's usage text says around its options.
VerbText PlayText();
// The --help text of the play run (without the list of verbs).
std::string UsageText();
// What flipshow says when it is given nothing at all: how to play something.
std::string HintText();
