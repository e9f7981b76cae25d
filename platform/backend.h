// What a frontend gives the host shell: a clock, input, a way to show screen memory, a beeper,
// the power state and the keyboard state. The headless backend runs all of it on a virtual
// clock; the desktop backend on the real one.
#pragma once
#include <cstdint>

// One piece of input from the user or the run: a key press, or the request to close.
struct HostInput {
  enum class Kind { kKey, kClose } kind = Kind::kKey;
  uint16_t key = 0;  // virtual key code
  bool shift = false;
  bool ctrl = false;
};

class Backend {
 public:
  virtual ~Backend() = default;
  // Host time in milliseconds since the run began.
  virtual uint32_t Now() = 0;
  // Waits until input may have arrived or host time `deadline` is reached, whichever comes
  // first. The headless backend moves its clock to the next scripted event or the deadline.
  virtual void WaitForInput(uint32_t deadline) = 0;
  // The earliest host time at which input may come that the backend knows of in advance (a
  // scripted key, the scripted close, the next look at the power state), or UINT32_MAX. The
  // host sleeps through a stretch where nothing changes up to just before it.
  virtual uint32_t NextKnownInput() { return UINT32_MAX; }
  // True for a clock that runs on its own (the desktop's): cycles of messages then take what
  // time they take, and a quiet stretch is slept through rather than counted exactly.
  virtual bool RealClock() { return false; }
  // Takes the next input that has arrived by Now(); false when there is none.
  virtual bool PollInput(HostInput* input) = 0;
  // True once no input will ever come again (a finished script of keys).
  virtual bool Exhausted() = 0;
  // Screen memory after a message was handled; the backend shows it if it changed.
  virtual void Present(const uint8_t* screen) = 0;
  // One beep, already queued by the host: frequency in Hz, length in milliseconds, starting
  // `delayMs` after now (after the beeps queued before it).
  virtual void Beep(uint16_t frequency, uint32_t lengthMs, uint32_t delayMs) = 0;
  // 0..3 battery levels, 4 mains power.
  virtual int16_t BatteryState() = 0;
  // Whether a key (kKeyShift or kKeyCtrl of platform/host/messages.h) is held down now.
  virtual bool KeyHeld(uint16_t virtualKey) = 0;
};

// A backend that hands every call to another; a frontend that watches or changes a run from
// beside it derives from this and overrides what it needs.
class ForwardingBackend : public Backend {
 public:
  explicit ForwardingBackend(Backend* inner) : inner_(inner) {}
  uint32_t Now() override { return inner_->Now(); }
  void WaitForInput(uint32_t deadline) override { inner_->WaitForInput(deadline); }
  uint32_t NextKnownInput() override { return inner_->NextKnownInput(); }
  bool RealClock() override { return inner_->RealClock(); }
  bool PollInput(HostInput* input) override { return inner_->PollInput(input); }
  bool Exhausted() override { return inner_->Exhausted(); }
  void Present(const uint8_t* screen) override { inner_->Present(screen); }
  void Beep(uint16_t frequency, uint32_t lengthMs, uint32_t delayMs) override {
    inner_->Beep(frequency, lengthMs, delayMs);
  }
  int16_t BatteryState() override { return inner_->BatteryState(); }
  bool KeyHeld(uint16_t virtualKey) override { return inner_->KeyHeld(virtualKey); }

 protected:
  Backend* inner_;
};
