/*
 * Runs a tool's entry function with two temporary files as its streams and returns their contents
 * with its status.
 */
#include "tests/tools/tool_output.h"

// Cuts at each newline and drops the last line: \"a\\nb\\nsum\\n\" gives a and b. Text without a
// closing newline is left out.
std::vector<std::string> ToolRun::Problems() const {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(out.substr(start, end - start));
  }
  if (!lines.empty()) lines.pop_back();
  return lines;
}

std::string ReadBack(FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  char buffer[4096];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, got);
  return text;
}

ToolRun RunTool(ToolMain main, const std::vector<std::string>& args) {
  FILE* out = std::tmpfile();
  FILE* err = std::tmpfile();
  ToolRun run;
  run.status = main(args, out, err);
  run.out = ReadBack(out);
  run.err = ReadBack(err);
  std::fclose(out);
  std::fclose(err);
  return run;
}
