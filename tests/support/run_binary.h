// Runs the real flipshow program, or another of the build's programs, and captures what it says.
#pragma once
#include <string>
#include <vector>

struct BinaryResult {
  int status = -1;  // exit status
  std::string err;  // what it wrote to stderr
  std::string out;  // what it wrote to stdout
};

BinaryResult RunFlipshow(const std::vector<std::string>& args);
BinaryResult RunProgram(const std::string& program, const std::vector<std::string>& args);
