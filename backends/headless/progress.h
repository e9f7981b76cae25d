// The progress of a recording or a long headless run on stderr, when stderr is a terminal: the
// virtual time played and the frames written, one line rewritten in place a few times a second
// of real time. Other lines for the terminal go through LinesAbove(), which takes the progress
// line away before each and shows it again under them.
#pragma once
#include <cstdint>
#include <cstdio>

class Progress {
 public:
  Progress() = default;
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  ~Progress();

  // From now on the line is shown if stderr is a terminal: from the first tick `atOnce`,
  // otherwise once the run has taken a while.
  void Start(bool atOnce);
  // The run has reached virtual time `ms` with `frames` frames written. Cheap when not due.
  void Tick(uint32_t ms, int frames);
  // The run is over: the line, if it was ever shown, is brought up to date and ended.
  void End(uint32_t ms, int frames);
  // The line is shown, or may be once the run has taken a while.
  bool on() const { return on_; }
  // A stream to stderr for whole lines written while the run goes on.
  std::FILE* LinesAbove();

 private:
  void Print(uint32_t ms, int frames);
  // Takes the line off the terminal; the next tick shows it again.
  void Clear();

  bool on_ = false;
  bool shown_ = false;   // the line is on the terminal now
  bool begun_ = false;   // it has been shown at all
  int64_t nextAt_ = 0;   // real time of the next line, in ns of the monotonic clock
  int width_ = 0;        // of the line shown last
  std::FILE* above_ = nullptr;
};
