// The program's side of the desktop module: finds flipshow-desktop.so beside the program (a
// build tree) or in the install tree's lib/flipshow/, loads it, and opens the window with it.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "frontend/options.h"
#include "platform/backend.h"

// Where the module is looked for, in order, for a program at `programPath`.
std::vector<std::string> DesktopModuleCandidates(const std::string& programPath);

// The window's backend; nullptr with a one-line reason (the module cannot be loaded, or there
// is no window to be had).
std::unique_ptr<Backend> OpenDesktop(const Options& options, std::string* error);
