#include "program/convert_module.h"

#include <cstdio>

#include "platform/module_loader.h"
#include "verbs/convert/module.h"

int RunConverter(const std::vector<std::string>& args, std::string* error) {
  auto* convert = reinterpret_cast<FlipshowConvertMain*>(
      LoadModuleEntry(FLIPSHOW_CONVERT_MODULE, FLIPSHOW_CONVERT_ENTRY, "the converter", error));
  if (convert == nullptr) return -1;
  std::vector<std::string> words = {"flipshow convert"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::fflush(stdout);
  return convert(static_cast<int>(words.size()), argv.data());
}
