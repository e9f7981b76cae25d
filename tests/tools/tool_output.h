// Runs a tool's entry function with its output captured, as its command line would.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
  // The lines of `out` before the summary line.
  std::vector<std::string> Problems() const;
};

using ToolMain = int (*)(const std::vector<std::string>& args, FILE* out, FILE* err);
ToolRun RunTool(ToolMain main, const std::vector<std::string>& args);

// What a stream held, read back from its start.
std::string ReadBack(FILE* file);
