#include "program/run_outputs.h"

#include "media/named_output.h"
#include "media/png_writer.h"
#include "platform/host/runtime.h"
#include "platform/host/screen.h"

namespace {

void WriteLine(std::FILE* out, const HostCallRecord& call) {
  const std::string line = HostFormatCall(call);
  std::fputs(line.c_str(), out);
  std::fputc('\n', out);
}

// The same calls as `before`, each 1 ms later.
bool RepeatsOneMsLater(const std::vector<HostCallRecord>& cycle, const std::vector<HostCallRecord>& before) {
  if (cycle.empty() || cycle.size() != before.size()) return false;
  for (size_t i = 0; i < cycle.size(); ++i) {
    const HostCallRecord& a = cycle[i];
    const HostCallRecord& b = before[i];
    if (a.time != b.time + 1 || a.number != b.number || a.args != b.args || a.texts != b.texts) return false;
  }
  return true;
}

}  // namespace

void CallLog::WriteCall(const HostCallRecord& call, void* context) {
  CallLog* log = static_cast<CallLog*>(context);
  if (log->file_ != nullptr) WriteLine(log->file_, call);
  if (log->compact_ != nullptr) log->cycle_.push_back(call);
}

void CallLog::WriteRepeat(const std::vector<HostCallRecord>& cycle, uint32_t times, void* context) {
  CallLog* log = static_cast<CallLog*>(context);
  if (log->file_ != nullptr) {
    for (uint32_t k = 0; k < times; ++k) {
      for (HostCallRecord call : cycle) {
        call.time += k;
        WriteLine(log->file_, call);
      }
    }
  }
  if (log->compact_ == nullptr || times == 0 || cycle.empty()) return;
  // Whole cycles, each 1 ms after the one before: the first as if played, the rest repeat it.
  std::vector<HostCallRecord> first = cycle;
  log->CompactCycle(&first);
  log->repeats_ += times - 1;
  for (HostCallRecord& call : log->last_) call.time += times - 1;
}

void CallLog::EndCycle(void* context) {
  CallLog* log = static_cast<CallLog*>(context);
  if (log->compact_ != nullptr) log->CompactCycle(&log->cycle_);
}

void CallLog::CompactCycle(std::vector<HostCallRecord>* cycle) {
  if (cycle->empty()) return;
  if (RepeatsOneMsLater(*cycle, last_)) {
    ++repeats_;
  } else {
    FlushRepeats();
    for (const HostCallRecord& call : *cycle) WriteLine(compact_, call);
  }
  last_.swap(*cycle);
  cycle->clear();
}

void CallLog::FlushRepeats() {
  if (repeats_ == 1) {
    for (const HostCallRecord& call : last_) WriteLine(compact_, call);
  } else if (repeats_ > 1) {
    const uint32_t until = last_.back().time;
    std::fprintf(compact_, "%u ... the %zu calls above repeat %u more times, 1 ms apart, until %u\n", until,
                 last_.size(), repeats_, until);
  }
  repeats_ = 0;
}

bool CallLog::Open(const std::string& path, const std::string& compactPath, std::string* error) {
  // Each log takes its name at once, as a file that grows while the show plays.
  std::string why;
  if (!path.empty()) {
    if (!logOutput_.Open(path, NamedOutputLife::kShort, &why) || !logOutput_.Publish(&why)) {
      *error = "--log: cannot write " + path;
      return false;
    }
    file_ = logOutput_.file();
  }
  if (!compactPath.empty()) {
    if (!compactOutput_.Open(compactPath, NamedOutputLife::kShort, &why) || !compactOutput_.Publish(&why)) {
      *error = "--log-compact: cannot write " + compactPath;
      Close();
      return false;
    }
    compact_ = compactOutput_.file();
  }
  return true;
}

void CallLog::Attach() {
  const bool any = file_ != nullptr || compact_ != nullptr;
  HostSetCallSink(any ? WriteCall : nullptr, this);
  HostSetRepeatSink(any ? WriteRepeat : nullptr, this);
  HostSetCycleSink(compact_ != nullptr ? EndCycle : nullptr, this);
}

void CallLog::Detach() {
  HostSetCallSink(nullptr, nullptr);
  HostSetRepeatSink(nullptr, nullptr);
  HostSetCycleSink(nullptr, nullptr);
  if (compact_ != nullptr) {
    FlushRepeats();
    for (const HostCallRecord& call : cycle_) WriteLine(compact_, call);
    cycle_.clear();
    last_.clear();
  }
}

void CallLog::Close() {
  Detach();
  std::string why;
  logOutput_.Close(&why);
  compactOutput_.Close(&why);
  file_ = nullptr;
  compact_ = nullptr;
}

std::vector<std::string> WriteScreenOutputs(const Options& options) {
  std::vector<std::string> problems;
  std::string why;
  if (!options.dumpScreen.empty() && !WriteNamedFile(options.dumpScreen, screenMemory, kScreenBytes, &why)) {
    problems.push_back("--dump-screen: cannot write " + options.dumpScreen + ": " + why);
  }
  if (!options.screenshot.empty() && !WriteScreenPng(options.screenshot, screenMemory, &why)) {
    problems.push_back("--screenshot: cannot write " + options.screenshot + ": " + why);
  }
  return problems;
}

bool OpenRecording(const Options& options, std::unique_ptr<GifRecorder>* recording, std::string* error) {
  recording->reset();
  if (options.record.empty()) return true;
  GifSettings settings;
  settings.path = options.record;
  settings.scale = options.scaleGiven ? options.scale : 1;
  settings.palette = options.paletteGiven && !options.grayPalette ? Palette::kLcd : Palette::kGray;
  settings.loops = options.loops;
  auto opened = std::make_unique<GifRecorder>();
  if (!opened->Open(settings, error)) return false;
  *recording = std::move(opened);
  return true;
}
