// Classes, the one window, the message queue, timers and painting.
#include <cstring>
#include <limits>

#include "platform/host/host_state.h"
#include "platform/host/host_screen.h"
#include "platform/host/messages.h"

namespace {

// Compares class names without regard to ASCII case; bytes outside a to z must match exactly. A
// null name matches nothing, and the length test first keeps b[i] inside its string.
bool SameClassName(const std::string& a, const char* b) {
  if (b == nullptr || a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

// Stamps the message with the current window and host time, and zeroes the point fields. The
// 32-bit values are split into halves: lng 0x00012345 gives longLow 0x2345 and longHigh 0x0001.
void Fill(HostMessage* msg, uint16_t message, uint16_t word, int32_t lng) {
  std::memset(msg, 0, sizeof *msg);
  msg->window = host.window;
  msg->message = message;
  msg->word = word;
  msg->longLow = static_cast<uint16_t>(static_cast<uint32_t>(lng) & 0xFFFF);
  msg->longHigh = static_cast<uint16_t>(static_cast<uint32_t>(lng) >> 16);
  const uint32_t now = HostNow();
  msg->timeLow = static_cast<uint16_t>(now & 0xFFFF);
  msg->timeHigh = static_cast<uint16_t>(now >> 16);
}

// Moves input that has arrived into the host's own queues.
void DrainInput() {
  if (host.backend == nullptr) return;
  HostInput input;
  while (host.backend->PollInput(&input)) {
    if (input.kind == HostInput::Kind::kClose) {
      // A flag rather than a queue entry, so several closes that arrive before the next delivery
      // become one message, while keys keep their order and number.
      host.closePending = true;
    } else {
      host.keys.push_back(input);
    }
  }
}

// Marks due timers pending and returns the id of the first pending one, or 0.
int16_t DueTimer(uint32_t now) {
  int16_t first = 0;
  for (auto& [id, timer] : host.timers) {
    if (!timer.pending && timer.nextDue <= now) {
      timer.pending = true;
      // However many intervals have passed, a timer gives one message. With interval 100, nextDue
      // 1000 and now 1250, missed is 2 and nextDue becomes 1300, after now and still in step. The
      // division relies on HostSetTimer keeping the interval at 1 or more.
      const uint32_t missed = (now - timer.nextDue) / timer.interval;
      timer.nextDue += (missed + 1) * timer.interval;
    }
    if (timer.pending && first == 0) first = id;
  }
  return first;
}

uint32_t NextTimerDue() {
  // The largest value stands for "no timer running"; HostTakeMessage tests for it.
  uint32_t next = std::numeric_limits<uint32_t>::max();
  for (const auto& [id, timer] : host.timers) {
    if (timer.nextDue < next) next = timer.nextDue;
  }
  return next;
}

// A new drawing context; 0 when every handle is taken (contexts never given back).
HostHandle NewDc(bool inPaint) {
  const HostHandle dc = HostFreeHandle(host.dcs, kFirstDcHandle);
  if (dc == 0) return 0;
  host.dcs[dc] = HostDc{};
  host.dcs[dc].inPaint = inPaint;
  return dc;
}

// Takes the next message by the host's order and says what it was.
HostTaken TakeNext(HostMessage* msg) {
  for (;;) {
    if (host.quitPending) {
      host.quitPending = false;
      host.handlingKey = false;
      Fill(msg, kQuitMessage, 0, 0);
      return HostTaken::kQuit;
    }
    DrainInput();
    if (host.closePending && host.window != 0) {
      host.closePending = false;
      host.postedCostPaid = false;
      host.handlingKey = false;
      Fill(msg, kCloseMessage, 0, 0);
      return HostTaken::kInput;
    }
    if (!host.keys.empty()) {
      host.currentKey = host.keys.front();
      host.keys.pop_front();
      host.handlingKey = true;
      host.postedCostPaid = false;
      Fill(msg, kKeyDownMessage, host.currentKey.key, 1);
      return HostTaken::kInput;
    }
    host.handlingKey = false;
    const uint32_t now = HostNow();
    if (const int16_t id = DueTimer(now); id != 0) {
      host.timers[id].pending = false;
      host.postedCostPaid = false;
      Fill(msg, kTimerMessage, static_cast<uint16_t>(id), 0);
      return HostTaken::kTimer;
    }
    if (!host.posted.empty()) {
      // A posted message costs 1 ms, spent just before it is handed out, so that input or a
      // timer that comes meanwhile goes first (and the posted message pays again after it).
      if (!host.postedCostPaid && host.backend != nullptr) {
        host.postedCostPaid = true;
        host.backend->WaitForInput(now + 1);
        continue;
      }
      host.postedCostPaid = false;
      *msg = host.posted.front();
      host.posted.pop_front();
      return HostTaken::kPosted;
    }
    const uint32_t deadline = NextTimerDue();
    if (host.backend == nullptr ||
        (deadline == std::numeric_limits<uint32_t>::max() && host.backend->Exhausted() && host.keys.empty())) {
      // Nothing can ever arrive again: the run is over.
      host.handlingKey = false;
      Fill(msg, kQuitMessage, 0, 0);
      return HostTaken::kQuit;
    }
    host.backend->WaitForInput(deadline);
  }
}

}  // namespace

HostTake HostTakeMessage(HostMessage* msg) {
  HostIdleCycleBoundary();
  const HostTaken taken = TakeNext(msg);
  HostIdleTook(taken);
  return taken == HostTaken::kQuit ? HostTake::kQuit : HostTake::kMessage;
}

int16_t HostGetMessage(HostMessage* msg, int16_t reserved) {
  // A forced failure looks like a quit to the caller's loop: it returns 0 with word 0, and the
  // other fields of msg are left unwritten.
  if (HostCallFails(kHostGetMessage, {reserved})) {
    msg->word = 0;
    return 0;
  }
  return HostTakeMessage(msg) == HostTake::kQuit ? 0 : 1;
}

int16_t HostDispatchMessage(HostMessage* msg) {
  if (HostCallFails(kHostDispatchMessage, {msg->message, msg->word})) return 0;
  // A message taken before its window was destroyed is dropped here.
  if (msg->window == 0 || msg->window != host.window) return 0;
  const int32_t result = HostSendToWindow(msg->message, msg->word, HostMessageLong(*msg));
  HostPresent();
  return static_cast<int16_t>(result);
}

int16_t HostPostMessage(HostHandle window, uint16_t message, uint16_t word, int32_t lng) {
  if (HostCallFails(kHostPostMessage, {window, message, word, lng})) return 0;
  // A full queue refuses the new message and keeps the old ones.
  if (window == 0 || window != host.window || host.posted.size() >= kPostedQueueLimit) return 0;
  HostMessage msg;
  // The time recorded is that of posting, not of delivery.
  Fill(&msg, message, word, lng);
  host.posted.push_back(msg);
  return 1;
}

int16_t HostPostQuit() {
  if (HostCallFails(kHostPostQuit, {})) return 0;
  // Quit does not pass through the posted queue, so it overtakes messages already waiting there.
  host.quitPending = true;
  return 1;
}

// Gives 0 for every message. A close gets no default action, so destroying the window is left to
// the window procedure.
int32_t HostDefWindowProc(HostHandle window, uint16_t message, uint16_t word, int32_t lng) {
  if (HostCallFails(kHostDefWindowProc, {window, message, word, lng})) return 0;
  // A paint nobody draws is begun and ended, so the window counts as painted.
  if (message == kPaintMessage) {
    if (const HostHandle dc = NewDc(true); dc != 0) host.dcs.erase(dc);
  }
  return 0;
}

int16_t HostRegisterClass(const HostClassRecord* record) {
  if (HostCallFails(kHostRegisterClass, {record != nullptr ? record->instance : 0},
                    {record != nullptr ? record->className : ""})) {
    return 0;
  }
  if (record == nullptr || record->className == nullptr || record->windowProc == nullptr) return 0;
  for (const HostRegisteredClass& c : host.classes) {
    // Names that differ in case alone count as duplicates.
    if (SameClassName(c.name, record->className)) return 0;
  }
  host.classes.push_back({record->className, record->windowProc, record->instance});
  // The first class gives 0xC001, which is negative as int16_t (-16383), so success must be tested
  // as nonzero, not as positive.
  return static_cast<int16_t>(0xC000 + host.classes.size());
}

int16_t HostUnregisterClass(const char* className, HostHandle instance) {
  if (HostCallFails(kHostUnregisterClass, {instance}, {className})) return 0;
  for (auto it = host.classes.begin(); it != host.classes.end(); ++it) {
    if (SameClassName(it->name, className)) {
      // An open window keeps working, because HostCreateWindow copied the procedure into
      // host.windowProc.
      host.classes.erase(it);
      return 1;
    }
  }
  return 0;
}

HostHandle HostCreateWindow(HostHandle instance, const char* className, int16_t a, int16_t b, int16_t c, int16_t d) {
  if (HostCallFails(kHostCreateWindow, {instance, a, b, c, d}, {className})) return 0;
  if (host.window != 0) return 0;
  for (const HostRegisteredClass& cls : host.classes) {
    if (SameClassName(cls.name, className)) {
      // Set before the create message goes out, so that services the procedure calls with this
      // handle accept it. The procedure's result is ignored.
      host.window = kWindowHandle;
      host.windowProc = cls.proc;
      HostSendToWindow(kCreateMessage, 0, 0);
      return kWindowHandle;
    }
  }
  return 0;
}

int16_t HostDestroyWindow(HostHandle window) {
  if (HostCallFails(kHostDestroyWindow, {window})) return 0;
  if (window == 0 || window != host.window) return 0;
  // Sent while the handle is still valid; messages posted or timers set during it are cleared just
  // below. Waiting keys and a pending quit survive, and the loop ends only if a quit is requested
  // separately.
  HostSendToWindow(kDestroyMessage, 0, 0);
  host.posted.clear();
  host.postedCostPaid = false;
  host.timers.clear();
  host.window = 0;
  host.windowProc = nullptr;
  return 1;
}

int16_t HostShowWindow(HostHandle window, int16_t how) {
  if (HostCallFails(kHostShowWindow, {window, how})) return 0;
  // Checks the handle and changes nothing; how is merely logged.
  return window != 0 && window == host.window ? 1 : 0;
}

int16_t HostUpdateWindow(HostHandle window) {
  if (HostCallFails(kHostUpdateWindow, {window})) return 0;
  if (window == 0 || window != host.window) return 0;
  // Painting happens inside this call, not through the message queue, and the result is then
  // presented.
  HostSendToWindow(kPaintMessage, 0, 0);
  HostPresent();
  return 1;
}

int16_t HostService2B(HostHandle window) {
  if (HostCallFails(kHostService2B, {window})) return 0;
  return 1;
}

int16_t HostSetTimer(HostHandle window, int16_t id, uint16_t milliseconds) {
  if (HostCallFails(kHostSetTimer, {window, id, milliseconds})) return 0;
  if (window == 0 || window != host.window) return 0;
  HostTimer timer;
  // An interval of 0 becomes 1 ms, which DueTimer needs for its division.
  timer.interval = milliseconds < 1 ? 1u : milliseconds;
  timer.nextDue = HostNow() + timer.interval;
  // Setting an id again restarts its timer and discards a tick not yet delivered.
  host.timers[id] = timer;
  return id != 0 ? id : 1;
}

int16_t HostKillTimer(HostHandle window, int16_t id) {
  if (HostCallFails(kHostKillTimer, {window, id})) return 0;
  if (window != host.window) return 0;
  // A pending tick goes with the timer, so no message from it follows.
  return host.timers.erase(id) != 0 ? 1 : 0;
}

HostHandle HostBeginPaint(HostHandle window, HostPaintRecord* paint) {
  if (HostCallFails(kHostBeginPaint, {window})) return 0;
  if (window == 0 || window != host.window) return 0;
  // May be 0 when no handle is free; the record then holds 0 too.
  const HostHandle dc = NewDc(true);
  if (paint != nullptr) {
    std::memset(paint, 0, sizeof *paint);
    paint->dc = dc;
  }
  return dc;
}

int16_t HostEndPaint(HostHandle window, HostPaintRecord* paint) {
  if (HostCallFails(kHostEndPaint, {window})) return 0;
  if (paint == nullptr) return 0;
  // The context comes from the record, so the caller must pass the one HostBeginPaint filled;
  // ending the same paint twice gives 0.
  return host.dcs.erase(paint->dc) != 0 ? 1 : 0;
}

HostHandle HostGetDC(HostHandle window) {
  if (HostCallFails(kHostGetDC, {window})) return 0;
  if (window == 0 || window != host.window) return 0;
  // Each context holds a handle until HostReleaseDC gives it back, even after the window is
  // destroyed.
  return NewDc(false);
}

int16_t HostReleaseDC(HostHandle window, HostHandle dc) {
  if (HostCallFails(kHostReleaseDC, {window, dc})) return 0;
  return host.dcs.erase(dc) != 0 ? 1 : 0;
}
