// The instance, the swappable setting, key state, the beeper, the power state, the host's own
// screen and the services whose work lies wholly in the host.
#include <algorithm>
#include <cstring>

#include "platform/host/font.h"
#include "platform/host/host_screen.h"
#include "platform/host/host_state.h"
#include "platform/host/messages.h"
#include "platform/host/screen.h"

namespace {

constexpr uint32_t kBeepUnitMs = 50;
constexpr uint32_t kLongestBeepMs = 5000;
constexpr uint32_t kLongestBeepQueueMs = 10000;

// The host's own screen: white, with one line saying who has control.
void DrawOwnScreen() {
  static const char kText[] = "The host shell has control. Press any key to return.";
  const int length = static_cast<int>(sizeof kText - 1);
  HostFillScreenRect(0, 0, kScreenVisibleWidth - 1, kScreenLines - 1, 0);
  DrawCp932Text(screenMemory, kScreenVisibleWidth / 2 - 4 * length, 112, kText, length, 3, -1);
}

}  // namespace

HostHandle HostGetInstance() {
  if (HostCallFails(kHostGetInstance, {})) return 0;
  return kInstanceHandle;
}

int16_t HostReleaseInstance(HostHandle instance) {
  if (HostCallFails(kHostReleaseInstance, {instance})) return 0;
  return 1;
}

int16_t HostSwapSetting(int16_t value) {
  if (HostCallFails(kHostSwapSetting, {value})) return 0;
  const int16_t previous = host.setting;
  host.setting = value;
  return previous;
}

int16_t HostRunOwnScreen() {
  static uint8_t saved[8][kScreenBytes];  // one saved screen per nesting level
  const int depth = host.hostScreenDepth;
  if (depth >= 8) return 0;
  std::memcpy(saved[depth], screenMemory, kScreenBytes);
  ++host.hostScreenDepth;
  DrawOwnScreen();
  HostPresent();
  for (;;) {
    HostMessage msg;
    if (HostTakeMessage(&msg) == HostTake::kQuit) {
      host.quitPending = true;  // every loop ends, the player's too
      break;
    }
    if (msg.message == kKeyDownMessage) break;  // the key that hands control back; the window never sees it
    if (msg.message == kCloseMessage) {
      host.closePending = true;  // the close still goes to the window, from the player's loop
      break;
    }
    HostSendToWindow(msg.message, msg.word, HostMessageLong(msg));
  }
  --host.hostScreenDepth;
  std::memcpy(screenMemory, saved[depth], kScreenBytes);
  HostPresent();
  return 1;
}

int16_t HostService67(HostHandle window, int16_t a, int16_t b, int16_t c) {
  if (HostCallFails(kHostService67, {window, a, b, c})) return 0;
  if (window == 0 || window != host.window) return 0;
  return HostRunOwnScreen();
}

int16_t HostService8D() {
  if (HostCallFails(kHostService8D, {})) return 0;
  return HostRunOwnScreen();
}

HostHandle HostService80(HostHandle instance, HostHandle window) {
  if (HostCallFails(kHostService80, {instance, window})) return 0;
  return kService80Handle;
}

int16_t HostService81(HostHandle handle) {
  if (HostCallFails(kHostService81, {handle})) return 0;
  return handle == kService80Handle ? 1 : 0;
}

int16_t HostService82(HostHandle handle, uint8_t* block14) {
  if (HostCallFails(kHostService82, {handle})) return 0;
  return block14 != nullptr ? 1 : 0;
}

int16_t HostService84() {
  if (HostCallFails(kHostService84, {})) return 0;
  return 1;
}

int16_t HostService85() {
  if (HostCallFails(kHostService85, {})) return 0;
  return 1;
}

// The host consumes none of the player's messages.
int16_t HostService8E(HostMessage* msg) {
  HostCallFails(kHostService8E, {msg != nullptr ? msg->message : 0});
  return 0;
}

int16_t HostService90(HostMessage* msg) {
  HostCallFails(kHostService90, {msg != nullptr ? msg->message : 0});
  return 0;
}

int16_t HostKeyState(uint16_t virtualKey) {
  if (HostCallFails(kHostKeyState, {virtualKey})) return 0;
  return host.backend != nullptr && host.backend->KeyHeld(virtualKey) ? 1 : 0;
}

int16_t HostService9C(HostHandle window, int16_t value) {
  if (HostCallFails(kHostService9C, {window, value})) return 0;
  return 1;
}

int16_t HostServiceB2(int16_t value) {
  if (HostCallFails(kHostServiceB2, {value})) return 0;
  return 1;
}

// Beeps queue one after another without holding the player up: each lasts duration x 50 ms
// (at most 5 s), and a beep that would make the queue longer than 10 s is dropped.
int16_t HostBeep(int16_t frequency, int16_t duration) {
  if (HostCallFails(kHostBeep, {frequency, duration})) return 0;
  const uint32_t now = HostNow();
  const uint32_t length = std::min<uint32_t>(static_cast<uint16_t>(duration) * kBeepUnitMs, kLongestBeepMs);
  const uint32_t start = std::max(host.beepQueueEnd, now);
  if (start - now + length > kLongestBeepQueueMs) return 1;
  host.beepQueueEnd = start + length;
  const uint16_t hz = frequency > 0 ? static_cast<uint16_t>(frequency) : 0;
  host.beeps.push_back({hz, length, start});
  if (host.backend != nullptr && length > 0) host.backend->Beep(hz, length, start - now);
  return 1;
}

int16_t HostBatteryState() {
  if (HostCallFails(kHostBatteryState, {})) return 0;
  return host.backend != nullptr ? host.backend->BatteryState() : 4;
}
