// Where a headless run ends, and what the run reads of the player to know it. The player is only
// looked at, after each message it handled, never changed.
#pragma once
#include <cstdint>

enum class RunEnd {
  kAtTime,  // at a virtual time: --until MS, or a while after the last key
  kLoop,    // once the script chosen last has played to its end and starts again, or when idle
  kIdle,    // once nothing can happen any more: only a key could go on, and none will come
};

// How long a run goes on after its last key when no --until is given, and after nothing more
// can happen: the last screen stays that long.
constexpr uint32_t kLastScreenMs = 1000;
// The latest virtual time a headless run reaches (the largest --until), in ms.
constexpr uint32_t kLatestRunTime = 0xFFFFFFF0;

// The player as the run sees it after a message.
struct PlayerMoment {
  // Waits for Enter with no timer running, neither busy nor paused for the host: an Enter
  // would go on with the script.
  bool waitsForEnter = false;
  // Nothing but a key can change what happens next: no script is open, or it waits for Enter
  // with no timer running, or the host has control (paused or busy).
  bool onlyKeysGoOn = false;
  // The step timer runs (a pause or automatic scrolling).
  bool timerRuns = false;
  // Where the chosen script reads next, -1 with none open.
  int32_t scriptAt = -1;
  // The message just handled was F1..F10, which chooses a script.
  bool choosing = false;
};

PlayerMoment LookAtPlayer();

// Tells the moment the chosen script starts again from its top after having been read: its
// read position going back to 0 at a step. A new choice (F1..F10) starts the count again.
class LoopWatch {
 public:
  // True when, since the moment before, the chosen script started again.
  bool StartedAgain(const PlayerMoment& now);

 private:
  int32_t lastAt_ = -1;
};
