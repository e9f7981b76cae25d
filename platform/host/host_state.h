// The host runtime's own state, shared by the service files. Not for the player.
#pragma once
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "platform/host/resource_library.h"
#include "platform/host/runtime.h"
#include "platform/host/services.h"

struct HostTimer {
  uint32_t interval = 1;
  uint32_t nextDue = 0;
  bool pending = false;
};

// A drawing context's settings, each held by its own service.
struct HostDc {
  int16_t rasterMode = 0;      // HostService48
  int16_t backgroundGray = 0;  // HostService49
  int16_t backgroundMode = 0;  // HostService4A
  int16_t brush = 0;           // HostService4B
  int16_t textGray = 0;        // HostService4D
  bool inPaint = false;
};

// A bitmap object of HostService43: its kind (bits per pixel of the pictures it takes) and,
// once HostService47 has filled it, the picture in gray levels.
struct HostBitmap {
  int16_t kind = 0;
  bool filled = false;
  GrayBitmap picture;
};

struct HostRegisteredClass {
  std::string name;
  WindowProcFn proc = nullptr;
  uint16_t instance = 0;
};

// What a take of a message handed out.
enum class HostTaken { kNothing, kPosted, kInput, kTimer, kQuit };  // kInput: a key or the close

// What the idle skip keeps between two takes of a message.
struct HostIdleCycle {
  HostStateProbe probe = nullptr;
  void* probeContext = nullptr;
  HostRepeatSink repeatSink = nullptr;
  void* repeatContext = nullptr;
  HostCycleSink cycleSink = nullptr;
  void* cycleContext = nullptr;
  bool skip = true;                         // off: quiet stretches are found and told, not skipped
  bool told = false;                        // the quiet stretch now played was told to the backend
  bool recording = false;                   // calls are being collected for the cycle
  // What the cycle took: only a cycle that took a posted message can repeat on its own; a key,
  // the close, a timer or the quit came from outside or from the clock.
  HostTaken taken = HostTaken::kNothing;
  bool overflow = false;                    // the cycle made too many calls to be a quiet one
  uint32_t start = 0;                       // when the cycle now recorded began
  std::vector<HostCallRecord> calls;        // its calls
  bool havePrevious = false;
  uint32_t previousStart = 0;
  std::vector<HostCallRecord> previous;     // the cycle before it
  bool haveSnapshot = false;
  std::string snapshot;                     // the state when the previous cycle ended
  std::vector<uint8_t> screen;              // screen memory then
  uint64_t skipped = 0;                     // cycles skipped since the reset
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
  int16_t setting = kHostInitialSetting;
  std::vector<HostCallRecord> log;
  HostIdleCycle idle;
  bool keepLog = true;
  HostCallSink sink = nullptr;
  void* sinkContext = nullptr;
  std::map<uint8_t, uint32_t> failCountdown;
  uint32_t beepQueueEnd = 0;
  std::vector<HostBeepRecord> beeps;
  int hostScreenDepth = 0;  // nested host screens (Escape, Home) now showing
  std::map<HostHandle, HostBitmap> bitmaps;
  // The size HostService6C last reported for each library (host path) and resource name: the
  // size of the buffer the caller then hands to HostService5C.
  std::map<std::string, uint32_t> describedSizes;
  // The bits HostService5C last loaded, and their size, for HostService47.
  const uint8_t* loadedBits = nullptr;
  uint32_t loadedBitsSize = 0;
};

extern HostState host;

constexpr HostHandle kInstanceHandle = 0x0100;
constexpr HostHandle kWindowHandle = 0x0101;
constexpr HostHandle kService80Handle = 0x0180;
constexpr HostHandle kFirstDcHandle = 0x0200;
constexpr HostHandle kFirstBitmapHandle = 0x0300;
constexpr size_t kPostedQueueLimit = 4096;

// The lowest handle from `first` up that the table does not use: a handle given back is
// given out again, so a run that takes and gives back the same objects sees the same handles.
template <typename Table>
HostHandle HostFreeHandle(const Table& table, HostHandle first) {
  HostHandle handle = first;
  for (const auto& entry : table) {
    if (entry.first < handle) continue;
    if (entry.first != handle) break;
    ++handle;
  }
  return handle;
}

// The entry of a handle in one of the host's tables, or null.
template <typename Table>
typename Table::mapped_type* HostFind(Table& table, HostHandle handle) {
  auto it = table.find(handle);
  return it == table.end() ? nullptr : &it->second;
}

// The 32-bit long of a message record.
inline int32_t HostMessageLong(const HostMessage& msg) {
  return static_cast<int32_t>(static_cast<uint32_t>(msg.longLow) | (static_cast<uint32_t>(msg.longHigh) << 16));
}

uint32_t HostNow();
// Records a call and tells whether it must fail (true: return the failure value).
bool HostCallFails(uint8_t number, std::initializer_list<int64_t> args,
                   std::initializer_list<const char*> texts = {});
// Calls the window procedure of the one window.
int32_t HostSendToWindow(uint16_t message, uint16_t word, int32_t lng);
// Shows screen memory after a message was handled.
void HostPresent();

// Screen memory by pixel, for the host's own drawing. x 0..639, y 0..239: callers clip.
uint8_t HostGetPixel(int x, int y);
void HostPutPixel(int x, int y, uint8_t gray);
// Fills the rectangle with corners (left, top) and (right, bottom), clipped to the visible screen.
void HostFillScreenRect(int left, int top, int right, int bottom, uint8_t gray);
// The gray level (0 white .. 3 black) of a gray value of HostService4D or HostService49.
int HostGrayOf(int16_t value);

// Takes the next message by the host's order: a pending close, keys, a due timer, then
// posted messages. kQuit when the loop must end.
enum class HostTake { kMessage, kQuit };
HostTake HostTakeMessage(HostMessage* msg);
// Called as a message is about to be taken: ends the cycle of calls since the last take and,
// when the run is in a quiet cycle, skips ahead to just before the next event.
void HostIdleCycleBoundary();
// Tells the cycle begun at the boundary what its take handed out.
void HostIdleTook(HostTaken taken);
// Adds a call to the cycle being recorded.
void HostIdleRecordCall(const HostCallRecord& call);
