#include "frontend/headless_backend.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "frontend/png_writer.h"
#include "platform/host/runtime.h"
#include "platform/host/screen.h"

HeadlessBackend::HeadlessBackend(std::vector<ScriptedEvent> events, uint32_t closeAt, int16_t battery)
    : events_(std::move(events)), closeAt_(closeAt), battery_(battery) {}

void HeadlessBackend::WaitForInput(uint32_t deadline) {
  uint32_t next = deadline;
  if (next_ < events_.size()) next = std::min(next, events_[next_].time);
  if (!closeSent_) next = std::min(next, closeAt_);
  if (next != UINT32_MAX && next > clock_) clock_ = next;
}

uint32_t HeadlessBackend::NextKnownInput() {
  uint32_t next = closeSent_ ? UINT32_MAX : closeAt_;
  if (next_ < events_.size()) next = std::min(next, events_[next_].time);
  return next;
}

bool HeadlessBackend::PollInput(HostInput* input) {
  if (next_ < events_.size() && events_[next_].time <= clock_ && events_[next_].time <= closeAt_) {
    *input = events_[next_++].input;
    return true;
  }
  if (!closeSent_ && clock_ >= closeAt_) {
    closeSent_ = true;
    next_ = events_.size();  // keys after the close never come
    *input = HostInput{};
    input->kind = HostInput::Kind::kClose;
    return true;
  }
  return false;
}

bool HeadlessBackend::KeyHeld(uint16_t virtualKey) { return HostKeyMessageHeld(virtualKey); }

void HeadlessBackend::Present(const uint8_t* screen) {
  if (!lastFrame_.empty() && std::memcmp(lastFrame_.data(), screen, kScreenBytes) == 0) return;
  lastFrame_.assign(screen, screen + kScreenBytes);
  ++frameSequence_;
  if (framesFolder_.empty()) return;
  char name[64];
  std::snprintf(name, sizeof name, "/%09ums-%05d.png", clock_, frameSequence_);
  if (!WriteScreenPng(framesFolder_ + name, screen)) frameWriteFailed_ = true;
}
