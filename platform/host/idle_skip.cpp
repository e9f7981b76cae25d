// Waiting that costs nothing: a run that only repeats one quiet cycle of messages skips to
// just before the next event, with the calls of the skipped cycles still logged.
//
// A cycle is what happens from one take of a message to the next: the take and the handling of
// what it took. A cycle is quiet when it took a posted message (the player's own, which it posts
// again): one that took a key, a timer, the close or the quit was set going by something from
// outside or by the clock, and the next one need not be like it. When two quiet cycles in a
// row made the same calls at the same offsets, each 1 ms long, and the whole state (the
// player's, the host's, the streams', the heap's and the screen) is the same after the second
// as after the first, every further cycle will be the same too, until something from outside
// comes: a key, a timer, the close, or an input the backend knows of in advance. Those cycles
// are not played but counted, and the clock moves on by one millisecond for each.
#include <cstring>
#include <limits>

#include "platform/dos/heap.h"
#include "platform/dos/stream.h"
#include "platform/host/host_state.h"
#include "platform/host/screen.h"

namespace {

constexpr size_t kMostCallsOfAQuietCycle = 32;

template <typename T>
void Put(std::string* out, const T& value) {
  out->append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Everything that decides what the next cycle does, times taken relative to now.
std::string Snapshot(uint32_t now) {
  std::string s;
  host.idle.probe(&s, host.idle.probeContext);
  DosAppendStreamStates(&s);
  Put(&s, HeapGetStats().blocksInUse);
  Put(&s, HeapGetStats().bytesInUse);
  Put(&s, host.window);
  Put(&s, host.postedCostPaid);
  Put(&s, host.closePending);
  Put(&s, host.quitPending);
  Put(&s, host.handlingKey);
  Put(&s, host.keys.size());
  Put(&s, host.setting);
  Put(&s, host.hostScreenDepth);
  Put(&s, host.beeps.size());
  Put(&s, host.beepQueueEnd > now ? host.beepQueueEnd - now : 0u);
  for (const auto& entry : host.dcs) Put(&s, entry.first);
  for (const auto& entry : host.bitmaps) Put(&s, entry.first);
  Put(&s, host.failCountdown.size());
  for (const HostMessage& m : host.posted) {
    Put(&s, m.window);
    Put(&s, m.message);
    Put(&s, m.word);
    Put(&s, m.longLow);
    Put(&s, m.longHigh);
  }
  for (const auto& [id, timer] : host.timers) {
    Put(&s, id);
    Put(&s, timer.interval);
    Put(&s, timer.nextDue - now);
    Put(&s, timer.pending);
  }
  return s;
}

bool SameCalls(const std::vector<HostCallRecord>& a, uint32_t aStart, const std::vector<HostCallRecord>& b,
               uint32_t bStart, bool anyTimes) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].number != b[i].number || (!anyTimes && a[i].time - aStart != b[i].time - bStart) ||
        a[i].args != b[i].args || a[i].texts != b[i].texts) {
      return false;
    }
  }
  return true;
}

bool FailureByCountArmed() {
  if (HeapCountdownArmed()) return true;
  for (const auto& [number, countdown] : host.failCountdown) {
    if (countdown != 0) return true;
  }
  return false;
}

uint32_t NextTimerDue() {
  uint32_t next = std::numeric_limits<uint32_t>::max();
  for (const auto& [id, timer] : host.timers) next = std::min(next, timer.nextDue);
  return next;
}

// Hands the skipped cycles to the log and the sinks, as if each had been played.
void ReportRepeats(const std::vector<HostCallRecord>& cycle, uint32_t cycleStart, uint32_t from, uint32_t times) {
  std::vector<HostCallRecord> first = cycle;
  for (HostCallRecord& call : first) call.time = call.time - cycleStart + from;
  if (host.idle.repeatSink != nullptr) host.idle.repeatSink(first, times, host.idle.repeatContext);
  const bool toSink = host.sink != nullptr && host.idle.repeatSink == nullptr;
  if (!toSink && !host.keepLog) return;
  if (host.keepLog) host.log.reserve(host.log.size() + first.size() * times);
  for (uint32_t k = 0; k < times; ++k) {
    for (HostCallRecord call : first) {
      call.time += k;
      if (toSink) host.sink(call, host.sinkContext);
      if (host.keepLog) host.log.push_back(std::move(call));
    }
  }
}

void StartCycle(uint32_t now) {
  HostIdleCycle& c = host.idle;
  c.calls.clear();
  c.overflow = false;
  c.start = now;
  c.recording = true;
  c.taken = HostTaken::kNothing;
}

// The cycle just ended becomes the previous one, and a new one starts now.
void NextCycle(uint32_t now) {
  HostIdleCycle& c = host.idle;
  c.previous.swap(c.calls);
  c.previousStart = c.start;
  StartCycle(now);
}

}  // namespace

void HostSetIdleSkip(HostStateProbe probe, void* context, bool skip) {
  HostIdleCycle fresh;
  fresh.probe = probe;
  fresh.probeContext = context;
  fresh.skip = skip;
  fresh.repeatSink = host.idle.repeatSink;
  fresh.repeatContext = host.idle.repeatContext;
  fresh.cycleSink = host.idle.cycleSink;
  fresh.cycleContext = host.idle.cycleContext;
  fresh.skipped = host.idle.skipped;  // counted until the host is reset
  host.idle = std::move(fresh);
}

void HostSetCycleSink(HostCycleSink sink, void* context) {
  host.idle.cycleSink = sink;
  host.idle.cycleContext = context;
}

void HostSetRepeatSink(HostRepeatSink sink, void* context) {
  host.idle.repeatSink = sink;
  host.idle.repeatContext = context;
}

uint64_t HostSkippedCycles() { return host.idle.skipped; }

void HostIdleTook(HostTaken taken) { host.idle.taken = taken; }

void HostIdleRecordCall(const HostCallRecord& call) {
  HostIdleCycle& c = host.idle;
  if (!c.recording || c.overflow) return;
  if (c.calls.size() >= kMostCallsOfAQuietCycle) {
    c.overflow = true;
    return;
  }
  c.calls.push_back(call);
}

void HostIdleCycleBoundary() {
  HostIdleCycle& c = host.idle;
  if (c.cycleSink != nullptr) c.cycleSink(c.cycleContext);
  if (c.probe == nullptr || host.backend == nullptr) return;
  const uint32_t now = HostNow();
  // On a virtual clock a quiet cycle takes exactly the millisecond of its posted message; on a
  // real one it takes what it takes, and only the calls themselves are compared.
  const bool real = host.backend->RealClock();
  const bool quiet = c.recording && c.taken == HostTaken::kPosted && !c.overflow && !c.calls.empty() &&
                     (real ? now > c.start : now - c.start == 1);
  const bool repeated = quiet && c.havePrevious && (real || c.start - c.previousStart == 1) &&
                        SameCalls(c.calls, c.start, c.previous, c.previousStart, real);
  if (!repeated || FailureByCountArmed()) {
    c.told = false;
    c.haveSnapshot = false;
    c.havePrevious = quiet;
    NextCycle(now);
    return;
  }
  if (c.told) {
    // Played every millisecond: the stretch goes on as it was found, until a cycle differs.
    NextCycle(now);
    return;
  }
  std::string snapshot = Snapshot(now);
  const bool same = c.haveSnapshot && snapshot == c.snapshot &&
                    std::memcmp(c.screen.data(), screenMemory, kScreenBytes) == 0;
  if (!same) {
    c.snapshot.swap(snapshot);
    c.screen.assign(screenMemory, screenMemory + kScreenBytes);
    c.haveSnapshot = true;
    NextCycle(now);
    return;
  }
  // A cycle that starts at time s plays as the others unless something comes by s + 1, so the
  // cycles starting before the next event less one are skipped.
  const uint32_t next = std::min(NextTimerDue(), host.backend->NextKnownInput());
  if (!c.skip) {
    c.told = true;
    NextCycle(now);
    return;
  }
  if (next > now + 1) {
    host.backend->WaitForInput(next - 1);
    const uint32_t later = HostNow();
    if (later > now) {
      c.skipped += later - now;
      ReportRepeats(c.calls, c.start, now, later - now);
      // Messages posted during the skipped cycles would carry later times.
      for (HostMessage& m : host.posted) {
        const uint32_t at = (static_cast<uint32_t>(m.timeHigh) << 16 | m.timeLow) + (later - now);
        m.timeLow = static_cast<uint16_t>(at & 0xFFFF);
        m.timeHigh = static_cast<uint16_t>(at >> 16);
      }
    }
  }
  c.haveSnapshot = false;
  c.havePrevious = false;
  StartCycle(HostNow());
}
