// The headless backend: a virtual clock that jumps to the next event, keys from a script, the
// close message at a set time or where the show ends, an automatic Enter, frames written as PNG
// files or handed to a recording, and a progress line.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "backends/headless/key_script.h"
#include "backends/headless/progress.h"
#include "backends/run_ending.h"
#include "media/frame_writer.h"
#include "media/screen_recorder.h"
#include "platform/backend.h"

class HeadlessBackend : public Backend {
 public:
  HeadlessBackend(std::vector<ScriptedEvent> events, uint32_t closeAt, int16_t battery);

  // Writes a PNG for every screen that differs from the one before into `folder`, named
  // TIMEms-SEQ.png (9 and 5 digits at least), once the frames of an earlier run (files of such
  // names) are removed from it; the folder's other files stay.
  void WriteFramesTo(const std::string& folder);
  // Waits until the frames handed over so far are written; false when one could not be.
  bool FinishFrames();
  // Whenever the show waits for Enter with no timer running, neither busy nor paused, an Enter
  // comes `ms` after the wait began.
  void AutoEnterAfter(uint32_t ms);
  // Ends the run where the show ends (kLoop, kIdle) instead of at the close time given.
  void EndWhen(RunEnd ending);
  // Hands every screen that differs from the one before to `recorder`, up to the close.
  void RecordInto(ScreenRecorder* recorder) { recorder_ = recorder; }
  // Shows the run's progress on stderr when it is a terminal: at once, or once it takes a while.
  void ShowProgress(bool atOnce) { progress_.Start(atOnce); }
  // Ends the progress line, if one is shown.
  void EndProgress() { progress_.End(clock_, FramesSoFar()); }
  // A stream to stderr for lines written while the run goes on (see Progress::LinesAbove).
  std::FILE* LinesAboveProgress() { return progress_.LinesAbove(); }

  uint32_t Now() override { return clock_; }
  void WaitForInput(uint32_t deadline) override;
  uint32_t NextKnownInput() override;
  bool PollInput(HostInput* input) override;
  bool Exhausted() override { return next_ >= events_.size() && closeSent_; }
  void Present(const uint8_t* screen) override;
  void Beep(uint16_t, uint32_t, uint32_t) override {}
  int16_t BatteryState() override { return battery_; }
  bool KeyHeld(uint16_t virtualKey) override;

 private:
  static constexpr uint32_t kNever = UINT32_MAX;
  // The earliest key to come: scripted or automatic.
  uint32_t NextKey() const;
  // Looks at the player after a message: the automatic Enter, where the run ends.
  void Watch();
  // Nothing more can happen: the run ends once the last screen has been seen a while.
  void EndSoon();
  // True while the run's end is not known yet and no key is left to come, scripted or automatic.
  bool WaitsForNothing() const;
  int FramesSoFar() const;

  std::vector<ScriptedEvent> events_;
  size_t next_ = 0;
  uint32_t closeAt_;
  bool closeSent_ = false;
  int16_t battery_;
  uint32_t clock_ = 0;
  std::string framesFolder_;
  std::vector<uint8_t> lastFrame_;
  int frameSequence_ = 0;
  std::unique_ptr<FrameWriter> frames_;  // while frames are written

  bool autoEnter_ = false;
  uint32_t autoEnterMs_ = 0;
  bool inWait_ = false;        // the show was seen waiting for Enter after the last message
  uint32_t enterAt_ = kNever;  // when the automatic Enter comes
  bool keySincePresent_ = false;  // a key was handed out that the player may not have handled yet
  RunEnd ending_ = RunEnd::kAtTime;
  bool endKnown_ = true;  // closeAt_ is where the run ends
  LoopWatch loop_;
  ScreenRecorder* recorder_ = nullptr;
  Progress progress_;
};
