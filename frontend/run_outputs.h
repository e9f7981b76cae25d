// What a run writes besides its backend's own output: the host call log while it plays, the
// recorded GIF, the screen memory and the screenshot once it has ended.
#pragma once
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "frontend/gif_recorder.h"
#include "frontend/named_output.h"
#include "frontend/options.h"
#include "platform/host/runtime.h"

// --log: one line per host service call, written as the calls are made. --log-compact: the
// same, with a stretch in which one cycle of calls (from one take of a message to the next)
// repeated 1 ms apart written once and then one line saying how often it repeated. Which
// stretches are written so follows from the calls alone, so a run writes the same whether the
// host skipped its quiet stretches or played every millisecond of them.
class CallLog {
 public:
  CallLog() = default;
  CallLog(const CallLog&) = delete;
  CallLog& operator=(const CallLog&) = delete;
  ~CallLog() { Close(); }
  // Opens the log files ("" for none). False with a one-line reason.
  bool Open(const std::string& path, const std::string& compactPath, std::string* error);
  // Makes the host write its calls into the log, from now on.
  void Attach();
  // Stops the host writing into the log; Attach starts it again.
  void Detach();
  // Stops the host writing and closes the file.
  void Close();

 private:
  static void WriteCall(const HostCallRecord& call, void* context);
  static void WriteRepeat(const std::vector<HostCallRecord>& cycle, uint32_t times, void* context);
  static void EndCycle(void* context);
  // The compact log: a cycle that has ended, written unless it repeats the one before 1 ms later.
  void CompactCycle(std::vector<HostCallRecord>* cycle);
  // Writes how often the last cycle repeated, if it did.
  void FlushRepeats();
  NamedOutput logOutput_;
  NamedOutput compactOutput_;
  std::FILE* file_ = nullptr;
  std::FILE* compact_ = nullptr;
  std::vector<HostCallRecord> cycle_;  // the calls of the cycle now played
  std::vector<HostCallRecord> last_;   // the last cycle, at its latest repeat
  uint32_t repeats_ = 0;               // repeats of it not yet written
};

// Writes --dump-screen and --screenshot from screen memory; one line for each that could not
// be written (none when all were).
std::vector<std::string> WriteScreenOutputs(const Options& options);

// --record: the GIF a headless run's screens go into, started before the run (nullptr in
// *recording when none is asked for). False with a one-line reason naming the file.
bool OpenRecording(const Options& options, std::unique_ptr<GifRecorder>* recording, std::string* error);
