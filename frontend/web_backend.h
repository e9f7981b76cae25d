// The web backend: the same player in a browser page. Screen memory is drawn into the page's
// canvas in a palette's colours, keys come from the page (the DOM's key names, in the
// desktop's virtual key codes), the clock is the page's, beeps are the page's square waves and
// the power state is the browser's. Waiting hands control back to the browser, which is the
// only way input reaches the page: the program is compiled with Asyncify, so a wait unwinds
// the player's stack and the page resumes it when input comes or the wait is over.
#pragma once
#include <cstdint>
#include <deque>
#include <vector>

#include "frontend/alt_key.h"
#include "frontend/palette.h"
#include "platform/backend.h"

struct WebSettings {
  Palette palette = Palette::kLcd;
  bool mute = false;
};

// Virtual key code of a DOM key name (KeyboardEvent.key: "Enter", "ArrowLeft", "F1", …), 0
// for keys the player is not given; *repeats tells whether the key's auto-repeat reaches the
// player. The same keys, and the same ones repeating, as in the desktop's window.
uint16_t VirtualKeyOfDomKey(const char* key, bool* repeats);

class WebBackend : public Backend {
 public:
  // A new play: the clock starts again, input and the screen shown so far are forgotten.
  void Start(const WebSettings& settings);

  uint32_t Now() override;
  void WaitForInput(uint32_t deadline) override;
  bool PollInput(HostInput* input) override;
  bool Exhausted() override { return false; }
  bool RealClock() override { return true; }
  void Present(const uint8_t* screen) override;
  void Beep(uint16_t frequency, uint32_t lengthMs, uint32_t delayMs) override;
  int16_t BatteryState() override { return power_; }
  bool KeyHeld(uint16_t virtualKey) override;

  // From the page. A key pressed (with the modifiers held with it); false when the player is
  // not given that key, so that the page leaves it to the browser. Shift and Control come here
  // too: Alt goes to the player by the window's own rule (frontend/alt_key.h).
  bool Key(const char* domKey, bool shift, bool ctrl, bool repeat);
  // A key released; false when the player has nothing to do with it.
  bool KeyUp(const char* domKey);
  // The page lost the keyboard: no key is held any more.
  void FocusLost();
  // Shift and Ctrl as they are held now.
  void Modifiers(bool shift, bool ctrl);
  // The page asks to close: the player ends as when its window is closed.
  void Close();
  // The browser's power state; percent below 0 when unknown.
  void Power(bool onBattery, int percent);
  // While the player waits for input with nothing due (nothing happens until input comes):
  // how many such waits there have been in this play, the present one included; else 0.
  uint32_t IdleWaits() const { return idle_ ? idleWaits_ : 0; }

 private:
  double Elapsed() const;
  void Yield(double ms);
  void ShowIfChanged();
  // A key the player has no use for, taken while the host's own screen shows.
  bool HostScreenKey(const char* domKey, bool repeat);

  WebSettings settings_;
  double start_ = 0;
  double lastYield_ = 0;  // when the browser last had control, in Elapsed() time
  const uint8_t* source_ = nullptr;  // screen memory, once presented
  bool pending_ = false;             // presented since it was last drawn
  std::vector<uint8_t> screen_;      // screen memory as last drawn
  std::vector<uint32_t> pixels_;     // the canvas's pixels, RGBA in memory order
  std::deque<HostInput> inputs_;
  bool shiftHeld_ = false;
  bool ctrlHeld_ = false;
  AltKey alt_;
  int16_t power_ = 4;
  bool idle_ = false;
  uint32_t idleWaits_ = 0;
};
