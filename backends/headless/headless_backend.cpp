#include "backends/headless/headless_backend.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "media/png_writer.h"
#include "platform/host/messages.h"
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

// `from` + `ms`, at most the latest time a run reaches.
uint32_t Later(uint32_t from, uint32_t ms) {
  return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{from} + ms, kLatestRunTime));
}

}  // namespace

HeadlessBackend::HeadlessBackend(std::vector<ScriptedEvent> events, uint32_t closeAt, int16_t battery)
    : events_(std::move(events)), closeAt_(closeAt), battery_(battery) {}

void HeadlessBackend::AutoEnterAfter(uint32_t ms) {
  autoEnter_ = true;
  autoEnterMs_ = ms;
}

void HeadlessBackend::EndWhen(RunEnd ending) {
  ending_ = ending;
  if (ending == RunEnd::kAtTime) return;
  endKnown_ = false;
  closeAt_ = kLatestRunTime;
}

uint32_t HeadlessBackend::NextKey() const {
  uint32_t next = enterAt_;
  if (next_ < events_.size()) next = std::min(next, events_[next_].time);
  return next;
}

bool HeadlessBackend::WaitsForNothing() const { return !endKnown_ && !closeSent_ && NextKey() == kNever; }

void HeadlessBackend::EndSoon() {
  endKnown_ = true;
  closeAt_ = Later(clock_, kLastScreenMs);
}

int HeadlessBackend::FramesSoFar() const { return recorder_ != nullptr ? recorder_->framesWritten() : frameSequence_; }

void HeadlessBackend::WaitForInput(uint32_t deadline) {
  keySincePresent_ = false;  // the host waits only once it has handled every key it was given
  // The host waits with no message queued and no timer running: only input could come.
  if (deadline == kNever && WaitsForNothing()) EndSoon();
  uint32_t next = std::min(deadline, NextKey());
  if (!closeSent_) next = std::min(next, closeAt_);
  if (next != kNever && next > clock_) clock_ = next;
}

uint32_t HeadlessBackend::NextKnownInput() {
  // The host repeats one quiet cycle that leaves everything as it was; with no timer running
  // only input could change that.
  if (WaitsForNothing() && !LookAtPlayer().timerRuns) EndSoon();
  return std::min(closeSent_ ? kNever : closeAt_, NextKey());
}

bool HeadlessBackend::PollInput(HostInput* input) {
  if (next_ < events_.size() && events_[next_].time <= clock_ && events_[next_].time <= closeAt_) {
    *input = events_[next_++].input;
    keySincePresent_ = true;
    return true;
  }
  // The automatic Enter waits until the player has handled the keys before it, so that it
  // comes only to a show seen waiting.
  if (enterAt_ <= clock_ && enterAt_ <= closeAt_ && !keySincePresent_) {
    enterAt_ = kNever;
    *input = HostInput{};
    input->key = kKeyEnter;
    keySincePresent_ = true;
    return true;
  }
  if (!closeSent_ && clock_ >= closeAt_) {
    closeSent_ = true;
    next_ = events_.size();  // keys after the close never come
    enterAt_ = kNever;
    EndProgress();
    *input = HostInput{};
    input->kind = HostInput::Kind::kClose;
    return true;
  }
  return false;
}

bool HeadlessBackend::FinishFrames() { return frames_ == nullptr || frames_->Finish(); }

void HeadlessBackend::WriteFramesTo(const std::string& folder) {
  framesFolder_ = folder;
  frames_ = std::make_unique<FrameWriter>();
  std::error_code ec;
  std::vector<std::filesystem::path> earlier;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (entry.symlink_status(ec).type() == std::filesystem::file_type::directory) continue;
    if (IsFrameName(entry.path().filename().string())) earlier.push_back(entry.path());
  }
  for (const std::filesystem::path& frame : earlier) std::filesystem::remove(frame, ec);
}

bool HeadlessBackend::KeyHeld(uint16_t virtualKey) { return HostKeyMessageHeld(virtualKey); }

void HeadlessBackend::Watch() {
  const PlayerMoment moment = LookAtPlayer();
  if (autoEnter_) {
    if (!moment.waitsForEnter) {
      inWait_ = false;
      enterAt_ = kNever;
    } else if (!inWait_) {
      inWait_ = true;
      enterAt_ = Later(clock_, autoEnterMs_);
    }
  }
  if (endKnown_) return;
  if (ending_ == RunEnd::kLoop && loop_.StartedAgain(moment)) {
    endKnown_ = true;
    closeAt_ = clock_;
  } else if (moment.onlyKeysGoOn && NextKey() == kNever) {
    EndSoon();
  }
}

void HeadlessBackend::Present(const uint8_t* screen) {
  keySincePresent_ = false;
  if (!closeSent_ && (autoEnter_ || !endKnown_)) Watch();
  // The screens are told apart only where someone sees them: frames written, a recording, the
  // progress line's count.
  if (framesFolder_.empty() && recorder_ == nullptr && !progress_.on()) return;
  if (lastFrame_.empty() || std::memcmp(lastFrame_.data(), screen, kScreenBytes) != 0) {
    lastFrame_.assign(screen, screen + kScreenBytes);
    ++frameSequence_;
    if (recorder_ != nullptr && !closeSent_) recorder_->Show(clock_, screen);
    if (!framesFolder_.empty()) {
      char name[64];
      std::snprintf(name, sizeof name, kFrameName, clock_, frameSequence_);
      frames_->Write(framesFolder_ + name, screen);
    }
  }
  progress_.Tick(clock_, FramesSoFar());
}
