// What a recording takes from a run: every screen that differs from the one before, at its
// time on the run's clock.
#pragma once
#include <cstdint>

// Takes the screens of a run: each as it is from its virtual time on.
class ScreenRecorder {
 public:
  virtual ~ScreenRecorder() = default;
  virtual void Show(uint32_t time, const uint8_t* screen) = 0;
  virtual int framesWritten() const = 0;
};
