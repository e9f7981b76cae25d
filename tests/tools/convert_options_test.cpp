// flipshow convert's option table against the README, the manual page and its --help.
#include <gtest/gtest.h>

#include "tests/support/documented_options.h"
#include "tests/support/run_binary.h"
#include "verbs/convert/convert.h"

namespace {

TEST(ConvertOptionsTest, EveryOptionIsInTheReadmeTheManualPageAndTheHelpTheVerbPrints) {
  const BinaryResult help = RunFlipshow({"convert", "--help"});
  ASSERT_EQ(help.status, 0);
  EXPECT_EQ(help.out, ConvertHelpText());
  std::set<std::string> names;
  ExpectOptionsDocumented("convert", ConvertOptionInfos(), help.out, &names);
  EXPECT_GE(names.size(), 13u);
}

}  // namespace
