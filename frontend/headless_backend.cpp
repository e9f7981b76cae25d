#include "frontend/headless_backend.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "frontend/png_writer.h"
#include "platform/host/runtime.h"
#include "platform/host/screen.h"

namespace {

// The format of a frame's name, and what its names look like: at least 9 digits, "ms-", at
// least 5 digits, ".png".
constexpr const char* kFrameName = "/%09ums-%05d.png";

bool DigitsAt(const std::string& name, size_t* at, size_t least) {
  const size_t start = *at;
  while (*at < name.size() && name[*at] >= '0' && name[*at] <= '9') ++*at;
  return *at - start >= least;
}

bool IsFrameName(const std::string& name) {
  size_t at = 0;
  if (!DigitsAt(name, &at, 9) || name.compare(at, 3, "ms-") != 0) return false;
  at += 3;
  return DigitsAt(name, &at, 5) && name.compare(at, std::string::npos, ".png") == 0;
}

}  // namespace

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

void HeadlessBackend::WriteFramesTo(const std::string& folder) {
  framesFolder_ = folder;
  std::error_code ec;
  std::vector<std::filesystem::path> earlier;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (entry.symlink_status(ec).type() == std::filesystem::file_type::directory) continue;
    if (IsFrameName(entry.path().filename().string())) earlier.push_back(entry.path());
  }
  for (const std::filesystem::path& frame : earlier) std::filesystem::remove(frame, ec);
}

bool HeadlessBackend::KeyHeld(uint16_t virtualKey) { return HostKeyMessageHeld(virtualKey); }

void HeadlessBackend::Present(const uint8_t* screen) {
  if (!lastFrame_.empty() && std::memcmp(lastFrame_.data(), screen, kScreenBytes) == 0) return;
  lastFrame_.assign(screen, screen + kScreenBytes);
  ++frameSequence_;
  if (framesFolder_.empty()) return;
  char name[64];
  std::snprintf(name, sizeof name, kFrameName, clock_, frameSequence_);
  if (!WriteScreenPng(framesFolder_ + name, screen)) frameWriteFailed_ = true;
}
