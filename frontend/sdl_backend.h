// The desktop backend: screen memory in a window at an integer scale, the keyboard as key
// input, the real clock, beeps as a square wave, and the machine's power state.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "frontend/alt_key.h"
#include "frontend/palette.h"
#include "frontend/power_level.h"
#include "platform/backend.h"

struct DesktopSettings {
  int scale = 2;
  bool fullscreen = false;
  Palette palette = Palette::kLcd;
  bool mute = false;
  int16_t battery = -1;   // -1: from the machine's power state
  const char* show = "";  // the show's name for the window title ("" for none)
};

// What the backend asks of the program it plays in (the module is linked without the host
// shell and the player).
struct DesktopHost {
  bool (*keyMessageHeld)(uint16_t virtualKey);  // HostKeyMessageHeld
  // The player's view origin: the picture pixel at the screen's top-left corner.
  void (*viewOrigin)(int16_t* x, int16_t* y);
  // Saves a screen (screen memory's layout) as a screenshot file and says on stderr where, or
  // why not.
  void (*saveScreenshot)(const uint8_t* screen);
};

// What a key does to the window itself rather than to the player.
enum class WindowKey {
  kNone,
  kClose,       // q, Ctrl+Q, Ctrl+W: as the window's close button
  kFullscreen,  // F11: into or out of fullscreen
  kScreenshot,  // F12: the screen as the window shows it, saved as a PNG
};
WindowKey WindowKeyOfSdlKey(int32_t sdlKey, uint16_t sdlMod);

// The window title: the show's name and, once the cursor keys have moved the view, its origin
// and centre (the point a hotspot jump measures from).
std::string WindowTitle(const std::string& show, bool withView, int16_t viewX, int16_t viewY);

// Virtual key code of an SDL key, 0 for keys the player is not given; *repeats tells whether
// the key's auto-repeat reaches the player.
uint16_t VirtualKeyOfSdlKey(int32_t sdlKey, bool* repeats);

class SdlBackend : public Backend {
 public:
  ~SdlBackend() override;
  // Opens the window (and the sound device unless muted). False with a one-line reason when
  // there is no window to be had; a missing sound device only means no sound.
  bool Open(const DesktopSettings& settings, const DesktopHost& host, std::string* error);

  uint32_t Now() override;
  void WaitForInput(uint32_t deadline) override;
  bool PollInput(HostInput* input) override;
  bool Exhausted() override { return false; }
  bool RealClock() override { return true; }
  uint32_t NextKnownInput() override;
  void Present(const uint8_t* screen) override;
  void Beep(uint16_t frequency, uint32_t lengthMs, uint32_t delayMs) override;
  int16_t BatteryState() override;
  bool KeyHeld(uint16_t virtualKey) override;

 private:
  bool OpenSound();
  void TakeEvents();
  void TakeQueuedEvents();
  void Nap(uint32_t ms);
  void HandleEvent(const void* event);
  void HandleKey(const void* event);
  void ToggleFullscreen();
  void UpdateTitle();
  void ShowIfDue();
  void Show();

  DesktopSettings settings_;
  DesktopHost host_{};
  std::string show_;
  struct SDL_Window* window_ = nullptr;
  struct SDL_Surface* frame_ = nullptr;  // 640 x 240 in the palette's colours
  uint32_t audio_ = 0;                   // sound device, 0 when there is none
  int audioRate_ = 0;
  uint64_t startTicks_ = 0;
  uint32_t refreshMs_ = 16;
  uint32_t nextShow_ = 0;
  int connection_ = -1;      // the window system's socket, when it can be watched for input
  uint32_t lastPump_ = 0;  // when the window system was last asked for events
  const uint8_t* source_ = nullptr;  // screen memory, once presented
  bool pending_ = false;             // presented since it was last looked at
  std::vector<uint8_t> screen_;      // screen memory as last shown
  std::deque<HostInput> inputs_;
  bool videoStarted_ = false;
  AltKey alt_;
  // The title shows the view once a cursor key has moved it, until another key goes to the
  // player.
  bool titleShowsView_ = false;
  bool titleViewShown_ = false;  // what the title shows now
  int16_t titleViewX_ = 0;
  int16_t titleViewY_ = 0;
  // The power state, looked at every few seconds while the player asks for it.
  bool powerWatched_ = false;
  uint32_t powerCheckedAt_ = 0;
  uint32_t powerAskedAt_ = 0;  // when the player last asked for it
  int16_t power_ = 4;
  // The sound device is open only while beeps are queued.
  bool soundAvailable_ = false;  // not muted, and no device has failed to open
  uint32_t audioEndsAt_ = 0;
};
