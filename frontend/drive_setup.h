// The drives of a run: --root and --drive, or a single script's own drives, and the program's
// folder as the current one.
#pragma once
#include <filesystem>
#include <string>

#include "frontend/options.h"

class RunDrives {
 public:
  ~RunDrives();
  // Maps the drives the options name and makes the program's folder current. *program is the
  // program's path in CP932 as the player takes it. False with a one-line reason.
  bool Map(const Options& options, std::string* program, std::string* error);

 private:
  bool MapSingleScript(const std::string& scriptFile, std::string* error);

  std::filesystem::path temp_;  // a single script's private drive D:, removed at the end
};
