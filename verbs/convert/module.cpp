#include "verbs/convert/module.h"

#include <cstdio>
#include <string>
#include <vector>

#include "verbs/convert/convert.h"

int flipshow_convert_main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const int status = ConvertMain(args, stderr);
  std::fflush(stdout);
  return status;
}
