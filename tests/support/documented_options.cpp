#include "tests/support/documented_options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

std::string ReadSourceFile(const std::string& relative) {
  std::ifstream in(std::filesystem::path(FLIPSHOW_SOURCE_DIR) / relative, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Roff(const std::string& name) {
  std::string roff;
  for (char c : name) roff += c == '-' ? std::string("\\-") : std::string(1, c);
  return roff;
}

void ExpectOptionsDocumented(const std::string& verb, const std::vector<const OptionInfo*>& options,
                             const std::string& help, std::set<std::string>* names) {
  const std::string readme = ReadSourceFile("README.md");
  const std::string manual = ReadSourceFile("doc/flipshow.1");
  ASSERT_FALSE(readme.empty());
  ASSERT_FALSE(manual.empty());
  for (const OptionInfo* info : options) {
    for (const char* name : {info->name, info->alias}) {
      if (name == nullptr || name[0] != '-') continue;  // a positional argument is named by the usage line
      names->insert(name);
      EXPECT_NE(readme.find(std::string("`") + name), std::string::npos) << verb << " " << name << " is not in the README";
      EXPECT_NE(manual.find(Roff(name)), std::string::npos) << verb << " " << name << " is not in doc/flipshow.1";
      const std::string listed = (name == info->name ? "\n  " : ", ") + std::string(name);  // "  --help, -h"
      EXPECT_NE(help.find(listed), std::string::npos) << verb << " " << name << " is not in its --help";
    }
  }
}
