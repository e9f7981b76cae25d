// The frontends a run can play on, one table chosen by name, each with what it can do: the
// headless one (no window, a virtual clock: the null frontend, always there) and the desktop
// one when it is built (FLIPSHOW_DESKTOP). Others can be registered (a test's own).
//
// A frontend takes settings of its own, which the program fills from its command line; it
// knows nothing of the command line itself.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "backends/headless/key_script.h"
#include "backends/run_ending.h"
#include "platform/backend.h"

class ScreenRecorder;

// What a frontend can do.
enum FrontendCapability : unsigned {
  kScriptedKeys = 1u << 0,  // keys from a list (--keys), on a clock of its own that the run ends
  kFrames = 1u << 1,        // a PNG for every screen that differs (--frames)
  kRecording = 1u << 2,     // hands every screen that differs to a recorder (--record)
  kWindow = 1u << 3,        // a window on the display, with the user's keys
};

// What a run asks of its frontend; each frontend reads what it can do.
struct FrontendSettings {
  // The keys (kScriptedKeys), and where the run ends.
  std::vector<ScriptedEvent> keys;
  uint32_t until = 0;
  RunEnd ending = RunEnd::kAtTime;
  bool autoEnterGiven = false;
  uint32_t autoEnter = 0;  // ms from the start of a wait for Enter to the Enter
  // The power state the host reports; -1 for the machine's own where there is one.
  int16_t battery = 4;
  bool batteryGiven = false;
  // A progress line on a terminal (shown at once when `progressAtOnce`).
  bool progress = true;
  bool progressAtOnce = false;
  std::string frames;  // the folder for kFrames ("" for none)
  // The window (kWindow).
  int scale = 2;
  bool fullscreen = false;
  bool grayPalette = false;
  bool mute = false;
  std::string showName;  // in the window's title ("" for none)
};

struct Frontend {
  const char* name;         // what chooses it: "headless", "desktop"
  const char* description;  // one line
  unsigned capabilities;    // FrontendCapability flags
  // The backend for a run; nullptr with a one-line reason when there is none to be had.
  std::unique_ptr<Backend> (*open)(const FrontendSettings& settings, std::string* error);
  // kRecording: from now on, every screen that differs from the one before goes to `recorder`.
  void (*record)(Backend& backend, ScreenRecorder* recorder) = nullptr;
  // Where lines said while the run goes on go (beside a progress line); nullptr: stderr.
  std::FILE* (*lines)(Backend& backend) = nullptr;
  // After the run, with the backend `open` gave: false with a one-line reason when an output
  // of the frontend's own could not be written. nullptr: the frontend writes nothing itself.
  bool (*finish)(Backend& backend, const FrontendSettings& settings, std::string* error) = nullptr;
};

// The name of the frontend that is always there.
constexpr const char* kHeadlessFrontend = "headless";
// The name of the window's frontend, which a run without --headless plays on.
constexpr const char* kDesktopFrontend = "desktop";

// Every frontend: those built in, in order, then those registered.
std::span<const Frontend> Frontends();
// Adds a frontend, chosen by its name as the others are (a built-in name stays the built-in
// frontend); a frontend registered earlier under the same name is replaced.
void RegisterFrontend(const Frontend& frontend);
// Takes a registered frontend out again (the built-in ones stay).
void UnregisterFrontend(const std::string& name);


// The frontend of that name; nullptr with a one-line reason when this program has none.
const Frontend* ChooseFrontend(const std::string& name, std::string* error);
