#include "backends/desktop/sdl_backend.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__unix__)
#include <fcntl.h>
#include <unistd.h>
#endif
#if defined(SDL_VIDEO_DRIVER_X11)
#include <poll.h>
#endif
#if defined(__linux__)
#include <sys/prctl.h>
#endif

#include "media/png_writer.h"
#include "platform/host/messages.h"
#include "platform/host/screen.h"

namespace {

#if defined(SDL_VIDEO_DRIVER_X11) && defined(FLIPSHOW_XLIB)
// The window system answers asynchronously. SDL wakes its own event wait by sending the window
// a message from a second connection, and one sent as the window closes reaches a window
// that is gone; the default handler would end the program for it, with status 1 after the
// user closed the show. That one error is let pass; every other goes where it went.
XErrorHandler errorsBefore = nullptr;

int PassGoneWindowWakeups(Display* display, XErrorEvent* error) {
  constexpr unsigned char kSendEvent = 25;  // X_SendEvent, the request SDL wakes itself with
  if (error->error_code == BadWindow && error->request_code == kSendEvent) return 0;
  return errorsBefore != nullptr ? errorsBefore(display, error) : 0;
}

void KeepGoneWindowWakeupsHarmless() {
  if (errorsBefore != nullptr) return;
  errorsBefore = XSetErrorHandler(PassGoneWindowWakeups);
}
#endif


constexpr int kAudioRate = 44100;
constexpr uint32_t kAudioDrainMs = 50;     // the device's own buffer, played after the queue
// How often the machine's power state is looked at, at most: it changes slowly, and a waiting
// show is woken for each look.
constexpr uint32_t kPowerCheckMs = 4000;
constexpr int16_t kBeepAmplitude = 4000;
// How long input may wait in the window system while the player is busy or takes short
// naps (where the connection to the window system cannot be watched); one display refresh.
constexpr uint32_t kPumpIntervalMs = 16;
constexpr unsigned long kNapSlackNs = 4000000;

// The window systems a window opens on unless SDL_VIDEODRIVER names a driver; SDL's other
// drivers draw into no window (offscreen, dummy) or onto the console (KMSDRM), so they are
// used only when asked for by name.
constexpr const char* kWindowSystems[] = {"x11", "wayland", "windows", "cocoa"};

constexpr const char* kProgramName = "FLIPSHOW";

// Shift and Ctrl, which alone make no chord with Alt.
bool IsModifierSdlKey(int32_t sdlKey) {
  return sdlKey == SDLK_LSHIFT || sdlKey == SDLK_RSHIFT || sdlKey == SDLK_LCTRL || sdlKey == SDLK_RCTRL;
}

bool IsWindowSystem(const char* driver) {
  for (const char* name : kWindowSystems) {
    if (SDL_strcasecmp(driver, name) == 0) return true;
  }
  return false;
}

// Keeps what libraries write on stderr out of the terminal while it lives: sound libraries
// report a missing device there, and the window systems' client libraries why they could not
// connect, where a one-line reason of our own says it instead.
class QuietStderr {
 public:
#if defined(__unix__)
  QuietStderr() {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && devNull >= 0) dup2(devNull, STDERR_FILENO);
    if (devNull >= 0) close(devNull);
  }
  ~QuietStderr() {
    std::fflush(stderr);
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }

 private:
  int saved_ = -1;
#endif
};

// Where a window would open, as the environment names the display: "on display :0".
std::string WindowPlace() {
#if defined(__unix__)
  std::string name;
  if (const char* x = std::getenv("DISPLAY"); x != nullptr && x[0] != '\0') name = std::string("on display ") + x;
  if (const char* w = std::getenv("WAYLAND_DISPLAY"); w != nullptr && w[0] != '\0') {
    name += (name.empty() ? "" : " or ") + std::string("Wayland display ") + w;
  }
  return name.empty() ? "without a display (DISPLAY and WAYLAND_DISPLAY are unset)" : name;
#else
  return "on the display";
#endif
}

// Why there is no window: "cannot open a window on display :0: <reason>".
std::string NoWindow(const std::string& how, const std::string& reason) {
  return "cannot open a window " + WindowPlace() + how + ": " + reason;
}

// Starts SDL's video on the driver SDL_VIDEODRIVER names, or else on the first window system
// that answers. False with a one-line reason naming the display.
bool StartVideo(std::string* error) {
  if (SDL_Init(SDL_INIT_EVENTS) != 0) {
    *error = NoWindow("", SDL_GetError());
    return false;
  }
  QuietStderr quiet;
  if (const char* chosen = SDL_getenv("SDL_VIDEODRIVER"); chosen != nullptr && chosen[0] != '\0') {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    *error = NoWindow(" with SDL_VIDEODRIVER=" + std::string(chosen), SDL_GetError());
    return false;
  }
  std::string reasons;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const char* driver = SDL_GetVideoDriver(i);
    if (driver == nullptr || !IsWindowSystem(driver)) continue;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    reasons += (reasons.empty() ? "" : ", ") + std::string(SDL_GetError());
  }
  *error = NoWindow("", reasons.empty() ? "SDL has no driver for a window system" : reasons);
  return false;
}

}  // namespace

uint16_t VirtualKeyOfSdlKey(int32_t sdlKey, bool* repeats) {
  *repeats = false;
  switch (sdlKey) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return kKeyEnter;
    case SDLK_LALT:
    case SDLK_RALT: return kKeyAlt;
    case SDLK_ESCAPE: return kKeyEscape;
    case SDLK_HOME: return kKeyHome;
    case SDLK_PAGEUP: *repeats = true; return kKeyPageUp;
    case SDLK_PAGEDOWN: *repeats = true; return kKeyPageDown;
    case SDLK_LEFT: *repeats = true; return kKeyLeft;
    case SDLK_UP: *repeats = true; return kKeyUp;
    case SDLK_RIGHT: *repeats = true; return kKeyRight;
    case SDLK_DOWN: *repeats = true; return kKeyDown;
    default: break;
  }
  if (sdlKey >= SDLK_F1 && sdlKey <= SDLK_F10) return static_cast<uint16_t>(kKeyF1 + (sdlKey - SDLK_F1));
  return 0;
}

WindowKey WindowKeyOfSdlKey(int32_t sdlKey, uint16_t sdlMod) {
  const bool ctrl = (sdlMod & KMOD_CTRL) != 0;
  switch (sdlKey) {
    case SDLK_q: return (sdlMod & KMOD_ALT) == 0 ? WindowKey::kClose : WindowKey::kNone;
    case SDLK_w: return ctrl ? WindowKey::kClose : WindowKey::kNone;
    case SDLK_F11: return WindowKey::kFullscreen;
    case SDLK_F12: return WindowKey::kScreenshot;
    default: return WindowKey::kNone;
  }
}

std::string WindowTitle(const std::string& show, bool withView, int16_t viewX, int16_t viewY) {
  std::string title = show.empty() ? "" : show + " - ";
  if (withView) {
    // The centre as a hotspot file writes a point, x,y.
    title += "view " + std::to_string(viewX) + "," + std::to_string(viewY) + " - centre " +
             std::to_string(viewX + kScreenVisibleWidth / 2) + "," + std::to_string(viewY + kScreenLines / 2) + " - ";
  }
  return title + kProgramName;
}

SdlBackend::~SdlBackend() {
  if (audio_ != 0) SDL_CloseAudioDevice(audio_);
  if (frame_ != nullptr) SDL_FreeSurface(frame_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  if (videoStarted_) SDL_Quit();
}

bool SdlBackend::Open(const DesktopSettings& settings, const DesktopHost& host, std::string* error) {
  settings_ = settings;
  host_ = host;
  show_ = settings.show != nullptr ? settings.show : "";
  settings_.show = nullptr;  // the caller's; show_ is the backend's copy
  // Screen memory is copied into the window's own pixels; no GL context is needed for that.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  videoStarted_ = true;  // what StartVideo started, SDL_Quit ends
  if (!StartVideo(error)) return false;
  const int scale = std::max(1, settings_.scale);
  Uint32 flags = SDL_WINDOW_SHOWN;
  int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
  int width = kScreenWidth * scale, height = kScreenHeight * scale;
  SDL_DisplayMode desktop;
  if (settings_.fullscreen && SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
    // The whole display from the start, so it is covered even where nothing manages windows.
    flags |= SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS;
    x = 0;
    y = 0;
    width = desktop.w;
    height = desktop.h;
  }
  window_ = SDL_CreateWindow(WindowTitle(show_, false, 0, 0).c_str(), x, y, width, height, flags);
  frame_ = SDL_CreateRGBSurfaceWithFormat(0, kScreenWidth, kScreenHeight, 32, SDL_PIXELFORMAT_XRGB8888);
  if (window_ == nullptr || frame_ == nullptr) {
    *error = NoWindow("", SDL_GetError());
    return false;
  }
  if (settings_.fullscreen) SDL_ShowCursor(SDL_DISABLE);
  SDL_StopTextInput();
  SDL_DisplayMode mode;
  if (SDL_GetCurrentDisplayMode(std::max(0, SDL_GetWindowDisplayIndex(window_)), &mode) == 0 && mode.refresh_rate > 0) {
    refreshMs_ = static_cast<uint32_t>(std::max(1, 1000 / mode.refresh_rate));
  }
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11) {
    connection_ = ConnectionNumber(info.info.x11.display);
#if defined(FLIPSHOW_XLIB)
    KeepGoneWindowWakeupsHarmless();
#endif
  }
#endif
  startTicks_ = SDL_GetTicks64();
  screen_.assign(kScreenBytes, 0);

  soundAvailable_ = !settings_.mute;
  // A posted message's 1 ms nap comes round a thousand times a second while the show waits
  // for Enter, and each wake-up costs about the same whatever the player does in it. Letting
  // the kernel end a nap up to 4 ms late, together with its other wake-ups, cuts their
  // number to about a quarter; a posted message then takes 1 to 5 ms. Only this thread is
  // affected, and on X11 input still ends a nap at once.
#if defined(__linux__)
  prctl(PR_SET_TIMERSLACK, kNapSlackNs);
#endif
  Show();
  return true;
}

bool SdlBackend::OpenSound() {
  // Without a sound device the show just plays silently. The device is opened for the beeps
  // queued and closed when they have played: even paused, an open device's thread wakes
  // dozens of times a second, and the sound system's own thread several times.
  if (!soundAvailable_) return false;
  QuietStderr quiet;
  if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    soundAvailable_ = false;
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = kAudioRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 1024;
  SDL_AudioSpec have{};
  audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (audio_ == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);  // and with it the sound system's thread
    soundAvailable_ = false;
    return false;
  }
  audioRate_ = have.freq;
  return true;
}

uint32_t SdlBackend::Now() { return static_cast<uint32_t>(SDL_GetTicks64() - startTicks_); }

void SdlBackend::HandleEvent(const void* raw) {
  const SDL_Event& event = *static_cast<const SDL_Event*>(raw);
  switch (event.type) {
    case SDL_QUIT: {
      HostInput close;
      close.kind = HostInput::Kind::kClose;
      inputs_.push_back(close);
      break;
    }
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
        HostInput close;
        close.kind = HostInput::Kind::kClose;
        inputs_.push_back(close);
      } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                 event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        Show();  // the screen as last presented, drawn again
      } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        alt_.KeyboardLost();  // the keys went elsewhere while Alt was held (Alt+Tab)
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      HandleKey(&event);
      break;
    default:
      break;
  }
}

void SdlBackend::HandleKey(const void* raw) {
  const SDL_KeyboardEvent& event = static_cast<const SDL_Event*>(raw)->key;
  bool repeats = false;
  const uint16_t key = VirtualKeyOfSdlKey(event.keysym.sym, &repeats);
  HostInput input;
  input.key = key;
  input.shift = (event.keysym.mod & KMOD_SHIFT) != 0;
  input.ctrl = (event.keysym.mod & KMOD_CTRL) != 0;
  if (key == kKeyAlt) {
    if (event.type == SDL_KEYDOWN) {
      alt_.Pressed();
    } else if (alt_.Released() && SDL_GetKeyboardFocus() == window_) {
      // (A release that comes because the window lost the keyboard is no press of Alt.)
      titleShowsView_ = false;
      UpdateTitle();
      inputs_.push_back(input);
    }
    return;
  }
  if (event.type != SDL_KEYDOWN) return;
  alt_.OtherPressed(IsModifierSdlKey(event.keysym.sym), event.repeat != 0);
  const WindowKey action = WindowKeyOfSdlKey(event.keysym.sym, event.keysym.mod);
  if (action != WindowKey::kNone) {
    if (event.repeat != 0) return;
    if (action == WindowKey::kClose) {
      HostInput close;
      close.kind = HostInput::Kind::kClose;
      inputs_.push_back(close);
    } else if (action == WindowKey::kFullscreen) {
      ToggleFullscreen();
    } else if (host_.saveScreenshot != nullptr) {
      host_.saveScreenshot(screen_.data());  // the screen as the window shows it
    }
    return;
  }
  if (key == 0 || (event.repeat != 0 && !repeats)) return;
  titleShowsView_ = key == kKeyLeft || key == kKeyRight || key == kKeyUp || key == kKeyDown;
  if (!titleShowsView_) UpdateTitle();
  inputs_.push_back(input);
}

void SdlBackend::ToggleFullscreen() {
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  const int scale = std::max(1, settings_.scale);
  SDL_Rect display{0, 0, kScreenWidth * scale, kScreenHeight * scale};
  SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &display);
  if (!full) {
    // Borderless over the whole display first, as at the start with --fullscreen, so that it
    // is covered even where nothing manages windows; then fullscreen for a window manager.
    SDL_SetWindowBordered(window_, SDL_FALSE);
    SDL_SetWindowPosition(window_, display.x, display.y);
    SDL_SetWindowSize(window_, display.w, display.h);
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
  } else {
    // Back to a window of the chosen scale, centred, whichever way the run began.
    SDL_SetWindowFullscreen(window_, 0);
    SDL_SetWindowBordered(window_, SDL_TRUE);
    SDL_SetWindowSize(window_, kScreenWidth * scale, kScreenHeight * scale);
    SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  }
  SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
  Show();
}

// The title follows the view while it shows it, and loses it when another key goes to the
// player.
void SdlBackend::UpdateTitle() {
  int16_t x = titleViewX_, y = titleViewY_;
  if (titleShowsView_ && host_.viewOrigin != nullptr) host_.viewOrigin(&x, &y);
  const bool shown = titleViewShown_;
  if (shown == titleShowsView_ && x == titleViewX_ && y == titleViewY_) return;
  titleViewShown_ = titleShowsView_;
  titleViewX_ = x;
  titleViewY_ = y;
  SDL_SetWindowTitle(window_, WindowTitle(show_, titleShowsView_, x, y).c_str());
}

void SdlBackend::TakeEvents() {
  SDL_PumpEvents();
  lastPump_ = Now();
  TakeQueuedEvents();
}

void SdlBackend::TakeQueuedEvents() {
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) HandleEvent(&event);
}

uint32_t SdlBackend::NextKnownInput() {
  // The next look at the power state is an input only while the player asks for it; once it
  // has stopped asking, a wait lasts until a key, a timer or the window wakes it.
  const bool asked = powerWatched_ && Now() - powerAskedAt_ < kPowerCheckMs;
  uint32_t next = asked ? powerCheckedAt_ + kPowerCheckMs : UINT32_MAX;
  if (audio_ != 0) next = std::min(next, audioEndsAt_);
  return next;
}

void SdlBackend::WaitForInput(uint32_t deadline) {
  if (audio_ != 0 && Now() >= audioEndsAt_ && SDL_GetQueuedAudioSize(audio_) == 0) {
    SDL_CloseAudioDevice(audio_);
    audio_ = 0;
    // The sound system goes too: its drivers keep a thread that looks for new devices several
    // times a second for as long as it is started. The next beep starts it again.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  for (;;) {
    ShowIfDue();
    if (!inputs_.empty()) return;
    const uint32_t now = Now();
    if (now >= deadline) return;
    uint32_t wait = deadline - now;
    if (pending_) wait = std::min(wait, nextShow_ > now ? nextShow_ - now : 0u);
    const int timeout = deadline == UINT32_MAX && !pending_ ? -1 : static_cast<int>(std::min<uint32_t>(wait, 1u << 30));
    if (now - lastPump_ < kPumpIntervalMs && wait <= kPumpIntervalMs) {
      // A short wait (a posted message's millisecond) naps without asking the window system
      // for events, which costs more than the nap; it was asked a moment ago, is asked
      // again within kPumpIntervalMs, and at once when its connection has something for us.
      Nap(std::min(wait, lastPump_ + kPumpIntervalMs - now));
      continue;
    }
    // What the program has written so far goes out before a long sleep: a --log read while
    // the show waits holds every call up to the wait.
    if (timeout < 0 || wait > kPumpIntervalMs) std::fflush(nullptr);
    // Waiting takes in the events that have come; the rest of them are queued by then.
    SDL_Event event;
    const bool got = SDL_WaitEventTimeout(&event, timeout) != 0;
    lastPump_ = Now();
    if (got) {
      HandleEvent(&event);
      TakeQueuedEvents();
    }
  }
}

void SdlBackend::Nap(uint32_t ms) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (connection_ >= 0) {
    pollfd fd{connection_, POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(ms)) > 0) TakeEvents();
    return;
  }
#endif
  SDL_Delay(ms);
}

bool SdlBackend::PollInput(HostInput* input) {
  // The host asks before every message; the window system is asked at most every
  // kPumpIntervalMs, and WaitForInput takes events in as it waits.
  if (inputs_.empty() && Now() - lastPump_ >= kPumpIntervalMs) TakeEvents();
  if (inputs_.empty()) return false;
  *input = inputs_.front();
  inputs_.pop_front();
  return true;
}

void SdlBackend::Present(const uint8_t* screen) {
  source_ = screen;
  pending_ = true;
  if (titleShowsView_) UpdateTitle();
  ShowIfDue();
}

// Screen memory is looked at, and shown when it changed, at most once a display refresh.
void SdlBackend::ShowIfDue() {
  if (!pending_) return;
  const uint32_t now = Now();
  if (now < nextShow_) return;
  pending_ = false;
  nextShow_ = now + refreshMs_;
  bool changed = false;
  for (int y = 0; y < kScreenLines && !changed; ++y) {
    changed = std::memcmp(screen_.data() + y * kScreenStride, source_ + y * kScreenStride, kScreenVisibleBytes) != 0;
  }
  if (!changed) return;
  std::memcpy(screen_.data(), source_, kScreenBytes);
  Show();
}

void SdlBackend::Show() {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return;
  uint32_t colors[4];
  for (int level = 0; level < 4; ++level) {
    const uint32_t rgb = PaletteColor(settings_.palette, level);
    colors[level] = SDL_MapRGB(frame_->format, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
  }
  for (int y = 0; y < kScreenHeight; ++y) {
    const uint8_t* line = screen_.data() + y * kScreenStride;
    uint32_t* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(frame_->pixels) + y * frame_->pitch);
    for (int x = 0; x < kScreenWidth; ++x) out[x] = colors[(line[x >> 2] >> ((x & 3) * 2)) & 3];
  }
  // The largest integer scale up to the chosen one that fits, centred on a black ground.
  int scale = std::max(1, settings_.scale);
  while (scale > 1 && (kScreenWidth * scale > surface->w || kScreenHeight * scale > surface->h)) --scale;
  SDL_Rect dst{(surface->w - kScreenWidth * scale) / 2, (surface->h - kScreenHeight * scale) / 2, kScreenWidth * scale,
               kScreenHeight * scale};
  if (dst.x > 0 || dst.y > 0) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  if (scale == 1) {
    SDL_BlitSurface(frame_, nullptr, surface, &dst);
  } else {
    SDL_BlitScaled(frame_, nullptr, surface, &dst);
  }
  SDL_UpdateWindowSurface(window_);
}

void SdlBackend::Beep(uint16_t frequency, uint32_t lengthMs, uint32_t delayMs) {
  if (audio_ == 0 && !OpenSound()) return;
  // The sound still queued plays first; silence fills the gap up to this beep's start.
  const uint64_t rate = static_cast<uint64_t>(audioRate_);
  const uint32_t queuedMs = static_cast<uint32_t>(SDL_GetQueuedAudioSize(audio_) / sizeof(int16_t) * 1000 / rate);
  std::vector<int16_t> samples;
  if (delayMs > queuedMs) samples.assign((delayMs - queuedMs) * rate / 1000, 0);
  const size_t start = samples.size();
  samples.resize(start + lengthMs * rate / 1000, 0);
  if (frequency > 0 && frequency * 2u < static_cast<uint32_t>(audioRate_)) {
    for (size_t i = start; i < samples.size(); ++i) {
      const uint64_t halfPeriods = static_cast<uint64_t>(i - start) * 2u * frequency / static_cast<uint64_t>(audioRate_);
      samples[i] = (halfPeriods & 1) != 0 ? static_cast<int16_t>(-kBeepAmplitude) : kBeepAmplitude;
    }
  }
  SDL_QueueAudio(audio_, samples.data(), static_cast<Uint32>(samples.size() * sizeof(int16_t)));
  const uint32_t queuedNowMs = static_cast<uint32_t>(SDL_GetQueuedAudioSize(audio_) / sizeof(int16_t) * 1000 / rate);
  audioEndsAt_ = Now() + queuedNowMs + kAudioDrainMs;
  SDL_PauseAudioDevice(audio_, 0);
}

int16_t SdlBackend::BatteryState() {
  if (settings_.battery >= 0) return settings_.battery;
  const uint32_t now = Now();
  powerAskedAt_ = now;
  if (!powerWatched_ || now - powerCheckedAt_ >= kPowerCheckMs) {
    int percent = -1;
    const SDL_PowerState state = SDL_GetPowerInfo(nullptr, &percent);
    power_ = BatteryLevelFromPower(state == SDL_POWERSTATE_ON_BATTERY, percent);
    powerCheckedAt_ = now;
    powerWatched_ = true;
  }
  return power_;
}

bool SdlBackend::KeyHeld(uint16_t virtualKey) {
  // The modifiers that came with the key being handled count as held (a quick Shift+F1 is
  // over by the time the player asks), and so does whatever is held down now.
  if (host_.keyMessageHeld != nullptr && host_.keyMessageHeld(virtualKey)) return true;
  const SDL_Keymod mod = SDL_GetModState();
  if (virtualKey == kKeyShift) return (mod & KMOD_SHIFT) != 0;
  if (virtualKey == kKeyCtrl) return (mod & KMOD_CTRL) != 0;
  return false;
}
