// The program's side of the desktop module: finds flipshow-desktop.so beside the program (a
// build tree) or in the install tree's lib/flipshow/, loads it, and opens the window with it.
#pragma once
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "frontend/options.h"
#include "platform/backend.h"

// Where the module is looked for, in order, for a program at `programPath`.
std::vector<std::string> DesktopModuleCandidates(const std::string& programPath);

// The show's name in the window title: the name of the script, folder or archive played, of the
// first picture of a slideshow ("and N more"), or of the folder holding the drives ("" when
// there is none).
std::string ShowName(const Options& options);

// Where F12 saves the screen taken at `when`: flipshow-YYYYMMDD-HHMMSS.png in `folder` (the
// local time), with -2, -3, ... before the extension when that name is taken.
std::string ScreenshotPath(const std::string& folder, std::time_t when);

// The window's backend; nullptr with a one-line reason (the module cannot be loaded, or there
// is no window to be had).
std::unique_ptr<Backend> OpenDesktop(const Options& options, std::string* error);
