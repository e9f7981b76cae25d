// Control of the host shell runtime: the frontend installs its backend here, tests reset the
// host, read its call log and make services fail.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend.h"

// One service call as the log keeps it.
struct HostCallRecord {
  uint32_t time = 0;  // host time in ms
  uint8_t number = 0;
  std::vector<int64_t> args;
  std::vector<std::string> texts;  // text arguments, as CP932 bytes
};

// Back to the state of a fresh host: no classes, window, messages, timers, calls or failures;
// the setting at its initial value; screen memory all 0. The backend stays installed.
void HostReset();
void HostInstallBackend(Backend* backend);
Backend* HostBackend();

// The host's own setting value before any player takes it over.
constexpr int16_t kHostInitialSetting = 0;
int16_t HostCurrentSetting();

// The call log. Every service call is kept in memory while keeping is on (it is on after a
// reset), and handed to the sink, if one is set, as it is made.
void HostKeepCallLog(bool keep);
using HostCallSink = void (*)(const HostCallRecord& call, void* context);
void HostSetCallSink(HostCallSink sink, void* context);
const std::vector<HostCallRecord>& HostCallLog();
void HostClearCallLog();
// One line per call: "time 0xNN Name args...", texts in quotes (converted to UTF-8).
std::string HostFormatCall(const HostCallRecord& call);
// The numbers of the services called so far, in order.
std::vector<uint8_t> HostCalledNumbers();

// Waiting that costs nothing. While a run does nothing but repeat one cycle of messages that
// takes a posted message and leaves the player, the host, the streams and the screen exactly
// as they were (the step message circulating while the show waits for a key, or while it is
// paused or busy; a cycle that took a key, a timer or the close is never such a one), the host
// goes straight to the next event: a key, a timer, the close, or the next input the backend
// knows of. What the run shows, logs and writes is the same as if every millisecond had been
// played: the skipped calls still reach the call log and the call sink. Off while a failure by
// count is armed (HostFailCall, HeapRefuseNth). `probe` appends the player's own state, which
// the host cannot see; the skip is off without one. With `skip` false every millisecond is
// played, and a quiet stretch is only found: the backend is asked for its next known input
// where the stretch begins, as when skipping (that is where a run may learn that nothing more
// can happen).
using HostStateProbe = void (*)(std::string* state, void* context);
void HostSetIdleSkip(HostStateProbe probe, void* context, bool skip = true);
// Told of a skipped stretch at once instead of call by call: the calls of one cycle (with the
// times of its first repeat) and how often it repeated, each repeat 1 ms after the one before.
using HostRepeatSink = void (*)(const std::vector<HostCallRecord>& cycle, uint32_t times, void* context);
void HostSetRepeatSink(HostRepeatSink sink, void* context);
// Told at the end of every cycle of messages played (as the next message is about to be taken),
// with or without a probe; the cycles the skip skipped go to the repeat sink instead, each a
// whole cycle.
using HostCycleSink = void (*)(void* context);
void HostSetCycleSink(HostCycleSink sink, void* context);
// Cycles skipped since the host was reset.
uint64_t HostSkippedCycles();

// Makes service `number` fail (return its failure value) on its nth call from now (1 = next).
void HostFailCall(uint8_t number, uint32_t nth);

// State a test or frontend may look at.
bool HostWindowExists();
int HostPostedMessageCount();
// The messages waiting in the posted queue, first in first.
std::vector<uint16_t> HostPostedMessages();
// Drops every posted message (tests start from an empty queue).
void HostClearPostedMessages();
bool HostTimerRunning(int16_t id);
// Modifier keys that came with the key message being handled (headless keys carry them).
bool HostKeyMessageHeld(uint16_t virtualKey);
// The key of the key message being handled, or nullptr while the message being handled is not
// a key.
const HostInput* HostKeyBeingHandled();
// Beeps accepted by the beep queue so far (frequency, length in ms), for tests.
struct HostBeepRecord {
  uint16_t frequency;
  uint32_t lengthMs;
  uint32_t startMs;
};
const std::vector<HostBeepRecord>& HostBeeps();
