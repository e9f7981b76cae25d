// The program's side of the desktop module: finds flipshow-desktop.so beside the program (a
// build tree) or in the install tree's lib/flipshow/, loads it, and opens the window with it.
#pragma once
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "backends/frontends.h"
#include "platform/backend.h"

// Where the module is looked for, in order, for a program at `programPath`.
std::vector<std::string> DesktopModuleCandidates(const std::string& programPath);

// Where F12 saves the screen taken at `when`: flipshow-YYYYMMDD-HHMMSS.png in `folder` (the
// local time), with -2, -3, ... before the extension when that name is taken.
std::string ScreenshotPath(const std::string& folder, std::time_t when);

// The window's backend; nullptr with a one-line reason (the module cannot be loaded, or there
// is no window to be had).
std::unique_ptr<Backend> OpenDesktop(const FrontendSettings& settings, std::string* error);
