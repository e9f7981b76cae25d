/*
 * Wraps the headless backend and mixes timed actions, extra key presses and repeated closes into
 * its input. WaitForInput shortens each wait to the next action or close, so the virtual clock is
 * not sent past it. PollInput then runs the due actions and delivers pressed keys, the inner input
 * and a repeated close, in that order. Both throw once the clock is past the limit.
 */
#include "tests/support/guarded_backend.h"

#include <algorithm>

#include "platform/host/runtime.h"

namespace {

// How long a user waits before closing again a window that stayed open.
constexpr uint32_t kCloseAgainMs = 100;

std::vector<ScriptedEvent> ParseKeys(const std::string& keys, uint32_t* last) {
  std::vector<ScriptedEvent> events;
  std::string error;
  if (!ParseKeyScript(keys, &events, last, &error)) throw std::invalid_argument(error);
  return events;
}

}  // namespace

GuardedBackend::GuardedBackend(const std::string& keys, uint32_t closeAt, int16_t battery, uint32_t limit)
    : inner_([&] {
        uint32_t last = 0;
        return ParseKeys(keys, &last);
      }(),
             closeAt, battery),
      limit_(limit) {}

void GuardedBackend::At(uint32_t time, std::function<void()> action) {
  // The insertion point is after equal times, so actions set for the same time run in the order
  // they were added.
  const auto at = std::upper_bound(actions_.begin(), actions_.end(), time,
                                   [](uint32_t t, const Action& a) { return t < a.time; });
  actions_.insert(at, Action{time, std::move(action)});
}

void GuardedBackend::Press(uint16_t virtualKey) {
  HostInput input;
  input.key = virtualKey;
  pressed_.push_back(input);
}

void GuardedBackend::RunDueActions() {
  while (!actions_.empty() && actions_.front().time <= inner_.Now()) {
    // Taken off the list before it runs, so an action may call At. The loop looks at the front
    // again, so a new action that is already due runs in the same pass.
    const std::function<void()> run = std::move(actions_.front().run);
    actions_.erase(actions_.begin());
    run();
  }
}

// After the first close, while the window is still there.
bool GuardedBackend::ClosingAgain() { return closes_ > 0 && inner_.Exhausted() && HostWindowExists(); }

void GuardedBackend::WaitForInput(uint32_t deadline) {
  if (!actions_.empty()) deadline = std::min(deadline, actions_.front().time);
  if (ClosingAgain()) deadline = std::min(deadline, nextClose_);
  inner_.WaitForInput(deadline);
  if (inner_.Now() > limit_) throw RunDidNotEnd("the run was still going at " + std::to_string(inner_.Now()) + " ms");
}

bool GuardedBackend::PollInput(HostInput* input) {
  if (inner_.Now() > limit_) throw RunDidNotEnd("the run was still going at " + std::to_string(inner_.Now()) + " ms");
  RunDueActions();
  if (!pressed_.empty()) {
    *input = pressed_.front();
    pressed_.erase(pressed_.begin());
    return true;
  }
  if (inner_.PollInput(input)) {
    if (input->kind == HostInput::Kind::kClose) {
      ++closes_;
      // A close delivered at 5000 is repeated at 5100 if the window is still there.
      nextClose_ = inner_.Now() + kCloseAgainMs;
    }
    return true;
  }
  if (ClosingAgain() && inner_.Now() >= nextClose_) {
    ++closes_;
    nextClose_ = inner_.Now() + kCloseAgainMs;
    *input = HostInput{};
    input->kind = HostInput::Kind::kClose;
    return true;
  }
  return false;
}

// Pending actions or an open window keep the input from counting as used up.
bool GuardedBackend::Exhausted() { return inner_.Exhausted() && actions_.empty() && !HostWindowExists(); }
