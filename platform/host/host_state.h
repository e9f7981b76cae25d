// The host runtime's own state, shared by the service files. Not for the player.
#pragma once
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "platform/host/runtime.h"
#include "platform/host/services.h"

struct HostTimer {
  uint32_t interval = 1;
  uint32_t nextDue = 0;
  bool pending = false;
};

struct HostDc {
  int16_t setting48 = 0;
  int16_t setting49 = 0;
  int16_t setting4A = 0;
  int16_t setting4B = 0;
  int16_t setting4D = 0;
  bool inPaint = false;
};

struct HostRegisteredClass {
  std::string name;
  WindowProcFn proc = nullptr;
  uint16_t instance = 0;
};

struct HostState {
  Backend* backend = nullptr;
  std::vector<HostRegisteredClass> classes;
  HostHandle window = 0;  // 0 while no window exists
  WindowProcFn windowProc = nullptr;
  std::deque<HostMessage> posted;
  bool postedCostPaid = false;
  std::deque<HostInput> keys;
  bool closePending = false;
  bool quitPending = false;
  HostInput currentKey;  // the key message being handled, if any
  bool handlingKey = false;
  std::map<int16_t, HostTimer> timers;
  std::map<HostHandle, HostDc> dcs;
  HostHandle nextDc = 0x0200;
  int16_t setting = kHostInitialSetting;
  std::vector<HostCallRecord> log;
  bool keepLog = true;
  HostCallSink sink = nullptr;
  void* sinkContext = nullptr;
  std::map<uint8_t, uint32_t> failCountdown;
  uint32_t beepQueueEnd = 0;
  std::vector<HostBeepRecord> beeps;
  int hostScreenDepth = 0;  // nested host screens (Escape, Home) now showing
};

extern HostState host;

constexpr HostHandle kInstanceHandle = 0x0100;
constexpr HostHandle kWindowHandle = 0x0101;
constexpr HostHandle kService80Handle = 0x0180;
constexpr size_t kPostedQueueLimit = 4096;

uint32_t HostNow();
// Records a call and tells whether it must fail (true: return the failure value).
bool HostCallFails(uint8_t number, std::initializer_list<int64_t> args,
                   std::initializer_list<const char*> texts = {});
// Calls the window procedure of the one window.
int32_t HostSendToWindow(uint16_t message, uint16_t word, int32_t lng);
// Shows screen memory after a message was handled.
void HostPresent();

// Takes the next message by the host's order: a pending close, keys, a due timer, then
// posted messages. kQuit when the loop must end.
enum class HostTake { kMessage, kQuit };
HostTake HostTakeMessage(HostMessage* msg);
