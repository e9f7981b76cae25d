// The desktop frontend is a module of its own (flipshow-desktop.so), loaded only by a run that
// opens a window, so that a headless run maps none of SDL's or the window system's libraries.
// The module is linked without the host shell and the player: what the backend asks of them
// are the program's functions, handed to the module's one entry point in DesktopHost.
#pragma once
#include <cstddef>
#include <cstdint>

#include "backends/desktop/sdl_backend.h"

// The module's file name, and the entry point's name in it.
#define FLIPSHOW_DESKTOP_MODULE "flipshow-desktop.so"
#define FLIPSHOW_DESKTOP_ENTRY "flipshow_desktop_open"

// Changes whenever DesktopSettings, DesktopHost, Backend or the entry point's arguments do, so
// that a module left from another build refuses to open instead of misreading them.
constexpr int kDesktopInterface = 2;

extern "C" {
// Opens the window (see SdlBackend::Open). The backend, owned by the caller, or nullptr with
// a one-line reason in `error` (`errorSize` bytes, zero-terminated).
using FlipshowDesktopOpen = Backend*(int version, const DesktopHost* host, const DesktopSettings* settings,
                                     char* error, size_t errorSize);
}
