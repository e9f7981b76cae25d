#include "backends/player_probe.h"

#include <string>

#include "app/player_state.h"
#include "picture/frame_store.h"
#include "platform/dos/stream.h"
#include "platform/host/runtime.h"

namespace {

template <typename T>
void Put(std::string* out, const T& value) {
  out->append(reinterpret_cast<const char*>(&value), sizeof value);
}

// The player record and the frame store's fields; the bands change only by loads, which read
// streams, and the streams' positions are compared by the host.
void AppendPlayerState(std::string* out, void*) {
  Put(out, player);
  Put(out, bandRows);
  Put(out, pictureWidth);
  Put(out, pictureHeight);
  Put(out, directGray);
  Put(out, workBufferSize);
}

}  // namespace

void UseIdleSkip(bool on) { HostSetIdleSkip(AppendPlayerState, nullptr, on); }

void ResetPlayerState() {
  if (player.scriptFile != nullptr) DosClose(player.scriptFile);
  player = PlayerState{};
  FreeFrameStore();
  bandRows = 0;
  pictureWidth = 0;
  pictureHeight = 0;
  directGray = 0;
  workBufferSize = 0;
}
