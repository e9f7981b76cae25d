// The headless backend for runs that a test disturbs: actions at chosen virtual times, taken
// between two messages; a close repeated while the window stays open (a user closing again
// after a close that failed); and a bound on virtual time, past which the run is ended by
// throwing RunDidNotEnd out of the player, so that a run that would never end fails its test
// instead of hanging it.
#pragma once
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "backends/headless/headless_backend.h"

struct RunDidNotEnd : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class GuardedBackend : public Backend {
 public:
  // Keys as --keys takes them; the first close comes at `closeAt`, and the run must be over
  // by virtual time `limit`.
  GuardedBackend(const std::string& keys, uint32_t closeAt, int16_t battery, uint32_t limit);

  // Runs `action` once, between messages, as soon as virtual time reaches `time`.
  void At(uint32_t time, std::function<void()> action);
  // Queues a key press of any virtual key code (the key list names only the player's keys),
  // delivered before any other input.
  void Press(uint16_t virtualKey);
  // Close requests delivered so far: 1 in a run whose first close ended it.
  int closes() const { return closes_; }
  int actionsLeft() const { return static_cast<int>(actions_.size()); }

  uint32_t Now() override { return inner_.Now(); }
  void WaitForInput(uint32_t deadline) override;
  bool PollInput(HostInput* input) override;
  bool Exhausted() override;
  void Present(const uint8_t* screen) override { inner_.Present(screen); }
  void Beep(uint16_t, uint32_t, uint32_t) override {}
  int16_t BatteryState() override { return inner_.BatteryState(); }
  bool KeyHeld(uint16_t virtualKey) override { return inner_.KeyHeld(virtualKey); }

 private:
  struct Action {
    uint32_t time;
    std::function<void()> run;
  };
  void RunDueActions();
  bool ClosingAgain();

  HeadlessBackend inner_;
  uint32_t limit_;
  std::vector<Action> actions_;  // by time, the next one first
  std::vector<HostInput> pressed_;
  int closes_ = 0;
  uint32_t nextClose_ = 0;
};
