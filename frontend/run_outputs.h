// What a run writes besides its backend's own output: the host call log while it plays, the
// screen memory and the screenshot once it has ended.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "frontend/options.h"

// --log: one line per host service call, written as the calls are made.
class CallLog {
 public:
  CallLog() = default;
  CallLog(const CallLog&) = delete;
  CallLog& operator=(const CallLog&) = delete;
  ~CallLog() { Close(); }
  // Opens the log file ("" for no log). False with a one-line reason.
  bool Open(const std::string& path, std::string* error);
  // Makes the host write its calls into the log, from now on.
  void Attach();
  // Stops the host writing and closes the file.
  void Close();

 private:
  std::FILE* file_ = nullptr;
};

// Writes --dump-screen and --screenshot from screen memory; one line for each that could not
// be written (none when all were).
std::vector<std::string> WriteScreenOutputs(const Options& options);
