#include "frontend/gif_recorder.h"

#include <gif_lib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "frontend/png_writer.h"
#include "platform/host/screen.h"

namespace {

constexpr int kMostCentis = 65535;  // the longest delay one frame holds
constexpr size_t kVisibleBytes = size_t{kScreenVisibleBytes} * kScreenLines;

// The output callback for giflib: UserData is the FILE* given to EGifOpen, and a count shorter
// than asked tells giflib that the write failed.
int WriteBytes(GifFileType* gif, const GifByteType* bytes, int count) {
  return static_cast<int>(std::fwrite(bytes, 1, static_cast<size_t>(count), static_cast<std::FILE*>(gif->UserData)));
}

// The gray level of pixel x of a packed row.
uint8_t Level(const uint8_t* row, int x) { return (row[x >> 2] >> ((x & 3) * 2)) & 3; }

// Pixels x0 to x1 of a packed row, one gray level a byte.
void UnpackRow(const uint8_t* row, int x0, int x1, uint8_t* out) {
  // Single pixels up to a byte boundary, then whole bytes, then the rest: for 3 to 10, pixel 3,
  // the byte with 4 to 7, then 8 and 9.
  int x = x0;
  for (; x < x1 && (x & 3) != 0; ++x) *out++ = Level(row, x);
  for (; x + 4 <= x1; x += 4) {
    const uint8_t b = row[x >> 2];
    out[0] = b & 3;
    out[1] = (b >> 2) & 3;
    out[2] = (b >> 4) & 3;
    out[3] = b >> 6;
    out += 4;
  }
  for (; x < x1; ++x) *out++ = Level(row, x);
}

// True when the visible part of screen memory is what `pixels` holds.
bool SameVisible(const uint8_t* screen, const std::vector<uint8_t>& pixels) {
  // Rows start kScreenStride bytes apart in screen memory but lie end to end in `pixels`, so they
  // are compared one at a time.
  for (int y = 0; y < kScreenLines; ++y) {
    if (std::memcmp(screen + y * kScreenStride, pixels.data() + y * kScreenVisibleBytes, kScreenVisibleBytes) != 0) {
      return false;
    }
  }
  return true;
}

void CopyVisible(const uint8_t* screen, std::vector<uint8_t>* pixels) {
  pixels->resize(kVisibleBytes);
  for (int y = 0; y < kScreenLines; ++y) {
    std::memcpy(pixels->data() + y * kScreenVisibleBytes, screen + y * kScreenStride, kScreenVisibleBytes);
  }
}

// The delay until `end` in hundredths, rounded, given the hundredths written so far.
uint64_t CentisUntil(uint32_t end, uint64_t written) { return (uint64_t{end} + 5) / 10 - written; }

}  // namespace

GifRecorder::~GifRecorder() { Discard(); }

bool GifRecorder::Open(const GifSettings& settings, std::string* error) {
  settings_ = settings;
  auto fail = [&](const std::string& why) {
    *error = "--record: cannot write " + settings.path + ": " + why;
    Discard();
    return false;
  };
  // Written over the whole run, so a watcher removes it should the program be killed.
  std::string why;
  if (!output_.Open(settings.path, NamedOutputLife::kLong, &why)) return fail(why);
  file_ = output_.file();
  int gifError = 0;
  gif_ = EGifOpen(file_, WriteBytes, &gifError);
  if (gif_ == nullptr) {
    Fail(gifError);
    return fail(failure_);
  }
  EGifSetGifVersion(gif_, true);
  GifColorType colors[4];
  for (int level = 0; level < 4; ++level) {
    const uint32_t rgb = PaletteColor(settings.palette, level);
    colors[level] = {static_cast<GifByteType>(rgb >> 16), static_cast<GifByteType>(rgb >> 8),
                     static_cast<GifByteType>(rgb)};
  }
  ColorMapObject* map = GifMakeMapObject(4, colors);
  const int width = kScreenWidth * settings.scale, height = kScreenHeight * settings.scale;
  const int put = map == nullptr ? GIF_ERROR : EGifPutScreenDesc(gif_, width, height, 8, 0, map);
  GifFreeMapObject(map);
  if (put == GIF_ERROR) Fail(gif_->Error);
  if (failure_.empty() && settings.loops != 1) {
    // Played once and then this many times more; 0 is for ever.
    const int again = settings.loops == 0 ? 0 : settings.loops - 1;
    const GifByteType count[3] = {1, static_cast<GifByteType>(again & 0xFF), static_cast<GifByteType>(again >> 8)};
    if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0") == GIF_ERROR ||
        EGifPutExtensionBlock(gif_, 3, count) == GIF_ERROR || EGifPutExtensionTrailer(gif_) == GIF_ERROR) {
      Fail(gif_->Error);
    }
  }
  if (!failure_.empty()) return fail(failure_);
  line_.resize(size_t{kScreenWidth} * settings.scale);
  return true;
}

void GifRecorder::Show(uint32_t time, const uint8_t* screen) {
  if (!haveShown_) {
    shown_.start = 0;
    CopyVisible(screen, &shown_.pixels);
    haveShown_ = true;
    return;
  }
  if (SameVisible(screen, shown_.pixels)) return;  // a change beyond the visible screen
  // Say A is shown from 0, B from 100, and C comes at 110: B lasted 10 ms, so C replaces it and
  // counts from 100. If C equals A, A is current again from 0 and ready_ is empty. The unsigned
  // difference relies on times never going back.
  if (time - shown_.start < kShortestFrameMs) {
    // Too short to be seen: the new screen takes its time, and one equal to the screen
    // before goes on with that.
    CopyVisible(screen, &shown_.pixels);
    if (haveReady_ && shown_.pixels == ready_.pixels) {
      shown_.start = ready_.start;
      haveReady_ = false;
    }
    return;
  }
  // The screen after ready_ has now lasted long enough to stay, so the end of ready_ is final.
  if (haveReady_) Write(ready_, shown_.start);
  std::swap(ready_, shown_);
  haveReady_ = true;
  shown_.start = time;
  CopyVisible(screen, &shown_.pixels);
}

bool GifRecorder::Finish(uint32_t time, std::string* error) {
  if (!haveShown_) {
    shown_ = {0, std::vector<uint8_t>(kVisibleBytes, 0)};  // a screen never shown is all gray level 0
    haveShown_ = true;
  }
  if (haveReady_ && time - shown_.start < kShortestFrameMs) {
    Write(ready_, time);  // the last screen is too short to be seen
  } else {
    if (haveReady_) Write(ready_, shown_.start);
    Write(shown_, time);
  }
  haveReady_ = false;
  if (failure_.empty()) {
    int gifError = 0;
    const int closed = EGifCloseFile(gif_, &gifError);
    gif_ = nullptr;
    if (closed == GIF_ERROR) Fail(gifError);
    file_ = nullptr;
    std::string why;
    if (failure_.empty() && !output_.Commit(&why)) failure_ = why;
  }
  if (!failure_.empty()) {
    *error = "--record: cannot write " + settings_.path + ": " + failure_;
    Discard();
    return false;
  }
  return true;
}

void GifRecorder::Write(const Frame& frame, uint32_t end) {
  if (!failure_.empty()) return;
  // The end time is rounded, not each length, so errors don't add up: ends at 25 and 50 ms give 3
  // and 2 hundredths, 5 in all, where rounding each 25 ms would give 6.
  uint64_t centis = CentisUntil(end, writtenCentis_);
  writtenCentis_ += centis;
  int x0 = 0, y0 = 0, x1 = kScreenWidth, y1 = kScreenHeight;
  if (!onCanvas_.empty()) {
    // The rectangle of the pixels that differ from what is shown.
    y0 = kScreenHeight;
    y1 = 0;
    x0 = kScreenWidth;
    x1 = 0;
    for (int y = 0; y < kScreenHeight; ++y) {
      const uint8_t* a = frame.pixels.data() + y * kScreenVisibleBytes;
      const uint8_t* b = onCanvas_.data() + y * kScreenVisibleBytes;
      if (std::memcmp(a, b, kScreenVisibleBytes) == 0) continue;
      y0 = std::min(y0, y);
      y1 = y + 1;
      // The rows are known to differ, so the scans need no bounds check. They go by bytes, then by
      // pixels: if only pixel 6 differs, left ends at byte 1, then pixel 6, and right at byte 2,
      // then pixel 7.
      int left = 0, right = kScreenVisibleBytes;
      while (a[left] == b[left]) ++left;
      while (a[right - 1] == b[right - 1]) --right;
      left *= 4;
      right *= 4;
      while (Level(a, left) == Level(b, left)) ++left;
      while (Level(a, right - 1) == Level(b, right - 1)) --right;
      x0 = std::min(x0, left);
      x1 = std::max(x1, right);
    }
    if (y1 == 0) x0 = y0 = 0, x1 = y1 = 1;  // nothing differs: one pixel, as it is
  }
  // A first frame of 700 s is 70000 hundredths: 65535 go here and 4465 into the loop below.
  PutImage(frame.pixels, x0, y0, x1, y1, static_cast<int>(std::min<uint64_t>(centis, kMostCentis)));
  // A delay longer than one frame holds goes on in frames of one unchanged pixel.
  for (centis -= std::min<uint64_t>(centis, kMostCentis); centis > 0 && failure_.empty();
       centis -= std::min<uint64_t>(centis, kMostCentis)) {
    PutImage(frame.pixels, 0, 0, 1, 1, static_cast<int>(std::min<uint64_t>(centis, kMostCentis)));
  }
  onCanvas_ = frame.pixels;
}

void GifRecorder::PutImage(const std::vector<uint8_t>& pixels, int x0, int y0, int x1, int y1, int delay) {
  if (!failure_.empty()) return;
  const int scale = settings_.scale;
  GraphicsControlBlock control{};
  // Earlier images stay on the canvas; the partial rectangles, and onCanvas_ as a record of what
  // is visible, depend on it.
  control.DisposalMode = DISPOSE_DO_NOT;
  control.UserInputFlag = false;
  control.DelayTime = delay;
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  const size_t length = EGifGCBToExtension(&control, extension);
  // The control block applies to the image after it, so it has to go first.
  if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) == GIF_ERROR ||
      EGifPutImageDesc(gif_, x0 * scale, y0 * scale, (x1 - x0) * scale, (y1 - y0) * scale, false, nullptr) ==
          GIF_ERROR) {
    Fail(gif_->Error);
    return;
  }
  const int width = (x1 - x0) * scale;
  for (int y = y0; y < y1; ++y) {
    const uint8_t* row = pixels.data() + y * kScreenVisibleBytes;
    UnpackRow(row, x0, x1, line_.data());
    if (scale > 1) {
      // Widened in place from the right, so that no pixel is read after it was written over.
      for (int x = x1 - x0 - 1; x >= 0; --x) std::fill_n(line_.data() + x * scale, scale, line_[x]);
    }
    for (int copy = 0; copy < scale; ++copy) {
      if (EGifPutLine(gif_, line_.data(), width) == GIF_ERROR) {
        Fail(gif_->Error);
        return;
      }
    }
  }
  ++framesWritten_;
}

void GifRecorder::Fail(int gifError) {
  // The first reason is kept; later errors may only follow from it.
  if (!failure_.empty()) return;
  const bool system = gifError == E_GIF_ERR_WRITE_FAILED || gifError == E_GIF_ERR_DISK_IS_FULL ||
                      gifError == E_GIF_ERR_CLOSE_FAILED;
  // GifErrorString can return null, but failure_ must not stay empty, as that means all is well.
  const char* why = system ? std::strerror(errno) : GifErrorString(gifError);
  failure_ = why != nullptr ? why : "the GIF library failed";
}

void GifRecorder::Discard() {
  if (gif_ != nullptr) {
    int ignored = 0;
    EGifCloseFile(gif_, &ignored);
    gif_ = nullptr;
  }
  file_ = nullptr;
  output_.Discard();
}
