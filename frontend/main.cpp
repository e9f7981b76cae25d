// flipshow: plays picture scripts in a window, or headless on a virtual clock.
#include <string>
#include <vector>

#include "frontend/verbs.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return RunVerb(args, FlipshowVerbs());
}
