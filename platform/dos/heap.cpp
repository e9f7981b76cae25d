#include "platform/dos/heap.h"

#include <cstdlib>
#include <vector>

namespace {

// Each block carries its size in front of it so that DosFree can keep the books.
struct alignas(std::max_align_t) BlockHeader {
  uint32_t size;
  uint32_t magic;
};
constexpr uint32_t kMagic = 0x48454150;  // "HEAP"

HeapStats stats;
std::vector<uint32_t> refusedSizes;
uint32_t refuseCountdown = 0;
uint64_t budget = 0;

bool ShouldRefuse(uint32_t size) {
  if (refuseCountdown != 0) {
    if (--refuseCountdown == 0) return true;
  }
  for (uint32_t s : refusedSizes) {
    if (s == size) return true;
  }
  if (budget != 0 && stats.bytesInUse + size > budget) return true;
  return false;
}

}  // namespace

void* DosAlloc(uint32_t size) {
  ++stats.requests;
  if (ShouldRefuse(size)) {
    ++stats.refused;
    return nullptr;
  }
  auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + (size ? size : 1)));
  if (header == nullptr) {
    ++stats.refused;
    return nullptr;
  }
  header->size = size;
  header->magic = kMagic;
  ++stats.blocksInUse;
  stats.bytesInUse += size;
  if (stats.bytesInUse > stats.peakBytes) stats.peakBytes = stats.bytesInUse;
  return header + 1;
}

void DosFree(void* block) {
  if (block == nullptr) return;
  BlockHeader* header = static_cast<BlockHeader*>(block) - 1;
  if (header->magic != kMagic) std::abort();  // not ours: a bug worth stopping for
  header->magic = 0;
  --stats.blocksInUse;
  stats.bytesInUse -= header->size;
  std::free(header);
}

const HeapStats& HeapGetStats() { return stats; }

void HeapRefuseSize(uint32_t size) {
  if (size == 0) {
    refusedSizes.clear();
  } else {
    refusedSizes.push_back(size);
  }
}

void HeapRefuseNth(uint32_t n) { refuseCountdown = n; }
bool HeapCountdownArmed() { return refuseCountdown != 0; }
void HeapSetBudget(uint64_t b) { budget = b; }

void HeapResetControls() {
  refusedSizes.clear();
  refuseCountdown = 0;
  budget = 0;
  const uint32_t blocks = stats.blocksInUse;
  const uint64_t bytes = stats.bytesInUse;
  stats = HeapStats{};
  stats.blocksInUse = blocks;
  stats.bytesInUse = bytes;
  stats.peakBytes = bytes;
}
