#include "app/battery_indicator.h"

#include "app/player_state.h"
#include "platform/dos/heap.h"
#include "platform/host/services.h"

const char kLibraryOnI[] = "I:\\UNISHELL.DLL";
const char kLibraryOnJ[] = "J:\\UNISHELL.DLL";

namespace {

constexpr uint32_t kLargestBuffer = 65535;

// A state outside 0 to 4 gives null, and then no icon is drawn.
const char* ResourceFor(int16_t state) {
  switch (state) {
    case 0: return "BTL0";
    case 1: return "BTL1";
    case 2: return "BTL2";
    case 3: return "BTL3";
    case 4: return "AC";
    default: return nullptr;
  }
}

}  // namespace

void DrawBatteryIndicator() {
  const HostHandle dc = HostGetDC(player.mainWindow);
  if (dc == 0) return;
  const char* name = ResourceFor(HostBatteryState());
  uint32_t size = 0;
  int16_t width = 0, height = 0, kind = 0;
  if (name != nullptr && HostService6C(kLibraryOnI, name, &size, &width, &height, &kind) == 0 &&
      HostService6C(kLibraryOnJ, name, &size, &width, &height, &kind) == 0) {
    size = 0;
  }
  if (name != nullptr && size != 0) {
    const HostHandle bitmap = HostService43(player.mainWindow, kind);
    if (bitmap != 0) {
      // One block of at most 64 KiB; a larger resource is not drawn.
      uint8_t* buffer = size <= kLargestBuffer ? static_cast<uint8_t*>(DosAlloc(size)) : nullptr;
      if (buffer != nullptr) {
        uint8_t* bits = HostService5C(kLibraryOnI, name, buffer);
        if (bits == nullptr) bits = HostService5C(kLibraryOnJ, name, buffer);
        if (bits != nullptr) {
          HostService47(bitmap, bits);
          // An icon higher than the 20-line band is drawn from the top line.
          const int16_t y = height <= 20 ? static_cast<int16_t>((20 - height) / 2) : int16_t{0};
          // A 16-line icon lands at y = (20 - 16) / 2 = 2.
          HostBlit(dc, 600, y, width, height, bitmap, 0, 0, kHostSourceOrDestination);
        }
        DosFree(buffer);
      }
      HostService44(bitmap);
    }
  }
  HostReleaseDC(player.mainWindow, dc);
}
