/*
 * Carries out key presses by changing the player's shared state and posting messages, leaving the
 * drawing to the paint and step handling. Direction keys move the view, function keys replace the
 * script, and Enter, Alt, Escape and Home deal with waits and with passing control to the host.
 * Automatic scrolling comes through the same entry with fromTimer set, which lets the view leave
 * the scroll area.
 */
#include "app/key_commands.h"

#include "app/player_state.h"
#include "app/window_proc.h"
#include "picture/view_blit.h"
#include "platform/host/messages.h"
#include "platform/host/screen.h"
#include "platform/host/services.h"
#include "script/launch_files.h"

namespace {

constexpr int kViewLimit = 10000;

int Magnitude(int16_t v) { return v < 0 ? -static_cast<int>(v) : v; }

// Moves the view by one step in the key's direction, inside the scroll area unless wrapping.
void Scroll(uint16_t window, uint16_t key, bool shift, int16_t fromTimer) {
  const bool horizontal = key == kKeyLeft || key == kKeyRight;
  int step;
  if (horizontal) {
    // An automatic step replaces the key's own, without its sign because the key already gives the
    // direction. Otherwise Shift gives 40 pixels, but only in an area wider than 40.
    step = player.autoStepX != 0 ? Magnitude(player.autoStepX) : shift && player.viewWidth > 40 ? 40 : 4;
  } else {
    step = player.autoStepY != 0 ? Magnitude(player.autoStepY) : shift && player.viewHeight > 40 ? 40 : 1;
  }
  int16_t& coordinate = horizontal ? player.viewX : player.viewY;
  const int lo = horizontal ? player.minX : player.minY;
  const int hi = horizontal ? player.maxX : player.maxY;
  const int screen = horizontal ? kScreenVisibleWidth : kScreenLines;
  const bool wrap = (player.wrapMode & (horizontal ? 1 : 2)) != 0;
  const int16_t old = coordinate;
  int v = coordinate;
  if (key == kKeyLeft || key == kKeyUp) {
    if (fromTimer == 0 && v - step < lo) {
      if (wrap) {
        // With bounds 0 and 1002, a step of 4 left from 0 gives 998, which the next line rounds
        // down to 996, a multiple of 4.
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
    // With bounds 0 and 1000 and a 640-pixel screen, a step of 4 from 356 reaches the edge and
    // stops at 360. When wrapping, the view runs on until 996 + 4 = 1000 becomes 0.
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
  // While automatic steps remain, AutoScrollTick shows the moved view itself, so a paint here
  // would draw it twice.
  if (coordinate != old && count == 0) PostPaint(window);
}

// F1..F10 (Shift +10, Ctrl +20): close the script and open the one the list names.
void SelectScript(uint16_t window, uint16_t key, bool shift, bool ctrl) {
  StopStepTimer();
  player.waitingForKey = 0;
  StopAutoScroll();
  CloseScript();
  // Shift+F3 gives 2 + 10 = 12; Ctrl+Shift+F10 gives the highest index, 39.
  player.listIndex = static_cast<int16_t>(key - kKeyF1 + (shift ? 10 : 0) + (ctrl ? 20 : 0));
  ReadChosenListEntry();
  if (OpenChosenScript()) {
    // HandleStep posts no further step once no script is open, so the new script is given one
    // here.
    PostStep();
  } else {
    PostPaint(window);
    FailureBeeps();
  }
}

// Ends a pause for the host, if one is on, and has the window drawn again. True when it was on.
bool EndHostPause(uint16_t window) {
  if (player.hostPaused == 0) return false;
  player.hostPaused = 0;
  ReclaimFromHost();
  PostPaint(window);
  return true;
}

}  // namespace

int32_t HandleKeyDown(uint16_t window, uint16_t key, int32_t lng, int16_t fromTimer) {
  if (player.busy != 0) return 0;
  const bool shift = HostKeyState(kKeyShift) != 0;
  const bool ctrl = HostKeyState(kKeyCtrl) != 0;
  switch (key) {
    case kKeyEnter:
      if (player.waitingForKey != 0) {
        player.waitingForKey = 0;
        PostStep();
      }
      if (!EndHostPause(window)) StopAutoScroll();
      return 0;
    case kKeyAlt:
      if (player.listPath[0] != '\0') {
        // Alt returns from its own case, because EndHostPause at the bottom would end the new
        // pause at once.
        player.hostPaused = static_cast<int16_t>(player.hostPaused ^ 1);
        if (player.hostPaused != 0) {
          HandBackToHost();
        } else {
          ReclaimFromHost();
        }
        PostPaint(window);
      }
      return 0;
    case kKeyEscape:
      if (player.listPath[0] != '\0') {
        // Held until control is back: meanwhile paints draw nothing, steps are put off and keys
        // are ignored.
        player.busy = 1;
        FillScreen(1);
        HostService85();
        HandBackToHost();
        if (HostService67(window, 0, 0, 0) == 0) AlertBeep();
        ReclaimFromHost();
        HostService84();
        player.busy = 0;
        PostPaint(window);
      }
      return 0;
    case kKeyHome:
      player.busy = 1;
      HandBackToHost();
      HostService8D();
      ReclaimFromHost();
      player.busy = 0;
      PostPaint(window);
      return 0;
    case kKeyPageUp:
    case kKeyPageDown:
      PostPaint(window);
      break;
    case kKeyLeft:
    case kKeyUp:
    case kKeyRight:
    case kKeyDown:
      Scroll(window, key, shift, fromTimer);
      break;
    default:
      if (key >= kKeyF1 && key <= kKeyF10) {
        if (player.listPath[0] != '\0') SelectScript(window, key, shift, ctrl);
        break;
      }
      return HostDefWindowProc(window, kKeyDownMessage, key, lng);
  }
  EndHostPause(window);
  return 0;
}
