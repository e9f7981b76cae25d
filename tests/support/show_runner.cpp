/*
 * Plays a show in-process and gathers what the run left in the global player, heap, streams and
 * screen. Play resets that shared state, prepares the tree and state file, installs a backend,
 * runs the player, and copies the results out before resetting again. CountCall fills the same
 * RunOutcome while the player runs, and EndedCleanly judges it afterwards. The tree lives as long
 * as the ShowRunner, so files changed by one run are there for the next.
 */
#include "tests/support/show_runner.h"

#include <filesystem>

#include "app/player_state.h"
#include "picture/frame_store.h"
#include "platform/dos/heap.h"
#include "platform/dos/stream.h"
#include "platform/host/screen.h"
#include "platform/host/services.h"

namespace fs = std::filesystem;

const char kStateFileHostPath[] = "D/登録ｿﾌﾄ/FLIPSHOW.TMP";

namespace {

// A run may go on this long after its close before it counts as one that never ends.
constexpr uint32_t kEndingGrace = 2000;

void CountCall(const HostCallRecord& call, void* context) {
  auto* out = static_cast<RunOutcome*>(context);
  ++out->calls[call.number];
  // The count has just been raised, so 1 means the first window and later ones leave the figure
  // alone.
  if (call.number == kHostCreateWindow && out->calls[call.number] == 1) {
    out->requestsBeforeWindow = HeapGetStats().requests;
  }
}

// Adds up the parts that are allocated now, so a store only partly allocated still compares with
// the heap's bytes in use.
uint64_t FrameStoreBytes() {
  uint64_t bytes = GrayMap != nullptr ? 256 : 0;
  for (uint8_t* band : bandPtr) bytes += band != nullptr ? static_cast<uint64_t>(bandRows) * kGroupBytes : 0;
  return bytes + (WorkBuffer != nullptr ? static_cast<uint64_t>(workBufferSize) : 0);
}

}  // namespace

ShowRunner::ShowRunner(const std::string& showRoot) {
  fs::copy(showRoot, world_.tree().root(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

RunOutcome ShowRunner::Play(const RunPlan& plan, const std::string& state) {
  ResetPlayerWorld();
  // The tree is mapped after each reset, here and at the end, so DOS paths lead to it whatever
  // mapping the reset leaves.
  world_.tree().MapAsRoot();
  if (state.empty()) {
    fs::remove(world_.tree().Path(kStateFileHostPath));
  } else {
    world_.tree().Write(kStateFileHostPath, state);
  }
  RunOutcome out;
  // The last argument is the time limit: a close at 1000 lets the run go on until 3000.
  GuardedBackend backend(plan.keys, plan.closeAt, plan.battery, plan.closeAt + kEndingGrace);
  HostInstallBackend(&backend);
  HostKeepCallLog(false);
  HostSetCallSink(CountCall, &out);
  if (plan.arrange) plan.arrange(backend);
  try {
    out.exitValue = world_.Run();
    out.ended = true;
  } catch (const RunDidNotEnd& e) {
    out.whyNot = e.what();
  }
  // The sink points at the local `out`, and the queries below must not be counted as the player's
  // calls.
  HostSetCallSink(nullptr, nullptr);
  const HeapStats& heap = HeapGetStats();
  out.closes = backend.closes();
  out.bytesInUse = heap.bytesInUse;
  out.blocksInUse = heap.blocksInUse;
  out.frameStoreBytes = FrameStoreBytes();
  out.heapRequests = heap.requests;
  out.heapRefused = heap.refused;
  out.bandRows = bandRows;
  out.workBufferSize = workBufferSize;
  out.openStreams = DosOpenStreamCount();
  out.hostSetting = HostCurrentSetting();
  out.screen.assign(screenMemory, screenMemory + kScreenBytes);
  out.loadStatus = player.loadStatus;
  out.loadError = player.loadError;
  out.missingName = player.missingName;
  out.scriptPath = player.scriptPath;
  out.scriptOpen = player.scriptFile != nullptr;
  // The backend is a local object, so it is uninstalled before it goes out of scope.
  HostInstallBackend(nullptr);
  ResetPlayerWorld();  // gives back what a failed start-up kept, for the next run
  world_.tree().MapAsRoot();
  return out;
}

::testing::AssertionResult EndedCleanly(const RunOutcome& r, int16_t exitValue, bool keepsFrameStore) {
  if (!r.ended) return ::testing::AssertionFailure() << r.whyNot;
  if (r.exitValue != exitValue) return ::testing::AssertionFailure() << "exit value " << r.exitValue << ", expected " << exitValue;
  if (r.openStreams != 0) return ::testing::AssertionFailure() << r.openStreams << " streams left open";
  if (keepsFrameStore && r.frameStoreBytes == 0) return ::testing::AssertionFailure() << "no frame store was kept";
  const uint64_t kept = keepsFrameStore ? r.frameStoreBytes : 0;
  // The match is exact: fewer bytes than the frame store fail just as more do.
  if (r.bytesInUse != kept) {
    return ::testing::AssertionFailure() << r.bytesInUse << " bytes in " << r.blocksInUse << " blocks left on the heap, "
                                         << kept << " kept on purpose";
  }
  return ::testing::AssertionSuccess();
}
