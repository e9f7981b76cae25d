#include "app/key_commands.h"

#include "app/player_state.h"
#include "app/window_proc.h"
#include "picture/view_blit.h"
#include "platform/dos/stream.h"
#include "platform/host/services.h"
#include "script/launch_files.h"
#include "script/text_routines.h"

namespace {

constexpr uint16_t kEnter = 0x0d, kAlt = 0x12, kEscape = 0x1b, kHome = 0x24;
constexpr uint16_t kPageUp = 0x21, kPageDown = 0x22;
constexpr uint16_t kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28;
constexpr uint16_t kF1 = 0x70, kF10 = 0x79;
constexpr int kViewLimit = 10000;

void PostStep() { HostPostMessage(player.mainWindow, kStepMessage, 0, 0); }
void PostPaint(uint16_t window) { HostPostMessage(window, kPaintMessage, 0, 0); }

void StopAutoScroll() {
  player.autoCountY = player.autoCountX = 0;
  player.autoStepY = player.autoStepX = 0;
  player.autoInterval = 0;
}

int Magnitude(int16_t v) { return v < 0 ? -static_cast<int>(v) : v; }

// Moves the view by one step in the key's direction, inside the scroll area unless wrapping.
void Scroll(uint16_t window, uint16_t key, bool shift, int16_t fromTimer) {
  const bool horizontal = key == kLeft || key == kRight;
  int step;
  if (horizontal) {
    step = player.autoStepX != 0 ? Magnitude(player.autoStepX) : shift && player.viewWidth > 40 ? 40 : 4;
  } else {
    step = player.autoStepY != 0 ? Magnitude(player.autoStepY) : shift && player.viewHeight > 40 ? 40 : 1;
  }
  int16_t& coordinate = horizontal ? player.viewX : player.viewY;
  const int lo = horizontal ? player.minX : player.minY;
  const int hi = horizontal ? player.maxX : player.maxY;
  const int screen = horizontal ? 640 : 240;
  const bool wrap = (player.wrapMode & (horizontal ? 1 : 2)) != 0;
  const int16_t old = coordinate;
  int v = coordinate;
  if (key == kLeft || key == kUp) {
    if (fromTimer == 0 && v - step < lo) {
      if (wrap) {
        v = v - step + (hi - lo);
        if (horizontal) v = v / 4 * 4;
      } else {
        v = lo;
      }
    } else {
      v -= step;
    }
    if (v < -kViewLimit) v = -kViewLimit;
  } else {
    if (fromTimer == 0 && v + screen + step >= hi) {
      if (wrap) {
        v += step;
        if (v >= hi) v -= hi - lo;
      } else {
        v = hi - screen;
      }
    } else {
      v += step;
    }
    if (v > kViewLimit) v = kViewLimit;
  }
  coordinate = static_cast<int16_t>(v);
  const int16_t count = horizontal ? player.autoCountX : player.autoCountY;
  if (coordinate != old && count == 0) PostPaint(window);
}

// F1..F10 (Shift +10, Ctrl +20): close the script and open the one the list names.
void SelectScript(uint16_t window, uint16_t key, bool shift, bool ctrl) {
  if (player.stepTimer != 0) HostKillTimer(player.mainWindow, player.stepTimer);
  player.stepTimer = 0;
  player.waitingForKey = 0;
  StopAutoScroll();
  if (player.scriptFile != nullptr) DosClose(player.scriptFile);
  player.scriptFile = nullptr;
  player.listIndex = static_cast<int16_t>(key - kF1 + (shift ? 10 : 0) + (ctrl ? 20 : 0));
  ReadListEntry(player.listIndex);
  if (player.scriptPath[0] == '\0') {
    player.listIndex = 0;
    ReadListEntry(0);
  }
  if (player.scriptPath[0] != '\0') player.scriptFile = DosOpen(player.scriptPath, "r");
  player.missingName[0] = '\0';
  if (player.scriptFile != nullptr) {
    PostStep();
  } else {
    CopyText(player.missingName, player.scriptPath, kPathSize);
    PostPaint(window);
    HostBeep(1400, 2);
    HostBeep(1400, 2);
  }
}

}  // namespace

int32_t HandleKeyDown(uint16_t window, uint16_t key, int32_t lng, int16_t fromTimer) {
  if (player.busy != 0) return 0;
  const bool shift = HostKeyState(0x10) != 0;
  const bool ctrl = HostKeyState(0x11) != 0;
  switch (key) {
    case kEnter:
      if (player.waitingForKey != 0) {
        player.waitingForKey = 0;
        PostStep();
      }
      if (player.hostPaused != 0) {
        player.hostPaused = 0;
        ReclaimFromHost();
        PostPaint(window);
      } else {
        StopAutoScroll();
      }
      return 0;
    case kAlt:
      if (player.listPath[0] != '\0') {
        player.hostPaused = static_cast<int16_t>(player.hostPaused ^ 1);
        if (player.hostPaused != 0) {
          HandBackToHost();
        } else {
          ReclaimFromHost();
        }
        PostPaint(window);
      }
      return 0;
    case kEscape:
      if (player.listPath[0] != '\0') {
        player.busy = 1;
        FillScreen(1);
        HostService85();
        HandBackToHost();
        if (HostService67(window, 0, 0, 0) == 0) HostBeep(1400, 2);
        ReclaimFromHost();
        HostService84();
        player.busy = 0;
        PostPaint(window);
      }
      return 0;
    case kHome:
      player.busy = 1;
      HandBackToHost();
      HostService8D();
      ReclaimFromHost();
      player.busy = 0;
      PostPaint(window);
      return 0;
    case kPageUp:
    case kPageDown:
      PostPaint(window);
      break;
    case kLeft:
    case kUp:
    case kRight:
    case kDown:
      Scroll(window, key, shift, fromTimer);
      break;
    default:
      if (key >= kF1 && key <= kF10) {
        if (player.listPath[0] != '\0') SelectScript(window, key, shift, ctrl);
        break;
      }
      return HostDefWindowProc(window, kKeyDownMessage, key, lng);
  }
  if (player.hostPaused != 0) {
    player.hostPaused = 0;
    ReclaimFromHost();
    PostPaint(window);
  }
  return 0;
}
