// The machine every figure is measured on, in the context a run prints above its table (and
// in its JSON): the processor as the system names it and the cores this process may use.
// Every bench of the program shares it.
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
    const size_t value = line.find_first_not_of(" \t", line.find(':') + 1);
    if (value != std::string::npos) return line.substr(value);
  }
  return "unknown";
}

const bool kMachineAdded = [] {
  benchmark::AddCustomContext("processor", ProcessorName());
  benchmark::AddCustomContext("cores", std::to_string(std::thread::hardware_concurrency()));
  return true;
}();

}  // namespace
