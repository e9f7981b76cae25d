// The player's heap. Every block the player asks for goes through here, so tests and the
// command line (--heap-limit) can make requests fail the way a small DOS machine would.
#pragma once
#include <cstddef>
#include <cstdint>

// Returns a block of `size` bytes, or nullptr when the heap refuses the request.
void* DosAlloc(uint32_t size);
// Gives a block back; nullptr is ignored.
void DosFree(void* block);

// What the heap has done so far; tests read it to prove a path allocates nothing.
struct HeapStats {
  uint32_t requests = 0;      // every DosAlloc call, granted or not
  uint32_t refused = 0;       // requests that returned nullptr
  uint32_t blocksInUse = 0;
  uint64_t bytesInUse = 0;
  uint64_t peakBytes = 0;
};
const HeapStats& HeapGetStats();

// Failure controls. They combine: a request fails when any of them says so.
// Refuse every request of exactly this size (0 clears the list).
void HeapRefuseSize(uint32_t size);
// Refuse the nth request from now on (1 = the next one); 0 clears.
void HeapRefuseNth(uint32_t n);
// Refuse a request that would bring the bytes in use above `budget` (0 = no budget).
void HeapSetBudget(uint64_t budget);
// True while a refusal by count (HeapRefuseNth) is still to come.
bool HeapCountdownArmed();
// Clears the failure controls and the counters (blocks still allocated stay counted).
void HeapResetControls();
