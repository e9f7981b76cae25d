// The machine every figure was measured on, in the context each run prints before its table
// (and in its JSON): the processor as the system names it and the cores this process may use.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <thread>

namespace {

std::string ProcessorName() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  while (std::getline(cpuinfo, line)) {
    if (line.rfind("model name", 0) != 0) continue;
    const size_t colon = line.find(':');
    if (colon != std::string::npos) return line.substr(line.find_first_not_of(" \t", colon + 1));
  }
  return "unknown";
}

const bool added = [] {
  benchmark::AddCustomContext("processor", ProcessorName());
  benchmark::AddCustomContext("cores", std::to_string(std::thread::hardware_concurrency()));
  return true;
}();

}  // namespace
