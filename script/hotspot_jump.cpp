#include "script/hotspot_jump.h"

#include <cstring>

#include "app/player_state.h"
#include "platform/dos/stream.h"
#include "platform/host/screen.h"
#include "script/player_rules.h"
#include "script/script_step.h"
#include "script/text_routines.h"

namespace {

constexpr int64_t kFarthest = 2048000000;

int16_t depth = 0;

// Squared distance is enough for comparing. It needs 64 bits: offsets of 40000 on both axes
// already give 3200000000.
int64_t Distance(int16_t x, int16_t y) {
  const int64_t dx = static_cast<int64_t>(x) - player.viewX - kScreenVisibleWidth / 2;
  const int64_t dy = static_cast<int64_t>(y) - player.viewY - kScreenLines / 2;
  return dx * dx + dy * dy;
}

}  // namespace

int16_t RunHotspotJump(const char* line, int16_t length) {
  const int16_t start = static_cast<int16_t>(2 + SkipBlanks(line + 2));
  if (start >= length) {
    CopyText(player.missingName, line, kPathSize);
    return -2;
  }
  if (JoinScriptDir(player.missingName, line + start) != 0) return -2;
  DosFile* spots = DosOpen(player.missingName, "r");
  if (spots == nullptr) return -2;

  char best[kHotspotNameSize] = "";
  int64_t bestDistance = kFarthest;
  int16_t x = 0, y = 0;
  char name[kHotspotNameSize];
  while (DosReadPairName(spots, &x, &y, name, sizeof name) == 3) {
    const int64_t d = Distance(x, y);
    // Strictly less, so of two equally near points the earlier line wins, and a point at kFarthest
    // or beyond is not chosen.
    if (d < bestDistance) {
      bestDistance = d;
      CopyText(best, name, kHotspotNameSize);
    }
  }
  DosClose(spots);
  player.missingName[0] = '\0';
  if (best[0] == '\0') return 0;

  if (JoinScriptDir(player.missingName, best) != 0) return -2;
  if (depth >= kHotspotDepthLimit) return -2;  // missingName names the script not opened
  DosFile* chosen = DosOpen(player.missingName, "r");
  if (chosen == nullptr) return -2;
  char chosenPath[kPathSize];
  // The nested step may overwrite missingName, so the path is kept for the comparison below.
  CopyText(chosenPath, player.missingName, kPathSize);
  ++depth;
  const int16_t r = RunScriptStep(chosen);
  --depth;
  if (r == 0) {
    player.waitingForKey = 1;
    // A good jump leaves no false "not found" behind; a name a deeper jump failed on stays.
    if (std::strcmp(player.missingName, chosenPath) == 0) player.missingName[0] = '\0';
  }
  DosClose(chosen);
  return 0;
}
