// The rules of the script player as tables and limits, one place each. The player runs from
// them (RunDashCommand dispatches through kDashCommands, a picture line applies its options
// through kPlacementOptions) and the tools (check, the slideshow, the documents' test) read
// them here instead of restating them.
#pragma once
#include <cstdint>

#include "app/player_state.h"

// Limits of what the player reads.
constexpr int kLineBufferSize = 512;               // a script line: 511 characters and the terminator
constexpr int kLineChars = kLineBufferSize - 1;    // longer lines are played in pieces of this many
constexpr int kListLineChars = kPathSize - 1;      // a list line is read 81 characters at a time
constexpr int kHotspotNameChars = 79;              // a hotspot's script name keeps this many
constexpr int kHotspotNameSize = kHotspotNameChars + 1;
constexpr int16_t kTenthsCap = 600;                // pauses and scroll intervals: at most a minute
constexpr int16_t kDefaultPauseTenths = 10;        // a pause without a number
constexpr int16_t kMillisecondsPerTenth = 100;     // the timer count is tenths x this, in 16 bits
constexpr int16_t kFillLevelDefault = 1;           // "-c" outside 0..3 or without a number

// The columns and rows the frame store keeps of a picture of a given width: KeepPicture
// (picture/kept_picture.h), which the readers run from.

// What `flipshow check` looks for in a dash command's argument text: each kind is checked
// against the same reading the command's code makes.
enum class DashCheck : uint8_t {
  kWrapMode,     // "-k": an optional '-', '|' or '+'
  kGrayLevel,    // "-c": an optional number 0..3
  kBeepPairs,    // "-b": frequency,duration pairs
  kNoArgument,   // "-a": nothing is read after the letter
  kAutoScroll,   // "-x", "-y": scroll settings and an interval
  kNumber,       // "-p": one optional number
  kHotspotFile,  // "-h": a hotspot file name
  kPause,        // any other letter: a pause in tenths of a second
};

// One dash command: its letter (lower case; '\0' for the row that takes every other letter,
// the pause, which comes last), what runs it and what the checker reads of it.
struct DashCommand {
  char letter;
  int16_t (*run)(char* line, int16_t length);
  DashCheck check;
  const char* does;  // in a few words, for messages and the documents
};
extern const DashCommand kDashCommands[];
extern const int kDashCommandCount;
// The row the second character of a dash line selects (either case); the pause row for any
// letter no other row has.
const DashCommand& DashCommandFor(char second);

// One placement option of a picture line: "LETTER SEP NUMBER" sets the field; "LETTERc"
// centres the screen on the axis; ':' in the separator's place also turns wrapping on for the
// axis; a truncated field becomes a multiple of 4 after every option with the letter.
struct PlacementOption {
  char letter;                     // lower case
  int16_t PlayerState::*field;     // set by the number
  bool horizontal;                 // the axis: wrap bit 1 and viewX, or wrap bit 2 and viewY
  bool toFour;                     // the field truncated toward zero to a multiple of 4
  const char* does;
};
extern const PlacementOption kPlacementOptions[];
extern const int kPlacementOptionCount;
// The option a token's first character names (either case); null for any other.
const PlacementOption* PlacementOptionFor(char first);
