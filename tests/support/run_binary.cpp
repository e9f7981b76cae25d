/*
 * Runs a program through the shell with both output streams sent to files in a scratch tree, then
 * reads them back beside the exit status. The scratch tree lives until the result has been filled.
 */
#include "tests/support/run_binary.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/support/temp_tree.h"

namespace {

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    // A quote cannot stand inside single quotes, so it closes them, adds an escaped quote and
    // opens them again: a'b becomes 'a'\''b'.
    if (c == '\'') {
      q += "'\\''";
    } else {
      q += c;
    }
  }
  return q + "'";
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

BinaryResult RunFlipshow(const std::vector<std::string>& args) { return RunProgram(FLIPSHOW_BINARY, args); }

BinaryResult RunProgram(const std::string& program, const std::vector<std::string>& args) {
  TempTree scratch;
  std::string command = Quote(program);
  for (const std::string& a : args) command += " " + Quote(a);
  command += " >" + Quote(scratch.Path("out")) + " 2>" + Quote(scratch.Path("err")) + " </dev/null";
  BinaryResult r;
  const int raw = std::system(command.c_str());
  // system gives a wait status, not an exit code; -1 stands for anything but a normal exit.
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = Slurp(scratch.Path("out"));
  r.err = Slurp(scratch.Path("err"));
  return r;
}
