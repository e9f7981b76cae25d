#include "frontend/run_outputs.h"

#include <fstream>

#include "frontend/png_writer.h"
#include "platform/host/runtime.h"
#include "platform/host/screen.h"

namespace {

void WriteLogLine(const HostCallRecord& call, void* context) {
  std::FILE* out = static_cast<std::FILE*>(context);
  const std::string line = HostFormatCall(call);
  std::fputs(line.c_str(), out);
  std::fputc('\n', out);
}

}  // namespace

bool CallLog::Open(const std::string& path, std::string* error) {
  if (path.empty()) return true;
  file_ = std::fopen(path.c_str(), "w");
  if (file_ == nullptr) {
    *error = "--log: cannot write " + path;
    return false;
  }
  return true;
}

void CallLog::Attach() { HostSetCallSink(file_ != nullptr ? WriteLogLine : nullptr, file_); }

void CallLog::Close() {
  if (file_ == nullptr) return;
  HostSetCallSink(nullptr, nullptr);
  std::fclose(file_);
  file_ = nullptr;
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
