/*
 * Turns the host's messages into the player's actions. A script advances through a step message
 * that posts its successor each time it is handled, so keys and paints get their turn between
 * steps. While the step timer runs, that chain rests and the timer message takes it up again. Both
 * kinds end in HandleStep, which relies on the shared stepTimer, waitingForKey, busy and
 * hostPaused fields.
 */
#include "app/window_proc.h"

#include "app/battery_indicator.h"
#include "app/key_commands.h"
#include "app/player_state.h"
#include "app/title_screen.h"
#include "picture/view_blit.h"
#include "platform/host/messages.h"
#include "platform/host/services.h"
#include "script/script_step.h"

namespace {

// One tick of automatic scrolling: horizontal before vertical, one redraw for both.
void AutoScrollTick(uint16_t window) {
  const int16_t oldX = player.viewX;
  const int16_t oldY = player.viewY;
  if (player.autoCountX > 0) {
    // The sign of the step picks the key. The final 1 marks a timer step, which may carry the view
    // past the scroll area's edges.
    HandleMessage(window, kKeyDownMessage, player.autoStepX < 0 ? kKeyLeft : kKeyRight, 0, 1);
    // The step is cleared with the last count, so that cursor keys go back to their own step size.
    if (--player.autoCountX == 0) player.autoStepX = 0;
  }
  if (player.autoCountY > 0) {
    HandleMessage(window, kKeyDownMessage, player.autoStepY < 0 ? kKeyUp : kKeyDown, 0, 1);
    if (--player.autoCountY == 0) player.autoStepY = 0;
  }
  if (player.autoCountX > 0 || player.autoCountY > 0) {
    player.stepTimer = 1;
    // If no timer can be had, stepTimer returns to 0 and HandleStep posts the next step instead,
    // so the script does not stall.
    if (HostSetTimer(player.mainWindow, 1, player.autoInterval) == 0) player.stepTimer = 0;
  }
  if (player.viewX != oldX || player.viewY != oldY) ShowView(player.viewX, player.viewY, player.wrapMode);
}

// The step message and the timer message share this handling.
void HandleStep(uint16_t window, uint16_t message, uint16_t word) {
  // The chain of steps ends here without a script; opening one later has to be followed by
  // PostStep.
  if (player.scriptFile == nullptr) return;
  if (player.busy != 0) {
    // The step is put off rather than lost, and with a timer pending its message will do.
    if (player.stepTimer == 0) PostStep();
    return;
  }
  if (player.showBattery != 0) DrawBatteryIndicator();
  if (player.hostPaused == 0) {
    if (player.stepTimer == 0 && player.waitingForKey == 0) {
      if (RunScriptStep(player.scriptFile) != 0) player.waitingForKey = 1;
    } else if (message == kTimerMessage && static_cast<int16_t>(word) == player.stepTimer) {
      // Killed on its first message, so each timer serves one tick; AutoScrollTick sets a new one
      // while counts remain.
      HostKillTimer(window, player.stepTimer);
      player.stepTimer = 0;
      if (player.autoCountX > 0 || player.autoCountY > 0) AutoScrollTick(window);
    }
  }
  if (player.stepTimer == 0) PostStep();
}

}  // namespace

void PostStep() { HostPostMessage(player.mainWindow, kStepMessage, 0, 0); }

void PostPaint(uint16_t window) { HostPostMessage(window, kPaintMessage, 0, 0); }

void StopStepTimer() {
  if (player.stepTimer != 0) HostKillTimer(player.mainWindow, player.stepTimer);
  player.stepTimer = 0;
}

// Messages from the host carry fromTimer 0, so real key presses keep to the scroll area.
int32_t WindowProc(uint16_t window, uint16_t message, uint16_t word, int32_t lng, int32_t, int32_t) {
  return HandleMessage(window, message, word, lng, 0);
}

int32_t HandleMessage(uint16_t window, uint16_t message, uint16_t word, int32_t lng, int16_t fromTimer) {
  switch (message) {
    case kCreateMessage:  // start the steps circulating (mainWindow is not set yet)
      HostService9C(window, 0x700);
      if (HostPostMessage(window, kStepMessage, 0, 0) == 0) AlertBeep();
      return 0;
    case kDestroyMessage:
      HostService81(player.hostObject80);
      HostPostQuit();
      return 0;
    case kPaintMessage:
      PaintTitleScreen(window);
      return 0;
    case kCloseMessage:
      HostDestroyWindow(window);
      return 0;
    case kKeyDownMessage:
      return HandleKeyDown(window, word, lng, fromTimer);
    case kHostMessage111:
      return 0;
    case kTimerMessage:
    case kStepMessage:
      HandleStep(window, message, word);
      return 0;
    case kHostMessage503:
      return word == 0 ? HostDefWindowProc(window, message, word, lng) : 0;
    case kHostMessage505:
      return word == 9 ? HostDefWindowProc(window, message, word, lng) : 0;
    default:
      return HostDefWindowProc(window, message, word, lng);
  }
}
