// --record: the screens of a headless run as an animated GIF on the virtual clock. Each screen
// is shown for the virtual time until the next change; a screen shown for less than 20 ms (which
// browsers would stretch to 100 ms) gives its time to the next one, the last to the one before.
// Delays are whole hundredths of a second with the rounding carried, so the GIF's total time is
// the run's to 5 ms. Each frame holds only the rectangle that changed since the frame before.
// The file is written under a temporary name beside its own and renamed once complete.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "frontend/headless_backend.h"
#include "frontend/named_output.h"
#include "frontend/palette.h"

struct GifSettings {
  std::string path;
  int scale = 1;                     // each screen pixel as scale x scale pixels
  Palette palette = Palette::kGray;  // the colours of the four gray levels
  int loops = 0;                     // times the GIF plays; 0 for ever
};

class GifRecorder : public ScreenRecorder {
 public:
  // The shortest time a frame is shown for, in ms.
  static constexpr uint32_t kShortestFrameMs = 20;

  GifRecorder() = default;
  GifRecorder(const GifRecorder&) = delete;
  GifRecorder& operator=(const GifRecorder&) = delete;
  // A recording that was not finished leaves nothing behind.
  ~GifRecorder() override;

  // Starts the GIF under a temporary name beside settings.path. False with a one-line reason.
  bool Open(const GifSettings& settings, std::string* error);
  // The screen as it is from virtual time `time` on (times never go back). The first screen is
  // shown from time 0.
  void Show(uint32_t time, const uint8_t* screen) override;
  // The run ended at `time`: writes what is left and puts the GIF in place. False with a
  // one-line reason naming the file; nothing is left behind then.
  bool Finish(uint32_t time, std::string* error);
  // The frames written so far and those still to be written.
  int framesWritten() const override { return framesWritten_ + haveReady_ + haveShown_; }

 private:
  struct Frame {
    uint32_t start = 0;
    std::vector<uint8_t> pixels;  // the visible screen, packed as in screen memory, row after row
  };
  // Writes `frame`, to be shown until virtual time `end`.
  void Write(const Frame& frame, uint32_t end);
  // Puts one image of the rectangle [x0, x1) x [y0, y1) of `pixels` shown for `delay` hundredths.
  void PutImage(const std::vector<uint8_t>& pixels, int x0, int y0, int x1, int y1, int delay);
  void Fail(int gifError);
  void Discard();

  GifSettings settings_;
  NamedOutput output_;
  std::FILE* file_ = nullptr;  // output_'s
  struct GifFileType* gif_ = nullptr;
  std::string failure_;  // why writing stopped; "" while it goes well

  bool haveShown_ = false;
  Frame shown_;  // the screen shown now
  bool haveReady_ = false;
  Frame ready_;                    // shown until shown_.start, not written yet
  std::vector<uint8_t> onCanvas_;  // what the frames written so far show; empty before the first
  uint64_t writtenCentis_ = 0;     // the delays written so far
  int framesWritten_ = 0;
  std::vector<uint8_t> line_;  // one scaled row of an image
};
