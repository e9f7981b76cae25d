// The entry point of the desktop module.
#include "backends/desktop/desktop_module.h"

#include <cstdio>
#include <memory>
#include <string>
#include <type_traits>

extern "C" __attribute__((visibility("default"))) Backend* flipshow_desktop_open(int version, const DesktopHost* host,
                                                                                const DesktopSettings* settings,
                                                                                char* error, size_t errorSize) {
  std::string why;
  if (version != kDesktopInterface) {
    why = "the window part " FLIPSHOW_DESKTOP_MODULE " belongs to another build of flipshow";
  } else {
    auto backend = std::make_unique<SdlBackend>();
    if (backend->Open(*settings, *host, &why)) return backend.release();
  }
  if (errorSize > 0) std::snprintf(error, errorSize, "%s", why.c_str());
  return nullptr;
}

// The entry point is the one the program looks for, so that the two cannot drift apart.
static_assert(std::is_same_v<decltype(flipshow_desktop_open), FlipshowDesktopOpen>);
