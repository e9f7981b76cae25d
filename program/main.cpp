// flipshow: plays picture scripts in a window, or headless on a virtual clock.
#include <string>
#include <vector>

#include "program/verbs.h"
#include "verbs/check/picture_probe.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (argc > 0) SetAdviceProgram(argv[0]);  // the checker's advice names the program as started
  return RunVerb(args, FlipshowVerbs());
}
