#include "frontend/web_backend.h"

#include <emscripten.h>

#include <cctype>
#include <cstring>
#include <string>
#include <string_view>

#include "frontend/power_level.h"
#include "platform/host/host_state.h"
#include "platform/host/messages.h"
#include "platform/host/runtime.h"
#include "platform/host/screen.h"

namespace {

// A browser's timers fire no sooner than about this many milliseconds once they are chained,
// and each hand-over to the browser costs its own time: a wait this short that is not yet due
// for a hand-over is spent here (a posted message's millisecond, while no input can come).
constexpr double kShortWaitMs = 4;
// The browser gets control at least this often, so that input reaches the player and the page
// draws what it shows: once a display refresh.
constexpr double kYieldEveryMs = 16;
// A deadline further off than this is no deadline: the wait lasts until input comes.
constexpr uint32_t kForeverMs = 1u << 30;

// Hands control to the browser for `ms` milliseconds (0: just long enough for pending events,
// below 0: until woken), ending early when the page wakes the player (a key, the close, a
// change of the power state). The page's hooks live in Module.flipshowPage.
EM_ASYNC_JS(void, flipshow_web_sleep, (double ms), {
  await new Promise(resolve => {
    let timer = null;
    const wake = () => {
      if (timer !== null) clearTimeout(timer);
      Module.flipshowWake = null;
      resolve();
    };
    Module.flipshowWake = wake;
    if (ms === 0) {
      const channel = new MessageChannel();
      channel.port1.onmessage = wake;
      channel.port2.postMessage(0);
    } else if (ms > 0) {
      timer = setTimeout(wake, ms);
    }
  });
});

// Draws the canvas's pixels (640 x 240, RGBA).
EM_JS(void, flipshow_web_draw, (const uint32_t* pixels, int width, int height), {
  Module.flipshowPage.draw(new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4), width, height);
});

EM_JS(void, flipshow_web_beep, (int frequency, double lengthMs, double delayMs), {
  Module.flipshowPage.beep(frequency, lengthMs, delayMs);
});

// RGBA in memory order (red first) of a 0xRRGGBB colour, fully opaque.
uint32_t CanvasPixel(uint32_t rgb) {
  return 0xFF000000u | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
}

}  // namespace

uint16_t VirtualKeyOfDomKey(const char* key, bool* repeats) {
  static const struct {
    const char* name;
    uint16_t key;
    bool repeats;
  } kKeys[] = {
      {"Enter", kKeyEnter, false},     {"Alt", kKeyAlt, false},           {"Escape", kKeyEscape, false},
      {"Home", kKeyHome, false},       {"PageUp", kKeyPageUp, true},      {"PageDown", kKeyPageDown, true},
      {"ArrowLeft", kKeyLeft, true},   {"ArrowUp", kKeyUp, true},         {"ArrowRight", kKeyRight, true},
      {"ArrowDown", kKeyDown, true},
  };
  *repeats = false;
  for (const auto& k : kKeys) {
    if (std::strcmp(key, k.name) == 0) {
      *repeats = k.repeats;
      return k.key;
    }
  }
  for (int n = 1; n <= 10; ++n) {
    if (std::string_view(key) == "F" + std::to_string(n)) return static_cast<uint16_t>(kKeyF1 + n - 1);
  }
  return 0;
}

void WebBackend::Start(const WebSettings& settings) {
  settings_ = settings;
  start_ = emscripten_get_now();
  lastYield_ = 0;
  source_ = nullptr;
  pending_ = false;
  inputs_.clear();
  alt_.Reset();
  idle_ = false;
  idleWaits_ = 0;
  pixels_.assign(kScreenVisibleWidth * kScreenLines, CanvasPixel(PaletteColor(settings_.palette, 0)));
  screen_.assign(kScreenBytes, 0);
  flipshow_web_draw(pixels_.data(), kScreenVisibleWidth, kScreenLines);
}

double WebBackend::Elapsed() const { return emscripten_get_now() - start_; }

uint32_t WebBackend::Now() { return static_cast<uint32_t>(Elapsed()); }

void WebBackend::WaitForInput(uint32_t deadline) {
  for (;;) {
    if (!inputs_.empty()) return;
    const double now = Elapsed();
    if (now >= deadline) return;
    const double left = deadline - now;
    if (left <= kShortWaitMs && now - lastYield_ < kYieldEveryMs) {
      while (Elapsed() < deadline) {
      }
      return;
    }
    ShowIfChanged();
    const bool forever = deadline - static_cast<uint32_t>(now) > kForeverMs;
    idle_ = forever;
    if (forever) ++idleWaits_;
    Yield(forever ? -1 : (left <= kShortWaitMs ? 0 : left));
    idle_ = false;
  }
}

void WebBackend::Yield(double ms) {
  flipshow_web_sleep(ms);
  lastYield_ = Elapsed();
}

bool WebBackend::PollInput(HostInput* input) {
  if (inputs_.empty()) return false;
  *input = inputs_.front();
  inputs_.pop_front();
  return true;
}

void WebBackend::Present(const uint8_t* screen) {
  source_ = screen;
  pending_ = true;
}

// Screen memory is drawn when the browser is about to get control, if it changed.
void WebBackend::ShowIfChanged() {
  if (!pending_) return;
  pending_ = false;
  bool changed = false;
  for (int y = 0; y < kScreenLines && !changed; ++y) {
    changed = std::memcmp(screen_.data() + y * kScreenStride, source_ + y * kScreenStride, kScreenVisibleBytes) != 0;
  }
  if (!changed) return;
  std::memcpy(screen_.data(), source_, kScreenBytes);
  uint32_t colors[4];
  for (int level = 0; level < 4; ++level) colors[level] = CanvasPixel(PaletteColor(settings_.palette, level));
  for (int y = 0; y < kScreenLines; ++y) {
    const uint8_t* line = screen_.data() + y * kScreenStride;
    uint32_t* out = pixels_.data() + y * kScreenVisibleWidth;
    for (int x = 0; x < kScreenVisibleWidth; ++x) out[x] = colors[(line[x >> 2] >> ((x & 3) * 2)) & 3];
  }
  flipshow_web_draw(pixels_.data(), kScreenVisibleWidth, kScreenLines);
}

void WebBackend::Beep(uint16_t frequency, uint32_t lengthMs, uint32_t delayMs) {
  if (!settings_.mute) flipshow_web_beep(frequency, lengthMs, delayMs);
}

bool WebBackend::KeyHeld(uint16_t virtualKey) {
  // The modifiers that came with the key being handled count as held (the page's Shift and
  // Ctrl latches among them), and so does whatever is held down now.
  if (HostKeyMessageHeld(virtualKey)) return true;
  if (virtualKey == kKeyShift) return shiftHeld_;
  if (virtualKey == kKeyCtrl) return ctrlHeld_;
  return false;
}

bool WebBackend::Key(const char* domKey, bool shift, bool ctrl, bool repeat) {
  bool repeats = false;
  const uint16_t key = VirtualKeyOfDomKey(domKey, &repeats);
  if (key == kKeyAlt) {
    alt_.Pressed();
    return true;
  }
  const std::string_view name(domKey);
  alt_.OtherPressed(name == "Shift" || name == "Control", repeat);
  if (key == 0) return HostScreenKey(domKey, repeat);
  if (repeat && !repeats) return true;
  HostInput input;
  input.key = key;
  input.shift = shift;
  input.ctrl = ctrl;
  inputs_.push_back(input);
  return true;
}

// While the host's own screen shows, any key hands control back, a letter as well as a key
// the player knows: it reaches the host's loop and never the player.
bool WebBackend::HostScreenKey(const char* domKey, bool repeat) {
  if (host.hostScreenDepth == 0 || repeat || domKey[0] == '\0') return false;
  if (std::strcmp(domKey, "Shift") == 0 || std::strcmp(domKey, "Control") == 0 || std::strcmp(domKey, "Meta") == 0) {
    return false;
  }
  HostInput input;
  const unsigned char first = static_cast<unsigned char>(domKey[0]);
  input.key = domKey[1] == '\0' && first < 0x80 ? static_cast<uint16_t>(std::toupper(first)) : kKeyEnter;
  inputs_.push_back(input);
  return true;
}

bool WebBackend::KeyUp(const char* domKey) {
  bool repeats = false;
  if (VirtualKeyOfDomKey(domKey, &repeats) != kKeyAlt) return false;
  if (alt_.Released()) {
    HostInput input;
    input.key = kKeyAlt;
    input.shift = shiftHeld_;
    input.ctrl = ctrlHeld_;
    inputs_.push_back(input);
  }
  return true;
}

void WebBackend::FocusLost() {
  alt_.KeyboardLost();
  Modifiers(false, false);
}

void WebBackend::Modifiers(bool shift, bool ctrl) {
  shiftHeld_ = shift;
  ctrlHeld_ = ctrl;
}

void WebBackend::Close() {
  HostInput close;
  close.kind = HostInput::Kind::kClose;
  inputs_.push_back(close);
}

void WebBackend::Power(bool onBattery, int percent) { power_ = BatteryLevelFromPower(onBattery, percent); }
