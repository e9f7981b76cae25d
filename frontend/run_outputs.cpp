/*
 * Produces a run's log, screen and recording outputs. The host hands its calls to sinks that carry
 * the CallLog as their context, so Open comes before Attach, which installs them only if a log
 * file is open. The screen files are written straight from screenMemory, and the GIF recorder is
 * opened here and then owned by the caller.
 */
#include "frontend/run_outputs.h"

#include <fstream>

#include "frontend/png_writer.h"
#include "platform/host/runtime.h"
#include "platform/host/screen.h"

namespace {

void WriteLine(std::FILE* out, const HostCallRecord& call) {
  const std::string line = HostFormatCall(call);
  std::fputs(line.c_str(), out);
  std::fputc('\n', out);
}

}  // namespace

void CallLog::WriteCall(const HostCallRecord& call, void* context) {
  const CallLog* log = static_cast<const CallLog*>(context);
  if (log->file_ != nullptr) WriteLine(log->file_, call);
  if (log->compact_ != nullptr) WriteLine(log->compact_, call);
}

void CallLog::WriteRepeat(const std::vector<HostCallRecord>& cycle, uint32_t times, void* context) {
  const CallLog* log = static_cast<const CallLog*>(context);
  if (log->file_ != nullptr) {
    for (uint32_t k = 0; k < times; ++k) {
      for (HostCallRecord call : cycle) {
        // The loop variable is a copy, so each round shifts the original times: with times 3, a
        // call at 100 is written at 100, 101 and 102.
        call.time += k;
        WriteLine(log->file_, call);
      }
    }
  }
  if (log->compact_ != nullptr && !cycle.empty()) {
    for (const HostCallRecord& call : cycle) WriteLine(log->compact_, call);
    // The cycle above already counts as one round. If its last call is at 100 and times is 5, the
    // line says 4 more times, until 104.
    if (times > 1) {
      std::fprintf(log->compact_, "%u ... the %zu calls above repeat %u more times, 1 ms apart, until %u\n",
                   cycle.back().time + times - 1, cycle.size(), times - 1, cycle.back().time + times - 1);
    }
  }
}

bool CallLog::Open(const std::string& path, const std::string& compactPath, std::string* error) {
  if (!path.empty() && (file_ = std::fopen(path.c_str(), "w")) == nullptr) {
    *error = "--log: cannot write " + path;
    return false;
  }
  if (!compactPath.empty() && (compact_ = std::fopen(compactPath.c_str(), "w")) == nullptr) {
    *error = "--log-compact: cannot write " + compactPath;
    // The plain log may be open already; closing it here leaves no stream open after a failure.
    Close();
    return false;
  }
  return true;
}

void CallLog::Attach() {
  const bool any = file_ != nullptr || compact_ != nullptr;
  HostSetCallSink(any ? WriteCall : nullptr, this);
  HostSetRepeatSink(any ? WriteRepeat : nullptr, this);
}

void CallLog::Detach() {
  HostSetCallSink(nullptr, nullptr);
  HostSetRepeatSink(nullptr, nullptr);
}

void CallLog::Close() {
  // The sinks go first, so the host cannot write to a stream that is being closed.
  Detach();
  for (std::FILE** f : {&file_, &compact_}) {
    if (*f != nullptr) std::fclose(*f);
    *f = nullptr;
  }
}

std::vector<std::string> WriteScreenOutputs(const Options& options) {
  std::vector<std::string> problems;
  if (!options.dumpScreen.empty()) {
    std::ofstream out(options.dumpScreen, std::ios::binary);
    out.write(reinterpret_cast<const char*>(screenMemory), kScreenBytes);
    if (!out) problems.push_back("--dump-screen: cannot write " + options.dumpScreen);
  }
  if (!options.screenshot.empty() && !WriteScreenPng(options.screenshot, screenMemory)) {
    problems.push_back("--screenshot: cannot write " + options.screenshot);
  }
  return problems;
}

bool OpenRecording(const Options& options, std::unique_ptr<GifRecorder>* recording, std::string* error) {
  recording->reset();
  if (options.record.empty()) return true;
  GifSettings settings;
  settings.path = options.record;
  settings.scale = options.scaleGiven ? options.scale : 1;
  // The LCD colours need a palette given that is not the gray one; with no palette option the
  // recording is gray.
  settings.palette = options.paletteGiven && !options.grayPalette ? Palette::kLcd : Palette::kGray;
  settings.loops = options.loops;
  auto opened = std::make_unique<GifRecorder>();
  // *recording is set only after this succeeds, so on failure the caller keeps the nullptr from
  // the reset.
  if (!opened->Open(settings, error)) return false;
  *recording = std::move(opened);
  return true;
}
