// The runtime behind the services: reset, backend, call log and failure injection.
#include <cstdio>

#include "platform/dos/drives.h"
#include "platform/host/host_state.h"
#include "platform/host/messages.h"
#include "platform/host/screen.h"

// The one state object the services share; HostReset replaces it as a whole.
HostState host;

namespace {

struct NamedService {
  uint8_t number;
  const char* name;
};

constexpr NamedService kNames[] = {
    {kHostDispatchMessage, "HostDispatchMessage"}, {kHostGetMessage, "HostGetMessage"},
    {kHostPostMessage, "HostPostMessage"},         {kHostPostQuit, "HostPostQuit"},
    {kHostCreateWindow, "HostCreateWindow"},       {kHostDefWindowProc, "HostDefWindowProc"},
    {kHostDestroyWindow, "HostDestroyWindow"},     {kHostRegisterClass, "HostRegisterClass"},
    {kHostUnregisterClass, "HostUnregisterClass"}, {kHostShowWindow, "HostShowWindow"},
    {kHostKillTimer, "HostKillTimer"},             {kHostUpdateWindow, "HostUpdateWindow"},
    {kHostSetTimer, "HostSetTimer"},               {kHostBeginPaint, "HostBeginPaint"},
    {kHostEndPaint, "HostEndPaint"},               {kHostService2B, "HostService2B"},
    {kHostService42, "HostService42"},             {kHostService43, "HostService43"},
    {kHostService44, "HostService44"},             {kHostGetDC, "HostGetDC"},
    {kHostReleaseDC, "HostReleaseDC"},             {kHostService47, "HostService47"},
    {kHostService48, "HostService48"},             {kHostService49, "HostService49"},
    {kHostService4A, "HostService4A"},             {kHostService4B, "HostService4B"},
    {kHostService4D, "HostService4D"},             {kHostBlit, "HostBlit"},
    {kHostService5C, "HostService5C"},             {kHostTextOut, "HostTextOut"},
    {kHostGetInstance, "HostGetInstance"},         {kHostReleaseInstance, "HostReleaseInstance"},
    {kHostService67, "HostService67"},             {kHostSwapSetting, "HostSwapSetting"},
    {kHostService6C, "HostService6C"},             {kHostService80, "HostService80"},
    {kHostService81, "HostService81"},             {kHostService82, "HostService82"},
    {kHostService84, "HostService84"},             {kHostService85, "HostService85"},
    {kHostService8D, "HostService8D"},             {kHostService8E, "HostService8E"},
    {kHostService90, "HostService90"},             {kHostKeyState, "HostKeyState"},
    {kHostService9C, "HostService9C"},             {kHostBeep, "HostBeep"},
    {kHostBatteryState, "HostBatteryState"},       {kHostServiceB2, "HostServiceB2"},
};
// Adding or dropping a row stops the build until this count is changed too. It does not notice a
// number listed twice.
static_assert(sizeof kNames / sizeof kNames[0] == 48);

}  // namespace

const char* HostServiceName(uint8_t number) {
  for (const NamedService& s : kNames) {
    if (s.number == number) return s.name;
  }
  return "?";
}

void HostReset() {
  Backend* backend = host.backend;
  const bool keep = host.keepLog;
  HostCallSink sink = host.sink;
  void* context = host.sinkContext;
  const HostIdleCycle idle = host.idle;
  host = HostState{};
  HostSetIdleSkip(idle.probe, idle.probeContext, idle.skip);
  HostSetRepeatSink(idle.repeatSink, idle.repeatContext);
  HostSetCycleSink(idle.cycleSink, idle.cycleContext);
  host.backend = backend;
  host.keepLog = keep;
  host.sink = sink;
  host.sinkContext = context;
  for (uint8_t& b : screenMemory) b = 0;
}

void HostInstallBackend(Backend* backend) { host.backend = backend; }
Backend* HostBackend() { return host.backend; }
int16_t HostCurrentSetting() { return host.setting; }

// Without a backend the time is 0, and so is the time in each call record.
uint32_t HostNow() { return host.backend != nullptr ? host.backend->Now() : 0; }

// This refers to the live log: a later logged call, a clear or a reset can invalidate references
// to its records.
const std::vector<HostCallRecord>& HostCallLog() { return host.log; }
void HostClearCallLog() { host.log.clear(); }
void HostKeepCallLog(bool keep) { host.keepLog = keep; }
void HostSetCallSink(HostCallSink sink, void* context) {
  host.sink = sink;
  host.sinkContext = context;
}

// Numbers come in call order with repeats kept, and only for calls made while the log was being
// kept.
std::vector<uint8_t> HostCalledNumbers() {
  std::vector<uint8_t> numbers;
  numbers.reserve(host.log.size());
  for (const HostCallRecord& call : host.log) numbers.push_back(call.number);
  return numbers;
}

std::string HostFormatCall(const HostCallRecord& call) {
  char head[64];
  // At time 12, service 0x4D called with context 1 and value 0x700 gives: 12 0x4d HostService4D 1
  // 1792.
  std::snprintf(head, sizeof head, "%u 0x%02x %s", call.time, call.number, HostServiceName(call.number));
  std::string line = head;
  for (int64_t arg : call.args) line += " " + std::to_string(arg);
  for (const std::string& text : call.texts) {
    std::string utf8;
    // Text that does not convert is shown with its raw bytes, so the line still carries it.
    if (!Cp932ToUtf8(text, &utf8)) utf8 = text;
    line += " \"" + utf8 + "\"";
  }
  return line;
}

// Counts from the next call of this service: 1 fails that call, 3 lets two pass and fails the
// third. A new count replaces the old one, and 0 means no failure.
void HostFailCall(uint8_t number, uint32_t nth) { host.failCountdown[number] = nth; }

// The drawing services call this before checking their handle or doing any work, so calls that
// fail or have a bad handle are recorded too. A true result tells the service to give up and
// return its failure value.
bool HostCallFails(uint8_t number, std::initializer_list<int64_t> args, std::initializer_list<const char*> texts) {
  HostCallRecord record;
  record.time = HostNow();
  record.number = number;
  record.args.assign(args.begin(), args.end());
  // A std::string cannot be built from a null pointer, so a null text is recorded as an empty one.
  for (const char* text : texts) record.texts.emplace_back(text != nullptr ? text : "");
  if (host.sink != nullptr) host.sink(record, host.sinkContext);
  HostIdleRecordCall(record);
  // The record is moved away here, so the sink and the idle recorder must have seen it before.
  if (host.keepLog) host.log.push_back(std::move(record));
  // With a count of 2, the first call lowers it to 1 and passes; the second reaches 0, removes the
  // entry and fails. Calls after that pass again.
  auto it = host.failCountdown.find(number);
  if (it == host.failCountdown.end() || it->second == 0) return false;
  if (--it->second != 0) return false;
  host.failCountdown.erase(it);
  return true;
}

bool HostWindowExists() { return host.window != 0; }
int HostPostedMessageCount() { return static_cast<int>(host.posted.size()); }
void HostClearPostedMessages() {
  host.posted.clear();
  host.postedCostPaid = false;
}

std::vector<uint16_t> HostPostedMessages() {
  std::vector<uint16_t> messages;
  for (const HostMessage& msg : host.posted) messages.push_back(msg.message);
  return messages;
}
bool HostTimerRunning(int16_t id) { return host.timers.count(id) != 0; }

// Answers from the modifiers stored with the key being handled, so it is false outside key
// handling and for keys other than Shift and Ctrl.
bool HostKeyMessageHeld(uint16_t virtualKey) {
  if (!host.handlingKey) return false;
  if (virtualKey == kKeyShift) return host.currentKey.shift;
  if (virtualKey == kKeyCtrl) return host.currentKey.ctrl;
  return false;
}

// Points into the shared state, so copy the input if it must outlast the handling of this key.
const HostInput* HostKeyBeingHandled() { return host.handlingKey ? &host.currentKey : nullptr; }

const std::vector<HostBeepRecord>& HostBeeps() { return host.beeps; }

// Calls the window procedure directly, without going through the posted queue, and returns its
// result. A 0 can also mean that there is no window or no procedure.
int32_t HostSendToWindow(uint16_t message, uint16_t word, int32_t lng) {
  if (host.window == 0 || host.windowProc == nullptr) return 0;
  return host.windowProc(host.window, message, word, lng, 0, 0);
}

void HostPresent() {
  if (host.backend != nullptr) host.backend->Present(screenMemory);
}
